#include "DemoSession.h"
#include "core/base/TCON_DB.h"
#include "core/ui/TGridModel.h"
#include "inventory/ui/TFRUTADETALLE.h"
#include "sales/ui/TFDEVOL.h"
#include <QDialog>

// The route detail's "DEVOLUCION" opens the returns screen on the document it shows.
TEST(DemoReturns, TheRouteDetailOpensTheReturnsScreenOnItsTicket)
{
    DemoSession demo;
    {
        TCON_DB conn(demo.database(), DbSchema::USER_LINE, "password=masterkey");
        execSql(conn, "INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, TOTAL, FECHA, CLIENTE, STATUS, ORIGEN, FAC_ALM, "
                      "PUNTO_VENTA, FORMA_PAGO, TIPO_FAC) VALUES (1, 2, '0', 9001, 25, CURRENT_TIMESTAMP, 1, 0, 'N', "
                      "'ALM1', 'CAJA1', 1, 0)");
        execSql(conn, "INSERT INTO FAC_DET (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, PRODUCTO, NOMBRE, CANTIDAD, PRECIO, "
                      "TOTALMIVA, FAC_ALM, CVE_UNIDAD, CB, FACTOR_CONV) VALUES (1, 2, '0', 9001, 1, 'AZU001', "
                      "'AZUCAR', 1, 25, 25, 'ALM1', 1, '7501000000029', 1)");
        TCON_DB::COMMIT(&conn, true);
    }
    TFRUTADETALLE detail;
    detail.SET_DATA_INI(TFRUTADETALLE::b_only_read2, 1, "0", 9001, 2);
    bool opened = false;
    onNextModal<QDialog>([&](QDialog* box) {
        auto* returns = box->findChild<TFDEVOL*>();
        ASSERT_NE(returns, nullptr);
        EXPECT_EQ(returns->EDFOL->text(), "9001");
        EXPECT_FALSE(returns->EDFOL->isEnabled());
        EXPECT_FALSE(returns->BPRINT->isEnabled());
        EXPECT_TRUE(returns->BSAVE->isEnabled());
        EXPECT_EQ(returns->GRID->rowCount(), 1);
        opened = true;
    });
    detail.DEVOLUCION();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(demo.messages.isEmpty()) << demo.messages.join('|').toStdString();
}
