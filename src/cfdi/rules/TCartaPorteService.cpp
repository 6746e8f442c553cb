#include "cfdi/rules/TCartaPorteService.h"
#include "cfdi/data/TCARTAPORTEDAO.h"
#include "cfdi/rules/CfdiTrial.h"
#include "cfdi/rules/ComplementAttributes.h"
#include "cfdi/rules/TCP_PLANTILLA.h"
#include "cfdi/rules/TEditField.h"
#include "core/base/TCON_DB.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TUTILS_DB.h"
#include "core/data/TCATALOGOS_SAT.h"
#include "platform/base/AppError.h"
#include "platform/xml/TXMLDocument.h"
#include <QUuid>

namespace {

const QString kOperador = "01";  // c_FiguraTransporte: the operator (driver)

// A row asked for without a type is the document's Carta Porte. Stored rows of type 0 (left by
// saves that found no row) belong to no document and are never picked.
qint16 typeOf(const TCARTAPORTEBEAN& row)
{
    return row.typeComple == 0 ? TCartaPorteService::kCARTA_PORTE : row.typeComple;
}

// The bounds of the schema that a route fill leaves to the editor: the distance the route fill
// writes as "0", and the driver's licence as the employee row holds it.
void refuseOutOfBounds(const TXMLNode& root)
{
    const QString distance = root.Attribute("TotalDistRec").trimmed();
    bool isNumber = false;
    const double km = distance.toDouble(&isNumber);
    if (!distance.isEmpty() && (!isNumber || km < 0.01 || km > 99999))
        throw AppError("Error: LA CARTA PORTE TIENE TotalDistRec " + distance + ": DEBE SER DE 0.01 A 99999");
    const TXMLNode figuras = root.FindChild("FiguraTransporte", root.NamespaceURI());
    if (!figuras)
        return;
    int figura = 0;
    for (const TXMLNode& f : figuras.ChildNodes()) {
        if (f.LocalName() != "TiposFigura")
            continue;
        ++figura;
        const QString licencia = f.Attribute("NumLicencia").simplified();
        if (!licencia.isEmpty() && (licencia.size() < 6 || licencia.size() > 16))
            throw AppError("Error: LA CARTA PORTE TIENE NumLicencia DE " + QString::number(licencia.size())
                           + " CARACTERES EN LA FIGURA " + QString::number(figura) + ": DEBE TENER DE 6 A 16");
    }
}

}  // namespace

std::optional<TCARTAPORTEBEAN> TCartaPorteService::FIND_CARTAPORTE(const TCARTAPORTEBEAN& row, TCON_DB& conn)
{
    if (row.TRX_CP > 0)
        return TCARTAPORTEDAO::GET_CP_FROM_TRX(row.TRX_CP, conn);
    if (row.FOLIOSALIDA > 0)
        return TCARTAPORTEDAO::GET_CP_FROM_FOLSAL(row.FOLIOSALIDA, typeOf(row), conn);
    return std::nullopt;
}

void TCartaPorteService::find_OR_Create_CartaProteDTO(int folioSalida, TCON_DB& conn, qint16 typeComplemento,
                                                      TCARTAPORTEBEAN& row)
{
    row.FOLIOSALIDA = folioSalida;
    row.typeComple = typeComplemento;
    if (const auto found = FIND_CARTAPORTE(row, conn))
        row = *found;
    else
        INSERT_AND_GET_CARTAPORTE(row, conn, typeComplemento);
}

void TCartaPorteService::INSERT_AND_GET_CARTAPORTE(TCARTAPORTEBEAN& row, TCON_DB& conn, qint16 typeComplemento)
{
    row.typeComple = typeComplemento;
    if (const auto found = FIND_CARTAPORTE(row, conn)) {
        row = *found;
    } else {
        row.XML.clear();
        insertNew(row, conn);
    }
    TCON_DB::COMMIT(&conn, false);
}

void TCartaPorteService::INSERT_UPDATE_CARTAPORTE(TCARTAPORTEBEAN& row, TCON_DB& conn)
{
    if (const auto found = FIND_CARTAPORTE(row, conn)) {
        // A row found by its exit folio is the one saved into, not a row numbered 0.
        row.TRX_CP = found->TRX_CP;
        TCARTAPORTEDAO::UPDATE_CP_XML(row, conn);
    } else if (row.TRX_CP == 0 && row.FOLIOSALIDA > 0) {
        row.typeComple = typeOf(row);
        insertNew(row, conn);
    } else {
        // Inserting here would leave a complement that no document finds.
        throw AppError("Error: NO EXISTE EL COMPLEMENTO " + QString::number(row.TRX_CP));
    }
    TCON_DB::COMMIT(&conn, false);
}

QString TCartaPorteService::FOR_STAMPING(const TCARTAPORTEBEAN& row, TCON_DB& conn)
{
    TXMLDocument doc;
    doc.LoadFromXML(row.XML.toUtf8());
    TXMLNode root = doc.DocumentElement();
    if (!root || root.LocalName() != "CartaPorte" || root.Attribute("Version") != "3.0")
        return row.XML;
    const QString ns = root.NamespaceURI();
    QStringList tipos;
    if (const TXMLNode ubicaciones = root.FindChild("Ubicaciones", ns))
        for (const TXMLNode& u : ubicaciones.ChildNodes())
            tipos << u.Attribute("TipoUbicacion");
    for (const char* tipo : {"Origen", "Destino"})
        if (!tipos.contains(tipo))
            throw AppError(missing("UBICACION DE " + QString(tipo).toUpper()));
    const auto require = [](const TXMLNode& node, const char* attribute, const QString& where) {
        if (!node || node.Attribute(attribute).trimmed().isEmpty())
            throw AppError(missing(attribute + (" EN " + where)));
    };
    // The weights the schema requires, which a route fill leaves to the editor.
    const TXMLNode mercancias = root.FindChild("Mercancias", ns);
    for (const char* attribute : {"PesoBrutoTotal", "UnidadPeso"})
        require(mercancias, attribute, "LAS MERCANCIAS");
    int good = 0;
    for (const TXMLNode& m : mercancias.ChildNodes())
        if (m.LocalName() == "Mercancia")
            require(m, "PesoEnKg", "LA MERCANCIA " + QString::number(++good));
    if (const TXMLNode autotransporte = mercancias.FindChild("Autotransporte", ns)) {
        require(autotransporte.FindChild("IdentificacionVehicular", ns), "PesoBrutoVehicular",
                "LA IDENTIFICACION VEHICULAR");
        const TXMLNode seguros = autotransporte.FindChild("Seguros", ns);
        for (const char* attribute : {"AseguraRespCivil", "PolizaRespCivil"})
            require(seguros, attribute, "LOS SEGUROS DEL AUTOTRANSPORTE");
        // The SAT requires the licence of the operator (figure kind 01) of road transport.
        if (const TXMLNode figuras = root.FindChild("FiguraTransporte", ns)) {
            int figura = 0;
            for (const TXMLNode& f : figuras.ChildNodes()) {
                if (f.LocalName() != "TiposFigura")
                    continue;
                ++figura;
                if (f.Attribute("TipoFigura").trimmed() == kOperador)
                    require(f, "NumLicencia", "LA FIGURA " + QString::number(figura));
            }
        }
    }
    refuseOutOfBounds(root);
    const QString id = root.Attribute("IdCCP").trimmed();
    if (!id.isEmpty() && id != "0")
        return row.XML;
    root.SetAttribute("IdCCP", "CCC" + QUuid::createUuid().toString(QUuid::WithoutBraces).right(33));
    TCARTAPORTEBEAN kept = row;
    kept.XML = QString::fromUtf8(root.XML());
    if (cfditrial::running())
        return kept.XML;
    const QStringList& params = conn.DB_->params;
    withConnection(conn.DB_->databaseName, params.value(0), params.value(1),
                   [&](TCON_DB& own) { TCARTAPORTEDAO::UPDATE_CP_XML(kept, own); });
    return kept.XML;
}

void TCartaPorteService::insertNew(TCARTAPORTEBEAN& row, TCON_DB& conn)
{
    row.USUARIO = 1;
    row.FECHAMOD = TUTILS_DB::SERVER_DATETIME(conn);
    row.TRX_CP = TUTILS_DB::GET_FOLIO("D", 1, conn);
    TCARTAPORTEDAO::INSERT_CP(row, conn);
}

std::optional<TPROD_SATBEAN> TCartaPorteService::LOAD_DESCRIPCION_FROM_CATALOGOS(const QString& key,
                                                                                 const QString& code, TCON_DB& satConn,
                                                                                 const QString& filter,
                                                                                 const TCP_ATRIBUTOS* source)
{
    const TCORRESPONDENCIA_CATALOGO correspondence = TCORRESPONDENCIA_CATALOGO::CREATE();
    const QString catalog = correspondence.MAPA_EQUIV_CAT.value(key);
    if (catalog.isEmpty())
        return std::nullopt;
    const QString byFilter = source ? correspondence.GET_FILTRO_DEPENDIENTE_DEL_CATALOGO(key, source) : filter;
    return TCATALOGOS_SAT::getDatafromID(catalog, code, byFilter, satConn);
}

std::optional<TPROD_SATBEAN> TCartaPorteService::GET_VAL_CAT_FROM_ID(const QString& key, const QString& code,
                                                                     TCON_DB& satConn, const TCP_ATRIBUTOS* source)
{
    return LOAD_DESCRIPCION_FROM_CATALOGOS(key, code, satConn, {}, source);
}

QString TCartaPorteService::GET_DOMICILIO(const QList<TUBICACION>* ubicaciones, const QString& id,
                                          const TMapString& settings, const QStringList& mainDbParams)
{
    if (!ubicaciones)
        return {};
    TCON_DB sat(TMANAGER_LIST::FIND_IN_LIST(settings, "DB_SAT", true), mainDbParams.value(0), mainDbParams.value(1));
    const QString text = GET_DOMICILIO(*ubicaciones, id, sat);
    TCON_DB::COMMIT(&sat, true);
    return text;
}

QString TCartaPorteService::GET_DOMICILIO(const QList<TUBICACION>& ubicaciones, const QString& id, TCON_DB& sat)
{
    QString text;
    for (const TUBICACION& u : ubicaciones) {
        if (u.UBICACION_HEAD.value("IDUbicacion") != id)
            continue;
        const TCP_ATRIBUTOS& d = u.UBICACION_DOMICILIO;
        const auto described = [&](const char* key) {
            const QString code = d.value(key);
            const auto found = GET_VAL_CAT_FROM_ID(key, code, sat, &d);
            return found ? found->DESC_CAT_SAT : code;
        };
        // Every piece but the street starts with a blank, so an address without street does too.
        const auto piece = [&](const char* label, const char* key, bool catalog) {
            if (!d.value(key).isEmpty())
                text += label + (catalog ? described(key) : d.value(key));
        };
        piece("CALLE:", "Calle", false);
        piece(" NUM. EXT:", "NumeroExterior", false);
        piece(" NUM. INT:", "NumeroInterior", false);
        piece(" COLONIA:", "Colonia", true);
        piece(" LOCALIDAD:", "Localidad", true);
        piece(" MUNICIPIO:", "Municipio", true);
        piece(" ESTADO:", "Estado", true);
        piece(" CP:", "CodigoPostal", false);
        break;
    }
    return text;
}

bool TCartaPorteService::INSDATA_TO_MAP(const TXMLNode& node, TCP_ATRIBUTOS& map, const QString& key)
{
    return complement_attributes::readOne(node, map, key);
}

void TCartaPorteService::setData_from_edit_To_map(TCP_ATRIBUTOS& map, TEditField& edit, const QString& key)
{
    copyEditToMap(map, edit, key);
}
