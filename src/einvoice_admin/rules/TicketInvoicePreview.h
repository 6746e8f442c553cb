#pragma once
#include "core/base/RowTypes.h"
#include "core/records/TDATA_GEN.h"
#include <QString>

class TCON_DB;

// The printout record of an invoice saved on the ticket invoicing screen, for the company's
// layout of "REPORT" in preview. The invoice layouts print the customer the record names, so it
// carries the customer of the saved invoice.
class TicketInvoicePreview {
public:
    // settings must outlive the record (the printout reads them).
    static TDATA_GEN record(const QString& serie, int folio, int cia, const QString& almacen, TMapString& settings,
                            TCON_DB& conn);
};
