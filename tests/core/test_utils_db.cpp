/*
 * Tests the database utilities: folio counters, server date, scripts, connection names, folders,
 * unlock codes and backups, both manual and scheduled. Each fixture test gets its own fresh
 * database copy and one open connection, conn, whose transaction the tested functions work in. The
 * helpers exec, committed and param use other connections, so a check through committed sees a
 * change only after conn has committed it. The tests of names and folders need no database at all.
 */
#include "core/base/TBACKUP_SERVICE.h"
#include "core/base/TCON_DB.h"
#include "core/base/TPARAMS_DAO.h"
#include "core/base/TUTILS_DB.h"
#include "platform/base/AppError.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <memory>

namespace {

class UtilsDbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A copy for each test, because the tests move counters, create tables and store
        // parameters that would upset one another.
        path = TestDb::freshCopy("utils");
        conn = open();
    }

    std::unique_ptr<TCON_DB> open() const
    {
        return std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    }

    // Runs a statement on a connection of its own and commits it.
    void exec(const QString& sql, const QVariantMap& values = {}) const { execCommitted(path, sql, values); }

    // A value read on a connection of its own, so only committed data counts.
    QVariant committed(const QString& sql, const QVariantMap& values = {}) const
    {
        return readCommitted(path, sql, values);
    }

    // MATCHING makes a second call replace the value instead of adding a row. The value is
    // committed at once, so conn can read it without ending its own transaction.
    void param(const QString& id, const QString& value) const
    {
        exec("UPDATE OR INSERT INTO PARAMS_SYSTEM (ID_PARAM,MODULO,VALOR) VALUES (:VID,'BACKUP',:VVAL) "
             "MATCHING (ID_PARAM,MODULO)",
             {{"VID", id}, {"VVAL", value}});
    }

    static QStringList backups(const QString& folder)
    {
        return QDir(folder).entryList({"BACKUP_DB_*.FBK"}, QDir::Files);
    }

    QString path;
    std::unique_ptr<TCON_DB> conn;
};

// The procedures add the amount to their counter and return the result: 1 takes the next number, 0
// reads the current one.
int take(TCON_DB& c, const QString& procedure, const QString& input, int amount)
{
    db::StoredProc sp = c.storedProc(procedure);
    sp.bind(input, amount);
    sp.execProc();
    return sp.output(0).asInt();
}

}  // namespace

TEST_F(UtilsDbTest, FolioLettersTakeReadAndMove)
{
    // The second argument is added to the letter's counter and the new value is returned, so the
    // expected numbers build on each other and the order of the calls matters.
    const int n = TUTILS_DB::GET_FOLIO("F", 1, *conn);
    EXPECT_EQ(TUTILS_DB::GET_FOLIO("F", 1, *conn), n + 1);
    EXPECT_EQ(TUTILS_DB::GET_FOLIO("F", 0, *conn), n + 1);
    EXPECT_EQ(TUTILS_DB::GET_FOLIO("F", 0, *conn), n + 1);
    // A move is relative: to reach 149 from n + 1, the difference is passed. A negative amount
    // moves the counter back, here from 149 to 139.
    EXPECT_EQ(TUTILS_DB::GET_FOLIO("F", 149 - (n + 1), *conn), 149);  // the folio screen's move
    EXPECT_EQ(TUTILS_DB::GET_FOLIO("F", -10, *conn), 139);

    // Each letter has a counter of its own; series 2 is "G", any unknown series "F".
    const int g = TUTILS_DB::GET_FOLIO("G", 0, *conn);
    EXPECT_EQ(TUTILS_DB::GET_FOLIO_FAC(2, 1, *conn), g + 1);
    // Series 7 is unknown and falls to "F", which stood at 139, so taking one gives 140. The next
    // line reads the same counter through series 1.
    EXPECT_EQ(TUTILS_DB::GET_FOLIO_FAC(7, 1, *conn), 140);
    EXPECT_EQ(TUTILS_DB::GET_FOLIO_FAC(1, 0, *conn), 140);
    EXPECT_EQ(TUTILS_DB::GET_FOLIO("G", 0, *conn), g + 1);

    // An empty text, two letters, a digit and a letter outside A to Z must all raise instead of
    // opening a counter.
    for (const char* bad : {"", "FF", "1", "Ñ"})
        EXPECT_THROW(TUTILS_DB::GET_FOLIO(bad, 1, *conn), std::exception) << bad;
}

TEST_F(UtilsDbTest, CountersSurviveRollbackAndNeverWaitForAnotherTransaction)
{
    struct Counter {
        const char* procedure;
        const char* input;
    };
    // The last procedure names its input differently, so the name travels with each entry.
    const Counter counters[] = {
        {"SP_FOL_SAL", "VTIPO"}, {"SP_FOL_ENT", "VTIPO"}, {"SP_NUM_CAJA", "VTIPO"}, {"SP_FOL_CORTE_CAJA", "VCON"}};
    for (const Counter& c : counters) {
        SCOPED_TRACE(c.procedure);
        const int n = take(*conn, c.procedure, c.input, 1);
        EXPECT_EQ(take(*conn, c.procedure, c.input, 0), n);
        EXPECT_EQ(take(*conn, c.procedure, c.input, 1), n + 1);
    }
    EXPECT_EQ(TUTILS_DB::GET_FOLIO_SALIDA(0, *conn), take(*conn, "SP_FOL_SAL", "VTIPO", 0));
    // Ends the transaction here, so the rollback below covers nothing but the two numbers taken
    // after it.
    TCON_DB::COMMIT(conn.get(), false);

    // A folio taken in a transaction that rolls back is not handed out again.
    const int rolledBack = TUTILS_DB::GET_FOLIO("K", 1, *conn);
    const int exitRolledBack = TUTILS_DB::GET_FOLIO_SALIDA(1, *conn);
    TCON_DB::ROLLBACK(conn.get());
    EXPECT_EQ(TUTILS_DB::GET_FOLIO("K", 1, *conn), rolledBack + 1);
    EXPECT_EQ(TUTILS_DB::GET_FOLIO_SALIDA(1, *conn), exitRolledBack + 1);

    // The first connection keeps its transaction open after taking numbers; a second one,
    // whose transaction fails at once instead of waiting on a lock, takes the next numbers.
    ASSERT_TRUE(conn->DBT_->inTransaction());
    // Built by hand because a TCON_DB transaction waits on a lock without limit: a blocked counter
    // would hang the test, whereas nowait makes it fail.
    db::Database other;
    other.databaseName = path;
    other.params = {TestDb::USER_LINE, TestDb::PASSWORD_LINE};
    other.connect();
    db::Transaction noWait(&other);
    noWait.params = {"read_committed", "rec_version", "nowait"};
    for (const Counter& c : counters) {
        SCOPED_TRACE(c.procedure);
        // conn takes a number and does not commit. If the counter were an ordinary row updated in
        // that transaction, the call on the other connection would fail with a lock conflict;
        // instead it gets the following number.
        const int held = take(*conn, c.procedure, c.input, 1);
        db::StoredProc sp(&other, &noWait, c.procedure);
        sp.bind(c.input, 1);
        sp.execProc();
        EXPECT_EQ(sp.output(0).asInt(), held + 1);
    }
    db::StoredProc letter(&other, &noWait, "SP_GEN_FOL");
    letter.bind("VTIP_FOL", "K").bind("VTIPO", 1);
    letter.execProc();
    // Two numbers of "K" are gone by now, the one rolled back and the one taken after it, so this
    // is the first plus 2.
    EXPECT_EQ(letter.output(0).asInt(), rolledBack + 2);
    noWait.commit();
    other.disconnect();
}

TEST_F(UtilsDbTest, ServerDateAndTime)
{
    // The server text has no milliseconds. A time of 10:00:00.700 comes back as 10:00:00, earlier
    // than the real start, and the second of slack absorbs that.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    EXPECT_EQ(TUTILS_DB::FECHAHORA("fecha", *conn), QDate::currentDate().toString("dd/MM/yyyy"));
    const QDateTime now = QDateTime::fromString(TUTILS_DB::FECHAHORA("FechaHora", *conn), "dd/MM/yyyy HH:mm:ss");
    ASSERT_TRUE(now.isValid());
    EXPECT_LE(before, now);
    EXPECT_LE(now, QDateTime::currentDateTime().addSecs(1));

    int y = 0, m = 0, d = 0;
    TUTILS_DB::GET_DB_DECODEDATE(*conn, y, m, d);
    EXPECT_EQ(QDate(y, m, d), QDate::currentDate());
    EXPECT_EQ(TUTILS_DB::GET_YEAR(*conn), QDate::currentDate().year());
}

TEST_F(UtilsDbTest, ScriptFailureRollsBackAndSuccessLeavesTheCommitToTheCaller)
{
    // The first statement is valid and the second is not, so the test can see whether the first
    // one's row survives.
    const QString failing = "INSERT INTO PARAMS_SYSTEM (ID_PARAM,MODULO,VALOR) VALUES ('S1','SCRIPT','1');\n"
                            "INSERT INTO NO_EXISTE_TABLA VALUES (1);";
    // A failing script does not raise; the answer starts with ERROR: and carries the cause, so
    // callers have to check the text.
    const QString answer = TUTILS_DB::DO_EXEC_SCRIPT(failing, *conn);
    EXPECT_TRUE(answer.startsWith("ERROR:")) << answer.toStdString();
    EXPECT_TRUE(answer.contains("NO_EXISTE_TABLA")) << answer.toStdString();
    // Read on the same connection, which would still see its own pending insert: the script
    // function itself has rolled back. The commit that follows then has nothing to save.
    EXPECT_FALSE(TPARAMS_DAO::EXIST_PARAM(*conn, "S1", "SCRIPT"));
    TCON_DB::COMMIT(conn.get(), false);
    EXPECT_TRUE(committed("SELECT VALOR FROM PARAMS_SYSTEM WHERE ID_PARAM='S1'").isNull());

    // Two semicolons here must not end a statement: those of the procedure body, protected by the
    // changed terminator, and the one inside the quoted 'x;y'.
    const QString working = "CREATE TABLE T_SCRIPT (A INTEGER, B VARCHAR(10));\n"
                            "SET TERM ^ ;\n"
                            "CREATE PROCEDURE P_SCRIPT RETURNS (N INTEGER) AS "
                            "BEGIN SELECT COUNT(*) FROM T_SCRIPT INTO :N; SUSPEND; END^\n"
                            "SET TERM ; ^\n"
                            "INSERT INTO T_SCRIPT VALUES (1, 'x;y');\n"
                            "INSERT INTO T_SCRIPT VALUES (2, 'z');";
    EXPECT_EQ(TUTILS_DB::DO_EXEC_SCRIPT(working, *conn), "OK");
    // The definitions are committed at once; the rows wait for the caller's commit.
    EXPECT_EQ(committed("SELECT N FROM P_SCRIPT").toInt(), 0);
    TCON_DB::COMMIT(conn.get(), false);
    EXPECT_EQ(committed("SELECT N FROM P_SCRIPT").toInt(), 2);

    // A definition already committed stays when a later statement fails.
    const QString answer2 = TUTILS_DB::DO_EXEC_SCRIPT("CREATE TABLE T_QUEDA (A INTEGER);\n"
                                                      "INSERT INTO T_QUEDA VALUES ('no es numero');",
                                                      *conn);
    EXPECT_TRUE(answer2.startsWith("ERROR:")) << answer2.toStdString();
    // The query works only if the table exists, and 0 shows that the failing insert left no row.
    EXPECT_EQ(committed("SELECT COUNT(*) FROM T_QUEDA").toInt(), 0);
}

TEST(UtilsDbNames, ServerPartAndSatDatabase)
{
    struct Case {
        const char* name;
        const char* server;
        const char* db;
        const char* service;
        const char* sat;
    };
    // A single letter before the colon is a drive, not a server, so "C:\DB\EMP.FDB" is local while
    // "srv:C:\DB\EMP.FDB" splits after "srv:". A port stays with the server part. With a server,
    // the full SAT path is kept behind it; without one, only its file name is used, in the company
    // database's folder, so "/data/emp.fdb" gives "/data/CATSAT.FDB".
    const Case cases[] = {
        {"srv:/data/emp.fdb", "srv:", "/data/emp.fdb", "srv:service_mgr", "srv:C:\\SAT\\CATSAT.FDB"},
        {"srv:C:\\DB\\EMP.FDB", "srv:", "C:\\DB\\EMP.FDB", "srv:service_mgr", "srv:C:\\SAT\\CATSAT.FDB"},
        {"10.0.0.5/3051:/d/emp.fdb", "10.0.0.5/3051:", "/d/emp.fdb", "10.0.0.5/3051:service_mgr",
         "10.0.0.5/3051:C:\\SAT\\CATSAT.FDB"},
        {"/data/emp.fdb", "", "/data/emp.fdb", "service_mgr", "/data/CATSAT.FDB"},
        {"C:\\DB\\EMP.FDB", "", "C:\\DB\\EMP.FDB", "service_mgr", "C:\\DB\\CATSAT.FDB"},
        {"emp.fdb", "", "emp.fdb", "service_mgr", "CATSAT.FDB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with another value, so the check proves that the function writes its output
        // argument even when there is no server.
        QString db = "antes";
        EXPECT_EQ(TUTILS_DB::GET_NAME_SERVER(c.name, db), c.server);
        EXPECT_EQ(db, c.db);
        QString servicePath;
        EXPECT_EQ(TBACKUP_SERVICE::SERVICE_MGR_NAME(c.name, servicePath), c.service);
        EXPECT_EQ(servicePath, c.db);
        EXPECT_EQ(TUTILS_DB::GET_STR_CONN_TO_DBSAT(c.name, "C:\\SAT\\CATSAT.FDB"), c.sat);
    }
    // A bare SAT file name lives beside the company database, on a server as on this computer.
    EXPECT_EQ(TUTILS_DB::GET_STR_CONN_TO_DBSAT("10.0.0.5/3051:/d/emp.fdb", "SAT.FDB"), "10.0.0.5/3051:/d/SAT.FDB");
    EXPECT_EQ(TUTILS_DB::GET_STR_CONN_TO_DBSAT("srv:/data/emp.fdb", "SAT.FDB"), "srv:/data/SAT.FDB");
    EXPECT_EQ(TUTILS_DB::GET_STR_CONN_TO_DBSAT("/data/emp.fdb", "SAT.FDB"), "/data/SAT.FDB");
    try {
        TUTILS_DB::GET_STR_CONN_TO_DBSAT("", "CATSAT.FDB");
        FAIL() << "an empty company database name must raise";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), "Error: NO SE ENCONTRO NOMBRE SERVIDOR");
    }
}

TEST(UtilsDbNames, InListAcceptsOnlyWholeNumbers)
{
    // Entries are trimmed and joined for an SQL IN list. An empty list gives an empty text, which
    // the caller must handle first, as IN () is not valid SQL.
    EXPECT_EQ(TUTILS_DB::GET_IN_FROM_LIST_S({"1", " 22 ", "-3"}), "1,22,-3");
    EXPECT_EQ(TUTILS_DB::GET_IN_FROM_LIST_S({}), "");
    // The result becomes part of the SQL text instead of a bound value, so anything but a whole
    // number must raise. "2) OR (1=1" would close the list and change the condition.
    for (const QStringList& bad :
         {QStringList{"1", "2) OR (1=1"}, QStringList{"'A'"}, QStringList{""}, QStringList{"1.5"}})
        EXPECT_THROW(TUTILS_DB::GET_IN_FROM_LIST_S(bad), AppError) << bad.join('|').toStdString();
}

TEST(UtilsDbFolders, CfdiAndReportFoldersFallBack)
{
    // The shared path ends in a slash because the folder names are appended directly. Only the
    // shared folders are created; the program's folder stays missing on purpose.
    const QString shared = TestDb::runDir() + "/compartidos/";
    QDir().mkpath(shared + "CFDI");
    QDir().mkpath(shared + "REPORTES");
    const QString app = TestDb::runDir() + "/app/";

    TMapString settings{
        {"PATH_COMPARTIDOS", shared}, {"DIR_CFDI", "CFDI"}, {"PATH_APP", app}, {"REPORTES", "REPORTES"}};
    EXPECT_EQ(TUTILS_DB::GET_PATH_SAVE_CFDI(settings), shared + "CFDI");
    EXPECT_EQ(TUTILS_DB::GET_PATH_SAVE_REPORTS(settings), shared + "REPORTES");

    // Missing folders: the program's folder (not checked) and the default folder.
    settings["DIR_CFDI"] = "NO_HAY";
    settings["REPORTES"] = "NO_HAY";
    EXPECT_EQ(TUTILS_DB::GET_PATH_SAVE_CFDI(settings), app + "NO_HAY");
    EXPECT_EQ(TUTILS_DB::GET_PATH_SAVE_REPORTS(settings), TUTILS_DB::DEFAULT_FOLDER() + "NO_HAY");

    // A missing setting raises, unlike a missing folder, which falls back. The second text says
    // who needs the key: DIR_CFDI only the CFDI path, PATH_COMPARTIDOS the reports path as well.
    const std::pair<const char*, const char*> missing[] = {{"DIR_CFDI", "cfdi"}, {"PATH_COMPARTIDOS", "both"}};
    for (const auto& [key, which] : missing) {
        // Each round removes a key from a new copy, so just one setting is missing at a time.
        TMapString partial = settings;
        partial.remove(key);
        try {
            TUTILS_DB::GET_PATH_SAVE_CFDI(partial);
            FAIL() << key;
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), QString("Error Al obtener la path del guardado del CFDI: "
                                           "NO SE ENCONTRO PARAMETRO DEL SISTEMA:")
                                       + key);
        }
        if (QString(which) == "both") {
            EXPECT_THROW(TUTILS_DB::GET_PATH_SAVE_REPORTS(partial), AppError);
        }
    }
}

TEST_F(UtilsDbTest, UnlockCodeFromSeed)
{
    exec("INSERT INTO PARAMS_SYSTEM (ID_PARAM,MODULO,VALOR) VALUES ('CODIGO_SUMA','ALL_MODULS','10.5')");
    exec("INSERT INTO PARAMS_SYSTEM (ID_PARAM,MODULO,VALOR) VALUES ('CODIGO_MULTI','ALL_MODULS','3')");
    // The sum comes before the product: 5 + 10.5 is 15.5, and times 3 gives 46.5. Multiplying
    // first would give 25.5.
    EXPECT_DOUBLE_EQ(TUTILS_DB::getCodeFromSeed("ADMIN", 5, *conn), 46.5);
}

TEST_F(UtilsDbTest, BackupOfTheEmbeddedDatabaseWritesTheFile)
{
    const QString folder = TestDb::runDir() + "/respaldo-manual/";
    QDir().mkpath(folder);
    TUTILS_DB::DO_BACKUP(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE, folder);
    const QStringList files = backups(folder);
    ASSERT_EQ(files.size(), 1);
    // Parts after the year are not filled with zeros, as in BACKUP_DB_2026_3_4_10_5_0.FBK. The
    // first two cannot be zero, the time parts can.
    static const QRegularExpression name(R"(^BACKUP_DB_\d{4}_[1-9]\d?_[1-9]\d?_\d{1,2}_\d{1,2}_\d{1,2}\.FBK$)");
    EXPECT_TRUE(name.match(files[0]).hasMatch()) << files[0].toStdString();
    EXPECT_GT(QFileInfo(folder + files[0]).size(), 0);

    // A folder given without its separator still receives the file inside it.
    const QString bare = TestDb::runDir() + "/respaldo-sin-barra";
    QDir().mkpath(bare);
    TUTILS_DB::DO_BACKUP(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE, bare);
    EXPECT_EQ(backups(bare).size(), 1);

    // A missing folder is created, the default one as a configured one.
    const QString missing = TestDb::runDir() + "/no/existe/";
    TUTILS_DB::DO_BACKUP(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE, missing);
    EXPECT_EQ(backups(missing).size(), 1);
    // The default folder depends on HOME, so it is pointed inside the run folder to keep the
    // backup out of the real home. The old value is put back at the end because the environment is
    // shared by the whole process.
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", (TestDb::runDir() + "/inicio").toUtf8());
    // An empty folder name selects the default folder.
    TUTILS_DB::DO_BACKUP(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE, QString());
    EXPECT_EQ(backups(TUTILS_DB::DEFAULT_FOLDER()).size(), 1);
    EXPECT_TRUE(TUTILS_DB::DEFAULT_FOLDER().startsWith(TestDb::runDir() + "/inicio/"));
    qputenv("HOME", home);
}

TEST_F(UtilsDbTest, FailedBackupIsReportedInSpanishNotTakenAsDone)
{
    // A folder that cannot be made: below a file.
    const QString file = TestDb::runDir() + "/archivo";
    // Opening the temporary object creates an empty file, which is closed again at once. No folder
    // can be made below a file, so the backup must stop before the engine is called.
    ASSERT_TRUE(QFile(file).open(QIODevice::WriteOnly));
    try {
        TUTILS_DB::DO_BACKUP(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE, file + "/respaldos/");
        ADD_FAILURE() << "the folder was made";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), "NO SE PUDO CREAR LA CARPETA DE RESPALDOS " + file + "/respaldos/");
    }
    // A folder where the engine cannot write: its words stay as the detail.
    try {
        // /proc exists, so the folder step succeeds and the failure comes from the engine when it
        // creates the file.
        TUTILS_DB::DO_BACKUP(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE, "/proc/");
        ADD_FAILURE() << "the backup was taken as done";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.message().startsWith("NO SE PUDO RESPALDAR LA BASE DE DATOS EN /proc/BACKUP_DB_")) << e.what();
        EXPECT_TRUE(e.detail().contains("/proc/BACKUP_DB_")) << e.detail().toStdString();
    }
}

TEST_F(UtilsDbTest, ScheduledBackupStoresTheStampOnlyAfterSuccess)
{
    const QString folder = TestDb::runDir() + "/respaldo-programado/";
    QDir().mkpath(folder);
    // A folder where a backup cannot succeed works as a detector: a call that raises tried to run,
    // and one that stays quiet did not.
    const QString unusableFolder = "/proc/";
    const QString stampSql = "SELECT VALOR FROM PARAMS_SYSTEM WHERE ID_PARAM='BACKUP_LAST_DOIT' AND MODULO='BACKUP'";
    const QString errorsSql = "SELECT COUNT(*) FROM LOGS_ERRORS WHERE MODULO='BACKUP'";

    // Not configured: nothing runs (the unusable folder would make a run fail).
    param("BACKUP_TO_DO_HRS", "24");
    EXPECT_NO_THROW(TPARAMS_DAO::DO_BAKCUP_PROGRAMED(*conn));
    param("BACKUP_PATH", unusableFolder);
    // With a path now set, an interval of 0 hours alone must keep the backup from running.
    param("BACKUP_TO_DO_HRS", "0");
    EXPECT_NO_THROW(TPARAMS_DAO::DO_BAKCUP_PROGRAMED(*conn));

    // A failed backup stores no stamp and leaves an error row.
    param("BACKUP_TO_DO_HRS", "24");
    EXPECT_THROW(TPARAMS_DAO::DO_BAKCUP_PROGRAMED(*conn), std::exception);
    // The error row is still there after this rollback, so it cannot depend on conn's transaction.
    TCON_DB::ROLLBACK(conn.get());
    EXPECT_TRUE(committed(stampSql).isNull());
    EXPECT_EQ(committed(errorsSql).toInt(), 1);
    EXPECT_TRUE(committed("SELECT ERROR_DESC FROM LOGS_ERRORS WHERE MODULO='BACKUP'").toString().contains(": "))
        << "the engine's words are kept with the message";

    // No stamp row at all: the backup runs, and the stamp row is created with the server time.
    param("BACKUP_PATH", folder);
    TPARAMS_DAO::DO_BAKCUP_PROGRAMED(*conn);
    EXPECT_EQ(backups(folder).size(), 1);
    const QDateTime stamp = QDateTime::fromString(committed(stampSql).toString(), "dd/MM/yyyy HH:mm:ss");
    ASSERT_TRUE(stamp.isValid());
    EXPECT_LE(qAbs(stamp.secsTo(QDateTime::currentDateTime())), 5);

    // A fresh stamp means not due (the unusable folder would make a run fail).
    param("BACKUP_PATH", unusableFolder);
    EXPECT_NO_THROW(TPARAMS_DAO::DO_BAKCUP_PROGRAMED(*conn));
    // Still the one error from the earlier failure, so the backup was not even tried.
    EXPECT_EQ(committed(errorsSql).toInt(), 1);

    // An old or unreadable stamp is due.
    for (const char* old : {"01/01/2000 00:00:00", "no es fecha"}) {
        // Both stamps must lead to an attempt: the first is far older than the 24 hours
        // configured, the second cannot be read as a date. The attempt fails on the unusable
        // folder, and the old stamp has to stay, so that the next call finds the backup still due.
        param("BACKUP_LAST_DOIT", old);
        EXPECT_THROW(TPARAMS_DAO::DO_BAKCUP_PROGRAMED(*conn), std::exception) << old;
        TCON_DB::ROLLBACK(conn.get());
        EXPECT_EQ(committed(stampSql).toString(), old);
    }
}
