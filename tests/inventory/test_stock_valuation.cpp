/*
 * Checks what stock is worth and how a month is closed, from the cost of purchase layers up to the
 * exported list and the yearly row of monthly figures. A shared fixture posts movements and, where
 * cost matters, the matching layers; the valuation and the close then read them through
 * connections of their own. For that reason the helpers commit everything they write. The
 * month-close tests build on the same fixture and compare a whole month as one line of text.
 */
#include "StockFixture.h"
#include "core/base/TFile.h"
#include "inventory/rules/MonthClose.h"
#include "inventory/rules/TINV_BUSS.h"
#include "platform/base/AppError.h"
#include "support/TestDb.h"
#include "support/TestErrors.h"
#include "support/TestSql.h"
#include <QFileInfo>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class Valuation : public ::testing::Test {
protected:
    // Can be called again for the same material to add a presentation: the general row is made the
    // first time only, so a later nombre has no effect. The barcode is the material followed by
    // the factor, V11 and V112 for V1 with factors 1 and 12, so each call for a material needs a
    // different factor.
    void product(const QString& material, double factor = 1, double precio = 0, int unidad = 1,
                 const QString& nombre = {})
    {
        if (!readCommitted(f.path, "SELECT COUNT(*) FROM PRODUCTO_GRAL WHERE MATERIAL=:M", {{"M", material}}).toInt())
            execCommitted(f.path, "INSERT INTO PRODUCTO_GRAL (CIA, MATERIAL, NOMBRE) VALUES (1, :M, :N)",
                          {{"M", material}, {"N", nombre.isEmpty() ? "PRODUCTO " + material : nombre}});
        execCommitted(f.path,
                      "INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD, STATUS, P_V_MOST) "
                      "VALUES (1, :M, :CB, :M, :F, :U, 1, :P)",
                      {{"M", material}, {"CB", material + QString::number(factor)}, {"F", factor}, {"U", unidad},
                       {"P", precio}});
    }
    // costo is per unit, while the movement and the layer take the total: 8 units at 4 are posted
    // as 32. Both must be posted, as stock comes from the movement and cost from the layer.
    void entry(const QString& material, double cantidad, double costo, const QString& almacen = StockFixture::ALM1)
    {
        f.postCommitted({.almacen = almacen, .material = material, .cantidad = cantidad, .compra = cantidad * costo});
        ASSERT_EQ(f.postLayers({StockFixture::layerRow(almacen, material, 2, cantidad, cantidad * costo)}), "");
    }
    void exit(const QString& material, double cantidad)
    {
        f.postCommitted({.material = material, .status = 22, .cantidad = cantidad, .vale = "X1"});
        // The exit is taken from the layers too, with no cost of its own. A failed ASSERT leaves
        // only this helper, and the test goes on.
        ASSERT_EQ(f.postLayers({StockFixture::layerRow("ALM1", material, 22, cantidad, 0, "X1")}), "");
    }
    // A movement dated when given, without layers.
    void dated(const QString& material, int status, double cantidad, const QDateTime& when)
    {
        auto conn = f.connect();
        TMOV_DIRECTOS mov;
        mov.VCIA = 1;
        mov.VALMACEN = mov.VALM_MOV = StockFixture::ALM1;
        mov.VMAT = material;
        mov.VFECHA = when;
        mov.VSTATUS = status;
        mov.VCANTIDAD = cantidad;
        mov.VFAC_CONV = 1;
        mov.VVALE = "0";
        mov.VCAM_OR = mov.VCAM_DEST = "0";
        // Works directly on the connection's database and transaction, so conn has to stay open
        // until the commit that follows.
        mov.INS_ALMACEN(conn->DB_.get(), conn->DBT_.get());
        TCON_DB::COMMIT(conn.get(), true);
    }

    // GoogleTest builds a new fixture object for each test, so each one starts with its own
    // StockFixture.
    StockFixture f{"valuacion"};
};

TEST(ValuationCost, LayersNewestFirstAndShortfallAtTheOldestPrice)
{
    using C = TINV_BUSS::Capa;
    // q units are costed against capas, pairs of quantity and price with the newest first. The
    // first case is 6 x 5 + 4 x 4 = 46; in the second, 4 x 3 is covered and the 6 units short also
    // cost 3 each, 30 in all.
    struct Case {
        double q;
        std::vector<C> capas;
        double costo;
    } cases[] = {
        {10, {{6, 5}, {8, 4}}, 46},  // the newest layer first, then part of the next
        {10, {{4, 3}}, 30},          // the shortfall takes the last layer's price
        {10, {}, 0},                 // no layers
        {6, {{6, 5}, {8, 4}}, 30},   // covered by the first layer alone
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(TINV_BUSS::costoDeCapas(c.q, c.capas), c.costo) << c.q;
}

TEST_F(Valuation, ValuesStockAtLayerCostAndSalePriceAndExportsIt)
{
    product("V1", 1, 7);
    product("V1", 12, 80, 2);
    entry("V1", 8, 4);
    entry("V1", 6, 5);
    // Comes out of the oldest layer, leaving 6 at 5 and 4 at 4, which gives the 46 expected below.
    // Taken from the newest it would leave 2 at 5 and 8 at 4, that is 42.
    exit("V1", 4);
    product("V2", 1, 2);  // stock 10 with one layer 4 at 3.00
    entry("V2", 4, 3);
    f.postCommitted({.material = "V2", .cantidad = 6});
    product("V3", 1, 1);  // stock without layers
    f.postCommitted({.material = "V3", .cantidad = 5});
    product("V4", 1, 1);  // stock 0 and below are left out
    entry("V4", 2, 1);
    exit("V4", 2);
    product("V5", 1, 1);
    f.postCommitted({.material = "V5", .status = 22, .cantidad = 3});

    auto conn = f.connect();
    // No warehouse parameter: the default warehouse is valued.
    const QList<TINVENTARIO_BEAN> list = TINV_BUSS::PROCESAR_INVENTARIO(*conn, "ALM1 ");
    // V1, V2 and V3 remain; V4 ends at 0 and V5 at -3. The space after ALM1 in the call does no
    // harm.
    ASSERT_EQ(list.size(), 3);
    const TINVENTARIO_BEAN& v1 = list.at(0);
    EXPECT_EQ(v1.MATERIA, "V1");
    EXPECT_DOUBLE_EQ(v1.EXISTENCIA, 10);
    EXPECT_DOUBLE_EQ(v1.TOTALCOMPRA, 46);
    // Cost over stock, 46 / 10. The sale value below takes the price of the factor 1 presentation,
    // 10 x 7 = 70, not the 80 of the box of 12.
    EXPECT_DOUBLE_EQ(v1.PRECIO_COMPRA_PROM, 4.6);
    EXPECT_DOUBLE_EQ(v1.PRECIO_VENTA, 7);
    EXPECT_DOUBLE_EQ(v1.TOTALVENTA, 70);
    // V2 has 10 units and a layer for only 4, so the 6 without one also cost 3 each: 30.
    EXPECT_DOUBLE_EQ(list.at(1).TOTALCOMPRA, 30);
    EXPECT_EQ(list.at(2).MATERIA, "V3");
    EXPECT_DOUBLE_EQ(list.at(2).TOTALCOMPRA, 0);
    EXPECT_DOUBLE_EQ(list.at(2).PRECIO_COMPRA_PROM, 0);
    // Returns the cost of all 10 units, not a price per unit.
    EXPECT_DOUBLE_EQ(TINV_BUSS::GET_PRECIO_COMPRA_PEPS(10, "\"ALM1\"", "V2", *conn), 30);

    // A warehouse list in the parameter replaces the default warehouse.
    entry("V3", 2, 1.5, StockFixture::ALM2);
    execCommitted(f.path, "UPDATE OR INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES "
                          "('PARAM_IDS_ALMACENES_EXISTENCIAS', 'WS', '\"ALM2\"') MATCHING (ID_PARAM, MODULO)");
    const QList<TINVENTARIO_BEAN> alm2 = TINV_BUSS::PROCESAR_INVENTARIO(*conn, "ALM1");
    ASSERT_EQ(alm2.size(), 1);
    // Only the 2 units at 1.5 in ALM2, although ALM1 was passed.
    EXPECT_DOUBLE_EQ(alm2.at(0).TOTALCOMPRA, 3);

    QTemporaryDir dir;
    // Exports the list valued earlier for ALM1. dir removes its folder when it goes out of scope,
    // so the file has to be read before the test ends.
    const QString path = TINV_BUSS::EXPORTAR_DATA({{"PATH_COMPARTIDOS", dir.path() + "/"}, {"REPORTES", ""}}, list);
    const QStringList lines = TFile::read_file2(path);
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.at(0), "INVENTARIO AL ");
    EXPECT_TRUE(lines.at(1).startsWith("ID\tDESCRIPCION\tEXISTENCIA\tPRECIO C PROM"));
    EXPECT_EQ(lines.at(2), "V1\tPRODUCTO V1\t10.0\t4.6\t7.0\t46.0\t70.0\t");
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith("INVENTATIO_")) << path.toStdString();
}

TEST_F(Valuation, NotCountedSinceATransaction)
{
    for (const char* p : {"N1", "N2", "N3", "N4", "N5"})
        product(p, 1, 1);
    // Too little stock to ask for a count: 0.4 is left out, while the -0.6 of N2 is listed, so a
    // negative stock counts as well.
    f.postCommitted({.material = "N1", .cantidad = 0.4});
    f.postCommitted({.material = "N2", .status = 22, .cantidad = 0.6});
    for (const char* p : {"N3", "N4", "N5"})
        f.postCommitted({.material = p, .cantidad = 5});
    // Adds a line with the next CTRL of its transaction, 1 when it has none yet.
    const auto line = [&](int trans, const QString& p, int status) {
        execCommitted(f.path,
                      "INSERT INTO MOV_DIRECTOS (ID_TRANS, CTRL, ALM, PRODUCTO, STATUS_TRANS, CIA) "
                      "VALUES (:T, (SELECT COALESCE(MAX(CTRL),0)+1 FROM MOV_DIRECTOS WHERE ID_TRANS=:T), 'ALM1', :P, "
                      ":S, 1)",
                      {{"T", trans}, {"P", p}, {"S", status}});
    };
    line(3, "N3", 5);  // counted in transaction 3
    line(2, "N4", 5);  // counted before it
    line(4, "N5", 0);  // captured, never posted
    auto conn = f.connect();
    const TListMapString rows = TINV_BUSS::OBTENER_PRODUCTOS_SIN_INVENTARIAR(3, 0, "ALM1", "-1", *conn);
    QStringList keys;
    for (const auto& r : rows)
        keys << r.value("MATERIAL");
    // N3 is the only one of the three with a posted count in transaction 3. N4 was counted too
    // early and N5 has a line without a posting, so both still have to be counted.
    EXPECT_EQ(keys, (QStringList{"N2", "N4", "N5"}));
    EXPECT_EQ(rows.at(0).value("DESCPROD"), "PRODUCTO N2");
    EXPECT_EQ(rows.at(0).value("EXISTENCIA"), "-0.6");
}

class MonthCloseTest : public Valuation {
protected:
    // The close gets the path and the login and connects by itself, so it sees committed data
    // only.
    MonthClose closer() const { return MonthClose({f.path, TestDb::USER_LINE, TestDb::PASSWORD_LINE, "ALM1"}); }
    // Gives the 2025 figures of ALM1 as start|entries|exits|total|price. A missing row, or a null
    // in any of the columns, gives an empty text, since joining a null makes the whole text null.
    QString month(const QString& p, const QString& mm) const
    {
        return readCommitted(f.path,
                             QString("SELECT CAST(M_%1_INICIO AS NUMERIC(9,1))||'|'||CAST(M_%1_ENTRADAS AS NUMERIC(9,1))||'|'||"
                                     "CAST(M_%1_SALIDAS AS NUMERIC(9,1))||'|'||CAST(M_%1_TOTAL AS NUMERIC(9,1))||'|'||"
                                     "CAST(M_PC_%1 AS NUMERIC(9,1)) FROM EXISTENCIASXMES WHERE ANIO=2025 AND "
                                     "ALMACEN='ALM1' AND PRODUCTO=:P")
                                 .arg(mm),
                             {{"P", p}})
            .toString();
    }
};

TEST_F(MonthCloseTest, ChecksTheYearAndTheMonthFirst)
{
    struct Case {
        QString anio;
        int mes;
        QString message;
    } cases[] = {{"20x4", 0, MonthClose::MSG_ANIO},
                 {"2004", 0, MonthClose::MSG_RANGO},
                 {"2025", -1, MonthClose::MSG_MES},
                 {"2005", 11, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(MonthClose::validar(c.anio, c.mes), c.message) << c.anio.toStdString();
    // Months are counted from 0, so 8 is September and its columns carry 09.
    EXPECT_EQ(MonthClose::mes(8), "09");
    EXPECT_EQ(MonthClose::mes(9), "10");
    // Gives the run a product it could write, so the count of 0 rows below shows that the year is
    // checked before anything is stored.
    product("P", 1, 1);
    EXPECT_EQ(errorOf([&] { closer().procesar("20x4", 8, false); }), MonthClose::MSG_ANIO);
    EXPECT_EQ(readCommitted(f.path, "SELECT COUNT(*) FROM EXISTENCIASXMES").toInt(), 0);
}

TEST_F(MonthCloseTest, ClosesTheMonthFromTheLedgerOrFromTheStockNow)
{
    product("P", 1, 1);
    dated("P", 2, 20, QDateTime(QDate(2025, 8, 15), QTime(10, 0)));
    dated("P", 2, 5, QDateTime(QDate(2025, 9, 3), QTime(9, 0)));
    dated("P", 22, 8, QDateTime(QDate(2025, 9, 20), QTime(18, 0)));
    // Midnight of 1 October already belongs to October. The price of 6 below has the same date for
    // the same reason.
    dated("P", 2, 1, QDateTime(QDate(2025, 10, 1), QTime(0, 0)));  // the next month
    const auto price = [&](const QDateTime& when, double p) {
        execCommitted(f.path, "INSERT INTO HIST_PCOMPRA (CIA, MATERIAL, P_COMPRA, FECHA) VALUES (1, 'P', :PC, :F)",
                      {{"PC", p}, {"F", when}});
    };
    price(QDateTime(QDate(2025, 9, 10), QTime(8, 0)), 4.5);
    price(QDateTime(QDate(2025, 10, 1), QTime(0, 0)), 6);

    EXPECT_TRUE(closer().procesar("2025", 8, false).isEmpty());
    // Opens with the 20 of August, then 20 + 5 - 8 = 17. The price is the last one recorded within
    // September, 4.5.
    EXPECT_EQ(month("P", "09"), "20.0|5.0|8.0|17.0|4.5");
    EXPECT_EQ(month("P", "08"), "0.0|0.0|0.0|0.0|0.0");  // the year's row is made once, other months untouched

    // "S": start and end the stock now, no entries nor exits.
    execCommitted(f.path, "DELETE FROM MOVALM WHERE FECHA>='2025-10-01'");
    EXPECT_TRUE(closer().procesar("2025", 8, true).isEmpty());
    // With the October entry deleted, the stock now is 18 - 1 = 17, used as both start and end.
    // The price still comes from September.
    EXPECT_EQ(month("P", "09"), "17.0|0.0|0.0|17.0|4.5");
}

TEST_F(MonthCloseTest, AFailingProductIsRolledBackAloneAndTheRunGoesOn)
{
    product("A1", 1, 1, 1, "PRIMERO");
    product("A2", 1, 1, 1, "SEGUNDO");
    product("A3", 1, 1, 1, "TERCERO");
    execCommitted(f.path, "CREATE EXCEPTION E_PRUEBA 'falla forzada'");
    // Lets the row of A2 be inserted and fails when it is updated, so the product breaks halfway
    // through its work.
    execCommitted(f.path, "CREATE TRIGGER T_PRUEBA FOR EXISTENCIASXMES BEFORE UPDATE AS BEGIN "
                          "IF (NEW.PRODUCTO = 'A2') THEN EXCEPTION E_PRUEBA; END");
    QList<int> positions;
    const QStringList errors = closer().procesar("2025", 0, false, [&](int pos, int total, const QString&) {
        positions << pos;
        EXPECT_EQ(total, 3);
    });
    // The error names the product by its description, not by its code, and the failed product
    // still counts as a step in the progress.
    EXPECT_EQ(errors, QStringList{"ERROR EN PRODUCTO:SEGUNDO"});
    EXPECT_EQ(positions, (QList<int>{1, 2, 3}));
    // A2 has no row at all, so the insert made before the failure was undone with it, while A1 and
    // A3 were kept.
    EXPECT_EQ(readCommitted(f.path, "SELECT LIST(PRODUCTO) FROM (SELECT PRODUCTO FROM EXISTENCIASXMES ORDER BY 1)")
                  .toString(),
              "A1,A3");
}

}  // namespace
