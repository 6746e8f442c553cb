#include "sales/data/MoneyBases.h"
#include "core/base/Rounding.h"
#include "core/base/SatTaxBounds.h"
#include <algorithm>

namespace {

double cents(double value) { return roundHalfAwayFromZero(value, 2); }

// A row's rate (a fraction) as a percentage, as TicketConcept's groups keep it.
QString percentOf(const QString& fraction) { return QString::number(fraction.toDouble() * 100, 'g', 12); }

}  // namespace

namespace moneybases {

QList<Base> basesOf(const Money& m)
{
    QList<Base> bases;
    double withVat = 0;
    for (const Row& row : m.rows)
        if (row.id == "IVA") {
            bases << Base{row.key(), "1", percentOf(row.rate), row.base, row.importe, row.base};
            withVat += row.base + row.importe;
        }
    const double withoutVat = std::max(cents(m.total - withVat), 0.0);
    bases << Base{kNoVat, "0", "0", withoutVat, 0, withoutVat};
    return bases;
}

QList<std::pair<QString, QString>> placedIeps(const Money& m, QList<Base>& bases)
{
    QList<Row> ieps;
    for (const Row& row : m.rows)
        if (row.id != "IVA")
            ieps << row;
    std::stable_sort(ieps.begin(), ieps.end(),
                     [](const Row& a, const Row& b) { return a.base + a.importe > b.base + b.importe; });
    QList<std::pair<QString, QString>> placed;
    for (const Row& row : ieps) {
        auto c =
            std::find_if(bases.begin(), bases.end(), [&](const Base& x) { return row.within && x.key == *row.within; });
        if (c == bases.end())
            c = std::max_element(bases.begin(), bases.end(),
                                 [](const Base& a, const Base& b) { return a.left < b.left; });
        c->left = cents(c->left - std::min(row.base + row.importe, std::max(c->left, 0.0)));
        placed << std::pair{row.key(), c->key};
    }
    return placed;
}

Money withIepsPlaced(Money m)
{
    QList<Base> bases = basesOf(m);
    for (const auto& [rowKey, baseKey] : placedIeps(m, bases))
        m.rows[rowKey].within = baseKey;
    return m;
}

bool holds(double base, double importe, const QString& rate) { return holds(base, importe, rate.toDouble()); }

bool holds(double base, double importe, double rate)
{
    if (cents(base) <= 0)
        return cents(importe) == 0;
    return rate > 0 ? satTaxBounds(base, rate).holds(importe) : cents(importe) == 0;
}

}  // namespace moneybases
