#include "core/base/TCON_DB.h"
#include "platform/db/DbError.h"
#include "platform/db/LostTransactions.h"
#include "support/PrintTo.h"
#include "support/StatementWatch.h"
#include "support/TestChild.h"
#include "support/TestDb.h"
#include "support/TestServer.h"
#include "support/TestSql.h"
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <thread>

namespace {

// Refused for the lost server: it is gone, or what the unit changed was lost with it (its commit).
bool isNoServer(const std::exception& e)
{
    const auto* lost = dynamic_cast<const db::DbError*>(&e);
    return (lost && lost->message() == db::kNoServer) || dynamic_cast<const db::WorkLost*>(&e);
}

// Says where the workstation is (a line of its own) and waits for the test's word to go on.
void tellAndWait(const char* where)
{
    std::printf("%s\n", where);
    std::fflush(stdout);
    char answer[64];
    if (!std::fgets(answer, sizeof answer, stdin))
        std::exit(3);  // the test is gone
}

// A workstation whose attachments the server keeps ending (every few milliseconds, from another
// connection) while it works for the seconds given: reading transactions that run a statement
// again with its cursor still open, units of two rows, single reads. Every call must come back,
// done or refused with the lost-server text, after which the unit is rolled back as a screen
// does; once the cutting stops a last unit must store. After every tenth cut the cutter lets the
// workstation finish a unit (for at most two seconds), so that a machine too busy to finish one
// between two cuts still does some. It says "CORTE TERMINADO" when the cutting has stopped, and
// "ESPERO AL SERVIDOR" when its last unit was refused: the server itself may have gone down under
// the cutting; each time it waits for the test's word, and a last unit refused once is tried
// again. It prints what came of its calls, or the first failure of another kind.
const ChildScenarioRegistration cutScenario("conexion_cortada", [](const QStringList& args) {
    const QString name = args.value(0);
    const int seconds = args.value(1).toInt();
    TCON_DB conn(name, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    TCON_DB cutter(name, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    std::atomic<bool> cutting{true};
    std::atomic<int> cuts{0};
    std::atomic<int> done{0};
    childReady();
    std::thread cutterThread([&] {
        std::mt19937 rng(150);
        while (cutting) {
            try {
                execSql(cutter, "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
                TCON_DB::COMMIT(&cutter, false);
                ++cuts;
            } catch (const std::exception&) {
                TCON_DB::ROLLBACK(&cutter);
            }
            if (cuts % 10 == 0) {
                const int before = done;
                QElapsedTimer waited;
                waited.start();
                while (cutting && done == before && waited.elapsed() < 2000)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(2, 25)(rng)));
        }
    });
    std::mt19937 rng(144);
    auto pause = [&] {
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(rng)));
    };
    int refused = 0, unit = 0;
    QString otherFailure;
    QElapsedTimer timer;
    timer.start();
    for (int round = 0; timer.elapsed() < seconds * 1000 && otherFailure.isEmpty(); ++round) {
        try {
            db::Query q;
            conn.SET_PROPERTIES(q);
            switch (round % 3) {
            case 0:
                q.setSQL("SELECT ID FROM R ORDER BY ID");
                q.open();
                pause();
                q.open();
                q.next();
                break;
            case 1:
                ++unit;
                execSql(conn, "INSERT INTO R (ID) VALUES (:ID)", {{"ID", 2 * unit + 1000}});
                pause();
                execSql(conn, "INSERT INTO R (ID) VALUES (:ID)", {{"ID", 2 * unit + 1001}});
                break;
            default:
                q.setSQL("SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
                q.open();
                break;
            }
            TCON_DB::COMMIT(&conn, false);
            ++done;
        } catch (const std::exception& e) {
            if (!isNoServer(e))
                otherFailure = errorText(e);
            ++refused;
            try {
                TCON_DB::ROLLBACK(&conn);
            } catch (const std::exception& e) {
                otherFailure = "ROLLBACK: " + errorText(e);
            }
        }
    }
    cutting = false;
    cutterThread.join();
    tellAndWait("CORTE TERMINADO");
    bool waited = false;
    for (bool again = otherFailure.isEmpty(); again;) {
        again = false;
        try {
            execSql(conn, "INSERT INTO R (ID) VALUES (1)");
            TCON_DB::COMMIT(&conn, false);
        } catch (const std::exception& e) {
            TCON_DB::ROLLBACK(&conn);
            if (isNoServer(e) && !waited) {
                tellAndWait("ESPERO AL SERVIDOR");
                waited = again = true;
            } else {
                otherFailure = "AL FINAL: " + errorText(e);
            }
        }
    }
    if (!otherFailure.isEmpty())
        std::printf("falla %s\n", qPrintable(otherFailure));
    else
        std::printf("hechas %d rechazadas %d cortes %d%s\n", done.load(), refused, cuts.load(),
                    waited ? " esperando al servidor" : "");
    std::fflush(stdout);
    return 0;
});

// One workstation's connection to a company on the private server, and the server's own
// ways of ending its attachments: an administrator's cut and a stop of the server.
class ReconnectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!TestServer::installed())
            GTEST_SKIP() << "sin servidor Firebird";
        server = std::make_unique<TestServer>();
        path = server->freshCompany("reconexion");
        execCommitted(path, "CREATE TABLE R (ID INTEGER NOT NULL PRIMARY KEY)");
        conn = std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    }
    void TearDown() override
    {
        conn.reset();  // before the server stops
        server.reset();
    }

    // Every attachment of the database but the one that asks ends, as a restart of the server
    // ends them.
    void endAttachments() const { server->endAttachments(path); }
    int attachment()
    {
        db::Query q;
        conn->SET_PROPERTIES(q);
        q.setSQL("SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
        q.open();
        return q.field(0).asInt();
    }
    void insert(int id) { execSql(*conn, "INSERT INTO R (ID) VALUES (:ID)", {{"ID", id}}); }
    QString stored() const
    {
        return readCommitted(path, "SELECT LIST(ID, ',') FROM (SELECT ID FROM R ORDER BY ID)").toString();
    }
    // Runs the workstation of the cutting scenario to its end and answers it: when its cutting
    // has stopped (with serverDies the server's process is ended then, as a fault of the server
    // ends it) and when its last unit was refused and it waits for the server, which must then be
    // down: it is started again. A server that goes down by itself while the workstation works is
    // started again at once. A workstation still working after a minute and a half waits on a
    // server that has stuck under the cutting (a thread of its own waits on a lock forever): the
    // server is ended and started again, as its administrator does, and every call must then come
    // back. Each time the server was found down or stuck, its words, or its threads, go into
    // serverEnds. Returns the workstation's last line; a failure, with what the workstation and
    // the server were doing, when a call hung.
    QString runStation(bool serverDies, QStringList& serverEnds)
    {
        QString failure;
        ChildProgram station = startChild("conexion_cortada", {path, "4"}, &failure);
        if (!station.process) {
            ADD_FAILURE() << failure.toStdString();
            return QString();
        }
        QProcess& child = *station.process;
        const auto goOn = [&child] {
            child.write("SIGUE\n");
            child.waitForBytesWritten(5000);
        };
        QByteArray said;
        const auto heard = [&said](const QByteArray& line) {
            const qsizetype at = said.indexOf(line + '\n');
            if (at >= 0)
                said.remove(at, line.size() + 1);
            return at >= 0;
        };
        // The work takes its four seconds and the reconnections; a hung call never ends.
        constexpr int kHangMs = 90000;
        QDeadlineTimer hang(kHangMs);
        const auto startAgain = [&](const QString& words) {
            serverEnds << words;
            const qint64 left = hang.remainingTime();
            server->start();
            hang.setRemainingTime(left);
        };
        bool crashed = false, unstuck = false;
        while (child.state() != QProcess::NotRunning) {
            if (hang.hasExpired()) {
                const QString stations = stacksOf(child.processId());
                const QString servers = server->running() ? stacksOf(server->processId()) : server->log();
                if (unstuck || !server->running()) {
                    ADD_FAILURE() << "una llamada se quedó esperando al servidor; la estación dijo: "
                                  << said.toStdString() << "\nla estación:\n" << stations.toStdString()
                                  << "\nel servidor:\n" << servers.toStdString();
                    return QString();
                }
                unstuck = true;
                server->crash();
                hang.setRemainingTime(kHangMs);
                startAgain("trabado; la estación:\n" + stations + "\nel servidor:\n" + servers);
            }
            child.waitForFinished(100);
            said += child.readAllStandardOutput();
            if (heard("CORTE TERMINADO")) {
                if (serverDies)
                    server->crash();
                crashed = serverDies;
                goOn();
            }
            if (heard("ESPERO AL SERVIDOR")) {
                if (server->running()) {
                    ADD_FAILURE() << "el último intento se rechazó con el servidor arriba";
                    return QString();
                }
                startAgain(server->log());
                goOn();
            } else if (!crashed && !server->running()) {
                startAgain(server->log());
            }
        }
        if (!server->running())  // went down after the workstation's last unit
            startAgain(server->log());
        return QString::fromUtf8(said).trimmed();
    }
    // The threads' stacks of a running process, as the debugger shows them.
    static QString stacksOf(qint64 pid)
    {
        QProcess gdb;
        gdb.setProcessChannelMode(QProcess::MergedChannels);
        gdb.start("gdb", {"-p", QString::number(pid), "-batch", "-ex", "thread apply all bt 12"});
        if (!gdb.waitForFinished(120000))
            gdb.kill();
        return QString::fromUtf8(gdb.readAll());
    }
    // What the workstation says of its calls is what the cutting scenario promises, and the
    // database holds its last unit once and no unit in part.
    void expectStationWorked(const QString& outcome) const
    {
        const QRegularExpressionMatch counts =
            QRegularExpression(R"(hechas (\d+) rechazadas (\d+) cortes (\d+))").match(outcome);
        ASSERT_TRUE(counts.hasMatch()) << outcome.toStdString();
        EXPECT_GT(counts.captured(1).toInt(), 0) << outcome.toStdString();
        EXPECT_GT(counts.captured(2).toInt(), 0) << outcome.toStdString();
        EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM R WHERE ID = 1").toInt(), 1);
        EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM R A WHERE A.ID > 1000 AND NOT EXISTS "
                                      "(SELECT 1 FROM R B WHERE B.ID = BIN_XOR(A.ID, 1))")
                      .toInt(),
                  0);
    }
    void storeFirstRows()
    {
        for (int id = 2; id <= 400; ++id)
            insert(id);
        TCON_DB::COMMIT(conn.get(), false);
        conn.reset();
    }

    // The text of the failure of work, empty when it does not fail.
    static QString failureOf(const std::function<void()>& work)
    {
        try {
            work();
        } catch (const db::DbError& e) {
            EXPECT_TRUE(e.isConnectionLost()) << e.message().toStdString();
            return e.message();
        } catch (const db::WorkLost& e) {
            return e.message();
        }
        return QString();
    }

    std::unique_ptr<TestServer> server;
    QString path;
    std::unique_ptr<TCON_DB> conn;
};

}  // namespace

// A unit whose first statement finds the attachment ended attaches again and goes on; one that
// had done work when it was lost stores none of it, says so in Spanish up to its commit, whose
// refusal says that what was captured was not kept, and the next unit goes on.
TEST_F(ReconnectTest, AnEndedAttachmentIsTakenUpAgainAndNoUnitIsStoredInPart)
{
    const int first = attachment();
    TCON_DB::COMMIT(conn.get(), false);
    endAttachments();
    insert(1);
    TCON_DB::COMMIT(conn.get(), false);
    EXPECT_EQ(stored(), "1");
    EXPECT_NE(attachment(), first);

    // Lost halfway: neither the rest of the unit nor its commit runs on a new attachment.
    TCON_DB::COMMIT(conn.get(), false);
    insert(2);
    endAttachments();
    EXPECT_EQ(failureOf([&] { insert(3); }), db::kNoServer);
    EXPECT_EQ(failureOf([&] { TCON_DB::COMMIT(conn.get(), false); }), db::kWorkLost);
    insert(4);
    TCON_DB::COMMIT(conn.get(), false);
    EXPECT_EQ(stored(), "1,4");

    // Rolled back, a lost unit ends quietly.
    insert(5);
    endAttachments();
    EXPECT_NO_THROW(TCON_DB::ROLLBACK(conn.get()));
    insert(6);
    TCON_DB::COMMIT(conn.get(), false);
    EXPECT_EQ(stored(), "1,4,6");
}

// A unit's commit, either form, meets the end of its attachment. When the unit had changed rows
// the commit says that what was captured was not kept, and so does every retry of it, also after
// the failure reached the user: none answers as if something were stored. A unit that only read
// is told once that the server was lost, and nothing was kept from it. Once its owner rolls it
// back, or runs its next statement, the next unit stores. Closing the connection says nothing more,
// and closes after a read whatever the server answers.
TEST_F(ReconnectTest, ACommitThatMetTheLossOfWhatTheUnitChangedNeverAnswersAsStoredHoweverOftenTried)
{
    const auto commit = [&] { TCON_DB::COMMIT(conn.get(), false); };
    const auto retaining = [&] { conn->commitRetaining(); };
    const auto rollback = [&] { TCON_DB::ROLLBACK(conn.get()); };
    struct Case {
        const char* name;
        bool changed;
        std::function<void()> commit;
        std::function<void()> owner;  // what the owner does after the retries
        bool rollsBack;
    };
    const QList<Case> cases{
        {"COMMIT", true, commit, [] {}, false},
        {"COMMIT RETAINING", true, retaining, [] {}, false},
        {"COMMIT, luego ROLLBACK", true, commit, rollback, true},
        {"COMMIT RETAINING, luego ROLLBACK RETAINING", true, retaining, [&] { conn->rollbackRetaining(); }, true},
        {"lectura, COMMIT", false, commit, [] {}, true},
        {"lectura, COMMIT RETAINING", false, retaining, [] {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        execCommitted(path, "DELETE FROM R");
        if (c.changed)
            insert(1);
        else
            attachment();
        endAttachments();
        const QString lost = c.changed ? db::kWorkLost : QString();
        EXPECT_EQ(failureOf(c.commit), c.changed ? db::kWorkLost : db::kNoServer);
        for (int retry = 0; retry < 2; ++retry) {
            db::endLostTransactions();  // as a screen does once the failure reached the user
            EXPECT_EQ(failureOf(commit), lost);
            EXPECT_EQ(failureOf(retaining), lost);
        }
        EXPECT_EQ(stored(), "");
        c.owner();
        EXPECT_EQ(failureOf(c.commit), c.rollsBack ? QString() : lost);
        insert(2);
        c.commit();
        EXPECT_EQ(stored(), "2");
        commit();
    }
    // Closing the connection (as a screen that goes away does): a unit refused already, or one that
    // only read, closes quietly; one whose changed rows were lost is refused.
    struct Closing {
        const char* name;
        std::function<void()> before;
        QString said;
    };
    const QList<Closing> closings{
        {"rechazada",
         [&] {
             insert(3);
             endAttachments();
             EXPECT_EQ(failureOf(commit), db::kWorkLost);
         },
         QString()},
        {"lectura",
         [&] {
             attachment();
             endAttachments();
         },
         QString()},
        {"renglon",
         [&] {
             insert(4);
             endAttachments();
         },
         db::kWorkLost},
    };
    for (const Closing& c : closings) {
        SCOPED_TRACE(c.name);
        conn = std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        c.before();
        EXPECT_EQ(failureOf([&] { TCON_DB::COMMIT(conn.get(), true); }), c.said);
        EXPECT_EQ(conn->DB_ == nullptr, c.said.isEmpty());
        EXPECT_EQ(stored(), "2");
    }
}

// A seeded run of a workstation's calls (rows, reads, commits of either form, rollbacks) while
// the server ends the attachment at random moments; every failure reaches the user, who goes on.
// Rows typed since the unit began are stored by a commit that answers without error, all of them;
// a refusal that says the capture was not kept, or the owner's rollback, gives them up; no other
// answer ever leaves them behind: a commit answers without error only with every row stored, and
// the database holds exactly the rows such commits stored.
TEST_F(ReconnectTest, SeededUnitsCutAtRandomAreStoredWholeOrSaidToBeLost)
{
    std::mt19937 random(167);
    QList<int> pending, kept;
    int next = 10;
    const auto answer = [&](const std::function<void()>& call) {
        const QString said = failureOf(call);
        db::endLostTransactions();  // as the screens' failure helper does
        EXPECT_TRUE(said.isEmpty() || said == db::kNoServer || said == db::kWorkLost) << said.toStdString();
        if (said == db::kWorkLost)
            pending.clear();
        return said;
    };
    const auto expected = [&] {
        QList<int> ids = kept;
        std::sort(ids.begin(), ids.end());
        QStringList texts;
        for (int id : ids)
            texts << QString::number(id);
        return texts.join(',');
    };
    for (int step = 0; step < 200; ++step) {
        SCOPED_TRACE("paso " + std::to_string(step));
        if (random() % 4 == 0)
            endAttachments();
        switch (random() % 10) {
        case 0:
        case 1:
        case 2:
        case 3: {
            const int id = next++;
            if (answer([&] { insert(id); }).isEmpty())
                pending << id;
            break;
        }
        case 4:
            answer([&] { attachment(); });
            break;
        case 5:
        case 6:
        case 7:
        case 8: {
            const bool retaining = random() % 2;
            const QString said = answer([&] {
                if (retaining)
                    conn->commitRetaining();
                else
                    TCON_DB::COMMIT(conn.get(), false);
            });
            if (said.isEmpty()) {
                kept << pending;
                pending.clear();
            }
            EXPECT_EQ(stored(), expected()) << said.toStdString();
            break;
        }
        default:
            answer([&] { TCON_DB::ROLLBACK(conn.get()); });
            pending.clear();
            break;
        }
    }
}

// With the server down every try says in Spanish that it cannot be reached; with the server back
// the next one goes on.
TEST_F(ReconnectTest, AServerThatIsDownIsSaidInSpanishAndTheNextTryAfterItsReturnGoesOn)
{
    insert(1);
    TCON_DB::COMMIT(conn.get(), false);
    server->stop();
    EXPECT_EQ(failureOf([&] { insert(2); }), db::kNoServer);
    EXPECT_EQ(failureOf([&] { insert(2); }), db::kNoServer);
    TCON_DB::ROLLBACK(conn.get());
    server->start();
    insert(3);
    TCON_DB::COMMIT(conn.get(), false);
    EXPECT_EQ(stored(), "1,3");
}

// A workstation works while the server ends its attachments every few milliseconds, in calls
// and inside open transactions: no call hangs, each one is done or refused in Spanish, no unit
// is stored in part, and the next unit after the cutting stores. The server itself may go down
// under such cutting (its process ends with a failed assertion of its own, or a thread of its own
// waits forever on a lock): it is started again, the work goes on, every call comes back, and a
// last unit refused while it is down stores on its return.
TEST_F(ReconnectTest, NoCallHangsWhileTheServerKeepsEndingTheAttachment)
{
    storeFirstRows();
    QStringList serverEnds;
    const QString outcome = runStation(false, serverEnds);
    for (const QString& words : serverEnds)
        std::printf("el servidor de prueba terminó o se trabó por su cuenta bajo los cortes: %s\n", qPrintable(words));
    expectStationWorked(outcome);
}

// The server goes down just as the cutting stops, as it did by a fault of its own in runs of the
// test above: the workstation's last unit is refused in Spanish while it is down, and once it is
// back the same unit stores on the same connection.
TEST_F(ReconnectTest, TheLastUnitAfterTheServerWentDownUnderTheCuttingStoresOnItsReturn)
{
    storeFirstRows();
    QStringList serverEnds;
    const QString outcome = runStation(true, serverEnds);
    EXPECT_TRUE(outcome.endsWith(" esperando al servidor")) << outcome.toStdString();
    EXPECT_GE(serverEnds.size(), 1);
    expectStationWorked(outcome);
}

// A reading transaction has a cursor open when the server ends the attachment: the statement run
// again says in Spanish that the server is gone, and after the rollback it runs again.
TEST_F(ReconnectTest, AStatementRunAgainOnAnEndedAttachmentSaysTheServerIsGone)
{
    for (int id = 1; id <= 400; ++id)
        insert(id);
    TCON_DB::COMMIT(conn.get(), false);
    db::Query q;
    conn->SET_PROPERTIES(q);
    q.setSQL("SELECT ID FROM R ORDER BY ID");
    q.open();
    q.next();
    ASSERT_EQ(q.field(0).asInt(), 2);
    endAttachments();
    EXPECT_EQ(failureOf([&] { q.open(); }), db::kNoServer);
    TCON_DB::ROLLBACK(conn.get());
    q.open();
    EXPECT_EQ(q.field(0).asInt(), 1);
}

// A new connection while the server is down says so in Spanish, naming the server but not the
// database file; the engine's words stay in the detail; once the server is back one opens.
TEST_F(ReconnectTest, ANewConnectionWhileTheServerIsDownSaysSoInSpanish)
{
    conn.reset();
    server->stop();
    const QString serverName = db::Database::serverOf(path);
    try {
        TCON_DB other(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        ADD_FAILURE() << "se conectó a un servidor detenido";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.isConnectionLost());
        EXPECT_EQ(e.message(), db::noServer(serverName));
        EXPECT_FALSE(e.message().contains(".fdb"));
        EXPECT_TRUE(e.detail().contains("ERROR AL CONECTARSE A:" + path)) << e.detail().toStdString();
        EXPECT_TRUE(e.detail().contains("network request")) << e.detail().toStdString();
    }
    server->start();
    TCON_DB other(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    EXPECT_TRUE(other.DB_->connected());
}

// The server ends the attachment after a unit's transaction began, while its first statement runs
// (waiting on a row another workstation holds): nothing of the unit ran but that statement, which
// runs again on a new attachment, and the unit stores once the row is let go.
TEST_F(ReconnectTest, AUnitWhoseFirstStatementMetTheEndOfItsAttachmentRunsItAgainOnANewOne)
{
    insert(5);
    TCON_DB::COMMIT(conn.get(), false);
    const int first = attachment();
    TCON_DB::COMMIT(conn.get(), false);
    TCON_DB holder(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    execSql(holder, "UPDATE R SET ID = 5 WHERE ID = 5");
    QString failure;
    std::thread station([&] {
        try {
            execSql(*conn, "UPDATE R SET ID = 6 WHERE ID = 5");
            TCON_DB::COMMIT(conn.get(), false);
        } catch (const std::exception& e) {
            failure = errorText(e);
            TCON_DB::ROLLBACK(conn.get());
        }
    });
    const bool waiting = waitForStatements(path, {"SET ID = 6"});
    server->endAttachment(path, first);
    TCON_DB::ROLLBACK(&holder);
    station.join();
    ASSERT_TRUE(waiting);
    EXPECT_EQ(failure, QString());
    EXPECT_EQ(stored(), "6");
}

// A unit lost halfway whose owner keeps its transaction and never rolls it back (a screen that
// holds it across the user's actions): refused until the failure has reached the user; then the
// next statement says that what was captured was not kept and ends the unit, and the one after
// attaches again: a unit lost before that leaves nothing, and what follows it is never stored
// alone.
TEST_F(ReconnectTest, ALostUnitItsOwnerNeverEndsIsRolledBackOnceItsFailureReachedTheUser)
{
    insert(1);
    endAttachments();
    EXPECT_EQ(failureOf([&] { insert(2); }), db::kNoServer);
    EXPECT_EQ(failureOf([&] { insert(3); }), db::kNoServer);
    db::endLostTransactions();
    EXPECT_EQ(db::losses(*conn->DBT_), 1);
    EXPECT_EQ(failureOf([&] { insert(4); }), db::kWorkLost);
    insert(4);
    TCON_DB::COMMIT(conn.get(), false);
    EXPECT_EQ(stored(), "4");
    // Another thread's lost units are its own to end.
    insert(5);
    endAttachments();
    EXPECT_EQ(failureOf([&] { insert(6); }), db::kNoServer);
    std::thread([] { db::endLostTransactions(); }).join();
    EXPECT_EQ(failureOf([&] { insert(7); }), db::kNoServer);
    db::endLostTransactions();
    EXPECT_EQ(failureOf([&] { TCON_DB::COMMIT(conn.get(), false); }), db::kWorkLost);
    insert(8);
    TCON_DB::COMMIT(conn.get(), false);
    EXPECT_EQ(stored(), "4,8");
    EXPECT_EQ(db::losses(*conn->DBT_), 2);
}

// A transaction kept open across a user's actions is lost with its attachment; its next statement
// meets the loss, the failure reaches the user (who ends what was lost), and the owner goes on.
// What it did before the loss decides what follows: rows it changed and its owner never gave up
// are refused once, so that nothing after the loss is stored without them; a read, a counter and
// rows already committed or rolled back lose nothing, and the owner goes on at once.
TEST_F(ReconnectTest, WhatATransactionKeptAcrossTheUsersActionsHeldDecidesWhetherItGoesOnAfterALoss)
{
    auto counter = [&](bool storesNothing) {
        db::Query q;
        conn->SET_PROPERTIES(q);
        q.setSQL("EXECUTE PROCEDURE SP_GEN_FOL('A', 1)");
        q.setStoresNothing(storesNothing);
        q.exec();
    };
    struct Case {
        const char* before;
        std::function<void()> work;
        bool refused;
    };
    const QList<Case> cases{
        {"lectura", [&] { attachment(); }, false},
        {"contador", [&] { counter(true); }, false},
        {"procedimiento", [&] { counter(false); }, true},
        {"renglon", [&] { insert(10); }, true},
        {"renglon guardado",
         [&] {
             insert(20);
             conn->commitRetaining();
             attachment();
         },
         false},
        {"renglon guardado y otro",
         [&] {
             insert(30);
             conn->commitRetaining();
             insert(31);
         },
         true},
        {"renglon descartado",
         [&] {
             insert(40);
             conn->rollbackRetaining();
             attachment();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        execCommitted(path, "DELETE FROM R");
        c.work();
        const int lossesBefore = db::losses(*conn->DBT_);
        endAttachments();
        EXPECT_EQ(failureOf([&] { attachment(); }), db::kNoServer);
        db::endLostTransactions();
        const QString kept = stored();
        EXPECT_EQ(failureOf([&] { insert(99); }), c.refused ? db::kWorkLost : QString());
        if (c.refused)
            insert(99);
        conn->commitRetaining();
        EXPECT_EQ(stored(), kept.isEmpty() ? "99" : kept + ",99");
        EXPECT_EQ(db::losses(*conn->DBT_) - lossesBefore, c.refused ? 1 : 0);
        TCON_DB::COMMIT(conn.get(), false);
    }
}

// Rows a unit changed were lost with the attachment. Its owner rolls the unit back (either form)
// and starts over, or hears of the loss from its own commit, which says that what was captured was
// not kept: nothing is refused after. An owner that goes on without either is refused once,
// whatever it does next.
TEST_F(ReconnectTest, AnOwnerThatRollsBackALostUnitStartsOverAndOneThatGoesOnIsTold)
{
    struct Case {
        const char* after;
        std::function<void()> meets;  // the call that meets the loss
        QString said;                 // what it says
        std::function<void()> owner;
        bool refused;
    };
    const auto nextInsert = [&] { insert(3); };
    const QList<Case> cases{
        {"ROLLBACK", nextInsert, db::kNoServer, [&] { TCON_DB::ROLLBACK(conn.get()); }, false},
        {"ROLLBACK RETAINING", nextInsert, db::kNoServer, [&] { conn->rollbackRetaining(); }, false},
        {"COMMIT", [&] { TCON_DB::COMMIT(conn.get(), false); }, db::kWorkLost, [] {}, false},
        {"nada", nextInsert, db::kNoServer, [] {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        execCommitted(path, "DELETE FROM R");
        insert(2);
        endAttachments();
        EXPECT_EQ(failureOf(c.meets), c.said);
        c.owner();
        db::endLostTransactions();
        EXPECT_EQ(failureOf([&] { insert(4); }), c.refused ? db::kWorkLost : QString());
        insert(5);
        TCON_DB::COMMIT(conn.get(), false);
        EXPECT_EQ(stored(), c.refused ? "5" : "4,5");
    }
}

// A unit reading with a cursor still open when its attachment is ended (by another connection of
// the program, the only way for an embedded database; or by the server): its commit is refused in
// Spanish, its rollback ends quietly, and the next unit stores.
TEST(EndedAttachment, AUnitWithAnOpenCursorIsRefusedAtItsCommitEndedByItsRollbackAndTheNextStores)
{
    std::unique_ptr<TestServer> server;
    QStringList names{TestDb::freshCopy("cursor_abierto")};
    if (TestServer::installed()) {
        server = std::make_unique<TestServer>();
        names << server->freshCompany("cursor_abierto");
    }
    for (const QString& name : names) {
        const bool embedded = db::Database::serverOf(name).isEmpty();  // an embedded database has no server to lose
        execCommitted(name, "CREATE TABLE R (ID INTEGER NOT NULL PRIMARY KEY)");
        execCommitted(name, "INSERT INTO R (ID) SELECT RDB$RELATION_ID FROM RDB$RELATIONS");
        TCON_DB conn(name, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        for (const bool commit : {true, false}) {
            SCOPED_TRACE((name + (commit ? " COMMIT" : " ROLLBACK")).toStdString());
            {
                db::Query q;
                conn.SET_PROPERTIES(q);
                q.setSQL("SELECT ID FROM R ORDER BY ID");
                q.open();
                ASSERT_FALSE(q.eof());
                if (embedded)
                    execCommitted(name, "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
                else
                    server->endAttachments(name);
                if (commit) {
                    try {
                        TCON_DB::COMMIT(&conn, false);
                        ADD_FAILURE() << "se confirmó en una conexión terminada";
                    } catch (const db::DbError& e) {
                        EXPECT_EQ(e.message(), embedded ? db::kEngineEnded : db::kNoServer);
                    }
                } else {
                    EXPECT_NO_THROW(TCON_DB::ROLLBACK(&conn));
                }
            }
            execSql(conn, "INSERT INTO R (ID) VALUES (:ID)", {{"ID", commit ? -1 : -2}});
            TCON_DB::COMMIT(&conn, false);
            EXPECT_EQ(readCommitted(name, "SELECT COUNT(*) FROM R WHERE ID < 0").toInt(), commit ? 1 : 2);
        }
    }
}
