/*
 * Checks TFile's text exports and its price and payment file readers against exact bytes and
 * messages. The export tests open a query on a real database, pass it to EXPORT_FILE or
 * EXPORT_FILE_GROUP, then read the file back or, when the rows cannot be read, check the message
 * and that no new file was left. The reader tests write a small CSV with good and faulty lines and
 * compare the values accepted and the rejections reported. TRESOLAN_HOME, which some tests set,
 * belongs to the whole process, so they clear it at their end.
 */
#include "core/base/TCON_DB.h"
#include "core/base/TFile.h"
#include "platform/base/AppError.h"
#include "platform/db/DbError.h"
#include "platform/db/LostTransactions.h"
#include "support/HoldingRelay.h"
#include "support/TestDb.h"
#include "support/TestErrors.h"
#include "support/TestFiles.h"
#include "support/TestServer.h"
#include "support/TestSql.h"
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// One database copy serves the whole suite, while connection, query and temporary folder are new
// for each test. The query is declared after the connection, so it is destroyed first.
class ExportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { dbPath = new QString(TestDb::freshCopy("files")); }
    static void TearDownTestSuite() { delete dbPath; }

    void SetUp() override
    {
        conn = std::make_unique<TCON_DB>(*dbPath, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        QDir(dir.path()).mkpath("reportes");
        params = {{"PATH_COMPARTIDOS", dir.path() + "/"}, {"REPORTES", "reportes/"}};
    }
    void TearDown() override { TCON_DB::COMMIT(conn.get(), true); }

    // Reuses the fixture's single query, so references from earlier calls are the same object and
    // show the newest SQL.
    db::Query& open(const QString& sql)
    {
        conn->SET_PROPERTIES(query);
        query.setSQL(sql);
        query.open();
        return query;
    }

    // The one file the export wrote in the reports folder.
    QString exported(const QString& name) const
    {
        const QStringList files = QDir(dir.filePath("reportes")).entryList(QDir::Files);
        EXPECT_EQ(files.size(), 1);
        const QString file = files.value(0);
        // The stamp is a four-digit year and five numbers without leading zeros: [1-9]?\d takes 5
        // or 14 but not 05. The name is escaped because the dot in VENTAS.TXT would otherwise
        // match any character.
        EXPECT_TRUE(QRegularExpression("^" + QRegularExpression::escape(name) + "_\\d{4}(_[1-9]?\\d){5}\\.TXT$")
                        .match(file)
                        .hasMatch())
            << file.toStdString();
        return dir.filePath("reportes/" + file);
    }

    static QString* dbPath;
    QTemporaryDir dir;
    std::unique_ptr<TCON_DB> conn;
    db::Query query;
    TMapString params;
};
QString* ExportTest::dbPath = nullptr;

// ORDER BY 2 sorts by N, which keeps the two Añejo rows together ahead of Blanco €, as the grouped
// export's expected text needs.
const char* kRows =
    "SELECT * FROM (SELECT CAST('Añejo' AS VARCHAR(20)) AS \"DESCRIPCIÓN\", 1 AS N, CAST('2024-05-09' AS DATE) AS F "
    "FROM RDB$DATABASE UNION ALL SELECT 'Añejo', 2, NULL FROM RDB$DATABASE UNION ALL "
    "SELECT 'Blanco €', 3, NULL FROM RDB$DATABASE) ORDER BY 2";

}  // namespace

TEST(FileNames, DateTimeStampWithoutLeadingZeros)
{
    const QDateTime at(QDate(2024, 5, 9), QTime(14, 3, 7));
    EXPECT_EQ(TFile::GET_NAME_FILE_DATETIME("INVENTARIO.TXT", "TXT", at), "INVENTARIO.TXT_2024_5_9_14_3_7.TXT");
    EXPECT_EQ(TFile::GET_NAME_FILE_DATETIME("BACKUP_DB", "FBK", QDateTime(QDate(2024, 12, 31), QTime(0, 0, 0))),
              "BACKUP_DB_2024_12_31_0_0_0.FBK");
}

TEST_F(ExportTest, NoRowsWritesTitleExtraLinesAndHeader)
{
    db::Query& q =
        open("SELECT CAST('x' AS VARCHAR(10)) AS \"DESCRIPCIÓN\", 1 AS CANTIDAD FROM RDB$DATABASE WHERE 1 = 0");
    TFile::EXPORT_FILE(params, "VENTAS.TXT", QString::fromUtf8("Ventas del año €"), q,
                       {"DEL 01/05/2024", "AL 09/05/2024"});
    // The expected bytes are Windows-1252: \xF1 is ñ, \x80 is the euro sign and \xD3 is Ó. Each
    // heading is followed by a blank and a tab, the last one too.
    EXPECT_EQ(
        readAll(exported("VENTAS.TXT")),
        QByteArray("Ventas del a\xF1o \x80\r\nDEL 01/05/2024\r\nAL 09/05/2024\r\nDESCRIPCI\xD3N \tCANTIDAD \t\r\n"));
}

TEST_F(ExportTest, RowsFromTheFirstEachValueFollowedByBlankAndTab)
{
    db::Query& q = open(kRows);
    q.last();  // the export starts from the first row wherever the query stands
    TFile::EXPORT_FILE(params, "EXISTENCIAS", "TITULO", q);
    // The literal is split after \xF1 because a hexadecimal escape takes in every hex digit that
    // follows, and the e of "ejo" is one. A NULL date leaves only the blank and the tab.
    EXPECT_EQ(readAll(exported("EXISTENCIAS")), QByteArray("TITULO\r\nDESCRIPCI\xD3N \tN \tF \t\r\n"
                                                           "A\xF1"
                                                           "ejo \t1 \t09/05/2024 \t\r\nA\xF1"
                                                           "ejo \t2 \t \t\r\nBlanco \x80 \t3 \t \t\r\n"));
}

TEST_F(ExportTest, GroupedExportSeparatesGroupsBesideTheProgram)
{
    qputenv("TRESOLAN_HOME", dir.path().toLocal8Bit());
    db::Query& q = open(kRows);
    // This export adds no stamp: it writes the name as given under TRESOLAN_HOME. Only a change of
    // DESCRIPCIÓN puts the two separating lines between rows; rows 1 and 2 differ in N and stay
    // together.
    TFile::EXPORT_FILE_GROUP("agrupado.txt", "POR PRODUCTO", q, QString::fromUtf8("DESCRIPCIÓN"), "N");
    EXPECT_EQ(readAll(dir.filePath("agrupado.txt")),
              QByteArray("POR PRODUCTO\r\nDESCRIPCI\xD3N \tN \tF \t\r\n"
                         "A\xF1"
                         "ejo \t1 \t09/05/2024 \t\r\nA\xF1"
                         "ejo \t2 \t \t\r\n \r\n \r\nBlanco \x80 \t3 \t \t\r\n"));

    db::Query& same = open("SELECT 'G' AS G, 1 AS N FROM RDB$DATABASE UNION ALL SELECT 'G', 2 FROM RDB$DATABASE");
    // The same name replaces the earlier file. With a single value of G no separator appears, not
    // even after the last row.
    TFile::EXPORT_FILE_GROUP("agrupado.txt", "T", same, "G");
    EXPECT_EQ(readAll(dir.filePath("agrupado.txt")), QByteArray("T\r\nG \tN \t\r\nG \t1 \t\r\nG \t2 \t\r\n"));

    // A grouping column the query does not have stops the rows: the export says so and writes
    // nothing under the name, the file written before stays as it was.
    db::Query& bad = open("SELECT 1 AS N FROM RDB$DATABASE");
    const QString failure = errorOf([&] { TFile::EXPORT_FILE_GROUP("agrupado.txt", "T", bad, "NO_EXISTE"); });
    EXPECT_TRUE(
        failure.startsWith("EXPORTACION INCOMPLETA, NO SE GUARDO EL ARCHIVO agrupado.txt. ERROR: RECCON:0 DATO:"))
        << failure.toStdString();
    EXPECT_EQ(readAll(dir.filePath("agrupado.txt")), QByteArray("T\r\nG \tN \t\r\nG \t1 \t\r\nG \t2 \t\r\n"));
    qunsetenv("TRESOLAN_HOME");
}

// Ten thousand rows of 200 characters and a group number: many fetches of a server.
QString manyRows()
{
    QStringList digits;
    for (int d = 0; d < 10; ++d)
        digits << QString("SELECT %1 AS X FROM RDB$DATABASE").arg(d);
    const QString digit = "(" + digits.join(" UNION ALL ") + ")";
    // Four sets of ten digits crossed give 10,000 rows; the digits 3, 0, 4 and 2 make N = 3042 and
    // G = 3. T alone adds up to 2,000,000 characters. Without an ORDER BY the order of the rows is
    // not promised.
    return "SELECT A.X AS G, A.X * 1000 + B.X * 100 + C.X * 10 + D.X AS N, LPAD('', 200, 'X') AS T FROM " + digit
           + " A, " + digit + " B, " + digit + " C, " + digit + " D";
}

// The server ends the attachment while an export reads its rows, in either export every screen
// writes through: the export says the file is short, after how many rows and why in the words
// of the lost connection, and keeps nothing under the name asked.
TEST(ExportCut, AnExportWhoseConnectionIsLostHalfWayIsToldShortAndKeepsNoFile)
{
    if (!TestServer::installed())
        GTEST_SKIP() << "sin servidor Firebird";
    TestServer server;
    const QString path = TestDb::freshCopy("exportacion_cortada");
    // The station connects through this relay, while server.remoteName(path) names the direct way,
    // so the attachment can be ended while the relay holds the traffic.
    HoldingRelay relay(server.port());
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("reportes"));
    qputenv("TRESOLAN_HOME", dir.path().toLocal8Bit());
    const TMapString params{{"PATH_COMPARTIDOS", dir.path() + "/"}, {"REPORTES", "reportes/"}};
    const struct {
        const char* how;
        std::function<void(db::Query&)> exportRows;
        QString folder;
        QString file;  // the name's pattern
    } exports[] = {
        {"EXPORT_FILE", [&](db::Query& q) { TFile::EXPORT_FILE(params, "VENTAS.TXT", "VENTAS", q); },
         dir.filePath("reportes"), R"(VENTAS\.TXT(_\d+){6}\.TXT)"},
        {"EXPORT_FILE_GROUP", [](db::Query& q) { TFile::EXPORT_FILE_GROUP("VENTAS.TXT", "VENTAS", q, "G"); },
         dir.path(), R"(VENTAS\.TXT)"},
    };
    for (const auto& e : exports) {
        SCOPED_TRACE(e.how);
        TCON_DB station(relay.remoteName(path), TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        db::Query rows;
        station.SET_PROPERTIES(rows);
        rows.setSQL(manyRows());
        rows.open();
        // A complete export first measures the bytes the server sends, counted after open() so
        // that its traffic is left out. Half of that sets where the second run is cut, which keeps
        // the test free of a fixed byte count.
        const long long before = relay.fromServer();
        e.exportRows(rows);
        const long long whole = relay.fromServer() - before;
        const QStringList written = QDir(e.folder).entryList({"VENTAS*"}, QDir::Files);
        ASSERT_EQ(written.size(), 1);
        // The measured run's file has to go, or the final check for an empty folder would find it
        // and fail.
        ASSERT_TRUE(QFile::remove(QDir(e.folder).filePath(written.first())));

        rows.close();
        rows.open();
        QString failure;
        const auto exportRows = [&] {
            failure = errorOf([&] { e.exportRows(rows); });
            db::endLostTransactions();
        };
        ASSERT_TRUE(relay.holdDuring(whole / 2, exportRows, [&] { server.endAttachments(server.remoteName(path)); }));
        const QRegularExpressionMatch told =
            QRegularExpression("^EXPORTACION INCOMPLETA, NO SE GUARDO EL ARCHIVO " + e.file
                               + "\\. ERROR: RECCON:(\\d+) DATO:" + QRegularExpression::escape(db::kNoServer) + "$")
                .match(failure);
        ASSERT_TRUE(told.hasMatch()) << failure.toStdString();
        // The pattern for EXPORT_FILE has a group of its own for the stamp, so the row count is
        // capture 2 there and capture 1 for EXPORT_FILE_GROUP; the last captured index serves
        // both. A count above 0 and below 10000 shows that the cut fell while rows were being
        // read.
        EXPECT_GT(told.captured(told.lastCapturedIndex()).toInt(), 0);
        EXPECT_LT(told.captured(told.lastCapturedIndex()).toInt(), 10000);
        EXPECT_EQ(QDir(e.folder).entryList({"VENTAS*"}, QDir::Files), QStringList());
    }
    qunsetenv("TRESOLAN_HOME");
}

// On one workstation's own database the engine ends the attachment while an export reads its rows
// (as another connection of the program or an administrator does): the export says why as the
// screens say it, that this computer's database closed the connection, never in the engine's
// English words, and keeps no file.
TEST_F(ExportTest, AnExportWhoseAttachmentTheLocalEngineEndedSaysWhyInSpanishAndKeepsNoFile)
{
    db::Query& rows = open(manyRows());  // its first row read
    // Deleting a row of MON$ATTACHMENTS makes Firebird end that attachment; the condition spares
    // the one running the statement, so the fixture's connection is ended.
    execCommitted(*dbPath, "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
    const QString failure = errorOf([&] { TFile::EXPORT_FILE(params, "VENTAS.TXT", "VENTAS", rows); });
    db::endLostTransactions();
    // RECCON:1 counts the row that open() had already fetched; the failure comes when the next one
    // is asked for.
    EXPECT_TRUE(QRegularExpression("^EXPORTACION INCOMPLETA, NO SE GUARDO EL ARCHIVO VENTAS\\.TXT(_\\d+){6}\\.TXT\\. "
                                   "ERROR: RECCON:1 DATO:"
                                   + QRegularExpression::escape(db::kEngineEnded) + "$")
                    .match(failure)
                    .hasMatch())
        << failure.toStdString();
    EXPECT_EQ(QDir(dir.filePath("reportes")).entryList(QDir::Files), QStringList());
    // TearDown commits on conn, so a live connection takes the place of the ended one.
    conn = std::make_unique<TCON_DB>(*dbPath, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
}

// A query whose transaction ended closed with it: neither export has rows to write, so each says
// so and writes nothing under its name, rather than a file of no rows.
TEST_F(ExportTest, AnExportOfAQueryNoLongerOpenSaysSoAndWritesNothing)
{
    qputenv("TRESOLAN_HOME", dir.path().toLocal8Bit());
    const struct {
        const char* how;
        std::function<void(db::Query&)> exportRows;
        QString file;
    } exports[] = {
        {"EXPORT_FILE", [&](db::Query& q) { TFile::EXPORT_FILE(params, "VENTAS.TXT", "VENTAS", q); },
         R"(VENTAS\.TXT(_\d+){6}\.TXT)"},
        {"EXPORT_FILE_GROUP", [](db::Query& q) { TFile::EXPORT_FILE_GROUP("VENTAS.TXT", "VENTAS", q, "N"); },
         R"(VENTAS\.TXT)"},
    };
    for (const auto& e : exports) {
        SCOPED_TRACE(e.how);
        db::Query& rows = open(kRows);
        // Ending the transaction closes the query before a row is exported, hence RECCON:0
        // although kRows gives three rows. It is also why each pass opens the query anew.
        TCON_DB::COMMIT(conn.get(), false);
        const QString failure = errorOf([&] { e.exportRows(rows); });
        EXPECT_TRUE(QRegularExpression("^EXPORTACION INCOMPLETA, NO SE GUARDO EL ARCHIVO " + e.file
                                       + "\\. ERROR: RECCON:0 DATO:LA CONSULTA YA NO ESTA ABIERTA; CONSULTE DE NUEVO$")
                        .match(failure)
                        .hasMatch())
            << failure.toStdString();
        EXPECT_EQ(QDir(dir.filePath("reportes")).entryList(QDir::Files), QStringList());
        EXPECT_FALSE(QFile::exists(dir.filePath("VENTAS.TXT")));
    }
    qunsetenv("TRESOLAN_HOME");
}

class PriceFileTest : public ::testing::Test {
protected:
    // Each call overwrites the same precios.csv, so a path from an earlier call then leads to the
    // new content.
    QString file(const QByteArray& content)
    {
        const QString path = dir.filePath("precios.csv");
        writeAll(path, content);
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(PriceFileTest, BarcodeAndSalePriceWithEachRejection)
{
    QStringList log;
    const auto beans = TFile::Get_pVenta_from_file_csv_CB_y_PVENTA(file("7501,12.50\r\n7502,-1\r\n,12.50\r\n7503,\r\n"
                                                                        "7504,doce\r\n7505\r\n\"75,06\",0\r\n"
                                                                        "7507,12,50\r\n"  // a decimal comma
                                                                        "7508,1e308\r\n"
                                                                        "\r\n   \r\n"  // blank lines are skipped
                                                                        "7509,1000000000\r\n"
                                                                        "7510,1000000000.5\r\n"),
                                                                   log);
    ASSERT_EQ(beans.size(), 3);
    EXPECT_EQ(beans[0].CB, "7501");
    EXPECT_EQ(beans[0].PRECIO_VENTA, "12.50");
    EXPECT_EQ(beans[1].CB, "75,06");
    EXPECT_EQ(beans[1].PRECIO_VENTA, "0");
    EXPECT_EQ(beans[2].CB, "7509");
    EXPECT_EQ(log, QStringList({
                       "CB:7502:ERROR:PRECIO < 0",
                       "CB::ERROR:NO EXISTE CB O PRECIO",
                       "CB:7503:ERROR:NO EXISTE CB O PRECIO",
                       QString::fromUtf8("CB:7504:ERROR:'doce' no es un valor de punto flotante válido (LINEA 5)"),
                       "CB:7505:ERROR:NO EXISTE CB O PRECIO",
                       "CB:7507:ERROR:SE ESPERAN 2 CAMPOS Y HAY 3 (LINEA 8)",
                       "CB:7508:ERROR:PRECIO MAYOR A 1000000000 (LINEA 9)",
                       "CB:7510:ERROR:PRECIO MAYOR A 1000000000 (LINEA 13)",
                   }));

    log.clear();
    // A file that does not exist gives an empty result and no log entry; a path that exists but
    // cannot be read throws.
    EXPECT_TRUE(TFile::Get_pVenta_from_file_csv_CB_y_PVENTA(dir.filePath("no_existe.csv"), log).isEmpty());
    EXPECT_TRUE(log.isEmpty());
    try {
        TFile::Get_pVenta_from_file_csv_CB_y_PVENTA(dir.path(), log);  // a folder cannot be read
        ADD_FAILURE();
    } catch (const AppError& e) {
        EXPECT_TRUE(e.message().startsWith("Error Leer archivo de Precios: "));
    }
}

TEST_F(PriceFileTest, TriplesAfterThreeSkippedFields)
{
    QStringList log;
    const auto beans = TFile::Get_pVenta_from_file_csv(file("a,b,c,7501,10.5,8,7502,0,1,,5,1,7504,5, \r\n"
                                                            "a,b\r\n"
                                                            "a,b,c,7506,3,2,\r\n"  // a trailing comma
                                                            "a,b,c,7503,x,1\r\n"
                                                            "a,b,c,7507,5,ocho,7508,6,1\r\n"
                                                            "a,b,c,7509,5,-8\r\n"
                                                            "a,b,c,7510,1e308,1\r\n"
                                                            "a,b,c,7511,5,1,7505,7\r\n"  // 7505 has no purchase field
                                                            "\r\n"
                                                            "a,b,c\r\n"
                                                            "a,b,c,7512,-3,1\r\n"),
                                                       log);
    // 7508 and 7511 are sound but absent, since each shares its line with a faulty triple, 7507
    // and 7505.
    ASSERT_EQ(beans.size(), 3);
    EXPECT_EQ(beans[0].CB, "7501");
    EXPECT_EQ(beans[0].PRECIO_VENTA, "10.5");
    EXPECT_EQ(beans[0].PRECIO_COMPRA, "8");
    EXPECT_EQ(beans[1].CB, "7504");
    EXPECT_EQ(beans[1].PRECIO_COMPRA, "0");
    EXPECT_EQ(beans[2].CB, "7506");
    // A line with one faulty triple loads none of its triples.
    EXPECT_EQ(log, QStringList({
                       "CB:a:ERROR:SE ESPERAN AL MENOS 3 CAMPOS Y HAY 2 (LINEA 2)",
                       QString::fromUtf8("CB:7503:ERROR:'x' no es un valor de punto flotante válido (LINEA 4)"),
                       QString::fromUtf8("CB:7507:ERROR:'ocho' no es un valor de punto flotante válido (LINEA 5)"),
                       "CB:7509:ERROR:PRECIO DE COMPRA < 0 (LINEA 6)",
                       "CB:7510:ERROR:PRECIO MAYOR A 1000000000 (LINEA 7)",
                       "CB:7505:ERROR:FALTA EL PRECIO DE COMPRA (LINEA 8)",
                       "CB:7512:ERROR:PRECIO < 0",
                   }));
    try {
        TFile::Get_pVenta_from_file_csv(file("a,b,c,7501,1,1\r\na,b,c,7501,1,1,7502\r\n"), log);
        ADD_FAILURE();
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), "Error Leer archivo de Precios: CB:7502 sin precio de venta (LINEA 2)");
    }
}

TEST_F(PriceFileTest, BatchPaymentFile)
{
    QList<double> amounts{99};
    QStringList folios{"viejo"};
    // Only the rejections of this call are checked, as the next call replaces both lists. A
    // negative or oversized amount is reported as importe with its text, the other faults as CB
    // with the second field, so 1,000.00,F2 appears under 000.00.
    const QStringList rejected =
        TFile::getDataFromFile(file("100.50,A-1|A-2\r\n-5,B-1\r\n,C-1\r\n7,\r\nmucho,D-1\r\n0,E-1\r\n"
                                    "1,000.00,F2\r\n"  // a thousands separator
                                    "\r\n"
                                    "1e308,G-1\r\n"),
                               amounts, folios);
    QList<int> lines;
    TFile::getDataFromFile(file("100.50,A-1|A-2\r\n-5,B-1\r\n\r\n0,E-1\r\n"), amounts, folios, &lines);
    EXPECT_EQ(lines, QList<int>({1, 4}));
    EXPECT_EQ(amounts, QList<double>({100.5, 0}));
    EXPECT_EQ(folios, QStringList({"A-1|A-2", "E-1"}));
    EXPECT_EQ(rejected, QStringList({
                            "importe:-5:ERROR:PRECIO < 0",
                            "CB:C-1:ERROR:NO EXISTE importe O folios",
                            "CB::ERROR:NO EXISTE importe O folios",
                            QString::fromUtf8("CB:D-1:ERROR:'mucho' no es un valor de punto flotante válido (LINEA 5)"),
                            "CB:000.00:ERROR:SE ESPERAN 2 CAMPOS Y HAY 3 (LINEA 7)",
                            "importe:1e308:ERROR:PRECIO MAYOR A 1000000000 (LINEA 9)",
                        }));
    // A missing file rejects nothing, but it still clears what the previous call left in the
    // lists.
    EXPECT_TRUE(TFile::getDataFromFile(dir.filePath("no_existe.csv"), amounts, folios).isEmpty());
    EXPECT_TRUE(amounts.isEmpty() && folios.isEmpty());

    // A file refused as a whole leaves both lists empty.
    amounts = {99};
    folios = {"viejo"};
    EXPECT_THROW(TFile::getDataFromFile(dir.path(), amounts, folios), AppError);
    EXPECT_TRUE(amounts.isEmpty() && folios.isEmpty());
}
