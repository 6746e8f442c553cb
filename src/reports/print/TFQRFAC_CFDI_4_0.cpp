#include "reports/print/TFQRFAC_CFDI_4_0.h"
#include "cfdi/data/TCFDI_DAO.h"
#include "cfdi/rules/TTIMBRES.h"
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
#include "platform/report/Report.h"
#include "platform/xml/TXMLDocument.h"
#include "reports/print/CfdiBandRules.h"
#include "sales/data/SaleLoader.h"

namespace {

const QString kNotFound = "VALOR NO ENCONTRADO EN CATALOGO";

const TMapString& settingsOf(const TDATA_GEN& d)
{
    static const TMapString none;
    return d.PARAMS_S ? *d.PARAMS_S : none;
}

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

QList<TXMLNode> children(const TXMLNode& parent, const QString& localName)
{
    QList<TXMLNode> found;
    if (!parent)
        return found;
    for (const TXMLNode& child : parent.ChildNodes())
        if (child.LocalName() == localName)
            found << child;
    return found;
}

}  // namespace

TFQRFAC_CFDI_4_0::TFQRFAC_CFDI_4_0() { build(); }

rpt::Label& TFQRFAC_CFDI_4_0::label(const QString& name) const
{
    auto* found = report().find<rpt::Label>(name);
    if (!found)
        throw std::logic_error(("QRFAC_CFDI4_0 has no label " + name).toStdString());
    return *found;
}

void TFQRFAC_CFDI_4_0::show(const QString& name, const QString& caption) const
{
    rpt::Label& l = label(name);
    l.caption = caption;
    l.enabled = true;
}

QString TFQRFAC_CFDI_4_0::money(const QString& amount) const { return CfdiBandRules::money(amount, NUM_DECIMALES); }

QString TFQRFAC_CFDI_4_0::catalogText(const QString& catalog, const QString& key) const
{
    const auto found = TCATALOGOS_SAT::getDatafromID(catalog, key, {}, *CON_SAT_G);
    return "(" + key + ") " + (found ? found->DESC_CAT_SAT : kNotFound);
}

void TFQRFAC_CFDI_4_0::PRINT_RPT(TDATA_GEN& DATOS)
{
    trail_ = CfdiStepTrail();
    SatConnectionClose closeSat{CON_SAT_G};
    trail_.run(settingsOf(DATOS), [&] { stages(DATOS); });
}

void TFQRFAC_CFDI_4_0::stages(TDATA_GEN& DATOS)
{
    const TMapString& settings = settingsOf(DATOS);
    showretencion = false;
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
    fillSale();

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
    const cfdv40::TXMLComprobante comprobante = cfdv40::GetComprobante40(document);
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
    for (int i = 0; i < children(root.FindChild("Conceptos"), "Concepto").size(); ++i)
        conceptLines.items << QString();
    label("QRLT_PU").enabled = true;
    label("QRLT_DESC").enabled = true;
    fillDocumentTaxes(root);

    trail_.step("ANTES DE LLENAR PARTES");
    LOAD_PARTES_FROM_VENTAS = TMANAGER_LIST::FIND_IN_LIST_TO_BOOLEAN(settings, "LOAD_ITEMS_FROM_DB");
    PARTES = TConceptos();
    TUTILERIAS_CFDI_4_0::LOAD_PARTES_FROM_XML_(PARTES, comprobante, trail_.lines());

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
    report().find<rpt::Image>("QRCBB")->picture = DATOS.BITMAP_QR ? *DATOS.BITMAP_QR : QImage();

    trail_.step("TERMINA PRECESO CARGA CFDI");
    fillPromissoryNote(DATOS);
    fillIne(root);
    fillPayments(root);
    fillTitle(root);
}

void TFQRFAC_CFDI_4_0::fillSale()
{
    label("QRLOC").caption = VENTA.VENTAG.VORDENCOMPRA;
    label("QRLAGENTE").caption.clear();
    label("QRLOBSERVACIONES").caption = VENTA.VENTAG.VOBSERV;
}

void TFQRFAC_CFDI_4_0::fillDocument(const TDATA_GEN& DATOS, const TXMLNode& root)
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
    label("QRLEXP").caption = root.Attribute("Exportacion");
    label("QRLTP").caption = catalogText("c_MetodoPago", root.Attribute("MetodoPago"));
}

void TFQRFAC_CFDI_4_0::fillStamp(const TDATA_GEN& DATOS, const TXMLNode& root)
{
    label("QRLCERTEMISOR").caption = root.Attribute("NoCertificado");
    label("QRLLUGAREXPEDICION").caption = root.Attribute("LugarExpedicion");
    label("QRLVERSION").caption = root.Attribute("Version");
    label("QRLFECHAEXP").caption = CfdiBandRules::get_fromato_fechahora(
        root.Attribute("Fecha"), TMANAGER_LIST::FIND_IN_LIST(settingsOf(DATOS), "FORMATO_FECHA"));
    fillReceiver(root);
    fillRelated(root);
    fillGlobal(root);
    static_cast<rpt::StringsBand&>(*report().findBand("QRSBTIT_CONCEPTOS")).items = QStringList{QString()};
}

void TFQRFAC_CFDI_4_0::fillReceiver(const TXMLNode& root)
{
    const TXMLNode receiver = root.FindChild("Receptor");
    label("QRLRFC_RECEPTOR").caption = receiver.Attribute("Rfc");
    QString name = receiver.Attribute("Nombre");
    if (receiver.HasAttribute("NumRegIdTrib"))
        name += " ID TRIBUTARIO:" + receiver.Attribute("NumRegIdTrib");
    if (receiver.HasAttribute("ResidenciaFiscal"))
        name += " RESIDENCIA:" + receiver.Attribute("ResidenciaFiscal");
    label("QRLNOMCLI").caption = name;
    label("QRLCPRECEPTOR").caption = receiver.Attribute("DomicilioFiscalReceptor");
    label("QRLUSOCFDI").caption = catalogText("c_UsoCFDI", receiver.Attribute("UsoCFDI"));
    label("QRLREGIMENRECEPTOR").caption = catalogText("c_RegimenFiscal", receiver.Attribute("RegimenFiscalReceptor"));
}

void TFQRFAC_CFDI_4_0::fillRelated(const TXMLNode& root)
{
    LIST_FOL_FIS_REL.clear();
    const TXMLNode group = root.FindChild("CfdiRelacionados");
    if (group) {
        show("QRLTTIPO_REL", "TIPO RELACION:");
        show("QRLDESC_TIPO_REL", catalogText("c_TipoRelacion", group.Attribute("TipoRelacion")));
        for (const TXMLNode& related : children(group, "CfdiRelacionado"))
            LIST_FOL_FIS_REL << related.Attribute("UUID");
    }
    auto& band = static_cast<rpt::StringsBand&>(*report().findBand("QRSBCFDI_REL"));
    band.items = QStringList();
    for (int i = 0; i < LIST_FOL_FIS_REL.size(); ++i)
        band.items << QString();
    band.beforePrint = [this](rpt::Band& b, bool&) {
        label("QRLFOL_FISCAL_REL").caption = LIST_FOL_FIS_REL.value(static_cast<rpt::StringsBand&>(b).index());
    };
}

void TFQRFAC_CFDI_4_0::fillGlobal(const TXMLNode& root)
{
    const TXMLNode global = root.FindChild("InformacionGlobal");
    auto& band = static_cast<rpt::StringsBand&>(*report().findBand("QRSBDATOSGLOBALES"));
    band.items = QStringList();
    if (!global)
        return;
    band.items << QString();
    label("QRLPERIODICIDAD").caption = catalogText("c_Periodicidad", global.Attribute("Periodicidad"));
    label("QRLMESES").caption = catalogText("c_Meses", global.Attribute("Meses"));
    label("QRLANIO").caption = "(" + global.Attribute("Año") + ")";
}

void TFQRFAC_CFDI_4_0::fillDocumentTaxes(const TXMLNode& root)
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
        for (const TXMLNode& tax : children(retained, "Retencion"))
            retainedMemo.lines << "(" + tax.Attribute("Impuesto") + ") "
                                      + CfdiBandRules::taxName(tax.Attribute("Impuesto")) + "   " + "$  "
                                      + money(tax.Attribute("Importe"));
    }
    for (const TXMLNode& tax : children(taxes.FindChild("Traslados"), "Traslado")) {
        // An exempt tax carries neither rate nor amount.
        const QString amount =
            tax.HasAttribute("Importe") ? "     $  " + money(tax.Attribute("Importe")) : QString("     EXENTO");
        transferredMemo.lines << "(" + tax.Attribute("Impuesto") + ") "
                                     + CfdiBandRules::taxName(tax.Attribute("Impuesto")) + " " + "BASE:$"
                                     + money(tax.Attribute("Base")) + "     %"
                                     + CfdiBandRules::ratePercent(tax.Attribute("TasaOCuota")) + amount;
    }
}

void TFQRFAC_CFDI_4_0::fillTotals(const TXMLNode& root)
{
    const QString discount = root.Attribute("Descuento");
    const bool showDiscount = !discount.isEmpty() && sysfmt::toFloatOrRaise(discount) > 0;
    label("QRLTDESCUENTO").enabled = showDiscount;
    label("QRLDESC_GLOBAL").enabled = showDiscount;
    label("QRLDESC_GLOBAL").caption = showDiscount ? money(discount) : QString();
}

void TFQRFAC_CFDI_4_0::fillPromissoryNote(const TDATA_GEN& DATOS)
{
    const TVENTAGRAL& sale = VENTA.VENTAG;
    auto& band = static_cast<rpt::StringsBand&>(*report().findBand("QRSB_PAGARE"));
    band.items = QStringList();
    if (sale.VID_CRED_O_CONTADO != 1 || sale.vtipo_doc != 1 || !DATOS.LEYENDA_PAGARE)
        return;
    band.items << QString();
    label("QRLPAG_FOLIO").caption = sale.VSERIE + "-" + QString::number(sale.vfolio);
    label("QRLPAG_TOTAL").caption = total_;
    label("QRLPAG_NOMCIA").caption = label("QRLNOM_CIA").caption;
    label("QRLPAG_TOTAL2").caption = total_;
    label("QRLPAG_CANTIDAD_LETRA").caption = amountInWords_;
    label("QRLPAG_FECHA_VENC").caption = sale.VFEHAMOV.date().addDays(sale.VDIAS_CRED).toString("dd/MM/yyyy");
}

void TFQRFAC_CFDI_4_0::fillIne(const TXMLNode& root)
{
    auto& band = static_cast<rpt::StringsBand&>(*report().findBand("QRSBCOMP_INE"));
    band.items = QStringList();
    if (VENTA.VENTAG.vtipo_doc != 1)
        return;
    const TMapString ine = TUTILERIAS_CFDI_4_0::LOAD_COMPLEMENTO_INE_FROM_XML(root.FindChild("Complemento"));
    if (ine.isEmpty())
        return;
    band.items << QString();
    label("QRLTIPOPROCESO").caption = ine.value("TipoProceso");
    label("QRLTIPOCOMITE").caption = ine.value("TipoComite");
    label("QRLCVEENTIDAD").caption = ine.value("CveEnditad");
    label("QRLAMBITO").caption = ine.value("Ambito");
    label("QRLIDCONTAB").caption = ine.value("IdContabilidad");
}

void TFQRFAC_CFDI_4_0::fillTitle(const TXMLNode& root)
{
    const QString kind = root.Attribute("TipoDeComprobante");
    switch (VENTA.VENTAG.vtipo_doc) {
    case 3:
        label("QRLTITDOC").caption = "N.C.(" + kind + ")";
        break;
    case 4:
        label("QRLTITDOC").caption = "ANTICIPO:(" + kind + ")";
        break;
    case 6:
        label("QRLTITDOC").caption = "TRASLADO(" + kind + ")";
        break;
    case 7:
        label("QRLTITDOC").caption = "N. CARGO(" + kind + ")";
        break;
    case 10:
        label("QRLTITDOC").caption = "C. PAGO(" + kind + ")";
        break;
    default:
        break;
    }
}
