#include "support/TestSql.h"
#include "core/base/TCON_DB.h"
#include "support/TestDb.h"

namespace {

void prepare(db::Query& q, TCON_DB& conn, const QString& sql, const QVariantMap& params)
{
    conn.SET_PROPERTIES(q);
    q.setSQL(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.bind(it.key(), it.value());
}

}  // namespace

void execSql(TCON_DB& conn, const QString& sql, const QVariantMap& params)
{
    db::Query q;
    prepare(q, conn, sql, params);
    q.exec();
}

void execCommitted(const QString& database, const QString& sql, const QVariantMap& params)
{
    TCON_DB conn(database, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    execSql(conn, sql, params);
    TCON_DB::COMMIT(&conn, true);
}

QVariant readCommitted(const QString& database, const QString& sql, const QVariantMap& params)
{
    TCON_DB conn(database, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    db::Query q;
    prepare(q, conn, sql, params);
    q.open();
    const QVariant value = q.eof() ? QVariant() : q.field(0).value();
    TCON_DB::COMMIT(&conn, true);
    return value;
}
