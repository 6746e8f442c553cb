#pragma once
#include "cfdi/records/TCARTAPORTEBEAN.h"
#include "core/base/RowTypes.h"
#include <memory>
#include <optional>

class TCON_DB;
namespace db {
class Query;
}

// The stored complements (FAC_ELEC_CARTAPORTE) on the caller's connection; nothing is committed.
class TCARTAPORTEDAO {
public:
    // The folio's newest row (highest TRX_CP) of the complement type; none when it has no such row.
    static std::optional<TCARTAPORTEBEAN> GET_CP_FROM_FOLSAL(int VFOLIO_SALIDA, qint16 VTYPE_COMPLEMENTO,
                                                             TCON_DB& CONN);
    static std::optional<TCARTAPORTEBEAN> GET_CP_FROM_TRX(int VTRX_CP, TCON_DB& CONN);
    // Writes TRX_CP, FECHAMOD, USUARIO, XML, FOLIO_SALIDA and TYPE_COMPLEMENTO.
    static void INSERT_CP(const TCARTAPORTEBEAN& bean, TCON_DB& CONN);
    static void UPDATE_CP_XML(const TCARTAPORTEBEAN& bean, TCON_DB& CONN);
    // The current row of an open query; none when the result is empty. Nulls read as 0 or "".
    static std::optional<TCARTAPORTEBEAN> SETEAR_DATA_TOBEAN_FROM_IBQ(const db::Query& IBQ);
};

// Vehicles (VEHICULO) for the transport data of a Carta Porte.
class TVEHICULO {
public:
    // An open query on the vehicle's row; the caller owns it.
    static std::unique_ptr<db::Query> GET_VEHICULO_BY_ID(int VID, TCON_DB& CONN);
    // The vehicle's row, column to trimmed text; none when there is no such vehicle.
    static std::optional<TMapString> GET_VEHICULO_BY_ID_TO_LIST(int VID, TCON_DB& CONN);
};

// Employees (EMPLEADO) as the figures of a Carta Porte.
class TEMPLEADODAO {
public:
    static std::unique_ptr<db::Query> GET_EMPLEADO_BY_ID(int VID_EMPLEADO, TCON_DB& CONN);
    static std::optional<TMapString> GET_EMPLEADO_BY_ID_TO_LIST(int VID_EMPLEADO, TCON_DB& CONN);
};
