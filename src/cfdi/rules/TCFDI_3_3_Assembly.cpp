// The CFDI 3.3 document of a saved note: its header, the fillers of the layout nodes, the
// document taxes, the Pagos 1.0, INE and Carta Porte complements and the amount check. The
// concept lines are in their own file.
#include "cfdi/data/TCOMPLEMENTOPAGODAO.h"
#include "cfdi/data/TFAC_ELECDAO.h"
#include "cfdi/records/CfdiNamespaces.h"
#include "cfdi/records/TCARTAPORTEBEAN.h"
#include "cfdi/rules/CfdiLayoutValues.h"
#include "cfdi/rules/TCFDI_3_3.h"
#include "cfdi/rules/TCartaPorteService.h"
#include "cfdi/rules/TUTILERIAS_CFDI_3_3.h"
#include "core/base/Rounding.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "sales/data/SaleLoader.h"
#include "sales/data/StoredSaleCorrections.h"
#include "sales/data/TIMPUESTOS_X_VENTA_DAO.h"
#include <QFile>
#include <QMap>
#include <cmath>

namespace {

using cfdilayout::NodeValues;

constexpr int kCONCEPT_NODE = 5;
constexpr int kTRASLADADO = 1;
constexpr int kRETENIDO = 2;
constexpr int kPAGO = 10;
const QString kCOMPROBANTE_PAGO = QStringLiteral("P");
const QString kCOMPROBANTE_TRASLADO = QStringLiteral("T");

QString schemaPair(const cfdins::Schema& schema) { return QString::fromLatin1(schema.uri) + ' ' + schema.location; }
QString uri(const cfdins::Schema& schema) { return QString::fromLatin1(schema.uri); }

}  // namespace

void TCFDI_3_3::loadDocument(const QByteArray& xml)
{
    fDocumentoXML = std::make_unique<TXMLDocument>();
    fDocumentoXML->LoadFromXML(xml);
    const TXMLNode root = fDocumentoXML->DocumentElement();
    if (!root || root.LocalName() != "Comprobante" || root.NamespaceURI() != uri(cfdins::cfdv33))
        throw AppError("Error: EL XML NO ES UN CFDI 3.3");
    fXmlComprobante = cfdv33::GetComprobante33(*fDocumentoXML);
}

TXMLDocument& TCFDI_3_3::GENERAR_CFD(const TMapString& PARAMS_SYSTEM, TTypeCFDI typeCFDI, const TWHERE& WHERE,
                                     const TMapString& VVAR, const TCOMPLEMENTOS* COMPLEMENTOS)
{
    TCON_DB& conn = *CON_DB;
    const QString serie = WHERE.value("SERIE");
    const int folio = sysfmt::toIntOrRaise(WHERE.value("FOLIO"));
    const int tipoDoc = sysfmt::toIntOrRaise(WHERE.value("TIPO_DOC"));
    const int valLastNot = sysfmt::toIntOrRaise(WHERE.value("VAL_LAST_NOT"));
    FCIA = sysfmt::toIntOrRaise(TMANAGER_LIST::FIND_IN_LIST(WHERE, "CIA", true));

    TVENTA_ venta;
    venta.VENTAG = SaleLoader::LOAD_VENTA_GRAL(serie, folio, tipoDoc, FCIA, conn);
    const TVENTAGRAL& head = venta.VENTAG;
    MONEDA = std::make_unique<TMONEDADAO>();
    MONEDA->GET_DATOS_MONEDA(head.VMONEDA, conn);
    Origen_fac = head.vorigen;
    MOSTRAR_DESCUENTOS = head.VTIPO_FAC == 2;

    if (valLastNot == 1) {
        const QString inicio = TMANAGER_LIST::FIND_IN_LIST(PARAMS_SYSTEM, "FECHA_INICIO_CFDI").trimmed();
        const QDateTime desde = inicio.isEmpty()
                                    ? QDateTime(QDate(1900, 1, 1), QTime(0, 0))
                                    : TMANAGER_LIST::FIND_IN_LIST_TO_DATETIME(PARAMS_SYSTEM, "FECHA_INICIO_CFDI");
        const auto pending = SaleLoader::FIND_LAST_VENTA(tipoDoc, FCIA, serie, desde, conn);
        if (pending && pending->VENTAG.vfolio < folio)
            throw AppError("ERROR PRIMERO DEBES DE TIMBRAR ESTA NOTA DE REMISION:"
                           + QString::number(pending->VENTAG.vfolio));
    }
    Desglosar_Ieps = head.VDESGLOSAR_IEPS;
    if (head.VSTATUS == 5)
        throw AppError("Error: La nota de remision ya fue cancelada");

    TFAC_ELECDAO engine(conn);
    const int categoria = typeCFDI == TTypeCFDI::m_CFDI_4_0 ? 4 : 3;
    const QList<TLAYOUT> nodes = engine.GET_ALL_CAT_LAYOUT(categoria);
    if (nodes.size() <= kCONCEPT_NODE)
        throw AppError("Error: EL LAYOUT NO TIENE NODO DE CONCEPTOS");
    SET_ENCABEZADO(head.VFOL_SAL, tipoDoc, COMPLEMENTOS);
    const auto decimales = sysfmt::toInt(MONEDA->VDATO_SAT.trimmed());
    if (!decimales)
        throw AppError("Error al obetenr num. decimales de la moneda");
    FNUM_DEC = *decimales;
    FIMPUESTOS = TIMPUESTOS_X_VENTA_DAO::GET_ALL_IMPUESTOSXVENTA(tipoDoc, serie, folio, conn);

    TConceptos partes;
    for (int p = 0; p < nodes.size(); ++p) {
        TLIST_DATOS datos = engine.GET_LAYOUT(categoria, nodes[p].ID_LAYOUT, FNUM_DEC);
        engine.FILL_FIELDS(venta, datos, WHERE, VVAR);
        for (TDATOS& d : datos)
            TUTILS_CFDI::GET_VAL_DATO(d);
        const bool conImpuestos = tipoDoc != 6 && fXmlComprobante.Get_TipoDeComprobante() != kCOMPROBANTE_PAGO;
        switch (p) {
        case 0:
            ASIGNAR_COMPROBANTE(datos);
            break;
        case 1:
            ASIGNAR_TIPO_REL(datos);
            break;
        case 2:
            ASIGNAR_LISTA_FOL_FIS_REL(datos);
            break;
        case 3:
            ASIGNAR_EMISOR(datos);
            break;
        case 4:
            ASIGNAR_RECEPTOR(datos);
            break;
        case 5:
            ASIGNAR_ITEMS_VENTA(tipoDoc, datos, partes);
            break;
        case 6:
            if (conImpuestos)
                ASIGNAR_RETENCION(partes);
            break;
        case 7:
            if (conImpuestos)
                ASIGNAR_TRASLADO(partes);
            break;
        case 8:
            ASIGNAR_PAGOS(head);
            break;
        case 9:
            ASIGNAR_COMPLEMENTOS(head, COMPLEMENTOS);
            break;
        default:
            break;
        }
    }
    FIX_CANTIDADES(partes, serie, folio, tipoDoc);
    if (WHERE.contains("OMITIR_SELLOCFDI")) {
        try {
            fXmlComprobante.Set_Sello(QString());
        } catch (const std::exception& e) {
            throw AppError("Error Datos certificado: " + errorText(e));
        }
    }

    QFile trace(TMANAGER_LIST::FIND_IN_LIST(PARAMS_SYSTEM, "PATH_COMPARTIDOS", true) + "PRUEBA.XML");
    if (!trace.open(QIODevice::WriteOnly | QIODevice::Truncate) || trace.write(fDocumentoXML->XML()) < 0)
        throw AppError("Error al guardar " + trace.fileName() + ": " + trace.errorString());
    MONEDA.reset();
    return *fDocumentoXML;
}

void TCFDI_3_3::SET_ENCABEZADO(int folioSalida, int tipoDoc, const TCOMPLEMENTOS* COMPLEMENTOS)
{
    fDocumentoXML = std::make_unique<TXMLDocument>();
    fXmlComprobante = cfdv33::GetComprobante33(*fDocumentoXML);
    fXmlComprobante.SetAttribute("xmlns:xsi", uri(cfdins::XMLSchemaInstance));
    fXmlComprobante.SetAttribute("xmlns:cfdi", uri(cfdins::cfdv33));
    if (tipoDoc == kPAGO)
        fXmlComprobante.SetAttribute("xmlns:pago10", uri(cfdins::Pagos10));
    QStringList pairs;
    switch (tipoDoc) {
    case 1:
    case 3: {
        pairs << schemaPair(cfdins::cfdv33);
        const std::shared_ptr<TCOMP_INE> ine = COMPLEMENTOS ? COMPLEMENTOS->value(kCOMP_INE) : nullptr;
        if (ine && ine->FOLIO_SAL == folioSalida) {
            pairs << schemaPair(cfdins::INE11);
            fXmlComprobante.SetAttribute("xmlns:ine", uri(cfdins::INE11));
        }
        break;
    }
    case 6:
        fXmlComprobante.SetAttribute("xmlns:cartaporte20", uri(cfdins::CartaPorte20));
        pairs << schemaPair(cfdins::cfdv33) << schemaPair(cfdins::CartaPorte20);
        break;
    case kPAGO:
        pairs << schemaPair(cfdins::cfdv33) << schemaPair(cfdins::Pagos10);
        break;
    default:
        break;
    }
    if (tipoDoc == 1 || tipoDoc == 99)
        pairs << schemaPair(cfdins::CartaPorte20);
    fXmlComprobante.SetAttribute("xsi:schemaLocation", pairs.join(' '));
    fXmlComprobante.Set_Version("3.3");
}

void TCFDI_3_3::ASIGNAR_COMPROBANTE(TLIST_DATOS& datos)
{
    NodeValues node(datos, "COMPROBANTE");
    node.run([&] {
        node.setAlias("DESCUENTO");
        TUTILERIAS_CFDI_3_3::VAL_DESCUENTOS(datos, MOSTRAR_DESCUENTOS, CON_DB);
        cfdv33::TXMLComprobante& c = fXmlComprobante;
        // The SAT forbids the payment terms on payment documents and transfers, and wants a
        // payment document's amounts at zero in no currency, whatever the layout holds.
        const QString tipo = node.value("TIPODECOMPROBANTE");
        const bool pago = tipo == kCOMPROBANTE_PAGO;
        const bool sinCondiciones = pago || tipo == kCOMPROBANTE_TRASLADO;
        const auto unlessForbidden = [&](bool forbidden, const QString& alias, auto set) {
            if (!forbidden)
                node.whenPresent(alias, set);
        };
        node.whenPresent("VERSION", [&](const QString& v) { c.Set_Version(v); });
        node.whenPresent("SERIE", [&](const QString& v) { c.Set_Serie(v); });
        node.whenPresent("FOLIO", [&](const QString& v) { c.Set_Folio(v); });
        node.whenPresent("FECHA", [&](const QString& v) { c.Set_Fecha(v); });
        node.whenPresent("SELLO", [&](const QString& v) { c.Set_Sello(v); });
        unlessForbidden(sinCondiciones, "FORMA_PAGO", [&](const QString& v) { c.Set_FormaPago(v); });
        unlessForbidden(sinCondiciones, "CONDCIONESDEPAGO", [&](const QString& v) { c.Set_CondicionesDePago(v); });
        if (pago)
            c.Set_SubTotal("0");
        else
            node.whenPresent("SUBTOTAL", [&](const QString& v) { c.Set_SubTotal(v); });
        unlessForbidden(sinCondiciones, "DESCUENTO", [&](const QString& v) { c.Set_Descuento(v); });
        if (pago)
            c.Set_Moneda("XXX");
        else
            node.whenPresent("MONEDA", [&](const QString& v) { c.Set_Moneda(v); });
        unlessForbidden(pago, "TIPOCAMBIO", [&](const QString& v) { c.Set_TipoCambio(v); });
        if (pago)
            c.Set_Total("0");
        else
            node.whenPresent("TOTAL", [&](const QString& v) { c.Set_Total(v); });
        node.whenPresent("TIPODECOMPROBANTE", [&](const QString& v) { c.Set_TipoDeComprobante(v); });
        unlessForbidden(sinCondiciones, "METODODEPAGO", [&](const QString& v) { c.Set_MetodoPago(v); });
        node.whenPresent("LUGARDEEXPEDICION", [&](const QString& v) { c.Set_LugarExpedicion(v); });
    });
}

void TCFDI_3_3::ASIGNAR_TIPO_REL(const TLIST_DATOS& datos)
{
    NodeValues node(datos, "TIPO_RELACION");
    node.run([&] {
        node.whenPresent("TIPO_RELACION",
                         [&](const QString& v) { fXmlComprobante.Get_CfdiRelacionados().Set_TipoRelacion(v); });
    });
}

void TCFDI_3_3::ASIGNAR_LISTA_FOL_FIS_REL(const TLIST_DATOS& datos)
{
    NodeValues node(datos, "LISTA_FOL_FIS_REL");
    node.setAlias("UUID");
    node.run([&] {
        QStringList uuids;
        try {
            uuids = TUTILS_CFDI::GET_VAL(datos, "UUID").VALOR_F;
        } catch (const std::exception& e) {
            throw AppError(errorText(e) + ":NODO-LOAD-PARTES  CLAVE:UUID " + errorText(e));
        }
        for (const QString& uuid : uuids) {
            cfdv33::TXMLComprobante_CfdiRelacionados_CfdiRelacionado relacionado =
                fXmlComprobante.Get_CfdiRelacionados().Add();
            if (!uuid.isEmpty())
                relacionado.Set_UUID(uuid);
        }
    });
}

void TCFDI_3_3::ASIGNAR_EMISOR(const TLIST_DATOS& datos)
{
    NodeValues node(datos, "EMISOR");
    node.run([&] {
        node.whenPresent("RFC_EMISOR", [&](const QString& v) { fXmlComprobante.Get_Emisor().Set_Rfc(v); });
        node.whenPresent("NOMBRE_EMISOR", [&](const QString& v) { fXmlComprobante.Get_Emisor().Set_Nombre(v); });
        const QStringList regimen = node.values("REGIMEN_FISCAL");
        if (!regimen.isEmpty())
            fXmlComprobante.Get_Emisor().Set_RegimenFiscal(regimen.first());
    });
}

void TCFDI_3_3::ASIGNAR_RECEPTOR(const TLIST_DATOS& datos)
{
    NodeValues node(datos, "RECEPTOR");
    node.run([&] {
        using R = cfdv33::TXMLComprobante_Receptor;
        const auto set = [&](const QString& alias, void (R::*setter)(const QString&)) {
            const QString v = node.required(alias);
            if (!v.isEmpty())
                (fXmlComprobante.Get_Receptor().*setter)(v);
        };
        set("RFC_RECEP", &R::Set_Rfc);
        set("NOMBRE_RECEP", &R::Set_Nombre);
        set("USOCFDI", &R::Set_UsoCFDI);
    });
}

void TCFDI_3_3::ASIGNAR_RETENCION(TConceptos& partes)
{
    const QList<TIMPUESTOS_X_VENTA_BEAN> rows =
        TIMPUESTOS_X_VENTA_DAO::MERGE_IMPUESTOS_GLOBALES(FIMPUESTOS, kRETENIDO, -FNUM_DEC);
    if (rows.isEmpty())
        return;
    double total = 0;
    for (const TIMPUESTOS_X_VENTA_BEAN& row : rows)
        total += row.CIMPORTE;
    partes.TOTIMPRET = total;
    if (total <= 0)
        return;
    cfdv33::TXMLComprobante_Impuestos impuestos = fXmlComprobante.Get_Impuestos();
    impuestos.Set_TotalImpuestosRetenidos(cfditext::money(total, 2));
    for (const TIMPUESTOS_X_VENTA_BEAN& row : rows) {
        if (row.CID_IMP.isEmpty())
            continue;
        cfdv33::TXMLComprobante_Impuestos_Retenciones_Retencion retencion = impuestos.Get_Retenciones().Add();
        const QString codigo = cfdilayout::retainedTaxCode(row.CID_IMP);
        if (!codigo.isEmpty())
            retencion.Set_Impuesto(codigo);
        retencion.Set_Importe(cfditext::money(row.CIMPORTE, 2));
    }
}

void TCFDI_3_3::ASIGNAR_TRASLADO(TConceptos& partes)
{
    struct Tax {
        QString impuesto;
        QString tasa;
        QString importe;
    };
    QList<Tax> taxes;
    double total = 0;
    const QList<TIMPUESTOS_X_VENTA_BEAN> rows =
        Origen_fac == "N" ? QList<TIMPUESTOS_X_VENTA_BEAN>()
                          : TIMPUESTOS_X_VENTA_DAO::MERGE_IMPUESTOS_GLOBALES(FIMPUESTOS, kTRASLADADO, -FNUM_DEC);
    if (!rows.isEmpty()) {
        for (const TIMPUESTOS_X_VENTA_BEAN& row : rows) {
            taxes.append(
                {row.CID_IMP == "IVA" ? "002" : "003", row.CPORCENTAJE, cfditext::money(row.CIMPORTE, FNUM_DEC)});
            total += roundHalfAwayFromZero(row.CIMPORTE, 2);
        }
    } else {
        // Amounts summed per rate text.
        QMap<QString, double> iva, ieps;
        for (const TConceptos_Concepto& parte : partes.Conceptos) {
            try {
                if (parte.B_IVA == "1")
                    iva[parte.PORC_IVA] += cfditext::number(parte.TOT_IVA);
                if (Desglosar_Ieps && parte.PORC_IEPS != "0")
                    ieps[parte.PORC_IEPS] += cfditext::number(parte.TOT_IEPS);
                total += cfditext::number(parte.TOT_IVA);
                if (Desglosar_Ieps)
                    total += cfditext::number(parte.TOT_IEPS);
            } catch (const std::exception& e) {
                throw AppError(errorText(e) + ":IMPUESTOS TRASLADO IVA" + parte.PORC_IVA + " IEPS" + parte.PORC_IEPS);
            }
        }
        const auto add = [&](const QString& impuesto, const QString& tasa, double importe) {
            taxes.append({impuesto, tasa.isEmpty() ? tasa : cfditext::unitValue(cfditext::number(tasa)),
                          cfditext::money(importe, FNUM_DEC)});
        };
        for (auto it = iva.cbegin(); it != iva.cend(); ++it)
            add("002", it.key(), it.value());
        for (auto it = ieps.cbegin(); it != ieps.cend(); ++it)
            if (it.value() > 0)
                add("003", it.key(), it.value());
    }
    const QString totalText = cfditext::money(total, FNUM_DEC);
    partes.TOTALIMPTRAS = cfditext::number(totalText);
    if (taxes.isEmpty())
        return;
    fXmlComprobante.Get_Impuestos().Set_TotalImpuestosTrasladados(totalText);
    for (const Tax& t : taxes) {
        if (t.impuesto.isEmpty())
            continue;
        cfdv33::TXMLComprobante_Impuestos_Traslados_Traslado traslado =
            fXmlComprobante.Get_Impuestos().Get_Traslados().Add();
        traslado.Set_Impuesto(t.impuesto);
        if (!t.tasa.isEmpty())
            traslado.Set_TasaOCuota(t.tasa);
        traslado.Set_Importe(t.importe);
        traslado.Set_TipoFactor("Tasa");
    }
}

void TCFDI_3_3::ASIGNAR_PAGOS(const TVENTAGRAL& venta)
{
    if (venta.vtipo_doc != kPAGO)
        return;
    const QList<tcomplemento_pago> pagos = TCOMPLEMENTOPAGODAO::GET_FILL_COMP_PAGOS(venta.VFOL_SAL, *CON_DB);
    if (pagos.isEmpty())
        return;
    fPAGOSXML = std::make_unique<TXMLDocument>();
    FXMLPAGOS = Pagos10::GetPagos10(*fPAGOSXML);
    FXMLPAGOS.SetAttribute("xmlns:pago10", uri(cfdins::Pagos10));
    FXMLPAGOS.Set_Version("1.0");
    using P = Pagos10::TXMLPagos_Pago;
    for (const tcomplemento_pago& p : pagos) {
        P pago = FXMLPAGOS.Add();
        if (!p.FechaPago.isEmpty()) {
            const QDateTime fecha = QDateTime::fromString(p.FechaPago, Qt::ISODate);
            if (!fecha.isValid())
                throw AppError("Error CONVERSION FECHA " + p.FechaPago);
            pago.Set_FechaPago(fecha.date().toString("yyyy-MM-dd") + "T12:00:00");
        }
        const std::pair<const QString&, void (P::*)(const QString&)> fields[] = {
            {p.FormaDePagoP, &P::Set_FormaDePagoP},
            {p.MonedaP, &P::Set_MonedaP},
            {p.TipoCambioP, &P::Set_TipoCambioP},
            {p.Monto, &P::Set_Monto},
            {p.NumOperacion, &P::Set_NumOperacion},
            {p.RfcEmisorCtaOrd, &P::Set_RfcEmisorCtaOrd},
            {p.NomBancoOrdExt, &P::Set_NomBancoOrdExt},
            {p.CtaOrdenante, &P::Set_CtaOrdenante},
            {p.RfcEmisorCtaBen, &P::Set_RfcEmisorCtaBen},
            {p.CtaBeneficiario, &P::Set_CtaBeneficiario},
            {p.TipoCadPago, &P::Set_TipoCadPago},
            {p.CertPago, &P::Set_CertPago},
            {p.CadPago, &P::Set_CadPago},
            {p.SelloPago, &P::Set_SelloPago}};
        for (const auto& [value, setter] : fields)
            if (!value.isEmpty())
                (pago.*setter)(value);
        using D = Pagos10::TXMLPagos_Pago_DoctoRelacionado;
        for (const tpago_docto_rel& pagado : p.DoctosRelacionados) {
            D docto = pago.Get_DoctoRelacionado().Add();
            const std::pair<const QString&, void (D::*)(const QString&)> head[] = {
                {pagado.IdDocumento, &D::Set_IdDocumento},
                {pagado.Serie, &D::Set_Serie},
                {pagado.Folio, &D::Set_Folio},
                {pagado.MonedaDR, &D::Set_MonedaDR},
                {pagado.TipoCambioDR, &D::Set_TipoCambioDR},
                {pagado.MetodoDePagoDR, &D::Set_MetodoDePagoDR}};
            for (const auto& [value, setter] : head)
                if (!value.isEmpty())
                    (docto.*setter)(value);
            docto.Set_NumParcialidad(pagado.NumParcialidad.value_or(0));
            const std::pair<const QString&, void (D::*)(const QString&)> balance[] = {
                {pagado.ImpSaldoAnt, &D::Set_ImpSaldoAnt},
                {pagado.ImpPagado, &D::Set_ImpPagado},
                {pagado.ImpSaldoInsoluto, &D::Set_ImpSaldoInsoluto}};
            for (const auto& [value, setter] : balance)
                if (!value.isEmpty())
                    (docto.*setter)(value);
        }
    }
    QString text = QString::fromUtf8(FXMLPAGOS.XML());
    text.replace("<Pago ", "<pago10:Pago ")
        .replace("</Pago>", "</pago10:Pago>")
        .replace("<DoctoRelacionado ", "<pago10:DoctoRelacionado ")
        .replace("</DoctoRelacionado>", "</pago10:DoctoRelacionado>");
    TXMLDocument complemento;
    complemento.LoadFromXML(text.toUtf8());
    fXmlComprobante.Get_Complemento().Add().AppendCopy(complemento.DocumentElement());
}

void TCFDI_3_3::ASIGNAR_COMPLEMENTOS(const TVENTAGRAL& venta, const TCOMPLEMENTOS* COMPLEMENTOS)
{
    const std::shared_ptr<TCOMP_INE> ine = COMPLEMENTOS ? COMPLEMENTOS->value(kCOMP_INE) : nullptr;
    if (ine && ine->XML_INE_DOC && ine->FOLIO_SAL == venta.VFOL_SAL) {
        fXmlComprobante.Get_Complemento().Add().AppendCopy(ine->XML_INE);
        QFile trace("COMP_INE2.XML");
        if (!trace.open(QIODevice::WriteOnly | QIODevice::Truncate) || trace.write(ine->XML_INE_DOC->XML()) < 0)
            throw AppError("Error al guardar " + trace.fileName() + ": " + trace.errorString());
    }
    if (venta.vtipo_doc != 1 && venta.vtipo_doc != 6)
        return;
    TCARTAPORTEBEAN row;
    row.FOLIOSALIDA = venta.VFOL_SAL;
    const std::optional<TCARTAPORTEBEAN> stored = TCartaPorteService::FIND_CARTAPORTE(row, *CON_DB);
    if (!stored || stored->XML.isEmpty())
        return;
    TXMLDocument complemento;
    complemento.LoadFromXML(stored->XML.toUtf8());
    fXmlComprobante.Get_Complemento().Add().AppendCopy(complemento.DocumentElement());
}

void TCFDI_3_3::FIX_CANTIDADES(TConceptos& partes, const QString& serie, int folio, int tipoDoc)
{
    const double retenido = partes.TOTIMPRET > 0 ? partes.TOTIMPRET : 0;
    // Compared as money, so that the binary noise of the sums never counts as a difference.
    const double esperado =
        roundHalfAwayFromZero(partes.TOTALSUBTOTAL - partes.TOTDESCUENTO + partes.TOTALIMPTRAS - retenido, FNUM_DEC);
    const double total = cfditext::number(fXmlComprobante.Get_Total());
    cfditext::number(fXmlComprobante.Get_SubTotal());
    const double diferencia = roundHalfAwayFromZero(std::abs(total - esperado), FNUM_DEC);
    if (diferencia <= 0 || diferencia > 0.1)
        return;
    const double subtotal = roundHalfAwayFromZero(partes.TOTALSUBTOTAL, FNUM_DEC);
    fXmlComprobante.Set_Total(cfditext::money(esperado, FNUM_DEC));
    fXmlComprobante.Set_SubTotal(cfditext::money(subtotal, FNUM_DEC));
    StoredSaleCorrections::fix_montos(FCIA, esperado, subtotal, serie, folio, tipoDoc, *CON_DB);
}
