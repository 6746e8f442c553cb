/*
 * Reads and shifts folio counters through one helper, move, where moving by 0 serves as a read.
 */
#include "core/rules/FolioCounters.h"
#include "core/base/TCON_DB.h"
#include "core/base/TUTILS_DB.h"

int FolioCounters::move(TCON_DB& conn, Counter counter, int amount)
{
    switch (counter) {
    case Invoices1:
        return TUTILS_DB::GET_FOLIO("F", amount, conn);
    case Tickets:
        return TUTILS_DB::GET_FOLIO("T", amount, conn);
    case Invoices2:
        return TUTILS_DB::GET_FOLIO_FAC(2, amount, conn);
    }
    return 0;
}

int FolioCounters::next(TCON_DB& conn, Counter counter) { return move(conn, counter, 0) + 1; }

void FolioCounters::setNext(TCON_DB& conn, Counter counter, int folio)
{
    // If the next folio is 480 and 500 is wanted, the counter moves by 20; a lower folio moves it
    // back.
    inTransaction(conn, false, [&] { move(conn, counter, folio - next(conn, counter)); });
}
