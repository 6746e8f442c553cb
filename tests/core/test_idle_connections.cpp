#include "core/base/IdleConnections.h"
#include "support/TestChild.h"
#include "support/TestDb.h"
#include "support/TestServer.h"
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

// Connections kept open between operations: handed out again only clean, never when broken.
namespace {

class IdleConnectionsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { path = TestDb::freshCopy("idle_connections"); }
    void TearDown() override { IdleConnections::closeAll(); }

    static std::unique_ptr<TCON_DB> take() { return IdleConnections::take(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE); }
    static int attachments()
    {
        TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        db::Query q;
        conn.SET_PROPERTIES(q);
        q.setSQL("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                 "AND MON$SYSTEM_FLAG = 0");
        q.open();
        return q.field(0).asInt();
    }
    static void touch(TCON_DB& conn)
    {
        db::Query q;
        conn.SET_PROPERTIES(q);
        q.setSQL("SELECT 1 FROM RDB$DATABASE");
        q.open();
    }

    static QString path;
};
QString IdleConnectionsTest::path;

TEST_F(IdleConnectionsTest, ACleanConnectionIsHandedOutAgainAndOnlyTwoAreKept)
{
    std::unique_ptr<TCON_DB> first = take();
    TCON_DB* const kept = first.get();
    IdleConnections::give(std::move(first));
    EXPECT_EQ(take().get(), kept);  // handed back out, then closed as this unique_ptr goes

    std::unique_ptr<TCON_DB> a = take(), b = take(), c = take();
    IdleConnections::give(std::move(a));
    IdleConnections::give(std::move(b));
    IdleConnections::give(std::move(c));
    EXPECT_EQ(IdleConnections::count(), IdleConnections::kPerDatabase);
    EXPECT_EQ(attachments(), IdleConnections::kPerDatabase);
    IdleConnections::closeAll();
    EXPECT_EQ(attachments(), 0);
}

TEST_F(IdleConnectionsTest, AConnectionWithWorkOpenOrBrokenIsClosedNotKept)
{
    std::unique_ptr<TCON_DB> open = take();
    touch(*open);  // its transaction is still running
    IdleConnections::give(std::move(open));
    EXPECT_EQ(IdleConnections::count(), 0);

    std::unique_ptr<TCON_DB> detached = take();
    detached->DB_->disconnect();
    IdleConnections::give(std::move(detached));
    EXPECT_EQ(IdleConnections::count(), 0);

    // An operation that leaves by a failure closes its connection; one that ends keeps it with
    // the transaction parameters it was handed.
    try {
        KeptConnection conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        touch(*conn);
        throw std::runtime_error("falla");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(IdleConnections::count(), 0);
    EXPECT_EQ(attachments(), 0);
    {
        KeptConnection conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        const QStringList params = conn->DBT_->params;
        conn->DBT_->params << "lock_timeout=1";
        touch(*conn);
        TCON_DB::COMMIT(conn.get(), false);
        conn.keep();
        std::unique_ptr<TCON_DB> again = take();
        EXPECT_EQ(again->DBT_->params, params);
    }
}

TEST_F(IdleConnectionsTest, AConnectionTheServerDroppedWhileIdleIsReplaced)
{
    auto idOf = [](TCON_DB& conn) {
        db::Query q;
        conn.SET_PROPERTIES(q);
        q.setSQL("SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
        q.open();
        const int id = q.field(0).asInt();
        TCON_DB::COMMIT(&conn, false);
        return id;
    };
    std::unique_ptr<TCON_DB> idle = take();
    const int id = idOf(*idle);
    IdleConnections::give(std::move(idle));
    {
        TCON_DB admin(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        db::Query q;
        admin.SET_PROPERTIES(q);
        q.setSQL("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :VID");
        q.bind("VID", id).exec();
        TCON_DB::COMMIT(&admin, true);
    }
    std::unique_ptr<TCON_DB> next = take();
    EXPECT_NE(idOf(*next), id);
    EXPECT_EQ(IdleConnections::count(), 0);
}

// The program ending at once closes the kept connections with the others; none of them is
// handed out or kept afterwards, and a thread's kept connections close when it ends.
TEST_F(IdleConnectionsTest, KeptConnectionsCloseWhenTheProgramEndsAtOnceOrTheirThreadEnds)
{
    std::unique_ptr<TCON_DB> a = take(), b = take();
    IdleConnections::give(std::move(a));
    IdleConnections::give(std::move(b));
    TCON_DB::ROLLBACK_AND_CLOSE_ALL();
    EXPECT_EQ(attachments(), 0);
    std::unique_ptr<TCON_DB> next = take();
    touch(*next);
    TCON_DB::COMMIT(next.get(), false);
    IdleConnections::give(std::move(next));
    EXPECT_EQ(IdleConnections::count(), 1);
    IdleConnections::closeAll();

    std::thread worker([] {
        std::unique_ptr<TCON_DB> conn = take();
        touch(*conn);
        TCON_DB::COMMIT(conn.get(), false);
        IdleConnections::give(std::move(conn));
    });
    worker.join();
    EXPECT_EQ(attachments(), 0);
}

// A till storing document after document on kept connections, as the sale does: the header and
// its three lines in one transaction, committed, the connection kept for the next one. It never
// ends by itself.
const ChildScenarioRegistration keptTill("caja_conexion_guardada", [](const QStringList& args) {
    childReady();
    for (int id = 1;; ++id) {
        KeptConnection own(args.value(0), TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        db::Query q;
        own->SET_PROPERTIES(q);
        q.setSQL("INSERT INTO GUARDADA_DOC (ID) VALUES (:VID)");
        q.bind("VID", id).exec();
        q.setSQL("INSERT INTO GUARDADA_LINEA (DOC, N) VALUES (:VDOC, :VN)");
        for (int n = 1; n <= 3; ++n)
            q.bind("VDOC", id).bind("VN", n).exec();
        TCON_DB::COMMIT(own.get(), false);
        own.keep();
    }
    return 0;
});

// Killed in the middle of its saves, a till with kept connections leaves every document whole
// and nothing locked: the next document of the same number goes in at once.
TEST(KeptConnectionKill, KilledDuringASaveEveryDocumentIsWholeAndNothingStaysLocked)
{
    if (!TestServer::installed())
        GTEST_SKIP() << "sin servidor Firebird";
    TestServer server;
    const QString name = server.freshCompany("guardada_matar");
    TCON_DB check(name, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    check.script().execute("CREATE TABLE GUARDADA_DOC (ID INTEGER NOT NULL PRIMARY KEY);\n"
                           "CREATE TABLE GUARDADA_LINEA (DOC INTEGER NOT NULL, N INTEGER NOT NULL);\n");
    auto scalar = [&](const QString& sql) {
        TCON_DB::COMMIT(&check, false);
        db::Query q;
        check.SET_PROPERTIES(q);
        q.setSQL(sql);
        q.open();
        const int n = q.field(0).asInt();
        TCON_DB::COMMIT(&check, false);
        return n;
    };

    QString failure;
    ChildProgram till = startChild("caja_conexion_guardada", {name}, &failure);
    ASSERT_TRUE(till.process) << failure.toStdString();
    for (int waited = 0; scalar("SELECT COUNT(*) FROM GUARDADA_DOC") < 50 && waited < 600; ++waited)
        QThread::msleep(50);
    ::kill(pid_t(till.process->processId()), SIGKILL);
    ASSERT_TRUE(till.waitForEnd(30000));

    const int documents = scalar("SELECT COUNT(*) FROM GUARDADA_DOC");
    EXPECT_GE(documents, 50);
    EXPECT_EQ(scalar("SELECT MAX(ID) FROM GUARDADA_DOC"), documents);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM GUARDADA_DOC D WHERE (SELECT COUNT(*) FROM GUARDADA_LINEA L "
                     "WHERE L.DOC = D.ID) <> 3"),
              0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM GUARDADA_LINEA L WHERE NOT EXISTS (SELECT 1 FROM GUARDADA_DOC D "
                     "WHERE D.ID = L.DOC)"),
              0);

    check.DBT_->params << "lock_timeout=10";
    db::Query next;
    check.SET_PROPERTIES(next);
    next.setSQL("INSERT INTO GUARDADA_DOC (ID) VALUES (:VID)");
    EXPECT_NO_THROW(next.bind("VID", documents + 1).exec());
    TCON_DB::COMMIT(&check, true);
}

}  // namespace
