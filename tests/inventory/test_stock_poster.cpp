#include "StockFixture.h"
#include "inventory/data/TMOV_ALMDAO.h"
#include "platform/base/AppError.h"
#include "platform/db/DbError.h"
#include "support/TestSql.h"
#include <QThread>
#include <gtest/gtest.h>

namespace {

struct LedgerRow {
    double cantidad;
    double compra;
    QString observ;
};

LedgerRow lastLedgerRow(TCON_DB& conn)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("SELECT FIRST 1 CANTIDAD, P_COMPRA, OBSERV FROM MOVALM ORDER BY ID_MOV DESC");
    q.open();
    return {q.field(0).asDouble(), q.field(1).asDouble(), q.field(2).asString()};
}

double ledgerSum(TCON_DB& conn, const QString& almacen, const QString& material)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("SELECT COALESCE(SUM(IIF(STATUS<20,CANTIDAD,-CANTIDAD)),0) FROM MOVALM "
             "WHERE CIA=1 AND ALMACEN=:VALM AND MATERIAL=:VMAT");
    q.bind("VALM", almacen).bind("VMAT", material);
    q.open();
    return q.field(0).asDouble();
}

void exec(TCON_DB& conn, const QString& sql) { execSql(conn, sql); }

}  // namespace

TEST(StockPoster, PostsBaseQuantityAndUnitPriceAndMovesStock)
{
    StockFixture f("poster");
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
    QThread::msleep(5);
    auto conn = f.connect();
    StockFixture::post(*conn, {.status = 6, .cantidad = 3, .factor = 2.5, .compra = 300});
    const LedgerRow row = lastLedgerRow(*conn);
    EXPECT_DOUBLE_EQ(row.cantidad, 7.5);
    EXPECT_DOUBLE_EQ(row.compra, 40);
    // The poster's own transaction already sees the new stock.
    StockFixture::Stock s = StockFixture::stock(*conn, "ALM1", "P1");
    EXPECT_DOUBLE_EQ(s.final, 7.5);
    EXPECT_EQ(s.modify, 1);
    EXPECT_GT(s.fechaMod, before);
    TCON_DB::COMMIT(conn.get(), true);

    const QDateTime afterEntry = f.stock("ALM1", "P1").fechaMod;
    QThread::msleep(5);
    f.postCommitted({.status = 21, .cantidad = 5});
    s = f.stock("ALM1", "P1");
    EXPECT_DOUBLE_EQ(s.final, 2.5);
    EXPECT_EQ(s.modify, 1);
    EXPECT_GT(s.fechaMod, afterEntry);
}

TEST(StockPoster, RoundsQuantityToThreeAndPricesToFourDecimals)
{
    struct Case {
        double cantidad, factor, compra;
        double expectCantidad, expectCompra;
    };
    const Case cases[] = {
        {3, 2.5, 300, 7.5, 40},            // factor applied, price per base unit
        {4, 0, 10, 4, 2.5},                // no factor: quantity as given
        {0, 1, 123.45, 0, 123.45},         // no quantity: the amount passes unchanged
        {1, 0.3333333, 10, 0.333, 30.03},  // 3 decimals of quantity, 4 of price
        {1, 0.0625, 1, 0.062, 16.129},     // a tie goes to the even neighbour
        {0.3333333, 0, 10, 0.333, 30.03},  // no factor: still 3 decimals, and the price of those
    };
    StockFixture f("rounding");
    auto conn = f.connect();
    for (const Case& c : cases) {
        StockFixture::post(*conn, {.status = 2, .cantidad = c.cantidad, .factor = c.factor, .compra = c.compra});
        const LedgerRow row = lastLedgerRow(*conn);
        EXPECT_DOUBLE_EQ(row.cantidad, c.expectCantidad) << c.cantidad << " x " << c.factor;
        EXPECT_DOUBLE_EQ(row.compra, c.expectCompra) << c.cantidad << " x " << c.factor;
    }
    EXPECT_DOUBLE_EQ(TMOV_DIRECTOS::unitPrice(1, 32), 0.0312);  // 0.03125, a tie
}

TEST(StockPoster, CutsRemarkAndTracksProductsPosted)
{
    StockFixture f("remark");
    auto conn = f.connect();
    TMOV_DIRECTOS mov;
    mov.VCIA = 1;
    mov.VALMACEN = "ALM1";
    mov.VFECHA = QDateTime::currentDateTime();
    mov.VSTATUS = 2;
    mov.VCANTIDAD = 1;
    mov.VFAC_CONV = 1;
    mov.VOBSERV = "1234567890123456789012345";
    for (const char* material : {"P1", "P2 ", "P1"})
        mov.VMAT = material, mov.INS_ALMACEN(conn->DB_.get(), conn->DBT_.get());
    EXPECT_EQ(lastLedgerRow(*conn).observ, "12345678901234567890");
    EXPECT_EQ(mov.VOBSERV, "12345678901234567890");
    EXPECT_TRUE(mov.EXISTE);
    EXPECT_EQ(mov.CONT, 3);
    EXPECT_EQ(mov.MAPA.keys(), (QStringList{"P1", "P2"}));
    EXPECT_EQ(mov.VNEW_FECHA, mov.VFECHA);
}

TEST(StockPoster, FailureRaisesThePosterTextAndCommitsNothing)
{
    StockFixture f("failure");
    auto conn = f.connect();
    StockFixture::post(*conn, {.status = 2, .cantidad = 4});
    struct Bad {
        StockFixture::Move move;
        const char* reason;
    };
    const Bad bad[] = {
        {{.almacen = "NOEXISTE", .cantidad = 1}, "No existe el almacen"},
        {{.status = 20, .cantidad = 1}, "Codigo de movimiento no valido"},
        {{.material = "", .cantidad = 1}, "Movimiento sin producto"},
    };
    for (const Bad& b : bad) {
        try {
            StockFixture::post(*conn, b.move);
            ADD_FAILURE() << "no error for " << b.reason;
        } catch (const AppError& e) {
            EXPECT_EQ(e.trail(), " TMOV_ALMACEN.INS_ALMACEN: Error en proceso inventarios ");
            EXPECT_TRUE(e.message().contains(b.reason)) << e.message().toStdString();
        }
    }
    // The transaction is left to the caller: still open, holding the good row, nothing committed.
    EXPECT_TRUE(conn->DBT_->inTransaction());
    EXPECT_DOUBLE_EQ(StockFixture::stock(*conn, "ALM1", "P1").final, 4);
    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM MOVALM"), 0);
    TCON_DB::ROLLBACK(conn.get());
    EXPECT_DOUBLE_EQ(f.stock("ALM1", "P1").final, 0);
}

TEST(StockPoster, UnreadableDateIsReportedAsPosterError)
{
    StockFixture f("fecha");
    auto conn = f.connect();
    TMOV_DIRECTOS mov;
    mov.VCIA = 1;
    mov.VALMACEN = "ALM1";
    mov.VMAT = "P1";
    mov.VSTATUS = 2;
    try {
        mov.INS_ALMACEN(conn->DB_.get(), conn->DBT_.get());
        FAIL() << "an invalid date was posted";
    } catch (const AppError& e) {
        EXPECT_EQ(e.trail(), " TMOV_ALMACEN.INS_ALMACEN: Error en proceso inventarios ");
    }
}

TEST(StockLedger, DirectInsertsUpdatesAndDeletesKeepStockRight)
{
    StockFixture f("direct");
    auto conn = f.connect();
    exec(*conn, "INSERT INTO MOVALM (CIA, ALMACEN, MATERIAL, FECHA, STATUS, CANTIDAD, UNIDADES) "
                "VALUES (1, 'ALM1', 'P9', CURRENT_TIMESTAMP, 1, 12.5, 2)");
    exec(*conn, "INSERT INTO MOVALM (CIA, ALMACEN, MATERIAL, FECHA, STATUS, CANTIDAD, UNIDADES) "
                "VALUES (1, 'ALM1', 'P9', CURRENT_TIMESTAMP, 23, 2, 1)");
    EXPECT_DOUBLE_EQ(StockFixture::stock(*conn, "ALM1", "P9").final, 10.5);
    TCON_DB::COMMIT(conn.get(), false);
    EXPECT_DOUBLE_EQ(f.scalar("SELECT UNIDADES FROM EXISTENCIA WHERE MATERIAL='P9'"), 1);

    exec(*conn, "DELETE FROM MOVALM WHERE MATERIAL='P9' AND STATUS=23");
    EXPECT_DOUBLE_EQ(StockFixture::stock(*conn, "ALM1", "P9").final, 12.5);
    exec(*conn, "UPDATE MOVALM SET CANTIDAD=20 WHERE MATERIAL='P9'");
    EXPECT_DOUBLE_EQ(StockFixture::stock(*conn, "ALM1", "P9").final, 20);
    exec(*conn, "UPDATE MOVALM SET ALMACEN='ALM2' WHERE MATERIAL='P9'");
    EXPECT_DOUBLE_EQ(StockFixture::stock(*conn, "ALM1", "P9").final, 0);
    EXPECT_DOUBLE_EQ(StockFixture::stock(*conn, "ALM2", "P9").final, 20);
    TCON_DB::COMMIT(conn.get(), false);
    EXPECT_DOUBLE_EQ(ledgerSum(*conn, "ALM2", "P9"), f.stock("ALM2", "P9").final);
}

TEST(StockLedger, InsUpExistenciasCreatesAnEmptyRowOnce)
{
    StockFixture f("insup");
    auto conn = f.connect();
    for (int i = 0; i < 2; ++i) {
        db::StoredProc proc = conn->storedProc("INS_UP_EXISTENCIAS");
        proc.bind("cia", 1).bind("almacen", "ALM2").bind("material", "P5");
        proc.execProc();
    }
    const StockFixture::Stock s = StockFixture::stock(*conn, "ALM2", "P5");
    EXPECT_TRUE(s.exists);
    EXPECT_DOUBLE_EQ(s.final, 0);
    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM EXISTENCIA WHERE MATERIAL='P5'"), 1);
}

TEST(StockLedger, ChangeFlagClearsAndIsSetAgainByTheNextMovement)
{
    StockFixture f("modify");
    f.postCommitted({.status = 2, .cantidad = 8});
    auto conn = f.connect();
    exec(*conn, "UPDATE EXISTENCIA E SET E.MODIFY=0 WHERE E.CIA=1 AND E.ALMACEN='ALM1' AND E.MATERIAL='P1'");
    TCON_DB::COMMIT(conn.get(), false);
    StockFixture::Stock s = f.stock("ALM1", "P1");
    EXPECT_EQ(s.modify, 0);
    EXPECT_DOUBLE_EQ(s.final, 8);

    f.postCommitted({.status = 22, .cantidad = 3});
    s = f.stock("ALM1", "P1");
    EXPECT_EQ(s.modify, 1);
    EXPECT_DOUBLE_EQ(s.final, 5);

    for (const char* write :
         {"UPDATE EXISTENCIA SET FINAL=99 WHERE MATERIAL='P1'", "DELETE FROM EXISTENCIA WHERE MATERIAL='P1'",
          "INSERT INTO EXISTENCIA (CIA, ALMACEN, MATERIAL, FINAL) VALUES (1, 'ALM2', 'P1', 5)"})
        EXPECT_THROW(exec(*conn, write), db::DbError) << write;
    EXPECT_DOUBLE_EQ(StockFixture::stock(*conn, "ALM1", "P1").final, 5);
}

TEST(StockLedger, TwoConnectionsPostingExitsOfOneProductBothSucceed)
{
    StockFixture f("concurrent");
    f.postCommitted({.status = 2, .cantidad = 100});
    auto a = f.connect();
    auto b = f.connect();
    // Interleaved on one thread: a design with a contended stock row would block here.
    for (int i = 0; i < 5; ++i) {
        StockFixture::post(*a, {.status = 21, .cantidad = 3});
        StockFixture::post(*b, {.status = 21, .cantidad = 2});
    }
    EXPECT_DOUBLE_EQ(StockFixture::stock(*a, "ALM1", "P1").final, 85);
    EXPECT_DOUBLE_EQ(StockFixture::stock(*b, "ALM1", "P1").final, 90);
    TCON_DB::COMMIT(a.get(), true);
    TCON_DB::COMMIT(b.get(), true);

    // And from threads, each committing document after document.
    auto worker = [&f](double qty) {
        auto conn = f.connect();
        for (int i = 0; i < 20; ++i) {
            StockFixture::post(*conn, {.status = 22, .cantidad = qty});
            TCON_DB::COMMIT(conn.get(), false);
        }
    };
    std::unique_ptr<QThread> t1(QThread::create(worker, 0.5));
    std::unique_ptr<QThread> t2(QThread::create(worker, 1.5));
    t1->start();
    t2->start();
    t1->wait();
    t2->wait();

    auto conn = f.connect();
    EXPECT_DOUBLE_EQ(StockFixture::stock(*conn, "ALM1", "P1").final, 75 - 40);
    EXPECT_DOUBLE_EQ(StockFixture::stock(*conn, "ALM1", "P1").final, ledgerSum(*conn, "ALM1", "P1"));
}

TEST(MovementCodes, CatalogListsEntriesOrExits)
{
    StockFixture f("codes");
    auto conn = f.connect();
    auto ids = [&](int tipo) {
        QStringList list;
        for (const TMapString& row : TMOV_ALMDAO::GET_CAT_MOV(tipo, "", *conn))
            list << row.value("ID_DES");
        return list;
    };
    EXPECT_EQ(ids(1), (QStringList{"1", "2", "3", "5", "6", "7", "8"}));
    EXPECT_EQ(ids(0), (QStringList{"21", "22", "23", "24", "28"}));
    EXPECT_EQ(ids(2), ids(0));
    EXPECT_EQ(TMOV_ALMDAO::GET_CAT_MOV(1, "", *conn).first().value("DESC_MOV"), "ENTRADA FOLIO CAJAS");
}

TEST(StockLedger, LayerPostingFoldsOldStockChangesWithoutChangingTheStock)
{
    StockFixture f("fold");
    auto conn = f.connect();
    StockFixture::post(*conn, {.material = "P1", .status = 2, .cantidad = 10});
    StockFixture::post(*conn, {.material = "P1", .status = 22, .cantidad = 4});
    // Many later changes of another product age P1's pending ones.
    db::Query block;
    conn->SET_PROPERTIES(block);
    block.setParamCheck(false);
    block.setSQL("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 1030) DO BEGIN "
                 "INSERT INTO MOVALM (CIA, ALMACEN, MATERIAL, FECHA, STATUS, CANTIDAD) "
                 "VALUES (1, 'ALM1', 'P2', CURRENT_TIMESTAMP, 2, 1); I = I + 1; END END");
    block.exec();
    TCON_DB::COMMIT(conn.get(), false);
    const StockFixture::Stock before = StockFixture::stock(*conn, "ALM1", "P1");

    ASSERT_EQ(f.postLayers({StockFixture::layerRow("ALM1", "P1", 2, 1, 1)}), "");
    f.postCommitted({.material = "P1", .status = 2, .cantidad = 1});
    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM EXISTENCIA_MOV WHERE MATERIAL='P1'"), 1);
    EXPECT_DOUBLE_EQ(f.scalar("SELECT FINAL FROM EXISTENCIA_SALDO WHERE MATERIAL='P1'"), 6);
    const StockFixture::Stock after = StockFixture::stock(*conn, "ALM1", "P1");
    EXPECT_DOUBLE_EQ(after.final, 7);
    EXPECT_EQ(after.modify, 1);
    EXPECT_GE(after.fechaMod, before.fechaMod);
    EXPECT_DOUBLE_EQ(f.stock("ALM1", "P2").final, 1030);
}
