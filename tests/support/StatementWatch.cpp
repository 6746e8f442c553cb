#include "support/StatementWatch.h"
#include "core/base/TCON_DB.h"
#include "support/TestDb.h"
#include <QElapsedTimer>
#include <QThread>

namespace {

// A statement waiting on a lock has counted the wait in its figures (those of the procedures and
// triggers it runs included, kept over its runs: one run again after a lock time-out is on its
// way to the same lock); the connection's figures count every wait it has met.
const char* const kSeen =
    "SELECT COUNT(*) FROM MON$ATTACHMENTS A JOIN MON$RECORD_STATS AR ON AR.MON$STAT_ID = A.MON$STAT_ID "
    "WHERE A.MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND AR.MON$RECORD_WAITS >= :WAITS AND EXISTS ("
    "SELECT 1 FROM MON$STATEMENTS S JOIN MON$RECORD_STATS SR ON SR.MON$STAT_ID = S.MON$STAT_ID "
    "WHERE S.MON$ATTACHMENT_ID = A.MON$ATTACHMENT_ID AND S.MON$STATE = 1 AND S.MON$SQL_TEXT CONTAINING :TEXT "
    "AND (:WAITS = 0 OR SR.MON$RECORD_WAITS > 0))";

}  // namespace

bool waitForStatements(const QString& database, const OtherStatements& statements, int milliseconds)
{
    TCON_DB watch(database, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    QElapsedTimer timer;
    timer.start();
    do {
        db::Query q;
        watch.SET_PROPERTIES(q);
        q.setSQL(kSeen);
        q.bind("WAITS", statements.lockWaits).bind("TEXT", statements.text);
        q.open();
        const bool seen = q.field(0).asInt() >= statements.connections;
        q.close();
        TCON_DB::COMMIT(&watch, false);  // the next look takes a new snapshot of the tables
        if (seen)
            return true;
        QThread::msleep(20);
    } while (timer.elapsed() < milliseconds);
    return false;
}
