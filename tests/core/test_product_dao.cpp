/*
 * Runs the product data access code on a real database and checks tax breakdowns, searches,
 * promotions, key numbering and price changes. The ProductDaoTest cases share one database, but
 * each gets a new connection, which is rolled back at the end. Rows inserted straight through conn
 * disappear with that rollback unless the test commits them. Rows stored with db->add are
 * committed on another connection and stay for the tests that follow, so barcodes and product
 * names must not clash between tests.
 */
#include "core/base/TFile.h"
#include "core/data/TprodDao.h"
#include "inventory/rules/TINV_PEPS.h"
#include "platform/base/AppError.h"
#include "test_product_fixture.h"
#include <gtest/gtest.h>

namespace {

class ProductDaoTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { db = new ProductDb("product_dao"); }
    static void TearDownTestSuite() { delete db; }
    void SetUp() override
    {
        // The company must be 1 because the fixture stores its rows under CIA 1, and ALM1 is the
        // warehouse that receives the stock moved in these tests.
        conn = db->connect();
        dao.PRODUCTO.CIA = 1;
        dao.ALMACEN = "ALM1";
    }
    // Drops uncommitted tax rates, product keys and prices, also after a failed ASSERT, so they
    // cannot change the result of the next test.
    void TearDown() override { TCON_DB::ROLLBACK(conn.get()); }

    // The barcodes of the open result, in order.
    static QStringList barcodes(db::Query& q)
    {
        // Rewinds first, so it can be called on a query that was already read, and ends with eof()
        // true. Trimming keeps padding out of the comparison.
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out << q.field("CB").asString().trimmed();
        return out;
    }

    // Static because SetUpTestSuite runs before a test object exists.
    static inline ProductDb* db = nullptr;
    std::unique_ptr<TCON_DB> conn;
    TprodDao dao;
    // Declared after conn, so it is destroyed first, while the connection it uses is still alive.
    db::Query q;
};

TEST(ProductTaxes, BreakdownCases)
{
    // Inputs come first and expected results after them. A sinImpuestos of 0 makes the calculation
    // start from the total and work backward.
    struct Case {
        const char* name;
        QString iva, ieps;
        double porcIva, porcIeps, sinImpuestos, total;
        double expIva, expIeps, expSinIva, expSinImp, expTotal, expPorcIva;
    };
    // Backward, 116 / 1.16 gives 100 and 16 of VAT. With both taxes, IEPS is added first and VAT
    // is charged on the sum: 100 + 8 = 108, 108 * 0.16 = 17.28, total 125.28. A total of -0.5
    // gives zero amounts but keeps the rate.
    const Case cases[] = {
        {"VAT fraction backward", "1", "0", 0.16, 0, 0, 116, 16, 0, 100, 100, 116, 16},
        {"VAT percent backward", "1", "0", 16, 0, 0, 116, 16, 0, 100, 100, 116, 16},
        {"VAT and IEPS forward", "1", "1", 16, 8, 100, 0, 17.28, 8, 108, 100, 125.28, 16},
        {"VAT and IEPS backward", "1", "1", 16, 8, 0, 125.28, 17.28, 8, 108, 100, 125.28, 16},
        {"VAT flag with rate 0", "1", "0", 0, 0, 0, 116, 0, 0, 116, 116, 116, 0},
        {"no VAT flag", "0", "0", 16, 0, 0, 50, 0, 0, 50, 50, 50, 0},
        {"total between -1 and 0", "1", "0", 16, 0, 0, -0.5, 0, 0, 0, 0, 0, 16},
    };
    for (const Case& c : cases) {
        const TTAXES t = TTAXES::compute(c.iva, c.ieps, c.porcIva, c.porcIeps, c.sinImpuestos, c.total);
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(t.IVA, c.expIva, 1e-6);
        EXPECT_NEAR(t.IEPS, c.expIeps, 1e-6);
        EXPECT_NEAR(t.P_SIN_IVA, c.expSinIva, 1e-6);
        EXPECT_NEAR(t.P_SIN_IMPUESTOS, c.expSinImp, 1e-6);
        EXPECT_NEAR(t.P_TOTAL, c.expTotal, 1e-6);
        // The rate is reported as a percentage whichever way it was given, so 0.16 and 16 both
        // yield 16. Without the VAT flag it is 0, even when 16 was passed.
        EXPECT_DOUBLE_EQ(t.PORC_IVA, c.expPorcIva);
    }
    EXPECT_DOUBLE_EQ(TprodDao::AGREGAR_IMPUESTO(100, 0.16), TprodDao::AGREGAR_IMPUESTO(100, 16));
    EXPECT_DOUBLE_EQ(TprodDao::AGREGAR_IMPUESTO(100, 16), 116);
}

// A range leaves out its lower limit and takes in its upper one: with 20 to 55, a product of 55
// degrees pays 30 percent and one of 20 pays nothing.
TEST_F(ProductDaoTest, GradedIepsAtItsLimits)
{
    ProductDb::exec(*conn,
                    "INSERT INTO IMPUESTO (IMPUESTO, LIMITE_INF, LIMITE_SUP, VALOR) VALUES ('IEPS', 20, 55, 30)");
    // This VAT range covers the degrees tested below, so the zeros expected for 10, 20 and 60 show
    // that its 16 is not taken for an IEPS rate.
    ProductDb::exec(*conn, "INSERT INTO IMPUESTO (IMPUESTO, LIMITE_INF, LIMITE_SUP, VALOR) VALUES ('IVA', 0, 100, 16)");
    const struct {
        double grados;
        double porcIeps;
    } cases[] = {{40, 30}, {55, 30}, {20, 0}, {10, 0}, {60, 0}};
    for (const auto& c : cases) {
        // The IEPS rate is passed as 0 so that the degrees decide. The price of 100 is before
        // taxes, so 40 degrees must give a total of 130.
        const TTAXES t = dao.GET_TAXES("0", "1", 0, 0, c.grados, 100, 0, *conn);
        EXPECT_DOUBLE_EQ(t.PORC_IEPS, c.porcIeps) << c.grados;
        EXPECT_NEAR(t.P_TOTAL, 100 + c.porcIeps, 1e-9) << c.grados;
    }
    // A rate of the presentation wins over the degrees.
    EXPECT_DOUBLE_EQ(dao.GET_TAXES("0", "1", 0, 8, 40, 100, 0, *conn).PORC_IEPS, 8);
}

// INS_MAT takes the price for PRECIO2 before the one for PRECIO1, which is easy to swap by
// mistake. The untaxed prices divide by the rate: 116 / 1.16 = 100 for PU1 and 58 / 1.16 = 50 for
// PU3.
TEST(ProductBean, PricesWithoutTaxesReadTheStoredRate)
{
    TMATERIA m;
    m.INS_MAT("ALM1", "GENERAL", "PAN001", "PAN", "", "PIEZA", "750", "16", 200, 116, 58, 50, 2.5, 0, 1, 1, 1, 0, 0, 0,
              0, true, "", "");
    EXPECT_DOUBLE_EQ(m.PRECIO1, 116);  // the counter price
    EXPECT_DOUBLE_EQ(m.PRECIO2, 200);
    EXPECT_NEAR(m.PU1, 100, 1e-9);
    EXPECT_NEAR(m.PU2, 200 / 1.16, 1e-6);
    EXPECT_NEAR(m.PU3, 50, 1e-9);
    // The same bean is filled again, now with the rate written as a fraction, and PU1 must still
    // be 100.
    m.INS_MAT("ALM1", "", "PAN001", "PAN", "", "", "750", "0.16", 0, 116, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, true, "",
              "");
    EXPECT_NEAR(m.PU1, 100, 1e-9);
    // The rate is still 16, but the last of the three flags that were 1 is now 0, so the prices
    // are taken as untaxed and PU1 stays at 20.
    m.INS_MAT("ALM1", "", "PAN001", "PAN", "", "", "750", "16", 10, 20, 30, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, true, "", "");
    EXPECT_DOUBLE_EQ(m.PU1, 20);
    EXPECT_DOUBLE_EQ(m.PU3, 30);
    EXPECT_THROW(m.INS_MAT("", "", "", "", "", "", "", "X", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, true, "", ""),
                 AppError);

    // Clearing puts the company back to 1, not to 0, while the warehouse becomes empty.
    m.CLEAR_MATERIA();
    EXPECT_EQ(m.CIA, 1);
    EXPECT_TRUE(m.CVE_ALM.isEmpty());

    // The difference is stored without a sign and TIPO_MOV carries the direction: 10 on record
    // against 7.5 counted gives type 1 and 2.5. Equal figures also give type 0, so only a quantity
    // of 0 tells that nothing has to move.
    const struct {
        double exis, fisica;
        int tipo;
        double cantidad;
    } counts[] = {{10, 7.5, 1, 2.5}, {10, 12.25, 0, 2.25}, {4, 4, 0, 0}};
    for (const auto& c : counts) {
        TMATERIA line;
        line.EXIS = c.exis;
        line.EXISTENCIA_FISICA = c.fisica;
        TMATERIA::GET_CANTIDAD_A_INSERTAR(line);
        EXPECT_EQ(line.TIPO_MOV, c.tipo);
        EXPECT_DOUBLE_EQ(line.CANTIDAD, c.cantidad);
    }
}

TEST_F(ProductDaoTest, ExactBarcodeShowsStockInItsUnits)
{
    db->add({"CAJ001", "7501000000010", "CAJETA 1 KG", 1, 40, 42, 38});
    // Same product key with a factor of 4. The last two values are the status and the unit, and
    // unit 2 is the one with SAT code XBX.
    db->add({"CAJ001", "7501000000011", "CAJETA CAJA 4", 4, 150, 155, 140, 1, 2});
    // Stock is kept in base units for the product key, so these 10 units show as 10 / 4 = 2.5 for
    // the box.
    db->move("ALM1", "CAJ001", 10);

    dao.PRODUCTO.COD_BAR = "7501000000011";
    dao.GET_PROD_BY_CB(q, *conn, "", 1, true, false, TprodDao::CB_EXACTO);
    ASSERT_EQ(barcodes(q), QStringList{"7501000000011"});
    // The cursor was left at the end by barcodes(), so it goes back before the fields are read.
    q.first();
    EXPECT_DOUBLE_EQ(q.field("EXIS").asDouble(), 2.5);
    EXPECT_DOUBLE_EQ(q.field("PRECIOV").asDouble(), 150);
    EXPECT_EQ(q.field("ID_PRODSERV_SAT").asString().trimmed(), "50181900");

    const TMATERIA m = dao.GET_PROD_BY_CB_RETURN_MATERIA(*conn, "", 1, true, true, TprodDao::CB_EXACTO);
    EXPECT_EQ(m.MATERIAL, "CAJ001");
    EXPECT_EQ(m.CVE_ALM, "ALM1");
    EXPECT_DOUBLE_EQ(m.EXIS, 2.5);
    EXPECT_DOUBLE_EQ(m.PRECIO1, 150);
    EXPECT_DOUBLE_EQ(m.PRECIO2, 155);
    EXPECT_DOUBLE_EQ(m.FAC_CONV, 4);
    EXPECT_EQ(m.IDUNIDADSAT, "XBX");

    // The first-match variant finds the key's base presentation, stock unrounded.
    dao.PRODUCTO.MATERIAL = "CAJ001";
    dao.GET_QRY_FIND_PRODUCTO_AND_FCONV_1(q, true, false, 1, TprodDao::CLAVE_FACTOR_1, "", false);
    EXPECT_EQ(barcodes(q), QStringList{"7501000000010"});

    dao.PRODUCTO.COD_BAR = "NOEXISTE";
    // A search without a match does not throw but returns an empty bean. Not even the warehouse is
    // filled, although dao.ALMACEN is set.
    const TMATERIA none = dao.GET_PROD_BY_CB_RETURN_MATERIA(*conn, "", 1, true, false, TprodDao::CB_EXACTO);
    EXPECT_TRUE(none.MATERIAL.isEmpty());
    EXPECT_TRUE(none.CVE_ALM.isEmpty());
}

TEST_F(ProductDaoTest, PrefixStatusAndCatalogType)
{
    db->add({"LEC001", "880100", "LECHE ENTERA", 1, 20});
    db->add({"LEC001", "8801001", "LECHE ENTERA 6", 6, 110});
    // The last value is the status. With 0, this product is left out when a search asks for status
    // 1 and comes back when it passes -1, which takes every status.
    db->add({"LEC002", "8801002", "LECHE LIGHT", 1, 22, 0, 0, 0});
    // The last value is the catalog type 2, which the search with "2" below must single out.
    db->add({"LEC003", "8801003", "LECHE DESLACTOSADA", 1, 24, 0, 0, 1, 1, {}, "1", 16, 2});

    dao.PRODUCTO.COD_BAR = "8801";
    dao.GET_PROD_BY_CB(q, *conn, "", 1, false, false, TprodDao::CB_PREFIJO);
    EXPECT_EQ(barcodes(q), (QStringList{"880100", "8801001", "8801003"}));
    dao.GET_PROD_BY_CB(q, *conn, "", -1, false, false, TprodDao::CB_PREFIJO);
    EXPECT_EQ(barcodes(q), (QStringList{"880100", "8801001", "8801002", "8801003"}));
    dao.GET_PROD_BY_CB(q, *conn, "2", -1, false, false, TprodDao::CB_PREFIJO);
    EXPECT_EQ(barcodes(q), QStringList{"8801003"});
    dao.PRODUCTO.COD_BAR = "880100";
    // 880100 is also the start of the other barcodes, so a single result proves that the exact
    // mode does not fall back to prefixes.
    dao.GET_PROD_BY_CB(q, *conn, "", 1, false, false, TprodDao::CB_EXACTO);
    EXPECT_EQ(barcodes(q), QStringList{"880100"});

    // The next call receives no connection, so the query has to be attached to one beforehand.
    conn->SET_PROPERTIES(q);
    dao.GET_ALL_PROD_BY_CB(q, 1, "");
    EXPECT_EQ(barcodes(q), (QStringList{"880100", "8801001", "8801003"}));
    EXPECT_EQ(dao.GET_PROD_BY_CB_(*conn, "", -1).size(), 4);  // every barcode starts with 880100
}

// The text is matched anywhere in the name, so AVENA finds two products. Quotes belong to the
// text, and a piece of SQL is looked up as a name and finds nothing.
TEST_F(ProductDaoTest, NameSearchTakesTheTextAsItIs)
{
    db->add({"OLE001", "9900001", "GALLETAS O'HARA", 1, 15});
    db->add({"OLE002", "9900002", "GALLETAS 100% AVENA", 1, 16});
    db->add({"OLE003", "9900003", "GALLETAS AVENA", 1, 17});
    const struct {
        QString text;
        QStringList found;
    } cases[] = {
        {"O'", {"9900001"}},   {"O'HARA", {"9900001"}},           {"' OR ''='", {}},
        {"100%", {"9900002"}}, {"AVENA", {"9900002", "9900003"}},
    };
    for (const auto& c : cases) {
        dao.PRODUCTO.NOMBRE = c.text;
        dao.GET_PROD_BY_NAME(q, *conn, true, false, "xmateria", "", 1, false);
        EXPECT_EQ(barcodes(q), c.found) << c.text.toStdString();
    }
    dao.PRODUCTO.NOMBRE = "O'HA";
    // Searching "xproducto" returns the product key in the CB field instead of a barcode.
    dao.GET_PROD_BY_NAME(q, *conn, false, true, "xproducto", "", 1, false);
    ASSERT_EQ(barcodes(q), QStringList{"OLE001"});
    EXPECT_EQ(q.field("NOMBRE").asString(), "GALLETAS O'HARA");
}

TEST_F(ProductDaoTest, PromotionFromItsStartToTheDayBeforeItsEnd)
{
    ProductDb::exec(*conn, "INSERT INTO PROMOS (ID_PROMO, FECHA_INI, FECHA_FIN, PORC_DESC) "
                           "VALUES (7, '2026-03-01', '2026-03-10', 15)");
    // db->add works on its own connection, which cannot see rows still pending on this one. Once
    // committed, the promotion also survives the rollback in TearDown.
    TCON_DB::COMMIT(conn.get(), false);
    db->add({"PRO001", "5550001", "REFRESCO PROMO", 1, 30, 0, 0, 1, 1, 7});
    dao.VALIDAR_PROMO = true;
    dao.PRODUCTO.COD_BAR = "5550001";
    // The start date counts and the end date does not: from March 1 to March 10, the discount of
    // 15 applies on the 9th and is gone on the 10th.
    const struct {
        QDate fecha;
        double desc;
    } cases[] = {{{2026, 2, 28}, 0}, {{2026, 3, 1}, 15}, {{2026, 3, 9}, 15}, {{2026, 3, 10}, 0}};
    for (const auto& c : cases) {
        dao.FECHA_CONSULTA = c.fecha;
        dao.GET_PROD_BY_CB(q, *conn, "", 1, true, false, TprodDao::CB_EXACTO);
        ASSERT_FALSE(q.isEmpty());
        EXPECT_DOUBLE_EQ(q.field("PORC_DESC").asDouble(), c.desc) << c.fecha.toString().toStdString();
    }
    // March 5 lies inside the promotion, so the 0 expected here comes from the switch alone.
    dao.VALIDAR_PROMO = false;
    dao.FECHA_CONSULTA = QDate(2026, 3, 5);
    dao.GET_PROD_BY_CB(q, *conn, "", 1, true, false, TprodDao::CB_EXACTO);
    EXPECT_DOUBLE_EQ(q.field("PORC_DESC").asDouble(), 0);
}

// A key is the first three characters of the name in upper case plus the next free number of three
// digits.
TEST_F(ProductDaoTest, NewKeysFromTheFirstThreeLetters)
{
    // These rows stay uncommitted, so the key search has to run on the same connection to count
    // them.
    const auto addGeneral = [&](const QString& key) {
        ProductDb::exec(*conn, "INSERT INTO PRODUCTO_GRAL (CIA, MATERIAL, NOMBRE) VALUES (1, :M, 'X')", {{"M", key}});
    };
    EXPECT_EQ(dao.GET_PK_ON_TABLE_MATERIA("pan blanco", "PRODUCTO_GRAL", *conn), "PAN001");
    addGeneral("PAN001");
    EXPECT_EQ(dao.GET_PK_ON_TABLE_MATERIA("PANELA", "PRODUCTO_GRAL", *conn), "PAN002");
    addGeneral("PANXYZ");  // a key typed by hand does not stop the numbering
    EXPECT_EQ(dao.GET_PK_ON_TABLE_MATERIA("PANQUE", "PRODUCTO_GRAL", *conn), "PAN002");

    addGeneral("7UP001");
    EXPECT_EQ(dao.GET_PK_ON_TABLE_MATERIA("7UP LIMON", "PRODUCTO_GRAL", *conn), "7UP002");

    addGeneral("COC999");
    // When 999 is used up, the third letter gives way to a fourth digit: COC999 is followed by
    // CO1001.
    EXPECT_EQ(dao.GET_PK_ON_TABLE_MATERIA("COCA COLA", "PRODUCTO_GRAL", *conn), "CO1001");
    addGeneral("CO1001");
    EXPECT_EQ(dao.GET_PK_ON_TABLE_MATERIA("COCADA", "PRODUCTO_GRAL", *conn), "CO1002");
    addGeneral("CO1999");
    // After CO1999 there is no further range, so the call throws instead of handing out a key in
    // use. It also throws for names under three characters and for a table it does not accept,
    // such as USUARIOS.
    EXPECT_THROW(dao.GET_PK_ON_TABLE_MATERIA("COCO", "PRODUCTO_GRAL", *conn), AppError);
    EXPECT_THROW(dao.GET_PK_ON_TABLE_MATERIA("AB", "PRODUCTO_GRAL", *conn), AppError);
    EXPECT_THROW(dao.GET_PK_ON_TABLE_MATERIA("PAN", "USUARIOS", *conn), AppError);
}

TEST_F(ProductDaoTest, PriceUpdates)
{
    db->add({"PRE001", "6600001", "PRECIO UNO", 1, 10, 11, 12});
    db->add({"PRE002", "6600002", "PRECIO DOS", 1, 20, 21, 22});

    // Each row holds barcode, sale price, purchase price and result. The first and last rows are
    // valid and must be missing from the returned list.
    const QList<TpventaBEAN> rows = {
        {"6600001", "15.5", "9", ""}, {"NOEXISTE", "3", "0", ""},   {"6600002", "abc", "0", ""},
        {"6600002", "0", "0", ""},  // neither price above 0: no statement
        {"6600002", "-4", "", ""},    {"6600002", "1e308", "", ""}, {"6600002", "8", "ocho", ""},
        {"6600002", "8", "-8", ""},   {"6600002", "0", "7", ""},  // the purchase price alone
    };
    // Refused rows come back in input order with the reason in result_trx. One bad row does not
    // stop the rest, since the last one is still saved.
    const auto rejected = TprodDao::update_precios_from_list(&rows, *conn, nullptr);
    ASSERT_TRUE(rejected.has_value());
    QStringList results;
    for (const TpventaBEAN& r : *rejected)
        results << r.CB + " " + r.PRECIO_VENTA + " " + r.result_trx;
    EXPECT_EQ(results, QStringList({
                           "NOEXISTE 3 ERROR",
                           QString::fromUtf8("6600002 abc 'abc' no es un valor de punto flotante válido"),
                           "6600002 0 SIN PRECIO MAYOR A 0 QUE GUARDAR",
                           "6600002 -4 PRECIO < 0",
                           "6600002 1e308 PRECIO MAYOR A 1000000000",
                           QString::fromUtf8("6600002 8 'ocho' no es un valor de punto flotante válido"),
                           "6600002 8 PRECIO DE COMPRA < 0",
                       }));
    EXPECT_FALSE(TprodDao::update_precios_from_list(nullptr, *conn, nullptr).has_value());
    auto row = TprodDao::GET_ONLY_PROD_BY_CB_TO_MAP(*conn, "6600001");
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->value("P_V_MOST"), "15.5");
    EXPECT_EQ(row->value("P_COMPRA"), "9");
    row = TprodDao::GET_ONLY_PROD_BY_CB_TO_MAP(*conn, "6600002");
    EXPECT_EQ(row->value("P_V_MOST"), "20");  // no refused row changed it
    EXPECT_EQ(row->value("P_COMPRA"), "7");
    EXPECT_FALSE(TprodDao::update_precio_venta_by_CB("6600002", 0, 0, *conn));

    TOBJ_INV_PEPS p;
    p.PK_MATERIAL = "PRE002";
    p.CB = "6600002";
    p.P_VENTA1 = 30;
    p.P_VENTA2 = 31;
    p.P_VENTA3 = 32;
    // The three flags choose which prices are written. The second is false, so the credit price
    // stays at 21 although P_VENTA2 holds 31.
    EXPECT_EQ(TprodDao::UPDATE_PRECIOS_VENTA(*conn, {p}, true, false, true, 1), "");
    row = TprodDao::GET_ONLY_PROD_BY_CB_TO_MAP(*conn, "6600002");
    EXPECT_EQ(row->value("P_V_MOST"), "30");
    EXPECT_EQ(row->value("P_V_CRED"), "21");
    EXPECT_EQ(row->value("P_V_ESP"), "32");
    EXPECT_FALSE(TprodDao::GET_ONLY_PROD_BY_CB_TO_MAP(*conn, "NOEXISTE").has_value());
    EXPECT_FALSE(TprodDao::LIST_PROD_DETALLE_FROM_PRODGRAL("NOEXIS", *conn).has_value());
    EXPECT_EQ(TprodDao::GET_PRODUCTO_FC_1_BY_ID("PRE002", *conn)->value("P_V_MOST"), "30");
    EXPECT_TRUE(TprodDao::EXIST_PRODUCTOS_ACTIVOS_BY_ID("PRE002", *conn));
}

}  // namespace
