/*
 * Marks service places as taken or free, each in a transaction of its own. start shortens the
 * connection's lock wait for its one update and then puts the saved parameters back.
 */
#include "sales/rules/ServicePlaces.h"
#include "core/base/TCON_DB.h"
#include "platform/db/DbError.h"
#include "sales/data/TSERVICIO_DAO.h"

namespace ServicePlaces {

bool start(int place, int folSal, TCON_DB& conn)
{
    QStringList& params = conn.DBT_->params;
    const QStringList saved = params;
    // An earlier lock_timeout is removed first, so that only the one-second value remains.
    params.removeIf([](const QString& p) { return p.startsWith("lock_timeout"); });
    params << "lock_timeout=1";
    TCON_DB::COMMIT(&conn, false);  // the next transaction starts with the time-out
    bool started = false;
    try {
        started = inTransaction(conn, false, [&] { return TSERVICIO_DAO::UPDATE_STATUS_ON(place, folSal, conn, 1); });
    } catch (const db::DbError& e) {
        params = saved;
        // A lock conflict counts as "not free"; other database errors go on to the caller.
        if (!e.isConflict())
            throw;
        return false;
    }
    params = saved;
    return started;
}

void close(int place, TCON_DB& conn)
{
    inTransaction(conn, false, [&] { TSERVICIO_DAO::UPDATE_STATUS_OFF(place, 0, conn); });
}

}  // namespace ServicePlaces
