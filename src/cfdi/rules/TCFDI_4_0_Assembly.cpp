// The CFDI 4.0 document of a saved note: its header and the fillers of the layout nodes up to
// the concepts. The taxes, payments, complements and the amount check are in their own files.
#include "cfdi/data/TFAC_ELECDAO.h"
#include "cfdi/data/TUTILS_CFDI.h"
#include "cfdi/records/CfdiNamespaces.h"
#include "cfdi/rules/CfdiLayoutValues.h"
#include "cfdi/rules/CfdiTexts.h"
#include "cfdi/rules/TCFDI_4_0.h"
#include "cfdi/rules/TCartaPorteService.h"
#include "cfdi/rules/TUTILERIAS_CFDI_3_3.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TMANAGER_LIST.h"
#include "platform/base/AppError.h"
#include "sales/data/SaleLoader.h"
#include <QFile>

namespace {

const QString kNamespaceXsi = QString::fromLatin1(cfdins::XMLSchemaInstance.uri);
const QString kNamespaceCfdi = QString::fromLatin1(cfdins::cfdv40.uri);
const QString kNamespacePagos = QString::fromLatin1(cfdins::Pagos20.uri);
const QString kNamespaceCartaPorte = QString::fromLatin1(cfdins::CartaPorte30.uri);
const QString kNamespaceIne = QString::fromLatin1(cfdins::INE11.uri);
const QString kNamespaceComercioExterior = QString::fromLatin1(cfdins::ComercioExterior11.uri);

// The schema location pair a CFDI declares for the namespace.
QString schemaPair(const cfdins::Schema& schema) { return QString::fromLatin1(schema.uri) + ' ' + schema.location; }

const QString kSchemaCfdi = schemaPair(cfdins::cfdv40);
const QString kSchemaPagos = schemaPair(cfdins::Pagos20);
const QString kSchemaCartaPorte = schemaPair(cfdins::CartaPorte30);
const QString kSchemaIne = schemaPair(cfdins::INE11);
const QString kSchemaComercioExterior = schemaPair(cfdins::ComercioExterior11);

constexpr int kCONCEPT_NODE = 6;

using cfdilayout::NodeValues;

}  // namespace

TXMLDocument& TCFDI_4_0::GENERAR_CFD(const TMapString& PARAMS_SYSTEM, TTypeCFDI typeCFDI, const TWHERE& WHERE,
                                     const TMapString& VVAR, const TCOMPLEMENTOS* COMPLEMENTOS)
{
    TCON_DB& conn = *CON_DB;
    bFacturaGlobal = false;
    FIMPUESTOS.reset();
    const QString serie = WHERE.value("SERIE");
    const int folio = sysfmt::toIntOrRaise(WHERE.value("FOLIO"));
    const int tipoDoc = sysfmt::toIntOrRaise(WHERE.value("TIPO_DOC"));
    const int valLastNot = sysfmt::toIntOrRaise(WHERE.value("VAL_LAST_NOT"));
    FCIA = sysfmt::toIntOrRaise(TMANAGER_LIST::FIND_IN_LIST(WHERE, "CIA", true));

    // The header alone: the concept lines come through the layout's line node.
    TVENTA_ venta;
    venta.VENTAG = SaleLoader::LOAD_VENTA_GRAL(serie, folio, tipoDoc, FCIA, conn);
    const TVENTAGRAL& head = venta.VENTAG;
    MONEDA = std::make_unique<TMONEDADAO>();
    MONEDA->GET_DATOS_MONEDA(head.VMONEDA, conn);
    Origen_fac = head.vorigen;
    MOSTRAR_DESCUENTOS = head.VTIPO_FAC == 2;

    if (valLastNot == 1) {
        const QString inicio = TMANAGER_LIST::FIND_IN_LIST(PARAMS_SYSTEM, "FECHA_INICIO_CFDI").trimmed();
        // Without a start date every earlier note counts.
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
    SET_ENCABEZADO(head.VFOL_SAL, tipoDoc, COMPLEMENTOS, conn);
    const auto decimales = sysfmt::toInt(MONEDA->VDATO_SAT.trimmed());
    if (!decimales)
        throw AppError("Error al obetenr num. decimales de la moneda");
    FNUM_DEC = *decimales;

    TConceptos partes;
    for (int p = 0; p < nodes.size(); ++p) {
        TLIST_DATOS datos = engine.GET_LAYOUT(categoria, nodes[p].ID_LAYOUT, FNUM_DEC);
        engine.FILL_FIELDS(venta, datos, WHERE, VVAR);
        for (TDATOS& d : datos)
            TUTILS_CFDI::GET_VAL_DATO(d);
        switch (p) {
        case 0:
            ASIGNAR_COMPROBANTE(datos);
            break;
        case 1:
            ASIGNAR_DATOSGLOBALES(datos);
            break;
        case 2:
            ASIGNAR_TIPO_REL(datos);
            break;
        case 3:
            ASIGNAR_LISTA_FOL_FIS_REL(datos);
            break;
        case 4:
            ASIGNAR_EMISOR(datos);
            break;
        case 5:
            ASIGNAR_RECEPTOR(datos);
            break;
        case 6:
            ASIGNAR_ITEMS_VENTA(tipoDoc, datos, partes, serie, folio);
            break;
        case 7:
            if (conImpuestos(tipoDoc))
                ASIGNAR_RETENCION(partes, tipoDoc, serie, folio, conn);
            break;
        case 8:
            if (conImpuestos(tipoDoc))
                ASIGNAR_TRASLADO(partes, tipoDoc, folio, serie);
            break;
        case 9:
            ASIGNAR_PAGOS(head);
            break;
        case 10:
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

bool TCFDI_4_0::conImpuestos(int tipoDoc) const
{
    return tipoDoc != 6 && fXmlComprobante.Get_TipoDeComprobante() != kCOMPROBANTE_PAGO;
}

void TCFDI_4_0::SET_ENCABEZADO(int folioSalida, int tipoDoc, const TCOMPLEMENTOS* COMPLEMENTOS, TCON_DB& conn)
{
    fDocumentoXML = std::make_unique<TXMLDocument>();
    fXmlComprobante = cfdv40::GetComprobante40(*fDocumentoXML);
    fXmlComprobante.SetAttribute("xmlns:xsi", kNamespaceXsi);
    fXmlComprobante.SetAttribute("xmlns:cfdi", kNamespaceCfdi);
    QString location;
    switch (tipoDoc) {
    case 1:
    case 3:
        location = kSchemaCfdi;
        if (COMPLEMENTOS) {
            const auto ine = COMPLEMENTOS->find(kCOMP_INE);
            if (ine != COMPLEMENTOS->end()) {
                if (*ine && (*ine)->FOLIO_SAL == folioSalida) {
                    fXmlComprobante.SetAttribute("xmlns:ine", kNamespaceIne);
                    location += " " + kSchemaIne;
                }
            } else {
                if (GET_COMPLEMENTO(folioSalida, TCartaPorteService::kCOMERCIO_EXTERIOR, conn)) {
                    fXmlComprobante.SetAttribute("xmlns:cce11", kNamespaceComercioExterior);
                    location += " " + kSchemaComercioExterior;
                }
            }
        }
        break;
    case 6:
        fXmlComprobante.SetAttribute("xmlns:cartaporte30", kNamespaceCartaPorte);
        location = kSchemaCfdi + " " + kSchemaCartaPorte;
        break;
    case 10:
        fXmlComprobante.SetAttribute("xmlns:pago20", kNamespacePagos);
        location = kSchemaCfdi + " " + kSchemaPagos;
        break;
    default:
        break;
    }
    fXmlComprobante.SetAttribute("xsi:schemaLocation", location);
    fXmlComprobante.Set_Version("4.0");
}

void TCFDI_4_0::ASIGNAR_COMPROBANTE(TLIST_DATOS& datos)
{
    NodeValues node(datos, "COMPROBANTE");
    node.run([&] {
        node.setAlias("DESCUENTO");
        TUTILERIAS_CFDI_3_3::VAL_DESCUENTOS(datos, MOSTRAR_DESCUENTOS, CON_DB);
        cfdv40::TXMLComprobante& c = fXmlComprobante;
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
        node.whenPresent("EXPORTACION", [&](const QString& v) { c.Set_Exportacion(v); });
    });
}

void TCFDI_4_0::ASIGNAR_DATOSGLOBALES(const TLIST_DATOS& datos)
{
    NodeValues node(datos, "INFORMACION GLOBAL", false);
    node.run([&] {
        node.whenPresent("PERIODICIDAD",
                         [&](const QString& v) { fXmlComprobante.Get_InformacionGlobal().Set_Periodicidad(v); });
        node.whenPresent("MESES", [&](const QString& v) { fXmlComprobante.Get_InformacionGlobal().Set_Meses(v); });
        node.whenPresent("ANIO", [&](const QString& v) {
            fXmlComprobante.Get_InformacionGlobal().Set_Anio(static_cast<qint16>(sysfmt::toIntOrRaise(v)));
        });
    });
}

void TCFDI_4_0::ASIGNAR_TIPO_REL(const TLIST_DATOS& datos)
{
    NodeValues node(datos, "TIPO_RELACION");
    node.run([&] {
        node.whenPresent("TIPO_RELACION",
                         [&](const QString& v) { fXmlComprobante.Get_CfdiRelacionados().Add().Set_TipoRelacion(v); });
    });
}

QStringList TCFDI_4_0::LOAD_LIST_FOL_FIS_FROM_TDATOS(const TLIST_DATOS& datos)
{
    try {
        return TUTILS_CFDI::GET_VAL(datos, "UUID").VALOR_F;
    } catch (const std::exception& e) {
        throw AppError(errorText(e) + ":NODO-LOAD-PARTES  CLAVE:UUID " + errorText(e));
    }
}

void TCFDI_4_0::ASIGNAR_LISTA_FOL_FIS_REL(const TLIST_DATOS& datos)
{
    NodeValues node(datos, "LISTA_FOL_FIS_REL");
    node.setAlias("UUID");
    node.run([&] {
        const QStringList uuids = LOAD_LIST_FOL_FIS_FROM_TDATOS(datos);
        if (uuids.isEmpty())
            return;
        cfdv40::TXMLComprobante_CfdiRelacionados relacionados = fXmlComprobante.Get_CfdiRelacionados().Get_Item(0);
        for (const QString& uuid : uuids) {
            cfdv40::TXMLComprobante_CfdiRelacionados_CfdiRelacionado relacionado = relacionados.Add();
            if (!uuid.isEmpty())
                relacionado.Set_UUID(uuid);
        }
    });
}

void TCFDI_4_0::ASIGNAR_EMISOR(const TLIST_DATOS& datos)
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

void TCFDI_4_0::ASIGNAR_RECEPTOR(const TLIST_DATOS& datos)
{
    NodeValues node(datos, "RECEPTOR");
    node.run([&] {
        const auto set = [&](const QString& alias, void (cfdv40::TXMLComprobante_Receptor::*setter)(const QString&)) {
            const QString v = node.required(alias);
            if (!v.isEmpty())
                (fXmlComprobante.Get_Receptor().*setter)(v);
            return v;
        };
        set("RFC_RECEP", &cfdv40::TXMLComprobante_Receptor::Set_Rfc);
        if (set("NOMBRE_RECEP", &cfdv40::TXMLComprobante_Receptor::Set_Nombre) == "PUBLICO EN GENERAL")
            bFacturaGlobal = true;
        set("USOCFDI", &cfdv40::TXMLComprobante_Receptor::Set_UsoCFDI);
        set("CP_RECEP", &cfdv40::TXMLComprobante_Receptor::Set_DomicilioFiscalReceptor);
        set("REGFISRECEPTOR", &cfdv40::TXMLComprobante_Receptor::Set_RegimenFiscalReceptor);
        const QString numRegIdTrib = node.value("NUMREGIDTRIB");
        if (!numRegIdTrib.isEmpty()) {
            set("RESI_FISC_RECEP", &cfdv40::TXMLComprobante_Receptor::Set_ResidenciaFiscal);
            node.setAlias("NUMREGIDTRIB");
            fXmlComprobante.Get_Receptor().Set_NumRegIdTrib(numRegIdTrib);
        }
    });
}
