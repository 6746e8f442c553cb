/*
 * Adds up the lines of a sale and then takes the retained taxes off. ofLines comes first, because
 * retain works from the subtotal, the VAT and the per-line withholding bases that it gathers; the
 * text methods only format the result.
 */
#include "sales/rules/SaleTotals.h"
#include "core/base/FormatFloat.h"
#include "core/base/Rounding.h"

namespace {

double money(double value) { return roundHalfAwayFromZero(value, 2); }
QString shown(double value) { return formatFloat("###,###,###.00", value); }

}  // namespace

SaleTotals SaleTotals::ofLines(const QList<Line>& lines, bool catalogPrices)
{
    SaleTotals t;
    double beforeDiscounts = 0;
    for (const Line& line : lines) {
        t.total = money(t.total + line.figures.total);
        t.subtotal = money(t.subtotal + line.figures.net);
        t.vat = money(t.vat + line.figures.vat);
        // Summed unrounded, unlike the three amounts above, and rounded once after the loop.
        beforeDiscounts += line.beforeDiscount;
        t.rowWithoutPrice = t.rowWithoutPrice || (catalogPrices && line.price == 0);
        t.retains_ << line.retains;
    }
    t.totalBeforeDiscounts = catalogPrices ? t.total : money(beforeDiscounts);
    t.lines = int(lines.size());
    t.catalogPrices = catalogPrices;
    return t;
}

void SaleTotals::retain(const Retentions& r)
{
    // Cleared first so that amounts of an earlier call do not outlive a box since unchecked.
    isrAmount = isrBase = retainedVatAmount = retainedVatBase = 0;
    isrShown = r.apply && r.isr;
    retainedVatShown = r.apply && r.retainedVat;
    if (!r.apply)
        return;
    QList<double> isrBases, vatBases;
    for (const LineRetentions& line : retains_) {
        isrBases << line.isrBase;
        vatBases << line.vatBase;
    }
    if (r.isr) {
        isrAmount = LineRetentions::total(isrBases, r.isrRate);
        isrBase = LineRetentions::base(isrBases);
    }
    // Without VAT on the sale nothing is withheld, yet the label still shows, with a zero amount.
    if (r.retainedVat && vat > 0) {
        retainedVatBase = LineRetentions::base(vatBases);
        retainedVatAmount = LineRetentions::total(vatBases, kRetainedVatRate);
    }
    // Rebuilt from subtotal and VAT, not from the old total, so a second call does not deduct
    // twice: 100 + 16 - 1.25 - 6 gives 108.75.
    total = money(subtotal + vat - isrAmount - retainedVatAmount);
}

QString SaleTotals::totalText() const { return catalogPrices ? formatFloat("###,###,###.0", total) : shown(total); }
QString SaleTotals::totalBeforeDiscountsText() const { return shown(totalBeforeDiscounts); }
QString SaleTotals::subtotalText() const { return shown(subtotal); }
QString SaleTotals::vatText() const { return shown(vat); }
QString SaleTotals::isrText() const { return isrShown ? shown(isrAmount) : QString(); }
QString SaleTotals::retainedVatText() const { return retainedVatShown ? shown(retainedVatAmount) : QString(); }
