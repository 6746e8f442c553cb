#pragma once
#include "core/base/TCON_DB.h"
#include "platform/db/Query.h"
#include "support/TestDb.h"
#include <QElapsedTimer>
#include <QThread>

// Holds a row of a server database inserted and not committed, so that workstations storing a
// row with the same key wait there, in the middle of their unit, until it is released.
class RowHold {
public:
    RowHold(const QString& database, const QString& insert)
            : database_(database), conn_(database, TestDb::USER_LINE, TestDb::PASSWORD_LINE)
    {
        db::Query hold;
        conn_.SET_PROPERTIES(hold);
        hold.setSQL(insert);
        hold.exec();
    }
    ~RowHold() { TCON_DB::ROLLBACK(&conn_); }

    // Waits until `count` statements of other connections keep running (they wait on the row),
    // then withdraws the row; false when that did not happen in time.
    bool releaseWhenWaiting(int count, int milliseconds)
    {
        QElapsedTimer timer;
        timer.start();
        int seen = 0;
        while (seen < 3 && timer.elapsed() < milliseconds) {
            TCON_DB watch(database_, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
            db::Query q;
            watch.SET_PROPERTIES(q);
            q.setSQL("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE=1 AND "
                     "MON$ATTACHMENT_ID<>CURRENT_CONNECTION");
            q.open();
            seen = q.field(0).asInt() >= count ? seen + 1 : 0;
            q.close();
            TCON_DB::COMMIT(&watch, true);
            QThread::msleep(100);
        }
        TCON_DB::ROLLBACK(&conn_);
        return seen >= 3;
    }

private:
    QString database_;
    TCON_DB conn_;
};
