#include "core/base/TCON_DB.h"
#include "platform/db/Conflicts.h"
#include "platform/db/DbError.h"
#include "platform/db/EngineErrors.h"
#include "support/StatementWatch.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include <future>
#include <gtest/gtest.h>
#include <ibase.h>
#include <vector>

namespace {

class ConflictsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        path = TestDb::freshCopy("conflicts");
        TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        conn.script().execute("CREATE TABLE R (ID INTEGER NOT NULL PRIMARY KEY, N INTEGER);\n"
                              "INSERT INTO R VALUES (1, 0);\nINSERT INTO R VALUES (2, 0);\n");
        TCON_DB::COMMIT(&conn, true);
    }

    static std::unique_ptr<TCON_DB> connect(const QStringList& params = {})
    {
        auto conn = std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        if (!params.isEmpty())
            conn->DBT_->params = params;
        return conn;
    }

    // The failure of an update of row `id` on `conn`, after what a waiting update meets once it
    // waits (`meanwhile`, run on this thread).
    static db::DbError failureOf(TCON_DB& conn, int id, const std::function<void()>& meanwhile = {})
    {
        auto update = std::async(std::launch::async, [&conn, id] {
            try {
                execSql(conn, "UPDATE R SET N = N + 1 WHERE ID = :ID", {{"ID", id}});
            } catch (const db::DbError& e) {
                TCON_DB::ROLLBACK(&conn);
                return e;
            }
            TCON_DB::ROLLBACK(&conn);
            return db::DbError("no conflict");
        });
        if (meanwhile) {
            EXPECT_TRUE(waitForStatements(path, {.text = "UPDATE R"}));
            meanwhile();
        }
        return update.get();
    }

    static QString path;
};
QString ConflictsTest::path;

const QStringList kWaitLong = {"read_committed", "rec_version", "wait", "lock_timeout=60"};

}  // namespace

// Each conflict the engine reports on a row another transaction holds (met without waiting, after
// the lock time-out, or on a change committed meanwhile: "deadlock", "update conflicts with
// concurrent update") and the lock conflicts it words otherwise read, after the texts that wrapped
// them, in Spanish; any other failure as it is.
TEST_F(ConflictsTest, AConflictReadsInSpanishAfterTheTextsThatWrappedIt)
{
    const struct {
        const char* name;
        std::function<db::DbError()> meet;
    } cases[] = {
        {"sin espera",
         [] {
             auto holder = connect();
             execSql(*holder, "UPDATE R SET N = 5 WHERE ID = 1");
             auto other = connect({"read_committed", "rec_version", "nowait"});
             const db::DbError e = failureOf(*other, 1);
             TCON_DB::ROLLBACK(holder.get());
             return e;
         }},
        {"tiempo de espera",
         [] {
             auto holder = connect();
             execSql(*holder, "UPDATE R SET N = 5 WHERE ID = 1");
             auto other = connect({"read_committed", "rec_version", "wait", "lock_timeout=1"});
             const db::DbError e = failureOf(*other, 1);
             TCON_DB::ROLLBACK(holder.get());
             return e;
         }},
        {"cambio confirmado",
         [] {
             auto holder = connect();
             execSql(*holder, "UPDATE R SET N = 5 WHERE ID = 1");
             auto other = connect(kWaitLong);
             return failureOf(*other, 1, [&] { TCON_DB::COMMIT(holder.get(), true); });
         }},
        // Other conflicts the engine starts with their own words, as on a lock of a whole table.
        {"tiempo de espera de un bloqueo",
         [] {
             return db::DbError("lock time-out on wait transaction\n-object R is in use", 0,
                                std::vector<long>{isc_lock_timeout, isc_obj_in_use});
         }},
        {"bloqueo sin espera",
         [] {
             return db::DbError("lock conflict on no wait transaction\n-object R is in use", 0,
                                std::vector<long>{isc_lock_conflict, isc_obj_in_use});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const db::DbError engine = c.meet();
        ASSERT_TRUE(engine.isConflict()) << engine.message().toStdString();
        try {
            db::raiseAs("Error UDPATE FOLIO VENTA,", engine);
        } catch (const db::DbError& wrapped) {
            EXPECT_EQ(db::conflictText(wrapped), "Error UDPATE FOLIO VENTA," + db::kRowInUse)
                << engine.message().toStdString();
        }
    }

    auto conn = connect();
    try {
        execSql(*conn, "UPDATE R SET N = 'dos' WHERE ID = 1");
        ADD_FAILURE() << "no error";
    } catch (const db::DbError& e) {
        EXPECT_EQ(db::conflictText(e), e.message());
    }
    TCON_DB::ROLLBACK(conn.get());
}
