/*
 * Gathers each line's figures as running sums and writes them, rounded to cents, into the sale's
 * header, so every line must be added before settle is called.
 */
#include "sales/data/DocumentAmounts.h"
#include "core/base/Rounding.h"
#include <algorithm>

namespace {

constexpr int TRANSFER = 6;

double round2(double value) { return roundHalfAwayFromZero(value, 2); }

}  // namespace

void DocumentAmounts::add(const SaleLineFigures& line, double porcIva, double porcIeps)
{
    totals_ += line.total;
    vat_ += line.vat;
    ieps_ += line.ieps;
    discount_ += line.discount;
    lineTotals_ << TVENTAGRAL::LineTotal{line.total, porcIva, porcIeps};
}

double DocumentAmounts::spreadOver() const
{
    // A line with a negative total counts as zero: totals of 100, -20 and 50 give 150, not 130.
    double sum = 0;
    for (const TVENTAGRAL::LineTotal& line : lineTotals_)
        sum += std::max(line.total, 0.0);
    return sum;
}

void DocumentAmounts::settle(TVENTAGRAL& v) const
{
    if (v.vtipo_doc == TRANSFER) {
        v.VTOT_IEPS = v.VTOT_IVA = v.vSUBTOTAL = v.vtotal = 0;
    } else {
        v.vdescuento = round2(discount_);
        v.VTOT_IEPS = round2(ieps_);
        v.VTOT_IVA = round2(vat_);
        // Rounds the difference of the raw sums, so IEPS stays inside the subtotal.
        v.vSUBTOTAL = round2(totals_ - vat_);
        // The retentions leave the total whether or not there is a discount, as on the screen
        // and in the CFDI.
        v.vtotal = round2(totals_ - std::max(v.vTotISR, 0.0) - std::max(v.vTotIvaRet, 0.0));
    }
    v.APLY_DESC(lineTotals_);
}
