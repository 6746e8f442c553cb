/*
 * Turns the print and export requests of the receivables query into previews, text files or
 * launches of a registered report, and answers with the messages to show. Documents are drawn by
 * forms created here and previewed directly; invoices go as a filled record to the report
 * registry. An empty answer stands both for finished output and for a print that needed a selected
 * row and had none.
 */
#include "reports/print/ReceivablesQueryPrints.h"
#include "core/base/TCON_DB.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TUTILS_DB.h"
#include "core/records/TDATA_GEN.h"
#include "finance/rules/ReceivablesQuery.h"
#include "platform/report/ReportOutput.h"
#include "reports/print/ReceivablePrintouts.h"
#include "reports/print/TLOAD_REPORT.h"

namespace {

constexpr qint16 INVOICE = 1;
constexpr qint16 PREVIEW = 0;

QStringList unlessOk(const QString& answer) { return answer == "OK" ? QStringList() : QStringList{answer}; }

}  // namespace

QStringList ReceivablesQueryPrints::printDocuments(const Documents& request)
{
    // The customer balance goes first: when it is asked for, the layout and the export flag are
    // not looked at.
    if (request.customerBalance) {
        TQRSALDO_CLI form;
        form.print_(request.filter, conn_);
        rpt::preview(form.report());
        return {};
    }
    switch (request.layout) {
    case DocumentsLayout::General: {
        if (request.exportFile) {
            ReceivablesQuery::exportDocuments(conn_, run_.settings, request.filter, request.customerText);
            return {"Reporte exportado ..."};
        }
        TQRCUENTAS form;
        form.print(request.filter, conn_);
        rpt::preview(form.report());
        return {};
    }
    case DocumentsLayout::Detail: {
        TQRCUENTAS2 form;
        form.print(request.filter, conn_);
        rpt::preview(form.report());
        return {};
    }
    case DocumentsLayout::TicketDetail: {
        if (request.selected.isEmpty())
            return {};
        TQRTICKET_DET_PAGO_FAC form;
        form.print_(TMANAGER_LIST::FIND_IN_LIST(run_.settings, "PRINTER2"), request.selected.value("SERIE"),
                    request.selected.value("TIPO_DOC").toInt(), request.selected.value("FOLIO").toInt(), conn_,
                    run_.cia);
        rpt::preview(form.report());
        return {};
    }
    }
    return {};
}

QStringList ReceivablesQueryPrints::printInvoices(const Invoices& request)
{
    if (request.exportFile) {
        ReceivablesQuery::exportInvoices(conn_, run_.settings, run_.cia, request.customer, request.from, request.to);
        return {};
    }
    // The record holds a pointer to the settings, so the reports get this copy, which stays alive
    // until the launch returns, and run_.settings can't be changed through it.
    TMapString settings = run_.settings;
    TDATA_GEN d;
    d.VCIA = qint16(run_.cia);
    d.TIPO_DOC = INVOICE;
    d.ALM = run_.warehouse;
    d.CONN = &conn_;
    d.PARAMS_S = &settings;
    d.FECHA = TUTILS_DB::FECHAHORA("FECHAHORA", conn_);
    if (request.all) {
        d.ID_CLI = request.selected.value("CLIENTE").toInt();
        d.NOM_RPT = "TFQRALL_FAC";
        d.FEC_INI = request.from;
        d.FEC_FIN = request.to;
        // Passed on as a plain number: Active is 0, Cancelled 5 and All -1.
        d.STATUS = qint16(request.status);
        return unlessOk(TLOAD_REPORT().CHOOSE_SIMPLE_REPORT("TFQRALL_FAC", PREVIEW, d));
    }
    if (request.selected.isEmpty())
        return {};
    // An invoice that has a UUID isn't printed from here; one of blanks only counts as none,
    // because it is trimmed first.
    if (!request.selected.value("UUID").trimmed().isEmpty())
        return {"IMPRIMIR DESDE MODULO DE TIMBRAR "};
    d.FOL = request.selected.value("FOLIO").toInt();
    d.SERIE = request.selected.value("SERIE").trimmed();
    d.NOM_RPT = "TQRFac";
    d.CAN_REC = "0";
    d.CAN_CAM = "0";
    d.PRINT2 = TMANAGER_LIST::FIND_IN_LIST(settings, "PRINTER2", true);
    const QString layout = TMANAGER_LIST::FIND_IN_LIST(settings, "REPORT", true);
    return unlessOk(TLOAD_REPORT().CHOOSE_REPORT(layout, PREVIEW, d));
}
