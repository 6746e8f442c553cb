/*
 * Writes a document inside a savepoint, lets an installed gate function judge it and then takes
 * the write back, on success as on failure. The gate is a single process-wide function, empty
 * until set is called, and while it is empty trial returns without touching the database.
 */
#include "sales/rules/SaleCfdiGate.h"
#include "cfdi/data/LayoutComputedValues.h"
#include "core/base/TCON_DB.h"
#include "platform/db/Conflicts.h"
#include "platform/db/LockTimeout.h"
#include "platform/db/Query.h"
#include "sales/records/TVENTAGRAL.h"

namespace salecfdigate {

namespace {

Gate& gate()
{
    static Gate installed;
    return installed;
}

void statement(TCON_DB& conn, const char* sql)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL(sql);
    q.exec();
}

// Everything the trial wrote goes; the caller's work before it stays, unless the transaction
// itself cannot go on.
void undo(TCON_DB& conn)
{
    try {
        statement(conn, "ROLLBACK TO SAVEPOINT CFDI_TRIAL");
        // Rolling back to a savepoint leaves the savepoint itself in place, so it is released
        // separately.
        statement(conn, "RELEASE SAVEPOINT CFDI_TRIAL ONLY");
    } catch (const std::exception&) {
        try {
            TCON_DB::ROLLBACK(&conn);
        } catch (const std::exception&) {
        }
    }
}

}  // namespace

void set(Gate installed) { gate() = std::move(installed); }

int trialFolio(TCON_DB& conn)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("SELECT CURRENT_TRANSACTION FROM RDB$DATABASE");
    q.open();
    // The result lies between -1 and -2000000000, which fits an int: transaction 2000000005 gives
    // -6.
    return -static_cast<int>(1 + q.field(0).asInt64() % 2000000000);
}

void trial(int tipoDoc, TCON_DB& conn, int lockSeconds, const std::function<TVENTAGRAL()>& write)
{
    if (!gate() || LayoutComputedValues::tipoDeComprobante(tipoDoc).isEmpty())
        return;
    const db::LockTimeout lockTimeout(*conn.DBT_, lockSeconds);
    statement(conn, "SAVEPOINT CFDI_TRIAL");
    try {
        // write runs first, as the gate's argument, so its failures are undone by the same
        // handler.
        gate()(write(), conn);
    } catch (const std::exception& e) {
        undo(conn);
        // A conflict with another workstation is said in Spanish.
        db::raiseInSpanish(QString(), e);
    }
    undo(conn);
}

}  // namespace salecfdigate
