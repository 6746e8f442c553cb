#include "cfdi/rules/TComercioExteriorServices.h"
#include "cfdi/data/TCARTAPORTEDAO.h"
#include "cfdi/rules/ComplementAttributes.h"
#include "cfdi/rules/TCartaPorteService.h"
#include "cfdi/rules/TEditField.h"
#include "core/data/TCATALOGOS_SAT.h"
#include "platform/base/AppError.h"
#include "platform/base/FileOut.h"

using namespace ComercioExterior11;
using namespace cce;
namespace attrs = complement_attributes;

namespace {

constexpr char kSinComplemento[] = "Error no se encontro los datos de pago del xml";

const attrs::Keys kHead = {"Version",     "MotivoTraslado", "CertificadoOrigen", "ClaveDePedimento", "Incoterm",
                           "Subdivision", "TipoCambioUSD",  "TipoOperacion",     "TotalUSD"};
const attrs::Keys kDomicilio = {"Calle",      "NumeroExterior", "NumeroInterior", "Colonia", "Localidad",
                                "Referencia", "Municipio",      "Estado",         "Pais",    "CodigoPostal"};
const attrs::Keys kMercancia = {"NoIdentificacion", "FraccionArancelaria", "CantidadAduana",
                                "UnidadAduana",     "ValorUnitarioAduana", "ValorDolares"};

bool isComercioExterior(const TXMLNode& node)
{
    return node.LocalName() == QLatin1String(RootTag) && node.NamespaceURI() == QLatin1String(TargetNamespace);
}

std::unique_ptr<tComercioExterior> dtoOf(const TXMLComercioExterior& root)
{
    auto ce = std::make_unique<tComercioExterior>();
    for (const TSelecPlantilla kind :
         {ce_Head, ce_Emisor_head, ce_Emisor_Domicilio, ce_Receptor_head, ce_Receptor_Domicilio, ce_Mercancia})
        TComercioExteriorServices::SET_CE_XML_TO_DTO(root, *ce, kind);
    return ce;
}

}  // namespace

std::unique_ptr<tComercioExterior> TComercioExteriorServices::GET_CE_DTO_FROM_NODE_XML(const TXMLNode& NODE1, TCON_DB*)
{
    const QList<TXMLNode> children = NODE1.ChildNodes();
    if (children.isEmpty())
        throw AppError(kSinComplemento);
    // Found by element and namespace: the stamp and the other complements carry a Version too.
    for (const TXMLNode& child : children)
        if (isComercioExterior(child))
            return dtoOf(TXMLComercioExterior(child));  // read in place: the prefix may be the Comprobante's
    return nullptr;
}

std::unique_ptr<tComercioExterior> TComercioExteriorServices::GET_CE_DTO_FROM_XML(const QByteArray& XML, TCON_DB*)
{
    if (XML.trimmed().isEmpty())
        return nullptr;
    TXMLDocument doc;
    doc.LoadFromXML(XML);
    if (!isComercioExterior(doc.DocumentElement()))
        return nullptr;
    return dtoOf(GetComercioExterior11(doc));
}

std::unique_ptr<tComercioExterior> TComercioExteriorServices::GET_CE_DTO(int vfolio, TCON_DB& CON_DB)
{
    const auto row = TCARTAPORTEDAO::GET_CP_FROM_TRX(vfolio, CON_DB);
    return row ? GET_CE_DTO_FROM_XML(row->XML.toUtf8(), &CON_DB) : nullptr;
}

void TComercioExteriorServices::SET_CE_XML_TO_DTO(const TXMLComercioExterior& Icp, tComercioExterior& CE,
                                                  TSelecPlantilla tipoPlantilla)
{
    QString prefijo;
    TCP_ATRIBUTOS* destino = nullptr;
    const TCP_CLAVES keys = GET_PLANTILLA(prefijo, tipoPlantilla, destino, CE, 0);
    const auto copy = [&](const TXMLNode& source, TCP_ATRIBUTOS& map) {
        for (const QString& key : keys)
            INSDATA_TO_MAP(source, map, key);
    };
    switch (tipoPlantilla) {
    case ce_Head:
        copy(Icp, *destino);
        break;
    case ce_Emisor_head:
        copy(Icp.Find_Emisor(), *destino);
        break;
    case ce_Emisor_Domicilio:
        copy(Icp.Find_Emisor().Find_Domicilio(), *destino);
        break;
    case ce_Receptor_head:
        copy(Icp.Find_Receptor(), *destino);
        break;
    case ce_Receptor_Domicilio:
        copy(Icp.Find_Receptor().Find_Domicilio(), *destino);
        break;
    case ce_Mercancia: {
        const TXMLComercioExterior_Mercancias mercancias = Icp.Find_Mercancias();
        for (int i = 0; i < mercancias.Count(); ++i) {
            cce::TMERCANCIA m;
            copy(mercancias.Get_Mercancia(i), m.MERCANCIA_HEAD);
            CE.CE_MERCANCIAS.append(m);
        }
        break;
    }
    }
}

bool TComercioExteriorServices::INSDATA_TO_MAP(const TXMLNode& N_ITEM, TCP_ATRIBUTOS& MAPA, const QString& KEY_)
{
    return attrs::readOne(N_ITEM, MAPA, KEY_);
}

TCP_CLAVES TComercioExteriorServices::GET_PLANTILLA(QString& prefijo, TSelecPlantilla tipoPlantilla,
                                                    TCP_ATRIBUTOS*& MAPADESTINO, tComercioExterior& CE_DTO, int INDX)
{
    const TCE_PLANTILLA plantilla;
    prefijo = tipoPlantilla == ce_Receptor_Domicilio ? "ED_RE_" : "ED_";
    switch (tipoPlantilla) {
    case ce_Head:
        MAPADESTINO = &CE_DTO.CE_HEAD;
        return plantilla.PLANTILLA_HEAD;
    case ce_Emisor_head:
        MAPADESTINO = &CE_DTO.CE_EMISOR.EMISOR_HEAD;
        return plantilla.PLANTILLA_EMISOR_HEAD;
    case ce_Emisor_Domicilio:
        MAPADESTINO = &CE_DTO.CE_EMISOR.EMISOR_DOMICILIO;
        return plantilla.PLANTILLA_EMISOR_DOMICILIO;
    case ce_Receptor_head:
        MAPADESTINO = &CE_DTO.CE_RECEPTOR.RECEPTOR_HEAD;
        return plantilla.PLANTILLA_RECPETOR_HEAD;
    case ce_Receptor_Domicilio:
        MAPADESTINO = &CE_DTO.CE_RECEPTOR.RECEPTOR_DOMICILIO;
        return plantilla.PLANTILLA_RECPETOR_DOMICILIO;
    case ce_Mercancia:
        MAPADESTINO =
            INDX >= 0 && INDX < CE_DTO.CE_MERCANCIAS.size() ? &CE_DTO.CE_MERCANCIAS[INDX].MERCANCIA_HEAD : nullptr;
        return plantilla.PLANTILLA_MERCANCIA;
    }
    return {};
}

void TComercioExteriorServices::setData_from_edit_To_map(TCP_ATRIBUTOS& MAPA_Destino, TEditField& EDIT,
                                                         const QString& key_)
{
    copyEditToMap(MAPA_Destino, EDIT, key_);
}

QByteArray TComercioExteriorServices::CE_TO_XML(const tComercioExterior& Ce)
{
    TXMLDocument doc;
    TXMLComercioExterior root = GetComercioExterior11(doc);
    attrs::write(root, Ce.CE_HEAD, kHead, {"CertificadoOrigen", "Subdivision"});
    SAVE_EMISOR_FROM_MAPA_TO_XML(Ce, root.Get_Emisor());
    SAVE_RECEPTOR_FROM_MAPA_TO_XML(Ce, root.Get_Receptor());
    SAVE_CE_MERCANCIAS(Ce, root.Get_Mercancias());
    return doc.XML();
}

void TComercioExteriorServices::SAVE_EMISOR_FROM_MAPA_TO_XML(const tComercioExterior& CE,
                                                             TXMLComercioExterior_Emisor emisor)
{
    attrs::write(emisor, CE.CE_EMISOR.EMISOR_HEAD, {"Curp"});
    if (attrs::hasValues(CE.CE_EMISOR.EMISOR_DOMICILIO))
        attrs::write(emisor.Get_Domicilio(), CE.CE_EMISOR.EMISOR_DOMICILIO, kDomicilio);
}

void TComercioExteriorServices::SAVE_RECEPTOR_FROM_MAPA_TO_XML(const tComercioExterior& CE,
                                                               TXMLComercioExterior_Receptor receptor)
{
    attrs::write(receptor, CE.CE_RECEPTOR.RECEPTOR_HEAD, {"NumRegIdTrib"});
    if (attrs::hasValues(CE.CE_RECEPTOR.RECEPTOR_DOMICILIO))
        attrs::write(receptor.Get_Domicilio(), CE.CE_RECEPTOR.RECEPTOR_DOMICILIO, kDomicilio);
}

void TComercioExteriorServices::SAVE_CE_MERCANCIAS(const tComercioExterior& CE,
                                                   TXMLComercioExterior_Mercancias mercancias)
{
    for (const cce::TMERCANCIA& m : CE.CE_MERCANCIAS) {
        if (attrs::hasValues(m.MERCANCIA_HEAD))
            attrs::write(mercancias.Add(), m.MERCANCIA_HEAD, kMercancia);
    }
}

QString TComercioExteriorServices::SAVE_CE_FROM_DTO_TO_XML(int TRX, const tComercioExterior& Ce, TCON_DB& CONDB)
{
    const QByteArray xml = CE_TO_XML(Ce);
    fileout::write("cpresult3.XML", xml);
    TCARTAPORTEBEAN row;
    row.TRX_CP = TRX;
    row.XML = QString::fromUtf8(xml);
    INSERT_UPDATE_CARTAPORTE(row, CONDB);
    return row.XML;
}

void TComercioExteriorServices::find_OR_Create_CartaProteDTO(int folsal, TCON_DB& VCONDB, TCARTAPORTEBEAN& cpbean)
{
    TCartaPorteService::find_OR_Create_CartaProteDTO(folsal, VCONDB, TCartaPorteService::kCOMERCIO_EXTERIOR, cpbean);
}

std::optional<TCARTAPORTEBEAN> TComercioExteriorServices::FIND_CARTAPORTE(const TCARTAPORTEBEAN& CPBEAN, TCON_DB& CONDB)
{
    TCARTAPORTEBEAN key = CPBEAN;
    key.typeComple = TCartaPorteService::kCOMERCIO_EXTERIOR;
    return TCartaPorteService::FIND_CARTAPORTE(key, CONDB);
}

void TComercioExteriorServices::INSERT_AND_GET_CARTAPORTE(TCARTAPORTEBEAN& CPBEAN, TCON_DB& CONDB)
{
    TCartaPorteService::INSERT_AND_GET_CARTAPORTE(CPBEAN, CONDB, TCartaPorteService::kCOMERCIO_EXTERIOR);
}

void TComercioExteriorServices::INSERT_UPDATE_CARTAPORTE(TCARTAPORTEBEAN& CPBEAN, TCON_DB& CONDB)
{
    if (CPBEAN.TRX_CP == 0)
        CPBEAN.typeComple = TCartaPorteService::kCOMERCIO_EXTERIOR;
    TCartaPorteService::INSERT_UPDATE_CARTAPORTE(CPBEAN, CONDB);
}

TCORRESPONDENCIA_CATALOGO TComercioExteriorServices::CORRESPONDENCIA()
{
    return {{{"Pais", "c_Pais"},
             {"Estado", "c_Estado"},
             {"Municipio", "c_Municipio"},
             {"Colonia", "c_Colonia"},
             {"Localidad", "c_Localidad"}},
            {{"Municipio", "Estado"}, {"Colonia", "CodigoPostal"}, {"Localidad", "Estado"}}};
}

std::optional<TPROD_SATBEAN> TComercioExteriorServices::GET_VAL_CAT_FROM_ID(const QString& key_, const QString& valorID,
                                                                            const TCP_ATRIBUTOS* MAPA_FUENTE,
                                                                            TCON_DB& CON_SAT)
{
    const TCORRESPONDENCIA_CATALOGO correspondence = CORRESPONDENCIA();
    const QString catalog = correspondence.MAPA_EQUIV_CAT.value(key_);
    if (catalog.isEmpty())
        return std::nullopt;
    return TCATALOGOS_SAT::getDatafromID(
        catalog, valorID, correspondence.GET_FILTRO_DEPENDIENTE_DEL_CATALOGO(key_, MAPA_FUENTE), CON_SAT);
}

QString TComercioExteriorServices::GET_DOMICILIO(const TCP_ATRIBUTOS* MAPADATA, TCON_DB& VCONNSAT)
{
    if (!MAPADATA)
        return {};
    const TCP_ATRIBUTOS& d = *MAPADATA;
    QString text;
    const auto plain = [&](const char* label, const char* key) {
        if (!d.value(key).isEmpty())
            text += label + d.value(key);
    };
    const auto described = [&](const char* label, const char* key) {
        const QString code = d.value(key);
        if (code.isEmpty())
            return;
        const auto found = GET_VAL_CAT_FROM_ID(key, code, MAPADATA, VCONNSAT);
        text += label + ("(" + code + ") ") + (found ? found->DESC_CAT_SAT : QString());
    };
    plain("CALLE:", "Calle");
    plain(" NUM. EXT:", "NumeroExterior");
    plain(" NUM. INT:", "NumeroInterior");
    described(" COLONIA:", "Colonia");
    described(" LOCALIDAD:", "Localidad");
    described(" MUNICIPIO:", "Municipio");
    described(" ESTADO:", "Estado");
    plain(" CP:", "CodigoPostal");
    return text;
}
