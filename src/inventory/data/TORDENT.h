#pragma once
#include "inventory/records/TORDENTBEAN.h"
#include <QList>
#include <QMap>
#include <QString>

class TCON_DB;
namespace db {
class Query;
}

// Work orders and their lines. Every operation reads its values and filters from OTBEAN and
// runs in the connection's transaction without committing.
class TORDENT {
public:
    TORDENTBEAN OTBEAN;

    // Orders whose customer and status exist, filtered by customer (CLIENTE 0 or more) and by
    // SOME_STATUS; VORDER_BY is "NUM_ORDENT" or "CLIENTE".
    void LOAD_OT(TCON_DB& CONN, db::Query& IBQ, const QString& VORDER_BY);
    // The lines of order NUM_ORDEN with the responsible employee's name (NOM_EMP), the line
    // status text (DESC_STATUS_OT), DIF (ordered minus made) and DIAS (days since delivery).
    void LOAD_OT_DETAIL(TCON_DB& CONN, db::Query& IBQ);
    // The statement of LOAD_OT_DETAIL, parameter VOT the order number (the screens' line grid).
    static QString DETAIL_SQL();
    // The next line number of an order: 1 for an order without lines.
    static int MAX_CTRL_DETAIL(TCON_DB& CONN, int OT);
    void SAVE_OT(TCON_DB& CONN);
    // Customer, date and status; the customer's own number stays.
    void UPDATE_OT(TCON_DB& CONN);
    // Customer key to number of orders, by customer.
    QMap<int, int> LOAD_OT_GROUP_CLI(TCON_DB& CONN);
    // The orders of SOME_STATUS = IDS (and the current customer filter) with their lines, by
    // customer. OTBEAN keeps SOME_STATUS = IDS and the last order's number.
    QList<TORDENTBEAN> LOAD_OT_AND_DETAIL(TCON_DB& CONN, const QString& IDS);

private:
    // " AND OT.STATUS_GRAL IN (...)" with one bound parameter per key of SOME_STATUS.
    QString statusFilter(QList<int>& keys) const;
};
