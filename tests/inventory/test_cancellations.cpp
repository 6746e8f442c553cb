#include "StockFixture.h"
#include "inventory/records/MovementCodes.h"
#include "inventory/rules/PendingLayers.h"
#include "support/TestDb.h"
#include <gtest/gtest.h>
#include <tuple>
#include <vector>

namespace {

struct Sale {
    int kind;  // 1 invoice, 2 ticket
    int folio;
    QString exitFolio;
    double cantidad;
};

TOBJ_INV_PEPS ofDocument(TOBJ_INV_PEPS row, int kind, int folio)
{
    row.DOC_TIPO = static_cast<qint16>(kind);
    row.DOC_SERIE = kind == 1 ? "F" : "0";
    row.DOC_FOLIO = folio;
    return row;
}

// Posts a sale as the sale save does: ledger rows (exit folio in VALE, document folio in ORDEN)
// committed, then its layers naming the document.
void postSale(StockFixture& f, const Sale& s)
{
    f.postCommitted({.status = MovCode::SALIDA_VENTA, .cantidad = s.cantidad, .vale = s.exitFolio, .orden = s.folio});
    ASSERT_EQ(
        f.postLayers({ofDocument(
            StockFixture::layerRow("ALM1", "P1", MovCode::SALIDA_VENTA, s.cantidad, 0, s.exitFolio), s.kind, s.folio)}),
        "");
}

double taken(const StockFixture& f, const QString& exitFolio)
{
    return f.scalar("SELECT COALESCE(SUM(CANTIDAD-CANTIDAD_DEV),0) FROM DET_INV_PEPS_SAL WHERE VALE='" + exitFolio
                    + "'");
}

}  // namespace

// Ticket, invoice and exit folios are counted apart, so their numbers meet: cancelling ticket
// 11 must not give back ticket 10's exit (exit folio 11), nor cancelling invoice 20 ticket 20's.
// The cancellation rows name their document outright or leave it to the movement code.
TEST(Cancellations, GiveBackOnlyTheLayersOfTheCancelledDocument)
{
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named ? "document named" : "document from the code");
        StockFixture f(named ? "cancelnombre" : "cancelcodigo");
        f.postCommitted({.status = MovCode::ENTRADA_FACTURA, .cantidad = 100});
        ASSERT_EQ(f.postLayers({StockFixture::layerRow("ALM1", "P1", MovCode::ENTRADA_FACTURA, 100, 500, "FAC1")}), "");
        const Sale ticket10{2, 10, "11", 4}, ticket11{2, 11, "12", 3}, invoice20{1, 20, "13", 2},
            ticket20{2, 20, "14", 5};
        for (const Sale& s : {ticket10, ticket11, invoice20, ticket20})
            postSale(f, s);

        auto cancel = [&](int code, const Sale& s, const QString& material, double cantidad) {
            f.postCommitted({.status = code, .cantidad = s.cantidad, .vale = QString::number(s.folio)});
            TOBJ_INV_PEPS row = StockFixture::layerRow("ALM1", material, code, cantidad, 0, QString::number(s.folio));
            return f.postLayers({named ? ofDocument(row, s.kind, s.folio) : row});
        };
        ASSERT_EQ(cancel(MovCode::CANCELACION_TICKET, ticket11, "", 0), "");
        EXPECT_DOUBLE_EQ(taken(f, "12"), 0);
        EXPECT_DOUBLE_EQ(taken(f, "11"), 4);
        ASSERT_EQ(cancel(MovCode::ENTRADA_CAN_FAC, invoice20, "P1", 2), "");
        EXPECT_DOUBLE_EQ(taken(f, "13"), 0);
        EXPECT_DOUBLE_EQ(taken(f, "14"), 5);

        const double stock = f.stock("ALM1", "P1").final;
        EXPECT_DOUBLE_EQ(stock, 100 - 4 - 5);
        EXPECT_DOUBLE_EQ(f.scalar("SELECT SUM(CANTIDAD_ENT-CANTIDAD_SAL) FROM DET_INV_PEPS"), stock);
    }
}

// A customer return names the exit folio of its sale, never a transfer or direct exit that
// carries the same number.
TEST(Cancellations, ReturnTakesBackFromTheSaleOfItsExitFolioOnly)
{
    StockFixture f("devolucion");
    ASSERT_EQ(f.postLayers({StockFixture::layerRow("ALM1", "P1", MovCode::ENTRADA_FACTURA, 20, 100, "FAC1")}), "");
    ASSERT_EQ(f.postLayers({StockFixture::layerRow("ALM1", "P1", MovCode::SALIDA_DIRECTA, 6, 0, "31"),
                            StockFixture::layerRow("ALM1", "P1", MovCode::SALIDA_VENTA, 2, 0, "31")}),
              "");
    auto conn = f.connect();
    db::StoredProc ret = conn->storedProc("SP_DEVOLUCION_PEPS");
    ret.bind("CIA", 1)
        .bind("ALMACEN", "ALM1")
        .bind("INMATERIAL", "P1")
        .bind("VALE", "31")
        .bind("CTRL_VTA", 0)
        .bind("CANTIDAD_A_DEV", 5.0);
    ret.execProc();
    TCON_DB::COMMIT(conn.get(), true);
    EXPECT_DOUBLE_EQ(f.scalar("SELECT SUM(CANTIDAD-CANTIDAD_DEV) FROM DET_INV_PEPS_SAL WHERE TIPO_MOV=22"), 6);
    EXPECT_DOUBLE_EQ(f.scalar("SELECT SUM(CANTIDAD-CANTIDAD_DEV) FROM DET_INV_PEPS_SAL WHERE TIPO_MOV=21"), 0);
    // Two of the five came back from the sale; the other three open a layer at the last cost.
    EXPECT_DOUBLE_EQ(f.scalar("SELECT SUM(CANTIDAD_ENT-CANTIDAD_SAL) FROM DET_INV_PEPS"), 20 - 6 - 2 + 5);
}

// A document's layer work may still wait on record (its posting failed, or the workstation died
// after the commit) when the document is cancelled or returned. The cancellation must not pass
// over the missing exits: it waits on record too, and the next pass posts the sale first and
// then gives back exactly what the sale took.
TEST(Cancellations, CancellingADocumentWhoseLayersArePendingWaitsForThem)
{
    struct Case {
        const char* name;
        TOBJ_INV_PEPS cancellation;
        double stock;                          // ledger after the sale of 4 and the cancellation
        std::vector<double> layersAfter;       // remaining of the 5.00 and 7.00 layers
    };
    const TOBJ_INV_PEPS wholeTicket = StockFixture::layerRow("ALM1", "", MovCode::CANCELACION_TICKET, 0, 0, "10");
    const TOBJ_INV_PEPS returnOfTwo = StockFixture::layerRow("ALM1", "P1", MovCode::ENTRADA_DEVOLUCION, 2, 0, "11");
    for (const Case& c : {Case{"pendticket", wholeTicket, 110, {100, 10}},
                          Case{"penddevol", returnOfTwo, 108, {98, 10}}}) {
        SCOPED_TRACE(c.name);
        StockFixture f(c.name);
        for (const auto& [cantidad, compra, factura] : {std::tuple{100.0, 500.0, "FAC1"}, std::tuple{10.0, 70.0, "FAC2"}}) {
            f.postCommitted({.status = MovCode::ENTRADA_FACTURA, .cantidad = cantidad});
            ASSERT_EQ(f.postLayers({StockFixture::layerRow("ALM1", "P1", MovCode::ENTRADA_FACTURA, cantidad, compra,
                                                           factura)}),
                      "");
        }

        // Ticket 10 (exit folio 11) and then its cancellation are saved; neither's layers posted.
        auto record = [&](const StockFixture::Move& move, const TOBJ_INV_PEPS& row) {
            auto doc = f.connect();
            StockFixture::post(*doc, move);
            PendingLayers pendingLayers;
            const qint64 lote = pendingLayers.record(*doc, {row});
            TCON_DB::COMMIT(doc.get(), true);
            return lote;
        };
        TOBJ_INV_PEPS sale = StockFixture::layerRow("ALM1", "P1", MovCode::SALIDA_VENTA, 4, 0, "11");
        sale.DOC_TIPO = 2;
        sale.DOC_FOLIO = 10;
        record({.status = MovCode::SALIDA_VENTA, .cantidad = 4, .vale = "11", .orden = 10}, sale);
        const double back = c.stock - 106;
        const qint64 lote = record({.status = c.cancellation.C_TIPO_MOV, .cantidad = back,
                                    .vale = c.cancellation.PK_VALE},
                                   c.cancellation);

        // The cancellation's own posting does not claim success over the missing exits.
        TINV_PEPS peps(f.path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        bool posted = true;
        EXPECT_NE(peps.EXEC_PENDIENTE(lote, {c.cancellation}, &posted), "");
        EXPECT_FALSE(posted);
        peps.FREE_OBJ();

        EXPECT_EQ(PendingLayers::recover(f.path, TestDb::USER_LINE, TestDb::PASSWORD_LINE, 0), 2);
        EXPECT_DOUBLE_EQ(f.stock("ALM1", "P1").final, c.stock);
        std::vector<double> remaining;
        for (const StockFixture::Layer& layer : f.openLayers("ALM1", "P1"))
            remaining.push_back(layer.remaining);
        EXPECT_EQ(remaining, c.layersAfter);
        EXPECT_DOUBLE_EQ(f.scalar("SELECT SUM(CANTIDAD_ENT-CANTIDAD_SAL) FROM DET_INV_PEPS"), c.stock);
    }
}
