#include "StockFixture.h"
#include "inventory/records/MovementCodes.h"
#include <gtest/gtest.h>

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
