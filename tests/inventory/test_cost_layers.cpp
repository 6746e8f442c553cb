/*
 * Posts cost layers for stock movements into a Firebird database and checks which layers an exit
 * consumes, what it costs, and what transfers, cancellations and returns put back.
 * StockFixture::layerRow takes warehouse, product, movement code, quantity, total amount and
 * folio; the layer's unit price is the amount over the base quantity. Rows go in through
 * f.postLayers, or through a TINV_PEPS held by the test when its transaction or connection
 * matters. Ledger movements are posted separately, so a test that reads f.stock has to post those
 * as well. The last tests cover purchase prices and rounding.
 */
#include "StockFixture.h"
#include "platform/base/AppError.h"
#include "support/StatementWatch.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include <chrono>
#include <cstdlib>
#include <future>
#include <gtest/gtest.h>

namespace {

using Layers = std::vector<StockFixture::Layer>;

// Layers are compared by position, so the order openLayers returns is part of the expectation. The
// fatal size check leaves this helper before an index can run past the shorter list; the calling
// test goes on.
void expectLayers(const Layers& actual, const Layers& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_DOUBLE_EQ(actual[i].remaining, expected[i].remaining) << "layer " << i;
        EXPECT_DOUBLE_EQ(actual[i].price, expected[i].price) << "layer " << i;
    }
}

int logCount(const StockFixture& f, const QString& module)
{
    // A connection of its own sees only committed log rows, whatever the poster under test still
    // holds open.
    auto conn = f.connect();
    db::Query q;
    conn->SET_PROPERTIES(q);
    q.setSQL("SELECT COUNT(*) FROM LOGS_ERRORS WHERE MODULO=:VMOD");
    q.bind("VMOD", module);
    q.open();
    return q.field(0).asInt();
}

TOBJ_INV_PEPS transferRow(double cantidad, const QString& folio)
{
    // One row describes both sides: layers are taken at C_VCO and reopened at C_VCD. The amount is
    // 0 because the cost comes from the layers taken.
    TOBJ_INV_PEPS row = StockFixture::layerRow("ALM1", "P1", 3, cantidad, 0, folio);
    row.C_VCO = "ALM1";
    row.C_VCD = "ALM2";
    return row;
}

}  // namespace

TEST(CostLayers, ExitsTakeOldestLayersTransfersCarryCostCancellationsGiveBack)
{
    StockFixture f("fifo");
    ASSERT_EQ(f.postLayers({StockFixture::layerRow("ALM1", "P1", 6, 10, 50, "FAC1"),
                            StockFixture::layerRow("ALM1", "P1", 6, 6, 24, "FAC2")}),
              "");
    // Invoice F-55 leaves with exit folio 900.
    auto ofInvoice = [](TOBJ_INV_PEPS row) {
        // The exit and its cancellation get the same three DOC_ values. Their folios differ, 900
        // against 55, so the folio alone could not match them.
        row.DOC_TIPO = 1;
        row.DOC_SERIE = "F";
        row.DOC_FOLIO = 55;
        return row;
    };
    // The exit of 12 uses up the 10 bought at 50 / 10 = 5 and takes 2 of the 6 at 24 / 6 = 4. It
    // costs 50 + 8 = 58 and leaves 4 at 4.
    ASSERT_EQ(f.postLayers({ofInvoice(StockFixture::layerRow("ALM1", "P1", 21, 12, 0, "900"))}), "");
    expectLayers(f.openLayers("ALM1", "P1"), {{4, 4}});
    EXPECT_DOUBLE_EQ(f.exitCost("900"), 58);
    // A used-up layer keeps its row, with 10 in and 10 out, so that a cancellation can fill it
    // again.
    EXPECT_DOUBLE_EQ(f.scalar("SELECT COUNT(*) FROM DET_INV_PEPS WHERE CANTIDAD_ENT=CANTIDAD_SAL"), 1);

    ASSERT_EQ(f.postLayers({transferRow(3, "T1")}), "");
    expectLayers(f.openLayers("ALM1", "P1"), {{1, 4}});
    expectLayers(f.openLayers("ALM2", "P1"), {{3, 4}});

    // The 12 go back where they came from: the first layer returns to 10 and the second grows from
    // 1 to 3. It does not reach 6 again because the 3 sent to ALM2 stay there.
    ASSERT_EQ(f.postLayers({ofInvoice(StockFixture::layerRow("ALM1", "P1", 5, 12, 0, "55"))}), "");
    expectLayers(f.openLayers("ALM1", "P1"), {{10, 5}, {3, 4}});
    EXPECT_DOUBLE_EQ(f.exitCost("900"), 0);
    // Cancelling again finds nothing left to give back and opens stock at the last cost.
    ASSERT_EQ(f.postLayers({ofInvoice(StockFixture::layerRow("ALM1", "P1", 5, 1, 0, "55"))}), "");
    // The piece with nothing to give back becomes a layer of its own behind the others; it is not
    // merged into the one with the same price.
    expectLayers(f.openLayers("ALM1", "P1"), {{10, 5}, {3, 4}, {1, 4}});
}

TEST(CostLayers, ShortfallIsSettledByTheNextEntry)
{
    StockFixture f("shortfall");
    // Only 2 are in stock when 5 leave. The exit is still accepted: 2 come from the layer at 10
    // and the missing 3 are kept as an exit row with a null ID_PEPS.
    ASSERT_EQ(f.postLayers({StockFixture::layerRow("ALM1", "P1", 6, 2, 20, "FAC1"),
                            StockFixture::layerRow("ALM1", "P1", 21, 5, 0, "700")}),
              "");
    EXPECT_TRUE(f.openLayers("ALM1", "P1").empty());
    EXPECT_DOUBLE_EQ(f.scalar("SELECT SUM(CANTIDAD) FROM DET_INV_PEPS_SAL WHERE ID_PEPS IS NULL"), 3);

    ASSERT_EQ(f.postLayers({StockFixture::layerRow("ALM1", "P1", 6, 8, 24, "FAC2")}), "");
    // The entry of 8 at 24 / 8 = 3 first covers the 3 missing pieces, which leaves 5 open. Those
    // pieces take the price of the entry that covered them, so exit 700 costs 20 + 9 = 29.
    expectLayers(f.openLayers("ALM1", "P1"), {{5, 3}});
    EXPECT_DOUBLE_EQ(f.scalar("SELECT COUNT(*) FROM DET_INV_PEPS_SAL WHERE ID_PEPS IS NULL"), 0);
    EXPECT_DOUBLE_EQ(f.exitCost("700"), 2 * 10 + 3 * 3);

    // Giving the exit back returns each piece to the layer that finally covered it.
    ASSERT_EQ(f.postLayers({StockFixture::layerRow("ALM1", "P1", 8, 5, 0, "700")}), "");
    expectLayers(f.openLayers("ALM1", "P1"), {{2, 10}, {8, 3}});
}

// Two workstations post entries of one product while a shortfall waits. The second one's
// whole posting is made to run, and commit, at the worst moment of the first: after the first
// picked the shortfall, before it tied it to its layer. The shortfall is settled by one entry
// only; the other waits for it, and what it could not post is posted again.
TEST(CostLayers, ShortfallIsSettledOnceWhenTwoEntriesMeetIt)
{
    StockFixture f("faltantecarrera");
    // With no layer yet, the whole exit of 5 becomes the shortfall. It is posted before the
    // trigger exists, so it cannot set it off.
    f.postCommitted({.status = 21, .cantidad = 5, .vale = "700"});
    ASSERT_EQ(f.postLayers({StockFixture::layerRow("ALM1", "P1", 21, 5, 0, "700")}), "");
    // The other workstation's entry is kept as text because it may run twice: inside the trigger
    // and, if that attempt fails, directly afterwards.
    const QString otherEntry = "EXECUTE PROCEDURE MAN_INV_PEPS (CURRENT_TIMESTAMP, 1, 'ALM1', 'P1', 'ALM1', 6, "
                               "'FAC2', 5, '0', '0', 0, 7, 0, '')";
    // A row here means the other entry could not post. The handler that inserts it is outside the
    // autonomous block, so the row belongs to the first entry's transaction and shows once that
    // commits.
    execCommitted(f.path, "CREATE TABLE OTRA_CAJA_ESPERO (N INTEGER)");
    // A rise in CANTIDAD_SAL marks the moment the shortfall consumes the new layer. The session
    // variable is set before the nested call, so later updates in the same session, the nested
    // entry's own included, do not start the other entry again.
    execCommitted(f.path, "CREATE TRIGGER OTRA_CAJA FOR DET_INV_PEPS ACTIVE AFTER UPDATE POSITION 10 AS "
                          "BEGIN "
                          "  IF (RDB$GET_CONTEXT('USER_SESSION', 'OTRA_CAJA') IS NULL "
                          "      AND NEW.CANTIDAD_SAL > OLD.CANTIDAD_SAL) THEN "
                          "  BEGIN "
                          "    RDB$SET_CONTEXT('USER_SESSION', 'OTRA_CAJA', '1'); "
                          "    BEGIN "
                          "      IN AUTONOMOUS TRANSACTION DO "
                          "        "
                          + otherEntry
                          + "; "
                            "      WHEN ANY DO INSERT INTO OTRA_CAJA_ESPERO (N) VALUES (1); "
                            "    END "
                            "  END "
                            "END");

    // The ledger side of both entries is committed beforehand: 5 + 5 in and 5 out give the final
    // stock of 5.
    f.postCommitted({.status = 6, .cantidad = 5});
    f.postCommitted({.status = 6, .cantidad = 5});
    ASSERT_EQ(f.postLayers({StockFixture::layerRow("ALM1", "P1", 6, 5, 30, "FAC1")}), "");
    // A new session has the variable unset, so the trigger must be off before the retry or it
    // could post the entry once more.
    execCommitted(f.path, "ALTER TRIGGER OTRA_CAJA INACTIVE");
    if (f.scalar("SELECT COUNT(*) FROM OTRA_CAJA_ESPERO") > 0)
        execCommitted(f.path, otherEntry);

    EXPECT_DOUBLE_EQ(f.stock("ALM1", "P1").final, 5);
    // 10 entered and 5 are covered. Had both entries settled the same shortfall, 10 would be
    // consumed and this would be 0.
    EXPECT_DOUBLE_EQ(f.scalar("SELECT SUM(CANTIDAD_ENT-CANTIDAD_SAL) FROM DET_INV_PEPS"), 5);
    EXPECT_DOUBLE_EQ(f.scalar("SELECT SUM(CANTIDAD_SAL) FROM DET_INV_PEPS"),
                     f.scalar("SELECT SUM(CANTIDAD-CANTIDAD_DEV) FROM DET_INV_PEPS_SAL WHERE ID_PEPS IS NOT NULL"));
    EXPECT_DOUBLE_EQ(f.scalar("SELECT COUNT(*) FROM DET_INV_PEPS_SAL WHERE ID_PEPS IS NULL"), 0);
}

TEST(CostLayers, WholeTicketCancellationFindsTheSaleThroughItsLedgerRows)
{
    StockFixture f("ticket");
    f.postCommitted({.status = 6, .cantidad = 10});
    f.postCommitted({.material = "P2", .status = 6, .cantidad = 4});
    ASSERT_EQ(
        f.postLayers({StockFixture::layerRow("ALM1", "P1", 6, 10, 30), StockFixture::layerRow("ALM1", "P2", 6, 4, 8)}),
        "");
    // Sale: ticket 77, exit folio 5001 (the layers know only the exit folio).
    auto conn = f.connect();
    // These ledger rows hold both numbers, vale 5001 and orden 77; nothing else posted here links
    // the ticket to the exit folio.
    StockFixture::post(*conn, {.status = 21, .cantidad = 6, .vale = "5001", .orden = 77});
    StockFixture::post(*conn, {.material = "P2", .status = 21, .cantidad = 1, .vale = "5001", .orden = 77});
    TCON_DB::COMMIT(conn.get(), true);
    ASSERT_EQ(f.postLayers({StockFixture::layerRow("ALM1", "P1", 21, 6, 0, "5001"),
                            StockFixture::layerRow("ALM1", "P2", 21, 1, 0, "5001")}),
              "");

    f.postCommitted({.status = 7, .cantidad = 6, .vale = "77"});
    f.postCommitted({.material = "P2", .status = 7, .cantidad = 1, .vale = "77"});
    // An empty product with quantity 0 stands for the whole ticket. This single row gives back the
    // 6 of P1 at 3 and the 1 of P2 at 2.
    TOBJ_INV_PEPS cancel = StockFixture::layerRow("ALM1", "", 7, 0, 0, "77");
    ASSERT_EQ(f.postLayers({cancel}), "");
    expectLayers(f.openLayers("ALM1", "P1"), {{10, 3}});
    expectLayers(f.openLayers("ALM1", "P2"), {{4, 2}});
    EXPECT_DOUBLE_EQ(f.stock("ALM1", "P1").final, 10);
}

TEST(CostLayers, RowConversionTable)
{
    struct Case {
        double cantidad, factor, compra;
        double base, unit;
    };
    // The base is quantity times factor, a factor of 0 counting as 1, and is not rounded. The unit
    // price is the amount over that base at two decimals: 100 / 5 = 20, 10 / 3 = 3.33, and 10 /
    // 0.3333333 = 30.000003 becomes 30.
    const Case cases[] = {
        {10, 0.5, 100, 5, 20},
        {4, 0, 10, 4, 2.5},
        {0, 1, 77.777, 0, 77.777},  // whole-ticket row: amounts pass unchanged
        {3, 1, 10, 3, 3.33},
        {8, 1, 1, 8, 0.12},  // 0.125: a tie goes to the even neighbour
        {1, 0.3333333, 10, 0.3333333, 30},
    };
    for (const Case& c : cases) {
        TOBJ_INV_PEPS row;
        row.C_CAN = c.cantidad;
        row.FAC_CONV = c.factor;
        EXPECT_DOUBLE_EQ(row.baseQuantity(), c.base);
        EXPECT_DOUBLE_EQ(row.unitPrice(c.compra), c.unit) << c.compra;
    }
    StockFixture f("conversion");
    TOBJ_INV_PEPS row = StockFixture::layerRow("ALM1", "P1", 2, 10, 100);
    row.FAC_CONV = 0.5;
    ASSERT_EQ(f.postLayers({row}), "");
    expectLayers(f.openLayers("ALM1", "P1"), {{5, 20}});
}

TEST(CostLayers, ExecRollsBackEveryRowWhenOneFailsAndLogsIt)
{
    StockFixture f("execfail");
    TINV_PEPS peps(f.path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    // The first row is valid, so the empty table checked below proves a rollback and not just a
    // refusal. The failure comes back as text, not as an exception.
    const QString result = peps.EXEC_INVPEPS({StockFixture::layerRow("ALM1", "P1", 2, 5, 10),
                                              StockFixture::layerRow("NOEXISTE", "P1", 2, 5, 10),
                                              StockFixture::layerRow("ALM1", "P1", 2, 5, 10)});
    EXPECT_TRUE(result.contains("PEPS: no existe el almacen: NOEXISTE")) << result.toStdString();
    EXPECT_FALSE(result.startsWith("EN EL INV PEPS"));
    peps.FREE_OBJ();
    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM DET_INV_PEPS"), 0);
    // The log row has to outlive the rollback that removed the layers.
    EXPECT_EQ(logCount(f, "INV PEPS"), 1);
}

TEST(CostLayers, EmptyListCommitsAndCloses)
{
    StockFixture f("emptylist");
    TINV_PEPS peps(f.path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    EXPECT_EQ(peps.INSERT_PEPS({}), "");
    EXPECT_EQ(peps.EXEC_INVPEPS({}), "");
    // INSERT_PEPS leaves the connection usable for the next call; EXEC_INVPEPS ends it, after
    // which CONN still points to an object but its DB_ is empty.
    EXPECT_FALSE(peps.CONN->DB_);
}

TEST(CostLayers, FailedInsertLeavesNoPartialLayersForThePriceCommit)
{
    StockFixture f("partial");
    TINV_PEPS peps(f.path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    TOBJ_INV_PEPS bad = StockFixture::layerRow("ALM1", "P2", 6, 2, 10);
    // The bad row sits between two good ones, so a partial posting would leave P1 behind.
    bad.C_TIPO_MOV = 20;
    const QString result = peps.INSERT_PEPS(
        {StockFixture::layerRow("ALM1", "P1", 6, 3, 30), bad, StockFixture::layerRow("ALM1", "P3", 6, 1, 10)});
    EXPECT_TRUE(result.contains("PEPS: codigo de movimiento no valido: 20")) << result.toStdString();
    EXPECT_EQ(logCount(f, "INV PEPS"), 1);
    // The purchase capture goes on to the price history, which commits the connection.
    EXPECT_EQ(peps.UPDATE_PRECIOS_COMPRA({StockFixture::layerRow("ALM1", "P1", 6, 3, 30)}, {{"CN", "CAJA1"}}), "");
    peps.FREE_OBJ();
    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM DET_INV_PEPS"), 0);
    // This row proves that the connection was committed; without it, zero layers could simply mean
    // that nothing was.
    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM HIST_PCOMPRA"), 1);
}

TEST(CostLayers, PosterOnTheCallersConnectionUndoesOnlyItsOwnRows)
{
    StockFixture f("shared");
    auto conn = f.connect();
    StockFixture::post(*conn, {.status = 2, .cantidad = 5});
    TINV_PEPS peps(conn.get());
    EXPECT_EQ(peps.INSERT_PEPS({StockFixture::layerRow("ALM1", "P1", 2, 5, 10)}), "");
    // The first row is good and the second has no product. The failure must undo that good row,
    // but neither the earlier layer of 5 at 10 / 5 = 2 nor the caller's uncommitted movement.
    EXPECT_NE(peps.INSERT_PEPS(
                  {StockFixture::layerRow("ALM1", "P1", 2, 1, 10), StockFixture::layerRow("ALM1", "", 2, 1, 10)}),
              "");
    TCON_DB::COMMIT(conn.get(), true);
    EXPECT_DOUBLE_EQ(f.stock("ALM1", "P1").final, 5);
    expectLayers(f.openLayers("ALM1", "P1"), {{5, 2}});
}

TEST(CostLayers, LayerConnectionDoesNotWaitOnTheCallersOpenTransaction)
{
    StockFixture f("nowait");
    f.postCommitted({.material = "P1", .status = 2, .cantidad = 10});
    ASSERT_EQ(f.postLayers({StockFixture::layerRow("ALM1", "P1", 2, 10, 10)}), "");
    // The document is still open: a new product's stock row, movements of both products.
    auto doc = f.connect();
    // P7's stock row exists only inside this open transaction, so a layer posting that had to
    // insert or lock the same row would wait for it.
    db::StoredProc up = doc->storedProc("INS_UP_EXISTENCIAS");
    up.bind("cia", 1).bind("almacen", "ALM1").bind("material", "P7");
    up.execProc();
    StockFixture::post(*doc, {.material = "P7", .status = 2, .cantidad = 4});
    StockFixture::post(*doc, {.material = "P1", .status = 22, .cantidad = 3});

    auto layers = std::async(std::launch::async, [&f] {
        return f.postLayers(
            {StockFixture::layerRow("ALM1", "P7", 2, 4, 8), StockFixture::layerRow("ALM1", "P1", 22, 3)});
    });
    // Bounded generously for a busy machine: a wait on the document would never end.
    if (layers.wait_for(std::chrono::seconds(180)) != std::future_status::ready) {
        ADD_FAILURE() << "the layer connection waits on the document's transaction";
        // Returning would hang: the future from std::async waits for its task when destroyed, and
        // it is destroyed before doc, whose open transaction the task is waiting on. _Exit runs no
        // destructors.
        std::_Exit(1);
    }
    EXPECT_EQ(layers.get(), "");
    TCON_DB::COMMIT(doc.get(), true);
    EXPECT_DOUBLE_EQ(f.stock("ALM1", "P7").final, 4);
    EXPECT_DOUBLE_EQ(f.stock("ALM1", "P1").final, 7);
    expectLayers(f.openLayers("ALM1", "P1"), {{7, 1}});
}

TEST(CostLayers, ConcurrentExitsOfOneProductAllTakeTheirLayers)
{
    StockFixture f("layerrace");
    f.postCommitted({.status = 6, .cantidad = 200});
    ASSERT_EQ(f.postLayers({StockFixture::layerRow("ALM1", "P1", 6, 100, 100),
                            StockFixture::layerRow("ALM1", "P1", 6, 100, 200)}),
              "");
    // The worker collects error texts and leaves the checks to the test thread. Each exit has its
    // own vale, such as 1-0 or 2-9, and commits its ledger movement before its layers are posted.
    auto worker = [&f](int id) {
        QStringList errors;
        for (int i = 0; i < 10; ++i) {
            const QString vale = QString("%1-%2").arg(id).arg(i);
            auto conn = f.connect();
            StockFixture::post(*conn, {.status = 21, .cantidad = 3, .vale = vale});
            TCON_DB::COMMIT(conn.get(), true);
            const QString r = f.postLayers({StockFixture::layerRow("ALM1", "P1", 21, 3, 0, vale)});
            if (!r.isEmpty())
                errors << r;
        }
        return errors;
    };
    auto a = std::async(std::launch::async, worker, 1);
    auto b = std::async(std::launch::async, worker, 2);
    EXPECT_EQ(a.get(), QStringList());
    EXPECT_EQ(b.get(), QStringList());
    EXPECT_DOUBLE_EQ(f.stock("ALM1", "P1").final, 140);
    // Two workers with 10 exits of 3 take 60, all from the older layer: 100 - 60 = 40.
    expectLayers(f.openLayers("ALM1", "P1"), {{40, 1}, {100, 2}});

    // A sure overlap: the second poster waits on the first one's layer and, once the first
    // commits, meets an update conflict, which it survives by posting again.
    TINV_PEPS first(f.path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    // INSERT_PEPS does not commit, so the 4 taken here stay locked until the COMMIT below.
    ASSERT_EQ(first.INSERT_PEPS({StockFixture::layerRow("ALM1", "P1", 21, 4, 0, "X1")}), "");
    auto second = std::async(std::launch::async,
                             [&f] { return f.postLayers({StockFixture::layerRow("ALM1", "P1", 21, 4, 0, "X2")}); });
    // If the first poster committed before the second reached the database, the second would start
    // from the new state and meet no conflict.
    EXPECT_TRUE(waitForStatements(f.path));
    TCON_DB::COMMIT(first.CONN, true);
    EXPECT_EQ(second.get(), "");
    expectLayers(f.openLayers("ALM1", "P1"), {{32, 1}, {100, 2}});
    // A conflict overcome by posting again is not an error and leaves no log row. Both exits
    // count: 40 - 4 - 4 = 32.
    EXPECT_EQ(logCount(f, "INV PEPS"), 0);
}

TEST(PurchasePrices, HistoryCommitsGoodRowsAndLogsTheFailingOne)
{
    StockFixture f("prices");
    TINV_PEPS peps(f.path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    TOBJ_INV_PEPS a = StockFixture::layerRow("ALM1", "P1", 6, 10, 100);
    a.FAC_CONV = 0.5;
    a.CB = "750100";
    TOBJ_INV_PEPS bad = StockFixture::layerRow("ALM1", "", 6, 1, 1);
    bad.CB = "750999";
    TOBJ_INV_PEPS c = StockFixture::layerRow("ALM1", "P3", 6, 3, 10);
    // Without the "CN" parameter the call throws and stores nothing, which is why the history ends
    // with 2 rows and not 3.
    EXPECT_THROW(peps.UPDATE_PRECIOS_COMPRA({a}, {}), AppError);
    // Unlike a layer posting, one failing row does not undo the others: a is stored at 100 / (10 *
    // 0.5) = 20 and c at 10 / 3 = 3.33.
    EXPECT_EQ(peps.UPDATE_PRECIOS_COMPRA({a, bad, c}, {{"CN", "CAJA1"}}),
              "Error item precio compra avisar al administrador");
    peps.FREE_OBJ();
    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM HIST_PCOMPRA"), 2);
    EXPECT_DOUBLE_EQ(f.scalar("SELECT P_COMPRA FROM HIST_PCOMPRA WHERE MATERIAL='P1'"), 20);
    EXPECT_DOUBLE_EQ(f.scalar("SELECT P_COMPRA FROM HIST_PCOMPRA WHERE MATERIAL='P3'"), 3.33);
    EXPECT_EQ(logCount(f, "COMPRAS"), 1);
    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM LOGS_ERRORS WHERE PVENTA='CAJA1' AND ERROR_DESC LIKE '%|CB:750999'"), 1);
}

TEST(PurchasePrices, InvoicePriceComesFromThePurchaseLines)
{
    StockFixture f("invoiceprice");
    TINV_PEPS peps(f.path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    TOBJ_INV_PEPS row = StockFixture::layerRow("ALM1", "P1", 6, 1, 0, "FAC9");
    row.VPROV_IN = "PROV1";
    // An invoice without a matching purchase line gives 0, not an error.
    EXPECT_DOUBLE_EQ(peps.GET_SET_PRECIOS_COMPRA(row), 0);
    peps.FREE_OBJ();

    auto conn = f.connect();
    db::Query q;
    conn->SET_PROPERTIES(q);
    q.setSQL(
        "INSERT INTO DET_COMPRA (CIA, PROV, FACTURA, CTRL, PROD, PRECIO) VALUES (1, 'PROV1', 'FAC9', 2, 'P1', 12.5)");
    q.exec();
    TINV_PEPS same(conn.get());  // the capture asks on its own open transaction
    EXPECT_DOUBLE_EQ(same.GET_SET_PRECIOS_COMPRA(row), 12.5);

    // A box of 12 bought at 120.00: the price is per base unit, not per box.
    q.setSQL("INSERT INTO DET_COMPRA (CIA, PROV, FACTURA, CTRL, PROD, PRECIO, FACTOR_CONV) "
             "VALUES (1, 'PROV1', 'FAC10', 1, 'P1', 120, 12)");
    q.exec();
    row.PK_VALE = "FAC10";
    EXPECT_DOUBLE_EQ(same.GET_SET_PRECIOS_COMPRA(row), 10);
}

TEST(CostLayers, CustomerReturnGivesBackWhatItsSaleLineTook)
{
    StockFixture f("return");
    ASSERT_EQ(f.postLayers({StockFixture::layerRow("ALM1", "P1", 6, 5, 50, "FAC1"),
                            StockFixture::layerRow("ALM1", "P1", 6, 5, 100, "FAC2")}),
              "");
    TOBJ_INV_PEPS line1 = StockFixture::layerRow("ALM1", "P1", 21, 4, 0, "5001");
    line1.VCTRL_IN = 1;
    TOBJ_INV_PEPS line2 = StockFixture::layerRow("ALM1", "P1", 21, 4, 0, "5001");
    line2.VCTRL_IN = 2;
    ASSERT_EQ(f.postLayers({line1, line2}), "");
    expectLayers(f.openLayers("ALM1", "P1"), {{2, 20}});

    auto conn = f.connect();
    db::StoredProc ret = conn->storedProc("SP_DEVOLUCION_PEPS");
    ret.bind("CIA", 1)
        .bind("ALMACEN", "ALM1")
        .bind("INMATERIAL", "P1")
        .bind("VALE", "5001")
        .bind("CTRL_VTA", 1)
        .bind("CANTIDAD_A_DEV", 3.0);
    ret.execProc();
    TCON_DB::COMMIT(conn.get(), true);
    // Line 1 took its 4 from the first layer.
    expectLayers(f.openLayers("ALM1", "P1"), {{3, 10}, {2, 20}});
}

TEST(CostLayers, LayerQuantityMatchesTheLedgerOnRoundingTies)
{
    StockFixture f("tie");
    // 1 * 0.0625 lies halfway between 0.062 and 0.063, and ledger and layer must both choose the
    // even 0.062 or they drift apart by 0.001. The price divides by the unrounded quantity: 1 /
    // 0.0625 = 16, where 1 / 0.062 would give 16.13.
    f.postCommitted({.status = 2, .cantidad = 1, .factor = 0.0625});
    TOBJ_INV_PEPS row = StockFixture::layerRow("ALM1", "P1", 2, 1, 1);
    row.FAC_CONV = 0.0625;
    ASSERT_EQ(f.postLayers({row}), "");
    EXPECT_DOUBLE_EQ(f.stock("ALM1", "P1").final, 0.062);
    expectLayers(f.openLayers("ALM1", "P1"), {{0.062, 16}});
}
