#pragma once

class TCON_DB;

// The folio counters an administrator may shift: invoices of series 1, tickets and invoices
// of series 2. Counters move outside every transaction.
class FolioCounters {
public:
    enum Counter { Invoices1, Tickets, Invoices2 };

    // The folio the next document of the counter takes.
    static int next(TCON_DB& conn, Counter counter);
    // Moves the counter so that the next document takes folio `folio`: by the difference from
    // the counter as it stands right now, so folios another workstation took since it was shown
    // do not shift the result.
    static void setNext(TCON_DB& conn, Counter counter, int folio);

private:
    static int move(TCON_DB& conn, Counter counter, int amount);
};
