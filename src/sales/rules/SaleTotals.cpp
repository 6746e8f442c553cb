#include "sales/rules/SaleTotals.h"
#include "core/base/FormatFloat.h"
#include "core/base/Rounding.h"
#include "core/records/TTAXES.h"

namespace {

double money(double value) { return roundHalfAwayFromZero(value, 2); }
QString shown(double value) { return formatFloat("###,###,###.00", value); }

}  // namespace

SaleTotals SaleTotals::fromStoredPrices(double total, double totalBeforeDiscounts, double subtotal, double vat,
                                        int lines)
{
    SaleTotals t;
    t.total = money(total);
    t.totalBeforeDiscounts = money(totalBeforeDiscounts);
    t.subtotal = money(subtotal);
    t.vat = money(vat);
    t.lines = lines;
    return t;
}

SaleTotals SaleTotals::fromGroupedRows(const QList<GroupedRow>& rows)
{
    SaleTotals t;
    double subtotal = 0;
    for (const GroupedRow& row : rows) {
        t.total += row.total;
        if (row.priceAfterDiscount == 0)
            t.rowWithoutPrice = true;
        const TTAXES taxes = TTAXES::compute(row.iva, row.ieps, row.porcIva, row.porcIeps, 0, row.total);
        subtotal += taxes.P_SIN_IVA;
    }
    t.total = money(t.total);
    t.totalBeforeDiscounts = t.total;
    t.subtotal = money(subtotal);
    t.vat = money(t.total - t.subtotal);
    t.lines = int(rows.size());
    t.catalogPrices = true;
    return t;
}

SaleTotals::StoredLine SaleTotals::StoredLine::of(const TTAXES& unit, double quantity)
{
    StoredLine line;
    const double base = money(unit.P_SIN_IVA * quantity);
    line.vat = money(unit.IVA * quantity);
    line.total = money(base + line.vat);
    line.ieps = money(unit.IEPS * quantity);
    line.discount = money(roundHalfAwayFromZero(unit.DESCUENTOS_SIN_IMPUESTOS * quantity, 6));
    return line;
}

void SaleTotals::add(const StoredLine& line, double beforeDiscount)
{
    total = money(total + line.total);
    totalBeforeDiscounts = catalogPrices ? total : money(totalBeforeDiscounts + beforeDiscount);
    subtotal = money(subtotal + line.total - line.vat);
    vat = money(vat + line.vat);
    ++lines;
}

void SaleTotals::retain(const Retentions& r)
{
    isrAmount = isrBase = retainedVatAmount = retainedVatBase = 0;
    isrShown = r.apply && r.isr;
    retainedVatShown = r.apply && r.retainedVat;
    if (!r.apply)
        return;
    if (r.isr) {
        isrAmount = money(r.isrAmount);
        isrBase = money(r.isrBase);
    }
    if (r.retainedVat && vat > 0) {
        retainedVatBase = subtotal;
        retainedVatAmount = money(subtotal * kRetainedVatRate);
    }
    total = money(subtotal + vat - isrAmount - retainedVatAmount);
}

QString SaleTotals::totalText() const { return catalogPrices ? formatFloat("###,###,###.0", total) : shown(total); }
QString SaleTotals::totalBeforeDiscountsText() const { return shown(totalBeforeDiscounts); }
QString SaleTotals::subtotalText() const { return shown(subtotal); }
QString SaleTotals::vatText() const { return shown(vat); }
QString SaleTotals::isrText() const { return isrShown ? shown(isrAmount) : QString(); }
QString SaleTotals::retainedVatText() const { return retainedVatShown ? shown(retainedVatAmount) : QString(); }
