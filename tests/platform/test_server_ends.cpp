#include "core/base/TCON_DB.h"
#include "support/TestDb.h"
#include "support/TestServer.h"
#include "support/TestSql.h"
#include <csignal>
#include <functional>
#include <gtest/gtest.h>

// The test server is down, or wedged, when a test ends its attachments (as it may go down or
// wedge under such ends): it is started again, which ends them all the same, and the
// workstation's next unit attaches again and stores.
TEST(TestServerEnds, AServerDownOrWedgedWhenAttachmentsAreEndedIsStartedAgain)
{
    if (!TestServer::installed())
        GTEST_SKIP() << "sin servidor Firebird";
    TestServer server;
    const QString path = server.freshCompany("servidor_caido");
    execCommitted(path, "CREATE TABLE R (ID INTEGER NOT NULL PRIMARY KEY)");
    TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    const int wedgedAfter = TestServer::wedgedAfterMs;
    TestServer::wedgedAfterMs = 5000;
    const struct {
        const char* how;
        std::function<void()> fault;
    } cases[] = {
        {"caido", [&] { server.crash(); }},
        {"trabado", [&] { ::kill(pid_t(server.processId()), SIGSTOP); }},
    };
    int id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        execSql(conn, "INSERT INTO R (ID) VALUES (:ID)", {{"ID", ++id}});
        TCON_DB::COMMIT(&conn, false);
        c.fault();
        EXPECT_NO_THROW(server.endAttachments(path));
        EXPECT_TRUE(server.running());
        execSql(conn, "INSERT INTO R (ID) VALUES (:ID)", {{"ID", ++id}});
        TCON_DB::COMMIT(&conn, false);
    }
    TestServer::wedgedAfterMs = wedgedAfter;
    EXPECT_EQ(readCommitted(path, "SELECT LIST(ID) FROM (SELECT ID FROM R ORDER BY ID)").toString(), "1,2,3,4");
}
