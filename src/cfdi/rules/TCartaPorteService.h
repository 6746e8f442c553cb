#pragma once
#include "cfdi/records/TCARTAPORTEBEAN.h"
#include "core/base/RowTypes.h"
#include "core/records/TPROD_SATBEAN.h"
#include <optional>

class TCON_DB;

// The stored complements of documents (Carta Porte, Comercio Exterior): every other part of
// the program reaches FAC_ELEC_CARTAPORTE through these operations.
class TCartaPorteService {
public:
    // By TRX_CP when it is above 0, else the newest row of FOLIOSALIDA when that is above 0; else none.
    static std::optional<TCARTAPORTEBEAN> FIND_CARTAPORTE(const TCARTAPORTEBEAN& row, TCON_DB& conn);
    // The stored complement of the exit folio in row, created empty with the type when there is none.
    static void find_OR_Create_CartaProteDTO(int folioSalida, TCON_DB& conn, qint16 typeComplemento,
                                             TCARTAPORTEBEAN& row);
    // The stored row when there is one; else row becomes a new empty complement of the type
    // (user 1, the server's date-time, TRX_CP from counter "D") and is inserted. Commits.
    static void INSERT_AND_GET_CARTAPORTE(TCARTAPORTEBEAN& row, TCON_DB& conn, qint16 typeComplemento);
    // Saves row's XML into the stored row it finds (row takes that row's TRX_CP); else inserts
    // row as a new complement with its XML, exit folio and type. Commits.
    static void INSERT_UPDATE_CARTAPORTE(TCARTAPORTEBEAN& row, TCON_DB& conn);

    // The SAT value of an address code: key "Estado", "Municipio", "Colonia" or "Localidad" names
    // its catalog; the filter is the parent code (state, or postal code for a neighbourhood),
    // read from source under the parent's attribute when source is given. None when the key
    // has no catalog or the code is not in it. Reads only.
    static std::optional<TPROD_SATBEAN> LOAD_DESCRIPCION_FROM_CATALOGOS(const QString& key, const QString& code,
                                                                        TCON_DB& satConn, const QString& filter,
                                                                        const TMapString* source = nullptr);

private:
    static void insertNew(TCARTAPORTEBEAN& row, TCON_DB& conn);
};
