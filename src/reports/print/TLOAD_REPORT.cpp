#include "reports/print/TLOAD_REPORT.h"
#include "core/base/TFFunctions.h"
#include "core/base/TFile.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TUTILS_DB.h"
#include "core/records/TDATA_GEN.h"
#include "platform/base/AppError.h"
#include "platform/db/EngineErrors.h"
#include "platform/report/ReportOutput.h"
#include "reports/print/PrintRun.h"
#include "reports/print/ReportForm.h"
#include <array>

using printrun::settingsOf;

namespace {

struct NamedReport {
    const char* name;
    const char* title;
    const char* component;  // empty: the form's first report
};

// The printouts asked for by class name, in the registry's order.
const std::array<NamedReport, 40> kNames{{
    {"TFCOR_CAJA_CONTA", "CORTE_CAJA_CONTA", ""},
    {"TFMASVENDIDO", "MAS_VENDIDO", "QRMASVENDIDOS"},
    {"TFMAXIMOS", "MAXIMOS", ""},
    {"TFQRFAC_CFDI", "CFDI", ""},
    {"TFMINIMOS", "MINIMOS", ""},
    {"TFQRCC_GLOBAL", "CORTE_CAJA_GLOBAL", ""},
    {"TFQRPRODXPROV", "PRODUCTOSXPROVEEDOR", ""},
    {"TFQRALL_FAC", "TODASLASFACTURAS", ""},
    {"TFQRSAL_ALM_PRECIOS", "SALIDA ALMACEN", ""},
    {"TFQRCC_DETAIL", "CORTE_CAJA_DETALLE", ""},
    {"TFQRENT_MAT", "ENTREGA MATERIALES", ""},
    {"TFQRINVEN", "INVENTARIO", ""},
    {"TFQRTRASPASO2", "TRASPASOS", ""},
    {"TFQRCC_DETAIL_DETAIL", "CORTE CAJA SUBDETALLE", ""},
    {"TQRCORTEZ", "CORTE_CAJA_Z", ""},
    {"TFQRFOL_SAL", "SALIDA ALMACEN", ""},
    {"TFQRVENTAXPROD", "VENTAXPROVEEDOR", "QVENTAXPROD"},
    {"TFQRPAGO_CFDI", "PAGOS CUENTAS X COB", ""},
    {"TFQRNOTACREDITOCFDI", "NOTA_CREDITO", ""},
    {"TFQRTICKET_DET_PAGO_COMPRA", "COMPRAS DETALLE", ""},
    {"TFQRMOV_DIRECTOS", "MOVIMIENTOS DIRECTOS", ""},
    {"TFqrtraspasoTICKET", "TRASPASO", ""},
    {"TfQRSAL_ALMXCLAS", "SALIDA ALMACEN X CLAS", ""},
    {"TQRFGASTOSGROUP", "GASTOS AGRUPADO", ""},
    {"TFQRGASTOS_DET", "GASTOS DETALLE", ""},
    {"TFQRGASTOANUAL", "GASTOS ANUAL", ""},
    {"TFQRINVENTICKET", "INVENTARIO TICKET", "QRINVEN"},
    {"TFQRINVPRODXALM", "INVENTARIO DE PRODUCTOS EN ALMACENES", ""},
    {"TFQRTraspasosVerifi", "VERIFICACION DE PROCESOS ", ""},
    {"TFQRMOV_ALM3", "CARDEX DE PRODUCTOS", ""},
    {"TFQRETI", "ETIQUETAS", ""},
    {"TFQR_CFDI_3_3_TICKETV2", "CFDI_TICKET", ""},
    {"TFQRROMANEODET", "REPORTE ROMANEO", ""},
    {"TFQRDEVOLUCION", "DEVOLUCIÓN TICKET", ""},
    {"TFQRROMDETBIG", "ROMANEO", ""},
    {"TFQRRUTA", "RUTA", ""},
    {"TFQRFAC_CFDI_3_3_CP", "FACTURA TRASLADO", ""},
    {"TFQRNOINVEN", "NO INVENTARIADOS", ""},
    {"TFQRTICKET_PEDSUG", "PEDIDO SEGURIDO", ""},
    {"TFQRUSERQR", "USER QR", ""},
}};

enum NameEntry { kCfdi = 3, kCreditNote = 18, kCfdiTicket = 31, kCartaPorte = 36, kSuggestedOrder = 38, kUserQr = 39 };

// Layout keys and, per key, the invoice layout and the ticket layout ("" = none).
struct Layout {
    const char* key;
    const char* invoice;
    const char* ticket;
};

const std::array<Layout, 18> kLayouts{{
    {"QUIRVAL", "TQRFAC_YUX2", "TQRTICKET_VTA_QUIRVAL"},
    {"DESMOR", "", "TQRTICKET_VTA_QUIRVAL"},
    {"FENTILOSA", "TQRFac", "TQRTICKET_VTA_QUIRVAL"},
    {"QZOV", "TQRFAC_YUX2", "TQRTICKET_VTA_QUIRVAL"},
    {"QZOV_2", "TQRFAC_YUX2", "TQRTICKET_VTA_QZOV2"},
    {"GOLVER", "TQRFAC_YUX2", ""},
    {"PIRN", "TQRFAC_YUX2", "TQRTICKET_VTA_QUIRVAL"},
    {"CELUM", "TQRFAC_YUX2", "TQRTICKET_VTA_QUIRVAL"},
    {"VANDRIL", "TQRFAC_YUX2", ""},
    {"MUND", "TQRFAC_YUX2", "TQRTICKET_VTA_QUIRVAL"},
    {"TREVO", "TQRFAC_YUX2", "TQRTICKET_VTA"},
    {"SARBI", "TQRFAC_YUX2", "TQRTICKET_VTASARBI"},
    {"NAVERTOLIS", "TQRFAC_YUX2", "TQRTICKET_VTA_QUIRVAL"},
    {"QUIRVAL3", "TQRFAC_YUX2", "TFQRSUPER1"},
    {"BLUNTAVIR", "TQRFAC_YUX2", "TQRTICKET_VBLUNTAVIR2"},
    {"QUIRVAL4", "TQRFAC_YUX2", "TFQR_TICKET_SUPER"},
    {"QUIRVAL5", "TQRFAC_YUX2", "TFQR_TICKET_SUPER5"},
    {"QUIRVAL6", "TQRFAC_YUX2", "TFQR_TICKET_SUPER6"},
}};

const QString kNoReport = "NO EXISTE REPORTE";
const QString kNoLayout = "NO EXISTE REPORTE CONFIGURADO";
const QString kExportFailed = "ERROR AL EXPORTAR ARCHIVO";

// The printed CFDI form for entry "TFQRFAC_CFDI"; empty when the layout number names none.
QString cfdiForm(const TDATA_GEN& d, const QString& registered)
{
    const bool current =
        !d.USO_CFDI.isEmpty() || d.TIPO_DOC == 3 || d.TIPO_DOC == 4 || d.TIPO_DOC == 6 || d.TIPO_DOC == 10;
    if (!current)
        return registered;
    bool ok = false;
    int layout = TMANAGER_LIST::FIND_IN_LIST(settingsOf(d), "FORMATO_FACTURA").toInt(&ok);
    if (!ok)
        layout = 0;
    switch (layout) {
    case 0:
        return "TFQRFAC_CFDI_3_3";
    case 2:
        return "TFQRFAC_CFDI_3_3_V2";
    case 3:
        return "TFQRFAC_CFDI_4_0";
    case 4:
        return "TFQRFAC_CFDI_CE";
    default:
        return {};
    }
}

QString formClass(int entry, const TDATA_GEN& d, const QString& registered)
{
    const bool v40 = d.VERSION == "4.0";
    switch (entry) {
    case kCfdi:
        return cfdiForm(d, registered);
    case kCreditNote:
        return "TFQRFAC_NC_CFDI_3_3";
    case kCfdiTicket:
        return v40 ? "TFQR_CFDI_4_0_TICKET" : "TFQR_CFDI_3_3_TICKETV2";
    case kCartaPorte:
        return v40 ? "TFQRFAC_CFDI_CP_4_0V2" : "TFQRFAC_CFDI_3_3_CP";
    default:
        return registered;
    }
}

bool isCfdiTitle(const QString& title)
{
    return title == "NOTA_CREDITO" || title == "CFDI" || title == "FACTURA TRASLADO";
}

rpt::Report& reportOf(const ReportForm& form, const QString& componentName)
{
    rpt::Report* report = form.component(componentName);
    if (!report)
        throw AppError("El reporte no tiene el componente "
                       + (componentName.isEmpty() ? "de impresión" : componentName));
    return *report;
}

// "TICKET NO. 1001", "CONSIGNACION NO. 12", "FACTURA NO. 101": the document and its folio as the
// tickets print them.
QString documentTitle(int kind, int folio)
{
    const QString document = kind == 1 ? "FACTURA" : kind == 8 ? "CONSIGNACION" : "TICKET";
    return document + " NO. " + QString::number(folio);
}

}  // namespace

TLOAD_REPORT::TLOAD_REPORT()
{
    for (const Layout& layout : kLayouts)
        REPORT_LIST << layout.key;
}

QString TLOAD_REPORT::CHOOSE_SIMPLE_REPORT(const QString& NAME_REPORT, qint16 PRINT_, TDATA_GEN& DATOS)
{
    // The printed-CFDI entries check the class their rule creates, not the older form's own name.
    const bool cfdiEntry = NAME_REPORT == kNames[kCfdi].name || NAME_REPORT == kNames[kCfdiTicket].name
                           || NAME_REPORT == kNames[kCreditNote].name;
    const QString registered = cfdiEntry ? NAME_REPORT : ReportClasses::resolve(NAME_REPORT);
    int entry = -1;
    for (int i = 0; i < int(kNames.size()) && entry < 0; ++i)
        if (NAME_REPORT == kNames[i].name)
            entry = i;
    if (entry < 0)
        return kNoReport;

    const QString formName = formClass(entry, DATOS, registered);
    if (formName.isEmpty())
        return kNoReport;
    const std::unique_ptr<ReportForm> form = ReportClasses::create(formName);
    rpt::Report& report = reportOf(*form, kNames[entry].component);
    // The registry's title names exported files and, read with blanks for its underscores, the
    // output itself (the preview window, the print job); the two entries whose record the
    // registry gives a report title are named by it.
    const QString title = kNames[entry].title;
    if (entry == kSuggestedOrder)
        DATOS.NOM_RPT = "PEDIDO SEGURIDO";
    else if (entry == kUserQr)
        DATOS.NOM_RPT = "USUARIO QR";

    form->PRINT_RPT(DATOS);
    report.title = entry == kSuggestedOrder || entry == kUserQr ? DATOS.NOM_RPT : QString(title).replace('_', ' ');

    if (PRINT_ == 0) {
        rpt::preview(report);
    } else if (PRINT_ == 1) {
        rpt::print(report);
    } else {
        const TMapString& settings = settingsOf(DATOS);
        TMANAGER_LIST::FIND_IN_LIST(settings, "PATH_APP", true);
        TMANAGER_LIST::FIND_IN_LIST(settings, "DIR_CFDI", true);
        // Spreadsheets are written in the xlsx format and named so, whatever the folder.
        const QString sheetExt = "xlsx";
        QString path;
        if (isCfdiTitle(title))
            path = TUTILS_DB::GET_PATH_SAVE_CFDI(settings)
                   + TFFunctions::get_name_file_cfdi(DATOS.TIPO_DOC, DATOS.FOL, DATOS.SERIE, DATOS.ALIAS_CLI)
                   + (PRINT_ == 3 ? "." + sheetExt : ".PDF");
        else
            path = TUTILS_DB::GET_PATH_SAVE_REPORTS(settings)
                   + TFile::GET_NAME_FILE_DATETIME(title, PRINT_ == 3 ? sheetExt : "PDF");
        // A failed export reaches the caller as the registry's answer followed by its cause.
        try {
            if (PRINT_ == 2)
                rpt::exportPdf(report, path);
            else if (PRINT_ == 3)
                rpt::exportSpreadsheet(report, path);
        } catch (const std::exception& e) {
            throw db::retold(e, kExportFailed + ": ");
        }
    }
    return "OK";
}

QString TLOAD_REPORT::CHOOSE_REPORT(const QString& NAME_REPORT, qint16 PRINT_, TDATA_GEN& DATOS)
{
    int index = -1;
    for (int i = 0; i < REPORT_LIST.size() && index < 0; ++i)
        if (REPORT_LIST[i].compare(NAME_REPORT, Qt::CaseInsensitive) == 0)
            index = i;
    if (index < 0)
        return kNoLayout;

    QString layout;
    if (DATOS.TIPO_DOC == 1)
        layout = kLayouts[index].invoice;
    else if (DATOS.TIPO_DOC == 2 || DATOS.TIPO_DOC == 8)
        layout = kLayouts[index].ticket;
    if (layout.isEmpty())
        return kNoLayout;

    const std::unique_ptr<ReportForm> form = ReportClasses::create(layout);
    rpt::Report& report = reportOf(*form, {});
    if (auto* invoice = dynamic_cast<IPRINT_FAC*>(form.get()))
        invoice->PRINT_FAC(DATOS.FOL, DATOS.ALM);
    else
        TIRPT_IMP().LOAD_RPT(*form, DATOS);
    // A layout without a title of its own is named for the sale document it prints.
    if (report.title.isEmpty())
        report.title = documentTitle(DATOS.TIPO_DOC, DATOS.FOL);

    if (PRINT_ == 0) {
        rpt::preview(report);
    } else if (PRINT_ == 1) {
        rpt::print(report);
    } else if (PRINT_ == 2) {
        try {
            const QString folder = TMANAGER_LIST::FIND_IN_LIST(settingsOf(DATOS), "PATH_APP", true)
                                   + TMANAGER_LIST::FIND_IN_LIST(settingsOf(DATOS), "DIR_CFDI", true);
            const QString prefix = DATOS.TIPO_DOC == 1 ? "FAC_" : "NR_";
            rpt::exportPdf(report, folder + "/" + prefix + QString::number(DATOS.FOL) + ".PDF");
        } catch (const std::exception&) {
            return "ERROR AL EXPORTAR PDF";
        }
    }
    return "OK";
}
