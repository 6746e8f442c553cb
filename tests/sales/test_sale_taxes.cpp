#include "SalesFixture.h"
#include "core/base/Rounding.h"
#include "core/base/SatTaxBounds.h"
#include "core/base/TaxRate.h"
#include "core/records/TTAXES.h"
#include "sales/data/LineRetentions.h"
#include "sales/data/TIMPUESTOS_X_VENTA_DAO.h"
#include "sales/rules/TVENTAD.h"
#include <cmath>
#include <random>

namespace {

class SaleTaxesTest : public SalesFixture {
protected:
    static TIMPUESTOS_X_VENTA_BEAN tax(const QString& name, const QString& rate, qint16 line, double amount,
                                       double base, qint16 type = 1)
    {
        TIMPUESTOS_X_VENTA_BEAN b;
        b.CID_IMP = name;
        b.CTIPO_IMP = type;
        b.CPORCENTAJE = rate;
        b.CTIPO_DOC = 1;
        b.CSERIE = "F";
        b.CFOLIO = 50;
        b.CCTRL = line;
        b.CIMPORTE = amount;
        b.CBASE = base;
        return b;
    }
    int rows(const QString& where) const { return count("SELECT COUNT(*) FROM IMPUESTOS WHERE " + where); }
};

// A line as the save hands it on once written: what it withholds its income tax and VAT on.
TVENTADETAILBEAN line(int ctrl, double isrBase, double vatBase)
{
    TVENTADETAILBEAN l;
    l.Vctrl = ctrl;
    l.VBASE_RET_ISR = isrBase;
    l.VBASE_RET_IVA = vatBase;
    return l;
}

}  // namespace

// A row's rate is a fraction, stored with six decimals as given, whatever its size: an IEPS of 160 %
// is 1.6, of 300 % 3; a line's percentage becomes one through taxrate.
TEST_F(SaleTaxesTest, RatesAreStoredAsFractionsWithSixDecimals)
{
    const struct {
        QString given;
        QString stored;
    } cases[] = {{"0.16", "0.160000"},
                 {"0.106666", "0.106666"},
                 {"0.1", "0.100000"},
                 {"1", "1.000000"},
                 {"1.6", "1.600000"},
                 {"1.600000", "1.600000"},
                 {"3", "3.000000"},
                 {"0.1234567", "0.123457"},
                 {taxrate::fractionTextOfPercent(16), "0.160000"},
                 {taxrate::fractionTextOfPercent(160), "1.600000"},
                 {taxrate::fractionTextOfPercent(53), "0.530000"},
                 {taxrate::fractionTextOfPercent(26.5), "0.265000"},
                 {taxrate::fractionTextOfPercent(0.5), "0.005000"}};
    qint16 ctrl = 0;
    for (const auto& c : cases) {
        TIMPUESTOS_X_VENTA_DAO::INSERT_IMPUESTO(tax("IVA", c.given, ++ctrl, 1, 1), *conn);
        EXPECT_EQ(value("SELECT PORCENTAJE FROM IMPUESTOS WHERE CTRL=:C", {{"C", ctrl}}).toString(), c.stored)
            << c.given.toStdString();
    }
}

// Each line withholds on its own bases: its rows carry them, and its amounts add up to the
// document's totals, which TOTALES_RETENIDOS makes its lines'.
TEST_F(SaleTaxesTest, RetainedTaxesOfEveryLine)
{
    TVENTAGRAL v;
    v.vtipo_doc = 1;
    v.VSERIE = "F";
    v.vfolio = 50;
    v.vTotIvaRet = 1;  // withheld, as the screen said
    v.vTotISR = 1;
    v.vporcISR = "0.1";
    // A line of 3000.00 and one of 1000.00; a line that bears no VAT withholds only its ISR.
    const QList<TVENTADETAILBEAN> lines = {line(1, 3000, 3000), line(2, 1000, 1000), line(3, 500, 0)};
    TVENTAD::TOTALES_RETENIDOS(v, lines);
    EXPECT_DOUBLE_EQ(v.vTotIvaRet, 426.66);
    EXPECT_DOUBLE_EQ(v.vTivaRetBase, 4000);
    EXPECT_DOUBLE_EQ(v.vTotISR, 450);
    EXPECT_DOUBLE_EQ(v.vISRBase, 4500);
    TVENTAD::SAVE_IMPUESTOS_RETENIDOS(v, lines, *conn);

    // 3000 x 0.106666 = 319.998 and 1000 x 0.106666 = 106.6666: cut to 319.99 and 106.66, the cent
    // the document's 426.66 wants goes to the first, cut most.
    const struct {
        int ctrl;
        double ivaImporte, ivaBase, isrImporte, isrBase;
    } expected[] = {{1, 320, 3000, 300, 3000}, {2, 106.66, 1000, 100, 1000}, {3, 0, 0, 50, 500}};
    for (const auto& c : expected) {
        const QVariantMap key{{"C", c.ctrl}};
        EXPECT_EQ(rows("ID_IMP='IVA' AND CTRL=" + QString::number(c.ctrl)), c.ivaBase > 0 ? 1 : 0) << c.ctrl;
        if (c.ivaBase > 0) {
            EXPECT_DOUBLE_EQ(
                value("SELECT IMPORTE FROM IMPUESTOS WHERE ID_IMP='IVA' AND TIPO_IMP=2 AND CTRL=:C", key).toDouble(),
                c.ivaImporte);
            EXPECT_DOUBLE_EQ(value("SELECT BASE FROM IMPUESTOS WHERE ID_IMP='IVA' AND CTRL=:C", key).toDouble(),
                             c.ivaBase);
            EXPECT_EQ(value("SELECT PORCENTAJE FROM IMPUESTOS WHERE ID_IMP='IVA' AND CTRL=:C", key).toString(),
                      "0.106666");
        }
        EXPECT_DOUBLE_EQ(value("SELECT BASE FROM IMPUESTOS WHERE ID_IMP='ISR' AND CTRL=:C", key).toDouble(),
                         c.isrBase);
        EXPECT_DOUBLE_EQ(value("SELECT IMPORTE FROM IMPUESTOS WHERE ID_IMP='ISR' AND CTRL=:C", key).toDouble(),
                         c.isrImporte);
    }
    const auto retained = TIMPUESTOS_X_VENTA_DAO::GET_ALL_TIPO_IMPUESTOSXVENTA_GLOBALES(2, 1, "F", 50, *conn, -2);
    ASSERT_EQ(retained.size(), 2);
    for (const auto& r : retained) {
        EXPECT_DOUBLE_EQ(r.CIMPORTE, r.CID_IMP == "IVA" ? v.vTotIvaRet : v.vTotISR) << r.CID_IMP.toStdString();
        EXPECT_DOUBLE_EQ(r.CBASE, r.CID_IMP == "IVA" ? v.vTivaRetBase : v.vISRBase) << r.CID_IMP.toStdString();
    }

    // Equal lines take the odd cents from the first; lines without a base withhold nothing.
    const struct {
        int folio;
        QList<TVENTADETAILBEAN> lines;
        QList<double> shares;
    } spreads[] = {{51, {line(1, 0, 100), line(2, 0, 100), line(3, 0, 100)}, {10.67, 10.67, 10.66}},
                   {52, {line(1, 0, 0), line(2, 0, 0)}, {}}};
    for (const auto& c : spreads) {
        v.vfolio = c.folio;
        v.vTotIvaRet = 1;
        v.vTotISR = 0;
        TVENTAD::TOTALES_RETENIDOS(v, c.lines);
        TVENTAD::SAVE_IMPUESTOS_RETENIDOS(v, c.lines, *conn);
        QList<double> stored;
        db::Query q;
        conn->SET_PROPERTIES(q);
        q.setSQL("SELECT IMPORTE FROM IMPUESTOS WHERE FOLIO=:F AND ID_IMP='IVA' ORDER BY CTRL");
        q.bind("F", c.folio);
        for (q.open(); !q.eof(); q.next())
            stored << q.field(0).asDouble();
        EXPECT_EQ(stored, c.shares) << c.folio;
    }
    EXPECT_DOUBLE_EQ(v.vTotIvaRet, 0) << "no base, nothing withheld";

    // Nothing retained, nothing written.
    v.vfolio = 53;
    v.vTotIvaRet = 0;
    v.vTotISR = 0;
    TVENTAD::SAVE_IMPUESTOS_RETENIDOS(v, lines, *conn);
    EXPECT_EQ(rows("FOLIO=53"), 0);
}

// A line retains income tax on its own base at the rate, truncated or rounded up to cents, and
// the lines add up to the document's amount: 41.97 and 16.38 at 1.25 % (0.524625 and 0.20475) make
// 0.73, the cent going to the second, cut most.
TEST_F(SaleTaxesTest, TheIncomeTaxOfALineIsOnItsOwnBaseAndTheLinesAddUpToTheDocument)
{
    TVENTAGRAL v;
    v.vtipo_doc = 7;
    v.VSERIE = "NCA";
    v.vfolio = 60;
    v.vTotISR = 1;
    v.vporcISR = "0.0125";
    const QList<TVENTADETAILBEAN> lines = {line(1, 41.97, 0), line(2, 16.38, 0)};
    TVENTAD::TOTALES_RETENIDOS(v, lines);
    EXPECT_DOUBLE_EQ(v.vTotISR, 0.73);
    TVENTAD::SAVE_IMPUESTOS_RETENIDOS(v, lines, *conn);

    const struct {
        int ctrl;
        double base, importe;
    } isr[] = {{1, 41.97, 0.52}, {2, 16.38, 0.21}};
    for (const auto& c : isr) {
        const QVariantMap key{{"C", c.ctrl}};
        EXPECT_DOUBLE_EQ(
            value("SELECT BASE FROM IMPUESTOS WHERE FOLIO=60 AND ID_IMP='ISR' AND CTRL=:C", key).toDouble(), c.base);
        EXPECT_DOUBLE_EQ(
            value("SELECT IMPORTE FROM IMPUESTOS WHERE FOLIO=60 AND ID_IMP='ISR' AND CTRL=:C", key).toDouble(),
            c.importe);
    }
}

TEST_F(SaleTaxesTest, AccumulatingOneRateGivenTwoWaysLeavesOneRow)
{
    TIMPUESTOS_X_VENTA_BEAN first = tax("IVA", "0.160000", 3, 16, 100);
    TIMPUESTOS_X_VENTA_DAO::INSERT_UPDATE_IMPUESTO(first, *conn);
    TIMPUESTOS_X_VENTA_BEAN second = tax("IVA", "0.16", 3, 8, 50);
    TIMPUESTOS_X_VENTA_DAO::INSERT_UPDATE_IMPUESTO(second, *conn);
    EXPECT_EQ(rows("CTRL=3"), 1);
    EXPECT_DOUBLE_EQ(value("SELECT IMPORTE FROM IMPUESTOS WHERE CTRL=3").toDouble(), 24);
    EXPECT_DOUBLE_EQ(value("SELECT BASE FROM IMPUESTOS WHERE CTRL=3").toDouble(), 150);
    EXPECT_EQ(value("SELECT PORCENTAJE FROM IMPUESTOS WHERE CTRL=3").toString(), "0.160000");
    EXPECT_DOUBLE_EQ(second.CIMPORTE, 24);

    // Another line and another rate stay rows of their own.
    TIMPUESTOS_X_VENTA_BEAN other = tax("IVA", "0.08", 3, 4, 50);
    TIMPUESTOS_X_VENTA_DAO::INSERT_UPDATE_IMPUESTO(other, *conn);
    TIMPUESTOS_X_VENTA_BEAN line4 = tax("IVA", "0.16", 4, 16, 100);
    TIMPUESTOS_X_VENTA_DAO::INSERT_UPDATE_IMPUESTO(line4, *conn);
    EXPECT_EQ(rows("CTRL=3"), 2);
    EXPECT_EQ(rows("CTRL=4"), 1);
}

TEST_F(SaleTaxesTest, ReadingAndDeletingOneRow)
{
    TIMPUESTOS_X_VENTA_DAO::INSERT_IMPUESTO(tax("ISR ", "0.1", 1, 10, 100, 2), *conn);

    TIMPUESTOS_X_VENTA_BEAN missing = tax("ISR", "0.1", 2, 0, 77, 2);
    TIMPUESTOS_X_VENTA_DAO::GET_IMPUESTOSXVENTA(missing, *conn);
    EXPECT_DOUBLE_EQ(missing.CIMPORTE, -1);
    EXPECT_DOUBLE_EQ(missing.CBASE, 77);

    TIMPUESTOS_X_VENTA_BEAN found = tax(" ISR", "0.10", 1, 0, 0, 2);
    TIMPUESTOS_X_VENTA_DAO::GET_IMPUESTOSXVENTA(found, *conn);
    EXPECT_DOUBLE_EQ(found.CIMPORTE, 10);
    EXPECT_DOUBLE_EQ(found.CBASE, 100);

    TIMPUESTOS_X_VENTA_DAO::DEL_IMPUESTO(tax("IVA", "0.1", 1, 0, 0, 2), *conn);
    EXPECT_EQ(rows("CTRL=1"), 1);
    TIMPUESTOS_X_VENTA_DAO::DEL_IMPUESTO(found, *conn);
    EXPECT_EQ(rows("CTRL=1"), 0);
}

TEST_F(SaleTaxesTest, DocumentTaxesMergeByNameAndRate)
{
    TIMPUESTOS_X_VENTA_DAO::INSERT_IMPUESTO(tax("IVA", "0.16", 1, 16.004, 100.001), *conn);
    TIMPUESTOS_X_VENTA_DAO::INSERT_IMPUESTO(tax("IVA", "0.16", 2, 8.006, 50), *conn);
    TIMPUESTOS_X_VENTA_DAO::INSERT_IMPUESTO(tax("IVA", "0.08", 2, 4, 50), *conn);
    TIMPUESTOS_X_VENTA_DAO::INSERT_IMPUESTO(tax("ISR", "0.1", 1, 10, 100, 2), *conn);

    const QList<TIMPUESTOS_X_VENTA_BEAN> merged =
        TIMPUESTOS_X_VENTA_DAO::GET_ALL_TIPO_IMPUESTOSXVENTA_GLOBALES(1, 1, "F", 50, *conn, -2);
    ASSERT_EQ(merged.size(), 2);
    EXPECT_EQ(merged[0].CPORCENTAJE, "0.160000");
    EXPECT_DOUBLE_EQ(merged[0].CIMPORTE, 16.0 + 8.01);
    EXPECT_DOUBLE_EQ(merged[0].CBASE, 150);
    EXPECT_EQ(merged[1].CPORCENTAJE, "0.080000");
    EXPECT_DOUBLE_EQ(merged[1].CIMPORTE, 4);

    const QList<TIMPUESTOS_X_VENTA_BEAN> line2 =
        TIMPUESTOS_X_VENTA_DAO::GET_ALL_TIPO_IMPUESTOSXVENTA_GLOBALES_X_ITEM(1, 1, 2, "F", 50, *conn, -2);
    ASSERT_EQ(line2.size(), 2);
    EXPECT_DOUBLE_EQ(line2[0].CIMPORTE, 8.01);

    const QList<TIMPUESTOS_X_VENTA_BEAN> asStored =
        TIMPUESTOS_X_VENTA_DAO::GET_ALL_TIPO_IMPUESTOSXVENTAITEM(1, 1, "F", 50, 2, *conn);
    ASSERT_EQ(asStored.size(), 2);
    EXPECT_DOUBLE_EQ(asStored[0].CIMPORTE, 8.006);
    EXPECT_TRUE(TIMPUESTOS_X_VENTA_DAO::GET_ALL_TIPO_IMPUESTOSXVENTA_GLOBALES(1, 1, "F", 99, *conn, -2).isEmpty());
}

// What a line withholds on is what its concept carries: the VAT on its transferred VAT's base
// (its IEPS in it) when it bears VAT above 0 %, the income tax on its amount less its discount,
// which leaves the IEPS out only when that goes apart.
TEST(LineRetentionsTest, ALineWithholdsOnWhatItsConceptCarries)
{
    const struct {
        const char* name;
        TTAXES unit;
        double quantity;
        bool iepsApart;
        double isr, vat;
    } cases[] = {
        {"VAT 16 %", TTAXES::compute("1", "0", 16, 0, 0, 20), 2, false, 34.48, 34.48},
        {"IEPS 30.4 % in the price", TTAXES::compute("1", "1", 16, 30.4, 0, 56), 1, false, 48.28, 48.28},
        {"IEPS 30.4 % apart", TTAXES::compute("1", "1", 16, 30.4, 0, 56), 1, true, 37.03, 48.28},
        {"VAT 0 %", TTAXES::compute("1", "0", 0, 0, 0, 22), 3, false, 66, 0},
        {"no VAT", TTAXES::compute("0", "0", 0, 0, 0, 22), 1, true, 22, 0},
        {"IEPS 8 % without VAT, apart", TTAXES::compute("0", "1", 0, 8, 0, 45), 1, true, 41.67, 0},
    };
    for (const auto& c : cases) {
        const SaleLineFigures figures = SaleLineFigures::of(c.unit, c.quantity, c.iepsApart);
        const LineRetentions r = LineRetentions::of(c.unit, figures, c.iepsApart);
        EXPECT_DOUBLE_EQ(r.isrBase, c.isr) << c.name;
        EXPECT_DOUBLE_EQ(r.vatBase, c.vat) << c.name;
    }
}

// Seeded: lines of any bases at the rates a document withholds at. Each line's amount is its own
// base at the rate truncated or rounded up to cents, within the bounds the SAT takes for it; the
// lines add up to the sum of the bases at the rate, at cents; a base of 0 withholds nothing.
TEST(LineRetentionsTest, EachLineWithinItsBoundsAndTheLinesAddUpToTheDocument)
{
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> count(1, 14), cents(0, 600000), small(0, 300), kind(0, 4);
    const QList<double> rates{0.106666, 0.1, 0.0125, 0.04, 0.35, 0.16, 0.000001};
    for (int round = 0; round < 4000; ++round) {
        const double rate = rates[round % rates.size()];
        QList<double> bases;
        double sum = 0;
        for (int n = count(random); n > 0; --n) {
            const int k = kind(random);
            const double base = k == 0 ? 0 : (k == 1 ? small(random) : cents(random)) / 100.0;
            bases << base;
            sum = roundHalfAwayFromZero(sum + base, 2);
        }
        SCOPED_TRACE(::testing::Message() << "round " << round << " rate " << rate);
        const QList<double> amounts = LineRetentions::amounts(bases, rate);
        ASSERT_EQ(amounts.size(), bases.size());
        double added = 0;
        for (int i = 0; i < bases.size(); ++i) {
            const double exact = bases[i] * rate;
            EXPECT_GE(amounts[i], std::floor(exact * 100 - 1e-6) / 100 - 1e-9) << bases[i];
            EXPECT_LE(amounts[i], std::ceil(exact * 100 + 1e-6) / 100 + 1e-9) << bases[i];
            if (bases[i] > 0)
                EXPECT_TRUE(satTaxBounds(bases[i], rate).holds(amounts[i])) << bases[i] << " " << amounts[i];
            else
                EXPECT_EQ(amounts[i], 0);
            added += amounts[i];
        }
        EXPECT_NEAR(added, roundHalfAwayFromZero(sum * rate, 2), 1e-9);
        EXPECT_NEAR(LineRetentions::total(bases, rate), roundHalfAwayFromZero(sum * rate, 2), 1e-9);
    }
}
