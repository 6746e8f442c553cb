#include "core/base/DbSchema.h"
#include "support/TestChild.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

namespace {

const ChildScenarioRegistration demoScenario("demo", [](const QStringList& args) {
    childReady();
    DbSchema::createDemo(args.value(0));
    return 0;
});

// Whether a file of the database (made or being made) is in the folder.
bool begun(const QString& home, const QString& database)
{
    return !QDir(home).entryList({database + "*"}, QDir::Files).isEmpty();
}

// Whether the database file's header says its pages are written with forced writes.
bool forcedWrites(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(42))
        return false;
    const QByteArray flags = file.read(2);
    return flags.size() == 2 && (flags[0] & 0x02);
}

// A child program making the demo in home, once reached() holds (or two minutes passed); its
// process is null when it did not start.
ChildProgram makingDemo(const QString& home, const std::function<bool()>& reached)
{
    QString failure;
    ChildProgram child = startChild("demo", {home}, &failure);
    if (!child.process) {
        ADD_FAILURE() << failure.toStdString();
        return child;
    }
    QElapsedTimer waited;
    waited.start();
    while (!reached() && waited.elapsed() < 120000)
        QThread::msleep(1);
    return child;
}

}  // namespace

// The demo's creation killed while it makes each of its databases: the next start makes them
// whole, its company with its data and the SAT's catalogs with theirs.
TEST(DemoCreation, AKilledCreationLeavesNothingTheNextStartTakesAsMade)
{
    for (const char* database : {"DEMO.FDB", "SAT.FDB"}) {
        SCOPED_TRACE(database);
        QTemporaryDir dir;
        const QString home = dir.path() + "/";
        {
            ChildProgram child = makingDemo(home, [&] { return begun(home, database); });
            ASSERT_TRUE(child.process);
            ASSERT_TRUE(begun(home, database));
            child.process->kill();
            child.process->waitForFinished();
        }
        ASSERT_FALSE(QFile::exists(home + "conf.ini")) << "la creación terminó antes de matarla";
        DbSchema::createDemo(home);
        EXPECT_GT(readCommitted(home + "DEMO.FDB", "SELECT COUNT(*) FROM MATERIA").toInt(), 0);
        EXPECT_GT(
            readCommitted(home + "DEMO.FDB", "SELECT COUNT(*) FROM PARAMS_SYSTEM WHERE MODULO='PRINTER2'").toInt(), 0);
        EXPECT_GT(readCommitted(home + "SAT.FDB", "SELECT COUNT(*) FROM CAT_SAT").toInt(), 0);
        EXPECT_FALSE(begun(home, QString(database) + ".")) << "quedó el archivo a medio hacer";
    }
}

// While the demo's databases are made, each page is left to the system to write (a disk busy with
// others' syncs made each page wait for it: 5 s alone became 25 minutes beside four syncing
// writers); once whole they are kept with forced writes, as a shop's databases are.
TEST(DemoCreation, ItsDatabasesAreMadeWithoutWaitingForTheDiskAndKeptWithForcedWrites)
{
    QTemporaryDir dir;
    const QString home = dir.path() + "/";
    for (const auto& [database, madeSize] : {std::pair{"DEMO.FDB", 2 << 20}, std::pair{"SAT.FDB", 1200 << 10}}) {
        SCOPED_TRACE(database);
        const QString building = home + database + ".creando";
        ChildProgram child = makingDemo(home, [&, database = database, madeSize = madeSize] {
            return QFileInfo(building).size() >= madeSize || QFile::exists(home + database);
        });
        ASSERT_TRUE(child.process);
        const bool whileMade = forcedWrites(building);
        child.process->kill();
        child.process->waitForFinished();
        ASSERT_FALSE(QFile::exists(home + database)) << "la creación terminó antes de leerla";
        EXPECT_FALSE(whileMade);
    }
    DbSchema::createDemo(home);
    EXPECT_TRUE(forcedWrites(home + "DEMO.FDB"));
    EXPECT_TRUE(forcedWrites(home + "SAT.FDB"));
}

// A second start on the home while the first one makes the demo: it waits for it, and both end
// with the demo whole. Before, the second removed the first one's half-made file and made its
// own, and the first gave the name DEMO.FDB to whatever file was there by then.
TEST(DemoCreation, ASecondStartWhileTheFirstMakesTheDemoWaitsForIt)
{
    QTemporaryDir dir;
    const QString home = dir.path() + "/";
    ChildProgram first = makingDemo(home, [&] {
        return QFileInfo(home + "DEMO.FDB.creando").size() >= (1 << 20) || QFile::exists(home + "DEMO.FDB");
    });
    ASSERT_TRUE(first.process);
    ASSERT_FALSE(QFile::exists(home + "conf.ini")) << "la primera creación terminó antes de la segunda";
    EXPECT_NO_THROW(DbSchema::createDemo(home));
    ASSERT_TRUE(first.waitForEnd(120000));
    EXPECT_EQ(first.process->exitCode(), 0) << first.process->readAll().toStdString();
    EXPECT_GT(readCommitted(home + "DEMO.FDB", "SELECT COUNT(*) FROM MATERIA").toInt(), 0);
    EXPECT_GT(readCommitted(home + "SAT.FDB", "SELECT COUNT(*) FROM CAT_SAT").toInt(), 0);
    EXPECT_TRUE(forcedWrites(home + "DEMO.FDB"));
    EXPECT_TRUE(forcedWrites(home + "SAT.FDB"));
    EXPECT_FALSE(begun(home, "DEMO.FDB.")) << "quedó un archivo a medio hacer";
}
