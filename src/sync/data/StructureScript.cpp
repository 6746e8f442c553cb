#include "sync/data/StructureScript.h"
#include "core/base/TCON_DB.h"
#include "core/base/TUTILS_DB.h"
#include "platform/base/AppError.h"

bool StructureScript::recorded(int trxdll, TCON_DB& conn)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("SELECT COUNT(*) FROM DDL_APLICADO WHERE TRXDLL = :VTRX");
    q.bind("VTRX", trxdll);
    q.open();
    const bool found = q.field(0).asInt() > 0;
    q.close();
    return found;
}

void StructureScript::forget(int trxdll, TCON_DB& conn)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("DELETE FROM DDL_APLICADO WHERE TRXDLL = :VTRX");
    q.bind("VTRX", trxdll);
    q.exec();
    TCON_DB::COMMIT(&conn, false);
}

StructureScript::Outcome StructureScript::apply(int trxdll, const QString& script, TCON_DB& conn)
{
    if (recorded(trxdll, conn))
        return Outcome::AlreadyApplied;
    // The record goes first: another workstation's record of the same script makes this one
    // wait until that transaction ends.
    try {
        db::Query q;
        conn.SET_PROPERTIES(q);
        q.setSQL("INSERT INTO DDL_APLICADO (TRXDLL) VALUES (:VTRX)");
        q.bind("VTRX", trxdll);
        q.exec();
    } catch (const std::exception&) {
        TCON_DB::ROLLBACK(&conn);
        if (recorded(trxdll, conn))
            return Outcome::AlreadyApplied;
        throw;
    }
    bool partlyCommitted = false;
    try {
        bool pendingDefinitions = false;
        for (const QString& statement : db::Script::split(script)) {
            const bool definition = TUTILS_DB::IS_DATA_DEFINITION(statement);
            if (!definition && pendingDefinitions) {
                TCON_DB::COMMIT(&conn, false);
                partlyCommitted = true;
            }
            pendingDefinitions = definition;
            db::Query q;
            conn.SET_PROPERTIES(q);
            q.setParamCheck(false);
            q.setSQL(statement);
            q.exec();
            q.close();
        }
        TCON_DB::COMMIT(&conn, false);
        return Outcome::Applied;
    } catch (const std::exception& e) {
        const QString message = "ERROR:" + errorText(e);
        TCON_DB::ROLLBACK(&conn);
        // What was committed before the failure stays; the script is not recorded as applied.
        if (partlyCommitted)
            forget(trxdll, conn);
        throw AppError(message);
    }
}
