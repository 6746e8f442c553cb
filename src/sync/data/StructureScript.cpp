#include "sync/data/StructureScript.h"
#include "core/base/TCON_DB.h"
#include "core/base/TUTILS_DB.h"
#include "platform/base/AppError.h"

namespace {

// The script's statements in the transactions they run in: a data statement that follows
// definitions starts a new one, since the engine cannot use a definition before its commit.
QList<QStringList> transactionsOf(const QString& script)
{
    QList<QStringList> transactions{{}};
    bool pendingDefinitions = false;
    for (const QString& statement : db::Script::split(script)) {
        const bool definition = TUTILS_DB::IS_DATA_DEFINITION(statement);
        if (!definition && pendingDefinitions)
            transactions.append(QStringList{});
        pendingDefinitions = definition;
        transactions.last() << statement;
    }
    return transactions;
}

void run(const QString& statement, TCON_DB& conn)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setParamCheck(false);
    q.setSQL(statement);
    q.exec();
    q.close();
}

}  // namespace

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

// Records the script in the current transaction; false when another workstation recorded it
// meanwhile (its record makes this one wait until that transaction ends).
bool StructureScript::record(int trxdll, TCON_DB& conn)
{
    try {
        db::Query q;
        conn.SET_PROPERTIES(q);
        q.setSQL("INSERT INTO DDL_APLICADO (TRXDLL) VALUES (:VTRX)");
        q.bind("VTRX", trxdll);
        q.exec();
        return true;
    } catch (const std::exception&) {
        TCON_DB::ROLLBACK(&conn);
        if (recorded(trxdll, conn))
            return false;
        throw;
    }
}

StructureScript::Outcome StructureScript::apply(int trxdll, const QString& script, TCON_DB& conn)
{
    if (recorded(trxdll, conn))
        return Outcome::AlreadyApplied;
    const QList<QStringList> transactions = transactionsOf(script);
    try {
        for (qsizetype t = 0; t < transactions.size(); ++t) {
            // The record goes into the transaction that ends the script, first, so that it is
            // committed with the script's last statements and never before them.
            if (t == transactions.size() - 1 && !record(trxdll, conn))
                return Outcome::AlreadyApplied;
            for (const QString& statement : transactions[t])
                run(statement, conn);
            TCON_DB::COMMIT(&conn, false);
        }
        return Outcome::Applied;
    } catch (const std::exception& e) {
        const QString message = "ERROR:" + errorText(e);
        // What an earlier transaction of the script committed stays; the script is not recorded.
        TCON_DB::ROLLBACK(&conn);
        throw AppError(message);
    }
}
