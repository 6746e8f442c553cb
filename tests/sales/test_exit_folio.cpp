/*
 * Checks the lines of an exit folio from their insertion to the prices a sale reads from them. The
 * first test numbers, copies, replaces and deletes SAL_PROD lines in sequence, so each step
 * depends on the rows the earlier ones left. The other two store lines with exitLine and compare
 * two ways of pricing them: from the catalog and the customer's own prices, or from the figures
 * kept on the line. The figures are chosen so that each price source gives a different total.
 */
#include "SaleDocuments.h"
#include "core/records/TMATERIA.h"

namespace {

class ExitFolioTest : public SaleDocuments {
protected:
    // The four prices differ so that a stored figure shows which one was taken: 116 and 100 are
    // the first price with and without VAT, 126 and 108.62 the second. The 10 % should reach the
    // line only when promotion is true.
    static TMATERIA galletas(bool promotion)
    {
        TMATERIA m;
        m.MATERIAL = "PRO002";
        m.COD_BAR = "750002";
        m.CVE_ALM = "ALM1";
        m.CVE_UNIDAD = 1;
        m.PRECIO1 = 116;
        m.PU1 = 100;
        m.PRECIO2 = 126;
        m.PU2 = 108.62;
        m.PORC_DESC = 10;
        m.APPLY_PROMO = promotion;
        return m;
    }
    QVariant line(int folio, int number, const QString& column) const
    {
        // A column name cannot be a bound parameter, so it is written into the text; folio and
        // line number are bound.
        return value(QString("SELECT %1 FROM SAL_PROD WHERE FOLIO=:F AND ID_CAJA=:L").arg(column),
                     {{"F", folio}, {"L", number}});
    }
};

}  // namespace

TEST_F(ExitFolioTest, LinesAreNumberedAndCarryTheirPromotion)
{
    const QDateTime when(QDate(2026, 5, 4), QTime(18, 40));
    EXPECT_EQ(TVENTAD::GET_MAX_CTRL_SAL_VENTA(1, 800, *conn), 0);
    // The highest number is read before the insert runs, so an empty folio gives 0 + 1 = 1 and the
    // next call gives 2.
    TVENTAD::ins_DETALLE_PREVENTA(1, *conn, when, 800, TVENTAD::GET_MAX_CTRL_SAL_VENTA(1, 800, *conn) + 1, 3, 0,
                                  galletas(true));
    TVENTAD::ins_DETALLE_PREVENTA(1, *conn, when, 800, TVENTAD::GET_MAX_CTRL_SAL_VENTA(1, 800, *conn) + 1, 1, 0,
                                  galletas(false));
    // The argument before the product picks the price: 1 stores the second pair, 126 and 108.62,
    // while the unknown 7 on the next line stores a price of 0.
    TVENTAD::ins_DETALLE_PREVENTA(1, *conn, when, 800, 3, 1, 1, galletas(false));
    TVENTAD::ins_DETALLE_PREVENTA(1, *conn, when, 800, 4, 1, 7, galletas(false));
    EXPECT_EQ(TVENTAD::GET_MAX_CTRL_SAL_VENTA(1, 800, *conn), 4);

    // 10 % of 116, kept per unit: the quantity of 3 does not enter into it.
    EXPECT_DOUBLE_EQ(line(800, 1, "IMPORTE_DESC_UNI").toDouble(), 11.6);
    EXPECT_DOUBLE_EQ(line(800, 1, "PORC_DESC_UNI").toDouble(), 10);
    EXPECT_DOUBLE_EQ(line(800, 1, "KGS").toDouble(), 3);
    EXPECT_EQ(line(800, 1, "FECHA").toInt(), 1);
    // The time of day is dropped: 18:40 is stored as midnight of the same date.
    EXPECT_EQ(line(800, 1, "FECHA_VENTA").toDateTime(), QDateTime(when.date(), QTime(0, 0)));
    EXPECT_DOUBLE_EQ(line(800, 2, "IMPORTE_DESC_UNI").toDouble(), 0);
    EXPECT_DOUBLE_EQ(line(800, 2, "PORC_DESC_UNI").toDouble(), 0);
    EXPECT_DOUBLE_EQ(line(800, 3, "PRECIOV").toDouble(), 126);
    EXPECT_DOUBLE_EQ(line(800, 3, "P_VENTA").toDouble(), 108.62);
    EXPECT_DOUBLE_EQ(line(800, 4, "PRECIOV").toDouble(), 0);

    // Copies, a replaced product, deleted lines.
    execSql(*conn, "INSERT INTO FAC_DET_SAL_ALM (CIA, FOL_SAL_ALM, ID_CAJA, DESC_DET) VALUES (1, 800, 1, 'CAJA ROJA')");
    // Marks the source lines as sold, so that the count below proves the copies start again with
    // VENTA=0.
    execSql(*conn, "UPDATE SAL_PROD SET VENTA=1 WHERE FOLIO=800");
    TVENTAD::DO_COPY_SAL_VENTA(1, 800, 801, *conn);
    TVENTAD::DO_COPY_SAL_VENTA_DETALLE(1, 800, 801, *conn);
    EXPECT_EQ(count("SELECT COUNT(*) FROM SAL_PROD WHERE FOLIO=801 AND VENTA=0"), 4);
    EXPECT_EQ(value("SELECT DESC_DET FROM FAC_DET_SAL_ALM WHERE FOL_SAL_ALM=801 AND ID_CAJA=1").toString(),
              "CAJA ROJA");
    EXPECT_DOUBLE_EQ(line(801, 1, "IMPORTE_DESC_UNI").toDouble(), 11.6);

    TMATERIA refresco;
    refresco.MATERIAL = "PRO001";
    refresco.COD_BAR = "750001";
    refresco.CVE_UNIDAD = 1;
    refresco.PRECIO1 = 116;
    refresco.PU1 = 100;
    // The braces name the line as it is now, PRO002 with its bar code; the second argument brings
    // the product that takes its place.
    TVENTAD::UPDATE_ITEM_SAL_ALMACEN({1, 801, "PRO002", 2, 2, 1, "750002"}, refresco, *conn);
    EXPECT_EQ(line(801, 2, "PRODUCTO").toString(), "PRO001");
    EXPECT_EQ(line(801, 2, "CB").toString(), "750001");
    EXPECT_DOUBLE_EQ(line(801, 2, "PRECIOV").toDouble(), 116);
    EXPECT_DOUBLE_EQ(line(801, 2, "P_VENTA").toDouble(), 100);
    TVENTAD::DEL_ITEM_SAL_ALMACEN({1, 801, "PRO001", 2, 2, 1, "750001"}, *conn);
    EXPECT_EQ(count("SELECT COUNT(*) FROM SAL_PROD WHERE FOLIO=801"), 3);
    // Works by bar code, not by line: the three lines left in 801 all carry 750002 and go
    // together, while folio 800 keeps its four.
    TVENTAD::DEL_COM_VALES(1, 801, "750002", *conn);
    EXPECT_EQ(count("SELECT COUNT(*) FROM SAL_PROD WHERE FOLIO=801"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM SAL_PROD WHERE FOLIO=800"), 4);

    TVENTAD::UPDATE_ALL_ITEMS_SALIDA_VENTA(1, 800, 2, *conn);
    EXPECT_EQ(count("SELECT COUNT(*) FROM SAL_PROD WHERE FOLIO=800 AND CIA=2"), 4);
}

TEST_F(ExitFolioTest, CatalogPricingChargesACustomersOwnPriceWhole)
{
    // The stored discount is 11.6 per unit. The cases below subtract that amount from whichever
    // price applies and do not work out 10 % again: 126 - 11.6 = 114.4, where a fresh 10 % would
    // give 113.4.
    exitLine(810, 1, "PRO002", "750002", 3, 116, 11.6, 10);
    exitLine(810, 2, "PRO001", "750001", 1, 116, 11.6, 10);
    execSql(*conn, "INSERT INTO CLIENTE_PRECIO (CIA, CLAVE_CLI, PRODUCTO, UNIDAD, CB, PRECIO) "
                   "VALUES (1, 5, 'PRO002', 1, '750002', 100)");
    const struct {
        int tipo;
        int cliente;
        double precioV, precioCd, total;  // of the PRO002 line
    } cases[] = {
        {1, 5, 100, 88.4, 300},     // customer's price, charged whole
        {1, 6, 116, 104.4, 313.2},  // no price of its own: counter less the discount
        {2, 5, 100, 88.4, 300},     // customer's price
        {2, 6, 126, 114.4, 343.2},  // credit price less the discount
        {3, 5, 116, 104.4, 313.2},  // counter, whoever buys
        {4, 5, 126, 114.4, 343.2},  // credit, whoever buys
    };
    for (const auto& c : cases) {
        db::Query q;
        TVENTAD::EXEC_VENTA(q, *conn, c.tipo, 1, 810, c.cliente);
        ASSERT_FALSE(q.eof());
        EXPECT_EQ(q.field("PRODUCTO").asString(), "PRO002");
        EXPECT_DOUBLE_EQ(q.field("PRECIOV").asDouble(), c.precioV) << c.tipo << "/" << c.cliente;
        EXPECT_DOUBLE_EQ(q.field("PRECIOV_CD").asDouble(), c.precioCd) << c.tipo << "/" << c.cliente;
        EXPECT_DOUBLE_EQ(q.field("TOTAL").asDouble(), c.total) << c.tipo << "/" << c.cliente;
        EXPECT_EQ(q.field("DES_UNIDAD").asString(), "PIEZA");
        q.next();
        EXPECT_EQ(q.field("PRODUCTO").asString(), "PRO001") << "the other line, by line number";
    }

    // Grouped for the sale: one row per product and discount, quantities summed.
    exitLine(810, 3, "PRO002", "750002", 2, 116, 11.6, 10);
    db::Query grouped;
    TVENTAD::EXEC_VENTAGRP_PARA_VENTA(grouped, *conn, 2, 1, 810, 6);
    int rows = 0;
    // The increment also runs on continue, so rows counts the PRO001 group as well.
    for (; !grouped.eof(); grouped.next(), ++rows) {
        if (grouped.field("PRODUCTO").asString() != "PRO002")
            continue;
        EXPECT_DOUBLE_EQ(grouped.field("CANTIDAD").asDouble(), 5);
        EXPECT_DOUBLE_EQ(grouped.field("PRECIOV").asDouble(), 116) << "kind 2 shows the counter price";
        EXPECT_DOUBLE_EQ(grouped.field("PRECIOV_CD").asDouble(), 114.4) << "and charges the credit price";
        EXPECT_DOUBLE_EQ(grouped.field("TOTAL").asDouble(), 572);
    }
    EXPECT_EQ(rows, 2);
}

TEST_F(ExitFolioTest, StoredPricingListsBySoldMarkAndTakesTheDiscountOffEveryFigure)
{
    exitLine(820, 1, "PRO002", "750002", 3, 116, 11.6, 10);
    exitLine(820, 2, "PRO001", "750001", 1, 116);
    // Leaves one unsold and one sold line, so that 0 and 1 list one row each and -1 lists both.
    execSql(*conn, "UPDATE SAL_PROD SET VENTA=1 WHERE FOLIO=820 AND ID_CAJA=2");
    const struct {
        int stat;
        int rows;
    } marks[] = {{0, 1}, {1, 1}, {-1, 2}};
    for (const auto& m : marks) {
        db::Query q;
        TVENTAD::EXEC_VENTA_CON_PRECIO(q, *conn, 1, 820, m.stat);
        q.last();
        EXPECT_EQ(q.recordCount(), m.rows) << m.stat;
    }
    db::Query q;
    TVENTAD::EXEC_VENTA_CON_PRECIO(q, *conn, 1, 820, -1);
    EXPECT_EQ(q.field("ID_CAJA").asInt(), 2) << "newest line first";
    q.next();
    // 3 x (116 - 11.6); the line without VAT below is 3 x 100 less 10 %.
    EXPECT_DOUBLE_EQ(q.field("TOTAL").asDouble(), 313.2);
    // The price without VAT loses the same tenth as the price with it.
    EXPECT_NEAR(q.field("TOTAL_SIN_IVA").asDouble(), 270, 1e-9);

    db::Query global;
    TVENTAD::EXEC_VENTA_CON_PRECIO_GLOBAL(global, *conn, 1, 820, -1);
    EXPECT_EQ(global.field("N_PROD").asInt(), 2);
    EXPECT_DOUBLE_EQ(global.field("TOTAL").asDouble(), 429.2);
    EXPECT_DOUBLE_EQ(global.field("TOTAL_SD").asDouble(), 464);
    EXPECT_NEAR(global.field("SUBTOTAL").asDouble(), 370, 1e-9);
    EXPECT_NEAR(global.field("TIVA").asDouble(), 59.2, 1e-9);

    db::Query stored;
    TVENTAD::EXEC_VENTAGRP_CON_PRECIO_VENTA(stored, *conn, 1, 820, 0);
    EXPECT_DOUBLE_EQ(stored.field("TOTAL").asDouble(), 313.2);
    EXPECT_DOUBLE_EQ(stored.field("PORC_DESC_UNI").asDouble(), 10);
    stored.next();
    EXPECT_TRUE(stored.eof());
}
