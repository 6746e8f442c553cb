#include "TillTicket.h"
#include "inventory/rules/PendingLayers.h"
#include "sales/rules/WarehouseExit.h"
#include "support/TestDb.h"
#include <gtest/gtest.h>

// The layers of an exit that fail after its commit leave the exit whole and its layer work on
// record; the next pass posts them, and stock, ledger and open layers agree again.
TEST(WarehouseExit, LayersThatFailAfterTheCommitArePostedByTheNextPass)
{
    const QString path = TestDb::freshCopy("warehouse_exit");
    till::prepareCompany(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE, 10);
    till::Till till(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE, "CAJA1");
    WarehouseExit::Request request;
    request.lines.cia = 1;
    request.lines.folio = till.enterTicket(3, {"T1", "T2"});
    request.lines.customer = 1;
    request.warehouse = "ALM1";
    request.time = QDateTime::currentDateTime();
    const DirectSaleSave::Database database{path, {TestDb::USER_LINE, TestDb::PASSWORD_LINE}};

    TINV_PEPS::beforePendingCommit = [] { throw AppError("CAPA FORZADA"); };
    const QString warning = WarehouseExit::post(request, database);
    TINV_PEPS::beforePendingCommit = nullptr;
    EXPECT_EQ(warning, "EN EL INV PEPS EXISTIO UN PROBLEMA: CAPA FORZADA. EL DOCUMENTO DE SALIDA FOLIO "
                           + QString::number(request.lines.folio)
                           + " QUEDO GUARDADO; SUS COSTOS SE APLICARAN DESPUES");
    TCON_DB& conn = till.screen();
    EXPECT_EQ(till::scalar(conn, "SELECT COUNT(*) FROM MOVALM WHERE STATUS=21 AND VALE='"
                                     + QString::number(request.lines.folio) + "'"),
              2);
    EXPECT_EQ(PendingLayers::list(conn).size(), 1);
    TCON_DB::COMMIT(&conn, false);

    EXPECT_EQ(PendingLayers::recover(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE, 0), 1);
    for (const QString product : {"T1", "T2"}) {
        const till::StockWays ways = till::stockWays(conn, product);
        EXPECT_DOUBLE_EQ(ways.stock, 7) << product.toStdString();
        EXPECT_DOUBLE_EQ(ways.ledger, 7) << product.toStdString();
        EXPECT_DOUBLE_EQ(ways.layers, 7) << product.toStdString();
    }
    EXPECT_THROW(WarehouseExit::post(request, database), AppError);
    TCON_DB::COMMIT(&conn, true);
}
