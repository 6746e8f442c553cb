#include "sales/data/MoneyBases.h"
#include "core/base/Rounding.h"
#include "core/base/SatTaxBounds.h"
#include <algorithm>
#include <cmath>
#include <functional>

namespace {

double cents(double value) { return roundHalfAwayFromZero(value, 2); }
qint64 inCents(double amount) { return std::llround(amount * 100); }

// A row's rate (a fraction) as a percentage, as TicketConcept's groups keep it.
QString percentOf(const QString& fraction) { return QString::number(fraction.toDouble() * 100, 'g', 12); }

qsizetype indexOfBase(const QList<moneybases::Base>& bases, const QString& key)
{
    for (qsizetype k = 0; k < bases.size(); ++k)
        if (bases[k].key == key)
            return k;
    return -1;
}

// Where IEPS rows of money (in cents, the largest first) lie among bases of room (in cents): the
// rows placed (at: a base's index, or room.size() for all of them) stay there; the others go where
// they fit: of the ways to place them, the one that leaves least money of the rows past the room of
// their bases, then the one that fills most bases exactly (a VAT base of goods bearing IEPS only is
// all theirs), then the one that puts each where most room is left. Where a base is still passed,
// its rows placed here, the largest first, lie within all the bases instead, until it is not.
QList<qsizetype> fittingPlaces(const QList<qint64>& money, QList<qint64> room, QList<qsizetype> at)
{
    const qsizetype all = room.size();
    QList<qsizetype> free;
    for (qsizetype i = 0; i < at.size(); ++i) {
        if (at[i] >= 0 && at[i] < all)
            room[at[i]] -= money[i];
        else if (at[i] < 0)
            free << i;
    }
    QList<qsizetype> best;
    qint64 leastPast = 0;
    int mostFilled = 0;
    const std::function<void(qsizetype)> place = [&](qsizetype f) {
        if (f == free.size()) {
            qint64 past = 0;
            int filled = 0;
            for (qsizetype k = 0; k < room.size(); ++k) {
                past += std::max(-room[k], qint64(0));
                filled += int(room[k] == 0 && at.contains(k));
            }
            if (best.isEmpty() || past < leastPast || (past == leastPast && filled > mostFilled)) {
                best = at;
                leastPast = past;
                mostFilled = filled;
            }
            return;
        }
        const qsizetype i = free[f];
        QList<qsizetype> order;
        for (qsizetype k = 0; k < room.size(); ++k)
            order << k;
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return room[a] > room[b]; });
        for (const qsizetype k : order) {
            at[i] = k;
            room[k] -= money[i];
            place(f + 1);
            room[k] += money[i];
        }
        at[i] = -1;
    };
    place(0);
    for (const qsizetype i : free)
        room[best[i]] -= money[i];
    for (const qsizetype i : free)
        if (room[best[i]] < 0) {
            room[best[i]] += money[i];
            best[i] = all;
        }
    return best;
}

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
    QList<qint64> room, money;
    for (const Base& c : bases)
        room << inCents(c.left);
    QList<qsizetype> at;
    for (const Row& row : ieps) {
        money << inCents(row.base + row.importe);
        at << (!row.within ? -1 : *row.within == kAllBases ? bases.size() : indexOfBase(bases, *row.within));
    }
    at = fittingPlaces(money, room, at);
    QList<std::pair<QString, QString>> placed;
    for (qsizetype i = 0; i < ieps.size(); ++i) {
        const Row& row = ieps[i];
        if (at[i] == bases.size()) {
            placed << std::pair{row.key(), kAllBases};
            continue;
        }
        Base& c = bases[at[i]];
        c.left = cents(c.left - std::min(row.base + row.importe, std::max(c.left, 0.0)));
        placed << std::pair{row.key(), c.key};
    }
    return placed;
}

QList<std::pair<QString, Row>> spreadOverBases(const Row& row, QList<Base>& bases)
{
    QList<qsizetype> order;
    for (qsizetype k = 0; k < bases.size(); ++k)
        order << k;
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return bases[a].left > bases[b].left; });
    QList<std::pair<QString, Row>> pieces;
    double moneyLeft = cents(row.base + row.importe), taxLeft = row.importe;
    for (const qsizetype k : order) {
        Base& c = bases[k];
        const bool last = k == order.last();
        const double money = last ? moneyLeft : std::min(moneyLeft, std::max(c.left, 0.0));
        if (money <= 0)
            continue;
        const double tax = last ? taxLeft : std::min(cents(row.importe * money / (row.base + row.importe)), taxLeft);
        pieces << std::pair{c.key, Row{row.id, row.rate, cents(money - tax), tax, c.key}};
        c.left = cents(c.left - money);
        moneyLeft = cents(moneyLeft - money);
        taxLeft = cents(taxLeft - tax);
    }
    return pieces;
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
