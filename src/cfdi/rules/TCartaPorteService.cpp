#include "cfdi/rules/TCartaPorteService.h"
#include "cfdi/data/TCARTAPORTEDAO.h"
#include "core/base/TCON_DB.h"
#include "core/base/TUTILS_DB.h"
#include "core/data/TCATALOGOS_SAT.h"

std::optional<TCARTAPORTEBEAN> TCartaPorteService::FIND_CARTAPORTE(const TCARTAPORTEBEAN& row, TCON_DB& conn)
{
    if (row.TRX_CP > 0)
        return TCARTAPORTEDAO::GET_CP_FROM_TRX(row.TRX_CP, conn);
    if (row.FOLIOSALIDA > 0)
        return TCARTAPORTEDAO::GET_CP_FROM_FOLSAL(row.FOLIOSALIDA, conn);
    return std::nullopt;
}

void TCartaPorteService::find_OR_Create_CartaProteDTO(int folioSalida, TCON_DB& conn, qint16 typeComplemento,
                                                      TCARTAPORTEBEAN& row)
{
    row.FOLIOSALIDA = folioSalida;
    if (const auto found = FIND_CARTAPORTE(row, conn))
        row = *found;
    else
        INSERT_AND_GET_CARTAPORTE(row, conn, typeComplemento);
}

void TCartaPorteService::INSERT_AND_GET_CARTAPORTE(TCARTAPORTEBEAN& row, TCON_DB& conn, qint16 typeComplemento)
{
    if (const auto found = FIND_CARTAPORTE(row, conn)) {
        row = *found;
    } else {
        row.XML.clear();
        row.typeComple = typeComplemento;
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
    } else {
        insertNew(row, conn);
    }
    TCON_DB::COMMIT(&conn, false);
}

void TCartaPorteService::insertNew(TCARTAPORTEBEAN& row, TCON_DB& conn)
{
    row.USUARIO = 1;
    row.FECHAMOD = TUTILS_DB::SERVER_DATETIME(conn);
    row.TRX_CP = TUTILS_DB::GET_FOLIO("D", 1, conn);
    TCARTAPORTEDAO::INSERT_CP(row, conn);
}

std::optional<TPROD_SATBEAN> TCartaPorteService::LOAD_DESCRIPCION_FROM_CATALOGOS(const QString& key,
                                                                                const QString& code,
                                                                                TCON_DB& satConn,
                                                                                const QString& filter,
                                                                                const TMapString* source)
{
    struct AddressCatalog {
        const char* key;
        const char* catalog;
        const char* parent;  // the attribute holding the parent code
    };
    static const AddressCatalog kCatalogs[] = {
        {"Estado", "c_Estado", "Pais"},
        {"Municipio", "c_Municipio", "Estado"},
        {"Colonia", "c_Colonia", "CodigoPostal"},
        {"Localidad", "c_Localidad", "Estado"},
    };
    for (const AddressCatalog& c : kCatalogs) {
        if (key != QLatin1String(c.key))
            continue;
        const QString parentCode = source ? source->value(c.parent) : filter;
        return TCATALOGOS_SAT::getDatafromID(c.catalog, code, parentCode, satConn);
    }
    return std::nullopt;
}
