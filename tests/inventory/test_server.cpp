#include "core/base/TCON_DB.h"
#include "inventory/data/TMOV_DIRECTOS.h"
#include "inventory/records/MovementCodes.h"
#include "inventory/rules/PendingLayers.h"
#include "inventory/rules/TINV_PEPS.h"
#include "platform/base/AppError.h"
#include "support/ConnectTimeout.h"
#include "support/TestDb.h"
#include "support/TestServer.h"
#include <QElapsedTimer>
#include <QProcess>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

double scalar(TCON_DB& conn, const QString& sql, const QString& product = QString())
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL(sql);
    if (!product.isEmpty())
        q.bind("VMAT", product);
    q.open();
    return q.field(0).asDouble();
}

// Plenty of each product, so that no exit of the workstations runs short of layers.
void openingStock(const QString& name)
{
    TCON_DB doc(name, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    TMOV_DIRECTOS mov;
    TLIST_INV_PEPS rows;
    for (const char* product : {"P1", "P2", "P3"}) {
        mov.VCIA = 1;
        mov.VALMACEN = mov.VALM_MOV = "ALM1";
        mov.VMAT = product;
        mov.VFECHA = QDateTime::currentDateTime().addDays(-1);
        mov.VSTATUS = MovCode::ENTRADA_DIRECTA;
        mov.VCANTIDAD = 10000;
        mov.VFAC_CONV = 1;
        mov.VP_COMPRA = 100000;
        mov.VVALE = "INICIAL";
        mov.INS_ALMACEN(doc.DB_.get(), doc.DBT_.get());
        TOBJ_INV_PEPS row;
        row.FECHA = mov.VFECHA;
        row.VCIA = 1;
        row.PK_ALMACEN = row.PK_ALM_MOV = "ALM1";
        row.PK_MATERIAL = product;
        row.C_TIPO_MOV = MovCode::ENTRADA_DIRECTA;
        row.PK_VALE = "INICIAL";
        row.C_CAN = 10000;
        row.FAC_CONV = 1;
        row.P_COMPRA = 100000;
        row.C_VCO = row.C_VCD = "0";
        rows << row;
    }
    TCON_DB::COMMIT(&doc, true);
    TINV_PEPS peps(name, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    if (!peps.EXEC_INVPEPS(rows).isEmpty())
        throw AppError("no se guardaron las capas iniciales");
}

}  // namespace

TEST(DatabaseServer, SilentServerIsReportedByNameAfterTheConnectTimeOut)
{
    SilentServer silent;
    const QString server = QString("127.0.0.1/%1").arg(silent.port);
    const QString name = server + ":/datos/EMPRESA.FDB";
    const ScopedConnectTimeout shortTimeout(2);
    QElapsedTimer timer;
    timer.start();
    try {
        TCON_DB conn(name, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        ADD_FAILURE() << "connected to a server that never answers";
    } catch (const AppError& e) {
        // The server by name, not the database file, which only the detail (for the log) keeps.
        EXPECT_EQ(e.message(), "NO RESPONDE EL SERVIDOR DE BASE DE DATOS: " + server);
        EXPECT_TRUE(e.detail().startsWith("ERROR AL CONECTARSE A:" + name + " /ERROR AL CONECTAR A LA BD: " + name
                                          + " e:"))
            << e.detail().toStdString();
    }
    EXPECT_GE(timer.elapsed(), 1500);
    EXPECT_LT(timer.elapsed(), 8000);
}

TEST(DatabaseServer, PrivateServerServesACompanyDatabase)
{
    TestServer server;
    const QString name = server.freshCompany("servidor");
    TCON_DB conn(name, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("SELECT MON$REMOTE_PROTOCOL FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION");
    q.open();
    EXPECT_EQ(q.field(0).asString().trimmed(), "TCPv4");
}

// Four workstations, each a process of its own, post 250 documents of 4 lines over the same
// 3 products, entries and exits mixed, through the server: every document and its layers go
// in, no error reaches a caller, and per product the stock, the ledger and the open layers agree.
TEST(DatabaseServer, FourWorkstationsPostEveryDocumentAndItsLayers)
{
    constexpr int kStations = 4;
    constexpr int kDocuments = 250;
    TestServer server;
    const QString path = TestDb::freshCopy("estaciones");
    const QString name = server.remoteName(path);
    openingStock(name);
    // Holds the database open, so the server's counters cover the whole run.
    TCON_DB monitor(name, TestDb::USER_LINE, TestDb::PASSWORD_LINE);

    QElapsedTimer timer;
    timer.start();
    std::vector<std::unique_ptr<QProcess>> stations;
    for (int i = 0; i < kStations; ++i) {
        stations.push_back(std::make_unique<QProcess>());
        stations.back()->setProcessChannelMode(QProcess::MergedChannels);
        stations.back()->start(STOCK_WORKER, {"load", name, QString::number(i + 1), QString::number(kDocuments)});
    }
    for (auto& station : stations) {
        ASSERT_TRUE(station->waitForFinished(300000));
        const QString out = QString::fromUtf8(station->readAll());
        EXPECT_EQ(station->exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.startsWith(QString("documentos %1 errores 0").arg(kDocuments))) << out.toStdString();
    }
    const double seconds = timer.nsecsElapsed() / 1e9;

    db::Query counters;
    monitor.SET_PROPERTIES(counters);
    counters.setSQL("SELECT R.MON$RECORD_WAITS, R.MON$RECORD_CONFLICTS FROM MON$DATABASE D "
                    "JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = D.MON$STAT_ID");
    counters.open();
    const int deadlocks = server.lockCounter(path, "Deadlocks");
    std::printf("%d estaciones, %d documentos en %.2f s: %.0f documentos/s; esperas %d, conflictos %d "
                "(reintentados), interbloqueos %d\n",
                kStations, kStations * kDocuments, seconds, kStations * kDocuments / seconds, counters.field(0).asInt(),
                counters.field(1).asInt(), deadlocks);
    EXPECT_EQ(deadlocks, 0);
    TCON_DB::COMMIT(&monitor, false);

    EXPECT_EQ(scalar(monitor, "SELECT COUNT(*) FROM MOVALM WHERE VALE <> 'INICIAL'"), kStations * kDocuments * 4);
    EXPECT_TRUE(PendingLayers::list(monitor).isEmpty());
    EXPECT_EQ(
        scalar(monitor, "SELECT COUNT(*) FROM DET_INV_PEPS WHERE CANTIDAD_SAL < 0 OR CANTIDAD_SAL > CANTIDAD_ENT"), 0);
    EXPECT_EQ(scalar(monitor, "SELECT COUNT(*) FROM DET_INV_PEPS_SAL WHERE ID_PEPS IS NULL"), 0);
    for (const QString product : {"P1", "P2", "P3"}) {
        const double stock =
            scalar(monitor, "SELECT FINAL FROM EXISTENCIA WHERE ALMACEN='ALM1' AND MATERIAL=:VMAT", product);
        EXPECT_DOUBLE_EQ(scalar(monitor,
                                "SELECT SUM(IIF(STATUS<20,CANTIDAD,-CANTIDAD)) FROM MOVALM "
                                "WHERE ALMACEN='ALM1' AND MATERIAL=:VMAT",
                                product),
                         stock)
            << product.toStdString();
        EXPECT_DOUBLE_EQ(scalar(monitor,
                                "SELECT SUM(CANTIDAD_ENT-CANTIDAD_SAL) FROM DET_INV_PEPS "
                                "WHERE ALMACEN='ALM1' AND PRODUCTO=:VMAT",
                                product),
                         stock)
            << product.toStdString();
    }
}

// Eight workstations take one unit each of P1 at once, document after document, from the one
// layer that holds plenty, while a ninth reposts whatever is on record as soon as it is there
// (the start-up and one-minute pass, at its busiest). No exit may come out short while that
// layer is open, each unit taken is one unit off the layer, and the stock, the ledger and the
// open layers agree.
TEST(DatabaseServer, EightTillsTakeOneLayerAtOnceWithoutLosingAUnit)
{
    constexpr int kStations = 8;
    constexpr int kExits = 60;
    TestServer server;
    const QString name = server.remoteName(TestDb::freshCopy("una_capa"));
    openingStock(name);

    std::vector<std::unique_ptr<QProcess>> stations;
    auto start = [&](const QStringList& args) {
        stations.push_back(std::make_unique<QProcess>());
        stations.back()->setProcessChannelMode(QProcess::MergedChannels);
        stations.back()->start(STOCK_WORKER, args);
    };
    start({"recupera", name, "4000"});
    for (int i = 0; i < kStations; ++i)
        start({"salidas", name, QString::number(i + 1), QString::number(kExits)});
    for (auto& station : stations) {
        ASSERT_TRUE(station->waitForFinished(300000));
        const QString out = QString::fromUtf8(station->readAll());
        EXPECT_EQ(station->exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.contains(" errores 0")) << out.toStdString();
    }

    TCON_DB check(name, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    EXPECT_TRUE(PendingLayers::list(check).isEmpty());
    EXPECT_EQ(scalar(check, "SELECT COUNT(*) FROM DET_INV_PEPS WHERE PRODUCTO='P1'"), 1);
    EXPECT_EQ(scalar(check, "SELECT COUNT(*) FROM DET_INV_PEPS_SAL WHERE ID_PEPS IS NULL"), 0);
    EXPECT_EQ(scalar(check, "SELECT COUNT(*) FROM DET_INV_PEPS_SAL WHERE PRODUCTO='P1'"), kStations * kExits);
    EXPECT_EQ(scalar(check, "SELECT SUM(CANTIDAD_SAL) FROM DET_INV_PEPS WHERE PRODUCTO='P1'"), kStations * kExits);
    const double stock = scalar(check, "SELECT FINAL FROM EXISTENCIA WHERE ALMACEN='ALM1' AND MATERIAL='P1'");
    EXPECT_EQ(stock, 10000 - kStations * kExits);
    EXPECT_EQ(scalar(check, "SELECT SUM(IIF(STATUS<20,CANTIDAD,-CANTIDAD)) FROM MOVALM WHERE MATERIAL='P1'"), stock);
    EXPECT_EQ(scalar(check, "SELECT SUM(CANTIDAD_ENT-CANTIDAD_SAL) FROM DET_INV_PEPS WHERE PRODUCTO='P1'"), stock);
    TCON_DB::COMMIT(&check, true);
}
