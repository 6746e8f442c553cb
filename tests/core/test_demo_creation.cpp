#include "core/base/DbSchema.h"
#include "support/TestChild.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>

namespace {

const ChildScenarioRegistration demoScenario("demo", [](const QStringList& args) {
    childReady();
    DbSchema::createDemo(args.value(0));
    return 0;
});

// The demo made in home as the program's start makes it, a lock not renewed for the milliseconds
// given taken over; what the start says goes to the output, a line each.
const ChildScenarioRegistration toldScenario("demo_con_aviso", [](const QStringList& args) {
    DbSchema::demoLockUnrenewed = std::chrono::milliseconds(args.value(1).toInt());
    childReady();
    DbSchema::createDemo(args.value(0), "masterkey", [](const QString& text) {
        std::printf("%s\n", qPrintable(text));
        std::fflush(stdout);
    });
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

// A start on a home that another computer shares finds DEMO.lock of that computer's start: it says
// what it waits for, waits while the lock is renewed, and takes it over once nothing renewed it
// for the time given, making the demo whole. Before, it waited for ever and said nothing: a lock of
// another computer was never stale.
TEST(DemoCreation, ALockOfAnotherComputerIsWaitedForSayingSoAndTakenOverOnceNothingRenewsIt)
{
    QTemporaryDir dir;
    const QString home = dir.path() + "/";
    const QString lock = home + "DEMO.lock";
    {
        QFile file(lock);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("4242\ntresolan\nCAJA-REMOTA\notra-maquina\notro-arranque\n");
    }
    const QByteArray lockName = QFile::encodeName(lock);
    std::atomic<bool> renewing{true};
    std::thread other([&] {  // the other computer's start, alive
        while (renewing) {
            ::utimensat(AT_FDCWD, lockName.constData(), nullptr, 0);
            QThread::msleep(100);
        }
    });
    QString failure;
    ChildProgram start = startChild("demo_con_aviso", {home, "2000"}, &failure);
    QByteArray said;
    QElapsedTimer renewed;
    renewed.start();
    bool begunWhileRenewed = false;
    while (start.process && renewed.elapsed() < 5000) {
        start.process->waitForReadyRead(100);
        said += start.process->readAllStandardOutput();
        begunWhileRenewed |= begun(home, "DEMO.FDB");
    }
    renewing = false;
    other.join();
    ASSERT_TRUE(start.process) << failure.toStdString();
    EXPECT_FALSE(begunWhileRenewed) << "tomó un candado que se renovaba";
    const bool ended = start.waitForEnd(600000);
    said += start.process->readAllStandardOutput();
    ASSERT_TRUE(ended) << "sigue esperando; dijo: " << said.toStdString();
    EXPECT_EQ(start.process->exitCode(), 0);
    const QStringList lines = QString::fromUtf8(said).trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2) << said.toStdString();
    EXPECT_EQ(lines[0], "ESPERANDO A QUE EL EQUIPO CAJA-REMOTA (PROCESO 4242) TERMINE DE CREAR LA EMPRESA DE "
                        "DEMOSTRACION EN " + home + "; SI DEJA DE RENOVAR " + lock + " DURANTE 2 SEGUNDOS, SE CREA AQUI");
    EXPECT_EQ(lines[1], "EL EQUIPO CAJA-REMOTA NO RENOVO " + lock + " EN 2 SEGUNDOS: SE TOMA Y SE CREA AQUI LA "
                        "EMPRESA DE DEMOSTRACION");
    EXPECT_GT(readCommitted(home + "DEMO.FDB", "SELECT COUNT(*) FROM MATERIA").toInt(), 0);
    EXPECT_GT(readCommitted(home + "SAT.FDB", "SELECT COUNT(*) FROM CAT_SAT").toInt(), 0);
    EXPECT_TRUE(QFile::exists(home + "conf.ini"));
    EXPECT_FALSE(QFile::exists(lock)) << "el candado quedó tras la creación";
}

// The start that makes the demo renews its lock while it makes it, so that a start of another
// computer on the shared home waits for it rather than take it over.
TEST(DemoCreation, TheStartThatMakesTheDemoRenewsItsLock)
{
    QTemporaryDir dir;
    const QString home = dir.path() + "/";
    const QString lock = home + "DEMO.lock";
    QString failure;
    ChildProgram start = startChild("demo_con_aviso", {home, "400"}, &failure);
    ASSERT_TRUE(start.process) << failure.toStdString();
    QSet<QDateTime> times;
    QElapsedTimer waited;
    waited.start();
    while (!start.waitForEnd(10) && waited.elapsed() < 600000) {
        const QFileInfo info(lock);
        if (info.exists() && begun(home, "DEMO.FDB"))
            times << info.lastModified();
    }
    ASSERT_TRUE(start.waitForEnd(0));
    EXPECT_EQ(start.process->exitCode(), 0);
    EXPECT_GE(times.size(), 3) << "el candado no se renovó mientras se creaba la demostración";
}
