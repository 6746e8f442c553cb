/*
 * Runs single statements on a test database. execCommitted() and readCommitted() open a connection
 * for the one call and commit at its end, but while a ReadsOnOneConnection is in scope, reads of
 * its database go through the connection it holds. The last two functions plant triggers that make
 * inserts meet a failure or a rival row.
 */
#include "support/TestSql.h"
#include "core/base/TCON_DB.h"
#include "support/TestDb.h"

namespace {

// The innermost such object alive, or null. Each one restores its predecessor when it goes, so
// they must end in the reverse order of their construction.
ReadsOnOneConnection* sharedReads = nullptr;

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
    const bool shared = sharedReads && sharedReads->database_ == database;
    std::unique_ptr<TCON_DB> own;
    if (!shared)
        own = std::make_unique<TCON_DB>(database, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    TCON_DB& conn = shared ? *sharedReads->conn_ : *own;
    QVariant value;
    {
        // The block ends the query before its transaction is committed.
        db::Query q;
        prepare(q, conn, sql, params);
        q.open();
        value = q.eof() ? QVariant() : q.field(0).value();
    }
    // A shared connection is committed too, so that the next read sees what others have committed
    // since.
    TCON_DB::COMMIT(&conn, !shared);
    return value;
}

ReadsOnOneConnection::ReadsOnOneConnection(const QString& database)
        : database_(database), conn_(std::make_unique<TCON_DB>(database, TestDb::USER_LINE, TestDb::PASSWORD_LINE)),
          outer_(sharedReads)
{
    sharedReads = this;
}

ReadsOnOneConnection::~ReadsOnOneConnection()
{
    sharedReads = outer_;
    TCON_DB::COMMIT(conn_.get(), true);
}

void failFirstStampStore(const QString& database)
{
    execCommitted(database, "CREATE GENERATOR G_FALLA_UNA_VEZ");
    execCommitted(database, "CREATE EXCEPTION E_FALLA_PRUEBA 'FALLA DE PRUEBA'");
    // A generator's step survives a rollback: the first insert gets 1 and fails, and a retry gets
    // 2 and passes.
    execCommitted(database, "CREATE TRIGGER FAC_ELEC_DATOS_FALLA FOR FAC_ELEC_DATOS BEFORE INSERT AS BEGIN "
                            "IF (GEN_ID(G_FALLA_UNA_VEZ, 1) = 1) THEN EXCEPTION E_FALLA_PRUEBA; END");
}

void olderBuildTakesEntryFolios(const QString& database, int count)
{
    execCommitted(database, "CREATE TABLE FOLIOS_VIEJA (QUEDAN INTEGER)");
    execCommitted(database, "INSERT INTO FOLIOS_VIEJA (QUEDAN) VALUES (:N)", {{"N", count}});
    // The autonomous transaction commits a rival row with the same series and folio before the
    // insert goes on; its 'VIEJA' supplier keeps the trigger from acting on that row again. With a
    // count of 2, two inserts meet a rival; the third updates no row, so ROW_COUNT is 0 and none
    // is added.
    execCommitted(database,
                  "CREATE TRIGGER DEUDAS_VIEJA FOR DEUDAS BEFORE INSERT AS BEGIN "
                  "IF (NEW.ID_PROV <> 'VIEJA') THEN IN AUTONOMOUS TRANSACTION DO BEGIN "
                  "UPDATE FOLIOS_VIEJA SET QUEDAN = QUEDAN - 1 WHERE QUEDAN > 0; "
                  "IF (ROW_COUNT > 0) THEN INSERT INTO DEUDAS (CIA, ID_PROV, FACTURA, STATUS, SERIE, FOLIO_ENTRADA) "
                  "VALUES (1, 'VIEJA', 'V-' || NEW.FOLIO_ENTRADA, 0, NEW.SERIE, NEW.FOLIO_ENTRADA); END END");
}
