#include "sales/data/CreditedParts.h"
#include "core/base/Rounding.h"
#include "core/base/SatTaxBounds.h"
#include "core/base/TaxRate.h"
#include "sales/data/LineRest.h"
#include "sales/data/MoneyBases.h"
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace {

using Row = CreditedParts::Row;
using Money = CreditedParts::Money;
using Source = LinesLeftToCredit::Line;
using Taking = CreditedParts::Taking;
using moneybases::Base;
using moneybases::basesOf;
using moneybases::holds;
using moneybases::kAllBases;
using moneybases::kNoVat;
using moneybases::placedIeps;

double cents(double value) { return roundHalfAwayFromZero(value, 2); }

// total shared at cents among amounts, each its share of them and never above it, the cents left
// by the shares rounded down going to the largest remainders first.
QList<double> shared(double total, const QList<double>& amounts)
{
    double sum = 0;
    for (const double a : amounts)
        sum += std::max(a, 0.0);
    QList<double> shares(amounts.size(), 0.0);
    if (sum <= 0 || total <= 0)
        return shares;
    QList<std::pair<double, qsizetype>> remainders;
    double given = 0;
    for (qsizetype k = 0; k < amounts.size(); ++k) {
        const double raw = std::max(amounts[k], 0.0) * std::min(total / sum, 1.0);
        shares[k] = std::min(std::floor(raw * 100 + 1e-6) / 100, std::max(amounts[k], 0.0));
        given += shares[k];
        remainders << std::pair{raw - shares[k], k};
    }
    std::stable_sort(remainders.begin(), remainders.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (int cent = int(std::lround((total - given) * 100)); cent > 0;) {
        bool gave = false;
        for (const auto& [remainder, k] : remainders) {
            if (cent == 0)
                break;
            if (shares[k] + 0.01 <= amounts[k] + 1e-9) {
                shares[k] = cents(shares[k] + 0.01);
                --cent;
                gave = true;
            }
        }
        if (!gave)
            break;
    }
    return shares;
}

// Candidates near a target, nearest first: the target, a cent above, a cent below, two above...
double near(double target, int step) { return cents(target + (step % 2 ? 1 : -1) * ((step + 1) / 2) * 0.01); }

// Whether a row's part, and what it leaves of what was left, lie within what was left and the
// bounds the SAT takes for their bases; what the rest of a line leaves need not (rest).
bool partHolds(const Row& part, const Row& left, bool rest = false)
{
    return part.base >= 0 && part.importe >= 0 && part.base <= left.base + 1e-9 && part.importe <= left.importe + 1e-9
           && holds(part.base, part.importe, left.rate)
           && (rest || holds(left.base - part.base, left.importe - part.importe, left.rate));
}

// How far a row's part takes the note's sum of its tax from where it should go (CreditedParts::cost):
// of the parts that hold, the one that costs least is taken, the nearest its share on a tie.
using Cost = std::function<double(const Row& part)>;
// How parts are chosen: by their cost; and whether what they leave need not lie within the bounds
// (what is left lies outside them already, as a note cancelled after others can leave it).
struct Steer {
    Cost cost;
    bool leavesAnything = false;
};

// Whether each tax row of the money lies within the bounds the SAT takes for its base.
bool rowsHold(const Money& m)
{
    return std::all_of(m.rows.cbegin(), m.rows.cend(),
                       [](const Row& row) { return holds(row.base, row.importe, row.rate); });
}

// The part of a tax row of what is left for money of it: a tax near its share of the money left
// that holds (partHolds), the cheapest; {base, tax}; none when no cent near does.
std::optional<std::pair<double, double>> splitRow(double money, const Row& left, const Steer& steer)
{
    if (cents(money) <= 0)
        return std::pair{0.0, 0.0};
    const double whole = left.base + left.importe;
    if (money > whole + 1e-9)
        return std::nullopt;
    const double target = cents(whole > 0 ? left.importe * money / whole : 0);
    std::optional<std::pair<double, double>> best;
    double least = 0;
    for (int step = 0; step <= 12; ++step) {
        const double importe = near(target, step), base = cents(money - importe);
        const Row part{left.id, left.rate, base, importe, left.within};
        if (!partHolds(part, left, steer.leavesAnything))
            continue;
        const double c = steer.cost(part);
        if (!best || c < least - 1e-12) {
            best = std::pair{base, importe};
            least = c;
        }
    }
    return best;
}

// The parts of the IEPS rows of what is left that lie within a base, for the part of that base
// taken: together their share of it, never above it, and leaving within what it leaves what they
// leave; each row's money near its share of what the rows after it leave, split by splitRow, a
// row's money moving a cent or a few where the rows after it find no parts. None when no such
// parts.
std::optional<QList<Row>> iepsParts(const QList<Row>& rows, double partBase, double leftBase, const Steer& steer)
{
    if (rows.isEmpty())
        return QList<Row>();
    double money = 0;
    for (const Row& row : rows)
        money += row.base + row.importe;
    money = cents(money);
    const double low = std::max(cents(money - (leftBase - partBase)), 0.0), high = std::min(partBase, money);
    if (low > high + 1e-9)
        return std::nullopt;
    const double target = std::clamp(cents(leftBase > 0 ? money * partBase / leftBase : 0), low, high);
    QList<Row> parts;
    int tries = 2000;  // bounds the search where no parts hold
    std::function<bool(qsizetype, double, double)> from = [&](qsizetype j, double taken, double moneyLeft) {
        if (j == rows.size())
            return std::abs(taken) < 0.005;
        const Row& row = rows[j];
        const double rowMoney = cents(row.base + row.importe);
        const bool last = j + 1 == rows.size();
        const double share = last ? taken : cents(moneyLeft > 0 ? rowMoney * taken / moneyLeft : 0);
        for (int k = 0; k <= (last ? 0 : 6) && tries > 0; ++k) {
            const double given = near(share, k);
            if (given < 0 || given > rowMoney + 1e-9 || taken - given < -1e-9
                || taken - given > moneyLeft - rowMoney + 1e-9)
                continue;
            --tries;
            const std::optional<std::pair<double, double>> split = splitRow(given, row, steer);
            if (!split)
                continue;
            parts << Row{row.id, row.rate, split->first, split->second, row.within};
            if (from(j + 1, cents(taken - given), cents(moneyLeft - rowMoney)))
                return true;
            parts.removeLast();
        }
        return false;
    };
    for (int step = 0; step <= 10; ++step) {
        const double taken = near(target, step);
        if (taken >= low - 1e-9 && taken <= high + 1e-9 && from(0, taken, money))
            return parts;
    }
    return std::nullopt;
}

// The part of what is left of a base (a VAT row with the IEPS rows within it, or the money bearing
// no VAT with the IEPS rows within it) for money of it: of the VAT row's parts that hold whose IEPS
// rows find theirs (iepsParts), the cheapest. None when no such part.
std::optional<QList<Row>> basePart(const Base& c, const Money& left, const QList<Row>& ieps, double money,
                                   const Steer& steer)
{
    if (c.key == kNoVat)
        return money > c.base + 1e-9 ? std::nullopt : iepsParts(ieps, money, c.base, steer);
    const Row vat = left.rows.value(c.key);
    const double whole = vat.base + vat.importe;
    if (cents(money) <= 0 || money > whole + 1e-9)
        return cents(money) == 0 ? iepsParts(ieps, 0, c.base, steer) : std::nullopt;
    const double target = cents(whole > 0 ? vat.importe * money / whole : 0);
    std::optional<QList<Row>> best;
    double least = 0;
    for (int step = 0; step <= 12; ++step) {
        const double importe = near(target, step), base = cents(money - importe);
        const Row part{vat.id, vat.rate, base, importe, std::nullopt};
        if (!partHolds(part, vat, steer.leavesAnything))
            continue;
        std::optional<QList<Row>> inside = iepsParts(ieps, base, c.base, steer);
        if (!inside)
            continue;
        double c = steer.cost(part);
        for (const Row& row : *inside)
            c += steer.cost(row);
        if (!best || c < least - 1e-12) {
            inside->prepend(part);
            best = inside;
            least = c;
        }
    }
    return best;
}

// The part of what is left of a document line that a credit note's line takes for total (below what
// is left): the money is shared among its bases as what is left of each (a VAT base with its VAT,
// the money bearing no VAT), and each base's part found by basePart. Where a base finds none, a
// cent or a few move between it and a base after it, or, the last, the line's total; where none
// still, a base of a peso or less goes whole or not at all (whole where nothing cannot be), a
// larger one in its share of each row. An IEPS within the price takes its share of the money,
// within the SAT's bounds at the line's rate.
Money partOfLeft(const Money& left, double total, const Source& line, const Steer& steer)
{
    QList<Base> bases = basesOf(left);
    const QList<std::pair<QString, QString>> placed = placedIeps(left, bases);
    QList<double> pools;
    for (const Base& c : bases)
        pools << (c.key == kNoVat ? c.base : c.base + c.iva);
    QList<double> money = shared(total, pools);

    Money m{total, 0, {}};
    double net = 0, leftNet = 0;
    // What the part's bases, and what is left's, leave beside the IEPS rows within each alone.
    double partRoom = 0, leftRoom = 0;
    for (qsizetype k = 0; k < bases.size(); ++k) {
        const Base& c = bases[k];
        QList<Row> ieps;
        for (const auto& [rowKey, baseKey] : placed)
            if (baseKey == c.key)
                ieps << left.rows.value(rowKey);
        // Moves delta into this base from a base after it, else from the line's total.
        const auto moveInto = [&](double delta) {
            const double moved = cents(money[k] + delta);
            if (moved < 0 || moved > pools[k] + 1e-9)
                return false;
            qsizetype sink = k + 1;
            while (sink < bases.size() && (money[sink] - delta < -1e-9 || money[sink] - delta > pools[sink] + 1e-9))
                ++sink;
            if (sink == bases.size() && (cents(m.total + delta) <= 0 || m.total + delta > left.total + 1e-9))
                return false;
            money[k] = moved;
            if (sink < bases.size())
                money[sink] = cents(money[sink] - delta);
            else
                m.total = cents(m.total + delta);
            return true;
        };
        std::optional<QList<Row>> found = basePart(c, left, ieps, money[k], steer);
        for (int step = 1; step <= 6 && !found; ++step) {
            const double delta = near(0, step), moved = cents(money[k] + delta);
            if (moved < 0 || moved > pools[k] + 1e-9)
                continue;
            std::optional<QList<Row>> part = basePart(c, left, ieps, moved, steer);
            if (part && moveInto(delta))
                found = part;
        }
        // A base of a peso or less goes whole or not at all, the nearer; where that cannot be (the
        // line takes a cent at least), the other.
        if (!found && pools[k] <= 1) {
            const bool nearerWhole = money[k] * 2 >= pools[k];
            for (const bool whole : {nearerWhole, !nearerWhole})
                if (!found && moveInto(cents((whole ? pools[k] : 0) - money[k])))
                    found = basePart(c, left, ieps, money[k], steer);
        }
        if (!found) {
            // No part within the SAT's bounds: the share of what is left of each row.
            const double share = pools[k] > 0 ? money[k] / pools[k] : 0;
            found = QList<Row>();
            if (c.key != kNoVat) {
                const Row vat = left.rows.value(c.key);
                found->append(Row{vat.id, vat.rate, cents(money[k] - cents(vat.importe * share)),
                                  cents(vat.importe * share), std::nullopt});
            }
            for (const Row& row : ieps)
                found->append(Row{row.id, row.rate, cents(row.base * share), cents(row.importe * share), c.key});
        }
        double base = money[k], iepsIn = 0;
        for (const Row& row : *found) {
            if (row.id == "IVA")
                base = row.base;
            else
                iepsIn += row.base + row.importe;
            if (row.base == 0 && row.importe == 0)
                continue;
            m.rows.insert(row.key(), row);
            if (row.id != "IVA")
                m.ieps = cents(m.ieps + row.importe);
        }
        net += base;
        leftNet += c.base;
        partRoom += base - iepsIn;
        leftRoom += c.left;
    }
    // The rows within all the bases take their share of what the bases leave beside their own.
    QList<Row> spanning;
    for (const auto& [rowKey, baseKey] : placed)
        if (baseKey == kAllBases)
            spanning << left.rows.value(rowKey);
    if (!spanning.isEmpty()) {
        std::optional<QList<Row>> found = iepsParts(spanning, cents(partRoom), cents(leftRoom), steer);
        if (!found) {
            const double share = leftRoom > 0 ? std::clamp(partRoom / leftRoom, 0.0, 1.0) : 0;
            found = QList<Row>();
            for (const Row& row : spanning)
                found->append(Row{row.id, row.rate, cents(row.base * share), cents(row.importe * share), kAllBases});
        }
        for (const Row& row : *found)
            if (row.base != 0 || row.importe != 0) {
                m.rows.insert(row.key(), row);
                m.ieps = cents(m.ieps + row.importe);
            }
    }
    if (placed.isEmpty()) {
        // The IEPS within the price, at the line's rate when it has one.
        const double rate = line.bIeps == "1" ? taxrate::fractionOfPercent(line.porcIeps) : 0;
        const double share = std::clamp(cents(left.ieps * (left.total > 0 ? m.total / left.total : 0)), 0.0,
                                        std::min(std::max(left.ieps, 0.0), cents(net)));
        const Row within{"IEPS", taxrate::fractionText(rate), cents(leftNet - left.ieps), left.ieps, std::nullopt};
        const auto split =
            rate > 0 ? splitRow(net, within, {[](const Row&) { return 0.0; }, steer.leavesAnything}) : std::nullopt;
        m.ieps = split ? split->second : share;
    }
    return m;
}

// Moves a cent of the tax of the row between its base and its amount in the taking (up: into the
// amount) when the part and what it leaves stay within the SAT's bounds and within what is left;
// a VAT base whose IEPS rows no longer fit in it (or in what it leaves) takes a cent of money from
// one of them (or gives it one) that keeps its own; says whether it moved.
bool moveCent(Taking& t, const QString& key, bool up)
{
    if (!t.movable || !t.taken.rows.contains(key))
        return false;
    const Money kept = t.taken;
    Row& row = t.taken.rows[key];
    const double cent = up ? 0.01 : -0.01;
    row.base = cents(row.base - cent);
    row.importe = cents(row.importe + cent);
    if (row.base <= 0 || !partHolds(row, t.left.rows.value(key))) {
        t.taken = kept;
        return false;
    }
    if (row.id != "IVA") {
        t.taken.ieps = cents(t.taken.ieps + cent);
        return true;
    }
    const auto iepsWithin = [&](const Money& m) {
        double money = 0;
        for (const Row& r : m.rows)
            if (r.within == key)
                money += r.base + r.importe;
        return cents(money);
    };
    const Row& leftVat = t.left.rows[key];
    // The IEPS money the part holds past its base (a cent to take from an IEPS row), or that what
    // is left holds past what the base leaves (a cent to give one).
    const double pastPart = cents(iepsWithin(t.taken) - row.base);
    const double pastLeft = cents((iepsWithin(t.left) - iepsWithin(t.taken)) - (leftVat.base - row.base));
    const double past = pastPart > 0 ? pastPart : pastLeft > 0 ? -pastLeft : 0;
    if (past == 0)
        return true;
    for (Row& r : t.taken.rows) {
        if (r.within != key)
            continue;
        Row moved = r;
        moved.base = cents(r.base - past);
        if (partHolds(moved, t.left.rows.value(r.key()))) {
            r = moved;
            return true;
        }
    }
    t.taken = kept;
    return false;
}

// The money of m's IEPS rows that lie within the VAT base `within` (kNoVat: the money bearing no VAT).
double iepsWithin(const Money& m, const QString& within)
{
    double money = 0;
    for (const Row& r : m.rows)
        if (r.id != "IVA" && r.within.value_or(kNoVat) == within)
            money += r.base + r.importe;
    return money;
}

// The base m's IEPS rows within `within` lie in: that VAT row's, or the money bearing no VAT.
double baseWithin(const Money& m, const QString& within)
{
    if (within != kNoVat)
        return m.rows.value(within).base;
    double vat = 0;
    for (const Row& r : m.rows)
        if (r.id == "IVA")
            vat += r.base + r.importe;
    return cents(m.total - vat);
}

// Whether the taking's IEPS rows within `within` fit in their base, and what they leave in what
// that base leaves.
bool iepsFit(const Taking& t, const QString& within)
{
    const double ieps = iepsWithin(t.taken, within), base = baseWithin(t.taken, within);
    return cents(ieps) <= cents(base) + 1e-9
           && cents(iepsWithin(t.left, within) - ieps) <= cents(baseWithin(t.left, within) - base) + 1e-9;
}

// Whether m's IEPS rows together fit in its bases together: a row within all the bases lies in the
// room the bases leave beside their own rows, which a cent moved out of any base takes from.
bool fitsAllBases(const Money& m)
{
    double ieps = 0, bases = baseWithin(m, kNoVat);
    for (const Row& r : m.rows)
        if (r.id == "IVA")
            bases += r.base;
        else
            ieps += r.base + r.importe;
    return cents(ieps) <= cents(bases) + 1e-9;
}

// Whether the taking's IEPS rows fit in all its bases, and what they leave in what those leave.
bool allIepsFit(const Taking& t) { return fitsAllBases(t.taken) && fitsAllBases(t.left.less(t.taken)); }

// Moves a cent of money into a row of the taking (into its base, or into its tax), or out of it,
// from or to where it costs no row of that tax anything: an IEPS row's from the rest of the base it
// lies within, a VAT row's from a VAT row at 0 % of the line. It moves when the rows' parts and
// what they leave hold (partHolds) and the IEPS rows still fit in their bases and in what those
// leave; says whether it moved.
bool shiftCent(Taking& t, const QString& key, double toBase, double toTax)
{
    if (!t.movable || !t.taken.rows.contains(key))
        return false;
    const Money kept = t.taken;
    Row& row = t.taken.rows[key];
    row.base = cents(row.base + toBase);
    row.importe = cents(row.importe + toTax);
    const double money = toBase + toTax;
    bool moved = row.base > 0 && partHolds(row, t.left.rows.value(key));
    if (moved && row.id == "IVA") {
        Row* free = nullptr;
        for (Row& r : t.taken.rows)
            if (r.id == "IVA" && r.key() != key && r.rate.toDouble() == 0 && !free)
                free = &r;
        moved = free != nullptr;
        if (moved) {
            free->base = cents(free->base - money);
            moved = free->base >= 0 && partHolds(*free, t.left.rows.value(free->key())) && iepsFit(t, key)
                    && iepsFit(t, free->key());
        }
    } else if (moved) {
        t.taken.ieps = cents(t.taken.ieps + toTax);
        moved = iepsFit(t, row.within.value_or(kNoVat));
    }
    if (!moved)
        t.taken = kept;
    return moved;
}

// Moves a cent into the base of a row of the taking (toBase 0.01) or out of it, and with it into
// the line's money, as a last means: the line then credits a cent more or less than its quantity
// and price ask (never more than 3 cents away, nor past what is left). An IEPS row's cent goes
// with the VAT base it lies within. It moves when every row touched holds (partHolds) and the IEPS
// rows still fit; says whether it moved.
bool flexCent(Taking& t, const QString& key, double toBase)
{
    if (!t.movable || !t.taken.rows.contains(key))
        return false;
    const Money kept = t.taken;
    t.taken.total = cents(t.taken.total + toBase);
    const auto moveBase = [&](const QString& k) {
        Row& r = t.taken.rows[k];
        r.base = cents(r.base + toBase);
        return r.base > 0 && partHolds(r, t.left.rows.value(k));
    };
    const Row& row = t.taken.rows[key];
    const QString within = row.id == "IVA" ? key : row.within.value_or(kNoVat);
    bool moved = std::abs(t.taken.total - t.asked) <= 0.03 + 1e-9 && t.taken.total <= t.left.total + 1e-9
                 && t.taken.total > 0 && moveBase(key) && (within == key || within == kNoVat || moveBase(within));
    moved = moved && iepsFit(t, key) && iepsFit(t, within);
    if (!moved)
        t.taken = kept;
    return moved;
}

}  // namespace

void CreditedParts::credits(const LinesLeftToCredit::Document& document)
{
    if (credited_.contains(document))
        return;
    credited_ << document;
    for (const Source& line : documents_.of(document))
        for (const Row& row : line.carries.less(line.credited).asDocumentShowsIt(iepsApart_).rows)
            left_[row.key()] += row.importe - row.rate.toDouble() * row.base;
}

void CreditedParts::takes(const Money& taken)
{
    for (const Row& row : taken.rows)
        note_[row.key()] += row.importe - row.rate.toDouble() * row.base;
}

double CreditedParts::cost(const Row& part) const
{
    const double rate = part.rate.toDouble();
    const double target = std::clamp(left_.value(part.key()), -0.005 * rate, 0.005 * rate);
    const double off = note_.value(part.key()) + part.importe - rate * part.base - target;
    return off * off;
}

Money CreditedParts::partOf(const Money& left, double total, const Source& line) const
{
    const Cost steered = [this](const Row& part) { return cost(part); };
    const Money part = partOfLeft(left, total, line, {steered});
    return rowsHold(part) || rowsHold(left) ? part : partOfLeft(left, total, line, {steered, true});
}

Money CreditedParts::restOf(const Money& left) { return linerest::largestPart(left); }

// The note's transferred taxes are the sums of its lines' at each rate, and what is left of each
// document it credits is the sums of its lines'; where either sum lies outside the bounds the SAT
// takes for its base, cents move between base and tax in the rows of lines taken in part
// (moveCent), or into or out of a row (shiftCent), or, last, into or out of a line's money
// (flexCent), one at a time, each bringing that sum nearer its bounds while every sum that held
// still holds.
void CreditedParts::keepSumsWithinSatBounds(QList<Taking>& takings)
{
    QList<LinesLeftToCredit::Document> credited;
    for (const Taking& t : takings)
        if (!credited.contains(t.document))
            credited << t.document;
    // By tax and rate, the sums: the note's (first), then what is left of each document after it.
    struct Sum {
        double base = 0, importe = 0;
    };
    QHash<QString, QList<Sum>> sums;
    const auto sumsOf = [&](const QString& key) -> QList<Sum>& {
        QList<Sum>& s = sums[key];
        if (s.isEmpty())
            s.resize(credited.size() + 1);
        return s;
    };
    // What the note takes (sign 1) goes from what is left of its document to the note's sum.
    const auto take = [&](const Money& m, const LinesLeftToCredit::Document& document, double sign) {
        const qsizetype d = credited.indexOf(document) + 1;
        for (const Row& row : m.rows) {
            if (row.rate.toDouble() <= 0)
                continue;
            QList<Sum>& s = sumsOf(row.key());
            s[0].base += sign * row.base;
            s[0].importe += sign * row.importe;
            s[d].base -= sign * row.base;
            s[d].importe -= sign * row.importe;
        }
    };
    for (qsizetype d = 0; d < credited.size(); ++d)
        for (const Source& line : documents_.of(credited[d]))
            for (const Row& row : line.carries.less(line.credited).asDocumentShowsIt(iepsApart_).rows)
                if (row.rate.toDouble() > 0) {
                    Sum& left = sumsOf(row.key())[d + 1];
                    left.base += row.base;
                    left.importe += row.importe;
                }
    for (const Taking& t : takings)
        take(t.taken, t.document, 1);
    // How far a sum's tax lies outside its bounds; what is left of a document credited whole
    // bears nothing to hold.
    const auto outside = [&](const QString& key, const Sum& sum, bool note) {
        const QString rate = key.section(' ', 1);
        const double base = cents(sum.base), importe = cents(sum.importe);
        if ((!note && base <= 0) || holds(base, importe, rate))
            return 0.0;
        const SatTaxBounds bounds = satTaxBounds(base, rate.toDouble());
        return importe < bounds.low ? bounds.low - importe : importe - bounds.high;
    };
    QStringList keys = sums.keys();
    keys.sort();
    // Moves a cent for the sum of the key at place (the note's, or what is left of a document);
    // says whether one moved.
    const auto mend = [&](const QString& key, qsizetype place) {
        const Sum& sum = sums[key][place];
        const bool low = cents(sum.importe) < satTaxBounds(cents(sum.base), key.section(' ', 1).toDouble()).low;
        // The note's sum moves as its lines; what is left moves the other way. The moves that raise
        // the note's tax against its base (up), or lower it: a cent from base to tax, a cent out of
        // the base, a cent into the tax.
        const bool up = place == 0 ? low : !low;
        const double c = up ? 0.01 : -0.01;
        const std::function<bool(Taking&)> moves[] = {
            [&](Taking& t) { return moveCent(t, key, up); },
            [&](Taking& t) { return shiftCent(t, key, -c, 0); },
            [&](Taking& t) { return shiftCent(t, key, 0, c); },
            [&](Taking& t) { return flexCent(t, key, -c); },
        };
        const QHash<QString, QList<Sum>> before = sums;
        const double was = outside(key, before[key][place], place == 0);
        for (Taking& t : takings)
            for (const auto& move : moves) {
                const Money taken = t.taken;
                const bool fitted = allIepsFit(t);
                if (!move(t))
                    continue;
                if (fitted && !allIepsFit(t)) {
                    t.taken = taken;
                    continue;
                }
                take(taken, t.document, -1);
                take(t.taken, t.document, 1);
                bool kept = outside(key, sums[key][place], place == 0) < was - 1e-9;
                for (auto s = sums.cbegin(); s != sums.cend() && kept; ++s)
                    for (qsizetype i = 0; i < s->size() && kept; ++i)
                        kept = outside(s.key(), s->at(i), i == 0) == 0
                               || outside(s.key(), before.value(s.key()).value(i), i == 0) > 0;
                if (kept)
                    return true;
                sums = before;
                t.taken = taken;
            }
        return false;
    };
    for (int step = 0; step < 1000; ++step) {
        bool moved = false;
        for (const QString& key : keys)
            for (qsizetype place = 0; place < sums[key].size() && !moved; ++place)
                moved = outside(key, sums[key][place], place == 0) > 0 && mend(key, place);
        if (!moved)
            break;
    }
}
