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

    QTemporaryDir dir;
    const QString start = dir.filePath("arranque");
    std::vector<ChildProgram> stations;
    for (int i = 0; i < 2; ++i) {
        QString failure;
        stations.push_back(startChild("salida_almacen", {name, QString::number(folio), start}, &failure));
        ASSERT_TRUE(stations.back().process) << failure.toStdString();
    }
    QFile(start).open(QIODevice::WriteOnly);
    QStringList outcomes;
    for (ChildProgram& s : stations) {
        ASSERT_TRUE(s.waitForEnd(120000));
        outcomes << QString::fromUtf8(s.process->readAllStandardOutput()).trimmed();
        EXPECT_EQ(s.process->exitCode(), 0) << outcomes.last().toStdString();
    }
    EXPECT_EQ(outcomes.filter(QRegularExpression("^salida$")).size(), 1) << outcomes.join("\n").toStdString();
    EXPECT_EQ(outcomes.filter(QRegularExpression("^rechazada ")).size(), 1) << outcomes.join("\n").toStdString();

    TCON_DB check(name, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    EXPECT_EQ(
        till::scalar(check, "SELECT COUNT(*) FROM MOVALM WHERE STATUS=21 AND VALE='" + QString::number(folio) + "'"),
        till::kProducts.size());
    EXPECT_EQ(till::scalar(check, "SELECT TIPO_MOV FROM PREVENTA WHERE ID_PREVENTA=" + QString::number(folio)), 6);
    EXPECT_TRUE(PendingLayers::list(check).isEmpty());
    for (const QString& product : till::kProducts) {
        const till::StockWays units = till::stockWays(check, product);
        EXPECT_DOUBLE_EQ(units.stock, 98) << product.toStdString();
        EXPECT_DOUBLE_EQ(units.ledger, units.stock) << product.toStdString();
        EXPECT_DOUBLE_EQ(units.layers, units.stock) << product.toStdString();
    }
    TCON_DB::COMMIT(&check, true);
}
