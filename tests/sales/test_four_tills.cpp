#include "TillTicket.h"
#include "inventory/rules/PendingLayers.h"
#include "support/TestChild.h"
#include "support/TestDb.h"
#include "support/TestServer.h"
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

constexpr int kTills = 4;
constexpr int kTickets = 100;

// A till: enters and saves its tickets once the start file exists; prints how many it stored
// and the errors that reached it.
const ChildScenarioRegistration tillScenario("caja", [](const QStringList& args) {
    const QString database = args.value(0), computer = args.value(1), start = args.value(3);
    const int tickets = args.value(2).toInt();
    till::Till till(database, TestDb::USER_LINE, TestDb::PASSWORD_LINE, computer);
    childReady();
    while (!QFile::exists(start))
        QThread::msleep(5);
    int stored = 0;
    QStringList errors;
    for (int i = 0; i < tickets; ++i) {
        try {
            till.saveCash(till.enterTicket());
            ++stored;
        } catch (const std::exception& e) {
            errors << QString::fromUtf8(e.what());
        }
    }
    std::printf("tickets %d errores %d\n%s\n", stored, int(errors.size()), qPrintable(errors.join("\n")));
    std::fflush(stdout);
    return 0;
});

}  // namespace

// Four tills, each a process with its own connection to the server, sell the same five products
// at once: every ticket is stored under its own ticket folio, none of them fails, and per product
// the stock, the ledger and the open cost layers agree.
TEST(FourTills, SellTheSameProductsAtOnceWithoutLosingATicketOrAUnit)
{
    if (!TestServer::installed())
        GTEST_SKIP() << "sin servidor Firebird";
    TestServer server;
    const QString name = server.freshCompany("cuatro_cajas");
    till::prepareCompany(name, TestDb::USER_LINE, TestDb::PASSWORD_LINE, 1000);
    TCON_DB check(name, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    const int firstFolio = TUTILS_DB::GET_FOLIO("T", 0, check) + 1;
    TCON_DB::COMMIT(&check, false);

    QTemporaryDir dir;
    const QString start = dir.filePath("arranque");
    std::vector<ChildProgram> tills;
    for (int i = 0; i < kTills; ++i) {
        QString failure;
        tills.push_back(
            startChild("caja", {name, QString("CAJA%1").arg(i + 1), QString::number(kTickets), start}, &failure));
        ASSERT_TRUE(tills.back().process) << failure.toStdString();
    }
    QFile(start).open(QIODevice::WriteOnly);
    for (ChildProgram& t : tills) {
        ASSERT_TRUE(t.waitForEnd(600000));
        const QString out = QString::fromUtf8(t.process->readAllStandardOutput());
        EXPECT_EQ(t.process->exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.startsWith(QString("tickets %1 errores 0").arg(kTickets))) << out.toStdString();
    }

    const int all = kTills * kTickets;
    EXPECT_EQ(till::scalar(check, "SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=2"), all);
    EXPECT_EQ(till::scalar(check, "SELECT COUNT(DISTINCT FOLIO) FROM VENTA WHERE TIPO_DOC=2"), all);
    EXPECT_EQ(till::scalar(check, "SELECT MIN(FOLIO) FROM VENTA WHERE TIPO_DOC=2"), firstFolio);
    EXPECT_EQ(till::scalar(check, "SELECT MAX(FOLIO) FROM VENTA WHERE TIPO_DOC=2"), firstFolio + all - 1);
    EXPECT_EQ(till::scalar(check, "SELECT COUNT(DISTINCT FOLIO_SAL) FROM VENTA WHERE TIPO_DOC=2"), all);
    EXPECT_EQ(till::scalar(check, "SELECT COUNT(*) FROM LOGS_ERRORS"), 0);
    EXPECT_EQ(till::scalar(check, "SELECT COUNT(*) FROM PREVENTA WHERE STATUS<>1"), 0);
    EXPECT_TRUE(PendingLayers::list(check).isEmpty());
    // Every unit came out of the one layer of each product, which stays open throughout.
    EXPECT_EQ(till::scalar(check, "SELECT COUNT(*) FROM DET_INV_PEPS_SAL WHERE ID_PEPS IS NULL"), 0);
    for (const QString& product : till::kProducts) {
        const till::StockWays units = till::stockWays(check, product);
        EXPECT_DOUBLE_EQ(units.stock, 1000 - kTills * kTickets) << product.toStdString();
        EXPECT_DOUBLE_EQ(units.ledger, units.stock) << product.toStdString();
        EXPECT_DOUBLE_EQ(units.layers, units.stock) << product.toStdString();
    }
    TCON_DB::COMMIT(&check, true);
}
