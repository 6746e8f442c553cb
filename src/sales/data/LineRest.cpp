#include "sales/data/LineRest.h"
#include "core/base/Rounding.h"
#include "core/base/SatTaxBounds.h"
#include "sales/data/MoneyBases.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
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

// Consecutive totals of cents, first to last.
struct Run {
    qint64 first = 0, last = 0;
};
using Runs = QList<Run>;

// Adds the run to runs of lower first totals, joining it to the last where they touch.
void join(Runs& runs, const Run& run)
{
    if (!runs.isEmpty() && runs.last().last + 1 >= run.first)
        runs.last().last = std::max(runs.last().last, run.last);
    else
        runs << run;
}

constexpr qint64 kNoCap = std::numeric_limits<qint64>::max();

// What is left of a tax row at cents (never below 0), and its parts.
class RowLeft {
public:
    explicit RowLeft(const Row& row)
            : base_(std::max(inCents(row.base), qint64(0))), tax_(std::max(inCents(row.importe), qint64(0))),
              rate_(row.rate.toDouble())
    {
    }

    qint64 money() const { return base_ + tax_; }
    double rate() const { return rate_; }

    // Of its parts of money cap at most (and base baseCap), within what is left and the bounds, the
    // one of most money that leaves a cent of tax at most with its base (leavesHolding), where one
    // does (without holding: that leaves a cent of tax at most, with its base or without it,
    // leavesACent); else the one of most money;
    // of those, the one that leaves a tax nearest its rate on the base it leaves, then the one of
    // most base. A part of nothing always holds.
    Part largest(qint64 cap, qint64 baseCap = kNoCap, bool holding = true) const
    {
        if (rate_ > 0)
            if (const Part p = search(cap, baseCap, holding ? Leaving::Holding : Leaving::ACent); p.money() > 0)
                return p;
        return search(cap, baseCap, Leaving::Anything);
    }
    // Its largest part.
    const Part& top() const
    {
        if (!top_)
            top_ = largest(money());
        return *top_;
    }
    // The cents its parts of money cap at most give up of its largest part, ascending, as runs of
    // consecutive cents: one by one those leaving a cent of tax at most with its base, then all
    // below the least of them (below cap where none does) down to nothing. A base's bounds reach
    // the next base's, so every money from nothing up to its largest part is some part's, and the
    // runs are few however much the row carries.
    Runs givenUp(qint64 cap) const
    {
        QList<qint64> held;
        if (rate_ > 0)
            for (qint64 m = std::min(cap, top().money());;) {
                const qint64 part = search(m, kNoCap, Leaving::Holding).money();
                if (part <= 0)
                    break;
                held << part;
                m = part - 1;
            }
        const qint64 every = held.isEmpty() ? std::min(cap, top().money()) : held.last() - 1;
        Runs runs;
        for (qint64 part : held)
            join(runs, {top().money() - part, top().money() - part});
        join(runs, {top().money() - every, top().money()});
        return runs;
    }
    // Its part giving up those cents of its largest part, one of its runs' (givenUp).
    Part givingUp(qint64 cents) const { return largest(top().money() - cents); }
    // How far what the part leaves passes a cent of tax with the base a cent of tax has at its rate,
    // in cents of tax and of base together.
    double pastACent(const Part& p) const
    {
        const double base = rate_ > 0 ? std::max(double(base_ - p.base) - (1 / rate_ + 1), 0.0) : 0;
        return std::max(double(tax_ - p.tax - 1), 0.0) + base;
    }
    // Whether what the part leaves is no more than a cent of tax with the base a cent of tax has at
    // its rate.
    bool leavesACent(const Part& p) const { return pastACent(p) <= 0; }

private:
    enum class Leaving { Holding, ACent, Anything };

    Part search(qint64 cap, qint64 baseCap, Leaving leaving) const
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
        const qint64 least =
            leaving != Leaving::Anything ? std::max(money() - 2 - qint64(1 / rate_), qint64(1)) : qint64(1);
        for (qint64 m = most; m >= least; --m) {
            // Within the bounds a part's tax lies within two cents of its share of the part's money.
            const qint64 share = std::llround(double(m) * rate_ / (1 + rate_));
            std::optional<Part> found;
            for (qint64 tax = share - 3; tax <= share + 3; ++tax) {
                const Part p{m - tax, tax};
                if (tax >= 0 && tax <= tax_ && p.base >= 0 && p.base <= baseMost && holds(p)
                    && (leaving != Leaving::Holding || leavesHolding(p))
                    && (leaving != Leaving::ACent || leavesACent(p)) && (!found || offLeft(p) < offLeft(*found) - 1e-9))
                    found = p;
            }
            if (found)
                return *found;
        }
        return {};
    }

    bool holds(const Part& p) const { return moneybases::holds(amountOf(p.base), amountOf(p.tax), rate_); }
    // Whether what the part leaves lies within the bounds and is no more than a cent of tax with the
    // base a cent of tax has at its rate.
    bool leavesHolding(const Part& p) const { return holds({base_ - p.base, tax_ - p.tax}) && leavesACent(p); }
    // How far the tax the part leaves lies from its rate on the base it leaves, in cents.
    double offLeft(const Part& p) const { return std::abs(double(tax_ - p.tax) - rate_ * double(base_ - p.base)); }

    qint64 base_, tax_;
    double rate_;
    mutable std::optional<Part> top_;
};

// Which totals of cents the rows from each one on can give up together, one way each, as runs of
// consecutive totals.
class GivingUp {
public:
    explicit GivingUp(const QList<Runs>& ways) : reach_(ways.size() + 1)
    {
        reach_.back() = {Run{0, 0}};
        for (qsizetype i = ways.size() - 1; i >= 0; --i) {
            Runs sums;
            for (const Run& way : ways[i])
                for (const Run& after : reach_[i + 1])
                    sums << Run{way.first + after.first, way.last + after.last};
            std::sort(sums.begin(), sums.end(), [](const Run& a, const Run& b) { return a.first < b.first; });
            for (const Run& run : sums)
                join(reach_[i], run);
        }
    }
    // The least total, least at least, all the rows can give up together; none past all they carry.
    std::optional<qint64> leastFrom(qint64 least) const
    {
        for (const Run& run : reach_.first())
            if (run.last >= least)
                return std::max(run.first, least);
        return std::nullopt;
    }
    // Of the row's ways, the least that leaves the rows after it a total they can give up.
    qint64 firstWay(qsizetype row, const Runs& ways, qint64 total) const
    {
        for (const Run& way : ways) {
            std::optional<qint64> first;
            for (const Run& after : reach_[row + 1]) {
                const qint64 low = std::max(way.first, total - after.last),
                             high = std::min(way.last, total - after.first);
                if (low <= high && (!first || low < *first))
                    first = low;
            }
            if (first)
                return *first;
        }
        return 0;
    }

private:
    QList<Runs> reach_;
};

// The parts of the IEPS rows that lie within a base for cap of money together at most (in the
// rows' order): each row's largest where they fit; else, of their parts from each one's largest
// down, those largest in sum, and of those the one where the rows of the lowest rates give up money
// first: a cent of their tax leaves the most base with it, so what stays is a cent of tax of a low
// rate rather than cents of tax of a high one. Taking most is giving up least past what passes cap,
// so the rows' parts are chosen by the cents they give up together.
QList<Part> iepsParts(const QList<RowLeft>& rows, qint64 cap)
{
    QList<Part> parts;
    qint64 sum = 0;
    for (const RowLeft& row : rows) {
        parts << row.top();
        sum += parts.last().money();
    }
    if (sum <= cap)
        return parts;
    if (rows.size() == 1)
        return {rows.first().largest(cap)};
    // The highest rates choose first: of the choices giving up least together, the one whose earlier
    // rows give up least (GivingUp::firstWay).
    QList<qsizetype> order(rows.size());
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return rows[a].rate() > rows[b].rate(); });
    QList<Runs> ways;
    for (const qsizetype i : order)
        ways << rows[i].givenUp(cap);
    const GivingUp givingUp(ways);
    // Giving up all of every row gives up sum, which passes what passes cap.
    qint64 total = givingUp.leastFrom(sum - cap).value_or(sum);
    for (qsizetype k = 0; k < order.size(); ++k) {
        const qint64 cents = givingUp.firstWay(k, ways[k], total);
        parts[order[k]] = rows[order[k]].givingUp(cents);
        total -= cents;
    }
    return parts;
}

bool sameRow(const Row& a, const Row& b)
{
    return inCents(a.base) == inCents(b.base) && inCents(a.importe) == inCents(b.importe);
}

// What rows' parts leave past a cent of tax with the base a cent of tax has at its rate: how many
// rows, then how far (RowLeft::pastACent); the fewer and the nearer, the better.
struct PastACent {
    qsizetype rows = 0;
    double cents = 0;
    void add(double past)
    {
        rows += qsizetype(past > 0);
        cents += past;
    }
    bool operator<(const PastACent& other) const
    {
        return rows != other.rows ? rows < other.rows : cents < other.cents - 1e-9;
    }
};

PastACent pastACent(const QList<RowLeft>& rows, const QList<Part>& parts)
{
    PastACent past;
    for (qsizetype i = 0; i < rows.size(); ++i)
        past.add(rows[i].pastACent(parts[i]));
    return past;
}

// An IEPS row within one base whose part (in m) gives up cents to the IEPS rows within all the
// bases (rows, their parts within partRoom) where those leave more than a cent of tax: the row
// still leaves a cent of tax at most with its base and they take all it gives up, so the money
// taken stays the same, while the IEPS rows together leave fewer rows, then fewer cents, past a
// cent. Of such parts, the best.
struct Yielded {
    QString rowKey;
    qsizetype baseIndex = 0;
    Part part;
};

std::optional<Yielded> yieldedRoom(const Money& left, const QList<std::pair<QString, QString>>& placed,
                                   const QList<Base>& bases, const Money& m, const QList<RowLeft>& rows,
                                   const QList<Part>& parts, qint64 partRoom)
{
    if (pastACent(rows, parts).rows == 0)
        return std::nullopt;
    const auto moneyOf = [](const QList<Part>& ps) {
        qint64 money = 0;
        for (const Part& p : ps)
            money += p.money();
        return money;
    };
    // The rows within one base: where each lies, what is left of it and its part.
    struct Single {
        QString rowKey, baseKey;
        RowLeft left;
        Part part;
    };
    QList<Single> single;
    for (const auto& [rowKey, baseKey] : placed)
        if (baseKey != moneybases::kAllBases) {
            const Row t = m.rows.value(rowKey);
            single << Single{rowKey, baseKey, RowLeft(left.rows.value(rowKey)), {inCents(t.base), inCents(t.importe)}};
        }
    // How far the IEPS rows leave past a cent where the row s takes part, and those within all the
    // bases take within.
    const auto pastWith = [&](qsizetype s, const Part& part, const QList<Part>& within) {
        PastACent past = pastACent(rows, within);
        for (qsizetype j = 0; j < single.size(); ++j)
            past.add(single[j].left.pastACent(j == s ? part : single[j].part));
        return past;
    };
    PastACent best = pastWith(-1, {}, parts);
    std::optional<Yielded> found;
    for (qsizetype s = 0; s < single.size(); ++s) {
        const Single& row = single[s];
        for (qint64 cap = row.part.money() - 1; cap >= 0; --cap) {
            const Part part = row.left.largest(cap);
            if (!row.left.leavesACent(part))
                break;
            cap = part.money();
            const qint64 freed = row.part.money() - part.money();
            const QList<Part> within = iepsParts(rows, partRoom + freed);
            if (moneyOf(within) != moneyOf(parts) + freed)
                continue;
            if (const PastACent past = pastWith(s, part, within); past < best) {
                best = past;
                const auto base =
                    std::find_if(bases.cbegin(), bases.cend(), [&](const Base& c) { return c.key == row.baseKey; });
                found = Yielded{row.rowKey, qsizetype(base - bases.cbegin()), part};
            }
        }
    }
    return found;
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
    for (qsizetype k = 0; k < bases.size(); ++k)
        partRoom += std::max(room[k], qint64(0));
    QList<Part> parts = iepsParts(rows, partRoom);
    if (const std::optional<Yielded> yielded = yieldedRoom(left, placed, bases, m, rows, parts, partRoom)) {
        Row& row = m.rows[yielded->rowKey];
        const qint64 freed = inCents(row.base + row.importe) - yielded->part.money();
        m.ieps = roundHalfAwayFromZero(m.ieps - row.importe + amountOf(yielded->part.tax), 2);
        if (yielded->part.money() > 0) {
            row.base = amountOf(yielded->part.base);
            row.importe = amountOf(yielded->part.tax);
        } else {
            m.rows.remove(yielded->rowKey);
        }
        room[yielded->baseIndex] += freed;
        parts = iepsParts(rows, partRoom + freed);
    }
    for (qsizetype k = 0; k < bases.size(); ++k)
        keptRoom += std::max(inCents(bases[k].left), qint64(0)) - std::max(room[k], qint64(0));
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

// How far what the part of a row takes of what is left of it passes a cent (RowLeft::pastACent).
double pastACent(const Row& left, const Row& taken)
{
    return RowLeft(left).pastACent({inCents(taken.base), inCents(taken.importe)});
}

PastACent pastACent(const Money& left, const Money& part)
{
    PastACent past;
    for (const Row& row : left.rows)
        past.add(pastACent(row, part.rows.value(row.key())));
    return past;
}

// Whether what the part leaves of what is left bears the IEPS money it leaves within the bases it
// leaves (the VAT rows' and the money bearing no VAT).
bool leavesIepsWithinItsBases(const Money& left, const Money& part)
{
    const Money kept = left.less(part);
    qint64 ieps = 0, bases = 0;
    for (const Row& row : kept.rows)
        if (row.id != "IVA")
            ieps += inCents(row.base + row.importe);
    for (const Base& c : moneybases::basesOf(kept))
        bases += std::max(inCents(c.base), qint64(0));
    return ieps <= bases;
}

// The largest part of what is left with each IEPS row within the base placedIeps gives it.
Money largestPlaced(const Money& left)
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
        // tax whose rest lies within its bounds goes whole, but for the base its IEPS rows keep (an
        // IEPS row's money is part of the VAT base bearing it), a cent at least while they keep any.
        const qint64 base = std::max(inCents(c.base), qint64(0)), bare = std::max(base - iepsLeft, qint64(0));
        const bool bareOnly = c.key == kNoVat || bare == 0 || left.rows.value(c.key).rate.toDouble() <= 0;
        const auto baseCap = [&](const QList<Part>& parts) {
            return bareOnly                ? sum(parts) + bare
                   : sum(parts) < iepsLeft ? std::min(base - 1, sum(parts) + bare)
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
            const auto bearing = [&](bool holding) {
                QList<Part> within = parts;
                Part p = RowLeft(vat).largest(budget, baseCap(within), holding);
                while (p.base < sum(within)) {
                    within = iepsParts(rows, p.base);
                    p = RowLeft(vat).largest(budget, baseCap(within), holding);
                }
                return std::pair{p, within};
            };
            auto [p, within] = bearing(true);
            // Where what its part leaves within its bounds leaves an IEPS row more than a cent of
            // tax, it leaves a cent of tax without its base, where that lets them leave less.
            if (pastACent(rows, within).rows > 0)
                if (auto [q, more] = bearing(false); pastACent(rows, more) < pastACent(rows, within)) {
                    p = q;
                    within = more;
                }
            parts = within;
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

}  // namespace

namespace linerest {

Money largestPart(const Money& left)
{
    const Money part = largestPlaced(left);
    if (pastACent(left, part).rows == 0)
        return part;
    // An IEPS row whose VAT base's part holds it only by leaving more than a cent of its tax (that
    // VAT row was left short of its bounds) lies within all the bases instead, where the room the
    // others leave beside their own IEPS rows lets it leave less.
    Money across = moneybases::withIepsPlaced(left);
    bool moved = false;
    for (Row& row : across.rows)
        if (row.id != "IVA" && row.within != moneybases::kAllBases && row.within != kNoVat
            && pastACent(row, part.rows.value(row.key())) > 0) {
            row.within = moneybases::kAllBases;
            moved = true;
        }
    if (!moved)
        return part;
    const Money other = largestPlaced(across);
    return pastACent(left, other) < pastACent(left, part) && inCents(other.total) >= inCents(part.total)
                   && leavesIepsWithinItsBases(left, other)
               ? other
               : part;
}

}  // namespace linerest
