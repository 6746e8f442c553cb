#pragma once
#include "core/base/RowTypes.h"
#include "finance/records/ReceivableFilter.h"
#include <QDate>
#include <QStringList>

class TCON_DB;

// The printouts and text exports of the receivables query, each on the connection given (the
// caller's own for this one print, which it commits and closes). Previews go through the
// installed print outlet.
class ReceivablesQueryPrints {
public:
    struct Run {
        int cia = 1;
        QString warehouse;  // the run's default warehouse
        TMapString settings;
    };

    enum class DocumentsLayout { General, Detail, TicketDetail };
    struct Documents {
        ReceivableFilter filter;
        bool customerBalance = false;  // "IMPRIMIR TICKET": the customer balance on the ticket printer
        DocumentsLayout layout = DocumentsLayout::General;
        bool exportFile = false;  // with "GENERAL": a text file instead of the printout
        QString customerText;     // the customer combo's text, for the export
        TMapString selected;      // the selected document, for "TICKET DETALLE FACTURA"
    };

    enum class Status { Active = 0, Cancelled = 5, All = -1 };
    struct Invoices {
        bool exportFile = false;
        bool all = true;  // "TODAS"; otherwise "UNA FACTURA", the selected one
        Status status = Status::All;
        int customer = 0;  // of the listed invoices; 0 every customer
        QDate from, to;
        TMapString selected;  // the selected invoice row; empty when none
    };

    ReceivablesQueryPrints(TCON_DB& conn, const Run& run) : conn_(conn), run_(run) {}

    // The messages to show afterwards, in order (the export's own errors, then "Reporte exportado ...").
    QStringList printDocuments(const Documents& request);
    QStringList printInvoices(const Invoices& request);

private:
    TCON_DB& conn_;
    Run run_;
};
