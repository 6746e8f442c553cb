#include "sales/ui/SalePrint.h"
#include "core/base/TCON_DB.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/records/TDATA_GEN.h"
#include "platform/ui/UiMessages.h"
#include "platform/report/ReportOutput.h"
#include "reports/print/TLOAD_REPORT.h"
#include "reports/print/TQRCOT3.h"
#include "sales/data/SaleLinesLoader.h"
#include "sales/data/SaleLoader.h"
#include "sales/data/TCOTDAO.h"
#include "sales/ui/TSAL_ALM_X_CLAS.h"

namespace {

constexpr qint16 kPreview = 0;
constexpr qint16 kPrint = 1;

void keep(QStringList& answers, const QString& answer)
{
    if (answer != "OK")
        answers << answer;
}

TDATA_GEN dataOf(const SalePrint::Document& doc, TMapString& settings, TCON_DB& conn)
{
    TDATA_GEN d;
    d.TIPO_DOC = qint16(doc.tipoDoc);
    d.FOL = doc.folio;
    d.SERIE = doc.serie;
    d.ALM = doc.warehouse;
    d.CAN_REC = doc.received;
    d.CAN_CAM = doc.change;
    d.CONN = &conn;
    d.VCIA = qint16(doc.cia);
    d.FECHA = doc.dateTime;
    d.PRINT2 = settings.value("PRINTER2");
    d.PARAMS_S = &settings;
    d.LEYENDA_PAGARE = doc.leyendaPagare;
    return d;
}

}  // namespace

QStringList SalePrint::printDocument(const Document& doc, const Switches& switches, const TMapString& settings,
                                     TCON_DB& conn, const QObject* screen)
{
    TMapString own = settings;
    own.insert("FORMATO_FACTURA", "0");
    own.insert("DESGLOSAR_IMPUESTOS_VENTA", switches.taxesApart ? "S" : "N");
    TDATA_GEN d = dataOf(doc, own, conn);
    QStringList answers;
    if (doc.tipoDoc == 1) {
        if (switches.previewInvoice) {
            // The invoice layouts print the customer the record names: the stored invoice's.
            d.ID_CLI = SaleLoader::LOAD_VENTA_HEAD(doc.serie, doc.folio, doc.tipoDoc, doc.cia, conn).VCLIENTE;
            keep(answers, TLOAD_REPORT().CHOOSE_REPORT(TMANAGER_LIST::FIND_IN_LIST(own, "REPORT", true), kPreview, d));
        }
    } else if (doc.tipoDoc == 2 || doc.tipoDoc == 8) {
        keep(answers, TLOAD_REPORT().CHOOSE_REPORT(TMANAGER_LIST::FIND_IN_LIST(own, "REPORT", true),
                                                   switches.printTicket ? kPrint : kPreview, d));
    }
    if (switches.exitSheets) {
        // The exit sheets never stop the document's printout, but a sheet that did not print is
        // told: the storeroom would not learn of the sale.
        QString failed;
        try {
            failed = TSAL_ALM_X_CLAS::IMPRIMIR_ALL_SALIDAXCLAS(d);
        } catch (const std::exception& e) {
            failed = ui::failureText(e, screen);
        }
        if (!failed.isEmpty())
            answers << failed;
    }
    if (switches.labels)
        answers << printLabels(doc, own, conn);
    return answers;
}

QStringList SalePrint::printLabels(const Document& doc, const TMapString& settings, TCON_DB& conn)
{
    TMapString own = settings;
    TDATA_GEN d = dataOf(doc, own, conn);
    QStringList answers;
    const QList<TVENTADETAILBEAN> lines =
        SaleLinesLoader::LOAD_DETAIL_VENTA(doc.folio, doc.tipoDoc, doc.cia, 0, doc.warehouse, doc.serie, conn);
    for (const TVENTADETAILBEAN& line : lines) {
        if (line.VDETALLE_PROD.trimmed().isEmpty())
            continue;
        d.CTRL = qint16(line.Vctrl);
        d.PRODUCTO = line.VDESC_PROD;
        keep(answers, TLOAD_REPORT().CHOOSE_SIMPLE_REPORT("TFQRETI", kPreview, d));
    }
    return answers;
}

void SalePrint::printQuotation(const Quotation& q, const TMapString& settings, TCON_DB& conn)
{
    TMapString own = settings;
    TDATA_GEN d;
    d.CONN = &conn;
    d.ID_CLI = q.customer;
    d.VCIA = qint16(q.cia);
    d.FOL = q.folSal;
    d.FECHA = q.dateTime;
    d.PARAMS_S = &own;
    d.FORMA_PAGO = q.paymentType;
    d.OBSERVACIONES = q.remarks;
    d.ALM = q.warehouse;
    TCOTDAO(conn).SAVE_COT(d);
    TCON_DB::COMMIT(&conn, false);
    std::unique_ptr<TQRCOT3> form = q.ticketLayout ? std::make_unique<TQRCOT_TICKET>() : std::make_unique<TQRCOT3>();
    form->PRINT_COT(d, q.vatApart);
    rpt::preview(form->report());
}
