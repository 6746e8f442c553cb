/*
 * Checks that prepared statements are reused between queries of one attachment, and that reuse
 * never shows through as an old schema, a shared cursor or a different error. The suite makes one
 * database copy and each test opens its own attachment to it, so cached statements start from
 * nothing in each test while schema changes stay for the tests that follow. Tests run queries
 * through texts(), which returns rows as text, and count what the server holds with prepared().
 */
#include "core/base/TCON_DB.h"
#include "platform/db/DbError.h"
#include "support/TestDb.h"
#include <gtest/gtest.h>

// Statements stay prepared per attachment for the next query of the same text.
namespace {

class StatementCacheTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        path = TestDb::freshCopy("statement_cache");
        TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        conn.script().execute("CREATE TABLE C (ID INTEGER NOT NULL PRIMARY KEY, TXT VARCHAR(20));\n"
                              "INSERT INTO C VALUES (1, 'uno');\nINSERT INTO C VALUES (2, 'dos');\n");
        // The table and its rows have to be committed here, because the tests read them from other
        // attachments.
        TCON_DB::COMMIT(&conn, true);
    }
    void SetUp() override { conn = std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE); }
    // Ends whatever transaction a test left open, also when an assertion cut it short.
    void TearDown() override { TCON_DB::ROLLBACK(conn.get()); }

    // Statements of that text the server holds prepared for this attachment.
    int prepared(const QString& text)
    {
        TCON_DB::COMMIT(conn.get(), false);  // a new transaction sees a new monitoring snapshot
        db::Query q;
        conn->SET_PROPERTIES(q);
        q.setSQL("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION "
                 "AND MON$SQL_TEXT = :VTEXT");
        // The comparison is with the text as the server received it, so callers pass question
        // marks in place of named parameters. The counting query has a different text and does not
        // count itself.
        q.bind("VTEXT", text);
        q.open();
        const int n = q.field(0).asInt();
        TCON_DB::COMMIT(conn.get(), false);
        return n;
    }
    // Returns one "NAME=value" entry per column, row after row. Including the names makes a column
    // added or dropped visible, and a null shows as a name with nothing after the sign. The query
    // is local, so it has let go of its statement by the time this returns.
    QStringList texts(const QString& sql, const QVariantMap& params = {})
    {
        db::Query q;
        conn->SET_PROPERTIES(q);
        q.setSQL(sql);
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            q.bind(it.key(), it.value());
        QStringList out;
        for (q.open(); !q.eof(); q.next())
            for (int i = 0; i < q.fieldCount(); ++i)
                out << q.fieldName(i) + "=" + q.field(i).asString();
        return out;
    }

    static QString path;
    std::unique_ptr<TCON_DB> conn;
};
QString StatementCacheTest::path;

TEST_F(StatementCacheTest, OneStatementServesEveryQueryOfItsTextAcrossTransactions)
{
    const QString sent = "SELECT TXT FROM C WHERE ID = ?";
    for (int round = 0; round < 4; ++round) {
        // The rounds bind 1, 2, 1, 2 and expect uno, dos, uno, dos: a reused statement must take
        // the new value and not repeat its earlier row.
        EXPECT_EQ(texts("SELECT TXT FROM C WHERE ID = :VID", {{"VID", 1 + round % 2}}),
                  QStringList{round % 2 ? "TXT=dos" : "TXT=uno"});
        TCON_DB::COMMIT(conn.get(), false);
    }
    // Four runs in four transactions leave one statement, not four.
    EXPECT_EQ(prepared(sent), 1);

    // Two queries of one text at once each get a statement: an open cursor is never shared.
    db::Query outer, inner;
    conn->SET_PROPERTIES(outer);
    conn->SET_PROPERTIES(inner);
    outer.setSQL("SELECT ID FROM C ORDER BY ID");
    inner.setSQL("SELECT ID FROM C ORDER BY ID");
    QStringList pairs;
    for (outer.open(); !outer.eof(); outer.next())
        for (inner.open(); !inner.eof(); inner.next())
            pairs << outer.field(0).asString() + inner.field(0).asString();
    // With a shared cursor the inner loop would use up the rows of the outer one, and the pairs
    // starting with 2 would be lost.
    EXPECT_EQ(pairs, (QStringList{"11", "12", "21", "22"}));
}

TEST_F(StatementCacheTest, SchemaChangesAndReconnectionsNeverServeAStaleStatement)
{
    EXPECT_EQ(texts("SELECT * FROM C WHERE ID = 1"), (QStringList{"ID=1", "TXT=uno"}));
    TCON_DB::COMMIT(conn.get(), false);
    conn->script().execute("ALTER TABLE C ADD EXTRA INTEGER;");
    // A statement kept from the first query would still describe two columns and miss EXTRA.
    EXPECT_EQ(texts("SELECT * FROM C WHERE ID = 1"), (QStringList{"ID=1", "TXT=uno", "EXTRA="}));
    TCON_DB::COMMIT(conn.get(), false);

    // The column is dropped through an ordinary query this time, since a change made that way must
    // discard kept statements just as a script does. It also returns C to two columns for the next
    // test.
    db::Query ddl;
    conn->SET_PROPERTIES(ddl);
    ddl.setSQL("ALTER TABLE C DROP EXTRA");
    ddl.exec();
    TCON_DB::COMMIT(conn.get(), false);
    EXPECT_EQ(texts("SELECT * FROM C WHERE ID = 1"), (QStringList{"ID=1", "TXT=uno"}));

    // A query that outlives its attachment prepares again on the next one.
    db::Query q;
    conn->SET_PROPERTIES(q);
    q.setSQL("SELECT TXT FROM C WHERE ID = :VID");
    q.bind("VID", 2).open();
    conn->DB_->disconnect();
    conn->DB_->connect();
    q.bind("VID", 2).open();
    EXPECT_EQ(q.field(0).asString(), "dos");
    // The count covers the new attachment alone, so it shows that the statement was prepared there
    // again, and once.
    EXPECT_EQ(prepared("SELECT TXT FROM C WHERE ID = ?"), 1);
}

// A statement a query still held, or one prepared while a schema change was not yet committed,
// describes the schema before the change: it is freed, never kept for the next query.
TEST_F(StatementCacheTest, AStatementPreparedBeforeASchemaChangeIsNotKeptAfterIt)
{
    // This test leaves HELD and PENDING in C, so tests that expect the original columns have to
    // run before it.
    const QString all = "SELECT * FROM C WHERE ID = 2";
    {
        // The block keeps this query alive across the change and destroys it before the next query
        // of the same text, which is the moment when its statement could wrongly be kept.
        db::Query held;
        conn->SET_PROPERTIES(held);
        held.setSQL(all);
        held.open();
        TCON_DB::COMMIT(conn.get(), false);
        conn->script().execute("ALTER TABLE C ADD HELD INTEGER;");
    }
    EXPECT_EQ(texts(all), (QStringList{"ID=2", "TXT=dos", "HELD="}));
    TCON_DB::COMMIT(conn.get(), false);

    db::Query ddl;
    conn->SET_PROPERTIES(ddl);
    ddl.setSQL("ALTER TABLE C ADD PENDING INTEGER");
    ddl.exec();
    texts(all);  // prepared before the change is committed
    TCON_DB::COMMIT(conn.get(), false);
    EXPECT_EQ(texts(all), (QStringList{"ID=2", "TXT=dos", "HELD=", "PENDING="}));
    TCON_DB::COMMIT(conn.get(), false);
}

TEST_F(StatementCacheTest, AProcedureChangedByAScriptIsCalledAsItNowStands)
{
    auto define = [&](const QString& header, const QString& body) {
        // The terminator is switched to ^ so that the semicolons inside the body do not end the
        // statement, and is then put back.
        conn->script().execute("SET TERM ^;\nCREATE OR ALTER PROCEDURE P_CACHE " + header + " RETURNS (R INTEGER) AS BEGIN "
                               + body + " END^\nSET TERM ;^\n");
    };
    auto call = [&](const QVariantMap& inputs) {
        db::StoredProc p = conn->storedProc("P_CACHE");
        for (auto it = inputs.cbegin(); it != inputs.cend(); ++it)
            p.bind(it.key(), it.value());
        p.execProc();
        // The output is read before the commit and before the procedure object goes away.
        const int r = p.output("R").asInt();
        TCON_DB::COMMIT(conn.get(), false);
        return r;
    };
    define("(A INTEGER)", "R = A;");
    {
        db::StoredProc held = conn->storedProc("P_CACHE");
        held.bind("A", 5).execProc();
        EXPECT_EQ(held.output("R").asInt(), 5);
        TCON_DB::COMMIT(conn.get(), false);
        // Redefined while the earlier call still holds its statement. The next call must give 5 *
        // 10 = 50; the old body would give 5.
        define("(A INTEGER)", "R = A * 10;");
    }
    EXPECT_EQ(call({{"A", 5}}), 50);
    // Here the number of inputs changes too, so a kept description would have no place for B.
    define("(A INTEGER, B INTEGER)", "R = A + B;");
    EXPECT_EQ(call({{"A", 5}, {"B", 2}}), 7);
}

TEST_F(StatementCacheTest, AKeptStatementFailsWithTheSameTextsAsANewOne)
{
    auto failure = [&](const QString& sql, bool paramCheck) {
        db::Query q;
        conn->SET_PROPERTIES(q);
        q.setParamCheck(paramCheck);
        q.setSQL(sql);
        try {
            if (paramCheck)
                q.bind("VID", 1);
            q.exec();
        } catch (const db::DbError& e) {
            // Clears the failed transaction so that the next attempt starts from the same state
            // and its message can be compared.
            TCON_DB::ROLLBACK(conn.get());
            return e.message();
        }
        return QString("sin error");
    };
    // Key 1 has been in the table since the suite was set up, so each attempt breaks the primary
    // key.
    const QString duplicate = "INSERT INTO C (ID, TXT) VALUES (:VID, 'otra')";
    const QString first = failure(duplicate, true);
    EXPECT_TRUE(first.contains("violation of PRIMARY or UNIQUE KEY")) << first.toStdString();
    EXPECT_EQ(failure(duplicate, true), first);
    // The same text sent with its marks unparsed has a parameter nobody binds.
    EXPECT_EQ(failure("INSERT INTO C (ID, TXT) VALUES (?, 'otra')", false),
              "El número de parámetros no coincide con la sentencia");
    // Repeated on purpose: the first failure must not leave the kept statement in a state that
    // changes the second.
    EXPECT_EQ(failure("INSERT INTO C (ID, TXT) VALUES (?, 'otra')", false),
              "El número de parámetros no coincide con la sentencia");
}

}  // namespace
