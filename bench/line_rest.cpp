// Times the rest of a credit note's line (linerest::largestPart) where its IEPS rows carry more
// money than the base they lie within, so it must choose how much each row gives up: the rows of
// the table below, whose combinations once ran for seconds, 1,000 seeded lines of one to six IEPS
// rows within a VAT 16 % base, or on money bearing no VAT, short of their money by up to 5.00, and
// 1,000 seeded lines whose VAT 0 % and 16 % bases bear IEPS rows within the 16 % one and rows within
// what both leave together, those short by up to 5.00 (their parts are chosen once more, within that
// room), and 200 seeded lines of two to six rows of up to 5,000.00 short of 10 % to 90 % of their
// money, as rows left after notes took a base faster than its IEPS. Each line's time is the best of
// three passes. Target: the slowest line within 20 ms.
#include "core/base/Rounding.h"
#include "sales/data/LineRest.h"
#include "sales/data/MoneyBases.h"
#include "support/BenchSupport.h"
#include <QHash>
#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace {

using Row = LinesLeftToCredit::Row;
using Money = LinesLeftToCredit::Money;

const int kLines = bench::atScale(1000, 20);
const int kLargeLines = bench::atScale(200, 10);
constexpr int kPasses = 3;
const QString kVat0 = "IVA 0.000000", kVat16 = "IVA 0.160000";
const QStringList kIepsRates = {"0.030000", "0.060000", "0.070000", "0.080000", "0.090000", "0.250000",
                                "0.265000", "0.300000", "0.500000", "0.530000", "1.600000"};

double cents(double amount) { return roundHalfAwayFromZero(amount, 2); }

struct Ieps {
    QString rate;
    double base, importe;
};

// IEPS rows within a VAT 16 % base (or on money bearing no VAT) short of their money by `short`.
Money lineOf(const QList<Ieps>& rows, double shortBy, bool withVat)
{
    Money m;
    double money = 0;
    for (const Ieps& r : rows) {
        m.rows.insert("IEPS " + r.rate, Row{"IEPS", r.rate, r.base, r.importe, withVat ? kVat16 : QString()});
        m.ieps = cents(m.ieps + r.importe);
        money = cents(money + r.base + r.importe);
    }
    const double base = std::max(cents(money - shortBy), 0.0);
    m.total = base;
    if (withVat) {
        const double vat = cents(base * 0.16);
        m.rows.insert(kVat16, Row{"IVA", "0.160000", base, vat, std::nullopt});
        m.total = cents(base + vat);
    }
    return m;
}

// A seeded row of money from 0.50 to most cents at the rate, some a cent or two off their bounds.
Ieps seededRow(std::mt19937& random, const QString& rate, int most = 8000)
{
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const double r = rate.toDouble(), m = pick(50, most) / 100.0;
    const double importe = std::max(cents(m * r / (1 + r)) + pick(-2, 2) / 100.0, 0.0);
    return {rate, cents(m - importe), importe};
}

struct Line {
    QString name;
    Money left;
};

QList<Line> tableLines()
{
    const QList<Ieps> five = {{"0.265000", 50.00, 13.25},
                              {"0.300000", 40.00, 12.00},
                              {"0.530000", 30.00, 15.90},
                              {"1.600000", 10.00, 16.00},
                              {"0.080000", 20.00, 1.60}};
    const QList<Ieps> fourWithoutVat = {
        {"1.600000", 4.00, 6.40}, {"0.530000", 5.00, 2.65}, {"0.300000", 6.00, 1.80}, {"0.080000", 3.58, 0.29}};
    return {{"IEPS 26.5, 30, 53 y 160 % en una base de IVA 16 % corta por 2.00", lineOf(five.mid(0, 4), 2.00, true)},
            {"los mismos y 8 % en una base de IVA 16 % corta por 2.00", lineOf(five, 2.00, true)},
            {"cuatro IEPS, 29.72 sobre 19.64 sin IVA", lineOf(fourWithoutVat, 10.08, false)},
            {"IEPS 8 % de 10,000.00 y 30 % de 13,700.00 en IVA 16 % corto a la mitad",
             lineOf({{"0.080000", 9259.26, 740.74}, {"0.300000", 10538.46, 3161.54}}, 11850.00, true)}};
}

// What a seeded line's base lacks of its rows' money: from low to high cents, or percent of it.
struct Lacking {
    int low, high;
    bool percent;
};

// Seeded lines of lowest to six IEPS rows of 0.50 to most cents each.
QList<Line> seededLines(unsigned seed, int count, int lowest, int most, const Lacking& lacking)
{
    std::mt19937 random(seed);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    QList<Line> lines;
    for (int n = 0; n < count; ++n) {
        QStringList rates = kIepsRates;
        std::shuffle(rates.begin(), rates.end(), random);
        QList<Ieps> rows;
        double money = 0;
        for (int i = pick(lowest, 6) - 1; i >= 0; --i) {
            rows << seededRow(random, rates[i], most);
            money += cents(rows.last().base + rows.last().importe);
        }
        const bool withVat = n % 2 == 0;
        const double lacks =
            lacking.percent ? money * pick(lacking.low, lacking.high) / 100 : pick(lacking.low, lacking.high) / 100.0;
        lines << Line{QString("sembrada %1 de %2").arg(n + 1).arg(seed),
                      lineOf(rows, std::min(cents(lacks), cents(money)), withVat)};
    }
    return lines;
}

// Lines of VAT 0 % and 16 % bases: one to three IEPS rows within the 16 % base, which holds them and
// up to 5.00 more, and one to three within what both bases leave together, short of it by up to 5.00.
QList<Line> spanningLines()
{
    std::mt19937 random(1775);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    QList<Line> lines;
    for (int n = 0; n < kLines; ++n) {
        QStringList rates = kIepsRates;
        std::shuffle(rates.begin(), rates.end(), random);
        Money m;
        double within16 = 0, spanning = 0;
        const int on16 = pick(1, 3), all = pick(1, 3);
        for (int i = 0; i < on16 + all; ++i) {
            const Ieps r = seededRow(random, rates[i]);
            m.rows.insert("IEPS " + r.rate,
                          Row{"IEPS", r.rate, r.base, r.importe, i < on16 ? kVat16 : moneybases::kAllBases});
            m.ieps = cents(m.ieps + r.importe);
            (i < on16 ? within16 : spanning) += r.base + r.importe;
        }
        const double room16 = pick(0, 500) / 100.0, base16 = cents(within16 + room16),
                     base0 = std::max(cents(spanning - pick(1, 500) / 100.0 - room16), 0.0),
                     vat16 = cents(base16 * 0.16);
        m.rows.insert(kVat0, Row{"IVA", "0.000000", base0, 0, std::nullopt});
        m.rows.insert(kVat16, Row{"IVA", "0.160000", base16, vat16, std::nullopt});
        m.total = cents(base0 + base16 + vat16);
        lines << Line{QString("sobre ambas bases %1").arg(n + 1), m};
    }
    return lines;
}

// Whether the rest takes no row past what is left of it, nor IEPS money past the VAT base it lies
// within (or the money bearing no VAT), nor the rows within all the bases past what those bases'
// parts leave beside their own rows and the money the line keeps for what they keep (where they
// carry more than what is left of the bases leaves them, the line keeps a cent of money for each
// cent they keep, and that room is no longer the part's).
bool fits(const Money& left, const Money& rest)
{
    QHash<QString, double> ieps;
    for (const Row& row : rest.rows) {
        const Row l = left.rows.value(row.key());
        if (row.base > l.base + 1e-9 || row.importe > l.importe + 1e-9)
            return false;
        if (row.id == "IEPS")
            ieps[l.within.value_or(QString())] += row.base + row.importe;
    }
    double room = left.total - rest.total;
    for (const Row& row : rest.rows)
        if (row.id == "IVA") {
            if (cents(ieps.value(row.key())) > row.base + 1e-9)
                return false;
            room += row.base - ieps.value(row.key());
        }
    const double base = left.rows.contains(kVat16) ? rest.rows.value(kVat16).base : rest.total;
    return cents(ieps.value(QString())) <= base + 1e-9 && cents(ieps.value(moneybases::kAllBases)) <= cents(room) + 1e-9
           && rest.total <= left.total + 1e-9;
}

}  // namespace

int main()
{
    const QList<Line> table = tableLines(), seeded = seededLines(1774, kLines, 1, 8000, {1, 500, false}),
                      large = seededLines(1776, kLargeLines, 2, 500000, {10, 90, true}), spanning = spanningLines();
    double slowest = 0;
    QString slowestName;
    bool allFit = true;
    const auto time = [&](const Line& line) {
        Money rest;
        const double ms = bench::bestMilliseconds(kPasses, [&] { rest = linerest::largestPart(line.left); });
        allFit = allFit && fits(line.left, rest);
        if (ms > slowest) {
            slowest = ms;
            slowestName = line.name;
        }
        return ms;
    };
    std::printf("resto de una linea con IEPS que pasan su base (mejor de %d pasadas por linea)\n", kPasses);
    for (const Line& line : table)
        std::printf("  %-70s %8.3f ms\n", qPrintable(line.name), time(line));
    const auto timeAll = [&](const QList<Line>& lines, const char* name) {
        double sum = 0, most = 0;
        for (const Line& line : lines) {
            const double ms = time(line);
            sum += ms;
            most = std::max(most, ms);
        }
        std::printf("  %d %-68s media %.3f ms, la mas lenta %.3f ms\n", int(lines.size()), name, sum / lines.size(),
                    most);
    };
    timeAll(seeded, "lineas sembradas de 1 a 6 IEPS, base corta hasta 5.00:");
    timeAll(large, "lineas sembradas de 2 a 6 IEPS hasta 5,000.00, base corta 10-90 %:");
    timeAll(spanning, "lineas sembradas de IVA 0 % y 16 % con IEPS sobre ambas bases, cortas hasta 5.00:");
    std::printf("la linea mas lenta: %s, %.3f ms\n", qPrintable(slowestName), slowest);
    if (!allFit) {
        std::fprintf(stderr, "Error: un resto toma mas de lo que queda o IEPS mas alla de su base\n");
        return 1;
    }
    std::printf("meta: la linea mas lenta en hasta 20 ms: %s\n", slowest <= 20 ? "CUMPLE" : "NO CUMPLE");
    return 0;
}
