#include "reports/print/Cfdi32Form.h"
#include "cfdi/data/TCFDI_DAO.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCONVERS_.h"
#include "core/base/TFFunctions.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/data/TCiaDao.h"
#include "core/data/TMONEDADAO.h"
#include "core/records/TDATA_GEN.h"
#include "platform/base/AppError.h"
#include "platform/report/Barcodes.h"
#include "reports/print/CfdiBandRules.h"
#include "reports/print/CfdiDesign.h"
#include "reports/print/PrintItems.h"
#include "reports/print/PrintRun.h"
#include "sales/data/SaleLoader.h"

using PrintItems::arial;
using cfdi32::TUTILERIAS_CFDI;
using namespace CfdiDesign;
using printrun::settingsOf;

void Cfdi32Form::PRINT_RPT(TDATA_GEN& DATOS)
{
    trail_ = CfdiStepTrail();
    trail_.run(settingsOf(DATOS), [&] { stages(DATOS); });
}

rpt::Label& Cfdi32Form::label(const QString& name) const
{
    return PrintItems::itemOf<rpt::Label>(report(), name);
}

void Cfdi32Form::show(const QString& name, const QString& caption) const
{
    rpt::Label& l = label(name);
    l.caption = caption;
    l.enabled = true;
}

QString Cfdi32Form::money(const QString& amount) const { return CfdiBandRules::money(amount, NUM_DECIMALES); }

void Cfdi32Form::loadSale(const TDATA_GEN& DATOS)
{
    CONN_G = DATOS.CONN;
    if (!CONN_G)
        throw AppError("No hay conexión a la base de datos");
    trail_.step("ANTES DE ENTRAR A LOAD VENTA");
    VENTA = SaleLoader::LOAD_VENTA(DATOS.SERIE, DATOS.FOL, DATOS.TIPO_DOC, 1, *CONN_G);
    trail_.step("SALE DE LOAD VENTA", true);
}

void Cfdi32Form::loadStored(const TDATA_GEN& DATOS)
{
    trail_.step("ANTES DE ENTRAR A GT FAC CFDI");
    const auto stored =
        TCFDI_DAO::GET_FAC_CFDI(DATOS.TIPO_DOC, DATOS.SERIE, QString::number(DATOS.FOL), TCFDI_DAO::BY_NOTE, *CONN_G);
    trail_.step("SALE DE GET_FAC_CFDI", true);
    if (!stored)
        throw AppError("Error- NO EXISTE EL CFDI FAVOR DE VERIFICAR, NOTA REMISION: " + QString::number(DATOS.FOL));
    uuidStored_ = stored->UUID.trimmed();
    headerDoc_ = std::make_unique<TXMLDocument>();
    headerDoc_->LoadFromXML(stored->XML.toUtf8());
    header_ = cfdv32::GetComprobante32(*headerDoc_);
    linesDoc_ = std::make_unique<TXMLDocument>();
    linesDoc_->LoadFromXML(stored->XML.toUtf8());
    lines_ = cfdv32::GetComprobante32(*linesDoc_);
}

void Cfdi32Form::fillIssuerAndStamp(const TDATA_GEN& DATOS)
{
    label("QRLRFC_CIA").caption = header_.Find_Emisor().Get_rfc();
    stamp_ = cfdi32::TTIMBRES();
    stamp_.LOAD_TIMBRE_FROM_XMLDOC(*headerDoc_);
    QImage logo;
    company_ = TCiaDao(*CONN_G).GET_PROD_DATOS_CIA(DATOS.VCIA, &logo).value(0);
    report().find<rpt::Image>("QRLOGO")->picture = logo;
    label("QRLSERIE").caption = header_.Get_serie();
    label("QRLFOLIO_INT").caption = header_.Get_folio();
}

void Cfdi32Form::fillStampLabels(const QString& issued)
{
    trail_.step("ANTES DE LLENADO DE TIMBRE");
    label("QRLFOLSAT").caption = stamp_.UUID;
    label("QRLFECHATIMBRE").caption = stamp_.FECHA_TIMBRE;
    label("QRLCERTSAT").caption = stamp_.noCertificadoSAT;
    label("QRLCERTEMISOR").caption = header_.Get_noCertificado();
    label("QRLLUGAREXPEDICION").caption = header_.Get_LugarExpedicion();
    label("QRLFECHAEXP").caption = issued;
}

void Cfdi32Form::fillSeals(int width)
{
    label("QRLSD_CFDI1").caption = TCONVERS_::WORD_WRAP(stamp_.selloCFD, "\r\n", width, 0);
    label("QRLSD_SAT").caption = TCONVERS_::WORD_WRAP(stamp_.selloSAT, "\r\n", width, 0);
    label("QRLCADOR1").caption = TCONVERS_::WORD_WRAP(stamp_.GET_CAD_OR_SAT(), "\r\n", width, 0);
}

void Cfdi32Form::fillEmitter()
{
    trail_.step("LLENADO DE EMISOR");
    const cfdv32::TXMLComprobante_Emisor emisor = header_.Find_Emisor();
    label("QRLRFC_CIA").caption = emisor.Get_rfc();
    label("QRLREGIMEN").caption = TUTILERIAS_CFDI::GET_REGIMEN(emisor.Get_RegimenFiscal());
    label("QRLdir_cia").caption = TUTILERIAS_CFDI::GET_DIRECCION(emisor.Find_DomicilioFiscal());
    label("QRLDIR_CLI").caption = TUTILERIAS_CFDI::GET_DIRECCION(header_.Find_Receptor().Find_Domicilio());
    const cfdv32::TXMLT_Ubicacion issuedAt = emisor.Find_ExpedidoEn();
    label("QRLTIT_EXP_EN").enabled = bool(issuedAt);
    label("QRLEXP_EN").caption = issuedAt ? TUTILERIAS_CFDI::GET_DIRECCION(issuedAt) : QString();
}

void Cfdi32Form::fillCompany(const TDATA_GEN& DATOS)
{
    trail_.step("DATOS FACTURAS");
    label("QRLNOM_CIA").caption = header_.Find_Emisor().Get_nombre();
    label("QRLNOM_SYS").caption = TMANAGER_LIST::FIND_IN_LIST(settingsOf(DATOS), "NOM_SYS", true);
    label("QRLEMAIL").caption = company_.value("MAIL1").toString().trimmed();
    label("QRLTEL").caption = "TEL:" + company_.value("TELEFONOS").toString().trimmed();
    label("QRLFORMADEPAGO").caption = header_.Get_formaDePago();
}

void Cfdi32Form::addConceptLines(const QString& bandName)
{
    auto& band = PrintItems::bandOf<rpt::StringsBand>(report(), bandName);
    band.items.clear();
    for (int i = 0; i < header_.Find_Conceptos().Count(); ++i)
        band.items << QString();
}

void Cfdi32Form::fillTransferredTaxes(const QString& beforeRate, const QString& beforeAmount)
{
    auto& memo = PrintItems::itemOf<rpt::Memo>(report(), "QRM_Imptras");
    memo.lines.clear();
    const cfdv32::TXMLComprobante_Impuestos_Traslados taxes = lines_.Find_Impuestos().Find_Traslados();
    for (int i = 0; i < taxes.Count(); ++i) {
        const auto tax = taxes.Get_Traslado(i);
        memo.lines << tax.Get_impuesto() + beforeRate + tax.Get_tasa() + beforeAmount + money(tax.Get_importe());
    }
}

double Cfdi32Form::transferredTotal() const
{
    const QString text = header_.Find_Impuestos().Get_totalImpuestosTrasladados();
    return text.isEmpty() ? 0 : sysfmt::toFloatOrRaise(text);
}

void Cfdi32Form::checkTotals(double retained) const
{
    const double expected = transferredTotal() + sysfmt::toFloatOrRaise(header_.Get_subTotal()) - retained;
    const double difference = sysfmt::toFloatOrRaise(header_.Get_total()) - expected;
    if (difference > 0.05 || difference < -0.05)
        throw AppError("Error EXISTE UN PROBLEMA EN LAS CANTIDADES GLOBALES ");
}

void Cfdi32Form::fillAmounts()
{
    trail_.step("ANTES DE VALIDACION SUBTOTAL");
    const QString transferred = header_.Find_Impuestos().Get_totalImpuestosTrasladados();
    label("QRLIMP_TRASLADADOS").caption = money(transferred.isEmpty() ? "0" : transferred);
    label("QRLsubtotal").caption = money(header_.Get_subTotal());
    label("QRLTOTAL").caption = money(header_.Get_total());
    TMONEDADAO currency;
    currency.GET_DATOS_MONEDA(VENTA.VENTAG.VMONEDA, *CONN_G);
    if (auto* symbol = report().find<rpt::Label>("QRLTIT_SIM_TOT"))
        symbol->caption = currency.VSIMBOLO;
    label("QRLMONEDA").caption = header_.Get_Moneda();
    label("QRLIMP_LETRA").caption = TFFunctions::cantidad_letra(TFFunctions::ROUND_TO_2_DECIMALS(header_.Get_total()),
                                                                currency.VDESC1, currency.VDESC2);
}

void Cfdi32Form::fillQr(TDATA_GEN& DATOS)
{
    trail_.step("ANTES PATH CBB");
    DATOS.PATH_CODBAR = TMANAGER_LIST::FIND_IN_LIST(settingsOf(DATOS), "PATH_APP", true) + "/CBB.BMP";
    trail_.step("ANTES DE GET_CBB");
    const QString text = TUTILERIAS_CFDI::GET_CBB(header_.Find_Emisor().Get_rfc(), header_.Find_Receptor().Get_rfc(),
                                                  header_.Get_total(), uuidStored_);
    trail_.step("ANTES DE FILEEXIST");
    report().find<rpt::Image>("QRCBB")->picture = rpt::qrImage(text, 4, 3);
}

void Cfdi32Form::buildIssuer(rpt::Band& t, const QString& folioTitle) const
{
    t.addImage("QRLOGO", {0, 0, 110, 80})->stretch = true;
    value(t, "QRLNOM_SYS", {120, 0, 430, 18})->font = arial(11, true);
    value(t, "QRLNOM_CIA", {120, 20, 430, 12})->font = arial(7, true);
    caption(t, {120, 34, 28, 12}, "RFC:");
    value(t, "QRLRFC_CIA", {150, 34, 120, 12});
    caption(t, {272, 34, 50, 12}, "REGIMEN:");
    value(t, "QRLREGIMEN", {322, 34, 228, 12});
    value(t, "QRLdir_cia", {120, 48, 430, 24})->wordWrap = true;
    value(t, "QRLTEL", {120, 74, 210, 12});
    value(t, "QRLEMAIL", {332, 74, 218, 12});
    caption(t, {120, 88, 120, 12}, "LUGAR DE EXPEDICION:");
    value(t, "QRLLUGAREXPEDICION", {242, 88, 308, 12});

    // Wide enough for the payment receipt's "FOLIO ABONO CLIENTE:" in bold.
    caption(t, {560, 0, 136, 14}, folioTitle)->font = arial(8, true);
    value(t, "QRLFOLIO_INT", {698, 0, 40, 14})->font = arial(9, true);
    caption(t, {740, 0, 30, 14}, "SERIE:");
    value(t, "QRLSERIE", {775, 0, 26, 14});  // clear of its caption
    const std::pair<const char*, const char*> stamp[] = {{"FOLIO FISCAL", "QRLFOLSAT"},
                                                         {"FECHA-HORA CERTIFICACION", "QRLFECHATIMBRE"},
                                                         {"CERTIFICADO SAT", "QRLCERTSAT"},
                                                         {"SERIE CERTIFICADO EMISOR", "QRLCERTEMISOR"},
                                                         {"FECHA EXP.", "QRLFECHAEXP"}};
    double y = 18;
    for (const auto& [title, name] : stamp) {
        caption(t, {560, y, 241, 12}, title);
        value(t, name, {560, y + 12, 241, 12});
        y += 26;
    }
}

void Cfdi32Form::buildReceiver(rpt::Band& t, double height, double observationsY) const
{
    t.addShape("QRShapeReceptor", {0, 150, 801, height}, rpt::Shape::Kind::Box);
    caption(t, {4, 154, 120, 12}, "DATOS RECEPTOR:");
    caption(t, {4, 168, 64, 12}, "NOMBRE");
    value(t, "QRLNOMCLI", {70, 168, 420, 12});
    caption(t, {500, 168, 30, 12}, "RFC");
    value(t, "QRLRFC_RECEPTOR", {532, 168, 265, 12});
    caption(t, {4, 182, 64, 12}, "DOMICILIO:");
    value(t, "QRLDIR_CLI", {70, 182, 727, 24})->wordWrap = true;
    caption(t, {4, 208, 70, 12}, "METODO PAGO:");
    value(t, "QRLTP", {80, 208, 320, 12});
    caption(t, {410, 208, 64, 12}, "REFERENCIA:");
    value(t, "QRLREF", {476, 208, 321, 12});
    caption(t, {4, 222, 80, 12}, "FORMA DE PAGO:");
    value(t, "QRLFORMADEPAGO", {90, 222, 310, 12});
    caption(t, {4, observationsY, 84, 12}, "OBSERVACIONES:");
    value(t, "QRLOBSERVACIONES", {90, observationsY, 707, 24})->wordWrap = true;
}

void Cfdi32Form::buildHeadings(rpt::Band& t, double y, const QList<std::pair<QString, double>>& headings) const
{
    t.addShape("QRShapeTitulos", {0, y, 801, 18}, rpt::Shape::Kind::Box);
    // The first and the last titles keep clear of the box's sides.
    for (int i = 0; i < headings.size(); ++i) {
        const double left = i == 0 ? headings[i].second + kBoxInset : headings[i].second;
        const double right = i + 1 < headings.size() ? headings[i + 1].second - 2 : 801 - kBoxInset;
        rpt::Label* l = caption(t, {left, y + 3, right - left, 12}, headings[i].first);
        if (i + 1 == headings.size())
            l->alignment = Qt::AlignRight;
    }
}

void Cfdi32Form::buildAmounts(rpt::Band& b, double y, bool currencySymbol) const
{
    b.addImage("QRCBB", {0, y + 4, 150, 150})->stretch = true;
    caption(b, {160, y + 4, 150, 12}, "IMPORTE CON LETRA");
    value(b, "QRLIMP_LETRA", {160, y + 16, 420, 24})->wordWrap = true;
    caption(b, {160, y + 44, 420, 12}, "IMPUESTOS TRASLADADOS:    IMPUESTO          TASA              IMPORTE");
    b.addMemo("QRM_Imptras", {160, y + 56, 420, 36});
    disabled(caption(b, {160, y + 136, 70, 12}, "EXPEDIDA EN:", "QRLTIT_EXP_EN"));
    value(b, "QRLEXP_EN", {232, y + 136, 348, 24})->wordWrap = true;

    const double titleX = 570, valueX = 705;
    caption(b, {titleX, y + 4, 130, 12}, "SUBTOTAL")->alignment = Qt::AlignRight;
    value(b, "QRLsubtotal", {valueX, y + 4, 96, 12}, Qt::AlignRight);
    caption(b, {titleX, y + 32, 130, 12}, "IMPUESTOS TRASLADADOS")->alignment = Qt::AlignRight;
    value(b, "QRLIMP_TRASLADADOS", {valueX, y + 32, 96, 12}, Qt::AlignRight);
    caption(b, {titleX, y + 62, 60, 14}, currencySymbol ? "TOTAL" : "TOTAL $")->font = arial(9, true);
    if (currencySymbol)
        value(b, "QRLTIT_SIM_TOT", {titleX + 62, y + 62, 30, 14})->font = arial(9, true);
    value(b, "QRLTOTAL", {valueX, y + 62, 96, 14}, Qt::AlignRight)->font = arial(9, true);
    value(b, "QRLMONEDA", {titleX, y + 78, 231, 12}, Qt::AlignRight);
}

void Cfdi32Form::buildSeals(rpt::Band& s, double y) const
{
    caption(s, {0, y, 300, 12}, "SELLO DIGITAL DEL CFDI");
    sealLines(value(s, "QRLSD_CFDI1", {0, y + 12, 801, 46}));
    caption(s, {0, y + 60, 300, 12}, "SELLO DEL SAT");
    sealLines(value(s, "QRLSD_SAT", {0, y + 72, 801, 46}));
    caption(s, {0, y + 120, 500, 12}, "CADENA ORIGINAL DEL COMPLEMENTO DE CERTIFICACION DIGITAL DEL SAT");
    sealLines(value(s, "QRLCADOR1", {0, y + 132, 801, 56}));
    caption(s, {0, y + 190, 400, 12}, "Este documento es una representación impresa de un CFDI");
    caption(s, {560, y + 190, 241, 12}, "EFECTOS FISCALES AL PAGO")->alignment = Qt::AlignRight;
}
