#include "support/StatementWatch.h"
#include "core/base/TCON_DB.h"
#include "support/TestDb.h"
#include <QElapsedTimer>
#include <QThread>

namespace {

// A statement that waits on a lock counts the wait at once in its own figures or in those of
// the procedure or trigger it runs; the connection's figures count every wait it has met.
const char* const kSeen =
    "SELECT COUNT(*) FROM MON$ATTACHMENTS A JOIN MON$RECORD_STATS AR ON AR.MON$STAT_ID = A.MON$STAT_ID "
    "WHERE A.MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND AR.MON$RECORD_WAITS >= :WAITS AND EXISTS ("
    "SELECT 1 FROM MON$STATEMENTS S JOIN MON$RECORD_STATS SR ON SR.MON$STAT_ID = S.MON$STAT_ID "
    "WHERE S.MON$ATTACHMENT_ID = A.MON$ATTACHMENT_ID AND S.MON$STATE = 1 AND S.MON$SQL_TEXT CONTAINING :TEXT "
    "AND (:WAITS = 0 OR SR.MON$RECORD_WAITS > 0 OR EXISTS (SELECT 1 FROM MON$CALL_STACK C "
    "JOIN MON$RECORD_STATS CR ON CR.MON$STAT_ID = C.MON$STAT_ID "
    "WHERE C.MON$STATEMENT_ID = S.MON$STATEMENT_ID AND CR.MON$RECORD_WAITS > 0)))";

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
