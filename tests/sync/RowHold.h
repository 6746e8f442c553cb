#pragma once
#include "core/base/TCON_DB.h"
#include "platform/db/Query.h"
#include "support/StatementWatch.h"
#include "support/TestChild.h"
#include "support/TestDb.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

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

    // Waits until `count` other connections wait on a row or key another transaction holds (this
    // one, in the tests); false when that was not seen in time.
    bool waitUntilWaiting(int count) { return waitForStatements(database_, {.text = {}, .connections = count}); }

    // Waits as waitUntilWaiting, then withdraws the row.
    bool releaseWhenWaiting(int count)
    {
        const bool waiting = waitUntilWaiting(count);
        TCON_DB::ROLLBACK(&conn_);
        return waiting;
    }

private:
    QString database_;
    TCON_DB conn_;
};

// Runs a download scenario on two workstations of the server database at once: both start
// together while the row of heldInsert is held, so both find the first document missing and
// wait on its key before they are let go. Each must end with a result starting with okPrefix and
// ending in its count of stored documents; total is the sum of both counts.
inline void runTwoWaitingStations(const QString& scenario, const QString& database, const QString& heldInsert,
                                  const QString& okPrefix, int* total)
{
    QTemporaryDir dir;
    const QString start = dir.filePath("arranque");
    std::vector<ChildProgram> stations;
    for (int i = 0; i < 2; ++i) {
        const QString home = dir.filePath("estacion" + QString::number(i)) + "/";
        QDir().mkpath(home);
        QString failure;
        stations.push_back(startChild(scenario, {database, home, start}, &failure));
        ASSERT_TRUE(stations.back().process) << failure.toStdString();
    }
    {
        RowHold hold(database, heldInsert);
        QFile(start).open(QIODevice::WriteOnly);
        ASSERT_TRUE(hold.releaseWhenWaiting(2));
    }
    *total = 0;
    for (ChildProgram& s : stations) {
        ASSERT_TRUE(s.waitForEnd(120000));
        const QString out = QString::fromUtf8(s.process->readAllStandardOutput()).trimmed();
        ASSERT_TRUE(out.startsWith(okPrefix)) << out.right(400).toStdString();
        *total += out.section(':', -1).chopped(1).toInt();
    }
}
