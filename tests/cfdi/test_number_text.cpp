/*
 * Compares the fast conversions in numbertext with slower reference routines: fixed() against the
 * display mask formatter, and parse() against sysfmt::toFloat. No expected values are written
 * down; agreement with the reference is the whole requirement, including for input both reject.
 * Each direction is tried on a list of awkward values and then on 100000 generated ones.
 */
#include "cfdi/data/NumberText.h"
#include "core/base/FormatFloat.h"
#include "core/base/SystemFormat.h"
#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace {

// Builds a mask with one zero per decimal: 2 gives "##########0.00", while 0 leaves a mask that
// ends in the point.
QString reference(double value, int decimals) { return formatFloat("##########0." + QString(decimals, '0'), value); }

// The same bits, so that -0 and 0 differ.
bool sameNumber(std::optional<double> a, std::optional<double> b)
{
    // Two empty results agree, and an empty one never equals a number; past this line both can be
    // dereferenced.
    if (!a || !b)
        return !a && !b;
    // Operator == would take -0 and 0 as equal and would find a NaN different from itself.
    return std::memcmp(&*a, &*b, sizeof(double)) == 0;
}

}  // namespace

// The layout fields' fast conversions answer exactly what the general parser and the display
// formatter answer, on the values where rounding is delicate and on many ordinary ones.
TEST(LayoutNumberText, FixedDecimalsWriteWhatTheMaskWrites)
{
    // Includes decimal ties that binary cannot hold (1.005 is stored slightly below, so two
    // decimals are decided by the hidden digits), carries through a run of nines, negatives that
    // round to zero, magnitudes far beyond the mask's digits, and the non-finite values.
    const double cases[] = {0.0,
                            -0.0,
                            0.5,
                            -0.5,
                            0.004999999,
                            -0.0049,
                            0.005,
                            1.005,
                            2.675,
                            9.9999995,
                            99.995,
                            999999.9999999,
                            -999.9999999,
                            0.1907367706298828125,  // its 19th significant digit is an exact tie
                            1234567890123.456,
                            1e-7,
                            5e-7,
                            -5e-7,
                            1e-30,
                            1e-40,
                            1e15,
                            123456789012345678.0,
                            1e31,
                            1e33,
                            1e300,
                            INFINITY,
                            -INFINITY,
                            NAN};
    for (const double value : cases)
        for (int decimals : {0, 1, 2, 4, 6, 10, 31, 32, 33})
            EXPECT_EQ(numbertext::fixed(value, decimals), reference(value, decimals))
                << qPrintable(QString::number(value, 'g', 17)) << " with " << decimals;

    // The constant seed repeats the same values on each run, so a failure can be reproduced.
    std::mt19937_64 random(28);
    std::uniform_real_distribution<double> mantissa(-1, 1);
    std::uniform_int_distribution<int> scale(-9, 14);
    for (int i = 0; i < 100000; ++i) {
        // A mantissa within ±1 and a power from -9 to 14 spread the values from tiny fractions to
        // just under 1e14.
        const double value = mantissa(random) * std::pow(10.0, scale(random));
        const int decimals = i % 9;
        // Fatal, so a broken conversion stops at its first mismatch instead of printing thousands;
        // 17 significant digits identify the double exactly.
        ASSERT_EQ(numbertext::fixed(value, decimals), reference(value, decimals))
            << qPrintable(QString::number(value, 'g', 17)) << " with " << decimals;
    }
}

TEST(LayoutNumberText, ParsingAnswersWhatTheGeneralParserAnswers)
{
    // Mixes plain numbers with signs, blanks, missing digits, exponents that overflow or
    // underflow, non-Latin digits, more digits than a double holds, 9007199254740993 (2^53 + 1,
    // which no double represents) and a value just below the smallest normal double.
    const char* cases[] = {"0",
                           "-0",
                           "7",
                           "-12.5",
                           "0.25",
                           "10.500000",
                           "007",
                           "0.",
                           "1.",
                           ".5",
                           "+3",
                           "-",
                           "",
                           " 1",
                           "1 ",
                           "1e3",
                           "1E-2",
                           "1e400",
                           "1e-400",
                           "12a",
                           "1.2.3",
                           "--1",
                           "0x10",
                           "١٢",
                           "123456789012345678901234567890.5",
                           "1234567890123456789012345678901234",
                           "0.1000000000000000055511151231257827",
                           "9007199254740993",
                           "2.2250738585072011e-308"};
    for (const char* text : cases)
        EXPECT_TRUE(sameNumber(numbertext::parse(QString::fromUtf8(text)), sysfmt::toFloat(QString::fromUtf8(text))))
            << text;

    std::mt19937_64 random(28);
    std::uniform_int_distribution<qint64> whole(-99999999999LL, 99999999999LL);
    std::uniform_int_distribution<int> fraction(0, 999999);
    for (int i = 0; i < 100000; ++i) {
        // The divisor varies the length of the whole part. The fraction is padded on the left and
        // then cut to i % 6 + 1 digits: with a width of 4, 42 becomes "0042" and 123456 becomes
        // "1234".
        const QString text = QString::number(whole(random) / (i % 7 + 1)) + "."
                             + QString::number(fraction(random)).rightJustified(i % 6 + 1, '0').left(i % 6 + 1);
        ASSERT_TRUE(sameNumber(numbertext::parse(text), sysfmt::toFloat(text))) << qPrintable(text);
    }
}
