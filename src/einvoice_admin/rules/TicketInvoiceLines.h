#pragma once
#include <QString>
#include <functional>

class TCON_DB;

// Writes the lines of an invoice made of absorbed tickets: lines of the general product that
// each sum the tax groups of one or more tickets, with their IMPUESTOS rows. The tickets must
// already be marked with the invoice's folio and series; their tax groups are read in one
// statement grouped by ticket. On the caller's connection; nothing is committed.
class TicketInvoiceLines {
public:
    struct Invoice {
        int cia = 1;
        QString almacen;  // warehouse of the tickets (FAC_ALM)
        QString cbProdGral;  // barcode of the general product
        QString serie;
        int folio = 0;
    };
    // Whether the line gathered so far is written after the ticket whose text was just added,
    // given the count of characters gathered.
    using CloseLine = std::function<bool(int gatheredChars)>;
    // ticketText gives the free text of one ticket from its folio and total.
    using TicketText = std::function<QString(const QString& folio, double total)>;

    // Returns the number of lines written. Raises "Error NO SE ENCONTRO EL PRODUCTO GENERAL " +
    // the barcode when it names no product of the company.
    static int write(const Invoice& inv, TCON_DB& conn, const TicketText& ticketText, const CloseLine& closeLine);
};
