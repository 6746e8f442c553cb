#include "StockFixture.h"
#include "core/rules/TDMod.h"
#include "inventory/records/MovementCodes.h"
#include "inventory/rules/DirectTransfer.h"
#include "inventory/rules/PendingLayers.h"
#include "inventory/rules/TINV_PEPS.h"
#include "support/TestChild.h"
#include "support/TestDb.h"
#include "support/TestServer.h"
#include "support/TestSql.h"
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

const QStringList kProducts{"P1", "P2", "P3"};

std::unique_ptr<TDMod> runOn(const QString& database)
{
    auto dmod = std::make_unique<TDMod>(TestDb::runDir());
    dmod->DBZUVA.databaseName = database;
    dmod->DBZUVA.params = {TestDb::USER_LINE, TestDb::PASSWORD_LINE};
    dmod->ALMACEN.valm = "ALM1";
    dmod->ID_USER = 1;
    dmod->LOGIN = "ADMIN";
    return dmod;
}

// One transfer of one unit of each product from ALM1 to ALM2, as the screen saves it.
int saveTransfer(TDMod& dmod, QString& warning)
{
    DirectTransfer t(dmod);
    t.setOrigin("ALM1");
    t.accept(t.TRX_INICIAL(), "ALM1", "ALM2");
    for (const QString& product : kProducts) {
        if (!t.selectProduct("CB-" + product))
            throw AppError("sin producto " + product);
        t.add("1", "1");
    }
    warning = t.save("ESTACION");
    return t.folio();
}

// A workstation: saves its transfers once the start file exists; prints how many it saved and
// the errors and warnings that reached it.
const ChildScenarioRegistration stationScenario("traspasos", [](const QStringList& args) {
    const QString database = args.value(0), start = args.value(2);
    const int count = args.value(1).toInt();
    auto dmod = runOn(database);
    childReady();
    while (!QFile::exists(start))
        QThread::msleep(5);
    int saved = 0;
    QStringList errors;
    for (int i = 0; i < count; ++i) {
        try {
            QString warning;
            saveTransfer(*dmod, warning);
            ++saved;
            if (!warning.isEmpty())
                errors << warning;
        } catch (const std::exception& e) {
            errors << QString::fromUtf8(e.what());
        }
    }
    std::printf("traspasos %d errores %d\n%s\n", saved, int(errors.size()), qPrintable(errors.join("\n")));
    std::fflush(stdout);
    return 0;
});

// A workstation that dies between the save's commit and its layers' commit.
const ChildScenarioRegistration dyingScenario("traspaso_muere", [](const QStringList& args) {
    auto dmod = runOn(args.value(0));
    childReady();
    TINV_PEPS::beforePendingCommit = [] { std::raise(SIGKILL); };
    QString warning;
    saveTransfer(*dmod, warning);
    return 1;  // not reached: the hook killed the process
});

// A company with products P1 to P3 (barcodes CB-P1 to CB-P3), each with 1000 units in one layer
// at ALM1, served by the private server.
class TransferStations : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!TestServer::installed())
            GTEST_SKIP() << "sin servidor Firebird";
        fixture = std::make_unique<StockFixture>(QString("traspaso_estaciones"));
        TLIST_INV_PEPS layers;
        for (const QString& product : kProducts) {
            execCommitted(fixture->path,
                          "INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD) VALUES (1, :P, :CB, "
                          ":P, 1, 3)",
                          {{"P", product}, {"CB", "CB-" + product}});
            fixture->postCommitted({.almacen = "ALM1", .material = product, .status = MovCode::ENTRADA_DIRECTA,
                                    .cantidad = 1000, .compra = 2000});
            layers << StockFixture::layerRow("ALM1", product, MovCode::ENTRADA_DIRECTA, 1000, 2000);
        }
        ASSERT_EQ(fixture->postLayers(layers), "");
        server = std::make_unique<TestServer>();
        name = server->remoteName(fixture->path);
    }

    double scalar(TCON_DB& conn, const QString& sql, const QString& product = QString(),
                  const QString& alm = QString())
    {
        db::Query q;
        conn.SET_PROPERTIES(q);
        q.setSQL(sql);
        if (!product.isEmpty())
            q.bind("VMAT", product);
        if (!alm.isEmpty())
            q.bind("VALM", alm);
        q.open();
        const double value = q.field(0).asDouble();
        q.close();
        TCON_DB::COMMIT(&conn, false);
        return value;
    }
    // Per product and warehouse the stock, the ledger and the open layers agree; returns the stock.
    double agreed(TCON_DB& conn, const QString& product, const QString& alm)
    {
        const double stock = scalar(conn, "SELECT FINAL FROM EXISTENCIA WHERE ALMACEN=:VALM AND MATERIAL=:VMAT",
                                    product, alm);
        EXPECT_DOUBLE_EQ(scalar(conn,
                                "SELECT SUM(IIF(STATUS<20,CANTIDAD,-CANTIDAD)) FROM MOVALM WHERE ALMACEN=:VALM AND "
                                "MATERIAL=:VMAT",
                                product, alm),
                         stock)
            << product.toStdString() << " " << alm.toStdString();
        EXPECT_DOUBLE_EQ(scalar(conn,
                                "SELECT COALESCE(SUM(CANTIDAD_ENT-CANTIDAD_SAL),0) FROM DET_INV_PEPS WHERE "
                                "ALMACEN=:VALM AND PRODUCTO=:VMAT",
                                product, alm),
                         stock)
            << product.toStdString() << " " << alm.toStdString();
        return stock;
    }

    std::unique_ptr<StockFixture> fixture;
    std::unique_ptr<TestServer> server;
    QString name;
};

}  // namespace

// Four workstations save 25 transfers each of the same three products at once: every one gets
// its own folio, no error reaches a caller, and stock, ledger and open layers agree.
TEST_F(TransferStations, FourWorkstationsSaveTheirTransfersOfTheSameProducts)
{
    constexpr int kStations = 4;
    constexpr int kTransfers = 25;
    QTemporaryDir dir;
    const QString start = dir.filePath("arranque");
    std::vector<ChildProgram> stations;
    for (int i = 0; i < kStations; ++i) {
        QString failure;
        stations.push_back(startChild("traspasos", {name, QString::number(kTransfers), start}, &failure));
        ASSERT_TRUE(stations.back().process) << failure.toStdString();
    }
    QFile(start).open(QIODevice::WriteOnly);
    for (ChildProgram& s : stations) {
        ASSERT_TRUE(s.waitForEnd(600000));
        const QString out = QString::fromUtf8(s.process->readAllStandardOutput());
        EXPECT_EQ(s.process->exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.startsWith(QString("traspasos %1 errores 0").arg(kTransfers))) << out.toStdString();
    }

    TCON_DB check(name, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    const int all = kStations * kTransfers;
    EXPECT_EQ(scalar(check, "SELECT COUNT(DISTINCT FOLIO) FROM ENT_CAJAS"), all);
    EXPECT_EQ(scalar(check, "SELECT COUNT(*) FROM INV_CAJAS WHERE STATUS=2"), all * 3);
    EXPECT_EQ(scalar(check, "SELECT COUNT(*) FROM MOVALM WHERE STATUS=23"), all * 3);
    EXPECT_TRUE(PendingLayers::list(check).isEmpty());
    for (const QString& product : kProducts) {
        EXPECT_DOUBLE_EQ(agreed(check, product, "ALM1"), 1000 - all) << product.toStdString();
        EXPECT_DOUBLE_EQ(agreed(check, product, "ALM2"), all) << product.toStdString();
    }
    TCON_DB::COMMIT(&check, true);
}

// A workstation killed between the save's commit and its layers leaves them pending; the next
// start posts them once.
TEST_F(TransferStations, AKillBetweenTheSaveAndItsLayersLeavesThemForTheNextStart)
{
    QString failure;
    ChildProgram child = startChild("traspaso_muere", {name}, &failure);
    ASSERT_TRUE(child.process) << failure.toStdString();
    ASSERT_TRUE(child.waitForEnd(120000));
    EXPECT_EQ(child.process->exitStatus(), QProcess::CrashExit);

    TCON_DB check(name, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    EXPECT_EQ(scalar(check, "SELECT COUNT(*) FROM ENT_CAJAS"), 1);
    EXPECT_EQ(PendingLayers::list(check).size(), 1);
    EXPECT_DOUBLE_EQ(scalar(check, "SELECT COUNT(*) FROM DET_INV_PEPS WHERE ALMACEN='ALM2'"), 0);

    EXPECT_EQ(PendingLayers::recover(name, TestDb::USER_LINE, TestDb::PASSWORD_LINE, 0), 1);
    EXPECT_EQ(PendingLayers::recover(name, TestDb::USER_LINE, TestDb::PASSWORD_LINE, 0), 0);
    EXPECT_TRUE(PendingLayers::list(check).isEmpty());
    for (const QString& product : kProducts) {
        EXPECT_DOUBLE_EQ(agreed(check, product, "ALM1"), 999) << product.toStdString();
        EXPECT_DOUBLE_EQ(agreed(check, product, "ALM2"), 1) << product.toStdString();
    }
    TCON_DB::COMMIT(&check, true);
}
