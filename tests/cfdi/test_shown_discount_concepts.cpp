#include "cfdi/data/TUTILS_CFDI.h"
#include "cfdi/rules/CfdiConcepts.h"
#include "cfdi/rules/CfdiTexts.h"
#include "core/base/Rounding.h"
#include "sales/data/SaleLineFigures.h"
#include <gtest/gtest.h>
#include <random>

namespace {

// A stored DOUBLE PRECISION as the database hands it to the layout.
QString dbText(double value) { return QString::number(value, 'g', 15); }

TDATOS field(const QString& alias, const QString& tipo, const QString& value)
{
    TDATOS d;
    d.ALIAS_CAMPO = alias;
    d.TIPO = tipo;
    d.VALOR = QStringList{value};
    TUTILS_CFDI::GET_VAL_DATO(d);
    return d;
}

// A line sold at its price with taxes less a discount with taxes per unit, broken down as the
// sale's line writer stores it with its discount shown: the unit of the price after the
// discount, PU_SD the price without taxes before it at 6 decimals, the unit's discount their
// difference.
struct StoredLine {
    TTAXES unit;
    double puSd = 0;
};
StoredLine stored(double price, double discount, double vatPercent, double iepsPercent)
{
    const QString iva = vatPercent > 0 ? "1" : "0";
    StoredLine s;
    s.unit = TTAXES::compute(iva, "1", vatPercent, iepsPercent, 0, price);
    s.puSd = roundHalfAwayFromZero(TTAXES::compute(iva, "1", vatPercent, iepsPercent, 0, price + discount).P_SIN_IMPUESTOS, 6);
    s.unit.DESCUENTOS_SIN_IMPUESTOS = s.puSd - s.unit.P_SIN_IMPUESTOS;
    return s;
}

// The Descuento the CFDI builders give the concept of that line, its discounts shown.
double carriedDiscount(const StoredLine& s, double quantity, bool iepsApart)
{
    const TLIST_DATOS datos{field("CANTIDAD", "F", dbText(quantity)),
                            field("VALOR_UNI", "F", dbText(s.unit.P_SIN_IVA)),
                            field("TOT_IVA", "F", dbText(s.unit.IVA)),
                            field("TOT_IEPS", "F", dbText(s.unit.IEPS)),
                            field("PORC_IEPS", "S", dbText(s.unit.PORC_IEPS)),
                            field("PORC_IVA", "S", dbText(s.unit.PORC_IVA)),
                            field("PU_SIN_DESC", "F", dbText(s.puSd)),
                            field("ID_PRODSERV_SAT", "S", "50181900"),
                            field("ID_UNIDAD_SAT", "S", "H87")};
    cfdilayout::LineValues values(datos);
    TConceptos_Concepto parte;
    const cfdiconcepts::LineUnit unit = cfdiconcepts::readLineUnit(values, 0, quantity, 1, iepsApart, parte);
    const double perUnit = cfdiconcepts::unitDiscount(values, 0, unit, iepsApart);
    return cfdiconcepts::shownDiscount(parte, cfdiconcepts::fillAmounts(parte, values, 0, unit, perUnit, 1, 2));
}

QString money(double value) { return QString::number(value, 'f', 2); }

}  // namespace

// The discount a sale stores of a line with its discount shown is the Descuento of the line's
// concept, its IEPS broken out or in its price: the biscuits' 7 at 48.60 (IEPS 8 %, VAT 16 %) less
// 4.86 each, and thousands of generated lines at whole, weighed and odd quantities, prices and
// discounts of cents, IEPS of 0 % to 160 % and VAT of 16 % or 0 %.
TEST(ShownDiscountFigures, AStoredDiscountIsTheOneItsConceptCarries)
{
    for (const bool iepsApart : {true, false}) {
        SCOPED_TRACE(iepsApart ? "IEPS apart" : "IEPS in the price");
        const StoredLine biscuits = stored(43.74, 4.86, 16, 8);
        EXPECT_EQ(money(SaleLineFigures::of(biscuits.unit, 7, iepsApart).discount),
                  money(carriedDiscount(biscuits, 7, iepsApart)));
    }
    std::mt19937 random(148);
    const auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const QList<double> iepsRates{0, 8, 25, 26.5, 53, 160};
    for (int n = 0; n < 6000; ++n) {
        const int kind = between(0, 2);
        const double quantity = kind == 0   ? between(1, 40)
                                : kind == 1 ? between(1, 50000) / 1000.0
                                            : between(1, 5000000) / 1000000.0;
        const double price = between(1, 300000) / 100.0;
        const double discount = between(1, 10000) / 100.0;
        const double vat = between(0, 1) == 0 ? 16 : 0;
        const double ieps = iepsRates[between(0, int(iepsRates.size()) - 1)];
        const bool iepsApart = between(0, 1) == 0;
        SCOPED_TRACE(QString("%1 x %2 less %3, VAT %4, IEPS %5 %6")
                         .arg(dbText(quantity), dbText(price), dbText(discount), dbText(vat), dbText(ieps))
                         .arg(iepsApart ? "apart" : "in the price")
                         .toStdString());
        const StoredLine line = stored(price, discount, vat, ieps);
        ASSERT_EQ(money(SaleLineFigures::of(line.unit, quantity, iepsApart).discount),
                  money(carriedDiscount(line, quantity, iepsApart)));
    }
}
