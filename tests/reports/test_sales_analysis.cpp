#include "ProfitFixture.h"
#include "core/base/TIBQ_CONV.h"
#include "core/base/TUTILS_DB.h"
#include "reports/data/TcostosDao.h"
#include "reports/rules/SalesByCustomer.h"
#include "reports/rules/SalesBySeller.h"
#include "reports/rules/TvXCBusiness.h"
#include "platform/db/DbError.h"
#include "platform/db/LostTransactions.h"
#include "support/HoldingRelay.h"
#include "support/TestErrors.h"
#include "support/TestServer.h"
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

const QDate DAY{2024, 3, 15};

class SalesAnalysisTest : public ProfitFixture {
protected:
    void SetUp() override
    {
        ProfitFixture::SetUp();
        customer(12, "ABARROTES DOCE");
        customer(15, "CREMERIA QUINCE");
        customer(20, "DULCERIA VEINTE");
        // Customer 12: three tickets and four pre-sales on the day; 15 one ticket, no pre-sale.
        for (int i = 0; i < 3; ++i)
            sale({.folio = 1520 + i,
                  .folioSal = 700 + i,
                  .when = QDateTime(DAY, QTime(9 + i, 0)),
                  .customer = 12,
                  .lines = {{1, "P1", 1, 10.00, 6.00}}});
        sale({.folio = 1600,
              .folioSal = 800,
              .when = QDateTime(DAY, QTime(12, 0)),
              .customer = 15,
              .lines = {{1, "P2", 2, 5.00, 4.00}}});
        sale({.folio = 1700,
              .folioSal = 900,
              .when = QDateTime(DAY, QTime(13, 0)),
              .customer = 20,
              .lines = {{1, "P2", 1, 8.00, 4.00}}});
        for (int i = 0; i < 4; ++i)
            exec("INSERT INTO PREVENTA (ID_PREVENTA, TIPO_MOV, FECHA_MOV, ID_CLIENTE, USUARIO, STATUS) "
                 "VALUES (:F, 1, :D, 12, 'VEND_A', 1)",
                 {{"F", 9000 + i}, {"D", QDateTime(DAY, QTime(8, i))}});
        commit();
    }
    SalesByCustomer::Search search(bool costs = false) const
    {
        SalesByCustomer::Search s;
        s.first = QDate(2024, 3, 1);
        s.last = DAY;
        s.costs = costs;
        return s;
    }
    static QMap<QString, TMapString> byName(db::Query& q)
    {
        QMap<QString, TMapString> rows;
        for (const TMapString& row : TIBQ_CONV::IBQTOLIST(q))
            rows.insert(row.value("NOMBRE_CLIENTE"), row);
        return rows;
    }
};

// The same company served by the private server, whose attachments can be ended.
class SalesAnalysisOnServer : public SalesAnalysisTest {
protected:
    void SetUp() override
    {
        if (!TestServer::installed())
            GTEST_SKIP() << "sin servidor Firebird";
        server = std::make_unique<TestServer>();
        SalesAnalysisTest::SetUp();
    }
    void TearDown() override { conn.reset(); }  // before the server stops
    QString freshDatabase() override { return server->freshCompany("ventas_cliente_servidor"); }

    std::unique_ptr<TestServer> server;
};

}  // namespace

// Grouped by day, a customer's sales against its pre-sales, with the cost of the day as the cost
// query gives it.
TEST_F(SalesAnalysisTest, GroupedRowsWithPreSalesAndCosts)
{
    SalesByCustomer screen(*conn, "ADMIN");
    EXPECT_EQ(screen.customerItems().first(), SalesByCustomer::kAll);
    db::Query rows;
    screen.search(search(true), rows);
    const QMap<QString, TMapString> shown = byName(rows);
    ASSERT_EQ(shown.size(), 3);
    const TMapString twelve = shown.value("ABARROTES DOCE");
    EXPECT_EQ(twelve.value("FECHA_V"), "2024/3/15");
    db::Query stored;
    conn->SET_PROPERTIES(stored);
    stored.setSQL("SELECT DISTINCT FOLIOSERIE FROM TREPORTVENTASXUTILIDAD");
    stored.open();
    EXPECT_EQ(stored.field(0).asString(), " - ");
    EXPECT_EQ(twelve.value("NUM_VENTAS"), "3");
    EXPECT_EQ(twelve.value("NUM_PREVENTAS"), "4");
    EXPECT_DOUBLE_EQ(twelve.value("PORC_EV").toDouble(), 75);
    db::Query costs;
    TcostosDao::costosXFecha({{"VYEAR", "1"}, {"VMONTH", "1"}, {"VDAY", "1"}}, 12, DAY, DAY, *conn, costs);
    EXPECT_DOUBLE_EQ(twelve.value("TOTAL_COMPRA").toDouble(), costs.field("TOTAL_COMPRA").asDouble());
    EXPECT_DOUBLE_EQ(twelve.value("UTILIDAD").toDouble(), 12.00);
    const TMapString fifteen = shown.value("CREMERIA QUINCE");
    EXPECT_EQ(fifteen.value("NUM_PREVENTAS"), "0");
    EXPECT_DOUBLE_EQ(fifteen.value("PORC_EV").toDouble(), 0);
    EXPECT_EQ(screen.order(), "CLIENTE,FECHA_V");

    SalesByCustomer::Search noDate = search(true);
    noDate.day = noDate.month = noDate.year = false;
    EXPECT_EQ(errorOf([&] { screen.search(noDate, rows); }), "NO SE ENCONTRO PARAMETRO DEL SISTEMA:FECHA_V");
}

// Per document: "SERIE - FOLIO" and no counts; a second search replaces the first one's rows;
// closing leaves none.
TEST_F(SalesAnalysisTest, PerDocumentAndTheScreensRows)
{
    SalesByCustomer screen(*conn, "ADMIN");
    db::Query rows;
    SalesByCustomer::Search folios = search(true);
    folios.grouped = false;
    screen.search(folios, rows);
    const TListMapString documents = TIBQ_CONV::IBQTOLIST(rows);
    ASSERT_EQ(documents.size(), 5);
    EXPECT_EQ(documents.first().value("FOLIOSERIE"), "A - 1520");
    EXPECT_EQ(documents.first().value("NUM_VENTAS"), "");
    EXPECT_EQ(documents.first().value("NUM_PREVENTAS"), "");
    EXPECT_DOUBLE_EQ(documents.first().value("UTILIDAD").toDouble(), 4.00);

    screen.search(search(), rows);
    EXPECT_EQ(TIBQ_CONV::IBQTOLIST(rows).size(), 3);
    const auto stored = [&] {
        db::Query q;
        conn->SET_PROPERTIES(q);
        q.setSQL("SELECT COUNT(*) FROM TREPORTVENTASXUTILIDAD");
        q.open();
        return q.field(0).asInt();
    };
    EXPECT_EQ(stored(), 3);

    // Another workstation's screen, opened in the same minute, sees only its own rows.
    TCON_DB other(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    SalesByCustomer second(other, "ADMIN");
    db::Query otherRows;
    SalesByCustomer::Search one = search();
    one.customerItem = 1;
    second.search(one, otherRows);
    EXPECT_EQ(TIBQ_CONV::IBQTOLIST(otherRows).size(), 1);
    EXPECT_EQ(stored(), 3);
    screen.close();
    EXPECT_EQ(stored(), 0);
}

// A user whose customer lists restrict the customer list gets only those customers' sales under
// "TODOS LOS CLIENTES".
TEST_F(SalesAnalysisTest, TheUsersCustomerListsBoundEveryCustomer)
{
    exec("INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES ('ALLOW_CLIENTES_USER_CAJERO', 'CLIENTES_DAO', "
         "'12,15')");
    commit();
    SalesByCustomer screen(*conn, "CAJERO");
    EXPECT_EQ(screen.customerItems(), QStringList({SalesByCustomer::kAll, "ABARROTES DOCE", "CREMERIA QUINCE"}));
    db::Query rows;
    screen.search(search(), rows);
    EXPECT_EQ(byName(rows).keys(), QStringList({"ABARROTES DOCE", "CREMERIA QUINCE"}));
}

// The export: the title with the dates, the thirteen names and the rows.
TEST_F(SalesAnalysisTest, TheExport)
{
    QTemporaryDir dir;
    SalesByCustomer screen(*conn, "ADMIN");
    db::Query rows;
    screen.search(search(), rows);
    const TMapString settings{{"PATH_COMPARTIDOS", dir.path() + "/"}, {"REPORTES", "REPORTES/"}};
    ASSERT_TRUE(QDir(dir.path()).mkpath("REPORTES"));
    screen.exportTo(settings, search());
    const QStringList files = QDir(dir.filePath("REPORTES")).entryList({"VENTASXCLIENTE.TXT_*.TXT"});
    ASSERT_EQ(files.size(), 1);
    QFile file(dir.filePath("REPORTES/" + files.first()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], "VENTAS X CLIENTE DEL 01/03/2024 AL 15/03/2024");
    EXPECT_EQ(lines[1].split("\t", Qt::SkipEmptyParts).size(), 13);
    EXPECT_TRUE(lines[1].startsWith("FECHA_V \tFOLIOSERIE \t")) << lines[1].toStdString();
}

// The screen key: month, day, hour and minute without leading zeros.
TEST_F(SalesAnalysisTest, TheScreenKey)
{
    const QDateTime now = TUTILS_DB::SERVER_DATETIME(*conn);
    const int key = TvXCBusiness::crateID(*conn);
    const QDateTime after = TUTILS_DB::SERVER_DATETIME(*conn);
    const auto keyOf = [](const QDateTime& t) {
        return QString("%1%2%3%4")
            .arg(t.date().month())
            .arg(t.date().day())
            .arg(t.time().hour())
            .arg(t.time().minute())
            .toInt();
    };
    EXPECT_TRUE(key == keyOf(now) || key == keyOf(after)) << key;
}

// Sales per seller: the rows, largest first or by the column clicked (always descending), the
// totals and one bar per row.
TEST_F(SalesAnalysisTest, SalesPerSeller)
{
    exec("DELETE FROM VENTA");
    exec("DELETE FROM PREVENTA");
    const struct {
        int folio;
        QString seller;
        double total;
    } sales[] = {{1, "VEND_A", 100}, {2, "VEND_A", 100}, {3, "VEND_A", 100}, {4, "VEND_B", 50}, {5, "", 20}};
    for (const auto& s : sales) {
        if (!s.seller.isEmpty())
            exec("INSERT INTO PREVENTA (ID_PREVENTA, TIPO_MOV, FECHA_MOV, USUARIO, STATUS) VALUES (:F, 1, :D, :U, 1)",
                 {{"F", s.folio}, {"D", QDateTime(DAY, QTime(9, 0))}, {"U", s.seller}});
        exec("INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, TOTAL, FECHA, STATUS, ORIGEN, CLIENTE, USUARIO, "
             "FOLIO_SAL, "
             "FAC_ALM) VALUES (1, 2, 'A', :F, :T, :D, 0, 'N', 1, 'ADMIN', :S, 'ALM1')",
             {{"F", s.folio},
              {"T", s.total},
              {"D", QDateTime(DAY, QTime(10, 0))},
              {"S", s.seller.isEmpty() ? QVariant() : QVariant(s.folio)}});
    }
    SalesBySeller sellers(*conn);
    db::Query q;
    const auto names = [&] {
        sellers.query(DAY, DAY, q);
        QStringList list;
        for (const TMapString& row : TIBQ_CONV::IBQTOLIST(q))
            list << row.value("UATENDIO");
        return list;
    };
    EXPECT_EQ(names(), QStringList({"VEND_A", "VEND_B", ""}));
    sellers.query(DAY, DAY, q);
    const TListMapString rows = TIBQ_CONV::IBQTOLIST(q);
    const SalesBySeller::Totals t = SalesBySeller::totals(rows);
    EXPECT_DOUBLE_EQ(t.total, 370);
    EXPECT_EQ(t.count, 5);
    EXPECT_DOUBLE_EQ(t.average, 74);
    const QList<SalesBySeller::Bar> bars = SalesBySeller::bars(rows);
    ASSERT_EQ(bars.size(), 3);
    EXPECT_EQ(bars[0].label, "VEND_A");
    EXPECT_DOUBLE_EQ(bars[0].value, 300);
    EXPECT_EQ(bars[0].colour, SalesBySeller::paletteColour(1));
    EXPECT_NE(bars[0].colour, bars[1].colour);
    EXPECT_EQ(SalesBySeller::paletteColour(1), SalesBySeller::paletteColour(16));
    sellers.setOrderBy("UATENDIO");
    EXPECT_EQ(names(), QStringList({"VEND_B", "VEND_A", ""}));

    const SalesBySeller::Totals none = SalesBySeller::totals({});
    EXPECT_EQ(none.count, 0);
    EXPECT_DOUBLE_EQ(none.average, 0);
}

// The rows a search writes are the screen's own, read back at once, never the user's work. After
// the server ended the screen's attachment, in either mode, a search says at most once that the
// server was lost (the screens' failure helper ends the loss) and the next one shows the rows;
// closing the screen then deletes them without a word.
TEST_F(SalesAnalysisOnServer, ASearchAfterTheServerEndedTheScreensAttachmentFailsAtMostOnce)
{
    SalesByCustomer screen(*conn, "ADMIN");
    db::Query rows;
    for (const bool grouped : {true, false}) {
        SCOPED_TRACE(grouped ? "AGRUPADO" : "FOLIOS");
        SalesByCustomer::Search s = search(true);
        s.grouped = grouped;
        screen.search(s, rows);
        const qsizetype expected = TIBQ_CONV::IBQTOLIST(rows).size();
        ASSERT_GT(expected, 0);
        execCommitted(path, "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
        QStringList said;
        for (int attempt = 0; attempt < 3; ++attempt) {
            const QString failure = errorOf([&] { screen.search(s, rows); });
            db::endLostTransactions();
            if (failure == "(no error)")
                break;
            said << failure;
        }
        EXPECT_LE(said.size(), 1) << said.join(" | ").toStdString();
        for (const QString& failure : said)
            EXPECT_EQ(failure, db::kNoServer);
        EXPECT_EQ(TIBQ_CONV::IBQTOLIST(rows).size(), expected);
    }
    EXPECT_EQ(errorOf([&] {
                  screen.close();
                  commit();
              }),
              "(no error)");
}

// The rows the export writes live with the screen's attachment. Ended by the server after a
// search, the export says at most once that the server was lost and then writes the rows shown,
// never an empty report.
TEST_F(SalesAnalysisOnServer, TheExportAfterTheServerEndedTheScreensAttachmentWritesTheRowsShown)
{
    QTemporaryDir dir;
    const TMapString settings{{"PATH_COMPARTIDOS", dir.path() + "/"}, {"REPORTES", "REPORTES/"}};
    ASSERT_TRUE(QDir(dir.path()).mkpath("REPORTES"));
    SalesByCustomer screen(*conn, "ADMIN");
    db::Query rows;
    screen.search(search(), rows);
    const qsizetype shown = TIBQ_CONV::IBQTOLIST(rows).size();
    ASSERT_GT(shown, 0);
    execCommitted(path, "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION");

    QStringList said;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QString failure = errorOf([&] { screen.exportTo(settings, search()); });
        db::endLostTransactions();
        if (failure == "(no error)")
            break;
        said << failure;
    }
    EXPECT_LE(said.size(), 1) << said.join(" | ").toStdString();
    const QStringList files = QDir(dir.filePath("REPORTES")).entryList({"VENTASXCLIENTE.TXT_*.TXT"});
    ASSERT_EQ(files.size(), 1);
    QFile file(dir.filePath("REPORTES/" + files.first()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), 2 + shown);  // the title, the names and the rows
}

// The server ends the screen's attachment half-way through the export of its rows: the screen's
// rules say that the file is short, after how many rows and why, and no file stays under the
// name asked.
TEST_F(SalesAnalysisOnServer, AnExportWhoseConnectionIsLostHalfWayIsToldShortAndLeavesNoFile)
{
    HoldingRelay relay(server->port());
    TCON_DB station(relay.remoteName(path.mid(path.indexOf(':') + 1)), TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    SalesByCustomer screen(station, "ADMIN");
    // Ten thousand of the screen's rows, many fetches of the server.
    QStringList digits;
    for (int d = 0; d < 10; ++d)
        digits << QString("SELECT %1 AS X FROM RDB$DATABASE").arg(d);
    const QString digit = "(" + digits.join(" UNION ALL ") + ")";
    execSql(station,
            "INSERT INTO TREPORTVENTASXUTILIDAD (ID, FECHA_V, NOMBRE_CLIENTE, OBS_CLI, T_TOTAL, ORDEN) "
            "SELECT :ID, '2024/3/15', 'CLIENTE ' || N, LPAD('', 200, 'X'), N * 1.5, N FROM (SELECT A.X * 1000 + "
            "B.X * 100 + C.X * 10 + D.X AS N FROM "
                + digit + " A, " + digit + " B, " + digit + " C, " + digit + " D)",
            {{"ID", screen.idTrx()}});

    QTemporaryDir whole, cut;
    const auto settingsIn = [](const QTemporaryDir& dir) {
        EXPECT_TRUE(QDir(dir.path()).mkpath("REPORTES"));
        return TMapString{{"PATH_COMPARTIDOS", dir.path() + "/"}, {"REPORTES", "REPORTES/"}};
    };
    const long long before = relay.fromServer();
    screen.exportTo(settingsIn(whole), search());
    ASSERT_EQ(QDir(whole.filePath("REPORTES")).entryList({"VENTASXCLIENTE.TXT_*.TXT"}).size(), 1);

    const TMapString settings = settingsIn(cut);
    QString failure;
    const auto exportRows = [&] {
        failure = errorOf([&] { screen.exportTo(settings, search()); });
        db::endLostTransactions();
    };
    ASSERT_TRUE(relay.holdDuring((relay.fromServer() - before) / 2, exportRows, [&] { server->endAttachments(path); }));
    const QRegularExpressionMatch told =
        QRegularExpression(R"(^EXPORTACION INCOMPLETA, NO SE GUARDO EL ARCHIVO VENTASXCLIENTE\.TXT(_\d+){6}\.TXT\. )"
                           R"(ERROR: RECCON:(\d+) DATO:)"
                           + QRegularExpression::escape(db::kNoServer) + "$")
            .match(failure);
    ASSERT_TRUE(told.hasMatch()) << failure.toStdString();
    EXPECT_GT(told.captured(2).toInt(), 0);
    EXPECT_LT(told.captured(2).toInt(), 10000);
    EXPECT_EQ(QDir(cut.filePath("REPORTES")).entryList(QDir::Files), QStringList());
}
