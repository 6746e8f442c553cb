#pragma once
#include "core/base/RowTypes.h"

class TCON_DB;
namespace db {
class Query;
}

// The rows of a sales-by-customer screen in TREPORTVENTASXUTILIDAD, under the screen's key.
// Nothing here commits.
class TVxClienteDao {
public:
    static void delId(int id, TCON_DB& CONN);
    // One row per map, in the list's order; keys a map lacks are stored as empty text (NULL in
    // the numeric columns); FOLIOSERIE is "SERIE - FOLIO".
    static void listDataToIbq(int idTrx, const TListMapString& dataList, TCON_DB& CONN);
    // The key's rows in the order they were stored: FECHA_V, FOLIOSERIE, NOMBRE_CLIENTE, OBS_CLI,
    // LIM_IMPORTE_CREDITO, CP, T_TOTAL, NUM_VENTAS, PROM_VENTAS, TOTAL_COMPRA, UTILIDAD,
    // NUM_PREVENTAS, PORC_EV.
    static void loadId(int id, TCON_DB& CONN, db::Query& IBQ_);
};
