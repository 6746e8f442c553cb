/*
 * Starts the data module against a test company and checks either the state it leaves behind or
 * the message it ends with. A test first shapes conf.ini, table rows or the COMPUTERNAME variable,
 * then builds a TDMod on the home folder and calls DataModuleCreate; that order matters because
 * start-up reads them during the call. Failures arrive as StartupError, which startFailure turns
 * into a plain string. The remaining tests use the started module for year databases, the
 * point-of-sale lock, uncommitted inserts and stock checks, or call its static helpers with no
 * company at all.
 */
#include "core/base/IdleConnections.h"
#include "core/base/TCON_DB.h"
#include "core/base/TENCRYP_DECRYPT.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFAccesoPV.h"
#include "platform/base/Cp1252.h"
#include "platform/base/ProgramEnd.h"
#include "support/TestCompany.h"
#include "support/TestDb.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Values such as SERVERDB and PASSDB go into conf.ini in this form; after start-up PARAMS holds
// SERVERDB in plain text.
QString enc(const QString& text) { return enciphered(text); }

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come before DataModuleCreate: the lock tests expect the TFAccesoPV screen to appear
        // as a modal window from inside that call.
        installPointOfSaleLock();
        home = company.home;
        database = company.database;
    }
    void writeConf(const QStringList& lines) { company.writeConf(lines); }
    // A path is passed just when the statement is meant for another file, such as the copied
    // EMPRESA_2024.FDB.
    void run(const QString& sql, const QString& path = QString()) { company.run(sql, path); }
    // Returns the reason of a failed start, or a null string when it succeeds. The module lives
    // inside this function, so it is gone before the caller looks at the result. An exception of
    // another type is not caught here and fails the test.
    QString startFailure()
    {
        TDMod dmod(home);
        try {
            dmod.DataModuleCreate();
        } catch (const StartupError& e) {
            EXPECT_EQ(e.message(), "Error al crear los datos de dmod:" + e.reason());
            return e.reason();
        }
        return QString();
    }
    // Switches the lock on and records an entry made now for ALM1 and CAJA-PRUEBA. Callers must
    // set COMPUTERNAME to that same name before start-up for the row to concern this machine.
    void lockToday(int status)
    {
        run("INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES ('VALIDAR_PV_INGRESO', 'ALL_MODULS', 'S')");
        // These two numbers make the unlock code: (seed + 7) * 3, so a seed of 10 asks for 51. A
        // change here must be repeated in the test that types the code.
        run("INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES ('CODIGO_SUMA', 'ALL_MODULS', '7')");
        run("INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES ('CODIGO_MULTI', 'ALL_MODULS', '3')");
        run(QString("INSERT INTO PV_MONITOR (IDALMACEN, PV, ACCES_IN, STATUS) VALUES ('ALM1', 'CAJA-PRUEBA', "
                    "CURRENT_TIMESTAMP, %1)")
                .arg(status));
    }

    TestCompany company;
    // File names are joined to home with no separator, as in home + "conf.ini", so it has to end
    // in one.
    QString home;
    QString database;
};

TEST_F(StartupTest, ReadsTheSettingsAndFixesTheDefaultWarehouse)
{
    TDMod dmod(home);
    dmod.DataModuleCreate();
    EXPECT_EQ(dmod.PARAMS.value("SERVERDB"), database);  // plain after start-up
    EXPECT_EQ(dmod.PARAMS.value("PATH_APP"), home);
    EXPECT_FALSE(dmod.PARAMS.value("CN").isEmpty());
    // This test writes no conf.ini or rows of its own, so 500 and ALM1 depend on what TestCompany
    // sets up.
    EXPECT_EQ(dmod.NUM_PROD, 500);
    EXPECT_EQ(dmod.ALMACEN.GET_ALM(), "ALM1");
    EXPECT_EQ(dmod.ALMACEN.GET_UBI(), 1);
    EXPECT_FALSE(dmod.BLOQUEO_PV);
    EXPECT_EQ(dmod.FECHAHORA("fecha"), QDate::currentDate().toString("dd/MM/yyyy"));
}

// A connection a sale left open for the next one ends with the data module: a run that ends (or
// the next company a test starts) holds no attachment of its database.
TEST_F(StartupTest, TheConnectionsKeptForTheNextDocumentEndWithTheDataModule)
{
    {
        TDMod dmod(home);
        dmod.DataModuleCreate();
        // Giving back the connection just taken leaves it in the idle list. The ASSERT below keeps
        // the later zero meaningful, since a list that was never filled would pass that check too.
        IdleConnections::give(IdleConnections::take(database, TestDb::USER_LINE, TestDb::PASSWORD_LINE));
        ASSERT_EQ(IdleConnections::count(), 1);
    }
    EXPECT_EQ(IdleConnections::count(), 0);
    TCON_DB conn(database, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    db::Query q;
    conn.SET_PROPERTIES(q);
    // CURRENT_CONNECTION leaves out the attachment running this query and MON$SYSTEM_FLAG = 0
    // leaves out Firebird's internal ones, so any row counted is a connection still open.
    q.setSQL("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND "
             "MON$SYSTEM_FLAG = 0");
    q.open();
    EXPECT_EQ(q.field(0).asInt(), 0);
}

TEST_F(StartupTest, DefaultWarehouseMustBeALocalOne)
{
    // Another local warehouse that sorts first does not hide the default.
    run("INSERT INTO ALMACEN (CIA, CLAVE, DESCRIPCION, UBICACION) VALUES (1, 'A0', 'OTRO LOCAL', 1)");
    TDMod ok(home);
    ok.DataModuleCreate();
    EXPECT_EQ(ok.ALMACEN.GET_ALM(), "ALM1");

    // The local warehouse A0 still exists at this point, yet start-up fails instead of falling
    // back to it.
    run("UPDATE ALMACEN SET UBICACION = 2 WHERE CLAVE = 'ALM1'");
    EXPECT_EQ(startFailure(), "Error EN ALMACEN DEFAULT");
}

TEST_F(StartupTest, SettingsFileFailures)
{
    struct Case {
        QStringList lines;
        QString expected;
    };
    // A repeated key is an error even if both values are valid numbers: with NUM_PROD 500 and then
    // 400, neither wins. The expected texts are fragments that need only appear in the reason.
    const Case cases[] = {
        {{"SERVERDB|" + enc(database) + "|", "NUM_PROD|500|", "NUM_PROD|400|"}, "NUM_PROD"},
        {{"SERVERDB|" + enc(database) + "|", "NUM_PROD|abc|"}, "'abc' no es un valor entero válido"},
        {{"SERVERDB|" + enc(database) + "|"}, "NO SE ENCONTRO PARAMETRO DEL SISTEMA:NUM_PROD"},
        {{"NUM_PROD|5|"}, "NO SE ENCONTRO PARAMETRO DEL SISTEMA:SERVERDB"},
        {{"SERVERDB|" + enc(home + "NO_EXISTE.FDB") + "|", "NUM_PROD|5|"}, "Error CONEXION:ERROR AL CONECTARSE A:"},
    };
    for (const Case& c : cases) {
        writeConf(c.lines);
        EXPECT_TRUE(startFailure().contains(c.expected)) << c.expected.toStdString();
    }
    // Comes after the loop because writeConf would create the file again.
    QFile::remove(home + "conf.ini");
    EXPECT_TRUE(startFailure().contains("conf.ini"));
}

// Whatever a hand-edited conf.ini holds, start-up either opens the company or ends with its
// message; lines it cannot read are passed over.
TEST_F(StartupTest, DamagedSettingsFileEndsWithItsMessage)
{
    const QString server = "SERVERDB|" + enc(database) + "|";
    const QString password = "PASSDB|" + enc("masterkey") + "|";
    struct Case {
        const char* what;
        QStringList lines;
        QString reason;  // empty: start-up succeeds
    };
    // Enciphered settings typed in plain are refused, not used as they stand, and the message
    // depends on the text: abc$def gives "Invalid Base64 Character", while the path
    // /var/lib/tresolan/EMPRESA.FDB gives "Invalid file format". An empty value counts as a
    // missing parameter, but a single blank reaches the number conversion.
    const Case cases[] = {
        {"garbage lines are skipped",
         {"", "basura sin barra", "||", "SIN_CIERRE|5", "|valor sin clave|", QString::fromUtf8("ÑÑ\t\x01\x7f"), server,
          password, "NUM_PROD|500|"},
         ""},
        {"empty server", {"SERVERDB||", password, "NUM_PROD|500|"}, "NO SE ENCONTRO PARAMETRO DEL SISTEMA:SERVERDB"},
        {"empty line count", {server, password, "NUM_PROD||"}, "NO SE ENCONTRO PARAMETRO DEL SISTEMA:NUM_PROD"},
        {"blank line count", {server, password, "NUM_PROD| |"}, "' ' no es un valor entero válido"},
        {"server not base64", {"SERVERDB|abc$def|", password, "NUM_PROD|500|"}, "Invalid Base64 Character"},
        {"server cut short", {"SERVERDB|QUJD|", password, "NUM_PROD|500|"}, "Invalid file format"},
        {"plain path as server",
         {"SERVERDB|/var/lib/tresolan/EMPRESA.FDB|", password, "NUM_PROD|500|"},
         "Invalid file format"},
        {"plain path with blanks as server",
         {"SERVERDB|C:\\Archivos de programa\\EMPRESA.FDB|", password, "NUM_PROD|500|"},
         "Invalid Base64 Character"},
        {"password not base64", {server, "PASSDB|clave plana!|", "NUM_PROD|500|"}, "Invalid Base64 Character"},
        {"year on a name without extension",
         {"SERVERDB|" + enc(home + "EMPRESA") + "|", password, "BD_X_YAER|2024|", "NUM_PROD|500|"},
         "Error CONEXION:SIN FORMATO CONOCIDO"},
    };
    for (const Case& c : cases) {
        writeConf(c.lines);
        // Compared whole, unlike the test above. An empty reason matches the null string of a
        // successful start because Qt compares null and empty strings as equal.
        EXPECT_EQ(startFailure(), c.reason) << c.what;
    }
}

// Random bytes in conf.ini never crash start-up nor escape it as anything but its message.
TEST_F(StartupTest, RandomSettingsFilesNeverCrashStartUp)
{
    // The fixed seed produces the same 60 files on each run, so a failing round can be repeated.
    QRandomGenerator random(20261213);
    static const char chars[] = "|SERVERDBNUM_PROD=\r\n\t 0123456789abcXYZ+/\xd1\xe9\x00\xff";
    // The list contains a zero byte, so its length must come from sizeof; a length found by
    // searching for the terminator would lose the 0xff behind it. The minus one drops the closing
    // terminator.
    const QByteArray alphabet(chars, sizeof chars - 1);
    for (int round = 0; round < 60; ++round) {
        QByteArray data;
        const int size = random.bounded(400);
        for (int i = 0; i < size; ++i)
            data += alphabet.at(random.bounded(int(alphabet.size())));
        // Odd rounds end with a readable server line and a NUM_PROD line cut off after its bar, so
        // random bytes are also tried in front of usable settings.
        if (round % 2)
            data += "\r\nSERVERDB|" + enc(database).toLatin1() + "|\r\nNUM_PROD|";
        QFile file(home + "conf.ini");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(data);
        file.close();
        TDMod dmod(home);
        // Either outcome is accepted: a start that works, or a StartupError with the usual prefix.
        // Anything else thrown leaves the test and fails it.
        try {
            dmod.DataModuleCreate();
        } catch (const StartupError& e) {
            EXPECT_TRUE(e.message().startsWith("Error al crear los datos de dmod:")) << round;
        }
    }
}

TEST_F(StartupTest, YearSelectsTheSiblingDatabase)
{
    // The copy differs from the original in its company name alone, so reading NOMBRE through a
    // new connection tells which of the two files was opened.
    QFile::copy(database, home + "EMPRESA_2024.FDB");
    run("UPDATE EMPRESA SET NOMBRE = 'AÑO 2024'", home + "EMPRESA_2024.FDB");
    writeConf({"SERVERDB|" + enc(database) + "|", "BD_X_YAER|2024|", "NUM_PROD|500|"});
    TDMod dmod(home);
    dmod.DataModuleCreate();
    EXPECT_EQ(dmod.DB_NAME, home + "EMPRESA_2024.FDB");
    auto conn = dmod.newConnection();
    db::Query q;
    conn->SET_PROPERTIES(q);
    q.setSQL("SELECT NOMBRE FROM EMPRESA");
    q.open();
    EXPECT_EQ(q.field(0).asString(), "AÑO 2024");
}

TEST(DatabaseName, YearGoesBeforeTheFileExtension)
{
    struct Case {
        const char* base;
        int year;
        const char* expected;
    };
    // Dots in the host or in a folder such as v1.2 must not be taken for the extension, and year 0
    // leaves the name as it is.
    const Case cases[] = {
        {"10.0.0.5:/db/EMPRESA.FDB", 2024, "10.0.0.5:/db/EMPRESA_2024.FDB"},
        {"servidor.local:C:\\DB\\EMPRESA.FDB", 2023, "servidor.local:C:\\DB\\EMPRESA_2023.FDB"},
        {"10.0.0.5/3051:/db/v1.2/EMPRESA.FDB", 2024, "10.0.0.5/3051:/db/v1.2/EMPRESA_2024.FDB"},
        {"/datos/EMPRESA", 0, "/datos/EMPRESA"},
        {"10.0.0.5:/db/EMPRESA.FDB", 0, "10.0.0.5:/db/EMPRESA.FDB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TDMod::yearDatabaseName(c.base, c.year), c.expected) << c.base;
    // The host has dots but the file name has none, so there is no place for the year and the call
    // throws.
    EXPECT_THROW(TDMod::yearDatabaseName("10.0.0.5:/db/EMPRESA", 2024), AppError);
}

TEST_F(StartupTest, YesterdaysEntryPassesWithoutCode)
{
    lockToday(1);
    run("UPDATE PV_MONITOR SET ACCES_IN = DATEADD(-1 DAY TO CURRENT_TIMESTAMP)");
    qputenv("COMPUTERNAME", "CAJA-PRUEBA");
    TDMod dmod(home);
    dmod.DataModuleCreate();
    // The flag is set although no code was asked for: it follows the lock being switched on, not
    // the unlock screen having been shown.
    EXPECT_TRUE(dmod.BLOQUEO_PV);
    qunsetenv("COMPUTERNAME");
}

TEST_F(StartupTest, TodaysEntryWithoutExitAsksForTheCode)
{
    lockToday(1);
    qputenv("COMPUTERNAME", "CAJA-PRUEBA");
    int seed = -1;
    bool wrongCodeKeptItOpen = false;
    // Queued before start-up because DataModuleCreate does not return while the unlock screen is
    // open; the screen's own event loop runs this lambda. With seed 10 it types 52, which must
    // leave the screen open, then 51.0. No button is pressed, so typing alone has to release the
    // screen.
    QTimer::singleShot(0, [&] {
        auto* screen = qobject_cast<TFAccesoPV*>(QApplication::activeModalWidget());
        ASSERT_NE(screen, nullptr);
        seed = screen->findChild<QLabel*>("lsemilla")->text().toInt();
        auto* code = screen->findChild<QLineEdit*>("edcodigo");
        const int expected = (seed + 7) * 3;
        QTest::keyClicks(code, QString::number(expected + 1));
        wrongCodeKeptItOpen = screen->isVisible();
        code->clear();
        QTest::keyClicks(code, QString::number(expected) + ".0");
    });
    TDMod dmod(home);
    dmod.DataModuleCreate();
    EXPECT_TRUE(wrongCodeKeptItOpen);
    EXPECT_GE(seed, 0);
    EXPECT_LE(seed, 1058);
    qunsetenv("COMPUTERNAME");
}

TEST_F(StartupTest, LeavingTheUnlockScreenEndsTheProgram)
{
    lockToday(1);
    qputenv("COMPUTERNAME", "CAJA-PRUEBA");
    int ended = -1;
    // Records the status in place of ending the test process. The handler refers to a local
    // variable, so it must be removed before the test returns.
    program::setEndHandler([&](int status) { ended = status; });
    QTimer::singleShot(0, [] {
        QWidget* screen = QApplication::activeModalWidget();
        ASSERT_NE(screen, nullptr);
        screen->findChild<QPushButton*>("Button1")->click();
    });
    // Even when the end handler returns, start-up does not carry on as if unlocked but stops with
    // a reason.
    EXPECT_NE(startFailure(), "");
    EXPECT_EQ(ended, 0);
    program::setEndHandler(nullptr);
    qunsetenv("COMPUTERNAME");
}

TEST_F(StartupTest, ModuleInsertsWaitForTheCallersCommit)
{
    TDMod dmod(home);
    dmod.DataModuleCreate();
    dmod.INS_CARTERA(1, 2, 15, 1, 1, 1, QDate(2026, 1, 2), QDate(2026, 2, 1), "N", 100.5, 0, QVariant());
    dmod.INS_PAGO(1, 2, 15, -1, 0, QDateTime(QDate(2026, 1, 2), QTime(9, 0)), QDate(), "", 100.5, 1, QVariant(),
                  "ALM1");
    dmod.INS_PAGO_PROV(1, 1, "F-77", 20, 0, QDateTime(QDate(2026, 1, 2), QTime(9, 0)), QDate(2026, 1, 3), "", 50, 1, 0,
                       QVariant(), "P1", "NUEVA FACTURA");
    auto other = dmod.newConnection();
    auto count = [&](const char* table) {
        db::Query q;
        other->SET_PROPERTIES(q);
        q.setSQL(QString("SELECT COUNT(*) FROM %1").arg(table));
        q.open();
        const int n = q.field(0).asInt();
        // Ends the reading transaction after each count; one kept open could go on showing the
        // tables as they were before udpate_db committed.
        TCON_DB::COMMIT(other.get(), false);
        return n;
    };
    for (const char* table : {"CARTERA", "PAGOS", "PAGOS_COMPRAS"})
        EXPECT_EQ(count(table), 0) << table;
    dmod.udpate_db();
    for (const char* table : {"CARTERA", "PAGOS", "PAGOS_COMPRAS"})
        EXPECT_EQ(count(table), 1) << table;
    // Looks up the supplier payment by the invoice and supplier given to INS_PAGO_PROV; the 50 and
    // the 3 January date are the values passed there.
    db::Query& detail = dmod.FIND_DET_FAC("F-77", "P1");
    EXPECT_EQ(detail.field("CARGO").asDouble(), 50);
    EXPECT_EQ(detail.field("FECHA_COB").asDate(), QDate(2026, 1, 3));
}

TEST_F(StartupTest, StockCheckAgainstTheLedger)
{
    run("INSERT INTO MOVALM (CIA, ALMACEN, MATERIAL, FECHA, STATUS, CANTIDAD) "
        "VALUES (1, 'ALM1', 'LEC001', CURRENT_TIMESTAMP, 2, 10)");
    TDMod dmod(home);
    dmod.DataModuleCreate();
    // Asking for exactly the 10 in stock passes, 10.5 does not, and an unknown product has its own
    // message. An empty string means the quantity is available.
    EXPECT_EQ(dmod.existencia("ALM1", "LEC001", 10), "");
    EXPECT_EQ(dmod.existencia("ALM1", "LEC001", 10.5), "No existe esta cantidad en almacen");
    EXPECT_EQ(dmod.existencia("ALM1", "NADA", 1), "No existe producto");
}

TEST(DataModule, UnformatAndAmountInWords)
{
    EXPECT_DOUBLE_EQ(TDMod::unformatfloat("1,234,567.5"), 1234567.5);
    // Trailing letters make the whole text invalid; it is not read as 12.
    EXPECT_THROW(TDMod::unformatfloat("12a"), AppError);
    EXPECT_EQ(TDMod::cantidad_letra(1), "(UNO  PESOS 00/100 M.N.)");
}

}  // namespace
