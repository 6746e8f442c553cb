#include "core/base/KeptWork.h"
#include "core/base/TCON_DB.h"
#include "platform/db/DbError.h"
#include "platform/db/LostTransactions.h"
#include "support/PrintTo.h"
#include "support/TestChild.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include <QElapsedTimer>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// A program that left SIGTERM and SIGINT to their default action (a test run, a bench, one of the
// program's commands) working on an embedded database: a unit every few milliseconds for a minute
// and a half, each said, as is each failure, after which it goes on as a test run goes on to its
// next test.
const ChildScenarioRegistration working("trabajo_local", [](const QStringList& args) {
    sigset_t owned;
    sigemptyset(&owned);
    sigaddset(&owned, SIGTERM);
    sigaddset(&owned, SIGINT);
    pthread_sigmask(SIG_UNBLOCK, &owned, nullptr);  // a test's children keep them blocked
    TCON_DB conn(args.value(0), TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    childReady();
    QElapsedTimer timer;
    timer.start();
    for (int unit = 1; timer.elapsed() < 90000; ++unit) {
        try {
            execSql(conn, "INSERT INTO R (ID) VALUES (:ID)", {{"ID", unit}});
            TCON_DB::COMMIT(&conn, false);
            std::printf("unidad %d\n", unit);
        } catch (const std::exception& e) {
            TCON_DB::ROLLBACK(&conn);
            std::printf("falla %s\n", e.what());
        }
        std::fflush(stdout);
        QThread::msleep(5);
    }
    return 0;
});

QString fresh(const QString& name)
{
    const QString path = TestDb::freshCopy(name);
    execCommitted(path, "CREATE TABLE R (ID INTEGER NOT NULL PRIMARY KEY)");
    return path;
}

}  // namespace

// An embedded attachment the engine of this process ended (here another connection of the
// program ends it, as an administrator would): the statement that meets the end says so in the
// engine's own words, the unit's next one says that this computer's database closed the
// connection, neither calls it a lost server; rolled back, the next unit attaches again and stores.
TEST(EmbeddedEngineEnd, AnAttachmentTheEngineEndedIsToldAsSuchAndNeverAsALostServer)
{
    const QString name = fresh("motor_local");
    TCON_DB conn(name, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    execSql(conn, "INSERT INTO R (ID) VALUES (1)");
    execCommitted(name, "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
    const auto failure = [&](int id) -> QString {
        try {
            execSql(conn, "INSERT INTO R (ID) VALUES (:ID)", {{"ID", id}});
        } catch (const db::DbError& e) {
            EXPECT_TRUE(e.isConnectionLost()) << e.message().toStdString();
            return e.message();
        }
        return "(sin falla)";
    };
    const QString met = failure(2);
    EXPECT_TRUE(met.startsWith("connection shutdown")) << met.toStdString();
    EXPECT_EQ(failure(3), db::kEngineEnded);
    TCON_DB::ROLLBACK(&conn);
    execSql(conn, "INSERT INTO R (ID) VALUES (4)");
    TCON_DB::COMMIT(&conn, false);
    EXPECT_EQ(readCommitted(name, "SELECT LIST(ID) FROM R").toString(), "4");
}

// A program that did not take the termination signals over, told to end while it works on an
// embedded database, ends at once by the signal. Before, the client library's own handler shut
// the engine down and the program went on, every later call failing "connection shutdown" (a
// connection already open read "NO HAY CONEXION CON EL SERVIDOR DE DATOS"): a test run or a
// five-year generation told to stop failed that way for minutes.
TEST(EmbeddedEngineEnd, ATerminationSignalEndsTheProgramInsteadOfShuttingItsDatabaseDown)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        QString failure;
        ChildProgram child = startChild("trabajo_local", {fresh("senal")}, &failure);
        ASSERT_TRUE(child.process) << failure.toStdString();
        QByteArray said;
        QElapsedTimer waited;
        waited.start();
        while (!said.contains("unidad 3\n") && waited.elapsed() < 120000 && child.process->waitForReadyRead(1000))
            said += child.process->readAllStandardOutput();
        ASSERT_TRUE(said.contains("unidad 3\n")) << said.toStdString();
        ::kill(pid_t(child.process->processId()), signal);
        const bool ended = child.waitForEnd(30000);
        said += child.process->readAllStandardOutput();
        ASSERT_TRUE(ended) << "sigue trabajando tras la señal:\n" << said.right(600).toStdString();
        EXPECT_EQ(child.process->exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(child.process->exitCode(), signal);
        EXPECT_FALSE(said.contains("falla")) << said.toStdString();
    }
}

// Rows a unit changed on an embedded database are lost when the engine of this process ends its
// attachment: the commit that meets the loss, each retry of it, the unit's next statement once the
// failure reached the user and a capture kept across the user's actions all say that this
// computer's database closed the connection and the capture was not kept, never that a server was
// lost; nothing of the unit is stored and the next unit stores. Before, each said the server was lost.
TEST(EmbeddedEngineEnd, WorkLostWithAnAttachmentTheEngineEndedIsNeverSaidLostWithAServer)
{
    enum class Met { AtCommit, AtNextStatement, ByKeptWork };
    for (const Met met : {Met::AtCommit, Met::AtNextStatement, Met::ByKeptWork}) {
        SCOPED_TRACE(static_cast<int>(met));
        const QString name = fresh("motor_local_trabajo");
        TCON_DB conn(name, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        KeptWork kept(conn);
        if (met == Met::ByKeptWork)
            kept.begin();
        execSql(conn, "INSERT INTO R (ID) VALUES (1)");
        execCommitted(name, "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
        const auto said = [](const std::function<void()>& work) -> QString {
            try {
                work();
            } catch (const AppError& e) {
                return e.message();
            }
            return "(sin falla)";
        };
        QStringList answers;
        if (met == Met::AtCommit) {
            answers << said([&] { TCON_DB::COMMIT(&conn, false); });
            answers << said([&] { TCON_DB::COMMIT(&conn, false); });
        } else {
            const QString first = said([&] { execSql(conn, "INSERT INTO R (ID) VALUES (2)"); });
            EXPECT_TRUE(first.startsWith("connection shutdown")) << first.toStdString();
            db::endLostTransactions();  // as the screens' failure helper does
            if (met == Met::AtNextStatement) {
                answers << said([&] { execSql(conn, "INSERT INTO R (ID) VALUES (2)"); });
                answers << said([&] { TCON_DB::COMMIT(&conn, false); });
            } else {
                answers << said([&] { kept.refuseIfLost(); });  // rolls the unit back
            }
        }
        for (const QString& answer : answers)
            EXPECT_EQ(answer.toStdString(), db::kEngineWorkLost.toStdString());
        kept.end();
        TCON_DB::ROLLBACK(&conn);
        execSql(conn, "INSERT INTO R (ID) VALUES (3)");
        TCON_DB::COMMIT(&conn, false);
        EXPECT_EQ(readCommitted(name, "SELECT LIST(ID) FROM R").toString(), "3");
    }
}
