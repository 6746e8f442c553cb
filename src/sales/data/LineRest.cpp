#include "sales/data/LineRest.h"
#include "core/base/Rounding.h"
#include "core/base/SatTaxBounds.h"
#include "sales/data/MoneyBases.h"
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>

namespace {

using Row = LinesLeftToCredit::Row;
using Money = LinesLeftToCredit::Money;
using moneybases::Base;
using moneybases::kNoVat;

qint64 inCents(double amount) { return std::llround(amount * 100); }
double amountOf(qint64 cents) { return double(cents) / 100; }

// A part of a tax row at cents.
struct Part {
    qint64 base = 0, tax = 0;
    qint64 money() const { return base + tax; }
};

// What is left of a tax row at cents (never below 0), and its parts.
class RowLeft {
public:
    explicit RowLeft(const Row& row)
            : base_(std::max(inCents(row.base), qint64(0))), tax_(std::max(inCents(row.importe), qint64(0))),
              rate_(row.rate.toDouble()), rateText_(row.rate)
    {
    }

    qint64 money() const { return base_ + tax_; }

    // Of its parts of money cap at most (and base baseCap), within what is left and the bounds, the
    // one of most money that leaves a cent of tax at most with its base (leavesHolding), where one
    // does; else the one of most money;
    // of those, the one that leaves a tax nearest its rate on the base it leaves, then the one of
    // most base. A part of nothing always holds.
    Part largest(qint64 cap, qint64 baseCap = std::numeric_limits<qint64>::max()) const
    {
        if (rate_ > 0)
            if (const Part p = search(cap, baseCap, true); p.money() > 0)
                return p;
        return search(cap, baseCap, false);
    }

private:
    Part search(qint64 cap, qint64 baseCap, bool leavingHolding) const
    {
        const qint64 baseMost = std::min(base_, baseCap);
        qint64 most = std::min(cap, baseMost + tax_);
        if (rate_ > 0) {
            // No part's tax passes the bounds of the largest base, nor its base the largest base
            // whose bounds reach down to the tax left.
            const qint64 highestTax = inCents(satTaxBounds(amountOf(std::max(baseMost, qint64(0))), rate_).high);
            const qint64 highestBase = inCents((amountOf(tax_) + 0.01) / rate_ + 0.005) + 1;
            most = std::min({most, baseMost + highestTax, highestBase + tax_});
        } else {
            most = std::min(most, baseMost);
        }
        // What leaves a cent of tax at most leaves no more base than a cent of tax has at its rate.
        const qint64 least = leavingHolding ? std::max(money() - 2 - qint64(1 / rate_), qint64(1)) : 1;
        for (qint64 m = most; m >= least; --m) {
            // Within the bounds a part's tax lies within two cents of its share of the part's money.
            const qint64 share = std::llround(double(m) * rate_ / (1 + rate_));
            std::optional<Part> found;
            for (qint64 tax = share - 3; tax <= share + 3; ++tax) {
                const Part p{m - tax, tax};
                if (tax >= 0 && tax <= tax_ && p.base >= 0 && p.base <= baseMost && holds(p)
                    && (!leavingHolding || leavesHolding(p)) && (!found || offLeft(p) < offLeft(*found) - 1e-9))
                    found = p;
            }
            if (found)
                return *found;
        }
        return {};
    }

    bool holds(const Part& p) const { return moneybases::holds(amountOf(p.base), amountOf(p.tax), rateText_); }
    // Whether what the part leaves lies within the bounds and is no more than a cent of tax with the
    // base a cent of tax has at its rate.
    bool leavesHolding(const Part& p) const
    {
        const Part rest{base_ - p.base, tax_ - p.tax};
        return holds(rest) && rest.tax <= 1 && (rate_ <= 0 || double(rest.base) <= 1 / rate_ + 1);
    }
    // How far the tax the part leaves lies from its rate on the base it leaves, in cents.
    double offLeft(const Part& p) const { return std::abs(double(tax_ - p.tax) - rate_ * double(base_ - p.base)); }

    qint64 base_, tax_;
    double rate_;
    QString rateText_;
};

// The parts of the IEPS rows that lie within a base for cap of money together at most: each row's
// largest where they fit; else, of their parts from each one's largest down, those largest in sum.
QList<Part> iepsParts(const QList<RowLeft>& rows, qint64 cap)
{
    QList<Part> parts;
    qint64 sum = 0;
    for (const RowLeft& row : rows) {
        parts << row.largest(row.money());
        sum += parts.last().money();
    }
    if (sum <= cap)
        return parts;
    if (rows.size() == 1)
        return {rows.first().largest(cap)};
    // Each row gives up no more than what passes cap, and a few cents its bounds may ask (or all).
    constexpr qint64 kFewCents = 50;
    constexpr qsizetype kMostParts = 400;
    const qint64 excess = sum - cap;
    QList<QList<Part>> options;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QList<Part> down{parts[i]};
        while (down.last().money() > 0 && parts[i].money() - down.last().money() <= excess + kFewCents
               && down.size() < kMostParts)
            down << rows[i].largest(down.last().money() - 1);
        if (down.last().money() > 0)
            down << Part{};
        options << down;
    }
    QList<qint64> mostAfter(rows.size() + 1, 0);
    for (qsizetype i = rows.size() - 1; i >= 0; --i)
        mostAfter[i] = mostAfter[i + 1] + options[i].first().money();
    QList<Part> chosen(rows.size()), best(rows.size());
    qint64 bestSum = -1;
    const std::function<void(qsizetype, qint64)> choose = [&](qsizetype i, qint64 taken) {
        if (i == rows.size()) {
            if (taken > bestSum) {
                bestSum = taken;
                best = chosen;
            }
            return;
        }
        for (const Part& p : options[i]) {
            if (taken + p.money() + mostAfter[i + 1] <= bestSum)
                return;  // the parts after it are smaller still
            if (taken + p.money() > cap)
                continue;
            chosen[i] = p;
            choose(i + 1, taken + p.money());
        }
    };
    choose(0, 0);
    return best;
}

bool sameRow(const Row& a, const Row& b)
{
    return inCents(a.base) == inCents(b.base) && inCents(a.importe) == inCents(b.importe);
}

// The parts of the IEPS rows of what is left within all its bases (kAllBases) that the part m takes
// within what its bases leave beside their own IEPS rows (room, by base). Where those rows keep more
// than what the bases leave in what is left, the part gives back as many cents of its bases' room
// (of VAT at 0 %, of the money bearing no VAT, then of VAT bearing tax where its bounds hold), each a
// cent of its money, so the line keeps money while they keep any.
void takeSpanning(const Money& left, const QList<std::pair<QString, QString>>& placed, const QList<Base>& bases,
                  QList<qint64> room, Money& m, qint64& total)
{
    QList<Row> spanning;
    QList<RowLeft> rows;
    qint64 keptRoom = 0, keptMoney = 0;
    for (const auto& [rowKey, baseKey] : placed)
        if (baseKey == moneybases::kAllBases) {
            spanning << left.rows.value(rowKey);
            rows << RowLeft(spanning.last());
            keptMoney += rows.last().money();
        }
    if (spanning.isEmpty())
        return;
    qint64 partRoom = 0;
    for (qsizetype k = 0; k < bases.size(); ++k) {
        partRoom += std::max(room[k], qint64(0));
        keptRoom += std::max(inCents(bases[k].left), qint64(0)) - std::max(room[k], qint64(0));
    }
    const QList<Part> parts = iepsParts(rows, partRoom);
    for (qsizetype i = 0; i < spanning.size(); ++i) {
        keptMoney -= parts[i].money();
        if (parts[i].money() == 0)
            continue;
        m.rows.insert(spanning[i].key(), Row{spanning[i].id, spanning[i].rate, amountOf(parts[i].base),
                                             amountOf(parts[i].tax), moneybases::kAllBases});
        m.ieps += amountOf(parts[i].tax);
    }
    const auto givesBackCent = [&](qsizetype k) {
        if (room[k] < 1)
            return false;
        if (bases[k].key != kNoVat) {
            Row& vat = m.rows[bases[k].key];
            const Row l = left.rows.value(bases[k].key);
            const double base = amountOf(inCents(vat.base) - 1);
            if (!moneybases::holds(base, vat.importe, vat.rate)
                || !moneybases::holds(l.base - base, l.importe - vat.importe, vat.rate))
                return false;
            vat.base = base;
        }
        --room[k];
        --total;
        return true;
    };
    const auto order = [&](const Base& c) {
        return c.key == kNoVat ? 1 : left.rows.value(c.key).rate.toDouble() <= 0 ? 0 : 2;
    };
    for (qint64 cent = keptMoney - keptRoom; cent > 0; --cent) {
        bool gave = false;
        for (int rank = 0; rank <= 2 && !gave; ++rank)
            for (qsizetype k = 0; k < bases.size() && !gave; ++k)
                gave = order(bases[k]) == rank && givesBackCent(k);
        if (!gave)
            break;
    }
}

}  // namespace

namespace linerest {

Money largestPart(const Money& left)
{
    QList<Base> bases = moneybases::basesOf(left);
    const QList<std::pair<QString, QString>> placed = moneybases::placedIeps(left, bases);
    // The money the bases take together never passes the line's.
    qint64 budget = std::max(inCents(left.total), qint64(0));
    Money m{0, 0, {}};
    qint64 total = 0, net = 0;
    // What the part's bases leave beside the IEPS rows within each alone.
    QList<qint64> room;
    for (const Base& c : bases) {
        QList<Row> ieps;
        for (const auto& [rowKey, baseKey] : placed)
            if (baseKey == c.key)
                ieps << left.rows.value(rowKey);
        // Where the base cannot hold them all, the rows of the lowest rates give up money first: a
        // cent of their tax leaves the most base with it.
        std::stable_sort(ieps.begin(), ieps.end(),
                         [](const Row& a, const Row& b) { return a.rate.toDouble() > b.rate.toDouble(); });
        QList<RowLeft> rows;
        qint64 iepsLeft = 0;
        for (const Row& row : ieps) {
            rows << RowLeft(row);
            iepsLeft += inCents(row.base + row.importe);
        }
        const auto sum = [](const QList<Part>& parts) {
            qint64 money = 0;
            for (const Part& p : parts)
                money += p.money();
            return money;
        };
        // Money bearing no VAT, or VAT at 0 %, takes no more money bearing no IEPS than is left of
        // it, so it keeps what its IEPS rows keep, and the line the money of it. A VAT row bearing
        // tax whose rest lies within its bounds goes whole, but for a cent of base it keeps while
        // its IEPS rows keep any.
        const qint64 base = std::max(inCents(c.base), qint64(0)), bare = std::max(base - iepsLeft, qint64(0));
        const bool bareOnly = c.key == kNoVat || bare == 0 || left.rows.value(c.key).rate.toDouble() <= 0;
        const auto baseCap = [&](const QList<Part>& parts) {
            return bareOnly ? sum(parts) + bare
                   : sum(parts) < iepsLeft ? base - 1
                                           : std::numeric_limits<qint64>::max() / 4;
        };
        qint64 taken = 0;
        QList<Part> parts = iepsParts(rows, std::min(base, budget));
        if (c.key == kNoVat) {
            taken = std::min(baseCap(parts), std::min(base, budget));
        } else {
            // The VAT row's part bears its IEPS rows' parts; where its bounds give it less base, they
            // take less.
            const Row vat = left.rows.value(c.key);
            Part p = RowLeft(vat).largest(budget, baseCap(parts));
            while (p.base < sum(parts)) {
                parts = iepsParts(rows, p.base);
                p = RowLeft(vat).largest(budget, baseCap(parts));
            }
            if (p.money() > 0)
                m.rows.insert(c.key, Row{vat.id, vat.rate, amountOf(p.base), amountOf(p.tax), std::nullopt});
            taken = p.money();
        }
        budget -= taken;
        total += taken;
        const qint64 partBase = c.key == kNoVat ? taken : inCents(m.rows.value(c.key).base);
        net += partBase;
        room << partBase - sum(parts);
        for (qsizetype i = 0; i < ieps.size(); ++i) {
            if (parts[i].money() == 0)
                continue;
            m.rows.insert(ieps[i].key(),
                          Row{ieps[i].id, ieps[i].rate, amountOf(parts[i].base), amountOf(parts[i].tax), c.key});
            m.ieps += amountOf(parts[i].tax);
        }
    }
    takeSpanning(left, placed, bases, room, m, total);
    m.total = amountOf(total);
    // An IEPS within the price goes whole while the money without VAT holds it.
    m.ieps = roundHalfAwayFromZero(placed.isEmpty() ? std::clamp(left.ieps, 0.0, amountOf(net)) : m.ieps, 2);
    // What is left that lies within the bounds whole goes as it is.
    const bool whole = total == inCents(left.total)
                       && std::all_of(left.rows.cbegin(), left.rows.cend(),
                                      [&](const Row& row) { return sameRow(row, m.rows.value(row.key())); });
    return whole ? left : m;
}

}  // namespace linerest
