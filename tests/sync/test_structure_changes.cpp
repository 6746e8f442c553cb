#include "CentralFixture.h"
#include "KillLoop.h"
#include "RowHold.h"
#include "core/base/TENCRYP_DECRYPT.h"
#include "support/TestServer.h"
#include "sync/rules/TWEB_PROCCES.h"
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <thread>

namespace {

const QString kRefused = "Error: LOS CAMBIOS DE ESTRUCTURA SOLO SE RECIBEN DEL SERVICIO CENTRAL CONFIGURADO";

// A "DDLS" document of scripts by transaction number, each enciphered as the service sends it.
QString ddls(const QList<QPair<int, QString>>& scripts)
{
    QString xml = "<DDLS>";
    for (const auto& [trx, script] : scripts)
        xml += "<r><trxDll>" + QString::number(trx) + "</trxDll><statusDll>1</statusDll><dataSql>"
               + TENCRYP_DECRYPT::Cifrar(script, CLAVE_CIFRADO) + "</dataSql></r>";
    return xml + "</DDLS>";
}

// A status report as the service received it.
struct Report {
    QString folios;
    int status;
    bool operator==(const Report&) const = default;
};
void PrintTo(const Report& r, std::ostream* os) { *os << r.folios.toStdString() << "/" << r.status; }

QList<Report> reports(CentralDouble& central)
{
    QList<Report> sent;
    for (const SoapCall& call : central.soap().calls())
        if (call.operation == "sendStatusProc")
            sent.append({call.value("foliosRefList"), call.value("status").toInt()});
    return sent;
}

QStringList runSys(TCON_DB& conn) { return TWEB_PROCCES::LOAD_PROCESS_SYS(5, 3, "ALM1", "pc", "", "pp", conn); }

bool tableExists(const QString& database, const QString& table)
{
    return readCommitted(database, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME=:T", {{"T", table}})
               .toInt()
           > 0;
}

// A company database on the test server with the central service configured.
QString serverCompany(TestServer& server, const QString& name, CentralDouble& central)
{
    const QString path = server.freshCompany(name);
    execCommitted(path,
                  "INSERT INTO FAC_ELEC_WS (ID_WS,DESC_WS,WSDL,PORT,SERVICE,ACTIVO,TIMEOUT) "
                  "VALUES (1000,'CENTRAL',:WSDL,'TresolanWSPort','TresolanWSService',0,0)",
                  {{"WSDL", central.wsdlUrl()}});
    return path;
}

int recordedScripts(const QString& path, int trx)
{
    return readCommitted(path, "SELECT COUNT(*) FROM DDL_APLICADO WHERE TRXDLL=:T", {{"T", trx}}).toInt();
}

const QString k41 = "CREATE TABLE T41 (A INTEGER);";
const QString k42 = "CREATE TABLE T42 (A INTEGER);\nCREATE INDEX IX_T42 ON NO_EXISTE (A);";
const QString k43 = "CREATE TABLE T43 (A INTEGER);";

class StructureChanges : public CentralFixture {
protected:
    QStringList run(const QStringList& elements)
    {
        central.reply("getChangeDataStructure", QStringList{"OK"} + elements);
        return runSys(*conn);
    }
    bool exists(const QString& table) { return tableExists(path, table); }
};

}  // namespace

TEST_F(StructureChanges, AFailingScriptIsUndoneWholeAndAppliedOnesNeverRunAgain)
{
    const QString element = ddls({{41, k41}, {42, k42}, {43, k43}});
    QStringList lines = run({element});
    EXPECT_TRUE(exists("T41"));
    EXPECT_FALSE(exists("T42"));
    EXPECT_FALSE(exists("T43"));
    EXPECT_TRUE(lines.contains("ERROR EN I1"));
    EXPECT_FALSE(lines.contains("PROCCESS SUCCESS..."));
    EXPECT_TRUE(lines.last().startsWith("Error EXEC SCRIPT:ERROR:")) << lines.last().toStdString();
    EXPECT_EQ(reports(central), (QList<Report>{{"42", 6}, {"41", 10}}));
    const SoapCall failure = central.soap().calls().value(1);
    EXPECT_TRUE(failure.value("descripcion").startsWith("ERROR EXEC TRX DDL:Error EXEC SCRIPT:"));
    EXPECT_EQ(failure.value("proceso"), "99");
    EXPECT_EQ(failure.value("modulo"), "UPDATESTATUS");

    // The report of 41 was lost: it comes again, is not run again and is reported executed.
    lines = run({element});
    EXPECT_TRUE(lines.contains("ERROR EN I1"));
    EXPECT_EQ(reports(central).mid(2), (QList<Report>{{"42", 6}, {"41", 10}}));
    EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM DDL_APLICADO").toInt(), 1);
}

TEST_F(StructureChanges, EachScriptRunsOnceAndOneReportNamesThemAll)
{
    EXPECT_EQ(run({ddls({{41, k41}}), ddls({{44, "CREATE TABLE T44 (A INTEGER);"}}), ""}),
              (QStringList{"EMPTY DATA ...", "PROCCESS SUCCESS..."}));
    EXPECT_TRUE(exists("T41"));
    EXPECT_TRUE(exists("T44"));
    EXPECT_EQ(reports(central), (QList<Report>{{"41,44", 10}}));

    // A definition the script then uses: committed before the data statement that needs it.
    EXPECT_EQ(run({ddls({{45, "CREATE TABLE T45 (A INTEGER);\nINSERT INTO T45 VALUES (1);\nALTER TABLE T45 ADD B "
                              "INTEGER;\nUPDATE T45 SET B = A + 1;"}})}),
              QStringList{"PROCCESS SUCCESS..."});
    EXPECT_EQ(readCommitted(path, "SELECT B FROM T45").toInt(), 2);

    // A reply with nothing to run reports nothing.
    EXPECT_EQ(run({}), QStringList{"PROCCESS SUCCESS..."});
    EXPECT_EQ(reports(central).size(), 2);
}

// Each bad element stops the run at itself with status 6; the scripts before it stay applied and
// are reported with status 10.
TEST_F(StructureChanges, BadElementsStopTheRunAndTheScriptsBeforeThemStay)
{
    struct Case {
        const char* name;
        QString element;
        QString failed;  // the TRXDLL the failure report names
        QString message;
    };
    const QList<Case> cases{
        {"truncated", "<DDLS><r><trxDll>50</trxDll>", "61",
         "Error: DOCUMENTO XML NO VALIDO: El documento XML no es válido: una etiqueta de cierre no corresponde a la "
         "abierta, o el texto termina antes de cerrarla en la posición 27 (línea 1, columna 28)"},
        {"another root", QString(ddls({{50, k41}})).replace("DDLS", "DDL"), "62",
         "Error: DOCUMENTO XML NO VALIDO: SE ESPERABA LA RAIZ DDLS Y LLEGO DDL"},
        {"entity declaration", "<!DOCTYPE DDLS [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>" + ddls({{50, k41}}), "63",
         "Error: DOCUMENTO XML NO VALIDO: El documento XML no es válido: no se admite una declaración DOCTYPE en la "
         "posición 0 (línea 1, columna 1)"},
        {"no transaction number", "<DDLS><r><statusDll>1</statusDll></r></DDLS>", "64",
         "NO SE ENCONTRO PARAMETRO DEL SISTEMA:TRXDLL"},
        {"fails half-way", ddls({{70, "CREATE TABLE T70 (A INTEGER);\nINSERT INTO NO_EXISTE VALUES (1);"}}), "70",
         "Error EXEC SCRIPT:ERROR:"},
    };
    int trx = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = ++trx;
        const QString table = "T" + QString::number(before);
        const qsizetype sent = reports(central).size();
        const QStringList lines =
            run({ddls({{before, "CREATE TABLE " + table + " (A INTEGER);"}}), c.element, ddls({{99, k43}})});
        EXPECT_TRUE(lines.contains("ERROR EN I2")) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines.last().startsWith(c.message)) << lines.last().toStdString();
        EXPECT_TRUE(exists(table));
        EXPECT_FALSE(exists("T43"));
        EXPECT_EQ(reports(central).mid(sent), (QList<Report>{{c.failed, 6}, {QString::number(before), 10}}));
    }
    // The definition committed before the failing statement stays; the script is not taken as
    // applied, so the service may send it again.
    EXPECT_TRUE(exists("T70"));
    EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM DDL_APLICADO WHERE TRXDLL=70").toInt(), 0);
}

TEST_F(StructureChanges, ScriptsComeOnlyFromTheConfiguredServiceAndNoRedirectIsFollowed)
{
    central.describeAddress(central.soap().url().replace("127.0.0.1", "localhost"));
    central.reply("getChangeDataStructure", {"OK", ddls({{41, k41}})});
    EXPECT_EQ(runSys(*conn), QStringList{kRefused});
    EXPECT_TRUE(central.soap().calls().isEmpty());
    EXPECT_FALSE(exists("T41"));
}

TEST_F(StructureChanges, ARedirectedCallIsNotFollowed)
{
    central.reply("getChangeDataStructure", {"OK", ddls({{41, k41}})});
    central.soap().script({{Step::Redirect}});
    const QStringList lines = runSys(*conn);
    EXPECT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.value(0).contains("307")) << lines.value(0).toStdString();
    EXPECT_EQ(central.soap().requests().size(), 2);  // the description and the one call
    EXPECT_FALSE(exists("T41"));
}

// Two workstations of one company database get the same script at once: it is applied once,
// and both report it executed.
TEST(StructureChangesOnAServer, TwoWorkstationsApplyAScriptOnce)
{
    if (!TestServer::installed())
        GTEST_SKIP() << "sin servidor Firebird";
    TestServer server;
    CentralDouble central("TresolanWSService", "TresolanWSPort");
    const QString path = serverCompany(server, "ddl_server", central);
    qputenv("TRESOLAN_HOME", (TestDb::runDir() + "/").toUtf8());
    // The script works a moment before its definition, so both workstations are inside it.
    const QString slow = "SET TERM ^ ;\nEXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 2000000) DO I = I + 1; "
                         "END^\nSET TERM ; ^\n"
                         + k41;
    central.reply("getChangeDataStructure", {"OK", ddls({{41, slow}})});
    TCON_DB first(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    TCON_DB second(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    QStringList a, b;
    std::thread one([&] { a = runSys(first); });
    std::thread two([&] { b = runSys(second); });
    one.join();
    two.join();
    qunsetenv("TRESOLAN_HOME");
    EXPECT_EQ(a, QStringList{"PROCCESS SUCCESS..."});
    EXPECT_EQ(b, QStringList{"PROCCESS SUCCESS..."});
    EXPECT_TRUE(tableExists(path, "T41"));
    EXPECT_EQ(recordedScripts(path, 41), 1);
    EXPECT_EQ(reports(central), (QList<Report>{{"41", 10}, {"41", 10}}));
}

// A workstation running the structure changes of the database given, at once.
const ChildScenarioRegistration structureScenario("cambios_estructura", [](const QStringList& args) {
    qputenv("TRESOLAN_HOME", args.value(1).toUtf8());
    TCON_DB conn(args.value(0), TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    childReady();
    runSys(conn);
    return 0;
});

// A script that defines a table and then fills it commits its definition before its data; killed
// between the two, it is not taken as applied, and when it comes again it runs whole.
TEST(StructureChangesOnAServer, AScriptKilledBetweenItsDefinitionsAndItsDataIsNotTakenAsApplied)
{
    if (!TestServer::installed())
        GTEST_SKIP() << "sin servidor Firebird";
    TestServer server;
    CentralDouble central("TresolanWSService", "TresolanWSPort");
    const QString path = serverCompany(server, "ddl_mixto", central);
    execCommitted(path, "CREATE TABLE RETEN (A INTEGER NOT NULL PRIMARY KEY)");
    QTemporaryDir home;
    central.reply("getChangeDataStructure",
                  {"OK", ddls({{80, "RECREATE TABLE T80 (A INTEGER);\nINSERT INTO T80 VALUES (1);\nINSERT INTO "
                                    "RETEN VALUES (1);"}})});
    {
        // The data part waits on a row held by another connection; the workstation dies there.
        RowHold hold(path, "INSERT INTO RETEN VALUES (1)");
        QString failure;
        ChildProgram station = startChild("cambios_estructura", {path, home.path() + "/"}, &failure);
        ASSERT_TRUE(station.process) << failure.toStdString();
        ASSERT_TRUE(hold.waitUntilWaiting(1));
        station.process->kill();
        ASSERT_TRUE(station.waitForEnd(30000));
    }
    EXPECT_TRUE(tableExists(path, "T80"));
    EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM T80").toInt(), 0);
    EXPECT_EQ(recordedScripts(path, 80), 0);

    qputenv("TRESOLAN_HOME", (home.path() + "/").toUtf8());
    TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    EXPECT_EQ(runSys(conn), QStringList{"PROCCESS SUCCESS..."});
    qunsetenv("TRESOLAN_HOME");
    EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM T80").toInt(), 1);
    EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM RETEN").toInt(), 1);
    EXPECT_EQ(recordedScripts(path, 80), 1);
    EXPECT_EQ(reports(central), (QList<Report>{{"80", 10}}));
}

// A workstation killed at random points of the structure changes, ten times: each script is
// applied whole and recorded, or not recorded, and the next run applies the rest once. The
// scripts define a table and fill it, as a service that may send a script again writes them.
TEST(StructureChangesOnAServer, KillsAtRandomPointsLeaveWholeScripts)
{
    if (!TestServer::installed())
        GTEST_SKIP() << "sin servidor Firebird";
    TestServer server;
    CentralDouble central("TresolanWSService", "TresolanWSPort");
    const QString path = serverCompany(server, "ddl_kills", central);
    QTemporaryDir home;
    qputenv("TRESOLAN_HOME", (home.path() + "/").toUtf8());
    constexpr int kPerRound = 8;
    QList<int> trxs;
    const auto table = [](int trx) { return "K" + QString::number(trx); };
    const auto rows = [&](int trx) { return readCommitted(path, "SELECT COUNT(*) FROM " + table(trx)).toInt(); };
    const KillLoop loop{"cambios_estructura", {path, home.path() + "/"}};
    const int rounds = loop.run(
        [&](int round) {
            trxs.clear();
            QList<QPair<int, QString>> scripts;
            for (int k = 0; k < kPerRound; ++k) {
                trxs << 1000 + round * kPerRound + k;
                scripts << qMakePair(trxs.last(), "RECREATE TABLE " + table(trxs.last()) + " (A INTEGER);\nINSERT INTO "
                                                      + table(trxs.last()) + " VALUES (1);");
            }
            central.reply("getChangeDataStructure", {"OK", ddls(scripts)});
            central.soap().script({{Step::Accept, int(QRandomGenerator::global()->bounded(400))}});
        },
        [&](int) {
            const ReadsOnOneConnection reads(path);
            for (int trx : trxs) {
                if (recordedScripts(path, trx) == 1) {
                    EXPECT_EQ(rows(trx), 1) << trx;  // recorded only when whole
                }
            }
            TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
            EXPECT_EQ(runSys(conn), QStringList{"PROCCESS SUCCESS..."});
            for (int trx : trxs) {
                EXPECT_EQ(rows(trx), 1) << trx;
                EXPECT_EQ(recordedScripts(path, trx), 1) << trx;
            }
        });
    qunsetenv("TRESOLAN_HOME");
    EXPECT_GE(rounds, 3);
}
