/*
 * Works out what a line withholds its income tax and VAT on, and shares the tax withheld among the
 * lines at cents. amounts() takes the sum from base() at the rate as the target for the lines'
 * cents, and total() adds up what amounts() gives, so document and lines agree.
 */
#include "sales/data/LineRetentions.h"
#include "core/base/Rounding.h"
#include "core/records/TTAXES.h"
#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

double cents(double value) { return roundHalfAwayFromZero(value, 2); }

}  // namespace

LineRetentions LineRetentions::of(const TTAXES& unit, const SaleLineFigures& line, bool iepsApart)
{
    LineRetentions r;
    r.isrBase = iepsApart ? line.base : line.net;
    r.vatBase = unit.B_IVA == "1" && unit.PORC_IVA > 0 ? line.net : 0;
    return r;
}

QList<double> LineRetentions::amounts(const QList<double>& bases, double rate)
{
    // In cents: each line's exact amount, truncated; the document's, their sum rounded.
    QList<double> exact;
    QList<qint64> amount;
    for (const double base : bases) {
        // Rounded to six decimals before the floor, so that floating-point noise just under a
        // whole cent does not cost the line that cent.
        const double c = base > 0 ? roundHalfAwayFromZero(cents(base) * rate * 100, 6) : 0;
        exact << c;
        amount << qint64(std::floor(c));
    }
    // Bases 10.00 and 10.00 at 0.106666 give 106.666 cents each, cut to 106 and 106, while their
    // sum gives 213: one cent is left, and the stable sort gives it to the first of the tied
    // lines.
    qint64 left = qint64(std::llround(cents(LineRetentions::base(bases) * rate) * 100))
                  - std::accumulate(amount.cbegin(), amount.cend(), qint64(0));
    QList<int> order(bases.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return exact[a] - double(amount[a]) > exact[b] - double(amount[b]); });
    // Stops at the first line already at a whole cent: it must not be raised, and those after it
    // have no remainder either.
    for (const int i : order) {
        if (left <= 0 || exact[i] == double(amount[i]))
            break;
        ++amount[i];
        --left;
    }
    QList<double> result;
    for (const qint64 c : amount)
        result << double(c) / 100;
    return result;
}

double LineRetentions::total(const QList<double>& bases, double rate)
{
    double sum = 0;
    for (const double a : amounts(bases, rate))
        sum += a;
    return cents(sum);
}

double LineRetentions::base(const QList<double>& bases)
{
    double sum = 0;
    for (const double b : bases)
        sum = cents(sum + b);
    return sum;
}
