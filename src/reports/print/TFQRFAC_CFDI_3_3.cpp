#include "reports/print/TFQRFAC_CFDI_3_3.h"
#include "cfdi/rules/TUTILERIAS_CFDI_3_3.h"
#include "core/base/TFFunctions.h"
#include "core/data/tclientes.h"
#include "platform/report/Report.h"
#include "reports/print/CfdiBandRules.h"
#include "reports/print/CfdiDesign.h"
#include "reports/print/PrintItems.h"
#include <QFont>

using namespace CfdiDesign;
using PrintItems::arial;

namespace {

const TFQRFAC_CFDI_3_3::Layout kLayoutV2{414, 236, "EMISOR:", "RECEPTOR:", "RFC:", "CANTIDAD", "UNIDAD"};
constexpr double kDescriptionWidth = 418;
constexpr double kRow = 12;

}  // namespace

TFQRFAC_CFDI_3_3::TFQRFAC_CFDI_3_3() : TFQRFAC_CFDI_3_3(kLayout) {}

TFQRFAC_CFDI_3_3::TFQRFAC_CFDI_3_3(const Layout& layout) { build(layout); }

TFQRFAC_CFDI_3_3_V2::TFQRFAC_CFDI_3_3_V2() : TFQRFAC_CFDI_3_3(kLayoutV2) {}

int TFQRFAC_CFDI_3_3::lineHeight(const QString& description, double width)
{
    QFont tahoma("Tahoma");
    tahoma.setPixelSize(11);
    const int h = int(rpt::wrapText(description, tahoma, width).size()) * 13;
    return h >= 15 ? h + 40 : 15;
}

void TFQRFAC_CFDI_3_3::bind(TXMLDocument& document) { comprobante_ = cfdv33::GetComprobante33(document); }

void TFQRFAC_CFDI_3_3::loadParts(QStringList& trail)
{
    TUTILERIAS_CFDI_3_3::LOAD_PARTES_FROM_XML_(PARTES, comprobante_, trail);
}

void TFQRFAC_CFDI_3_3::fillReceiver(const TXMLNode& root)
{
    label("QRLNOMCLI").caption = root.FindChild("Receptor").Attribute("Nombre");
    const auto customer = tclientes(*CONN_G, {}).GET_PROD_DATOS_CLI(1, VENTA.VENTAG.VCLIENTE);
    const QString note = customer ? customer->value("OBS_CLI").trimmed() : QString();
    label("QRLOBSCLI").enabled = !note.isEmpty();
    label("QRLDIRCLI").enabled = !note.isEmpty();
    label("QRLOBSCLI").caption = note;
    label("QRLDIRCLI").caption = note.isEmpty() ? QString() : customer->value("DATOS_DIR");
}

void TFQRFAC_CFDI_3_3::fillPayments(const TXMLNode& root)
{
    startPayments(VENTA.VENTAG.vtipo_doc == 10
                      ? TUTILERIAS_CFDI_3_3::LOAD_COMP_PAGOS_FROM_XML(root.FindChild("Complemento"))
                      : QList<tcomplemento_pago>());
}

void TFQRFAC_CFDI_3_3::printConcept(int index)
{
    TConceptos_Concepto& item = PARTES.Get_Concepto(index);
    rpt::Band& line = *report().findBand("QRSB_DET_CD");
    label("QRLCANT_").caption = TFFunctions::ROUND_TO_2_DECIMALS(item.Get_Cantidad());
    label("QRLUNI_").caption = item.Get_Unidad() + "(" + item.Get_ClaveUnidad() + ")";
    label("QRLDESC_").caption = item.Get_Descripcion();
    label("QRLCODIGO").caption = item.Get_ClaveProdServ();
    if (auto* id = report().find<rpt::Label>("QRLID"))
        id->caption = item.Get_NoIdentificacion();
    label("QRLPRECIO_").caption = money(item.Get_ValorUnitario());
    label("QRLTOT_").caption = money(item.Get_Importe());
    label("QRLIMPORTE_DESC").caption = item.Get_Descuento().isEmpty() ? QString() : money(item.Get_Descuento());
    line.height = lineHeight(item.Get_Descripcion(), label("QRLDESC_").rect.width());
    label("QRLDESC_").rect.setHeight(line.height);

    // Every concept is followed by its row of transferred taxes, empty or not; more taxes than
    // pairs continue on added rows of the same pairs.
    if (!line.child())
        return;
    rpt::Band& taxes = *line.child();
    CfdiBandRules::CLEAN_ETIQUETAS_IMPUESTOS_PRODUCTOS(taxes, kTaxPairs);
    QList<CfdiBandRules::TaxPair> pairs;
    for (const auto& tax : item.Get_Impuestos().Get_Traslados().Traslados)
        pairs.append(
            {"%" + CfdiBandRules::ratePercent(tax.Get_TasaOCuota()) + "-" + CfdiBandRules::taxName(tax.Get_Impuesto()),
             "$" + tax.Get_Importe()});
    const int rows = CfdiBandRules::fillTaxPairs(taxes, 1, kTaxPairs, pairs, kRow);
    taxes.height = kTaxRowHeight + std::max(0, rows - 1) * kRow;
}

void TFQRFAC_CFDI_3_3::printRelatedDocument(int payment, int document)
{
    const tpago_docto_rel& d = LISTPAGOS.at(payment).DoctosRelacionados.at(document);
    const std::pair<const char*, QString> fields[] = {
        {"QRLDPIDDOCUMENTO", d.IdDocumento},
        {"QRLDPSERIE", d.Serie},
        {"QRLDPFOLIO", d.Folio},
        {"QRLDPMONEDA", d.MonedaDR},
        {"QRLDPTCAMBIO", d.TipoCambioDR},
        {"QRLDPMETODOPAG", d.MetodoDePagoDR},
        {"QRLDPNUMPAR", d.NumParcialidad ? QString::number(*d.NumParcialidad) : QString()},
        {"QRLDPIMPSALANT", d.ImpSaldoAnt},
        {"QRLDPIMPPAGADO", d.ImpPagado},
        {"QRLDPIMPSALINS", d.ImpSaldoInsoluto}};
    for (const auto& [name, text] : fields)
        label(name).caption = text;
}

rpt::Report& TFQRFAC_CFDI_3_3::startReport()
{
    rpt::Report& r = addReport("QRFAC_CFDI3_3");
    r.page = rpt::PageSetup::letter();
    r.font = arial(7);
    r.firstPageHeader = true;
    r.lastPageFooter = true;
    return r;
}

void TFQRFAC_CFDI_3_3::build(const Layout& layout)
{
    rpt::Report& r = startReport();
    r.page.topMm = r.page.bottomMm = 5;
    r.page.leftMm = r.page.rightMm = 2;
    buildHeader(layout, Header::Document);
    buildRelated();
    buildConcepts(layout, {true, "DESC", true});
    totals(r, 160);
    buildPayments();
    buildPromissoryNote();
    ineAndSeals(r);
    r.addPageFooter("PageFooterBand1", 18);
}

void TFQRFAC_CFDI_3_3::buildHeader(const Layout& layout, Header kind)
{
    const bool document = kind == Header::Document;
    rpt::Report& r = report();
    rpt::Band& t = *r.addTitle("PageHeaderBand1", layout.titleHeight);
    emitterBlock(t, layout.emitterTitle);
    rpt::Label* title = titleAndFolio(t);
    if (!document)
        title->alignment = Qt::AlignHCenter;
    stampBlock(t, 18);

    const double top = layout.receiverTop;
    t.addShape("QRShapeReceptor", {0, top, 801, 176}, rpt::Shape::Kind::Box);
    caption(t, {4, top + 4, 120, 12}, layout.receiverTitle);
    caption(t, {4, top + 18, 64, 12}, layout.receiverRfc);
    value(t, "QRLRFC_RECEPTOR", {70, top + 18, 200, 12});
    caption(t, {4, top + 32, 64, 12}, "NOMBRE");
    value(t, "QRLNOMCLI", {70, top + 32, 725, 12});
    caption(t, {4, top + 46, 64, 12}, "USO CFDI");
    value(t, "QRLUSOCFDI", {70, top + 46, 725, 12});
    caption(t, {4, top + 60, 70, 12}, "METODO PAGO:");
    value(t, "QRLTP", {80, top + 60, 320, 12});
    caption(t, {410, top + 60, 80, 12}, "FORMA DE PAGO:");
    value(t, "QRLFORMADEPAGO", {494, top + 60, 301, 12});
    disabled(caption(t, {4, top + 74, 96, 12}, "CONDICIONES PAGO:", "QRLT_cond_pago"));
    value(t, "QRLCON_PAGO", {102, top + 74, 298, 12});
    caption(t, {410, top + 74, 80, 12}, "ORDEN COMPRA:");
    value(t, "QRLOC", {494, top + 74, 301, 12});
    caption(t, {4, top + 88, 64, 12}, "AGENTE");
    value(t, "QRLAGENTE", {70, top + 88, 330, 12});
    caption(t, {4, top + 102, 84, 12}, "OBSERVACIONES:");
    value(t, "QRLOBSERVACIONES", {90, top + 102, 705, 26})->wordWrap = true;
    if (document)
        disabled(value(t, "QRLOBSCLI", {4, top + 130, 791, 12}));
    disabled(value(t, "QRLDIRCLI", {4, top + 144, 791, 12}));
    if (document) {
        disabled(caption(t, {4, top + 160, 84, 12}, "TIPO RELACION:", "QRLTIT_TIPO_REL"));
        disabled(value(t, "QRLDESC_TIPO_REL", {90, top + 160, 705, 12}));
    }
}

void TFQRFAC_CFDI_3_3::buildRelated() { relatedBand(report()); }

void TFQRFAC_CFDI_3_3::buildConcepts(const Layout& layout, const Concepts& design)
{
    rpt::Report& r = report();
    rpt::Band& titles = *r.addStrings("QRSBTIT_CONCEPTOS", 19);
    titles.addShape("QRShapeTitulos", {0, 0, 801, 18}, rpt::Shape::Kind::Box);
    caption(titles, {kBoxInset, 3, 40 - kBoxInset, 12}, layout.quantity);
    caption(titles, {44, 3, 58, 12}, layout.unit);
    if (design.idColumn)
        caption(titles, {104, 3, 50, 12}, "ID");
    caption(titles, {156, 3, kDescriptionWidth, 12}, "DESCRIPCION");
    disabled(caption(titles, {576, 3, 48, 12}, "CODIGO", "QRLT_CODIGO"));
    caption(titles, {626, 3, 55, 12}, "$ PU")->alignment = Qt::AlignRight;
    disabled(caption(titles, {683, 3, 54, 12}, design.discountTitle, "QRLT_DESC"))->alignment = Qt::AlignRight;
    caption(titles, {739, 3, 62 - kBoxInset, 12}, "IMPORTE")->alignment = Qt::AlignRight;

    rpt::Band& line = *r.addStrings("QRSB_DET_CD", 17);
    value(line, "QRLCANT_", {0, 0, 38, 17}, Qt::AlignRight);
    value(line, "QRLUNI_", {44, 0, 58, 17});
    if (design.idColumn)
        value(line, "QRLID", {104, 0, 50, 17});
    value(line, "QRLDESC_", {156, 0, kDescriptionWidth, 17})->wordWrap = true;
    value(line, "QRLCODIGO", {576, 0, 48, 17});
    value(line, "QRLPRECIO_", {626, 0, 55, 17}, Qt::AlignRight);
    value(line, "QRLIMPORTE_DESC", {683, 0, 54, 17}, Qt::AlignRight);
    value(line, "QRLTOT_", {739, 0, 62, 17}, Qt::AlignRight);
    line.beforePrint = [this](rpt::Band& band, bool&) { printConcept(static_cast<rpt::StringsBand&>(band).index()); };
    if (!design.taxRow)
        return;

    rpt::Band& taxes = *line.addChild("QRCB_IMPUESTOSPROD", kRow);
    for (int k = 1; k <= kTaxPairs; ++k) {
        const double x = 42 + (k - 1) * 94;
        disabled(value(taxes, "QRLIMP" + QString::number(k), {x, 2, 54, kRow}));
        disabled(value(taxes, "QRLIMPIMP" + QString::number(k), {x + 54, 2, 40, kRow}));
    }
}

void TFQRFAC_CFDI_3_3::buildPayments()
{
    rpt::Report& r = report();
    caption(*r.addStrings("QRSBTITCOMP_PAGOS", 18), {0, 2, 300, 12}, "DATOS DEL COMPLEMENTO DE PAGO");
    rpt::StringsBand& pay = payments(r, 107);
    pay.beforePrint = [this](rpt::Band& band, bool&) {
        fillPaymentFields(band, static_cast<rpt::StringsBand&>(band).index());
    };

    rpt::LoopBand& docs =
        relatedDocuments(pay, 91,
                         {{"ID DOCUMENTO", "QRLDPIDDOCUMENTO", {0, 2, 70, 12}, 235},
                          {"SERIE:", "QRLDPSERIE", {310, 2, 35, 12}, 60},
                          {"FOLIO:", "QRLDPFOLIO", {410, 2, 35, 12}, 70},
                          {"MONEDA:", "QRLDPMONEDA", {520, 2, 45, 12}, 40},
                          {"T CAMBIO:", "QRLDPTCAMBIO", {610, 2, 55, 12}, 100},
                          {"METODO PAGO:", "QRLDPMETODOPAG", {0, 18, 70, 12}, 60},
                          {"NUM PARCIALIDAD:", "QRLDPNUMPAR", {140, 18, 85, 12}, 40},
                          {"IMPORTE SALDO ANT:", "QRLDPIMPSALANT", {0, 34, 95, 12}, 100},
                          {"IMPORTE PAGADO:", "QRLDPIMPPAGADO", {270, 34, 85, 12}, 100},
                          {"IMPORTE SALDO INS:", "QRLDPIMPSALINS", {540, 34, 95, 12}, 100}},
                         [this](int payment, int document) { printRelatedDocument(payment, document); });
    docs.addShape("QRSlinefinal", {0, 88, 801, 0}, rpt::Shape::Kind::HorizontalLine);

    r.addStrings("QRSBFOOTCOMP_PAGOS", 18);
}

void TFQRFAC_CFDI_3_3::buildPromissoryNote()
{
    rpt::Band& note = *report().addStrings("QRSB_PAGARE", 167);
    promissoryNoteHead(note, 4, 18, {0, 74, 100, 12});
    caption(note, {102, 74, 699, 12},
            "SIN QUE POR ESTO SE ENTIENDA PRORROGADO EL PLAZO. ESTE DOCUMENTO FORMA PARTE DE UNA SERIE DE DOCUMENTOS")
        ->font = arial(6);
    caption(note, {0, 90, 801, 12},
            "POR LO QUE LA FALTA DE PAGO, DE UNO FACULTA APLICAR EL ART. 79 Y 174 DE LA LEY DE TITULOS Y "
            "OPERACIONES DE CREDITO. ")
        ->font = arial(6);
    note.addShape("QRShapeFirma", {560, 140, 200, 0}, rpt::Shape::Kind::HorizontalLine);
    caption(note, {560, 142, 200, 12}, "NOMBRE Y FIRMA")->alignment = Qt::AlignHCenter;
}
