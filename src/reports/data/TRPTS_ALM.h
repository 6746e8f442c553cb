#pragma once
#include "core/base/RowTypes.h"

struct TDATA_GEN;
namespace db {
class Query;
}

// Report queries over the stock.
class TRPTS_ALM {
public:
    // Products with a minimum above 0 and a stock row below it in one of DATOS.ALMACENES,
    // filtered by INDICE_MARCA, INDICE_CALI, INDICE_CLAS (above 0) and INDICES_LINEAS (line ids
    // separated by commas); one row per product and stock value: MATERIAL, NOMBRE, DESCPROD,
    // CAN_MIN, FINAL, DESC_CLASIFICACION, DESC_MARCA, DESC_CALIFICACION.
    static void GET_RPT_MIN(db::Query& VIBQ, const TDATA_GEN& DATOS);
    static TListMapString GET_RPT_MIN_TO_LIST(const TDATA_GEN& DATOS);
};
