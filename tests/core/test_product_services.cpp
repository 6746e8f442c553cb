/*
 * Runs the services that write sales, stock movements and cost layers, then reads the tables back
 * with plain SQL. Each test builds its own database with one committed product, ACE001 with
 * barcode 750100. Services and checks share one connection, so the checks also see rows that are
 * not committed yet.
 */
#include "core/base/TCON_DB.h"
#include "core/records/TMATERIA.h"
#include "core/rules/TPRODUCTOSERVICE.h"
#include "core/rules/TSALALMDAO.h"
#include "einvoice_admin/records/TPLANTILLA_DETBEAN.h"
#include "inventory/data/TMOV_DIRECTOS.h"
#include "inventory/rules/TINV_PEPS.h"
#include "test_product_fixture.h"
#include <gtest/gtest.h>

namespace {

// Returns the first column of the first row. No rows gives 0, so a missing row and a stored zero
// look the same to the caller.
double scalar(TCON_DB& c, const QString& sql, const QVariantMap& params = {})
{
    db::Query q;
    c.SET_PROPERTIES(q);
    q.setSQL(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.bind(it.key(), it.value());
    q.open();
    return q.eof() ? 0 : q.field(0).asDouble();
}

// A step of 0 reads the generator without advancing it. Firebird does not undo generator steps on
// rollback, so a folio taken by a failed call would show here.
int currentExitFolio(TCON_DB& c) { return int(scalar(c, "SELECT GEN_ID(FOLIO_SALIDA, 0) FROM RDB$DATABASE")); }

class ProductServicesTest : public ::testing::Test {
protected:
    // Must come before conn, which is opened from it, and is destroyed after conn for the same
    // reason.
    ProductDb db{"product_services"};
    std::unique_ptr<TCON_DB> conn = db.connect();
    TMapString data{{"IVA", "0.16"}, {"ID_ALMACEN", "ALM1"}, {"LOGIN", "CAJERO"}};

    void SetUp() override
    {
        // Fields not named keep their defaults, so this is a base presentation with factor 1 and
        // VAT of 16.
        db.add({.material = "ACE001", .cb = "750100", .nombre = "ACEITE 1L", .mostrador = 50});
    }
};

TEST_F(ProductServicesTest, TemplateLineWritesPreSaleAndLineWithoutTaxes)
{
    const TPLANTILLA_DETBEAN line{"750100", 3, 116};
    const QDateTime when(QDate(2026, 3, 4), QTime(10, 30));
    QString result;
    // The returned folio is the key to both records: FOLIO in SAL_PROD and ID_PREVENTA in
    // PREVENTA.
    const int folio = TPRODUCTOSERVICE::find_productoEinsertSalam(7, when, "750100", line, data, *conn, result);
    ASSERT_EQ(result, "OK");
    ASSERT_GT(folio, 0);

    db::Query q;
    conn->SET_PROPERTIES(q);
    q.setSQL("SELECT * FROM SAL_PROD WHERE FOLIO=:F");
    q.bind("F", folio);
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    // PRECIOV keeps the price with tax, while P_VENTA holds it without: 116 / 1.16 = 100, using
    // the IVA setting of 0.16.
    EXPECT_DOUBLE_EQ(q.field("PRECIOV").asDouble(), 116);
    EXPECT_DOUBLE_EQ(q.field("P_VENTA").asDouble(), 100);
    EXPECT_EQ(q.field("ID_CAJA").asInt(), 1);
    // Despite its name, this column holds the number of the line. The day of sale is in
    // FECHA_VENTA, where the time of 10:30 is dropped.
    EXPECT_EQ(q.field("FECHA").asInt(), 1);
    EXPECT_DOUBLE_EQ(q.field("KGS").asDouble(), 3);
    EXPECT_EQ(q.field("ALMACEN").asString(), "ALM1");
    EXPECT_EQ(q.field("FECHA_VENTA").asDateTime(), QDateTime(when.date(), QTime(0, 0)));
    EXPECT_DOUBLE_EQ(q.field("IMPORTE_DESC_UNI").asDouble(), 0);

    // The query is closed before it receives new SQL and a new parameter.
    q.close();
    q.setSQL("SELECT * FROM PREVENTA WHERE ID_PREVENTA=:F");
    q.bind("F", folio);
    q.open();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.field("TIPO_MOV").asInt(), 1);
    EXPECT_EQ(q.field("STATUS").asInt(), 0);
    EXPECT_EQ(q.field("SERIE").asString(), "0");
    EXPECT_EQ(q.field("USUARIO").asString(), "CAJERO");
    EXPECT_EQ(q.field("ID_CLIENTE").asInt(), 7);
}

TEST_F(ProductServicesTest, UnknownBarcodeOrMissingSettingTakesNoFolioAndWritesNothing)
{
    const int before = currentExitFolio(*conn);
    struct Case {
        QString barcode;
        TMapString settings;
        QString message;
    };
    // The first case has complete settings and an unknown barcode. The other two have a known
    // barcode but lack one setting, whose name must appear in the message.
    const Case cases[] = {
        {"999999", data, "Error: NO EXISTE PRODUCTO CB:999999"},
        {"750100", {{"ID_ALMACEN", "ALM1"}}, "IVA"},
        {"750100", {{"IVA", "0.16"}}, "ID_ALMACEN"},
    };
    for (const Case& c : cases) {
        QString result;
        EXPECT_EQ(TPRODUCTOSERVICE::find_productoEinsertSalam(1, QDateTime::currentDateTime(), c.barcode,
                                                              {c.barcode, 1, 10}, c.settings, *conn, result),
                  0);
        EXPECT_TRUE(result.contains(c.message)) << result.toStdString();
    }
    // An unchanged folio shows that the barcode and the settings are checked before a number is
    // taken, so failed calls leave no gaps in the numbering.
    EXPECT_EQ(currentExitFolio(*conn), before);
    EXPECT_EQ(scalar(*conn, "SELECT COUNT(*) FROM SAL_PROD"), 0);
    EXPECT_EQ(scalar(*conn, "SELECT COUNT(*) FROM PREVENTA"), 0);
}

TEST_F(ProductServicesTest, ExitLinePriceTypeAndPromotion)
{
    TMATERIA p;
    p.INS_MAT("ALM1", "", "ACE001", "ACEITE", "", "PZA", "750100", "16", 105, 116, 110, 50, 0, 0, 1, 1, 1, 0, 0, 0,
              10, false, "", "");
    // Set by hand to two decimals so the stored values can be compared exactly; 105 / 1.16 would
    // give 90.517...
    p.PU1 = 100;
    p.PU2 = 90.52;
    p.PU3 = 94.83;
    struct Case {
        int tipo;
        bool promo;
        double precioV, pVenta, importeDesc, porcDesc;
    };
    // Type 0 takes PRECIO1 with PU1 and type 1 takes PRECIO2 with PU2. Type 7 is unknown and still
    // writes a line, with prices of 0. A promotion leaves the price alone and stores the discount
    // beside it: 10 percent of 116 is 11.6.
    const Case cases[] = {
        {0, false, 116, 100, 0, 0},
        {1, false, 105, 90.52, 0, 0},
        {0, true, 116, 100, 11.6, 10},
        {7, false, 0, 0, 0, 0},
    };
    int line = 0;
    for (const Case& c : cases) {
        p.APPLY_PROMO = c.promo;
        // Each case gets its own line number, which the query below uses to find its row under the
        // shared folio 900.
        TSALALMDAO::ins_salidaDAO(QDateTime::currentDateTime(), p, 900, ++line, 1, c.tipo, *conn);
        db::Query q;
        conn->SET_PROPERTIES(q);
        q.setSQL("SELECT * FROM SAL_PROD WHERE FOLIO=900 AND ID_CAJA=:L");
        q.bind("L", line);
        q.open();
        ASSERT_FALSE(q.eof()) << c.tipo;
        EXPECT_DOUBLE_EQ(q.field("PRECIOV").asDouble(), c.precioV) << c.tipo;
        EXPECT_DOUBLE_EQ(q.field("P_VENTA").asDouble(), c.pVenta) << c.tipo;
        EXPECT_NEAR(q.field("IMPORTE_DESC_UNI").asDouble(), c.importeDesc, 1e-9) << c.tipo;
        EXPECT_DOUBLE_EQ(q.field("PORC_DESC_UNI").asDouble(), c.porcDesc) << c.tipo;
        EXPECT_EQ(q.field("FECHA").asInt(), line);
    }
    // Without a warehouse the line is skipped without an exception.
    p.CVE_ALM.clear();
    TSALALMDAO::ins_salidaDAO(QDateTime::currentDateTime(), p, 901, 1, 1, 0, *conn);
    EXPECT_EQ(scalar(*conn, "SELECT COUNT(*) FROM SAL_PROD WHERE FOLIO=901"), 0);
}

// Records one movement twice, as stock and as a cost layer, so that both start out equal. Status 2
// is an entry and 22 an exit, and the cost passed is per unit. A failed ASSERT leaves only this
// helper, and the calling test goes on.
void postWithLayer(TCON_DB& conn, const QString& material, int status, double quantity, double cost)
{
    TMOV_DIRECTOS mov;
    mov.VCIA = 1;
    mov.VALMACEN = "ALM1";
    mov.VALM_MOV = "ALM1";
    mov.VMAT = material;
    mov.VFECHA = QDateTime::currentDateTime();
    mov.VSTATUS = status;
    mov.VCANTIDAD = quantity;
    mov.VFAC_CONV = 1;
    mov.VP_COMPRA = cost * quantity;
    mov.VVALE = "T1";
    mov.VCAM_OR = "0";
    mov.VCAM_DEST = "0";
    mov.INS_ALMACEN(conn.DB_.get(), conn.DBT_.get());
    TOBJ_INV_PEPS row;
    row.FECHA = QDateTime::currentDateTime();
    row.VCIA = 1;
    row.PK_ALMACEN = row.PK_ALM_MOV = "ALM1";
    row.PK_MATERIAL = material;
    row.C_TIPO_MOV = status;
    row.PK_VALE = "T1";
    row.C_CAN = quantity;
    row.FAC_CONV = 1;
    row.P_COMPRA = cost * quantity;
    row.C_VCO = row.C_VCD = "0";
    TINV_PEPS peps(&conn);
    ASSERT_EQ(peps.INSERT_PEPS({row}), "");
}

TEST_F(ProductServicesTest, MovedPresentationKeepsStockLedgerAndLayersOfBothKeys)
{
    db.add({.material = "ACE002", .cb = "750200", .nombre = "ACEITE 2L", .mostrador = 90});
    // ACE001 ends with 10 - 4 = 6 and ACE002 with 3, the figures expected after the change too.
    postWithLayer(*conn, "ACE001", 2, 10, 5);
    postWithLayer(*conn, "ACE001", 22, 4, 5);
    postWithLayer(*conn, "ACE002", 2, 3, 8);
    TCON_DB::COMMIT(conn.get(), false);

    // Moves barcode 750100 from ACE001 to ACE002. The stock does not travel with it: the old key
    // keeps its 6 units.
    TPRODUCTOSERVICE::CHANGE_IDMATERIA_TO_NEWIDMATERIA(true, "ACE002", "ACE001", "750100", *conn);
    TCON_DB::COMMIT(conn.get(), false);

    EXPECT_EQ(scalar(*conn, "SELECT COUNT(*) FROM MATERIA WHERE CB='750100' AND MATERIAL='ACE002'"), 1);
    for (const auto& [material, expected] : {std::pair{QString("ACE001"), 6.0}, {QString("ACE002"), 3.0}}) {
        const QVariantMap key{{"M", material}};
        const double stock =
            scalar(*conn, "SELECT COALESCE(SUM(FINAL),0) FROM EXISTENCIA WHERE CIA=1 AND MATERIAL=:M", key);
        // Statuses below 20 add and the others subtract, so the sum of the movements must match
        // the stored stock.
        const double ledger = scalar(
            *conn, "SELECT COALESCE(SUM(IIF(STATUS<20,CANTIDAD,-CANTIDAD)),0) FROM MOVALM WHERE MATERIAL=:M", key);
        const double layers = scalar(
            *conn, "SELECT COALESCE(SUM(CANTIDAD_ENT-CANTIDAD_SAL),0) FROM DET_INV_PEPS WHERE PRODUCTO=:M", key);
        EXPECT_DOUBLE_EQ(stock, expected) << material.toStdString();
        EXPECT_DOUBLE_EQ(ledger, expected) << material.toStdString();
        EXPECT_DOUBLE_EQ(layers, expected) << material.toStdString();
    }
    // The history rebuild alone leaves the stock as it was.
    TPRODUCTOSERVICE::FIX_HISTORY("ACE002", "750100", *conn);
    EXPECT_DOUBLE_EQ(scalar(*conn, "SELECT SUM(FINAL) FROM EXISTENCIA WHERE MATERIAL='ACE002'"), 3);
}

}  // namespace
