/*
 * Checks the rules for product prices, catalog export, promotions and document lines. The first
 * two tests are plain calculations; the others work on a database of their own through
 * CatalogDbTest, storing rows, calling the rule and then counting what is left in the tables. The
 * promotion tests follow one promotion from the typed discount to its row in PROMOS, to the
 * ID_PROMO of the products, and to the discount a product query returns.
 */
#include "core/base/TCON_DB.h"
#include "core/base/TFile.h"
#include "core/data/DocumentLines.h"
#include "core/data/TprodDao.h"
#include "core/data/tPromoDao.h"
#include "core/rules/ProductCatalog.h"
#include "core/rules/PromotionEntry.h"
#include "platform/base/AppError.h"
#include "support/TestErrors.h"
#include "test_product_fixture.h"
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Gives the first column of the first row as a number. No row and a NULL both come back as 0, so a
// 0 does not tell which of them it was.
double scalar(TCON_DB& c, const QString& sql)
{
    db::Query q;
    c.SET_PROPERTIES(q);
    q.setSQL(sql);
    q.open();
    return q.eof() || q.field(0).isNull() ? 0 : q.field(0).asDouble();
}

// Runs the work and returns the text of the exception it throws; an empty answer means that
// nothing was refused. Any std::exception counts, so tests that care about the reason compare the
// text.
QString refusal(const std::function<void()>& work)
{
    try {
        work();
    } catch (const std::exception& e) {
        return errorText(e);
    }
    return {};
}

TEST(CatalogRules, MarginAndPricesWithoutVat)
{
    // The margin is taken on the purchase price: (100 - 80) / 80 is 25 %, and selling at 90 what
    // cost 100 gives -10. A cost of zero or less cannot be divided by and gives a flat 100.
    const struct {
        double compra, venta, margin;
    } margins[] = {{80, 100, 25}, {100, 90, -10}, {100, 100, 0}, {0, 50, 100}, {-5, 50, 100}};
    for (const auto& m : margins)
        EXPECT_NEAR(ProductCatalog::margin(m.compra, m.venta), m.margin, 1e-9) << m.compra << " " << m.venta;
    // With VAT, 116 / 1.16 is 100, returned as text with three decimals; a product without VAT
    // keeps its price.
    EXPECT_EQ(ProductCatalog::priceWithoutVat(116, true, 0.16), "100.000");
    EXPECT_EQ(ProductCatalog::priceWithoutVat(116, false, 0.16), "116.000");
    // The way back: 200 * 1.16 is 232, which is the price stored with VAT included.
    EXPECT_DOUBLE_EQ(ProductCatalog::storedPrice(200, true, 0.16), 232);
    EXPECT_DOUBLE_EQ(ProductCatalog::storedPrice(200, false, 0.16), 200);
}

TEST(CatalogRules, PictureLimitAndChosenKeys)
{
    // The limit is exclusive and counted in bytes: 20999 pass and 21000 do not.
    EXPECT_NO_THROW(ProductCatalog::checkPicture(QByteArray(20999, 'x')));
    EXPECT_EQ(refusal([] { ProductCatalog::checkPicture(QByteArray(21000, 'x')); }),
              "Error: La imagen debe ser menor a 15 kb");
    EXPECT_EQ(ProductCatalog::keysOf({"LEC001-LECHE", " ACE001 -ACEITE-1L", "LEC001-LECHE CAJA", ""}),
              (QStringList{"LEC001", "ACE001"}));
}

class CatalogDbTest : public ::testing::Test {
protected:
    // Declared before conn, whose initialiser calls it.
    ProductDb db{"catalog_rules"};
    std::unique_ptr<TCON_DB> conn = db.connect();
};

TEST_F(CatalogDbTest, ExportBindsTheChosenKeysOrTakesEveryActivePresentation)
{
    db.add({.material = "LEC001", .cb = "1", .nombre = "LECHE", .mostrador = 20});
    db.add({.material = "ACE001", .cb = "2", .nombre = "ACEITE", .mostrador = 30});
    db.add({.material = "AZU001", .cb = "3", .nombre = "AZUCAR", .mostrador = 25});
    // This product, the next one and the bare MATERIA row after them must never be exported: one
    // is inactive, one has unit 9 and one has no general product record added with it.
    db.add({.material = "JAB001", .cb = "4", .nombre = "JABON INACTIVO", .mostrador = 9, .status = 0});
    db.add({.material = "SIN001", .cb = "5", .nombre = "SIN UNIDAD", .mostrador = 9, .unidad = 9});
    ProductDb::exec(*conn, "INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, UNIDAD, STATUS) "
                           "VALUES (1, 'HUE001', '6', 'HUERFANO', 1, 1)");
    TCON_DB::COMMIT(conn.get(), false);
    QTemporaryDir reports;
    const TMapString params{{"PATH_COMPARTIDOS", reports.path() + "/"}, {"REPORTES", ""}};

    const auto exportedNames = [&](const QStringList& keys) {
        // Earlier exports are removed first, so that the single file counted below is the one just
        // written.
        for (const QString& f : QDir(reports.path()).entryList(QDir::Files))
            QFile::remove(reports.path() + "/" + f);
        ProductCatalog::exportCatalog(*conn, params, keys);
        const QStringList files = QDir(reports.path()).entryList({"PRODUCTOS*"}, QDir::Files);
        EXPECT_EQ(files.size(), 1);
        const QStringList lines = TFile::read_file2(reports.path() + "/" + files.value(0));
        EXPECT_TRUE(lines.value(0).startsWith("CATALOGO PRODUCTOS ")) << lines.value(0).toStdString();
        QStringList names;
        // Product rows start at the third line, after the title and one more line; the name is the
        // second tab-separated column.
        for (const QString& line : lines.mid(2))
            names << line.split('\t').value(1).trimmed();
        return names;
    };
    // No keys means every active product, and the names come out in alphabetical order.
    EXPECT_EQ(exportedNames({}), (QStringList{"ACEITE", "AZUCAR", "LECHE"}));
    EXPECT_EQ(exportedNames({"LEC001", "AZU001"}), (QStringList{"AZUCAR", "LECHE"}));
    // Asking for an inactive product by key does not bring it back. The third key is a piece of
    // SQL: bound as a value it matches nothing, whereas pasted into the statement it would let
    // every row through.
    EXPECT_EQ(exportedNames({"LEC001", "JAB001", "AZU001') OR (1=1"}), (QStringList{"LECHE"}));
}

TEST_F(CatalogDbTest, PromotionsFromDiscountAmountToAttachment)
{
    // A discount of 10 on a price of 100 leaves 90.00, which is 10.0000 percent.
    const PromotionEntry::Validation ok = PromotionEntry::validate("100", "10");
    EXPECT_TRUE(ok.inRange);
    EXPECT_EQ(ok.newPrice, "90.00");
    EXPECT_EQ(ok.percent, "10.0000");
    // Here 50 on 100 is already out of range, while add accepts 60 further down: the two checks
    // have separate limits. Zero and text that is no number are refused as well.
    for (const QString discount : {"50", "0", "abc"}) {
        const PromotionEntry::Validation v = PromotionEntry::validate("100", discount);
        EXPECT_FALSE(v.inRange) << discount.toStdString();
        EXPECT_TRUE(v.message.startsWith("PROMOCION FUERA DE RANGOS...")) << discount.toStdString();
    }
    EXPECT_EQ(PromotionEntry::validate("100", "0").message, "PROMOCION FUERA DE RANGOS...0");

    db.add({.material = "JAB001", .cb = "750", .nombre = "JABON", .mostrador = 20});
    db.add({.material = "JAB002", .cb = "751", .nombre = "JABON 2", .mostrador = 30});
    tPromoDao promo;
    promo.FECHA_INI = QDateTime(QDate(2026, 3, 10), QTime(0, 0));
    // The end is the first moment of 12 March, so that day itself falls outside the promotion.
    promo.FECHA_FIN = QDateTime(QDate(2026, 3, 12), QTime(0, 0));
    promo.CB = "750";
    promo.DESCRIPCION = "JABON";
    promo.FECHA_MOV = QDateTime::currentDateTime();
    for (const QString typed : {"", "120", "0", "-5", "diez"}) {
        EXPECT_FALSE(refusal([&] { PromotionEntry::add(*conn, promo, typed); }).isEmpty()) << typed.toStdString();
    }
    // An empty entry has its own message; a number out of range is repeated at the end of the
    // text. None of the refused entries may leave a row in PROMOS.
    EXPECT_EQ(refusal([&] { PromotionEntry::add(*conn, promo, ""); }), "NO EXISTE % DE DESCUENTO VERIFICAR");
    EXPECT_EQ(refusal([&] { PromotionEntry::add(*conn, promo, "120"); }), "PROMOCION FUERA DE RANGOS...120");
    EXPECT_EQ(scalar(*conn, "SELECT COUNT(*) FROM PROMOS"), 0);

    // Returns the id of the new promotion, 1 in an empty table, and also writes it to the product
    // with the bar code of promo.
    EXPECT_EQ(PromotionEntry::add(*conn, promo, "60"), 1);
    EXPECT_EQ(scalar(*conn, "SELECT PORC_DESC FROM PROMOS WHERE ID_PROMO=1"), 60);
    EXPECT_EQ(scalar(*conn, "SELECT ID_PROMO FROM MATERIA WHERE CB='750'"), 1);
    // A second product is attached by hand, so that remove has to release more than the one that
    // add attached.
    ProductDb::exec(*conn, "UPDATE MATERIA SET ID_PROMO=1 WHERE CB='751'");
    TCON_DB::COMMIT(conn.get(), false);

    TprodDao dao;
    dao.VALIDAR_PROMO = true;
    dao.PRODUCTO.COD_BAR = "750";
    dao.PRODUCTO.CIA = 1;
    db::Query q;
    // The start day counts and the end day does not: nothing on the 9th, 60 on the 10th and 11th,
    // nothing again on the 12th.
    const struct {
        QDate fecha;
        double desc;
    } dates[] = {{{2026, 3, 9}, 0}, {{2026, 3, 10}, 60}, {{2026, 3, 11}, 60}, {{2026, 3, 12}, 0}};
    for (const auto& d : dates) {
        dao.FECHA_CONSULTA = d.fecha;
        dao.GET_PROD_BY_CB(q, *conn, "", 1, true, false, TprodDao::CB_EXACTO);
        // The product must be found on every date; only its discount depends on the promotion.
        ASSERT_FALSE(q.isEmpty());
        EXPECT_DOUBLE_EQ(q.field("PORC_DESC").asDouble(), d.desc) << d.fecha.toString().toStdString();
    }
    q.close();

    PromotionEntry::remove(*conn, 1);
    EXPECT_EQ(scalar(*conn, "SELECT COUNT(*) FROM PROMOS"), 0);
    // Removing must also clear ID_PROMO from both products, or they would point to a promotion
    // that no longer exists.
    EXPECT_EQ(scalar(*conn, "SELECT COUNT(*) FROM MATERIA WHERE ID_PROMO IS NOT NULL"), 0);
}

TEST_F(CatalogDbTest, FailedPromotionLeavesNothingForALaterCommit)
{
    db.add({.material = "JAB001", .cb = "750", .nombre = "JABON", .mostrador = 20});
    // An earlier promotion that must survive, hence the count of 1 at the end.
    ProductDb::exec(*conn, "INSERT INTO PROMOS (ID_PROMO, PORC_DESC) VALUES (1, 5)");
    TCON_DB::COMMIT(conn.get(), false);
    tPromoDao promo;
    promo.CB = "750";
    promo.DESCRIPCION = QString(101, 'X');  // longer than the column: the insert fails
    EXPECT_FALSE(refusal([&] { PromotionEntry::add(*conn, promo, "10"); }).isEmpty());
    // Anything add had left pending on this connection would become permanent here, so the counts
    // below hold only if the failed call undid its own work.
    TCON_DB::COMMIT(conn.get(), false);
    EXPECT_EQ(scalar(*conn, "SELECT COUNT(*) FROM PROMOS"), 1);
    EXPECT_EQ(scalar(*conn, "SELECT COUNT(*) FROM MATERIA WHERE ID_PROMO IS NOT NULL"), 0);
}

TEST_F(CatalogDbTest, BrandAndLinePromotionsThroughTheProcedure)
{
    db.add({.material = "JAB001", .cb = "750", .nombre = "JABON", .mostrador = 20});
    db.add({.material = "LEC001", .cb = "751", .nombre = "LECHE", .mostrador = 30});
    ProductDb::exec(*conn, "UPDATE PRODUCTO_GRAL SET CVE_MARCA=3, ID_CLASIFICACION=2 WHERE MATERIAL='JAB001'");
    ProductDb::exec(*conn, "UPDATE PRODUCTO_GRAL SET CVE_MARCA=4, ID_CLASIFICACION=2 WHERE MATERIAL='LEC001'");
    // Each round uses a new ID_PROMO, so its count is not mixed with products marked by the round
    // before.
    tPromoDao promo;
    promo.ID_PROMO = 7;
    promo.CVE_MARCA = 3;
    promo.UPDATE_PROMO_IN_MATERIA(*conn);
    EXPECT_EQ(scalar(*conn, "SELECT COUNT(*) FROM MATERIA WHERE ID_PROMO=7"), 1);
    promo.ID_PROMO = 8;
    // A value of -1 switches a criterion off. By classification 2 alone both products match,
    // including the one just given to promotion 7.
    promo.CVE_MARCA = -1;
    promo.ID_CLASIFICACION = 2;
    promo.UPDATE_PROMO_IN_MATERIA(*conn);
    EXPECT_EQ(scalar(*conn, "SELECT COUNT(*) FROM MATERIA WHERE ID_PROMO=8"), 2);
    promo.ID_PROMO = 9;
    // With both criteria off no product may be touched, rather than all of them.
    promo.ID_CLASIFICACION = -1;
    promo.UPDATE_PROMO_IN_MATERIA(*conn);
    EXPECT_EQ(scalar(*conn, "SELECT COUNT(*) FROM MATERIA WHERE ID_PROMO=9"), 0);
}

TEST_F(CatalogDbTest, DocumentLinesOfTheKindAskedWithTheirTotal)
{
    const auto goodsLine = [&](int doc, int folio, int ctrl, double qty, double price) {
        ProductDb::exec(*conn,
                        "INSERT INTO FAC_DET (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, PRODUCTO, NOMBRE, CANTIDAD, TOTALMIVA) "
                        "VALUES (1, :D, 'A', :F, :C, 'P', 'PROD', :Q, :P)",
                        {{"D", doc}, {"F", folio}, {"C", ctrl}, {"Q", qty}, {"P", price}});
    };
    // Invoice and ticket share series A and folio 5, so only the document type keeps their lines
    // apart.
    goodsLine(1, 5, 1, 2, 116);
    goodsLine(1, 5, 2, 1, 58);
    goodsLine(2, 5, 1, 9, 10);
    const auto serviceLine = [&](int doc, const QString& desc, double price) {
        ProductDb::exec(*conn,
                        "INSERT INTO FAC_DET_SERVICIOS (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, DESC_PROD, CANTIDAD, "
                        "PRECIO, TOTALMIVA) VALUES (1, :D, 'A', 7, 1, :N, 1, :P, :P)",
                        {{"D", doc}, {"N", desc}, {"P", price}});
    };
    serviceLine(1, "SERVICIO DE FACTURA", 500);
    serviceLine(2, "SERVICIO DEL TICKET", 80);
    // TOTALMIVA is a unit price, multiplied by the quantity: 2 * 116 + 1 * 58 = 290. The last
    // argument selects the kind of line: 0 and 2 read goods here, 1 reads services.
    EXPECT_DOUBLE_EQ(DocumentLines::total(*conn, 1, "A", 5, 1, 0), 290);
    EXPECT_DOUBLE_EQ(DocumentLines::total(*conn, 1, "A", 5, 2, 2), 90);
    EXPECT_DOUBLE_EQ(DocumentLines::total(*conn, 1, "A", 7, 2, 1), 80);
    db::Query q;
    DocumentLines::open(q, *conn, 1, "A", 7, 2, 1);
    ASSERT_EQ(q.recordCount(), 1);
    // The service description, stored as DESC_PROD, comes out as NOMBRE, so one field name serves
    // both kinds of line.
    EXPECT_EQ(q.field("NOMBRE").asString(), "SERVICIO DEL TICKET");
}

}  // namespace
