#include "core/base/Rounding.h"
#include "core/base/SatTaxBounds.h"
#include "sales/data/LineRest.h"
#include "sales/data/MoneyBases.h"
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <vector>

namespace {

using Row = LinesLeftToCredit::Row;
using Money = LinesLeftToCredit::Money;

double cents(double amount) { return roundHalfAwayFromZero(amount, 2); }
QString money(double amount) { return QString::number(amount, 'f', 2); }
qint64 inCents(double amount) { return std::llround(amount * 100); }

const QString kVat0 = "IVA 0.000000", kVat16 = "IVA 0.160000";
using moneybases::kAllBases;

Row vat(const QString& rate, double base, double importe) { return {"IVA", rate, base, importe, std::nullopt}; }
// An IEPS row within the VAT base of the key (empty: the money bearing no VAT).
Row ieps(const QString& rate, double base, double importe, const QString& within)
{
    return {"IEPS", rate, base, importe, within};
}

Money moneyOf(double total, const QList<Row>& rows)
{
    Money m{total, 0, {}};
    for (const Row& row : rows) {
        m.rows.insert(row.key(), row);
        if (row.id == "IEPS")
            m.ieps = cents(m.ieps + row.importe);
    }
    return m;
}

bool holds(double base, double importe, double rate)
{
    if (inCents(base) <= 0)
        return inCents(importe) == 0;
    return rate > 0 ? satTaxBounds(base, rate).holds(importe) : inCents(importe) == 0;
}

QString text(const Money& m)
{
    QString t = money(m.total);
    for (const Row& row : m.rows)
        t += QString(" | %1 %2/%3").arg(row.key(), money(row.base), money(row.importe));
    return t;
}

// The money of the IEPS rows of m within the base of the key.
double iepsWithin(const Money& m, const QString& key)
{
    double sum = 0;
    for (const Row& row : m.rows)
        if (row.id == "IEPS" && row.within.value_or(QString()) == key)
            sum += row.base + row.importe;
    return cents(sum);
}

double vatMoney(const Money& m)
{
    double sum = 0;
    for (const Row& row : m.rows)
        if (row.id == "IVA")
            sum += row.base + row.importe;
    return cents(sum);
}

// Whether a part of a row (base and tax at cents) leaves of it what lies within the bounds, a cent of
// tax at most with no more base than a cent of tax has at its rate.
bool leavesHolding(const Row& left, qint64 base, qint64 tax)
{
    const qint64 restBase = inCents(left.base) - base, restTax = inCents(left.importe) - tax;
    const double rate = left.rate.toDouble();
    return holds(double(restBase) / 100, double(restTax) / 100, rate) && restTax <= 1
           && (rate <= 0 || double(restBase) <= 1 / rate + 1);
}

// Whether some part of a row of money lies within the bounds and leaves what does (leavesHolding).
bool canLeaveHolding(const Row& left)
{
    const qint64 b = inCents(left.base), t = inCents(left.importe);
    const double rate = left.rate.toDouble();
    for (qint64 base = b; base >= 1; --base) {  // the small rests first: they are the likely ones
        const SatTaxBounds bounds = satTaxBounds(double(base) / 100, rate);
        for (qint64 tax = inCents(bounds.low); tax <= std::min(inCents(bounds.high), t); ++tax)
            if (holds(double(base) / 100, double(tax) / 100, rate) && leavesHolding(left, base, tax))
                return true;
    }
    return false;
}

// Whether a part of a row of more money than taken (and no more than most, nor more base than
// mostBase) lies within what is left of it and the bounds, leaving what lies within them where
// some part does.
bool largerPartExists(const Row& left, const Row& taken, double most, double mostBase = 1e9)
{
    const qint64 b = std::min(inCents(left.base), inCents(mostBase)), t = inCents(left.importe),
                 from = inCents(taken.base + taken.importe) + 1;
    const qint64 to = std::min(b + t, inCents(most));
    const double rate = left.rate.toDouble();
    const bool leaving = to >= from && canLeaveHolding(left);
    for (qint64 m = from; m <= to; ++m)
        for (qint64 tax = std::max<qint64>(0, m - b); tax <= std::min(t, m); ++tax)
            if (holds(double(m - tax) / 100, double(tax) / 100, rate)
                && (!leaving || leavesHolding(left, m - tax, tax)))
                return true;
    return false;
}

// What the part of left breaks: a row outside its bounds or past what is left of it, IEPS rows past
// the base they lie within, money past the line's, or a row or base of which a larger part holds.
QStringList broken(const Money& left, const Money& part)
{
    QStringList wrong;
    for (const Row& row : part.rows) {
        const Row l = left.rows.value(row.key());
        if (row.base < -1e-9 || row.importe < -1e-9 || row.base > l.base + 1e-9 || row.importe > l.importe + 1e-9)
            wrong << row.key() + " pasa lo que queda";
        if (!holds(row.base, row.importe, row.rate.toDouble()))
            wrong << row.key() + " fuera de los limites";
    }
    const double noVat = cents(part.total - vatMoney(part)),
                 noVatLeft = std::max(cents(left.total - vatMoney(left)), 0.0);
    if (part.total > left.total + 1e-9 || noVat < -1e-9 || noVat > noVatLeft + 1e-9)
        wrong << "dinero " + money(part.total) + " sin IVA " + money(noVat);
    if (iepsWithin(part, QString()) > noVat + 1e-9)
        wrong << "IEPS pasa el dinero sin IVA";
    // Of the money bearing no VAT, what bears no IEPS either is taken no more than is left of it.
    const double bareLeft = std::max(cents(noVatLeft - iepsWithin(left, QString())), 0.0);
    if (noVat - iepsWithin(part, QString()) > bareLeft + 1e-9)
        wrong << "toma dinero sin IVA ni IEPS que no queda";
    // What the IEPS rows the part places within the base of the key keep of what is left of them.
    const auto keptWithin = [&](const QString& key) {
        double kept = 0;
        for (const Row& row : left.rows) {
            const Row taken = part.rows.value(row.key(), Row{row.id, row.rate, 0, 0, row.within});
            if (row.id == "IEPS" && taken.within.value_or(QString()) == key)
                kept += row.base + row.importe - taken.base - taken.importe;
        }
        return cents(kept);
    };
    // A VAT base at 0 % takes no more money bearing no IEPS than is left of it: it keeps what its
    // IEPS rows keep; one bearing tax keeps that too, and a cent of base at least, while they keep
    // any.
    const auto bareOf = [&](const QString& key) {
        const double bare = std::max(cents(left.rows.value(key).base - iepsWithin(left, key)), 0.0);
        if (bare < 0.005 || left.rows.value(key).rate.toDouble() <= 0)
            return bare;
        const double base = left.rows.value(key).base;
        return iepsWithin(part, key) < iepsWithin(left, key) - 0.005
                   ? cents(base - std::max(0.01, keptWithin(key)) - iepsWithin(part, key))
                   : 1e9;
    };
    // The IEPS rows within all the bases may bear on any of them what the others' bare money does not.
    double spanning = iepsWithin(part, kAllBases);
    for (const Row& row : part.rows)
        if (row.id == "IVA") {
            const double beyond = cents(row.base - iepsWithin(part, row.key()) - bareOf(row.key()));
            if (iepsWithin(part, row.key()) > row.base + 1e-9 || beyond > spanning + 1e-9)
                wrong << "IEPS y la base de " + row.key();
            spanning = std::max(cents(spanning - std::max(beyond, 0.0)), 0.0);
        }
    // Where the IEPS rows fit their bases and the line's money its rows', no row keeps tax without
    // base while a part could leave it a cent of tax with its base.
    bool fits = iepsWithin(left, QString()) <= noVatLeft + 1e-9 && vatMoney(left) <= left.total + 1e-9;
    for (const Row& row : left.rows)
        fits = fits && (row.id != "IVA" || iepsWithin(left, row.key()) <= row.base + 1e-9);
    for (const Row& row : left.rows) {
        const Row taken = part.rows.value(row.key());
        if (fits && inCents(row.base) - inCents(taken.base) <= 0 && inCents(row.importe) - inCents(taken.importe) > 0
            && canLeaveHolding(row))
            wrong << row.key() + " deja impuesto sin base";
    }
    // Where the line's money did not bind, each VAT row and the money bearing no VAT are the largest,
    // but for the room they keep beside what the IEPS rows within all of them keep.
    const double keptBeside = keptWithin(kAllBases);
    if (part.total < left.total - 0.005 - keptBeside) {
        if (noVat < std::min(noVatLeft, cents(iepsWithin(part, QString()) + bareLeft)) - keptBeside - 0.005)
            wrong << "deja dinero sin IVA";
        for (const Row& row : left.rows)
            if (row.id == "IVA"
                && largerPartExists(row, part.rows.value(row.key()), 1e9,
                                    iepsWithin(part, row.key()) + bareOf(row.key())))
                wrong << row.key() + " admite una parte mayor";
    }
    // Each IEPS row is the largest that fits in its base beside the others, those within all the
    // bases among them: where there are such, a row takes no more of its base's room than they leave.
    const auto roomOf = [&](const QString& within) {
        const double base =
            within.isEmpty() ? std::min(noVatLeft, cents(left.total - vatMoney(part))) : part.rows.value(within).base;
        return cents(base - iepsWithin(part, within));
    };
    double slack = roomOf(QString()) - iepsWithin(part, kAllBases);
    for (const Row& row : part.rows)
        if (row.id == "IVA")
            slack += roomOf(row.key());
    for (const Row& row : left.rows) {
        if (row.id != "IEPS")
            continue;
        const QString within = part.rows.value(row.key(), row).within.value_or(QString());
        const double room =
            iepsWithin(part, kAllBases) > 0 ? std::min(roomOf(within), std::max(cents(slack), 0.0)) : roomOf(within);
        const Row taken = part.rows.value(row.key());
        if (largerPartExists(row, taken, room + taken.base + taken.importe))
            wrong << row.key() + " admite una parte mayor";
    }
    return wrong;
}

// The money of the parts of a row, most first: where some part leaves of it what lies within the
// bounds (leavesHolding), those, then every part of less money than they; else every part.
QList<qint64> partMoneys(const Row& left)
{
    const qint64 b = inCents(left.base), t = inCents(left.importe);
    const double rate = left.rate.toDouble();
    std::set<qint64, std::greater<>> all{0}, leaving;
    for (qint64 base = 1; base <= b; ++base) {
        const SatTaxBounds bounds = satTaxBounds(double(base) / 100, rate);
        for (qint64 tax = inCents(bounds.low); tax <= std::min(inCents(bounds.high), t); ++tax)
            if (holds(double(base) / 100, double(tax) / 100, rate)) {
                all.insert(base + tax);
                if (leavesHolding(left, base, tax))
                    leaving.insert(base + tax);
            }
    }
    if (leaving.empty())
        return {all.begin(), all.end()};
    QList<qint64> moneys(leaving.begin(), leaving.end());
    for (qint64 m : all)
        if (m < *leaving.rbegin())
            moneys << m;
    return moneys;
}

// Of every choice of one part of each row (the rows in order, each one's parts most first), the
// first of most money at or under cap.
std::vector<qint64> exhaustiveChoice(const QList<QList<qint64>>& parts, qint64 cap)
{
    std::vector<qint64> chosen(parts.size()), best;
    qint64 bestSum = -1;
    const std::function<void(qsizetype, qint64)> choose = [&](qsizetype i, qint64 sum) {
        if (i == parts.size()) {
            if (sum > bestSum) {
                bestSum = sum;
                best = chosen;
            }
            return;
        }
        for (qint64 m : parts[i])
            if (sum + m <= cap) {
                chosen[i] = m;
                choose(i + 1, sum + m);
            }
    };
    choose(0, 0);
    return best;
}

// IEPS rows within a VAT 16 % base (or on money bearing no VAT) short of their money by shortBy.
Money iepsPastTheirBase(const QList<Row>& iepsRows, double shortBy, bool withVat)
{
    QList<Row> rows;
    double money = 0;
    for (Row row : iepsRows) {
        row.within = withVat ? kVat16 : QString();
        rows << row;
        money = cents(money + row.base + row.importe);
    }
    const double base = std::max(cents(money - shortBy), 0.0);
    if (!withVat)
        return moneyOf(base, rows);
    rows << vat("0.160000", base, cents(base * 0.16));
    return moneyOf(cents(base + cents(base * 0.16)), rows);
}

// The IEPS rows of what is left in the order they choose their parts: the rows of the lowest rates
// give up money first, so the highest rates choose first.
QList<Row> iepsByRate(const Money& left)
{
    QList<Row> rows;
    for (const Row& row : left.rows)
        if (row.id == "IEPS")
            rows << row;
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return a.rate.toDouble() > b.rate.toDouble(); });
    return rows;
}

}  // namespace

// The rests the grouped invoices' lines were left by notes cancelled on the way: a row outside its
// bounds gives up base so its tax fits (or tax so its base does), the largest such part; an IEPS
// row carrying more money than the base it lies within takes what fits; rows within their bounds
// go whole; what stays of a row is at most a cent of tax, or the base a cent of tax has at its
// rate, with its base where it can; a base keeps what its IEPS rows keep, and the line the money its
// rows keep.
TEST(LineRest, TheRestOfALineIsItsLargestPartWithinTheBoundsAndWhatIsLeft)
{
    const QString i8 = "0.080000";
    struct Case {
        const char* name;
        Money left;
        Money rest;
    };
    const Case cases[] = {
        {"IEPS 8 % 197.97/15.82 dentro del IVA 0 %",
         moneyOf(51526.19, {vat("0.000000", 51526.19, 0), ieps(i8, 197.97, 15.82, kVat0)}),
         moneyOf(51526.09, {vat("0.000000", 51526.09, 0), ieps(i8, 197.87, 15.82, kVat0)})},
        {"IEPS 8 % 86.27/6.89, y 16 %",
         moneyOf(215.96, {vat("0.000000", 190.44, 0), vat("0.160000", 22.0, 3.52), ieps(i8, 86.27, 6.89, kVat0)}),
         moneyOf(215.94, {vat("0.000000", 190.42, 0), vat("0.160000", 22.0, 3.52), ieps(i8, 86.25, 6.89, kVat0)})},
        {"IEPS 8 % 1,181.16/94.50 mas que la base de 1,275.60",
         moneyOf(1275.64, {vat("0.000000", 1275.60, 0), vat("0.160000", 0.04, 0), ieps(i8, 1181.16, 94.50, kVat0)}),
         moneyOf(1275.64, {vat("0.000000", 1275.60, 0), vat("0.160000", 0.04, 0), ieps(i8, 1181.11, 94.49, kVat0)})},
        {"IEPS 53 % 4.88/2.60 dentro del IVA 0 %: deja base con su centavo de impuesto",
         moneyOf(105.98, {vat("0.000000", 105.98, 0), ieps("0.530000", 4.88, 2.60, kVat0)}),
         moneyOf(105.96, {vat("0.000000", 105.96, 0), ieps("0.530000", 4.87, 2.59, kVat0)})},
        {"IVA 16 % con un centavo de menos",
         moneyOf(55.46 + 11.73, {vat("0.000000", 11.73, 0), vat("0.160000", 47.82, 7.64)}),
         moneyOf(55.45 + 11.73, {vat("0.000000", 11.73, 0), vat("0.160000", 47.81, 7.64)})},
        {"IVA 16 % con un centavo de mas", moneyOf(11.62, {vat("0.160000", 10.00, 1.62)}),
         moneyOf(11.61, {vat("0.160000", 10.00, 1.61)})},
        {"IEPS 8 % sin IVA con un centavo de menos, con dinero sin IEPS",
         moneyOf(214.79, {ieps(i8, 197.97, 15.82, QString())}), moneyOf(214.69, {ieps(i8, 197.87, 15.82, QString())})},
        {"dentro de los limites: entera",
         moneyOf(130.16, {vat("0.000000", 14.0, 0), vat("0.160000", 100.0, 16.0), ieps(i8, 10.0, 0.80, kVat0)}),
         moneyOf(130.16, {vat("0.000000", 14.0, 0), vat("0.160000", 100.0, 16.0), ieps(i8, 10.0, 0.80, kVat0)})},
        {"solo un centavo de IVA sin base", moneyOf(0.01, {vat("0.160000", 0, 0.01)}), moneyOf(0, {})},
        {"IVA 16 % con un centavo de menos bajo IEPS 30 % y 160 %: cede el IEPS de la tasa menor",
         moneyOf(12.05, {vat("0.160000", 10.40, 1.65), ieps("0.300000", 5.00, 1.50, kVat16),
                         ieps("1.600000", 1.50, 2.40, kVat16)}),
         moneyOf(12.02, {vat("0.160000", 10.37, 1.65), ieps("0.300000", 4.98, 1.49, kVat16),
                         ieps("1.600000", 1.50, 2.40, kVat16)})},
        // A VAT row left a cent past its bounds bearing an IEPS row that passes its base by a cent:
        // the VAT row leaves its cent of tax without base, so the IEPS row leaves a cent at most.
        {"IVA 16 % con un centavo de mas bajo IEPS 160 %",
         moneyOf(14.69, {vat("0.160000", 12.65, 2.04), ieps("1.600000", 4.86, 7.80, kVat16)}),
         moneyOf(14.68, {vat("0.160000", 12.65, 2.03), ieps("1.600000", 4.86, 7.79, kVat16)})},
        {"IVA 16 % con un centavo de mas bajo IEPS 26.5 %, junto al IVA 0 % lleno de IEPS 8 %",
         moneyOf(104.44, {vat("0.000000", 85.31, 0), vat("0.160000", 16.48, 2.65), ieps(i8, 78.99, 6.32, kVat0),
                          ieps("0.265000", 13.02, 3.47, kVat16)}),
         moneyOf(104.43, {vat("0.000000", 85.31, 0), vat("0.160000", 16.48, 2.64), ieps(i8, 78.99, 6.32, kVat0),
                          ieps("0.265000", 13.02, 3.46, kVat16)})},
        {"IVA 16 % con un centavo de mas bajo IEPS 160 %, junto al IVA 0 %",
         moneyOf(61.43, {vat("0.000000", 55.44, 0), vat("0.160000", 5.15, 0.84), ieps(i8, 39.85, 3.18, kVat0),
                         ieps("1.600000", 1.98, 3.18, kVat16)}),
         moneyOf(61.42, {vat("0.000000", 55.44, 0), vat("0.160000", 5.15, 0.83), ieps(i8, 39.85, 3.18, kVat0),
                         ieps("1.600000", 1.98, 3.17, kVat16)})},
        // A VAT row left a cent short of its bounds gives up base, which its IEPS row at 160 % can
        // follow only by leaving cents of tax: it lies within what the VAT 0 % base leaves too.
        {"IVA 16 % con un centavo de menos bajo IEPS 160 %: el IEPS toma lo que deja el IVA 0 %",
         moneyOf(6.72, {vat("0.000000", 1.63, 0), vat("0.160000", 4.40, 0.69), ieps("1.600000", 1.68, 2.71, kVat16)}),
         moneyOf(6.69,
                 {vat("0.000000", 1.63, 0), vat("0.160000", 4.37, 0.69), ieps("1.600000", 1.68, 2.70, kAllBases)})},
        {"IVA 16 % con un centavo de menos bajo IEPS 160 % de 59.90, junto al IVA 0 % con IEPS 8 %",
         moneyOf(382.04, {vat("0.000000", 312.56, 0), vat("0.160000", 59.91, 9.57), ieps(i8, 286.23, 22.88, kVat0),
                          ieps("1.600000", 23.04, 36.86, kVat16)}),
         moneyOf(381.89, {vat("0.000000", 312.45, 0), vat("0.160000", 59.87, 9.57), ieps(i8, 286.12, 22.88, kVat0),
                          ieps("1.600000", 23.04, 36.86, kAllBases)})},
        // The VAT 16 % row, a cent short, takes 61.62 of 61.65 and its IEPS row at 160 % could take it
        // only by leaving 0.01/0.02: the IEPS row at 8 % filling the VAT 0 % base gives it a cent of
        // base, so both leave a cent at most.
        {"IVA 16 % con un centavo de menos bajo IEPS 160 %, el IVA 0 % lleno de IEPS 8 %: el 8 % le cede un centavo",
         moneyOf(291.91, {vat("0.000000", 220.41, 0), vat("0.160000", 61.65, 9.85), ieps(i8, 204.09, 16.32, kVat0),
                          ieps("1.600000", 23.71, 37.94, kVat16)}),
         moneyOf(291.88, {vat("0.000000", 220.41, 0), vat("0.160000", 61.62, 9.85), ieps(i8, 204.08, 16.32, kVat0),
                          ieps("1.600000", 23.70, 37.93, kAllBases)})},
        // An IEPS row short of its bounds keeps base, which the VAT base bearing it keeps too.
        {"IEPS 8 % con un centavo de menos dentro del IVA 16 %: el IVA conserva la base que conserva el IEPS",
         moneyOf(110.71, {vat("0.160000", 95.44, 15.27), ieps(i8, 75.97, 6.06, kVat16)}),
         moneyOf(110.60, {vat("0.160000", 95.34, 15.26), ieps(i8, 75.87, 6.06, kVat16)})},
        {"IEPS 8 % con un centavo de mas junto a IEPS 30 % y 160 % dentro del IVA 16 %, y el IVA 0 %",
         moneyOf(748.61, {vat("0.000000", 27.55, 0), vat("0.160000", 621.60, 99.46), ieps(i8, 68.72, 5.51, kVat16),
                          ieps("0.300000", 389.01, 116.71, kVat16), ieps("1.600000", 0.75, 1.20, kVat16)}),
         moneyOf(748.59, {vat("0.000000", 27.55, 0), vat("0.160000", 621.58, 99.46), ieps(i8, 68.71, 5.50, kVat16),
                          ieps("0.300000", 389.01, 116.71, kVat16), ieps("1.600000", 0.75, 1.20, kVat16)})},
        {"IEPS 8 % sobre el IVA 0 % y el 16 %, dentro de los limites: entera",
         moneyOf(32.14, {vat("0.000000", 10.80, 0), vat("0.160000", 18.40, 2.94), ieps("0.300000", 10.00, 3.00, kVat16),
                         ieps(i8, 15.00, 1.20, kAllBases)}),
         moneyOf(32.14, {vat("0.000000", 10.80, 0), vat("0.160000", 18.40, 2.94), ieps("0.300000", 10.00, 3.00, kVat16),
                         ieps(i8, 15.00, 1.20, kAllBases)})},
        {"IEPS 8 % sobre el IVA 0 % y el 16 % con un centavo de mas: la partida conserva un centavo con el",
         moneyOf(32.16, {vat("0.000000", 10.82, 0), vat("0.160000", 18.40, 2.94), ieps("0.300000", 10.00, 3.00, kVat16),
                         ieps(i8, 15.00, 1.22, kAllBases)}),
         moneyOf(32.15, {vat("0.000000", 10.81, 0), vat("0.160000", 18.40, 2.94), ieps("0.300000", 10.00, 3.00, kVat16),
                         ieps(i8, 15.00, 1.21, kAllBases)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Money rest = linerest::largestPart(c.left);
        EXPECT_EQ(text(rest), text(c.rest));
        EXPECT_TRUE(broken(c.left, rest).isEmpty()) << broken(c.left, rest).join("; ").toStdString();
        for (const Row& row : c.left.rows) {
            const Row taken = rest.rows.value(row.key());
            const double rate = row.rate.toDouble();
            EXPECT_LE(row.importe - taken.importe, 0.01 + 1e-9) << row.key().toStdString();
            // A VAT row keeps the base its IEPS rows keep.
            const double iepsKept = cents(iepsWithin(c.left, row.key()) - iepsWithin(rest, row.key())) + 0.01;
            const double kept = rate > 0 ? std::max(0.01 / rate + 0.01, iepsKept) : iepsKept;
            EXPECT_LE(row.base - taken.base, kept + 1e-9) << row.key().toStdString();
        }
    }
    // An IEPS within the price goes whole with the money bearing it.
    Money within = moneyOf(116.0, {vat("0.160000", 100.0, 16.0)});
    within.ieps = 7.41;
    EXPECT_NEAR(linerest::largestPart(within).ieps, 7.41, 1e-9);
}

// Seeded rests of random lines: VAT rows at 0 %, 8 % and 16 % and IEPS rows of 8 % to 160 % within
// them or within the money bearing no VAT, each a few cents off its bounds or within them, some IEPS
// rows past their base, the line's money a few cents off its rows': the rest lies within the bounds
// and within what is left of every row, its IEPS rows fit their bases, and no row or base could give
// a cent more.
TEST(LineRest, SeededRestsLieWithinTheBoundsNeverPassWhatIsLeftAndNoLargerPartExists)
{
    std::mt19937 random(17304);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const QString vatRates[] = {"0.000000", "0.080000", "0.160000"};
    const QString iepsRates[] = {"0.080000", "0.265000", "0.530000", "1.600000"};
    int outside = 0, gaveUp = 0;
    for (int n = 0; n < 1000; ++n) {
        QList<Row> rows;
        QStringList bases{QString()};
        for (int v = pick(0, 2); v > 0; --v) {
            const QString rate = vatRates[pick(0, 2)];
            const Row row = vat(rate, 0, 0);
            if (bases.contains(row.key()))
                continue;
            const double base = pick(0, 5000) / 100.0;
            const double importe =
                std::max(cents(base * rate.toDouble()) + (rate.toDouble() > 0 ? pick(-3, 3) : 0) / 100.0, 0.0);
            rows << vat(rate, base, importe);
            bases << row.key();
        }
        double noVat = pick(0, 3) == 0 ? pick(0, 2000) / 100.0 : 0;
        QStringList iepsTaken;
        for (int e = pick(0, 2); e > 0; --e) {
            const QString rate = iepsRates[pick(0, 3)];
            if (iepsTaken.contains(rate))
                continue;
            iepsTaken << rate;
            const QString within = bases[pick(0, int(bases.size()) - 1)];
            const double room = within.isEmpty() ? noVat : rows[int(bases.indexOf(within)) - 1].base;
            const double money = std::max(cents(room * pick(10, 60) / 100.0) + pick(-2, 8) / 100.0, 0.0);
            const double importe =
                std::max(cents(money * rate.toDouble() / (1 + rate.toDouble())) + pick(-2, 2) / 100.0, 0.0);
            rows << ieps(rate, cents(money - importe), importe, within);
        }
        double total = noVat;
        for (const Row& row : rows)
            if (row.id == "IVA")
                total += row.base + row.importe;
        total = std::max(cents(total + (pick(0, 5) == 0 ? pick(-3, 3) / 100.0 : 0)), 0.0);
        const Money left = moneyOf(total, rows);
        const Money rest = linerest::largestPart(left);
        SCOPED_TRACE(text(left).toStdString() + "  ->  " + text(rest).toStdString());
        const QStringList wrong = broken(left, rest);
        EXPECT_TRUE(wrong.isEmpty()) << wrong.join("; ").toStdString();
        bool within = true;
        for (const Row& row : rows)
            within = within && holds(row.base, row.importe, row.rate.toDouble());
        outside += int(!within);
        gaveUp += int(rest.total < left.total - 0.005 || text(rest) != text(left));
        if (within && iepsWithin(left, QString()) <= std::max(cents(total - vatMoney(left)), 0.0) + 1e-9) {
            bool fits = true;
            for (const Row& row : rows)
                fits = fits && (row.id != "IVA" || iepsWithin(left, row.key()) <= row.base + 1e-9);
            if (fits && vatMoney(left) <= total + 1e-9) {
                EXPECT_EQ(text(rest), text(left)) << "what lies within the bounds goes whole";
            }
        }
    }
    EXPECT_GT(outside, 100);
    EXPECT_GT(gaveUp, 100);
}

// IEPS rows carrying more money than the base they lie within give up, together, the least they
// can past what passes it: each keeps its largest part where it can, and the rows of higher rates
// keep theirs before those of lower rates (a cent of a low rate's tax leaves the most base with it).
// Rows whose parts once took seconds to choose among, and a row that must give up more than four
// pesos beside small ones.
TEST(LineRest, IepsRowsPastTheirBaseTogetherGiveUpTheLeastTheyCan)
{
    const QList<Row> five = {ieps("0.265000", 50.00, 13.25, {}), ieps("0.300000", 40.00, 12.00, {}),
                             ieps("0.530000", 30.00, 15.90, {}), ieps("1.600000", 10.00, 16.00, {}),
                             ieps("0.080000", 20.00, 1.60, {})};
    struct Case {
        const char* name;
        Money left;
        const char* rest;
    };
    const Case cases[] = {
        {"IEPS 26.5, 30, 53 y 160 % en IVA 16 % corto por 2.00", iepsPastTheirBase(five.mid(0, 4), 2.00, true),
         "214.77 | IEPS 0.265000 48.42/12.83 | IEPS 0.300000 40.00/12.00 | IEPS 0.530000 30.00/15.90"
         " | IEPS 1.600000 10.00/16.00 | IVA 0.160000 185.15/29.62"},
        {"y 8 %", iepsPastTheirBase(five, 2.00, true),
         "239.83 | IEPS 0.080000 18.15/1.45 | IEPS 0.265000 50.00/13.25 | IEPS 0.300000 40.00/12.00"
         " | IEPS 0.530000 30.00/15.90 | IEPS 1.600000 10.00/16.00 | IVA 0.160000 206.75/33.08"},
        // The 53 % row keeps all of its 7.65 and the 30 % row what is left, before the 8 % row.
        {"cuatro IEPS, 29.72 sobre 19.64 sin IVA",
         iepsPastTheirBase({ieps("1.600000", 4.00, 6.40, {}), ieps("0.530000", 5.00, 2.65, {}),
                            ieps("0.300000", 6.00, 1.80, {}), ieps("0.080000", 3.58, 0.29, {})},
                           10.08, false),
         "19.64 | IEPS 0.300000 1.22/0.37 | IEPS 0.530000 5.00/2.65 | IEPS 1.600000 4.00/6.40"},
        {"uno de 10.80 que cede 5.80 junto a uno de 0.05 sin IVA",
         iepsPastTheirBase({ieps("0.080000", 10.00, 0.80, {}), ieps("0.265000", 0.04, 0.01, {})}, 5.80, false),
         "5.05 | IEPS 0.080000 4.63/0.37 | IEPS 0.265000 0.04/0.01"},
        // The VAT 16 % row gives up two cents of base so its tax fits: so do the rows within all
        // the bases, of the lower rate.
        {"IEPS 8 % y 30 % sobre el IVA 0 % y el 16 %, dos centavos cortos",
         moneyOf(20.96, {vat("0.000000", 10.00, 0), vat("0.160000", 9.46, 1.50),
                         ieps("0.080000", 12.00, 0.96, kAllBases), ieps("0.300000", 5.00, 1.50, kAllBases)}),
         "20.94 | IEPS 0.080000 11.98/0.96 | IEPS 0.300000 5.00/1.50 | IVA 0.000000 10.00/0.00"
         " | IVA 0.160000 9.44/1.50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Money rest = linerest::largestPart(c.left);
        EXPECT_EQ(text(rest), QString(c.rest));
        EXPECT_TRUE(broken(c.left, rest).isEmpty()) << broken(c.left, rest).join("; ").toStdString();
    }
}

// Seeded lines of two to four IEPS rows within a VAT 16 % base, or on money bearing no VAT, short
// of their money, small enough to try every choice of the rows' parts (now and then one row of
// several pesos beside rows of a few cents, short by more than four pesos): the rest takes of each
// row what the first choice of most money within the base takes, the rows of the highest rates
// choosing first.
TEST(LineRest, SeededIepsRowsPastTheirBaseTakeTheFirstChoiceOfMostMoneyAnExhaustiveSearchFinds)
{
    std::mt19937 random(4177);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    QStringList rates = {"0.030000", "0.080000", "0.265000", "0.300000", "0.530000", "1.600000"};
    int bigRows = 0;
    for (int n = 0; n < 500; ++n) {
        std::shuffle(rates.begin(), rates.end(), random);
        const int count = pick(2, 4);
        const bool big = n % 10 == 0;
        QList<Row> rows;
        double money = 0;
        for (int i = 0; i < count; ++i) {
            const int most = big ? (i == 0 ? 1200 : 5) : count == 2 ? 150 : count == 3 ? 60 : 30;
            const double m = pick(big && i == 0 ? 400 : 1, most) / 100.0, r = rates[i].toDouble();
            const double importe = std::max(cents(m * r / (1 + r)) + pick(-1, 1) / 100.0, 0.0);
            rows << ieps(rates[i], cents(m - importe), importe, {});
            money = cents(money + m);
        }
        const double shortBy =
            big ? pick(401, int(inCents(money))) / 100.0 : pick(1, std::min(int(inCents(money)), 60)) / 100.0;
        const bool withVat = n % 2 == 0;
        const Money left = iepsPastTheirBase(rows, shortBy, withVat);
        const Money rest = linerest::largestPart(left);
        SCOPED_TRACE(text(left).toStdString() + "  ->  " + text(rest).toStdString());
        const QList<Row> placed = iepsByRate(left);
        QList<QList<qint64>> parts;
        std::vector<qint64> taken;
        for (const Row& row : placed) {
            parts << partMoneys(row);
            const Row t = rest.rows.value(row.key());
            taken.push_back(inCents(t.base) + inCents(t.importe));
        }
        // The IEPS rows of a VAT base fit within what is taken of it; without VAT, within the money.
        const double base = withVat ? rest.rows.value(kVat16).base : left.total;
        EXPECT_EQ(taken, exhaustiveChoice(parts, inCents(base)));
        EXPECT_TRUE(broken(left, rest).isEmpty()) << broken(left, rest).join("; ").toStdString();
        bigRows += int(big && taken.front() > 0);
    }
    EXPECT_GT(bigRows, 30);
}

// Seeded lines of two to four IEPS rows of up to 150.00 each (some of a few cents, some a cent or two
// off their bounds) within a VAT 16 % base, or on money bearing no VAT, short of 10 % to 95 % of
// their money, as rows left after notes took a base faster than its IEPS: the rest takes of each
// row what the first choice of most money within the base takes among all of every row's parts,
// the rows of the highest rates choosing first, found by the sums every choice reaches (too many
// choices to try one by one).
TEST(LineRest, IepsRowsOfHundredsOfPesosInABaseShortByMostOfThemTakeTheFirstChoiceOfMostMoney)
{
    std::mt19937 random(17706);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    QStringList rates = {"0.030000", "0.080000", "0.265000", "0.300000", "0.530000", "1.600000"};
    for (int n = 0; n < 40; ++n) {
        std::shuffle(rates.begin(), rates.end(), random);
        QList<Row> rows;
        double money = 0;
        for (int i = pick(2, 4) - 1; i >= 0; --i) {
            const double m = pick(0, 4) == 0 ? pick(1, 5) / 100.0 : pick(500, 15000) / 100.0, r = rates[i].toDouble();
            const double importe = std::max(cents(m * r / (1 + r)) + (pick(0, 2) == 0 ? pick(-2, 2) : 0) / 100.0, 0.0);
            rows << ieps(rates[i], cents(m - importe), importe, {});
            money = cents(money + m);
        }
        const bool withVat = n % 2 == 0;
        const Money left = iepsPastTheirBase(rows, cents(money * pick(10, 95) / 100), withVat);
        const Money rest = linerest::largestPart(left);
        SCOPED_TRACE(text(left).toStdString() + "  ->  " + text(rest).toStdString());
        const QList<Row> placed = iepsByRate(left);
        const qint64 cap = inCents(withVat ? rest.rows.value(kVat16).base : left.total);
        // reach[i][s]: whether the rows from i on can take s cents together, one part each; a row's
        // parts taken as runs of consecutive moneys.
        QList<QList<qint64>> parts;
        std::vector<std::vector<bool>> reach(placed.size() + 1, std::vector<bool>(cap + 1, false));
        reach.back()[0] = true;
        for (const Row& row : placed)
            parts << partMoneys(row);
        for (qsizetype i = placed.size() - 1; i >= 0; --i) {
            std::vector<qint64> below(cap + 2, 0);  // how many sums under each the rows after reach
            for (qint64 s = 0; s <= cap; ++s)
                below[s + 1] = below[s] + reach[i + 1][s];
            std::set<qint64> moneys(parts[i].cbegin(), parts[i].cend());
            for (auto m = moneys.cbegin(); m != moneys.cend();) {
                const qint64 low = *m;
                qint64 high = low;
                while (++m != moneys.cend() && *m == high + 1)
                    ++high;
                for (qint64 s = low; s <= cap; ++s)
                    reach[i][s] = reach[i][s] || below[s - low + 1] > below[std::max(s - high, qint64(0))];
            }
        }
        qint64 most = cap;
        while (!reach[0][most])
            --most;
        std::vector<qint64> first, taken;
        for (qsizetype i = 0; i < placed.size(); ++i) {
            const qint64 m = *std::find_if(parts[i].cbegin(), parts[i].cend(),
                                           [&](qint64 part) { return part <= most && reach[i + 1][most - part]; });
            first.push_back(m);
            most -= m;
            const Row t = rest.rows.value(placed[i].key());
            taken.push_back(inCents(t.base) + inCents(t.importe));
        }
        EXPECT_EQ(taken, first);
        EXPECT_TRUE(broken(left, rest).isEmpty()) << broken(left, rest).join("; ").toStdString();
    }
}
