#include "reports/print/CfdiRollTicket.h"
#include "cfdi/data/TCFDI_DAO.h"
#include "cfdi/rules/TTIMBRES.h"
#include "cfdi/rules/TUTILERIAS_CFDI.h"
#include "core/base/TCONVERS_.h"
#include "core/base/TCON_DB.h"
#include "core/base/TFFunctions.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TPARAMS_DAO.h"
#include "core/data/TCFDI3_3_CAT.h"
#include "core/data/TCiaDao.h"
#include "core/data/TMONEDADAO.h"
#include "core/records/TDATA_GEN.h"
#include "core/rules/TDMod.h"
#include "platform/base/AppError.h"
#include "platform/report/Barcodes.h"
#include "platform/report/Report.h"
#include "platform/xml/TXMLDocument.h"
#include "reports/print/CfdiBandRules.h"
#include "reports/print/PrintItems.h"
#include "reports/print/PrintRun.h"
#include "sales/data/SaleLoader.h"
#include <QImage>
#include <algorithm>

using namespace CfdiBandRules;
using namespace PrintItems;

namespace {

constexpr double kRow = 12;

QString catalogText(const TPROD_SATBEAN& bean) { return "(" + bean.ID_CAT_SAT + ") " + bean.DESC_CAT_SAT; }

}  // namespace

void CfdiRollTicket::title(rpt::Band& band, const QString& caption, const QRectF& rect)
{
    band.addLabel({}, rect, caption)->font = arial(6, true);
}

rpt::Label* CfdiRollTicket::row(rpt::Band& band, const QString& caption, double titleWidth, const QString& valueName,
                                double y, double inset) const
{
    const double w = QR_NR_GRAL().contentWidth();
    title(band, caption, {inset, y, titleWidth, kRow});
    const double x = inset + titleWidth + 2;
    rpt::Label* value = put(band, valueName, {x, y, w - inset - x, kRow});
    value->overflow = rpt::TextItem::Overflow::Cut;  // one line, never past the paper
    return value;
}

rpt::Report& CfdiRollTicket::startReport()
{
    rpt::Report& r = addReport(layout_.report);
    r.page = rpt::PageSetup::custom(layout_.widthMm, layout_.lengthMm);
    r.page.setMargins(1.0);
    r.font = arial(7);
    return r;
}

void CfdiRollTicket::buildSections()
{
    startReport();
    buildIssuer(true);
    buildDocument();
    buildStamp();
    buildRemarks();
    buildRelated();
    buildPayment();
    buildReceiver();
    buildConcepts({"CANTIDAD", "P.U.", "DESC", "IMPORTE"}, true);
    buildTotals(true);
    buildTaxLines();
    auto* seals = static_cast<rpt::StringsBand*>(QR_NR_GRAL().addStrings("QRSBSELLOS", 13));
    rpt::Label* seal = put(*seals, "QRLSELLOSITEM", {0, 0, QR_NR_GRAL().contentWidth(), 13});
    seal->font = arial(6);
    seal->wordWrap = true;
    seals->beforePrint = [this, seals](rpt::Band&, bool&) { QRSBSELLOSBeforePrint(seals->index()); };
    buildFooter("QRSBPAGEFOOT");
}

void CfdiRollTicket::buildIssuer(bool withLogo)
{
    rpt::Report& r = QR_NR_GRAL();
    const double w = r.contentWidth();
    auto strings = [&r](const char* name, double height) { return r.addStrings(name, height); };
    rpt::Label* nomSys = put(*strings("QRSBDATOS_IMP", 16), "QRLNOM_SYS", {0, 1, w, 14}, {}, Qt::AlignHCenter);
    nomSys->font = arial(9, true);
    if (withLogo)
        strings("QRSBLOGO", 80)->addImage("QRImageLOGO", {w / 2 - 60, 2, 120, 76})->stretch = true;
    rpt::Label* nomCia = put(*strings("QRSBNOMCIA", 26), "QRLNOMCIA", {0, 1, w, 24}, {}, Qt::AlignHCenter);
    nomCia->font = arial(7, true);
    nomCia->wordWrap = true;
    row(*strings("QRSBMAIL", 13), "CORREO:", 50, "QRLMAIL", 0);
    row(*strings("QRSBTELEFONO", 13), "TELEFONO(S):", 60, "QRLTELEFONO", 0);
    row(*strings("QRSBRFC", 13), "RFC:", 30, "QRLRFC", 0);

    rpt::Band* address = strings("QRSBDOMFISCAL", 42);
    title(*address, "DOMICILIO FISCAL:", {0, 0, w, kRow});
    put(*address, "QRLDATOSCIA", {0, 10, w, 32})->wordWrap = true;

    rpt::Band* regime = strings("QRSBREGIMEN", 26);
    title(*regime, "REGIMEN:", {0, 0, w, kRow});
    put(*regime, "QRLREGIMEN", {0, 12, w, kRow})->overflow = rpt::TextItem::Overflow::Cut;
}

void CfdiRollTicket::buildDocument()
{
    rpt::Report& r = QR_NR_GRAL();
    const double w = r.contentWidth();
    const int versionRows = layout_.versionRows ? 2 : 0;
    rpt::Band* document = r.addStrings("QRSBFOLIOYFECHA", (4 + versionRows) * kRow + 2);
    if (layout_.versionRows) {
        row(*document, "VERSION:", 92, "QRLVERSION", 0);
        row(*document, "EXPORTACIÓN:", 92, "QRLEXP", kRow);
    }
    const double y = versionRows * kRow;
    put(*document, "QRLNOM_DOC", {0, y, 92, kRow}, "TIPO DOCUMENTO:")->font = arial(6, true);
    put(*document, "QRLTIPODOC", {94, y, w - 94, kRow})->overflow = rpt::TextItem::Overflow::Cut;
    row(*document, "FECHA EXPEDICION:", 92, "QRLFECHA", y + kRow);
    row(*document, "FOLIO NO.", 92, "QRLFOL", y + 2 * kRow);
    row(*document, "SERIE:", 92, "QRLSERIE", y + 3 * kRow);
}

void CfdiRollTicket::buildStamp()
{
    rpt::Report& r = QR_NR_GRAL();
    const double w = r.contentWidth();
    rpt::Band* stamp = r.addStrings("QRSBDATOSTIMBRE", 7 * kRow + 6);
    stamp->addShape({}, {0, 1, w, 7 * kRow + 4}, rpt::Shape::Kind::Box);
    // Inside the box, clear of its sides; the fiscal folio takes a row of its own to print whole.
    const double inset = 3, titleWidth = 122;
    title(*stamp, "FOLIO FISCAL", {inset, 3, titleWidth, kRow});
    put(*stamp, "QRLFOLSAT", {inset, 3 + kRow, w - 2 * inset, kRow})->overflow = rpt::TextItem::Overflow::Cut;
    row(*stamp, "FECHA-HORA CERTIFICACION", titleWidth, "QRLFECHATIMBRE", 3 + 2 * kRow, inset);
    row(*stamp, "CERTIFICADO SAT", titleWidth, "QRLCERTSAT", 3 + 3 * kRow, inset);
    row(*stamp, "SERIE CERTIFICADO EMISOR", titleWidth, "QRLCERTEMISOR", 3 + 4 * kRow, inset);
    row(*stamp, "LUGAR DE EXPEDICION", titleWidth, "QRLLUGAREXPEDICION", 3 + 5 * kRow, inset);
    const double valueX = inset + titleWidth + 2;
    put(*stamp, "QRLFECHAEXP", {valueX, 3 + 6 * kRow, w - inset - valueX, kRow})->overflow =
        rpt::TextItem::Overflow::Cut;
    for (const auto& item : stamp->items())
        if (auto* value = dynamic_cast<rpt::Label*>(item.get()); value && !value->name.isEmpty())
            value->font = arial(6);
}

void CfdiRollTicket::buildRemarks()
{
    rpt::Report& r = QR_NR_GRAL();
    rpt::Band* remarks = r.addStrings("QRSBOBSERV", 36);
    title(*remarks, "OBSERVACIONES:", {0, 0, r.contentWidth(), kRow});
    put(*remarks, "QRLOBSERV", {0, kRow, r.contentWidth(), 24})->wordWrap = true;
}

void CfdiRollTicket::buildRelated()
{
    rpt::Report& r = QR_NR_GRAL();
    const double w = r.contentWidth();
    rpt::Band* related = r.addStrings("QRSBREL_CFDI", 2 * kRow);
    row(*related, "RELACION CFDI:", 76, "QRLREL_CFDI", 0);
    title(*related, "FOLIO FISCAL:", {0, kRow, w, kRow});
    auto* relatedLine = static_cast<rpt::StringsBand*>(r.addStrings("QRSBCFDI_REL_DET", kRow));
    rpt::Label* relatedUuid = put(*relatedLine, "QRLFOL_FISCAL_REL", {10, 0, w - 10, kRow});
    relatedUuid->overflow = rpt::TextItem::Overflow::Cut;
    relatedLine->beforePrint = [this, relatedLine, relatedUuid](rpt::Band&, bool&) {
        relatedUuid->caption = LIST_FOL_FIS_REL.value(relatedLine->index());
    };
}

void CfdiRollTicket::buildPayment()
{
    rpt::Report& r = QR_NR_GRAL();
    row(*r.addStrings("QRSBFORMAPAGO", kRow), "FORMA PAGO:", 66, "QRLFORMAPAGO", 0);
    row(*r.addStrings("QRSbmetodopago", kRow), "METODO PAGO:", 66, "QRLMETODOPAGO", 0);
    row(*r.addStrings("QRSBRECEPTOR_USOCFDI", kRow), "USO CFDI:", 66, "QRLRECEPTOR_USOCFDI", 0);
}

void CfdiRollTicket::buildReceiver()
{
    rpt::Report& r = QR_NR_GRAL();
    const double w = r.contentWidth();
    title(*r.addStrings("QRSBRECEPTOR_NOMBRE", kRow), "RECEPTOR:", {0, 0, w, kRow});
    rpt::Label* receiver = put(*r.addStrings("QRSBRECEPTOR_RFC", kRow), "QRLRECEPTOR_NOMBRE", {0, 0, w, kRow});
    receiver->font = arial(7, true);
    receiver->overflow = rpt::TextItem::Overflow::Cut;
    rpt::Band* receiverData = r.addStrings("QRSBTITRECEPTOR", (layout_.receiverAddress ? 3 : 1) * kRow);
    row(*receiverData, "RFC:", 66, "QRLRECEPTOR_RFC", 0);
    if (layout_.receiverAddress) {
        row(*receiverData, "DOMICILIO:", 66, "QRLCPRECEPTOR", kRow);
        row(*receiverData, "REGIMEN:", 66, "QRLREGIMENRECEPTOR", 2 * kRow);
    }
}

void CfdiRollTicket::buildConcepts(const QStringList& headings, bool amounts)
{
    rpt::Report& r = QR_NR_GRAL();
    const double w = r.contentWidth();
    // Columns of the concept's second line.
    struct Column {
        const char* name;
        double x, width;
        bool right;
    };
    const Column columns[] = {{"QRLCANTIDAD", 0, 40, false},       {"QRLCVEPRODSAT", 42, 50, false},
                              {"QRLCVEUNIDAD_sAT", 94, 62, false}, {"QRLPRECIO", 156, 52, true},
                              {"QRLDESC", 210, 44, true},          {"QRLIMPORTE", 256, w - 256, true}};
    rpt::Band* heads = r.addStrings("QRSB_TIT_ITEMS", 16);
    heads->addShape({}, {0, 1, w, 0}, rpt::Shape::Kind::HorizontalLine);
    const int headingColumns[] = {0, 3, 4, 5};
    for (int i = 0; i < 4; ++i) {
        const Column& c = columns[headingColumns[i]];
        heads->addLabel({}, {c.x, 2, c.width, kRow}, headings.value(i))->alignment =
            c.right ? Qt::AlignRight : Qt::AlignLeft;
    }
    heads->addShape({}, {0, 15, w, 0}, rpt::Shape::Kind::HorizontalLine);

    auto* conceptBand = static_cast<rpt::StringsBand*>(r.addStrings("QRSBDET_TIT", 2 * kRow + 2));
    // With the amounts under it the description has its one line, cut at the paper's edge;
    // alone it wraps in a band that grows.
    rpt::Label* description = put(*conceptBand, "QRLNOMBRE_PROD", {0, 0, w, kRow});
    description->wordWrap = !amounts;
    description->overflow = rpt::TextItem::Overflow::Cut;
    if (amounts)
        for (const Column& c : columns)
            put(*conceptBand, c.name, {c.x, kRow + 1, c.width, kRow}, {}, c.right ? Qt::AlignRight : Qt::AlignLeft);
    if (layout_.conceptTaxPairs > 0) {
        rpt::Band* taxes = conceptBand->addChild("QRCB_IMPUESTOSPROD", 19);
        const double pairWidth = w / layout_.conceptTaxPairs;
        for (int k = 1; k <= layout_.conceptTaxPairs; ++k) {
            const double x = (k - 1) * pairWidth;
            put(*taxes, QString("QRLIMP%1").arg(k), {x, 2, pairWidth * 0.55, kTaxRowHeight})->enabled = false;
            put(*taxes, QString("QRLIMPIMP%1").arg(k), {x + pairWidth * 0.55, 2, pairWidth * 0.45 - 4, kTaxRowHeight})
                ->enabled = false;
        }
    }
    conceptBand->beforePrint = [this, conceptBand](rpt::Band&, bool&) { QRSBDET_TITBeforePrint(conceptBand->index()); };
}

void CfdiRollTicket::buildTotals(bool taxHeadings)
{
    rpt::Report& r = QR_NR_GRAL();
    const double w = r.contentWidth();
    const double qr = 104;
    rpt::Band* total = r.addStrings("QRSB_TOTAL", qr + 3 * kRow + 8);
    total->addImage("QRCBB", {0, 2, qr, qr})->stretch = true;
    const double tx = qr + 6, valueX = w - 80;
    const std::tuple<const char*, const char*, const char*, double> totals[] = {
        {"QRLT_SUBTOTAL", "SUBTOTAL", "QRLsubtotal", 4},
        {"QRLT_DESCUENTO", "DESCUENTO", "QRLDESC_GLOBAL", 4 + kRow},
        {"QRLT_IMP_TRAS", "IMPUESTOS TRASLADADOS", "QRLIMP_TRASLADADOS", 4 + 2 * kRow},
        {"QRLT_TOT", "TOTAL", "QRLTOTAL", 4 + 3 * kRow},
        {"QRLT_IMPRET", "IMPUESTOS RETENIDOS", "QRLTOT_IMPRET", 4 + 4 * kRow}};
    for (const auto& [titleName, caption, valueName, y] : totals) {
        put(*total, titleName, {tx, y, valueX - tx - 2, kRow}, caption)->font = arial(6.5, true);
        put(*total, valueName, {valueX, y, w - valueX, kRow}, {}, Qt::AlignRight);
    }
    for (const char* name : {"QRLT_DESCUENTO", "QRLDESC_GLOBAL", "QRLT_IMPRET", "QRLTOT_IMPRET"})
        label(name).enabled = false;
    put(*total, "QRLMONEDA", {tx, 4 + 5 * kRow, w - tx, kRow}, {}, Qt::AlignRight);
    put(*total, "QRLIMP_LETRA", {0, qr + 4, w, 2 * kRow})->wordWrap = true;
    if (!taxHeadings)
        return;
    title(*total, "IMPUESTOS TRASLADADOS:", {0, qr + 2 * kRow + 6, w * 0.6, kRow});
    put(*total, "QRLTRETENCIONES", {w * 0.6, qr + 2 * kRow + 6, w * 0.4, kRow}, "IMPUESTOS RETENIDOS")->enabled = false;
}

void CfdiRollTicket::buildTaxLines()
{
    rpt::Report& r = QR_NR_GRAL();
    const double w = r.contentWidth();
    auto* taxLine = static_cast<rpt::StringsBand*>(r.addStrings("QRSBIMPUESTOS_DET", kRow));
    rpt::Label* transferred = put(*taxLine, "QRLIMP_TRAS_DET", {0, 0, w * 0.6, kRow});
    rpt::Label* withheld = put(*taxLine, "QRLIMP_RET_DET", {w * 0.6, 0, w * 0.4, kRow});
    taxLine->beforePrint = [this, taxLine, transferred, withheld](rpt::Band&, bool&) {
        withheld->caption.clear();
        transferred->caption = LIST_IMP_TRAS.value(taxLine->index());
    };
}

void CfdiRollTicket::buildFooter(const QString& bandName)
{
    rpt::Report& r = QR_NR_GRAL();
    put(*r.addStrings(bandName, 14), {}, {0, 2, r.contentWidth(), kRow},
        "Este documento es una representación impresa de un CFDI", Qt::AlignHCenter);
}

rpt::TextItem& CfdiRollTicket::label(const QString& name) const { return itemOf<rpt::TextItem>(QR_NR_GRAL(), name); }

void CfdiRollTicket::show(const QString& bandName, int times)
{
    auto& band = bandOf<rpt::StringsBand>(QR_NR_GRAL(), bandName);
    for (int i = 0; i < times; ++i)
        band.items.append(QString());
}

void CfdiRollTicket::setText(const QString& name, const QString& text)
{
    static_cast<rpt::Label&>(label(name)).caption = text;
}

int CfdiRollTicket::get_height_from_cad(const QString& vcad, const rpt::TextItem& item) const
{
    return int(rpt::wrapText(vcad, QR_NR_GRAL().fontOf(item), item.rect.width()).size()) * 13;
}

QStringList CfdiRollTicket::fixedBands() const
{
    return {"QRSBDATOS_IMP",   "QRSBLOGO",        "QRSBNOMCIA",          "QRSBRFC",          "QRSBDOMFISCAL",
            "QRSBREGIMEN",     "QRSBFOLIOYFECHA", "QRSBDATOSTIMBRE",     "QRSBTITRECEPTOR",  "QRSBRECEPTOR_NOMBRE",
            "QRSBRECEPTOR_RFC", "QRSB_TOTAL",     "QRSBPAGEFOOT"};
}

void CfdiRollTicket::PRINT_RPT(TDATA_GEN& DATOS)
{
    const TMapString& settings = printrun::settingsOf(DATOS);
    TCON_DB& conn = printrun::connectionOf(DATOS);
    rpt::Report& r = QR_NR_GRAL();
    choosePrinter(DATOS);

    const QString folio = QString::number(DATOS.FOL);
    const auto stored = TCFDI_DAO::GET_FAC_CFDI(DATOS.TIPO_DOC, DATOS.SERIE, folio, TCFDI_DAO::BY_NOTE, conn);
    if (!stored)
        throw AppError("Error- NO EXISTE EL CFDI FAVOR DE VERIFICAR, NOTA REMISION: " + folio);

    // The catalogs are read during the fill only; the connection closes when it ends, failing too.
    const TDMod& dm = TDMod::current();
    TCON_DB sat(TMANAGER_LIST::FIND_IN_LIST(settings, "DB_SAT", true), dm.DBZUVA.params.value(0),
                dm.DBZUVA.params.value(1));

    const TVENTAGRAL sale = SaleLoader::LOAD_VENTA_GRAL(DATOS.SERIE, DATOS.FOL, DATOS.TIPO_DOC, DATOS.VCIA, conn);
    if (!sale.VOBSERV.isEmpty()) {
        show("QRSBOBSERV");
        setText("QRLOBSERV", sale.VOBSERV);
    }
    NUM_DECIMALES = TPARAMS_DAO::EXIST_PARAM(conn, "NUM_DEC_CFDI_IMP", "CFDI")
                        ? TPARAMS_DAO::GET_PARAM_TO_INT(conn, "NUM_DEC_CFDI_IMP", "CFDI")
                        : 2;
    setText("QRLNOM_SYS", TMANAGER_LIST::FIND_IN_LIST(settings, "NOM_SYS", true));

    TXMLDocument xml;
    xml.LoadFromXML(stored->XML.toUtf8());
    PARTES = TConceptos();
    loadParts(xml);
    const TXMLNode root = xml.DocumentElement();

    QImage logo;
    const TListMapVariant company = TCiaDao(conn).GET_PROD_DATOS_CIA(DATOS.VCIA, &logo);
    const TMapVariant companyRow = company.value(0);
    setText("QRLDATOSCIA", companyRow.value("DATOS_DIR").toString());
    if (const QString phones = companyRow.value("TELEFONOS").toString().trimmed(); !phones.isEmpty()) {
        show("QRSBTELEFONO");
        setText("QRLTELEFONO", phones);
    }
    if (const QString mail = companyRow.value("MAIL1").toString().trimmed(); !mail.isEmpty()) {
        show("QRSBMAIL");
        setText("QRLMAIL", mail);
    }
    if (auto* picture = r.find<rpt::Image>("QRImageLOGO"))
        picture->picture = logo;

    setText("QRLSERIE", root.Attribute("Serie"));
    if (layout_.versionRows) {
        setText("QRLEXP", root.Attribute("Exportacion"));
        setText("QRLVERSION", root.Attribute("Version"));
    }

    rpt::TextItem& addressLabel = label("QRLDATOSCIA");
    const int h = std::max(22, CfdiBandRules::get_height_from_cad(static_cast<rpt::Label&>(addressLabel).caption,
                                                                  int(addressLabel.rect.width()),
                                                                  r.fontOf(addressLabel)));
    r.findBand("QRSBDOMFISCAL")->height = h + 20;
    addressLabel.rect.setHeight(h + 10);

    const TXMLNode emisor = root.FindChild("Emisor");
    setText("QRLRFC", emisor.Attribute("Rfc"));
    setText("QRLNOMCIA", emisor.Attribute("Nombre"));
    setText("QRLFECHA", root.Attribute("Fecha"));
    const QString kind = root.Attribute("TipoDeComprobante");
    setText("QRLTIPODOC", "(" + kind + ")");
    if (kind == "I")
        setText("QRLNOM_DOC", "FACTURA");
    else if (kind == "E")
        setText("QRLNOM_DOC", "NOTA CREDITO");
    setText("QRLREGIMEN", catalogText(TCFDI3_3_CAT::GET_DESC_REGIMEN_FROM_ID(emisor.Attribute("RegimenFiscal"), sat)));
    setText("QRLFOL", root.Attribute("Folio"));

    TTIMBRES timbre;
    timbre.LOAD_TIMBRE_FROM_XMLDOC(root.FindChild("Complemento"));
    setText("QRLFOLSAT", timbre.UUID);
    setText("QRLFECHATIMBRE", timbre.FECHA_TIMBRE);
    setText("QRLCERTSAT", timbre.noCertificadoSAT);
    setText("QRLCERTEMISOR", root.Attribute("NoCertificado"));
    setText("QRLFECHAEXP", root.Attribute("Fecha"));
    setText("QRLLUGAREXPEDICION", root.Attribute("LugarExpedicion"));

    const TXMLNode receptor = root.FindChild("Receptor");
    setText("QRLRECEPTOR_RFC", receptor.Attribute("Rfc"));
    setText("QRLRECEPTOR_NOMBRE", receptor.Attribute("Nombre"));
    if (layout_.receiverAddress) {
        setText("QRLCPRECEPTOR", receptor.Attribute("DomicilioFiscalReceptor"));
        setText("QRLREGIMENRECEPTOR", catalogText(TCFDI3_3_CAT::GET_DESC_REGIMEN_FROM_ID(
                                          receptor.Attribute("RegimenFiscalReceptor"), sat)));
    }
    if (receptor.HasAttribute("UsoCFDI")) {
        setText("QRLRECEPTOR_USOCFDI", catalogText(TCFDI3_3_CAT::GET_USO_CFDI(receptor.Attribute("UsoCFDI"), sat)));
        show("QRSBRECEPTOR_USOCFDI");
    }

    show("QRSbmetodopago");
    setText("QRLMETODOPAGO", catalogText(TCFDI3_3_CAT::GET_MetodoPago_FROM_ID(root.Attribute("MetodoPago"), sat)));
    show("QRSBFORMAPAGO");
    setText("QRLFORMAPAGO",
            catalogText(TCFDI3_3_CAT::GET_DESC_FORMA_PAGO_FROM_IDSAT(root.Attribute("FormaPago"), conn)));

    LIST_FOL_FIS_REL.clear();
    if (const TXMLNode group = root.FindChild("CfdiRelacionados")) {
        setText("QRLREL_CFDI", catalogText(TCFDI3_3_CAT::GET_RELACION_CFDI(group.Attribute("TipoRelacion"), sat)));
        show("QRSBREL_CFDI");
        for (const TXMLNode& related : CfdiBandRules::children(group, "CfdiRelacionado")) {
            show("QRSBCFDI_REL_DET");
            LIST_FOL_FIS_REL << related.Attribute("UUID");
        }
    }

    show("QRSB_TIT_ITEMS");
    show("QRSBDET_TIT", int(PARTES.Conceptos.size()));
    for (const QString& band : fixedBands())
        show(band);

    if (const QString discount = root.Attribute("Descuento"); !discount.isEmpty()) {
        label("QRLT_DESCUENTO").enabled = true;
        label("QRLDESC_GLOBAL").enabled = true;
        setText("QRLDESC_GLOBAL", money(discount, NUM_DECIMALES));
    }
    const TXMLNode documentTaxes = root.FindChild("Impuestos");
    // A document whose taxes are all exempt has no transferred total.
    const QString transferredTotal = documentTaxes.Attribute("TotalImpuestosTrasladados");
    setText("QRLIMP_TRASLADADOS", transferredTotal.isEmpty() ? QString() : money(transferredTotal, NUM_DECIMALES));
    setText("QRLsubtotal", money(root.Attribute("SubTotal"), NUM_DECIMALES));
    setText("QRLTOTAL", money(root.Attribute("Total"), NUM_DECIMALES));

    TMONEDADAO currency;
    currency.GET_DATOS_MONEDA_BY_IDSAT(root.Attribute("Moneda"), conn);
    setText("QRLT_TOT", "TOTAL " + currency.VSIMBOLO);
    const QString rate = root.Attribute("TipoCambio");
    setText("QRLMONEDA", root.Attribute("Moneda") + (rate.isEmpty() ? QString() : "(" + rate + ")"));
    setText("QRLIMP_LETRA", TFFunctions::cantidad_letra(TFFunctions::ROUND_TO_2_DECIMALS(root.Attribute("Total")),
                                                        currency.VDESC1, currency.VDESC2));

    LIST_IMP_TRAS.clear();
    for (const TXMLNode& tax : CfdiBandRules::children(documentTaxes.FindChild("Traslados"), "Traslado")) {
        const QString head = "(" + tax.Attribute("Impuesto") + ") " + taxName(tax.Attribute("Impuesto"));
        show("QRSBIMPUESTOS_DET");
        LIST_IMP_TRAS << (tax.Attribute("TasaOCuota").isEmpty()
                              ? head + " EXENTO"
                              : head + " %" + ratePercent(tax.Attribute("TasaOCuota")) + " $ "
                                    + money(tax.Attribute("Importe"), NUM_DECIMALES));
    }

    // A layout with a band of its own for the tax headings prints it over the tax lines.
    if (!LIST_IMP_TRAS.isEmpty() && r.findBand("QRSBIMPUESTOS"))
        show("QRSBIMPUESTOS");
    fillSeals(timbre.selloCFD, timbre.selloSAT, timbre.GET_CAD_OR_SAT());

    QImage qr;
    if (DATOS.BITMAP_QR && !DATOS.BITMAP_QR->isNull())
        qr = *DATOS.BITMAP_QR;
    else
        qr = rpt::qrImage(TUTILERIAS_CFDI::GET_CBB(
            TPARAMS_DAO::GET_PARAM_TO_STRING(conn, "URL_VERIFICAION_CFDI", "ALL_MODULS"), emisor.Attribute("Rfc"),
            receptor.Attribute("Rfc"), root.Attribute("Total"), timbre.UUID, {}, root.Attribute("Sello")));
    r.find<rpt::Image>("QRCBB")->picture = qr;
}

void CfdiRollTicket::fillSeals(const QString& selloCFD, const QString& selloSAT, const QString& chain)
{
    auto wrapped = [this](const QString& text) { return TCONVERS_::WORD_WRAP(text, {}, layout_.sealWidth, 0); };
    LIST_STR_SELLOS = {"SELLO DIGITAL DEL CFDI",
                       wrapped(selloCFD),
                       "SELLO DEL SAT",
                       wrapped(selloSAT),
                       "CADENA ORIGINAL DEL COMPLEMENTO DE CERTIFICACION DIGITAL DEL SAT",
                       wrapped(chain)};
    show("QRSBSELLOS", int(LIST_STR_SELLOS.size()));
}

void CfdiRollTicket::QRSBDET_TITBeforePrint(int index)
{
    TConceptos_Concepto& item = PARTES.Get_Concepto(index);
    setText("QRLNOMBRE_PROD", item.Get_Descripcion());
    setText("QRLCVEPRODSAT", item.Get_ClaveProdServ());
    setText("QRLCVEUNIDAD_sAT", item.Get_Unidad() + "(" + item.Get_ClaveUnidad() + ")");
    setText("QRLCANTIDAD", TFFunctions::ROUND_TO_2_DECIMALS(item.Get_Cantidad()));
    setText("QRLDESC", item.Get_Descuento().isEmpty() ? QString() : money(item.Get_Descuento(), NUM_DECIMALES));
    setText("QRLPRECIO", money(item.Get_ValorUnitario(), NUM_DECIMALES));
    setText("QRLIMPORTE", money(item.Get_Importe(), NUM_DECIMALES));
    if (layout_.conceptTaxPairs == 0)
        return;

    rpt::Band& taxes = *QR_NR_GRAL().findBand("QRCB_IMPUESTOSPROD");
    CLEAN_ETIQUETAS_IMPUESTOS_PRODUCTOS(taxes, layout_.conceptTaxPairs);
    QList<TaxPair> pairs;
    for (const auto& tax : item.Get_Impuestos().Get_Traslados().Traslados)
        pairs.append(
            {"%" + ratePercent(tax.Get_TasaOCuota()) + "-" + taxName(tax.Get_Impuesto()), "$" + tax.Get_Importe()});
    // More taxes than pairs continue on added rows of the same pairs.
    const int rows = fillTaxPairs(taxes, 1, layout_.conceptTaxPairs, pairs, kTaxRowHeight);
    taxes.height = 19 + std::max(0, rows - 1) * kTaxRowHeight;
}

void CfdiRollTicket::QRSBSELLOSBeforePrint(int index)
{
    const QString line = LIST_STR_SELLOS.value(index);
    rpt::TextItem& item = label("QRLSELLOSITEM");
    static_cast<rpt::Label&>(item).caption = line;
    const double h = sealHeight(line, item);
    item.rect.setHeight(h);
    QR_NR_GRAL().findBand("QRSBSELLOS")->height = h;
}
