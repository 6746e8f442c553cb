/*
 * Checks that goods which already left the warehouse on a box exit are not taken out again when
 * that exit is sold. SetUp prepares a supplier's barcode layout, three boxes and the stock behind
 * them; the test scans and saves the boxes, then saves a ticket on the same exit folio. Stock and
 * open layers are read after both steps and must not change between them.
 */
#include "SaleDocuments.h"
#include "inventory/data/TMOV_DIRECTOS.h"
#include "inventory/records/MovementCodes.h"
#include "inventory/rules/BoxExitFolio.h"
#include "inventory/rules/TINV_PEPS.h"
#include "support/TestDb.h"

namespace {

class BoxExitSale : public SaleDocuments {
protected:
    void SetUp() override
    {
        SaleDocuments::SetUp();
        // Each POS_INI is a start and each POS_FIN a length, as 11 and 4 show. ABCD00010024010001
        // splits into product ABCD, weight 000100, date 2401 and box 0001, 18 characters in all.
        execSql(*conn,
                "INSERT INTO CB_PROV (CIA, ID_PROV, TAM_CB, POS_INI_MAT, POS_FIN_MAT, POS_INI_PESO, "
                "POS_FIN_PESO, POS_INI_FEC, POS_FIN_FEC, POS_INI_CAJ, POS_FIN_CAJ, NOMBRE) VALUES (1, 'ABC', 18, "
                "1, 4, 5, 6, 11, 4, 15, 4, 'PROVEEDOR ABC')");
        execSql(*conn, "INSERT INTO MAT_PROD (PRODUCTOR, CVE_PRODUCTO, MATERIA) VALUES ('ABC', 'ABCD', 'PRO001')");
        // The boxes add up to 30 of the 40 in stock. The scanned codes all carry the same weight
        // field, so the expected 30 comes from these KGS.
        const std::pair<const char*, double> boxes[] = {{"0001", 12.5}, {"0002", 10}, {"0003", 7.5}};
        for (const auto& [caja, kgs] : boxes)
            execSql(*conn,
                    "INSERT INTO INV_CAJAS (ID_CIA, ID_MATERIAL, ID_PROD, ID_ALMACEN, ID_CAJA, FECHA, KGS, KGS_REST, "
                    "STATUS, FECHA_CAP, TIPO_ING, FOLIO_ENT) VALUES (1, 'ABCD', 'ABC', 'ALM1', :C, 2401, :K, :K, 2, "
                    "CURRENT_TIMESTAMP, 6, 5)",
                    {{"C", caja}, {"K", kgs}});
        // The test expects the exit folio that follows, 901.
        execSql(*conn, "ALTER SEQUENCE FOLIO_SALIDA RESTART WITH 900");
        // 40 in stock at 2.50.
        TMOV_DIRECTOS mov;
        mov.VCIA = 1;
        mov.VALMACEN = mov.VALM_MOV = "ALM1";
        mov.VMAT = "PRO001";
        mov.VFECHA = QDateTime::currentDateTime().addDays(-1);
        mov.VSTATUS = MovCode::ENTRADA_CAJAS;
        mov.VCANTIDAD = 40;
        mov.VFAC_CONV = 1;
        mov.INS_ALMACEN(conn->DB_.get(), conn->DBT_.get());
        // The layers are posted through a connection opened from path, so the entry must be
        // committed first.
        TCON_DB::COMMIT(conn.get(), false);
        TOBJ_INV_PEPS layer;
        layer.FECHA = mov.VFECHA;
        layer.VCIA = 1;
        layer.PK_ALMACEN = layer.PK_ALM_MOV = "ALM1";
        layer.PK_MATERIAL = "PRO001";
        layer.C_TIPO_MOV = MovCode::ENTRADA_CAJAS;
        layer.PK_VALE = "5";
        layer.C_CAN = 40;
        layer.FAC_CONV = 1;
        // The cost of the whole entry: 40 at 2.50.
        layer.P_COMPRA = 100;
        layer.C_VCO = layer.C_VCD = "0";
        TINV_PEPS peps(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        // A fatal failure here makes GoogleTest skip the test body, so the sale never runs on
        // stock without layers.
        ASSERT_EQ(peps.EXEC_INVPEPS({layer}), "");
    }

    double stock() const
    {
        return committedNumber("SELECT FINAL FROM EXISTENCIA WHERE ALMACEN='ALM1' AND MATERIAL='PRO001'");
    }
    double openLayers() const
    {
        return committedNumber("SELECT SUM(CANTIDAD_ENT-CANTIDAD_SAL) FROM DET_INV_PEPS WHERE PRODUCTO='PRO001'");
    }
};

}  // namespace

TEST_F(BoxExitSale, TheSaleOfABoxExitFolioMovesNoStockAgain)
{
    {
        // The inner block ends the folio's life before the sale starts.
        BoxExitFolio folio({path, TestDb::USER_LINE, TestDb::PASSWORD_LINE, 1, "ALMACEN", 1, 18});
        folio.open();
        for (const char* caja : {"0001", "0002", "0003"})
            ASSERT_EQ(folio.scan(QString("ABCD0001002401") + caja), "");
        ASSERT_EQ(folio.save(), "");
    }
    // 40 less the 30 in the boxes. A second exit would bring it to -20.
    EXPECT_DOUBLE_EQ(stock(), 10);
    EXPECT_DOUBLE_EQ(openLayers(), 10);
    EXPECT_EQ(committed("SELECT TIPO_MOV FROM PREVENTA WHERE ID_PREVENTA=901"), "6");

    // 30 units at 116 make the ticket's 3480, sold on exit folio 901.
    QList<TVENTADETAILBEAN> lines{line(1, "PRO001", "750001", 30, 116)};
    TVENTAGRAL v = ticket(40, 901, 3480);
    EXPECT_EQ(TVENTAD::SAVE_VENTA(1, v, lines, *conn), "");
    EXPECT_EQ(committed("SELECT COUNT(*) FROM VENTA WHERE FOLIO=40"), "1");
    // The one exit row is the box exit's own; the sale adds none.
    EXPECT_EQ(committed("SELECT COUNT(*) FROM MOVALM WHERE STATUS=21"), "1");
    EXPECT_DOUBLE_EQ(stock(), 10);
    EXPECT_DOUBLE_EQ(openLayers(), 10);
    // The sale does mark the three boxes of the exit as sold.
    EXPECT_EQ(committed("SELECT COUNT(*) FROM SAL_PROD WHERE FOLIO=901 AND VENTA=1"), "3");
}
