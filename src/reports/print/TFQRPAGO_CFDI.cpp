#include "reports/print/TFQRPAGO_CFDI.h"
#include "core/base/TFFunctions.h"
#include "core/records/TDATA_GEN.h"
#include "reports/print/CfdiDesign.h"
#include "reports/print/PrintItems.h"
#include <array>

using PrintItems::arial;
using cfdi32::TUTILERIAS_CFDI;
using namespace CfdiDesign;

TFQRPAGO_CFDI::TFQRPAGO_CFDI() { build(); }

void TFQRPAGO_CFDI::stages(TDATA_GEN& DATOS)
{
    loadSale(DATOS);
    label("QRLOBSERVACIONES").caption = VENTA.VENTAG.VOBSERV;

    loadStored(DATOS);
    fillIssuerAndStamp(DATOS);
    label("QRLTP").caption = header_.Get_metodoDePago();
    label("QRLREF").caption = header_.Get_NumCtaPago();
    label("QRLFOLFISCALOR").caption = header_.Get_FolioFiscalOrig();
    label("QRLSERIEFOLFISOR").caption = header_.Get_SerieFolioFiscalOrig();
    label("QRLFECHAFOLOR").caption = header_.Get_FechaFolioFiscalOrig();
    const QString paid = header_.Get_MontoFolioFiscalOrig();
    label("QRLMONTOOR").caption = paid.isEmpty() ? QString() : money(paid);

    fillStampLabels(header_.Get_fecha());
    const cfdv32::TXMLComprobante_Receptor receiver = header_.Find_Receptor();
    label("QRLRFC_RECEPTOR").caption = receiver.Get_rfc();
    label("QRLNOMCLI").caption = receiver.Get_nombre();
    fillSeals(110);

    fillEmitter();
    fillCompany(DATOS);

    trail_.step("NUM CONCEPTOR");
    addConceptLines("QRStringsBand1");
    const QString gap(18, ' ');
    fillTransferredTaxes(gap + "%", gap + "$");

    trail_.step("ANTES DE LLENAR PARTES");
    PARTES = TPARTES();
    TUTILERIAS_CFDI::LOAD_PARTES_FROM_XML_(PARTES, lines_, trail_.lines());

    trail_.step("DESPUES DE FUNCION ANTES DE TOTAL");
    checkTotals(0);

    fillAmounts();
    fillQr(DATOS);
    trail_.step("TERMINA PRECESO CARGA CFDI");
}

int TFQRPAGO_CFDI::heightForLength(int length)
{
    // Upper length of each step and its height; the steps of 68 and 170 pixels do not occur.
    static constexpr std::array<std::pair<int, int>, 10> kHeights{
        {{80, 17}, {160, 34}, {240, 51}, {320, 85}, {400, 102}, {480, 119}, {560, 136}, {640, 153}, {720, 187},
         {1360, 204}}};
    for (const auto& [upTo, height] : kHeights)
        if (length <= upTo)
            return height;
    return 0;
}

void TFQRPAGO_CFDI::QRStringsBand1BeforePrint(int index)
{
    const TPARTE& line = PARTES.GET_PARTE(index);
    label("QRLCANT").caption = TFFunctions::ROUND_TO_2_DECIMALS(line.GetCantidad());
    label("QRLUNI").caption = line.GetUnidad();
    label("QRLPRECIO").caption = money(line.GetValorUnitario());
    label("QRLTOT").caption = money(line.GetImporte());
    rpt::Label& description = label("QRLDESC");
    description.caption = line.GetDescripcion();
    if (const int height = heightForLength(int(description.caption.trimmed().size()))) {
        description.rect.setHeight(height);
        PrintItems::bandOf(report(), "QRStringsBand1").height = height;
    }
}

void TFQRPAGO_CFDI::build()
{
    rpt::Report& r = addReport("QRFAC_CFDI");
    letterPage(r);

    rpt::Band& t = *r.addTitle("PageHeaderBand1", 316);
    buildIssuer(t, "FOLIO ABONO CLIENTE:");
    buildReceiver(t, 142, 264);
    const struct {
        const char* title;
        const char* name;
        double x, y, titleWidth;
    } paid[] = {{"FOLIO FISCAL ORIGINAL:", "QRLFOLFISCALOR", 4, 236, 116},
                {"SERIE FOLIO FISCAL ORIGINAL:", "QRLSERIEFOLFISOR", 410, 236, 146},
                {"MONTO ORIGINAL:", "QRLMONTOOR", 4, 250, 116},
                {"FECHA FOLIO ORIGINAL:", "QRLFECHAFOLOR", 410, 250, 146}};
    for (const auto& p : paid) {
        caption(t, {p.x, p.y, p.titleWidth, 12}, p.title);
        value(t, p.name, {p.x + p.titleWidth + 2, p.y, 393 - p.titleWidth - 2, 12});
    }
    buildHeadings(t, 296, {{"CANTIDAD", 0}, {"UM", 60}, {"DESCRIPCION", 112}, {"$ UNITARIO", 600}, {"IMPORTE", 700}});

    rpt::Band& line = *r.addStrings("QRStringsBand1", 17);
    value(line, "QRLCANT", {0, 0, 56, 17}, Qt::AlignRight);
    value(line, "QRLUNI", {60, 0, 50, 17});
    value(line, "QRLDESC", {112, 0, 486, 17})->wordWrap = true;
    value(line, "QRLPRECIO", {600, 0, 98, 17}, Qt::AlignRight);
    value(line, "QRLTOT", {700, 0, 101, 17}, Qt::AlignRight);
    line.beforePrint = [this](rpt::Band& band, bool&) {
        QRStringsBand1BeforePrint(static_cast<rpt::StringsBand&>(band).index());
    };

    rpt::Band& summary = *r.addSummary("SummaryBand1", 370);
    buildAmounts(summary, 0, false);
    buildSeals(summary, 166);
    r.addPageFooter("PageFooterBand1", 18);
}
