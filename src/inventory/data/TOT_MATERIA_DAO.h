#pragma once
#include "inventory/records/TORDENTBEAN.h"

class TCON_DB;
namespace db {
class Query;
}

// Raw material assigned to work-order lines; runs in the connection's transaction, never commits.
class TOT_MATERIA_DAO {
public:
    // Stores the record with FECHA_ASIG NULL whatever it holds.
    static void INSERT_OT_MATERIA(const TOT_MATERIA_BEAN& OT_MATERIA, TCON_DB& CONN);
    // The next material line of an order: 1 when it has none. Material lines are numbered
    // across the whole order, not per order line, because a line's stock exit is known only by
    // the order number and the material line.
    static int GET_CTRL(int VFOLIO_OT, TCON_DB& CONN);
    static void LOAD_DETAIL_OT_MATERIA(int VFOLIO_OT, int VCTRL_OT, db::Query& VIBQ, TCON_DB& CONN);
    // True when the order line held that material line.
    static bool DEL_ITEM(int VFOLIO_OT, int VCTRL_OT, int CTRL_ITEM, TCON_DB& CONN);
};
