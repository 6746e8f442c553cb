// The Carta Porte 3.0 element written from the DTO and read back into one.
#include "cfdi/data/TCARTAPORTEDAO.h"
#include "cfdi/records/CfdiNamespaces.h"
#include "cfdi/rules/ComplementAttributes.h"
#include "cfdi/rules/TCartaPorteService.h"
#include "platform/base/AppError.h"
#include <QFile>

using namespace CartaPorte30;

namespace {

using complement_attributes::hasValues;
using complement_attributes::Keys;

const Keys kHead = {"Version", "TranspInternac", "TotalDistRec", "IdCCP"};
const Keys kUbicacion = {
    "IDUbicacion",       "TipoUbicacion", "RFCRemitenteDestinatario", "NombreRemitenteDestinatario", "NumRegIdTrib",
    "ResidenciaFiscal",  "NumEstacion",   "NombreEstacion",           "FechaHoraSalidaLlegada",      "TipoEstacion",
    "DistanciaRecorrida"};
const Keys kDomicilio = {"Calle",      "NumeroExterior", "NumeroInterior", "Colonia", "Localidad",
                         "Referencia", "Municipio",      "Estado",         "Pais",    "CodigoPostal"};
const Keys kMercancias = {"PesoBrutoTotal", "UnidadPeso", "PesoNetoTotal", "NumTotalMercancias", "CargoPorTasacion"};
const Keys kMercancia = {
    "BienesTransp",   "PesoEnKg",    "ClaveSTCC",           "Descripcion",          "Cantidad", "ClaveUnidad",
    "Unidad",         "Dimensiones", "MaterialPeligroso",   "CveMaterialPeligroso", "Embalaje", "DescripEmbalaje",
    "ValorMercancia", "Moneda",      "FraccionArancelaria", "UUIDComercioExt"};
const Keys kCantidadTransporta = {"Cantidad", "IDOrigen", "IDDestino", "CvesTransporte"};
const Keys kDetalle = {"UnidadPesoMerc", "PesoBruto", "PesoNeto", "PesoTara", "NumPiezas"};
const Keys kAutotransporte = {"PermSCT", "NumPermisoSCT"};
const Keys kIdentificacion = {"ConfigVehicular", "PlacaVM", "AnioModeloVM", "PesoBrutoVehicular"};
const Keys kSeguros = {"AseguraRespCivil", "PolizaRespCivil", "AseguraMedAmbiente", "PolizaMedAmbiente",
                       "AseguraCarga",     "PolizaCarga",     "PrimaSeguro"};
const Keys kFigura = {"TipoFigura", "RFCFigura", "NumLicencia", "NombreFigura"};

}  // namespace

QByteArray TCartaPorteService::CP_TO_XML(const TCARTA_PORTE& cp)
{
    TXMLDocument doc;
    TXMLCartaPorte root = GetCartaPorte30(doc);
    root.SetAttribute("xmlns:cartaporte30", QString::fromLatin1(cfdins::CartaPorte30.uri));
    complement_attributes::write(root, cp.CP_HEAD, kHead);

    TXMLCartaPorte_Ubicaciones ubicaciones = root.Get_Ubicaciones();
    for (const TUBICACION& u : cp.CP_UBICACIONES) {
        if (!hasValues(u.UBICACION_HEAD))
            continue;
        TXMLCartaPorte_Ubicaciones_Ubicacion node = ubicaciones.Add();
        complement_attributes::write(node, u.UBICACION_HEAD, kUbicacion);
        if (hasValues(u.UBICACION_DOMICILIO))
            complement_attributes::write(node.Get_Domicilio(), u.UBICACION_DOMICILIO, kDomicilio);
    }
    SAVE_CP_MERCANCIAS(cp, root.Get_Mercancias());
    SAVE_CP_TRANSPORTE(cp, root.Get_FiguraTransporte());
    return doc.XML();
}

void TCartaPorteService::SAVE_CP_MERCANCIAS(const TCARTA_PORTE& cp, TXMLCartaPorte_Mercancias mercancias)
{
    if (!cp.CP_MERCANCIA || !hasValues(cp.CP_MERCANCIA->CP_MERCANCIA_HEAD))
        return;
    const TCP_MERCANCIA& goods = *cp.CP_MERCANCIA;
    complement_attributes::write(mercancias, goods.CP_MERCANCIA_HEAD, kMercancias, {"NumTotalMercancias"});
    for (const TMERCANCIA& m : goods.MERCANCIAS) {
        if (!hasValues(m.MERCANCIA_HEAD))
            continue;
        TXMLCartaPorte_Mercancias_Mercancia node = mercancias.Get_Mercancia().Add();
        complement_attributes::write(node, m.MERCANCIA_HEAD, kMercancia);
        for (const TCP_ATRIBUTOS& cantidad : m.CANTIDAD_TRANSPORTA_LISTA) {
            if (hasValues(cantidad))
                complement_attributes::write(node.Get_CantidadTransporta().Add(), cantidad, kCantidadTransporta);
        }
        // After the quantities, as the schema's sequence requires.
        if (hasValues(m.DETALLE_MERCANCIA))
            complement_attributes::write(node.Get_DetalleMercancia(), m.DETALLE_MERCANCIA, kDetalle, {"NumPiezas"});
    }
    const TAUTOTRASPORTE& a = goods.AUTOTRANSPORTE;
    if (!hasValues(a.AUTOTRASPORTE_HEAD))
        return;
    TXMLCartaPorte_Mercancias_Autotransporte node = mercancias.Get_Autotransporte();
    complement_attributes::write(node, a.AUTOTRASPORTE_HEAD, kAutotransporte);
    if (hasValues(a.AUTOTRASPORTE_IDENTVEHI))
        complement_attributes::write(node.Get_IdentificacionVehicular(), a.AUTOTRASPORTE_IDENTVEHI, kIdentificacion,
                                     {"AnioModeloVM"});
    if (hasValues(a.AUTOTRASPORTE_SEGUROS))
        complement_attributes::write(node.Get_Seguros(), a.AUTOTRASPORTE_SEGUROS, kSeguros);
}

void TCartaPorteService::SAVE_CP_TRANSPORTE(const TCARTA_PORTE& cp, TXMLCartaPorte_FiguraTransporte figuras)
{
    // Every figure: a complement read with two figures keeps both when it is saved again.
    for (const TCP_TIPOFIGURA& f : cp.CP_TIPOFIGURA) {
        if (hasValues(f.TIPO_FIGURA_HEAD))
            complement_attributes::write(figuras.Add(), f.TIPO_FIGURA_HEAD, kFigura);
    }
}

QString TCartaPorteService::SAVE_CP_FROM_DTO_TO_XML(int VTRX_CP, const TCARTA_PORTE& cp, TCON_DB& conn)
{
    const QByteArray xml = CP_TO_XML(cp);
    QFile trace("cpresult3.XML");
    if (!trace.open(QIODevice::WriteOnly | QIODevice::Truncate) || trace.write(xml) < 0)
        throw AppError("Error al guardar " + trace.fileName() + ": " + trace.errorString());
    trace.close();
    TCARTAPORTEBEAN row;
    row.TRX_CP = VTRX_CP;
    row.XML = QString::fromUtf8(xml);
    INSERT_UPDATE_CARTAPORTE(row, conn);
    return row.XML;
}

std::unique_ptr<TCARTA_PORTE> TCartaPorteService::GET_CP_DTO(int VTRX_CP, TCON_DB& conn)
{
    const auto row = TCARTAPORTEDAO::GET_CP_FROM_TRX(VTRX_CP, conn);
    if (!row)
        return nullptr;
    return GET_CP_DTO_FROM_XML(row->XML.toUtf8());
}

std::unique_ptr<TCARTA_PORTE> TCartaPorteService::GET_CP_DTO_FROM_XML(const QByteArray& xml)
{
    if (xml.trimmed().isEmpty())
        return nullptr;
    TXMLDocument doc;
    doc.LoadFromXML(xml);
    TXMLCartaPorte root;
    try {
        root = GetCartaPorte30(doc);
    } catch (const XmlCastError&) {
        return nullptr;
    }
    return GET_CP_DTO_FROM_NODE(root);
}

std::unique_ptr<TCARTA_PORTE> TCartaPorteService::GET_CP_DTO_FROM_NODE(const TXMLCartaPorte& root)
{
    auto cp = std::make_unique<TCARTA_PORTE>();
    SET_CP_HEAD_TO_DTO(root, *cp);
    SET_UBICACIONES_TO_DTO(root, *cp);
    SET_MERCANCIAS_TO_DTO(root, *cp);
    SET_MERCANCIAS_AUTOTRANSPORTE_TO_DTO(root, *cp);
    SET_FIGURASTRANSPORTE_TO_DTO(root, *cp);
    return cp;
}

void TCartaPorteService::SET_CP_HEAD_TO_DTO(const TXMLCartaPorte& node, TCARTA_PORTE& cp)
{
    complement_attributes::read(node, cp.CP_HEAD, {"Version", "IdCCP", "TotalDistRec", "TranspInternac"});
}

void TCartaPorteService::SET_UBICACIONES_TO_DTO(const TXMLCartaPorte& node, TCARTA_PORTE& cp)
{
    const TXMLCartaPorte_Ubicaciones ubicaciones = node.Find_Ubicaciones();
    for (int i = 0; i < ubicaciones.Count(); ++i) {
        const TXMLCartaPorte_Ubicaciones_Ubicacion u = ubicaciones.Get_Ubicacion(i);
        TUBICACION item;
        complement_attributes::read(u, item.UBICACION_HEAD, kUbicacion);
        complement_attributes::read(u.Find_Domicilio(), item.UBICACION_DOMICILIO, kDomicilio);
        cp.CP_UBICACIONES.append(item);
    }
}

void TCartaPorteService::SET_MERCANCIAS_TO_DTO(const TXMLCartaPorte& node, TCARTA_PORTE& cp)
{
    const TXMLCartaPorte_Mercancias mercancias = node.Find_Mercancias();
    if (!mercancias)
        return;
    TCP_MERCANCIA goods;
    complement_attributes::read(mercancias, goods.CP_MERCANCIA_HEAD, kMercancias);
    const auto list = mercancias.Get_Mercancia();
    for (int i = 0; i < list.Count(); ++i) {
        const TXMLCartaPorte_Mercancias_Mercancia m = list.Get_Item(i);
        TMERCANCIA item;
        complement_attributes::read(m, item.MERCANCIA_HEAD, kMercancia);
        const auto cantidades = m.Get_CantidadTransporta();
        for (int j = 0; j < cantidades.Count(); ++j) {
            TCP_ATRIBUTOS cantidad;
            complement_attributes::read(cantidades.Get_Item(j), cantidad, kCantidadTransporta);
            item.CANTIDAD_TRANSPORTA_LISTA.append(cantidad);
        }
        complement_attributes::read(m.Find_DetalleMercancia(), item.DETALLE_MERCANCIA, kDetalle);
        goods.MERCANCIAS.append(item);
    }
    cp.CP_MERCANCIA = goods;
}

void TCartaPorteService::SET_MERCANCIAS_AUTOTRANSPORTE_TO_DTO(const TXMLCartaPorte& node, TCARTA_PORTE& cp)
{
    // Road transport belongs to the goods: without them there is none.
    if (!cp.CP_MERCANCIA)
        return;
    const auto autotransporte = node.Find_Mercancias().Find_Autotransporte();
    TAUTOTRASPORTE& a = cp.CP_MERCANCIA->AUTOTRANSPORTE;
    complement_attributes::read(autotransporte, a.AUTOTRASPORTE_HEAD, kAutotransporte);
    complement_attributes::read(autotransporte.Find_IdentificacionVehicular(), a.AUTOTRASPORTE_IDENTVEHI,
                                kIdentificacion);
    complement_attributes::read(autotransporte.Find_Seguros(), a.AUTOTRASPORTE_SEGUROS, kSeguros);
}

void TCartaPorteService::SET_FIGURASTRANSPORTE_TO_DTO(const TXMLCartaPorte& node, TCARTA_PORTE& cp)
{
    const TXMLCartaPorte_FiguraTransporte figuras = node.Find_FiguraTransporte();
    for (int i = 0; i < figuras.Count(); ++i) {
        TCP_TIPOFIGURA f;
        complement_attributes::read(figuras.Get_TiposFigura(i), f.TIPO_FIGURA_HEAD, kFigura);
        cp.CP_TIPOFIGURA.append(f);
    }
}
