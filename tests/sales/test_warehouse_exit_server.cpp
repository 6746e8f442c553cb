#include "TillTicket.h"
#include "inventory/rules/PendingLayers.h"
#include "sales/rules/WarehouseExit.h"
#include "support/TestChild.h"
#include "support/TestDb.h"
#include "support/TestServer.h"
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// A workstation that posts the warehouse exit of an exit folio once the start file exists, and
// prints what came of it.
const ChildScenarioRegistration exitScenario("salida_almacen", [](const QStringList& args) {
    const QString database = args.value(0), start = args.value(2);
    WarehouseExit::Request request;
    request.lines.cia = 1;
    request.lines.folio = args.value(1).toInt();
    request.lines.customer = 1;
    request.lines.priceMode = 2;
    request.warehouse = "ALM1";
    childReady();
    while (!QFile::exists(start))
        QThread::msleep(2);
    request.time = QDateTime::currentDateTime();
    try {
        const QString warning = WarehouseExit::post(request, {database, {TestDb::USER_LINE, TestDb::PASSWORD_LINE}});
        std::printf("salida %s\n", qPrintable(warning));
    } catch (const std::exception& e) {
        std::printf("rechazada %s\n", e.what());
    }
    std::fflush(stdout);
    return 0;
});

// A till that sells an exit folio already entered, once the start file exists.
const ChildScenarioRegistration saleScenario("vender_folio", [](const QStringList& args) {
    const QString database = args.value(0), start = args.value(2);
    till::Till till(database, TestDb::USER_LINE, TestDb::PASSWORD_LINE, "CAJA2");
    childReady();
    while (!QFile::exists(start))
        QThread::msleep(2);
    try {
        std::printf("ticket %d\n", till.saveCash(args.value(1).toInt()));
    } catch (const std::exception& e) {
        std::printf("rechazada %s\n", e.what());
    }
    std::fflush(stdout);
    return 0;
});

// Runs the scenarios at once on the folio and gives what each printed.
QStringList atOnce(const QStringList& scenarios, const QString& database, int folio)
{
    QTemporaryDir dir;
    const QString start = dir.filePath("arranque");
    std::vector<ChildProgram> stations;
    QStringList outcomes;
    for (const QString& scenario : scenarios) {
        QString failure;
        stations.push_back(startChild(scenario, {database, QString::number(folio), start}, &failure));
        if (!stations.back().process)
            return {"no arrancó: " + failure};
    }
    QFile(start).open(QIODevice::WriteOnly);
    for (ChildProgram& s : stations) {
        if (!s.waitForEnd(120000))
            return {"no terminó"};
        outcomes << QString::fromUtf8(s.process->readAllStandardOutput()).trimmed();
    }
    return outcomes;
}

void expectUnitsLeft(TCON_DB& conn, double units)
{
    EXPECT_TRUE(PendingLayers::list(conn).isEmpty());
    for (const QString& product : till::kProducts) {
        const till::StockWays ways = till::stockWays(conn, product);
        EXPECT_DOUBLE_EQ(ways.stock, units) << product.toStdString();
        EXPECT_DOUBLE_EQ(ways.ledger, ways.stock) << product.toStdString();
        EXPECT_DOUBLE_EQ(ways.layers, ways.stock) << product.toStdString();
    }
}

}  // namespace

// Two workstations post the warehouse exit of one exit folio at once: one posts it, the other is
// refused and posts nothing, and the stock falls once, equal to the ledger and the open layers.
TEST(WarehouseExitServer, TwoWorkstationsExitOneFolioOnce)
{
    if (!TestServer::installed())
        GTEST_SKIP() << "sin servidor Firebird";
    TestServer server;
    const QString name = server.freshCompany("salida_almacen");
    till::prepareCompany(name, TestDb::USER_LINE, TestDb::PASSWORD_LINE, 100);
    till::Till till(name, TestDb::USER_LINE, TestDb::PASSWORD_LINE, "CAJA1");
    const int folio = till.enterTicket(2);
    TCON_DB::COMMIT(&till.screen(), false);

    const QStringList outcomes = atOnce({"salida_almacen", "salida_almacen"}, name, folio);
    EXPECT_EQ(outcomes.filter(QRegularExpression("^salida$")).size(), 1) << outcomes.join("\n").toStdString();
    EXPECT_EQ(outcomes.filter(QRegularExpression("^rechazada ")).size(), 1) << outcomes.join("\n").toStdString();

    TCON_DB check(name, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    EXPECT_EQ(
        till::scalar(check, "SELECT COUNT(*) FROM MOVALM WHERE STATUS=21 AND VALE='" + QString::number(folio) + "'"),
        till::kProducts.size());
    EXPECT_EQ(till::scalar(check, "SELECT TIPO_MOV FROM PREVENTA WHERE ID_PREVENTA=" + QString::number(folio)), 6);
    expectUnitsLeft(check, 98);
    TCON_DB::COMMIT(&check, true);
}

// A warehouse exit and the sale of the same folio at once: whichever comes first, the goods leave
// once. An exit first leaves the sale without stock movements; a sale first refuses the exit; one
// that meets the other half way is refused (or stopped by the conflict) and moves nothing.
TEST(WarehouseExitServer, AnExitAndTheSaleOfItsFolioAtOnceTakeTheGoodsOnce)
{
    if (!TestServer::installed())
        GTEST_SKIP() << "sin servidor Firebird";
    TestServer server;
    const QString name = server.freshCompany("salida_y_venta");
    till::prepareCompany(name, TestDb::USER_LINE, TestDb::PASSWORD_LINE, 100);
    till::Till till(name, TestDb::USER_LINE, TestDb::PASSWORD_LINE, "CAJA1");
    constexpr int kRounds = 4;
    for (int round = 0; round < kRounds; ++round) {
        const int folio = till.enterTicket(1);
        TCON_DB::COMMIT(&till.screen(), false);
        const QStringList outcomes = atOnce({"salida_almacen", "vender_folio"}, name, folio);
        SCOPED_TRACE(outcomes.join("\n").toStdString());
        ASSERT_EQ(outcomes.size(), 2);
        EXPECT_TRUE(outcomes[0] == "salida" || outcomes[1].startsWith("ticket "));
        TCON_DB check(name, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        EXPECT_EQ(till::scalar(check,
                               "SELECT COUNT(*) FROM MOVALM WHERE STATUS=21 AND VALE='" + QString::number(folio) + "'"),
                  till::kProducts.size());
        TCON_DB::COMMIT(&check, true);
    }
    TCON_DB check(name, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    expectUnitsLeft(check, 100 - kRounds);
    TCON_DB::COMMIT(&check, true);
}
