#include "core/base/TCON_DB.h"
#include "platform/db/DbError.h"
#include "platform/db/Field.h"
#include "support/TestDb.h"
#include <gtest/gtest.h>

namespace {

class QueryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        path = TestDb::freshCopy("query");
        TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        conn.script().execute(
            "CREATE TABLE T (ID INTEGER, TXT VARCHAR(20), CH CHAR(4), AMT NUMERIC(15,2), PRICE DOUBLE PRECISION, "
            "D DATE, TS TIMESTAMP, NOTE BLOB SUB_TYPE TEXT, BIN BLOB SUB_TYPE 0, FLAG BOOLEAN);\n"
            "SET TERM ^ ;\n"
            "CREATE PROCEDURE DOBLE (A INTEGER, B VARCHAR(10)) RETURNS (R INTEGER, S VARCHAR(20)) AS\n"
            "BEGIN R = A * 2; S = B || ';' || B; END^\n"
            "CREATE PROCEDURE SERIE (N INTEGER) RETURNS (I INTEGER) AS\n"
            "BEGIN I = 1; WHILE (I <= N) DO BEGIN SUSPEND; I = I + 1; END END^\n"
            "SET TERM ; ^\n");
        TCON_DB::COMMIT(&conn, true);
    }
    void SetUp() override { conn = std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE); }
    void TearDown() override { TCON_DB::ROLLBACK(conn.get()); }

    static QString path;
    std::unique_ptr<TCON_DB> conn;
};
QString QueryTest::path;

TEST_F(QueryTest, ValuesOfEveryKindRoundTrip)
{
    const QString longText = QString("Línea con ñ y € y 'comillas'\n").repeated(3000);  // beyond a VARCHAR
    QByteArray binary(70000, '\0');
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = static_cast<char>(i % 251);

    db::Query ins;
    conn->SET_PROPERTIES(ins);
    ins.setSQL("INSERT INTO T (ID, TXT, CH, AMT, PRICE, D, TS, NOTE, BIN, FLAG) "
               "VALUES (:VID, :VTXT, :VCH, :VAMT, :VPRICE, :VD, :VTS, :VNOTE, :VBIN, :VFLAG)");
    ins.bind("VID", 7).bind("vtxt", "O'Brien ñ").bind("VCH", "ab").bind("VAMT", 1234.5).bind("VPRICE", 0.1 + 0.2);
    ins.bind("VD", QDate(2024, 2, 29)).bind("VTS", QDateTime(QDate(2024, 12, 31), QTime(23, 59, 58, 120)));
    ins.bind("VNOTE", longText).bind("VBIN", binary).bind("VFLAG", true);
    ins.exec();
    EXPECT_EQ(ins.rowsAffected(), 1);

    db::Query q;
    conn->SET_PROPERTIES(q);
    q.setSQL("SELECT * FROM T WHERE ID = :VID AND TXT = :VTXT");
    q.bind("VID", "7").bind("VTXT", "O'Brien ñ");  // text converts to the column's type
    q.open();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.field("txt").asString(), "O'Brien ñ");
    EXPECT_EQ(q.field("CH").asString(), "ab  ");
    EXPECT_DOUBLE_EQ(q.field("AMT").asDouble(), 1234.5);
    EXPECT_EQ(q.field("AMT").asString(), "1234.5");
    EXPECT_DOUBLE_EQ(q.field("PRICE").asDouble(), 0.1 + 0.2);
    EXPECT_EQ(q.field("D").asDate(), QDate(2024, 2, 29));
    EXPECT_EQ(q.field("D").asString(), "29/02/2024");
    EXPECT_EQ(q.field("TS").asDateTime(), QDateTime(QDate(2024, 12, 31), QTime(23, 59, 58, 120)));
    EXPECT_EQ(q.field("NOTE").asString(), longText);
    EXPECT_EQ(q.field("BIN").asBytes(), binary);
    EXPECT_TRUE(q.field("FLAG").asBool());
}

TEST(DisplayText, DatesAndTimestampsReadAsTheirPatterns)
{
    const struct {
        QVariant value;
        const char* text;
    } cases[] = {{QDate(2024, 2, 29), "29/02/2024"},
                 {QDate(5, 3, 1), "01/03/0005"},
                 {QDate(9999, 12, 31), "31/12/9999"},
                 {QDate(10000, 1, 2), "02/01/10000"},
                 {QDate(), ""},
                 {QDateTime(QDate(2026, 1, 5), QTime(0, 0)), "05/01/2026"},
                 {QDateTime(QDate(2026, 1, 5), QTime(8, 3, 7, 450)), "05/01/2026 08:03:07"},
                 {QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999)), "31/12/2026 23:59:59"},
                 {QDateTime(QDate(2026, 7, 1), QTime(0, 0, 1)), "01/07/2026 00:00:01"}};
    for (const auto& c : cases)
        EXPECT_EQ(db::displayText(c.value), c.text) << c.text;
}

TEST_F(QueryTest, NullsBindAndReadAsEmpty)
{
    db::Query q;
    conn->SET_PROPERTIES(q);
    q.setSQL("INSERT INTO T (ID, TXT, D, AMT) VALUES (:VID, :VTXT, :VD, :VAMT)");
    q.bind("VID", 8).bindNull("VTXT").bind("VD", QDate()).bindNull("VAMT");
    q.exec();
    q.setSQL("SELECT TXT, D, AMT FROM T WHERE ID = 8 AND TXT IS NULL AND D IS NULL");
    q.open();
    ASSERT_FALSE(q.eof());
    EXPECT_TRUE(q.field("TXT").isNull());
    EXPECT_EQ(q.field("TXT").asString(), "");
    EXPECT_EQ(q.field("AMT").asDouble(), 0.0);
    EXPECT_FALSE(q.field("D").asDate().isValid());
}

TEST_F(QueryTest, RowsCanBeWalkedAgain)
{
    db::StoredProc serie(conn->DB_.get(), conn->DBT_.get(), "SERIE");
    serie.bind("N", 5).open();
    db::Query& q = serie.query();
    int sum = 0;
    for (; !q.eof(); q.next())
        sum += q.field("I").asInt();
    EXPECT_EQ(sum, 15);
    q.first();
    EXPECT_EQ(q.field(0).asInt(), 1);
    q.last();
    EXPECT_EQ(q.recordCount(), 5);
    EXPECT_EQ(q.field(0).asInt(), 5);
}

TEST_F(QueryTest, StoredProcedureOutputsByPositionAndName)
{
    db::StoredProc sp = conn->storedProc("DOBLE");
    sp.bind("A", 21).bind("B", "x");
    sp.execProc();
    EXPECT_EQ(sp.output(0).asInt(), 42);
    EXPECT_EQ(sp.output("S").asString(), "x;x");
    EXPECT_THROW(conn->storedProc("DOBLE").bind("NO_EXISTE", 1).execProc(), db::DbError);
}

TEST_F(QueryTest, ErrorsCarryTheServersText)
{
    db::Query q;
    conn->SET_PROPERTIES(q);
    q.setSQL("INSERT INTO T (ID, TXT) VALUES (:VID, :VTXT)");
    q.bind("VID", 1).bind("VTXT", QString(21, 'x'));
    try {
        q.exec();
        FAIL();
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.message().contains("truncation")) << e.message().toStdString();
    }
    EXPECT_THROW(q.bind("VNADA", 1), db::DbError);
    q.setSQL("SELECT NO_COLUMN FROM T");
    EXPECT_THROW(q.open(), db::DbError);
}

// The failures a unit of work may simply run again, as the engine reports them, and one it may not.
TEST_F(QueryTest, ConflictsAreTheFailuresWorthRunningAgain)
{
    const struct {
        const char* sql;
        bool conflict;
    } cases[] = {
        // An update of a record no longer there to fetch, as an update that waited may meet it.
        {"EXECUTE BLOCK AS DECLARE C CURSOR FOR (SELECT ID FROM T); "
         "BEGIN OPEN C; UPDATE T SET TXT = 'x' WHERE CURRENT OF C; CLOSE C; END",
         true},
        {"INSERT INTO T (ID, TXT) VALUES (1, 'demasiado largo para veinte')", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        db::Query q;
        conn->SET_PROPERTIES(q);
        q.setSQL(c.sql);
        try {
            q.exec();
            ADD_FAILURE() << "no error";
        } catch (const db::DbError& e) {
            EXPECT_EQ(e.isConflict(), c.conflict) << e.message().toStdString();
        }
    }
}

TEST_F(QueryTest, CommitClosesOpenResults)
{
    db::Query q;
    conn->SET_PROPERTIES(q);
    q.setSQL("SELECT CIA FROM EMPRESA");
    q.open();
    EXPECT_TRUE(q.active());
    TCON_DB::COMMIT(conn.get(), false);
    EXPECT_FALSE(q.active());
    q.open();  // prepared statement survives the commit
    EXPECT_EQ(q.field(0).asInt(), 1);
}

}  // namespace
