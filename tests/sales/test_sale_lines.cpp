/*
 * Checks how the lines of a sale are entered and what they add up to. The database tests find a
 * product by its barcode, have its prices stripped of taxes, insert it under folio 901 and read
 * the SAL_PROD row back; whether an insert happens depends on the SaleLineFlags passed with it.
 * The other tests need no database: they turn a price into unit taxes, those into the figures of a
 * line, and the lines into totals, from which retentions may then be taken.
 */
#include "SaleDocuments.h"
#include "sales/rules/SaleLineEntry.h"
#include "sales/rules/SaleLineFlags.h"
#include "sales/rules/SaleTotals.h"
#include <cmath>

namespace {

class SaleLinesTest : public SaleDocuments {
protected:
    // 116.00 / 110.20 / 104.40 at 16 % VAT.
    void SetUp() override
    {
        SaleDocuments::SetUp();
        execSql(*conn, "INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD, P_V_MOST, P_V_CRED, "
                       "P_V_ESP, IVA, PORC_IVA, IEPS, PORC_IEPS, STATUS) VALUES (1, 'TRES', '7503', "
                       "'TRES PRECIOS', 1, 1, 116, 110.20, 104.40, '1', 16, '0', 0, 1)");
        execSql(*conn, "INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD, P_V_MOST, IVA, "
                       "PORC_IVA, IEPS, PORC_IEPS, STATUS) VALUES (1, 'GRATIS', '7500', 'SIN PRECIO', 1, 1, 0, '1', "
                       "16, '0', 0, 1)");
        TCON_DB::COMMIT(conn.get(), false);
        // Inserts need the permission that openSale gives; a test that wants it withdrawn changes
        // a copy of these flags.
        flags.openSale();
    }
    // An unknown barcode gives a record with an empty CVE_ALM, not an exception; a product priced
    // at zero is returned too, unless refuseZero is set, when the search throws AppError.
    TMATERIA found(const QString& cb, bool refuseZero = false)
    {
        SaleLineEntry::Lookup lookup;
        lookup.cia = 1;
        lookup.vatRate = "0.160000";
        lookup.warehouse = "ALM1";
        lookup.refuseZeroPrice = refuseZero;
        return SaleLineEntry::findByBarcode(cb, lookup, *conn);
    }
    QVariant line(int number, const QString& column) const
    {
        // A column name cannot be a bound parameter, so it is put into the text, while the line
        // number is bound.
        return value(QString("SELECT %1 FROM SAL_PROD WHERE FOLIO=901 AND ID_CAJA=:L").arg(column), {{"L", number}});
    }
    SaleLineFlags flags;
};

}  // namespace

TEST(SaleLineQuantity, TypedTextBecomesTheQuantity)
{
    // Text that is no number counts as one unit, and spaces around a number are ignored; the text
    // shown has to agree with the quantity used.
    const struct {
        const char* typed;
        double quantity;
        const char* shown;
    } cases[] = {{"3", 3, "3"}, {"2.5", 2.5, "2.5"}, {"ABC", 1, "1"}, {"", 1, "1"}, {" 4 ", 4, "4"}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(SaleLineEntry::quantity(c.typed), c.quantity) << c.typed;
        EXPECT_EQ(SaleLineEntry::quantityText(c.typed), c.shown) << c.typed;
    }
}

// applyLimit takes the current count and the maximum and tells whether the maximum is reached: 3
// of 3 blocks inserting, 2 of 3 allows it again.
TEST(SaleLineFlagsTest, LimitStopsAddingUntilTheCountDrops)
{
    SaleLineFlags f;
    f.openSale();
    EXPECT_FALSE(f.applyLimit(2, 3));
    EXPECT_TRUE(f.canInsert());
    EXPECT_TRUE(f.applyLimit(3, 3));
    EXPECT_FALSE(f.canInsert());
    EXPECT_FALSE(f.applyLimit(2, 3));
    EXPECT_TRUE(f.canInsert());
    f.warehouseExit();
    // A count below the limit lifts only the block the limit itself set; it must not give back
    // what warehouseExit took away.
    EXPECT_FALSE(f.applyLimit(0, 3));
    EXPECT_FALSE(f.canInsert() || f.canEdit() || f.canDelete());
    f.openSale();
    f.readOnly();
    EXPECT_FALSE(f.canInsert() || f.canEdit() || f.canDelete());
}

TEST_F(SaleLinesTest, EachLevelStoresItsOwnPriceWithoutTaxes)
{
    TMATERIA product = found("7503");
    ASSERT_EQ(product.MATERIAL, "TRES");
    // Works on the record in place and has to come before the insert, which stores the net price:
    // 110.20 / 1.16 = 95.00 at level 1.
    SaleLineEntry::pricesWithoutTaxes(product, *conn);
    product.APPLY_PROMO = false;
    ASSERT_TRUE(SaleLineEntry::insert(flags, 1, 901, 3, 1, SALE_TIME, product, *conn));
    EXPECT_EQ(product.CAJAS, 1);
    EXPECT_DOUBLE_EQ(line(1, "KGS").toDouble(), 3);
    EXPECT_EQ(line(1, "FECHA").toInt(), 1);
    // PRECIOV keeps the price with taxes and P_VENTA the one without them.
    EXPECT_NEAR(line(1, "PRECIOV").toDouble(), 110.20, 1e-9);
    EXPECT_NEAR(line(1, "P_VENTA").toDouble(), 95.00, 1e-6);
    EXPECT_DOUBLE_EQ(line(1, "PORC_DESC_UNI").toDouble(), 0);

    product.APPLY_PROMO = true;
    // The discount is taken from the price with taxes, 10 % of 116 = 11.60, and stored beside it;
    // P_VENTA stays at the undiscounted 116 / 1.16 = 100.
    product.PORC_DESC = 10;  // a 10 % promotion
    ASSERT_TRUE(SaleLineEntry::insert(flags, 1, 901, 1, 0, SALE_TIME, product, *conn));
    EXPECT_EQ(line(2, "FECHA").toInt(), 2);
    EXPECT_NEAR(line(2, "IMPORTE_DESC_UNI").toDouble(), 11.6, 1e-9);
    EXPECT_DOUBLE_EQ(line(2, "PORC_DESC_UNI").toDouble(), 10);
    EXPECT_NEAR(line(2, "P_VENTA").toDouble(), 100.00, 1e-6);
    product.APPLY_PROMO = false;
    // PORC_DESC is still 10 here, but with the promotion off level 2 is stored as 104.40 / 1.16 =
    // 90.
    ASSERT_TRUE(SaleLineEntry::insert(flags, 1, 901, 1, 2, SALE_TIME, product, *conn));
    EXPECT_NEAR(line(3, "P_VENTA").toDouble(), 90.00, 1e-6);
}

TEST_F(SaleLinesTest, NothingIsInsertedWithoutProductOrPermission)
{
    TMATERIA none = found("NOEXISTE");
    EXPECT_TRUE(none.CVE_ALM.isEmpty());
    EXPECT_FALSE(SaleLineEntry::insert(flags, 1, 901, 1, 0, SALE_TIME, none, *conn));
    TMATERIA product = found("7503");
    SaleLineFlags closed = flags;
    closed.closeView();
    EXPECT_FALSE(SaleLineEntry::insert(closed, 1, 901, 1, 0, SALE_TIME, product, *conn));
    SaleLineFlags exit = flags;
    exit.warehouseExit();
    EXPECT_FALSE(SaleLineEntry::insert(exit, 1, 901, 1, 0, SALE_TIME, product, *conn));
    EXPECT_EQ(count("SELECT COUNT(*) FROM SAL_PROD WHERE FOLIO=901"), 0);

    EXPECT_EQ(found("7500").MATERIAL, "GRATIS");
    // Caught by hand because the message matters as well as the type.
    try {
        found("7500", true);
        FAIL() << "a zero price was taken";
    } catch (const AppError& e) {
        EXPECT_EQ(QString(e.what()), SaleLineEntry::kZeroPrice);
    }
}

TEST_F(SaleLinesTest, PackingListProductsTakeConsecutiveLines)
{
    TMATERIA product = found("7503");
    SaleLineEntry::pricesWithoutTaxes(product, *conn);
    product.APPLY_PROMO = false;
    SaleLineEntry::insert(flags, 1, 901, 1, 0, SALE_TIME, product, *conn);
    TMATERIA other = found("750001");
    SaleLineEntry::pricesWithoutTaxes(other, *conn);
    other.APPLY_PROMO = false;
    const QMap<QString, SaleLineEntry::Packed> packed{{"750001", {other, 2.5}}, {"7503", {product, 4}}};
    EXPECT_EQ(SaleLineEntry::insProductsFromRomaneo(packed, flags, 1, 901, 0, SALE_TIME, *conn), 2);
    EXPECT_EQ(line(2, "PRODUCTO").toString(), "PRO001");
    EXPECT_DOUBLE_EQ(line(2, "KGS").toDouble(), 2.5);
    EXPECT_EQ(line(3, "PRODUCTO").toString(), "TRES");
    EXPECT_DOUBLE_EQ(line(3, "KGS").toDouble(), 4);
}

namespace {

// A line of quantity units at price (with taxes after its discount) that carries VAT at 16 %.
SaleTotals::Line taxedLine(double quantity, double price)
{
    // VAT applies and IEPS does not, so 2 units at 116 give 200 without taxes, 32 of VAT and 232
    // in all.
    const TTAXES unit = TTAXES::compute("1", "0", 16, 0, 0, price);
    const SaleLineFigures figures = SaleLineFigures::of(unit, quantity);
    return {figures, quantity * price, price, LineRetentions::of(unit, figures, false)};
}

}  // namespace

// A product of IEPS 160 % and VAT 16 % sold at prices whose IEPS at cents, taken from the net
// amount at cents, would leave an amount without taxes whose bounds at that rate it falls outside
// (2.14: IEPS 1.14 on 0.70, whose bounds are 1.11 to 1.13): the IEPS moves within them, and the
// line still adds up.
TEST(SaleLineFiguresTest, AnIepsAboveItsBaseStaysWithinTheBoundsTheSatTakes)
{
    for (const double price : {1.12, 1.63, 2.14, 2.65, 2.78, 2.80, 1160.0}) {
        const TTAXES unit = TTAXES::compute("1", "1", 16, 160, 0, price);
        const SaleLineFigures f = SaleLineFigures::of(unit, 1);
        // The bounds come from the base half a cent down and up, times 1.6, rounded outwards to
        // cents: for 0.70, 0.695 * 1.6 = 1.112 gives 1.11 and 0.705 * 1.6 = 1.128 gives 1.13. The
        // 1e-9 keeps floating-point noise from moving a product that is already whole cents, such
        // as 0.625 * 1.6 = 1.00, a cent further out.
        const double low = std::floor((f.base - 0.005) * 1.6 * 100 + 1e-9) / 100;
        const double high = std::ceil((f.base + 0.005) * 1.6 * 100 - 1e-9) / 100;
        EXPECT_GE(f.ieps, low - 1e-9) << price << " base " << f.base;
        EXPECT_LE(f.ieps, high + 1e-9) << price << " base " << f.base;
        // The parts must add up exactly, while the total may differ from the price by up to half a
        // cent.
        EXPECT_NEAR(f.base + f.ieps, f.net, 1e-9) << price;
        EXPECT_NEAR(f.net + f.vat, f.total, 1e-9) << price;
        EXPECT_NEAR(f.total, price, 0.005 + 1e-9) << price;
    }
}

TEST(SaleTotalsTest, StoredPricesAndRetentions)
{
    // 232 + 58 = 290 with taxes, made of 200 + 50 without them and 32 + 8 of VAT.
    const SaleTotals plain = SaleTotals::ofLines({taxedLine(2, 116), taxedLine(1, 58)}, false);
    EXPECT_EQ(plain.totalText(), "290.00");
    EXPECT_EQ(plain.subtotalText(), "250.00");
    EXPECT_EQ(plain.vatText(), "40.00");
    EXPECT_EQ(plain.isrText(), "");

    SaleTotals retained = SaleTotals::ofLines({taxedLine(1, 1160)}, false);
    // 1160 is 1000 plus 160 of VAT: ISR takes 10 % of the 1000, the VAT retention two thirds of
    // the 160, and 1160 - 100 - 106.67 leaves 953.33. The numbers are rounded to cents like their
    // texts.
    retained.retain({true, true, true, 0.1});
    EXPECT_EQ(retained.isrText(), "100.00");
    EXPECT_EQ(retained.retainedVatText(), "106.67");
    EXPECT_DOUBLE_EQ(retained.retainedVatAmount, 106.67);
    EXPECT_EQ(retained.totalText(), "953.33");
    EXPECT_DOUBLE_EQ(retained.total, 953.33);

    SaleTotals off = SaleTotals::ofLines({taxedLine(1, 1160)}, false);
    // The first switch rules the others: with it off nothing is retained, though both retentions
    // are on.
    off.retain({false, true, true, 0.1});
    EXPECT_EQ(off.isrText(), "");
    EXPECT_EQ(off.retainedVatText(), "");
    EXPECT_EQ(off.totalText(), "1,160.00");
}

TEST(SaleTotalsTest, CatalogPricesSplitEachRowByItsRates)
{
    const SaleTotals t = SaleTotals::ofLines({taxedLine(2, 116), taxedLine(1, 58)}, true);
    EXPECT_EQ(t.totalText(), "290.0");  // the total of price mode 1 shows one decimal
    EXPECT_EQ(t.subtotalText(), "250.00");
    EXPECT_EQ(t.vatText(), "40.00");
    // Counts rows, not units, which would be 3.
    EXPECT_EQ(t.lines, 2);
    EXPECT_FALSE(t.rowWithoutPrice);

    SaleTotals retained = SaleTotals::ofLines({taxedLine(1, 1160)}, true);
    retained.retain({true, true, true, 0.1});
    EXPECT_EQ(retained.isrText(), "100.00");
    EXPECT_EQ(retained.retainedVatText(), "106.67");
    EXPECT_EQ(retained.totalText(), "953.3");

    // One row at zero among priced ones is enough to raise the mark.
    EXPECT_TRUE(SaleTotals::ofLines({taxedLine(1, 0), taxedLine(1, 58)}, true).rowWithoutPrice);
}

TEST_F(SaleLinesTest, TakenProductsGetThePromotionOnlyWhenItApplies)
{
    TMATERIA record = found("7503");
    record.PORC_DESC = 10;
    QList<TMATERIA> picked{record, record};  // the search's picks come with their promotion on
    TMATERIA none;
    // The picked list gives one line per entry, and the false argument overrides the promotion the
    // records carry.
    EXPECT_EQ(SaleLineEntry::insertTaken(picked, none, false, flags, 1, 901, 1, 0, SALE_TIME, *conn), 2);
    EXPECT_DOUBLE_EQ(line(1, "IMPORTE_DESC_UNI").toDouble(), 0);
    EXPECT_DOUBLE_EQ(line(2, "PORC_DESC_UNI").toDouble(), 0);

    QList<TMATERIA> nothing;
    // With nothing picked the single record is taken instead. Its discount is per unit, 10 % of
    // 110.20 = 11.02, although 2 units are sold, and its net price is stored without this test
    // calling pricesWithoutTaxes.
    EXPECT_EQ(SaleLineEntry::insertTaken(nothing, record, true, flags, 1, 901, 2, 1, SALE_TIME, *conn), 1);
    EXPECT_NEAR(line(3, "PRECIOV").toDouble(), 110.20, 1e-9);
    EXPECT_NEAR(line(3, "P_VENTA").toDouble(), 95.00, 1e-6);
    EXPECT_NEAR(line(3, "IMPORTE_DESC_UNI").toDouble(), 11.02, 1e-9);
    EXPECT_EQ(SaleLineEntry::insertTaken(nothing, none, true, flags, 1, 901, 1, 0, SALE_TIME, *conn), 0);
}
