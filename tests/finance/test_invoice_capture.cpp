/*
 * Drives InvoiceCapture through the life of a supplier's invoice: open it with continuar, add
 * lines by barcode, price them, then save in part or whole, or cancel. Lines stay in the capture's
 * open transaction until a save commits them, and the header passed in is updated with the folio
 * and dates stored. The fixture checks results with separate committed reads, where an unsaved
 * line counts as absent. A whole save writes the payable, its charge and the stock entries
 * together and posts cost layers afterwards. The last fixture repeats the setup on a server whose
 * connections it cuts.
 */
#include "core/base/TCON_DB.h"
#include "finance/data/TCOMPRA_DAO.h"
#include "finance/data/TCTAXPAG.h"
#include "finance/rules/InvoiceCapture.h"
#include "inventory/rules/TINV_PEPS.h"
#include "platform/db/DbError.h"
#include "support/PrintTo.h"
#include "support/TestDb.h"
#include "support/TestErrors.h"
#include "support/TestServer.h"
#include "support/TestSql.h"
#include <gtest/gtest.h>

namespace {

const QDateTime RECEPCION(QDate(2026, 3, 10), QTime(9, 0));
// The trailing space belongs to the prefix: the reason is joined straight after it. The rate,
// margin and already-captured errors come without it.
const QString NOT_SAVED = "ERROR INESPERADO, NO SE GUARDARON LOS DATOS. ";

// A company with suppliers P1 (national currency) and P2 (dollars, currency 2) and three
// products with 16 % VAT: P1 under barcode 7501001, P2 and P3 under 7502001 and 7502002.
// Each capture opens its own two connections, so everything here is committed first.
class InvoiceCaptureTest : public ::testing::Test {
protected:
    // SetUp takes its database from here, so a derived fixture can put the same company on another
    // server by overriding this alone.
    virtual QString freshDatabase() { return TestDb::freshCopy("invoice_capture"); }

    void SetUp() override
    {
        path = freshDatabase();
        run("INSERT INTO PROVEEDOR (CVE_PROV, CIA, NOMBRE, RFC, MONEDA) VALUES ('P1', 1, 'LACTEOS DEL NORTE', "
            "'LNO010101AAA', 0)");
        run("INSERT INTO PROVEEDOR (CVE_PROV, CIA, NOMBRE, RFC, MONEDA) VALUES ('P2', 1, 'IMPORTADORA PACIFICO', "
            "'IPA010101AAA', 2)");
        run("INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION) VALUES (2, 'DOLAR')");
        // Its RFC equals the RFC_CIA of the session in capture(), which is how a saved purchase
        // comes to hold IDSOCIO 7.
        run("INSERT INTO SOCIO (IDSOCIO, RFC, NOMBRE) VALUES (7, 'EKU9003173C9', 'DEMOSTRACION')");
        product("P1", "7501001", "LECHE LITRO", 200);
        product("P2", "7502001", "AZUCAR KG", 200);
        product("P3", "7502002", "AZUCAR 2 KG", 200);
    }
    void TearDown() override { TINV_PEPS::beforePendingCommit = nullptr; }

    void run(const QString& sql, const QVariantMap& params = {}) { execCommitted(path, sql, params); }
    QVariant committed(const QString& sql, const QVariantMap& params = {}) { return readCommitted(path, sql, params); }
    int committedCount(const QString& sql) { return committed(sql).toInt(); }

    void product(const QString& material, const QString& cb, const QString& nombre, double precioVenta)
    {
        run("INSERT INTO PRODUCTO_GRAL (CIA, MATERIAL, NOMBRE) VALUES (1, :M, :N)", {{"M", material}, {"N", nombre}});
        // One unit with conversion factor 1, 16 % VAT and no IEPS, so the amounts below follow
        // from price and VAT alone. The price of 200 leaves ample margin over a cost of 104.4.
        run("INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD, P_V_MOST, IVA, PORC_IVA, IEPS, "
            "STATUS) VALUES (1, :M, :CB, :N, 1, 1, :P, '1', 16, '0', 1)",
            {{"M", material}, {"CB", cb}, {"N", nombre}, {"P", precioVenta}});
    }

    // Builds a capture as a workstation holds it. The connection maker and the answerer both keep
    // the fixture's this, so a capture must not outlive the test. The module COMPRAS and the CN
    // value CAJA1 reappear in the error log as MODULO and PVENTA.
    std::unique_ptr<InvoiceCapture> capture()
    {
        InvoiceCapture::Session session{1, 3, "COMPRAS", "ALM1", {{"RFC_CIA", "EKU9003173C9"}, {"CN", "CAJA1"}}};
        return std::make_unique<InvoiceCapture>(
            [this] { return std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE); }, session,
            [this](const QString& question) {
                // Each question is recorded and answered yes unless the test put its exact text in
                // refused.
                questions << question;
                return !refused.contains(question);
            });
    }

    static InvoiceCapture::Header header(const QString& factura, const QString& proveedor = "P1")
    {
        // Holds no folio: continuar proposes one or brings the one stored. The invoice date equals
        // the reception and the due date is 30 days later, 2026-04-09, which lets the reopening
        // test tell stored dates from typed ones.
        InvoiceCapture::Header h;
        h.proveedor = proveedor;
        h.factura = factura;
        h.serie = "A";
        h.recepcion = RECEPCION;
        h.fechaFactura = RECEPCION.date();
        h.vencimiento = RECEPCION.date().addDays(30);
        h.almacen = "ALM1";
        h.tipoPago = 1;
        return h;
    }

    // A line as the grid edits it: the typed values, priced, written back into the capture's
    // open transaction keyed on the line.
    static void setLine(InvoiceCapture& c, int ctrl, const QVariantMap& typed, bool withoutTaxes = true)
    {
        db::Query q;
        c.openLines(q);
        QVariantMap row;
        // Stops at the first row with this CTRL. Names are taken in upper case because the update
        // below looks them up that way.
        for (; !q.eof() && row.isEmpty(); q.next())
            if (q.field("CTRL").asInt() == ctrl)
                for (int i = 0; i < q.fieldCount(); ++i)
                    row[q.fieldName(i).toUpper()] = q.field(i).value();
        q.close();
        ASSERT_FALSE(row.isEmpty()) << ctrl;
        // Later inserts replace equal keys, so the order matters: typed values cover the stored
        // ones, and the computed prices cover both.
        row.insert(typed);
        row.insert(c.priceLine(row, withoutTaxes));
        QVariantMap params{{"CTRL", ctrl}, {"PROV", row.value("PROV")}, {"FAC", row.value("FACTURA")}};
        QStringList sets;
        for (const char* f : {"CANTIDAD", "PRECIO", "PRECIO_SD", "IMPORTE_DESC_UNI", "PRECIOSINIVA", "TOTAL_IVA",
                              "TOTAL_IEPS", "PORC_IEPS", "TOTAL", "PRECIO_COMPRA_NETO"}) {
            sets << QString("%1=:%1").arg(f);
            params[f] = row.value(f);
        }
        // Has to run on the capture's own purchase connection: from another one the uncommitted
        // line could not be seen, and the capture would not total the new price.
        execSql(c.purchaseConnection(),
                "UPDATE DET_COMPRA SET " + sets.join(',')
                    + " WHERE CIA=1 AND PROV=:PROV AND FACTURA=:FAC AND CTRL=:CTRL",
                params);
    }

    // A capture of invoice factura with one line per barcode, each 1 × 104.4 (100 less 10
    // plus 16 % VAT).
    std::unique_ptr<InvoiceCapture> captured(const QString& factura, const QStringList& barcodes,
                                             InvoiceCapture::Header& h)
    {
        auto c = capture();
        h = header(factura);
        c->continuar(h);
        for (int i = 0; i < barcodes.size(); ++i) {
            EXPECT_EQ(c->addByBarcode(barcodes[i]), "");
            // Lines are numbered from 1 in the order they are added, hence i + 1 for barcode i.
            // This holds for a capture that starts empty.
            setLine(*c, i + 1, {{"CANTIDAD", 1}, {"PRECIO_SD", 100}, {"IMPORTE_DESC_UNI", 10}});
        }
        return c;
    }

    QString path;
    QStringList questions;
    QStringList refused;
};

TEST_F(InvoiceCaptureTest, ContinuarProposesTheNextFolioAndTwoWorkstationsSavingTakeTwoFolios)
{
    run("INSERT INTO DEUDAS (CIA, ID_PROV, FACTURA, STATUS, SERIE, FOLIO_ENTRADA) VALUES (1, 'P1', 'OLD', 0, 'A', 41)");
    InvoiceCapture::Header h1, h2;
    auto first = captured("F-1", {"7501001"}, h1);
    auto second = captured("F-2", {"7501001"}, h2);
    // Both captures find 41 as the highest folio and propose 42, because proposing reserves
    // nothing. The save assigns the folio and writes it back: second saves first and keeps 42, so
    // first moves to 43.
    EXPECT_EQ(h1.folio, "42");
    EXPECT_EQ(h2.folio, "42");

    EXPECT_TRUE(second->save(h2).saved);
    EXPECT_TRUE(first->save(h1).saved);
    EXPECT_EQ(h2.folio, "42");
    EXPECT_EQ(h1.folio, "43");
    EXPECT_EQ(committed("SELECT FOLIO_ENTRADA FROM DEUDAS WHERE FACTURA='F-2'").toInt(), 42);
    EXPECT_EQ(committed("SELECT FOLIO_ENTRADA FROM DEUDAS WHERE FACTURA='F-1'").toInt(), 43);
}

// A save that rolled back stored no folio: the capture saved again keeps it, so no folio is lost,
// unless a purchase numbered some other way (by the highest folio stored) took it meanwhile;
// then it takes the next one instead of colliding with that purchase at every try.
TEST_F(InvoiceCaptureTest, ASaveThatRolledBackKeepsItsFolioUnlessAPurchaseStoredItMeanwhile)
{
    run("INSERT INTO DEUDAS (CIA, ID_PROV, FACTURA, STATUS, SERIE, FOLIO_ENTRADA) VALUES (1, 'P1', 'OLD', 0, 'A', 41)");
    // F-1 fails with 42 and is stored with 42. F-2 then fails with 43, the purchase WEB-1 takes 43
    // in series A meanwhile, and F-2 ends with 44.
    const struct {
        const char* factura;
        bool downloadedMeanwhile;
        int failedFolio;  // the folio its failed save took
        int folio;        // the folio it is stored with
    } cases[] = {{"F-1", false, 42, 42}, {"F-2", true, 43, 44}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.factura);
        InvoiceCapture::Header h;
        auto capture = captured(c.factura, {"7501001"}, h);
        // The same invoice stored under another series makes the save roll back after its folio.
        run("INSERT INTO DEUDAS (CIA, ID_PROV, FACTURA, STATUS, SERIE, FOLIO_ENTRADA) VALUES (1, 'P1', :F, 0, 'B', 1)",
            {{"F", c.factura}});
        EXPECT_TRUE(errorOf([&] { capture->save(h); }).startsWith(NOT_SAVED)) << "the save must fail first";
        run("DELETE FROM DEUDAS WHERE SERIE='B'");
        if (c.downloadedMeanwhile)
            run("INSERT INTO DEUDAS (CIA, ID_PROV, FACTURA, STATUS, SERIE, FOLIO_ENTRADA) VALUES (1, 'P2', 'WEB-1', 0, "
                "'A', :FOL)",
                {{"FOL", c.failedFolio}});

        // The rolled-back save took its lines with it: they are captured again.
        ASSERT_EQ(capture->addByBarcode("7501001"), "");
        setLine(*capture, 1, {{"CANTIDAD", 1}, {"PRECIO_SD", 100}, {"IMPORTE_DESC_UNI", 10}});
        EXPECT_TRUE(capture->save(h).saved);
        EXPECT_EQ(h.folio, QString::number(c.folio));
        EXPECT_EQ(committed("SELECT FOLIO_ENTRADA FROM DEUDAS WHERE FACTURA=:F", {{"F", c.factura}}).toInt(), c.folio);
    }
}

// A workstation that numbers purchases by the highest folio stored (an earlier build) takes the
// folio the counter just gave a save: the save takes the counter's next. When it takes every
// folio tried, the save stops in Spanish and keeps its lines, and the next save stores them.
TEST_F(InvoiceCaptureTest, AnEntryFolioAnotherWorkstationTookIsGivenUpForTheCountersNext)
{
    run("INSERT INTO DEUDAS (CIA, ID_PROV, FACTURA, STATUS, SERIE, FOLIO_ENTRADA) VALUES (1, 'P1', 'OLD', 0, 'A', 41)");
    // Lets the other workstation take one folio: V-42 is stored with 42 as the save gets that
    // number, and the save moves on to 43.
    olderBuildTakesEntryFolios(path, 1);
    InvoiceCapture::Header h1, h2;
    auto first = captured("F-1", {"7501001"}, h1);
    EXPECT_TRUE(first->save(h1).saved);
    EXPECT_EQ(h1.folio, "43");
    EXPECT_EQ(committed("SELECT FOLIO_ENTRADA FROM DEUDAS WHERE FACTURA='F-1'").toInt(), 43);
    EXPECT_EQ(committed("SELECT FOLIO_ENTRADA FROM DEUDAS WHERE FACTURA='V-42'").toInt(), 42);

    // With 99 still to take, each folio tried is lost. The counter stood at 43, so the tries run
    // 44, 45, 46, 47 and 48, and the fifth ends the save with the message for 48.
    run("UPDATE FOLIOS_VIEJA SET QUEDAN = 99");
    auto second = captured("F-2", {"7501001", "7502001"}, h2);
    EXPECT_EQ(errorOf([&] { second->save(h2); }),
              NOT_SAVED + "EL FOLIO DE ENTRADA 48 DE LA SERIE A YA ESTA EN OTRA COMPRA; INTENTE DE NUEVO");
    // Failing on the folio stores nothing, yet the lines stay in the capture, unlike the rollback
    // of the test before, where they had to be added again.
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM DEUDAS WHERE FACTURA='F-2'"), 0);
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM MOVALM WHERE VALE='F-2'"), 0);

    run("UPDATE FOLIOS_VIEJA SET QUEDAN = 0");
    EXPECT_TRUE(second->save(h2).saved);
    // 48 was used up by the last failed try, so the counter gives 49.
    EXPECT_EQ(h2.folio, "49");
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM DEUDAS WHERE FACTURA='F-2' AND FOLIO_ENTRADA=49"), 1);
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM DET_COMPRA WHERE FACTURA='F-2' AND CANTIDAD=1"), 2);
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM MOVALM WHERE VALE='F-2' AND STATUS=6"), 2);
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM CARTERA_PROV WHERE FOLIO='F-2'"), 1);
}

TEST_F(InvoiceCaptureTest, ABarcodePrefixAddsItsOneProductAndNeverAnAmbiguousOrUnknownOne)
{
    auto c = capture();
    InvoiceCapture::Header h = header("F-1");
    c->continuar(h);
    EXPECT_EQ(c->addByBarcode("75010"), "");
    // 75020 begins both 7502001 and 7502002, so it is refused, while 75010 fits one product. A
    // code that fits none, like 999, adds no line and gives no message.
    EXPECT_EQ(c->addByBarcode("75020"), "ERROR: EXISTEN MAS DE UN PRODUCTO CON EL MISMO COD BAR");
    EXPECT_EQ(c->addByBarcode("999"), "");
    EXPECT_EQ(c->addByBarcode("7502002"), "");

    db::Query q;
    c->openLines(q);
    QStringList lines;
    for (; !q.eof(); q.next())
        lines << QString("%1 %2 %3 %4")
                     .arg(q.field("CTRL").asInt())
                     .arg(q.field("PROD").asString().trimmed())
                     .arg(q.field("CANTIDAD").asDouble())
                     .arg(q.field("PRECIO").asDouble());
    // P3 gets CTRL 2: neither the ambiguous nor the unknown code used up a number. A new line
    // starts with quantity and price at 0 until it is edited.
    EXPECT_EQ(lines, QStringList({"1 P1 0 0", "2 P3 0 0"}));
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM DET_COMPRA"), 0);
}

TEST_F(InvoiceCaptureTest, PricesTypedWithoutTaxesGetTheirTaxesAndPricesTypedWithTaxesAreSplitAsTyped)
{
    auto c = capture();
    const QVariantMap product{{"IVAMAT", "1"}, {"PORCIVAMAT", 16}, {"IEPSMAT", "0"},
                              {"IVA", "1"},    {"IEPS", "0"},      {"CANTIDAD", 2}};
    QVariantMap without = product;
    without.insert({{"PRECIO_SD", 100}, {"IMPORTE_DESC_UNI", 10}});
    // 100 less 10 is 90, 16 % of it is 14.4, and the two give a PRECIO of 104.4; TOTAL multiplies
    // by the quantity, 2 × 104.4 = 208.8. PRECIO_SD keeps the price before the discount.
    const QVariantMap net = c->priceLine(without, true);
    EXPECT_DOUBLE_EQ(net.value("PRECIO").toDouble(), 104.4);
    EXPECT_DOUBLE_EQ(net.value("PRECIOSINIVA").toDouble(), 90);
    EXPECT_DOUBLE_EQ(net.value("TOTAL_IVA").toDouble(), 14.4);
    EXPECT_DOUBLE_EQ(net.value("PRECIO_SD").toDouble(), 100);
    EXPECT_DOUBLE_EQ(net.value("PRECIO_COMPRA_NETO").toDouble(), 90);
    EXPECT_DOUBLE_EQ(net.value("TOTAL").toDouble(), 208.8);

    QVariantMap with = product;
    with.insert("PRECIO", 116.04);
    // 116.04 / 1.16 is 100.034483 at six decimals, and the tax is the remainder, 16.005517.
    // Computing the tax apart from the rounded base could leave the parts a little off the price
    // typed, so the sum is checked as well.
    const QVariantMap gross = c->priceLine(with, false);
    EXPECT_DOUBLE_EQ(gross.value("PRECIO").toDouble(), 116.04);
    EXPECT_DOUBLE_EQ(gross.value("PRECIOSINIVA").toDouble(), 100.034483);
    EXPECT_DOUBLE_EQ(gross.value("TOTAL_IVA").toDouble(), 16.005517);
    EXPECT_NEAR(gross.value("PRECIOSINIVA").toDouble() + gross.value("TOTAL_IVA").toDouble()
                    + gross.value("TOTAL_IEPS").toDouble(),
                116.04, 1e-9);

    // A quantity or price that is not a number counts 0 and is set to 0 in the line.
    QVariantMap bad = product;
    bad.insert({{"CANTIDAD", "dos"}, {"PRECIO_SD", "x"}});
    const QVariantMap zero = c->priceLine(bad, true);
    EXPECT_EQ(zero.value("CANTIDAD"), QVariant(0.0));
    EXPECT_DOUBLE_EQ(zero.value("PRECIO").toDouble(), 0);
    EXPECT_DOUBLE_EQ(zero.value("TOTAL").toDouble(), 0);
}

TEST_F(InvoiceCaptureTest, APartialSaveCommitsHeaderAndLinesOnlyAndContinuarReopensThem)
{
    InvoiceCapture::Header h;
    auto c = captured("F-1", {"7501001", "7502001"}, h);
    h.fechaFactura = QDate(2026, 3, 8);
    h.vencimiento = QDate(2026, 5, 1);
    EXPECT_EQ(c->partialSave(h), "Guardado parcial exitoso ");
    EXPECT_EQ(h.folio, "1");
    // STATUS 10 marks the purchase as unfinished, and TOTAL stays 0 although its two lines are
    // worth 208.8, because the amounts are written by the whole save.
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM DEUDAS WHERE FACTURA='F-1' AND STATUS=10 AND TOTAL=0 AND "
                             "SERIE='A' AND FOLIO_ENTRADA=1 AND IDSOCIO=7 AND FECHA_FAC='2026-03-08'"),
              1);
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM DET_COMPRA WHERE FACTURA='F-1'"), 2);
    for (const char* table : {"CARTERA_PROV", "PAGOS_COMPRAS", "MOVALM", "DET_INV_PEPS"})
        EXPECT_EQ(committedCount(QString("SELECT COUNT(*) FROM ") + table), 0) << table;
    c->close();

    auto again = capture();
    // A fresh header carries 2026-03-10 and 2026-04-09. The stored 2026-03-08 and 2026-05-01 must
    // replace them, which shows that reopening reads the purchase instead of keeping what was
    // typed.
    InvoiceCapture::Header reopened = header("F-1");
    const InvoiceCapture::Opened opened = again->continuar(reopened);
    EXPECT_EQ(opened.status, 10);
    EXPECT_EQ(opened.message, "");
    EXPECT_TRUE(again->editable());
    EXPECT_EQ(reopened.folio, "1");
    EXPECT_EQ(reopened.fechaFactura, QDate(2026, 3, 8));
    EXPECT_EQ(reopened.vencimiento, QDate(2026, 5, 1));
    EXPECT_EQ(reopened.recepcion, RECEPCION);
    EXPECT_DOUBLE_EQ(again->totals().total, 208.8);
    again->close();

    // By its series and entry folio.
    auto byFolio = capture();
    InvoiceCapture::Header folio;
    // With porFolio set, series and entry folio find the purchase, and supplier and invoice, left
    // empty here, are filled in. After the unknown folio 9 the same capture and header can be
    // tried again.
    folio.porFolio = true;
    folio.serie = "A";
    folio.folio = "9";
    EXPECT_EQ(errorOf([&] { byFolio->continuar(folio); }), "Error NO EXISTEN REGISTROS DEL FOLIO DE ENTRADA 9");
    folio.folio = "1";
    EXPECT_EQ(byFolio->continuar(folio).status, 10);
    EXPECT_EQ(folio.proveedor, "P1");
    EXPECT_EQ(folio.factura, "F-1");
}

TEST_F(InvoiceCaptureTest, TheSaveWritesPayableChargeAndStockForTheCapturedSupplierAndEndsTheCapture)
{
    InvoiceCapture::Header h;
    auto c = captured("F-1", {"7501001", "7502001"}, h);
    // The supplier of the capture is the one "CONTINUAR" opened, whatever the box says now.
    h.proveedor = "P2";
    const InvoiceCapture::Saved saved = c->save(h);
    EXPECT_TRUE(saved.saved);
    EXPECT_EQ(saved.messages, QStringList({"Datos Guardados correctamente"}));
    EXPECT_TRUE(questions.contains("Estas seguro de gurdar los datos, y la configuracion del inventario?"));
    EXPECT_FALSE(c->capturing());

    // Sums of two equal lines: 2 × 90 is 180, 2 × 14.4 is 28.8, 2 × 10 is 20, and 180 + 28.8 is
    // 208.8. P1 is a supplier in national currency, so the rate is 1.
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM DEUDAS WHERE ID_PROV='P1' AND FACTURA='F-1' AND STATUS=0 AND "
                             "TOTAL=208.8 AND IMPORTE=180 AND IVA=28.8 AND DESCUENTO=20 AND FOLIO_ENTRADA=1 AND "
                             "TIPO_CAMBIO=1"),
              1);
    EXPECT_DOUBLE_EQ(committed("SELECT IMPORTE FROM CARTERA_PROV WHERE CVE_PROV='P1' AND FOLIO='F-1'").toDouble(),
                     208.80);
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM PAGOS_COMPRAS WHERE ID_PROV='P1' AND FACTURA='F-1' AND "
                             "TIPO_PAGO=20 AND TIPO_MOV=1 AND CONCEPTO='NUEVA FACTURA' AND IMPORTE=208.8"),
              1);
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM MOVALM WHERE STATUS=6 AND VALE='F-1' AND PROVEEDOR='P1' AND "
                             "OBSERV='ENTRADA X FACTURA' AND ((CTRL=1 AND MATERIAL='P1') OR (CTRL=2 AND "
                             "MATERIAL='P2'))"),
              2);
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM DET_INV_PEPS WHERE FACTURA='F-1' AND PROVEEDOR='P1'"), 2);
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM PEPS_PENDIENTE"), 0);
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM HIST_PCOMPRA"), 2);
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM DEUDAS WHERE ID_PROV='P2'"), 0);

    // The capture object is used again after its save. Opening the finished invoice gives status
    // 0, not editable, and save then refuses with the same message rather than storing it twice.
    InvoiceCapture::Header again = header("F-1");
    const InvoiceCapture::Opened opened = c->continuar(again);
    EXPECT_EQ(opened.status, 0);
    EXPECT_EQ(opened.message, "FACTURA YA CAPTURADA FAVOR DE VERIFICAR ");
    EXPECT_FALSE(c->editable());
    EXPECT_EQ(errorOf([&] { c->save(again); }), "FACTURA YA CAPTURADA FAVOR DE VERIFICAR ");
}

TEST_F(InvoiceCaptureTest, AZeroTotalStoresNothingAndWithoutInventoryNoStockIsEntered)
{
    auto c = capture();
    InvoiceCapture::Header h = header("F-0");
    c->continuar(h);
    // The line keeps quantity and price 0, which makes the total 0 and the save fail. The line is
    // undone too, so DET_COMPRA is checked with the other tables.
    c->addByBarcode("7501001");
    EXPECT_EQ(errorOf([&] { c->save(h); }), NOT_SAVED + "El Total es 0 ");
    for (const char* table : {"DEUDAS", "DET_COMPRA", "CARTERA_PROV", "PAGOS_COMPRAS", "MOVALM"})
        EXPECT_EQ(committedCount(QString("SELECT COUNT(*) FROM ") + table), 0) << table;

    InvoiceCapture::Header h2;
    auto noStock = captured("F-2", {"7501001"}, h2);
    // Without inventory the debt is still recorded, but there is no movement, layer, pending entry
    // or purchase price history: these four go together.
    h2.afectarInventario = false;
    EXPECT_TRUE(noStock->save(h2).saved);
    for (const char* table : {"DEUDAS", "CARTERA_PROV", "PAGOS_COMPRAS"})
        EXPECT_EQ(committedCount(QString("SELECT COUNT(*) FROM ") + table), 1) << table;
    for (const char* table : {"MOVALM", "DET_INV_PEPS", "PEPS_PENDIENTE", "HIST_PCOMPRA"})
        EXPECT_EQ(committedCount(QString("SELECT COUNT(*) FROM ") + table), 0) << table;
}

TEST_F(InvoiceCaptureTest, AForeignRateOfOneIsAskedAndATypedRateIsStoredForItsDay)
{
    auto c = capture();
    EXPECT_EQ(c->supplierCurrency("P2"), 2);
    EXPECT_EQ(c->supplierCurrency("P1"), 0);
    // No rate is stored for the currency yet, and 1 stands for that. It is also why a save in
    // dollars at 1 asks for confirmation.
    EXPECT_DOUBLE_EQ(c->rateFor(2, RECEPCION.date()), 1);

    InvoiceCapture::Header h = header("F-USD", "P2");
    h.moneda = 2;
    c->continuar(h);
    c->addByBarcode("7501001");
    setLine(*c, 1, {{"CANTIDAD", 1}, {"PRECIO_SD", 100}});
    const QString question = "¿Estas seguro del tipo de cambio?";
    // Stays refused until the end of the test, so the later save at 17.5 also shows that a rate
    // other than 1 does not raise this question.
    refused << question;
    EXPECT_EQ(errorOf([&] { c->save(h); }), "Se cancela proceso de salvar captura");
    EXPECT_TRUE(questions.contains(question));
    // A rate that is no number, or no price of the currency, values nothing.
    for (const char* rate : {"diez", "0", "-17.5"}) {
        h.tipoCambio = rate;
        EXPECT_EQ(errorOf([&] { c->save(h); }), "Error en el tipo de cambio, favor de verificar ... ") << rate;
        EXPECT_EQ(errorOf([&] { c->partialSave(h); }), "Error en el tipo de cambio, favor de verificar ... ") << rate;
    }
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM DEUDAS"), 0);

    // The same line is still in the capture after the refusals, so it is not captured again. The
    // rate is kept for that day: the next day gives 1 again.
    h.tipoCambio = "17.5";
    EXPECT_TRUE(c->save(h).saved);
    EXPECT_DOUBLE_EQ(committed("SELECT TIPO_CAMBIO FROM DEUDAS WHERE FACTURA='F-USD'").toDouble(), 17.5);
    EXPECT_DOUBLE_EQ(capture()->rateFor(2, RECEPCION.date()), 17.5);
    EXPECT_DOUBLE_EQ(capture()->rateFor(2, RECEPCION.date().addDays(1)), 1);
    // The stock entry is valued in the national currency.
    EXPECT_DOUBLE_EQ(committed("SELECT P_COMPRA FROM MOVALM WHERE VALE='F-USD'").toDouble(), 2030);
}

TEST_F(InvoiceCaptureTest, ACounterPriceUnderTheAllowedMarginStopsTheSave)
{
    run("INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES ('VALIDAR_PORCENTAJE_UTILIDAD', 'TFMATERIA', "
        "'30')");
    // Against a cost of 104.4, a price of 120 leaves 15.6, about 14.9 % of the cost and under the
    // 30 allowed. At 140 it is 35.6, about 34.1 %, and the save passes. P1 stays at 200 and is not
    // the one named.
    run("UPDATE MATERIA SET P_V_MOST=120 WHERE MATERIAL='P2'");
    InvoiceCapture::Header h;
    auto c = captured("F-1", {"7501001", "7502001"}, h);
    EXPECT_DOUBLE_EQ(c->allowedMargin(), 30);
    const QString error = errorOf([&] { c->save(h); });
    EXPECT_TRUE(error.startsWith("Cambiar precio de venta al prodcuto:pcXP:104.4:PU:")) << error.toStdString();
    EXPECT_TRUE(error.endsWith(":7502001:AZUCAR KG")) << error.toStdString();
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM DEUDAS"), 0);

    run("UPDATE MATERIA SET P_V_MOST=140 WHERE MATERIAL='P2'");
    EXPECT_TRUE(c->save(h).saved);
}

TEST_F(InvoiceCaptureTest, CompletingAnImportedPurchaseKeepsItsPayableChargeAndStockEntries)
{
    {
        TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        // Stores the purchase as an import leaves it: STATUS 10, its own series W and folio 5, and
        // web transaction 900, worth 104.4 with one line.
        TCUENTABEAN b;
        b.VCIA = 1;
        b.VTIPO_DOC = 1;
        b.VFACTURA = b.VFOLIO = "F-WEB";
        b.VFAC_ALM = "ALM1";
        b.VCVE_PROV = "P1";
        b.VFECHA_RECEP = b.VFECHA_DOC = b.VFECHA_CAP = RECEPCION;
        b.VIMPORTE_ORIGINAL = b.VIMPORTE = 104.4;
        b.VTIPO_PAGO = 1;
        b.VTIPOMOV = 1;
        b.VSTATUS = 10;
        b.VSERIE = "W";
        b.VFOLIO_IN = 5;
        b.VTRX_WEB = 900;
        TCOMPRA_DAO::INS_COMPRA_FROM_BEAN(b, RECEPCION, 3, conn);
        TMATERIA line;
        line.CIA = 1;
        line.CVE_ALM = "ALM1";
        line.PROV = "P1";
        line.FACTURA = "F-WEB";
        line.CTRL = 1;
        line.MATERIAL = "P1";
        line.COD_BAR = "7501001";
        line.CANTIDAD = 1;
        line.PRECIO_COMPRA = 104.4;
        line.FAC_CONV = 1;
        line.CVE_UNIDAD = 1;
        line.IVA = "1";
        line.IEPS = "0";
        TCOMPRA_DAO::INS_ITEMS_COMPRA({line}, RECEPCION, conn);
        TCON_DB::COMMIT(&conn, true);
    }
    auto c = capture();
    InvoiceCapture::Header h = header("F-WEB");
    EXPECT_EQ(c->continuar(h).status, 10);
    // The header was typed with series A; the stored W and 5 win, so completing an import does not
    // renumber it.
    EXPECT_EQ(h.serie, "W");
    EXPECT_EQ(h.folio, "5");
    setLine(*c, 1, {{"CANTIDAD", 1}, {"PRECIO_SD", 100}, {"IMPORTE_DESC_UNI", 10}});
    c->addByBarcode("7502001");
    setLine(*c, 2, {{"CANTIDAD", 2}, {"PRECIO_SD", 50}});
    EXPECT_TRUE(c->save(h).saved);

    // 104.4 for the first line plus 2 × 58 for the second is 220.4, in place of the 104.4
    // imported.
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM DEUDAS WHERE FACTURA='F-WEB' AND STATUS=0 AND TOTAL=220.4 AND "
                             "SERIE='W' AND FOLIO_ENTRADA=5 AND TRX_WEB=900 AND FECHA_UPDATE_TRXWEB='2026-03-10'"),
              1);
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM CARTERA_PROV WHERE FOLIO='F-WEB' AND IMPORTE=220.4 AND "
                             "IMPORTE_ORIGINAL=220.4"),
              1);
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM CARTERA_PROV"), 1);
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM PAGOS_COMPRAS WHERE FACTURA='F-WEB' AND IMPORTE=220.4"), 1);
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM PAGOS_COMPRAS"), 1);
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM MOVALM WHERE STATUS=6 AND VALE='F-WEB' AND CTRL=1"), 1);
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM MOVALM WHERE STATUS=6 AND VALE='F-WEB' AND CTRL=2"), 1);
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM DET_INV_PEPS WHERE FACTURA='F-WEB'"), 1);
}

TEST_F(InvoiceCaptureTest, APartialSaveOfAnImportedPurchaseKeepsItsWebTransaction)
{
    {
        TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        TCUENTABEAN b;
        b.VCIA = 1;
        b.VTIPO_DOC = 1;
        b.VFACTURA = b.VFOLIO = "F-WEB";
        b.VFAC_ALM = "ALM1";
        b.VCVE_PROV = "P1";
        b.VFECHA_RECEP = b.VFECHA_DOC = b.VFECHA_CAP = RECEPCION;
        b.VTIPO_PAGO = 1;
        b.VSTATUS = 10;
        b.VSERIE = "W";
        b.VFOLIO_IN = 5;
        b.VTRX_WEB = 900;
        // The web date, 1 March, differs from the reception, 10 March, so a save that wrote the
        // reception date over it would be noticed.
        TCTAXPAG::EXEC_INS_DEUDA(b, {"F-WEB", 0, QDate(2026, 3, 1), 99}, conn);
        TCON_DB::COMMIT(&conn, true);
    }
    const QString imported = "SELECT COUNT(*) FROM DEUDAS WHERE FACTURA='F-WEB' AND TRX_WEB=900 AND "
                             "FECHA_UPDATE_TRXWEB='2026-03-01' AND STATUS=";
    auto c = capture();
    InvoiceCapture::Header h = header("F-WEB");
    c->continuar(h);
    c->addByBarcode("7501001");
    setLine(*c, 1, {{"CANTIDAD", 1}, {"PRECIO_SD", 100}});
    c->partialSave(h);
    EXPECT_EQ(committedCount(imported + "10"), 1);
    c->close();

    // Completed from another capture, which knows the purchase only from what is stored.
    auto again = capture();
    InvoiceCapture::Header reopened = header("F-WEB");
    again->continuar(reopened);
    EXPECT_TRUE(again->save(reopened).saved);
    EXPECT_EQ(committedCount(imported + "0"), 1);
}

TEST_F(InvoiceCaptureTest, SalePricesNeedASimulationAndAFailedUpdateIsUndoneAtOnce)
{
    // The second product's price update fails after the first one's went through.
    run("CREATE TRIGGER T_RECHAZA_PRECIO FOR MATERIA BEFORE UPDATE AS BEGIN IF (NEW.MATERIAL = 'P2') THEN "
        "EXCEPTION E_DEUDA 'PRECIO RECHAZADO'; END");
    InvoiceCapture::Header h;
    auto c = captured("F-1", {"7501001", "7502001"}, h);
    h.actualizarPrecioVenta = true;
    // The simulation list is empty, so no new price is known for the lines. The error undoes the
    // whole save, lines included, and another invoice, F-2, is captured for the second half.
    EXPECT_EQ(errorOf([&] { c->save(h); }),
              NOT_SAVED + "Error NO SE ENCONTRO PRODUCTO FAVOR DE EJECUTAR SIMULACION DE PRECIOS VENTA");
    for (const char* table : {"DEUDAS", "DET_COMPRA", "CARTERA_PROV", "PAGOS_COMPRAS", "MOVALM"})
        EXPECT_EQ(committedCount(QString("SELECT COUNT(*) FROM ") + table), 0) << table;

    auto priced = captured("F-2", {"7501001", "7502001"}, h);
    // Set again because captured() replaced the header, flag included.
    h.actualizarPrecioVenta = true;
    for (const auto& [ctrl, prod] : {std::pair{1, "P1"}, std::pair{2, "P2"}}) {
        // Gives each line its three simulated prices, matched by line number and product. P1 goes
        // first and is accepted; the trigger then rejects P2.
        TDETALLE_COMPRA d;
        d.VCTRL = ctrl;
        d.VPROD = prod;
        d.VIMPORTE_GANANCIA1_2 = 150;
        d.VIMPORTE_GANANCIA2_2 = 160;
        d.VIMPORTE_GANANCIA3_2 = 170;
        priced->simulation() << d;
    }
    // The purchase is stored even though the price update fails; the failure is told as the first
    // message. The count of 3 products at 200 shows that P1's accepted change was undone with
    // P2's.
    const InvoiceCapture::Saved saved = priced->save(h);
    ASSERT_EQ(saved.messages.size(), 2);
    EXPECT_TRUE(saved.messages[0].contains("PRECIO RECHAZADO")) << saved.messages[0].toStdString();
    EXPECT_EQ(saved.messages[1], "Datos Guardados correctamente");
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM MATERIA WHERE P_V_MOST=200"), 3);
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM DEUDAS WHERE FACTURA='F-2' AND STATUS=0"), 1);
    // Nothing of the update is left for a later save to commit.
    TCON_DB::COMMIT(&priced->purchaseConnection(), false);
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM MATERIA WHERE P_V_MOST=200"), 3);
}

// The server is lost while the layers of a stored purchase are posted: the user reads that the
// entry is stored and its costs come later, never to try again; the log keeps the reason.
TEST_F(InvoiceCaptureTest, ALayerFailureAfterTheCommitSaysThePurchaseIsStoredAndIsLogged)
{
    InvoiceCapture::Header h;
    auto c = captured("F-1", {"7501001"}, h);
    // Fires once the purchase is committed and its layers are about to be, so the payable and the
    // movement stay while DET_INV_PEPS stays empty and one pending entry waits.
    TINV_PEPS::beforePendingCommit = [] { throw AppError(db::kNoServer); };
    const InvoiceCapture::Saved saved = c->save(h);
    TINV_PEPS::beforePendingCommit = nullptr;
    // The log has its own wording, different from the message shown to the user. STARTING WITH
    // compares this prefix and the reason and leaves open whatever follows.
    const QString prefix = "La entrada de factura se realizo con exito pero existio un problema en los costos";
    EXPECT_EQ(saved.messages, QStringList({"EN EL INV PEPS EXISTIO UN PROBLEMA: NO HAY CONEXION CON EL SERVIDOR "
                                           "DE DATOS. EL DOCUMENTO DE ENTRADA SERIE A FOLIO 1 QUEDO GUARDADO; "
                                           "SUS COSTOS SE APLICARAN DESPUES",
                                           "Datos Guardados correctamente"}));
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM DEUDAS WHERE STATUS=0 AND SERIE='A' AND FOLIO_ENTRADA=1"), 1);
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM MOVALM WHERE STATUS=6"), 1);
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM DET_INV_PEPS"), 0);
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM PEPS_PENDIENTE"), 1);
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM LOGS_ERRORS WHERE MODULO='COMPRAS' AND PVENTA='CAJA1' AND "
                             "ERROR_DESC STARTING WITH '"
                             + prefix + ": " + db::kNoServer + "'"),
              1);
}

TEST_F(InvoiceCaptureTest, CancelDropsTheLinesAddedSinceTheLastCommit)
{
    InvoiceCapture::Header h;
    auto c = captured("F-1", {"7501001"}, h);
    // Commits the first line, which sets the point cancel goes back to: the second line, added
    // later, is dropped and the first one remains.
    c->partialSave(h);
    c->addByBarcode("7502001");
    c->cancel();
    EXPECT_FALSE(c->capturing());
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM DET_COMPRA"), 1);

    InvoiceCapture::Header again = header("F-1");
    c->continuar(again);
    db::Query q;
    c->openLines(q);
    int lines = 0;
    for (; !q.eof(); q.next())
        ++lines;
    EXPECT_EQ(lines, 1);
}

}  // namespace

namespace {

// The capture on a company of the private server, whose attachments the test ends as a restart
// of the server ends them.
class InvoiceCaptureOnServer : public InvoiceCaptureTest {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp before the server is created, and the test body is not
        // run. The server has to exist before the base SetUp, which calls freshDatabase() on it.
        if (!TestServer::installed())
            GTEST_SKIP() << "sin servidor Firebird";
        server = std::make_unique<TestServer>();
        InvoiceCaptureTest::SetUp();
    }
    QString freshDatabase() override { return server->freshCompany("captura_reglas"); }

    // The capture's lines as a grid shows them, each with every column of its row.
    static QList<QVariantMap> shown(InvoiceCapture& c)
    {
        // Takes the columns of LINE_COLUMNS, because these maps are what the capture is handed
        // back through setScreenLines to write its lines again; a column left out would be lost.
        QList<QVariantMap> lines;
        db::Query q;
        c.openLines(q);
        for (; !q.eof(); q.next()) {
            QVariantMap line;
            for (const QString& column : InvoiceCapture::LINE_COLUMNS)
                line[column] = q.field(column).value();
            lines << line;
        }
        return lines;
    }

    std::unique_ptr<TestServer> server;
};

}  // namespace

// The server ends the capture's transaction while it holds two priced lines. With a screen, the
// next try writes the lines the screen shows again and the save stores them whole; with none, the
// capture ends as CANCELAR ends it and nothing half can be saved. Either way the action that met
// the lost server answers in Spanish and the one after it works.
TEST_F(InvoiceCaptureOnServer, ACaptureWhoseTransactionWasLostGoesOnFromItsScreenOrEnds)
{
    for (const bool onScreen : {true, false}) {
        SCOPED_TRACE(onScreen ? "con pantalla" : "sin pantalla");
        InvoiceCapture::Header h;
        const QString factura = onScreen ? "F-1" : "F-2";
        auto c = captured(factura, {"7501001", "7502001"}, h);
        QList<QVariantMap> screen = shown(*c);
        ASSERT_EQ(screen.size(), 2);
        // The callback returns the variable as it stands when called, so screen must stay current:
        // it is read again below once the third line is in.
        if (onScreen)
            c->setScreenLines([&] { return screen; });
        server->endAttachments(path);

        const QString worked = "(no error)";
        // The first action may notice the loss and recover within the call, or fail with the
        // no-server text. Both are accepted, and just the failed one is tried again, so the line
        // is added once either way.
        const QString first = errorOf([&] { c->addByBarcode("7502002"); });
        EXPECT_TRUE(first == worked || first.contains(db::kNoServer)) << first.toStdString();
        if (first != worked) {
            EXPECT_EQ(errorOf([&] { EXPECT_EQ(c->addByBarcode("7502002"), ""); }), worked);
        }
        EXPECT_EQ(c->capturing(), onScreen);
        if (!onScreen) {
            EXPECT_EQ(errorOf([&] { c->save(h); }), "NO EXISTE NUMERO DE FACTURA ");
            EXPECT_EQ(committedCount("SELECT COUNT(*) FROM DEUDAS WHERE FACTURA='F-2'"), 0);
            continue;
        }
        screen = shown(*c);
        // Two lines written back plus the one added after the loss; a retry that repeated its work
        // would give more.
        ASSERT_EQ(screen.size(), 3);
        setLine(*c, 3, {{"CANTIDAD", 1}, {"PRECIO_SD", 100}, {"IMPORTE_DESC_UNI", 10}});
        EXPECT_TRUE(c->save(h).saved);
        EXPECT_EQ(committedCount("SELECT COUNT(*) FROM DEUDAS WHERE FACTURA='F-1' AND STATUS=0 AND TOTAL=313.2"), 1);
        // Each line must be worth 104.4 again, so the two rebuilt ones kept their prices; 3 ×
        // 104.4 is the 313.2 above.
        EXPECT_EQ(committedCount("SELECT COUNT(*) FROM DET_COMPRA WHERE FACTURA='F-1' AND TOTAL=104.4"), 3);
        EXPECT_EQ(committedCount("SELECT COUNT(*) FROM MOVALM WHERE VALE='F-1' AND STATUS=6"), 3);
        EXPECT_EQ(committedCount("SELECT COUNT(*) FROM DET_INV_PEPS WHERE FACTURA='F-1'"), 3);
    }
}
