#include "reports/print/CfdiLetterForm.h"
#include "cfdi/data/TCFDI_DAO.h"
#include "cfdi/rules/TTIMBRES.h"
#include "cfdi/rules/TUTILERIAS_CFDI.h"
#include "cfdi/rules/TUTILERIAS_CFDI_4_0.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCONVERS_.h"
#include "core/base/TFFunctions.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TPARAMS_DAO.h"
#include "core/data/TCATALOGOS_SAT.h"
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
#include "reports/print/PrintRun.h"
#include "sales/data/SaleLoader.h"

using printrun::settingsOf;

namespace {

const QString kNotFound = "VALOR NO ENCONTRADO EN CATALOGO";

// The form's catalog connection, closed when the print ends, whether it ends well or not.
struct SatConnectionClose {
    std::unique_ptr<TCON_DB>& conn;
    ~SatConnectionClose()
    {
        if (conn)
            TCON_DB::ROLLBACK(conn.get());
        conn.reset();
    }
};

}  // namespace

rpt::Label& CfdiLetterForm::label(const QString& name) const
{
    auto* found = report().find<rpt::Label>(name);
    if (!found)
        throw std::logic_error((report().name + " has no label " + name).toStdString());
    return *found;
}

void CfdiLetterForm::show(const QString& name, const QString& caption) const
{
    rpt::Label& l = label(name);
    l.caption = caption;
    l.enabled = true;
}

rpt::LoopBand& CfdiLetterForm::relatedDocuments(rpt::StringsBand& pay, double height,
                                                std::initializer_list<CfdiDesign::CaptionedField> fields,
                                                std::function<void(int, int)> printDocument)
{
    rpt::LoopBand& docs = *report().addLoop("QRLoopBand1", height, &pay);
    pay.afterPrint = [this, &docs](rpt::Band& band) {
        docs.count = int(LISTPAGOS.value(static_cast<rpt::StringsBand&>(band).index()).DoctosRelacionados.size());
    };
    for (const CfdiDesign::CaptionedField& f : fields)
        CfdiDesign::captioned(docs, f.titleRect, f.title, f.name, f.width);
    docs.beforePrint = [&pay, print = std::move(printDocument)](rpt::Band& band, bool&) {
        print(pay.index(), static_cast<rpt::LoopBand&>(band).iteration());
    };
    return docs;
}

rpt::StringsBand* CfdiLetterForm::section(const QString& name) const
{
    return dynamic_cast<rpt::StringsBand*>(report().findBand(name));
}

QString CfdiLetterForm::money(const QString& amount) const { return CfdiBandRules::money(amount, NUM_DECIMALES); }

QString CfdiLetterForm::catalogText(const QString& catalog, const QString& key) const
{
    const auto found = TCATALOGOS_SAT::getDatafromID(catalog, key, {}, *CON_SAT_G);
    return "(" + key + ") " + (found ? found->DESC_CAT_SAT : kNotFound);
}

void CfdiLetterForm::PRINT_RPT(TDATA_GEN& DATOS)
{
    trail_ = CfdiStepTrail();
    SatConnectionClose closeSat{CON_SAT_G};
    trail_.run(settingsOf(DATOS), [&] { stages(DATOS); });
}

void CfdiLetterForm::stages(TDATA_GEN& DATOS)
{
    const TMapString& settings = settingsOf(DATOS);
    CONN_G = DATOS.CONN;
    if (!CONN_G)
        throw AppError("No hay conexión a la base de datos");
    static const TMapString noRun;
    const TDMod* run = TDMod::instance();
    const QString satName = TMANAGER_LIST::FIND_IN_LIST(run ? run->PARAMS : noRun, "DB_SAT", true);
    CON_SAT_G = std::make_unique<TCON_DB>(satName, run->DBZUVA.params.value(0), run->DBZUVA.params.value(1));

    trail_.step("ANTES DE ENTRAR A LOAD VENTA");
    VENTA = SaleLoader::LOAD_VENTA(DATOS.SERIE, DATOS.FOL, DATOS.TIPO_DOC, 1, *CONN_G);

    trail_.step("SALE DE LOAD VENTA", true);
    label("QRLOC").caption = VENTA.VENTAG.VORDENCOMPRA;
    label("QRLAGENTE").caption = agent();
    label("QRLOBSERVACIONES").caption = VENTA.VENTAG.VOBSERV;

    trail_.step("ANTES DE ENTRAR A GT FAC CFDI");
    const auto stored =
        TCFDI_DAO::GET_FAC_CFDI(DATOS.TIPO_DOC, DATOS.SERIE, QString::number(DATOS.FOL), TCFDI_DAO::BY_NOTE, *CONN_G);

    trail_.step("SALE DE GET_FAC_CFDI", true);
    if (!stored)
        throw AppError("Error- NO EXISTE EL CFDI FAVOR DE VERIFICAR, NOTA REMISION: " + QString::number(DATOS.FOL));
    NUM_DECIMALES = TPARAMS_DAO::EXIST_PARAM(*CONN_G, "NUM_DEC_CFDI_IMP", "CFDI")
                        ? qint16(TPARAMS_DAO::GET_PARAM_TO_INT(*CONN_G, "NUM_DEC_CFDI_IMP", "CFDI"))
                        : qint16(2);
    TXMLDocument document;
    document.LoadFromXML(stored->XML.toUtf8());
    bind(document);
    const TXMLNode root = document.DocumentElement();
    fillDocument(DATOS, root);

    trail_.step("ANTES DE LLENADO DE TIMBRE");
    fillStamp(DATOS, root);

    trail_.step("LLENADO DE EMISOR");
    const TXMLNode emitter = root.FindChild("Emisor");
    label("QRLRFC_CIA").caption = emitter.Attribute("Rfc");
    label("QRLREGIMEN").caption = catalogText("c_RegimenFiscal", emitter.Attribute("RegimenFiscal"));

    trail_.step("DATOS FACTURAS");
    label("QRLNOM_CIA").caption = emitter.Attribute("Nombre");
    label("QRLNOM_SYS").caption = TMANAGER_LIST::FIND_IN_LIST(settings, "NOM_SYS", true);
    const TPROD_SATBEAN form = TCFDI3_3_CAT::GET_DESC_FORMA_PAGO_FROM_IDSAT(root.Attribute("FormaPago"), *CONN_G);
    label("QRLFORMADEPAGO").caption = "(" + form.ID_CAT_SAT + ") " + form.DESC_CAT_SAT;

    trail_.step("NUM CONCEPTOR");
    auto& conceptLines = static_cast<rpt::StringsBand&>(*report().findBand("QRSB_DET_CD"));
    conceptLines.items.clear();
    for (int i = 0; i < CfdiBandRules::children(root.FindChild("Conceptos"), "Concepto").size(); ++i)
        conceptLines.items << QString();
    for (const QString& title : conceptTitles())
        label(title).enabled = true;
    fillDocumentTaxes(root);

    trail_.step("ANTES DE LLENAR PARTES");
    LOAD_PARTES_FROM_VENTAS = TMANAGER_LIST::FIND_IN_LIST_TO_BOOLEAN(settings, "LOAD_ITEMS_FROM_DB");
    PARTES = TConceptos();
    loadParts(trail_.lines());

    trail_.step("DESPUES DE FUNCION ANTES DE TOTAL");
    fillTotals(root);

    trail_.step("ANTES DE VALIDACION SUBTOTAL");
    static_cast<rpt::StringsBand&>(*report().findBand("QRSBTOTALES")).items = QStringList{QString()};
    label("QRLsubtotal").caption = money(root.Attribute("SubTotal"));
    const QString transferred = root.FindChild("Impuestos").Attribute("TotalImpuestosTrasladados");
    label("QRLIMP_TRASLADADOS").caption = money(transferred.isEmpty() ? "0" : transferred);
    total_ = money(root.Attribute("Total"));
    label("QRLTOTAL").caption = total_;
    TMONEDADAO currency;
    currency.GET_DATOS_MONEDA(VENTA.VENTAG.VMONEDA, *CONN_G);
    label("QRLTIT_SIM_TOT").caption = currency.VSIMBOLO;
    const QString rate = root.Attribute("TipoCambio");
    label("QRLMONEDA").caption = root.Attribute("Moneda") + (rate.isEmpty() ? QString() : "(" + rate + ")");
    amountInWords_ = TFFunctions::cantidad_letra(TFFunctions::ROUND_TO_2_DECIMALS(root.Attribute("Total")),
                                                 currency.VDESC1, currency.VDESC2);
    label("QRLIMP_LETRA").caption = amountInWords_;

    trail_.step("ANTES PATH CBB");
    DATOS.PATH_CODBAR = TMANAGER_LIST::FIND_IN_LIST(settings, "PATH_APP", true) + "/CBB.BMP";

    trail_.step("ANTES DE GET_CBB");

    trail_.step("ANTES DE FILEEXIST");
    fillQr(DATOS);

    trail_.step("TERMINA PRECESO CARGA CFDI");
    fillPromissoryNote(DATOS);
    fillIne(root);
    fillPayments(root);
    fillTitle(root);
}

void CfdiLetterForm::fillDocument(const TDATA_GEN& DATOS, const TXMLNode& root)
{
    const QString conditions = root.Attribute("CondicionesDePago");
    label("QRLCON_PAGO").caption = conditions;
    label("QRLT_cond_pago").enabled = !conditions.isEmpty();

    TTIMBRES stamp;
    stamp.LOAD_TIMBRE_FROM_XMLDOC(root.FindChild("Complemento"));
    label("QRLFOLSAT").caption = stamp.UUID;
    label("QRLFECHATIMBRE").caption = stamp.FECHA_TIMBRE;
    label("QRLCERTSAT").caption = stamp.noCertificadoSAT;
    label("QRLSD_CFDI1").caption = TCONVERS_::WORD_WRAP(stamp.selloCFD, "\r\n", 130, 0);
    label("QRLSD_SAT").caption = TCONVERS_::WORD_WRAP(stamp.selloSAT, "\r\n", 130, 0);
    label("QRLCADOR1").caption = TCONVERS_::WORD_WRAP(stamp.GET_CAD_OR_SAT(), "\r\n", 130, 0);

    QImage logo;
    const TListMapVariant company = TCiaDao(*CONN_G).GET_PROD_DATOS_CIA(DATOS.VCIA, &logo);
    report().find<rpt::Image>("QRLOGO")->picture = logo;
    const TMapVariant row = company.value(0);
    label("QRLdir_cia").caption = row.value("DATOS_DIR").toString();
    label("QRLTEL").caption = "TEL:" + row.value("TELEFONOS").toString().trimmed();
    label("QRLEMAIL").caption = row.value("MAIL1").toString().trimmed();

    label("QRLSERIE").caption = root.Attribute("Serie");
    label("QRLFOLIO_INT").caption = root.Attribute("Folio");
    label("QRLTP").caption = catalogText("c_MetodoPago", root.Attribute("MetodoPago"));
}

void CfdiLetterForm::fillStamp(const TDATA_GEN& DATOS, const TXMLNode& root)
{
    label("QRLCERTEMISOR").caption = root.Attribute("NoCertificado");
    label("QRLLUGAREXPEDICION").caption = root.Attribute("LugarExpedicion");
    label("QRLFECHAEXP").caption = CfdiBandRules::get_fromato_fechahora(
        root.Attribute("Fecha"), TMANAGER_LIST::FIND_IN_LIST(settingsOf(DATOS), "FORMATO_FECHA"));
    fillVersion(root);
    fillComplementSections(root);
    label("QRLRFC_RECEPTOR").caption = root.FindChild("Receptor").Attribute("Rfc");
    label("QRLUSOCFDI").caption = catalogText("c_UsoCFDI", root.FindChild("Receptor").Attribute("UsoCFDI"));
    fillReceiver(root);
    fillRelated(root);
    fillGlobal(root);
    static_cast<rpt::StringsBand&>(*report().findBand("QRSBTIT_CONCEPTOS")).items = QStringList{QString()};
}

void CfdiLetterForm::fillRelated(const TXMLNode& root)
{
    LIST_FOL_FIS_REL.clear();
    rpt::StringsBand* band = section("QRSBCFDI_REL");
    if (!band)
        return;
    const TXMLNode group = root.FindChild("CfdiRelacionados");
    if (group) {
        show("QRLTIT_TIPO_REL", "TIPO RELACION:");
        show("QRLDESC_TIPO_REL", catalogText("c_TipoRelacion", group.Attribute("TipoRelacion")));
        for (const TXMLNode& related : CfdiBandRules::children(group, "CfdiRelacionado"))
            LIST_FOL_FIS_REL << related.Attribute("UUID");
    }
    band->items = QStringList();
    for (int i = 0; i < LIST_FOL_FIS_REL.size(); ++i)
        band->items << QString();
    band->beforePrint = [this](rpt::Band& b, bool&) {
        label("QRLFOL_FISCAL_REL").caption = LIST_FOL_FIS_REL.value(static_cast<rpt::StringsBand&>(b).index());
    };
}

void CfdiLetterForm::fillDocumentTaxes(const TXMLNode& root)
{
    auto& transferredMemo = *report().find<rpt::Memo>("QRM_Imptras");
    auto& retainedMemo = *report().find<rpt::Memo>("QRM_ImpRet");
    transferredMemo.lines.clear();
    retainedMemo.lines.clear();
    const TXMLNode taxes = root.FindChild("Impuestos");
    if (!taxes)
        return;
    if (const TXMLNode retained = taxes.FindChild("Retenciones")) {
        label("QRLTRETENCIONES").enabled = true;
        label("QRLT_IMPRETENIDOS_DET").enabled = true;
        show("QRLTOT_IMPRET", money(taxes.Attribute("TotalImpuestosRetenidos")));
        retainedMemo.enabled = true;
        for (const TXMLNode& tax : CfdiBandRules::children(retained, "Retencion"))
            retainedMemo.lines << "(" + tax.Attribute("Impuesto") + ") "
                                      + CfdiBandRules::taxName(tax.Attribute("Impuesto")) + "   " + "$  "
                                      + money(tax.Attribute("Importe"));
    }
    for (const TXMLNode& tax : CfdiBandRules::children(taxes.FindChild("Traslados"), "Traslado")) {
        // An exempt tax carries neither rate nor amount.
        const QString amount =
            tax.HasAttribute("Importe") ? "     $  " + money(tax.Attribute("Importe")) : QString("     EXENTO");
        const QString base = taxBase() ? " BASE:$" + money(tax.Attribute("Base")) : QString();
        transferredMemo.lines << "(" + tax.Attribute("Impuesto") + ") "
                                     + CfdiBandRules::taxName(tax.Attribute("Impuesto")) + base + "     %"
                                     + documentRate(tax.Attribute("TasaOCuota")) + amount;
    }
}

void CfdiLetterForm::fillTotals(const TXMLNode& root)
{
    const QString discount = root.Attribute("Descuento");
    const bool showDiscount = !discount.isEmpty() && sysfmt::toFloatOrRaise(discount) > 0;
    label("QRLTDESCUENTO").enabled = showDiscount;
    label("QRLDESC_GLOBAL").enabled = showDiscount;
    label("QRLDESC_GLOBAL").caption = showDiscount ? money(discount) : QString();
}

void CfdiLetterForm::fillQr(const TDATA_GEN& DATOS)
{
    report().find<rpt::Image>("QRCBB")->picture =
        DATOS.BITMAP_QR && !DATOS.BITMAP_QR->isNull()
            ? *DATOS.BITMAP_QR
            : rpt::qrImage(TUTILERIAS_CFDI::LOAD_CAD_FOR_CBB(DATOS.TIPO_DOC, DATOS.SERIE, QString::number(DATOS.FOL),
                                                             *CONN_G));
}

void CfdiLetterForm::fillPromissoryNote(const TDATA_GEN& DATOS)
{
    const TVENTAGRAL& sale = VENTA.VENTAG;
    rpt::StringsBand* band = section("QRSB_PAGARE");
    if (!band)
        return;
    band->items = QStringList();
    if (sale.VID_CRED_O_CONTADO != 1 || sale.vtipo_doc != 1 || !DATOS.LEYENDA_PAGARE)
        return;
    band->items << QString();
    label("QRLPAG_FOLIO").caption = sale.VSERIE + "-" + QString::number(sale.vfolio);
    label("QRLPAG_TOTAL").caption = total_;
    label("QRLPAG_NOMCIA").caption = label("QRLNOM_CIA").caption;
    label("QRLPAG_TOTAL2").caption = total_;
    label("QRLPAG_CANTIDAD_LETRA").caption = amountInWords_;
    label("QRLPAG_FECHA_VENC").caption = sale.VFEHAMOV.date().addDays(sale.VDIAS_CRED).toString("dd/MM/yyyy");
}

void CfdiLetterForm::fillIne(const TXMLNode& root)
{
    rpt::StringsBand* band = section("QRSBCOMP_INE");
    if (!band)
        return;
    band->items = QStringList();
    if (VENTA.VENTAG.vtipo_doc != 1)
        return;
    const TMapString ine = TUTILERIAS_CFDI_4_0::LOAD_COMPLEMENTO_INE_FROM_XML(root.FindChild("Complemento"));
    if (ine.isEmpty())
        return;
    band->items << QString();
    label("QRLTIPOPROCESO").caption = ine.value("TipoProceso");
    label("QRLTIPOCOMITE").caption = ine.value("TipoComite");
    label("QRLCVEENTIDAD").caption = ine.value("CveEnditad");
    label("QRLAMBITO").caption = ine.value("Ambito");
    label("QRLIDCONTAB").caption = ine.value("IdContabilidad");
}

void CfdiLetterForm::fillTitle(const TXMLNode& root)
{
    const QString title = documentTitle(VENTA.VENTAG.vtipo_doc, root.Attribute("TipoDeComprobante"));
    if (!title.isEmpty())
        label("QRLTITDOC").caption = title;
}

QString CfdiLetterForm::documentTitle(int kind, const QString& type) const
{
    switch (kind) {
    case 3:
        return "N.C.(" + type + ")";
    case 4:
        return "ANTICIPO:(" + type + ")";
    case 6:
        return "TRASLADO(" + type + ")";
    case 7:
        return "N. CARGO(" + type + ")";
    case 10:
        return "C. PAGO(" + type + ")";
    default:
        return {};
    }
}

QString CfdiLetterForm::documentRate(const QString& tasaOCuota) const
{
    return CfdiBandRules::ratePercent(tasaOCuota);
}

bool CfdiLetterForm::startPayments(const QList<tcomplemento_pago>& payments)
{
    rpt::Report& r = report();
    auto& head = static_cast<rpt::StringsBand&>(*r.findBand("QRSBTITCOMP_PAGOS"));
    auto& lines = static_cast<rpt::StringsBand&>(*r.findBand("QRSBPAGOS"));
    auto& foot = static_cast<rpt::StringsBand&>(*r.findBand("QRSBFOOTCOMP_PAGOS"));
    head.items.clear();
    lines.items.clear();
    foot.items.clear();
    LISTPAGOS = payments;
    paymentTexts_.clear();
    if (VENTA.VENTAG.vtipo_doc != 10)
        return false;
    head.items << QString();
    foot.items << QString();
    for (const tcomplemento_pago& payment : LISTPAGOS) {
        const TPROD_SATBEAN form =
            TCFDI3_3_CAT::GET_DESC_FORMA_PAGO_OF_PAGOS_FROM_IDSAT(payment.FormaDePagoP, *CON_SAT_G);
        TMONEDADAO currency;
        currency.GET_DATOS_MONEDA_BY_IDSAT(payment.MonedaP, *CONN_G);
        paymentTexts_.append({form.DESC_CAT_SAT == kNotFound ? "(" + payment.FormaDePagoP + ") " + kNotFound
                                                             : payment.FormaDePagoP + " " + form.DESC_CAT_SAT,
                              payment.MonedaP + " " + currency.VDESC_MON_SAT});
        lines.items << QString();
    }
    return true;
}

void CfdiLetterForm::fillPaymentFields(rpt::Band& band, int index)
{
    const tcomplemento_pago& p = LISTPAGOS.at(index);
    const PaymentTexts& texts = paymentTexts_.at(index);
    const auto labelOf = [&band](const QString& name) -> rpt::Label& {
        auto* found = dynamic_cast<rpt::Label*>(band.findItem(name));
        if (!found)
            throw std::logic_error(("band " + band.name + " has no label " + name).toStdString());
        return *found;
    };
    const std::pair<const char*, QString> fixed[] = {
        {"QRLPFECHA_PAGO", p.FechaPago},
        {"QRLPFORMADEPAGO", p.FormaDePagoP.isEmpty() ? "" : texts.formaPago},
        {"QRLPMONEDAP", p.MonedaP.isEmpty() ? "" : texts.moneda},
        {"QRLPTIPO_CAMBIO", p.TipoCambioP},
        {"QRLPMONTO", p.Monto.isEmpty() ? "" : "$" + money(p.Monto)}};
    for (const auto& [name, text] : fixed) {
        rpt::Label& value = labelOf(name);
        value.caption = text;
        value.enabled = !text.isEmpty();
        labelOf("QRLT" + QString(name).mid(3)).enabled = value.enabled;
    }

    for (int k = 1; k <= 10; ++k)
        for (const char* prefix : {"QRLTP", "QRLP"}) {
            rpt::Label& l = labelOf(QString(prefix) + QString::number(k));
            l.caption.clear();
            l.enabled = false;
        }
    const std::pair<const char*, QString> optional[] = {{"NumOperacion", p.NumOperacion},
                                                        {"RfcEmisorCtaOrd", p.RfcEmisorCtaOrd},
                                                        {"NomBancoOrdExt", p.NomBancoOrdExt},
                                                        {"CtaOrdenante", p.CtaOrdenante},
                                                        {"RfcEmisorCtaBen", p.RfcEmisorCtaBen},
                                                        {"CtaBeneficiario", p.CtaBeneficiario},
                                                        {"TipoCadPago", p.TipoCadPago},
                                                        {"CertPago", p.CertPago},
                                                        {"CadPago", p.CadPago},
                                                        {"SelloPago", p.SelloPago}};
    int shown = 0;
    for (const auto& [field, text] : optional) {
        if (text.isEmpty())
            continue;
        ++shown;
        show("QRLTP" + QString::number(shown), field);
        show("QRLP" + QString::number(shown), text);
    }
}
