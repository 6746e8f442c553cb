/*
 * Exercises a database connection against a real database file: how its transaction isolates and
 * waits, what commit, rollback and closing leave behind, and how query rows become lists. The
 * suite copies the database once, so its tests share one file, and whatever one of them commits
 * stays there for the others. Each test opens its own connection, and SET_PROPERTIES ties a query
 * to it before any SQL is set. The last tests cover the error log writer, which is given a path
 * and credentials instead of a connection.
 */
#include "core/base/TCON_DB.h"
#include "core/base/TERRORSDAO.h"
#include "core/base/TIBQ_CONV.h"
#include "platform/base/AppError.h"
#include "support/TestDb.h"
#include <gtest/gtest.h>

namespace {

class ConnectionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { path = TestDb::freshCopy("tcon_db"); }
    static QString path;

    std::unique_ptr<TCON_DB> open() const
    {
        return std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    }
    // Reads the first column of the first row inside the connection's current transaction, so the
    // result includes that connection's own uncommitted work.
    static int count(TCON_DB& conn, const QString& sql)
    {
        db::Query q;
        conn.SET_PROPERTIES(q);
        q.setSQL(sql);
        q.open();
        return q.field(0).asInt();
    }
};
QString ConnectionTest::path;

TEST_F(ConnectionTest, TransactionIsReadCommittedRecordVersionWithWait)
{
    auto conn = open();
    db::Query q;
    conn->SET_PROPERTIES(q);
    q.setSQL("SELECT MON$ISOLATION_MODE, MON$LOCK_TIMEOUT FROM MON$TRANSACTIONS "
             "WHERE MON$TRANSACTION_ID = CURRENT_TRANSACTION");
    q.open();
    EXPECT_EQ(q.field("MON$ISOLATION_MODE").asInt(), 2);  // read committed, record version
    EXPECT_EQ(q.field("MON$LOCK_TIMEOUT").asInt(), -1);   // wait without limit
}

TEST_F(ConnectionTest, TwoConnectionsSeeEachOthersCommitsAtOnce)
{
    auto a = open();
    auto b = open();
    // b reads before the insert and does not commit until the end. Under a snapshot transaction
    // its last count would therefore still be the old one; only read committed gives before + 1.
    const int before = count(*b, "SELECT COUNT(*) FROM ALMACEN");
    db::Query ins;
    a->SET_PROPERTIES(ins);
    ins.setSQL("INSERT INTO ALMACEN (CIA, CLAVE, DESCRIPCION, UBICACION) VALUES (:VCIA, :VCVE, :VDESC, 2)");
    ins.bind("VCIA", 1).bind("VCVE", "VIS").bind("VDESC", "VISIBLE");
    ins.exec();
    EXPECT_EQ(count(*b, "SELECT COUNT(*) FROM ALMACEN"), before);
    TCON_DB::COMMIT(a.get(), false);
    EXPECT_EQ(count(*b, "SELECT COUNT(*) FROM ALMACEN"), before + 1);
    TCON_DB::COMMIT(b.get(), true);
}

TEST_F(ConnectionTest, MissingDatabaseNamesItTwice)
{
    const QString missing = TestDb::runDir() + "/NO_EXISTE.FDB";
    try {
        TCON_DB conn(missing, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        FAIL() << "se esperaba un error de conexión";
    } catch (const AppError& e) {
        const QString text = e.message();
        EXPECT_TRUE(
            text.startsWith("ERROR AL CONECTARSE A:" + missing + " /ERROR AL CONECTAR A LA BD: " + missing + " e:"))
            << text.toStdString();
        EXPECT_GE(text.count(missing), 2);
    }
}

TEST_F(ConnectionTest, CommitWithAndWithoutClosing)
{
    auto conn = open();
    EXPECT_EQ(count(*conn, "SELECT COUNT(*) FROM EMPRESA"), 1);
    TCON_DB::COMMIT(conn.get(), false);
    // An assertion that stops the test, because the next count runs on this connection.
    ASSERT_NE(conn->DB_, nullptr);
    EXPECT_EQ(count(*conn, "SELECT COUNT(*) FROM EMPRESA"), 1);  // still usable
    TCON_DB::COMMIT(conn.get(), true);
    EXPECT_EQ(conn->DB_, nullptr);
    EXPECT_EQ(conn->DBT_, nullptr);
    TCON_DB::ROLLBACK(conn.get());  // a closed connection is left alone
}

TEST_F(ConnectionTest, NullConnectionIsLeftAlone)
{
    TCON_DB::COMMIT(nullptr, true);
    TCON_DB::COMMIT(nullptr, false);
    TCON_DB::ROLLBACK(nullptr);
    TCON_DB::CLOSE_CONN(nullptr);
}

TEST_F(ConnectionTest, RollbackUndoesWork)
{
    auto conn = open();
    db::Query q;
    conn->SET_PROPERTIES(q);
    q.setSQL("DELETE FROM ALMACEN");
    q.exec();
    // Shows that the delete really removed rows. Without it, the final count could be positive
    // with nothing for the rollback to undo.
    EXPECT_GT(q.rowsAffected(), 0);
    TCON_DB::ROLLBACK(conn.get());
    EXPECT_GT(count(*conn, "SELECT COUNT(*) FROM ALMACEN"), 0);
}

TEST_F(ConnectionTest, ListsTrimValuesAndKeepKeysUntrimmed)
{
    auto conn = open();
    db::Query q;
    conn->SET_PROPERTIES(q);
    // The casts keep the blanks around the values, so the checks can tell a trimmed text from an
    // untouched one. The aliases are not in alphabetical order, yet the keys are expected sorted.
    q.setSQL("SELECT CAST(' K1 ' AS VARCHAR(10)) AS CVE, CAST('  Uno ' AS VARCHAR(10)) AS DATO, 1 AS ALFA FROM "
             "RDB$DATABASE UNION ALL SELECT 'K2', 'Dos', 2 FROM RDB$DATABASE");
    q.open();
    const TListMapString rows = TIBQ_CONV::IBQTOLIST(q);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].keys(), (QStringList{"ALFA", "CVE", "DATO"}));
    EXPECT_EQ(rows[1].value("ALFA"), "2");
    EXPECT_EQ(rows[0].value("CVE"), "K1");
    EXPECT_EQ(rows[0].value("DATO"), "Uno");
    EXPECT_EQ(rows[1].value("DATO"), "Dos");

    // The same open query is converted three times, so a conversion must return the first row
    // again even after an earlier one has read to the end.
    const TListMapVariant variants = TIBQ_CONV::IBQTOLIST_VARIANT(q);
    EXPECT_EQ(variants[0].value("DATO").toString(), "  Uno ");

    // The raw key " K1 " stays in LIST_CVE, while the joined LISTA_S entry uses the trimmed "K1".
    const TLIST_DATOS_CVE list = TIBQ_CONV::IBQTOLIST_DATO_CLAVE(q, "CVE", "DATO");
    EXPECT_EQ(list.LIST_CVE, (QStringList{" K1 ", "K2"}));
    EXPECT_EQ(list.LIST_DATO, (QStringList{"Uno", "Dos"}));
    EXPECT_EQ(list.LISTA_S, (QStringList{"K1=Uno", "K2=Dos"}));
}

TEST_F(ConnectionTest, ListsOfNoRowsAndRepeatedColumnNames)
{
    auto conn = open();
    db::Query q;
    conn->SET_PROPERTIES(q);
    q.setSQL("SELECT CLAVE FROM ALMACEN WHERE CIA = :VCIA");
    q.bind("VCIA", -5);
    q.open();
    EXPECT_TRUE(TIBQ_CONV::IBQTOLIST(q).isEmpty());
    const TLIST_DATOS_CVE empty = TIBQ_CONV::IBQTOLIST_DATO_CLAVE(q, "CLAVE", "CLAVE");
    EXPECT_TRUE(empty.LIST_CVE.isEmpty() && empty.LIST_DATO.isEmpty() && empty.LISTA_S.isEmpty());

    // Both columns would land on one map key and one value would be lost, so the conversion
    // raises.
    q.setSQL("SELECT CLAVE, DESCRIPCION AS CLAVE FROM ALMACEN");
    q.open();
    EXPECT_THROW(TIBQ_CONV::IBQTOLIST(q), AppError);
}

TEST_F(ConnectionTest, ErrorRowSurvivesTheCallersRollback)
{
    auto conn = open();
    db::Query q;
    conn->SET_PROPERTIES(q);
    q.setSQL("DELETE FROM ALMACEN");
    q.exec();

    TERROR_BEAN bean;
    bean.FECHA = QDateTime(QDate(2026, 3, 4), QTime(10, 11, 12));
    bean.PVENTA = "CAJA1";
    bean.MODULO = "VENTASD";
    bean.ERROR = "Falló la venta |FOL SAL:15";
    // The error row goes in through the path, not through conn, whose delete is still pending. The
    // rollback below must undo the delete and leave this row.
    TERRORSDAO::INSERT_ERROR(bean, path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    TCON_DB::ROLLBACK(conn.get());

    q.setSQL("SELECT FECHA_ERROR, PVENTA, MODULO, ERROR_DESC FROM LOGS_ERRORS WHERE MODULO = :VMOD");
    q.bind("VMOD", "VENTASD");
    q.open();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.field("FECHA_ERROR").asDateTime(), bean.FECHA);
    EXPECT_EQ(q.field("PVENTA").asString(), "CAJA1");
    EXPECT_EQ(q.field("ERROR_DESC").asString(), bean.ERROR);
}

TEST_F(ConnectionTest, ErrorWriterIsQuietWhenTheDatabaseIsUnreachable)
{
    TERROR_BEAN bean;
    bean.ERROR = "x";
    EXPECT_NO_THROW(
        TERRORSDAO::INSERT_ERROR(bean, TestDb::runDir() + "/NADA.FDB", TestDb::USER_LINE, TestDb::PASSWORD_LINE));
    // A host and port name fails while reaching the server, a different route from the missing
    // local file above.
    EXPECT_NO_THROW(
        TERRORSDAO::INSERT_ERROR(bean, "127.0.0.1/1:/no/hay.fdb", TestDb::USER_LINE, TestDb::PASSWORD_LINE));
}

}  // namespace
