#include "sales/data/SaleLineFigures.h"
#include "core/base/Rounding.h"
#include "core/base/SatTaxBounds.h"
#include "core/base/TaxRate.h"
#include <algorithm>
#include <cmath>

namespace {

double cents(double value) { return roundHalfAwayFromZero(value, 2); }

}  // namespace

SaleLineFigures SaleLineFigures::of(double quantity, double netUnit, double vatUnit, double iepsUnit, double iepsRate,
                                    double discountUnit, bool iepsApart)
{
    SaleLineFigures f;
    f.net = cents(netUnit * quantity);
    f.vat = cents(vatUnit * quantity);
    f.ieps = cents(iepsUnit * quantity);
    f.base = cents(f.net - f.ieps);
    // Each cent the IEPS moves takes one from the base, whose bounds move by less than a cent.
    for (int moves = 0; iepsRate > 0 && moves < 3; ++moves) {
        const SatTaxBounds bounds = satTaxBounds(f.base, iepsRate);
        if (bounds.holds(f.ieps))
            break;
        f.ieps = cents(f.ieps < bounds.low ? f.ieps + 0.01 : f.ieps - 0.01);
        f.base = cents(f.net - f.ieps);
    }
    f.total = cents(f.net + f.vat);
    // The CFDI shows the amount before the discount at cents and the discount as what it exceeds
    // the amount after it by; never less than nothing. An IEPS in the price is in both.
    if (discountUnit != 0) {
        const bool iepsInPrice = !iepsApart && iepsUnit > 0;
        const double before = (netUnit - iepsUnit + discountUnit) * (iepsInPrice ? 1 + iepsRate : 1);
        f.discount = std::max(cents(cents(before * quantity) - (iepsInPrice ? f.net : f.base)), 0.0);
    }
    return f;
}

SaleLineFigures SaleLineFigures::of(const TTAXES& unit, double quantity, bool iepsApart)
{
    return of(quantity, unit.P_SIN_IVA, unit.IVA, unit.IEPS, unit.PORC_IEPS / 100, unit.DESCUENTOS_SIN_IMPUESTOS,
              iepsApart);
}

SaleLineFigures SaleLineFigures::of(const Stored& line, bool iepsApart)
{
    const bool discounted = line.importeDesc > 0 && line.puSd > 0;
    return of(line.cantidad, line.precio, line.iva, line.ieps, taxrate::fractionOfPercent(line.porcIeps),
              discounted ? unitDiscount(line.precio, line.ieps, line.puSd) : 0, iepsApart);
}

bool SaleLineFigures::givesBack(double quantity, double unit, double amount)
{
    const long double c = std::fabs(static_cast<long double>(quantity) * unit) * 100;
    const bool onHalfCent = std::fabs(c - std::floor(c) - 0.5L) < 1e-6L;
    return std::abs(cents(quantity * unit) - amount) < 0.005 && !onHalfCent;
}

double SaleLineFigures::unitGivingBack(double quantity, double unit, double amount)
{
    return quantity == 0 || givesBack(quantity, unit, amount) ? unit : amount / quantity;
}
