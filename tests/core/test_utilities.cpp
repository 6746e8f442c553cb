/*
 * Checks the plain helper functions with tables of inputs and exact expected results: amounts in
 * words, rounding, display masks, conversions, text wrapping, QR cards, list lookups and file
 * names. No database is opened. Texts are compared character by character, so blanks, capitals and
 * accents in the tables are part of the contract. Where a helper must raise, errorOf supplies the
 * message for comparison; where it must fall back, the table holds the fallback value. The QR
 * tests chain the helpers: a card built by one is read back by another.
 */
#include "core/base/FormatFloat.h"
#include "core/base/Rounding.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCONVERS_.h"
#include "core/base/TENCRYP_DECRYPT.h"
#include "core/base/TFFunctions.h"
#include "core/base/TIBQ_CONV.h"
#include "core/rules/TDMod.h"
#include "platform/base/AppError.h"
#include "support/TestErrors.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

using F = TFFunctions;

TEST(AmountInWords, PrintedLines)
{
    // The double blanks, and the blank after some opening parentheses, are expected output and
    // must not be tidied. Cents are the first two decimals of the text, cut and not rounded:
    // "12.345" gives 34, "0.5" is filled to 50, and no point at all gives 00. A point with nothing
    // after it gives a single 0, as "12." shows.
    const struct {
        const char* amount;
        const char* words;
    } cases[] = {
        {"1234.56", "( UN  MIL DOSCIENTOS  TREINTA Y CUATRO PESOS 56/100 M.N.)"},
        {"1", "(UNO PESOS 00/100 M.N.)"},
        {"21", "( VEINTIUNO PESOS 00/100 M.N.)"},
        {"31", "( TREINTA Y UN  PESOS 00/100 M.N.)"},
        {"21000", "(VEINTIUN MIL  PESOS 00/100 M.N.)"},
        {"100", "( CIEN  PESOS 00/100 M.N.)"},
        {"101", "(CIENTO UNO PESOS 00/100 M.N.)"},
        {"1000000", "( UN  MILLON  PESOS 00/100 M.N.)"},
        {"2000000.10", "(DOS MILLONES  PESOS 10/100 M.N.)"},
        {"0.5", "( PESOS 50/100 M.N.)"},
        {"1001", "( UN  MIL UNO PESOS 00/100 M.N.)"},
        {"41", "( CUARENTA Y UN  PESOS 00/100 M.N.)"},
        {"21000000", "(VEINTIUN MILLONES  PESOS 00/100 M.N.)"},
        {"1000000000", "( UN  MIL  MILLONES  PESOS 00/100 M.N.)"},
        {"12.345", "(DOCE PESOS 34/100 M.N.)"},
        {"12.", "(DOCE PESOS 0/100 M.N.)"},
        {"0", "( PESOS 00/100 M.N.)"},
        {"15", "(QUINCE PESOS 00/100 M.N.)"},
        {"999", "(NOVECIENTOS  NOVENTA Y NUEVE PESOS 00/100 M.N.)"},
        {"110", "(CIENTO DIEZ PESOS 00/100 M.N.)"},
        {"2500000", "(DOS MILLONES QUINIENTOS  MIL  PESOS 00/100 M.N.)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(F::cantidad_letra(c.amount, "pesos", "M.N."), QString::fromUtf8(c.words)) << c.amount;
    // The currency words keep their own characters; only a to z become capitals.
    EXPECT_EQ(F::cantidad_letra("2", "dólares", "usd"), QString::fromUtf8("(DOS DóLARES 00/100 USD)"));
    // The message quotes one character, not the whole amount: the minus sign of "-5" and the comma
    // of "1,234" are each refused as a digit.
    EXPECT_EQ(errorOf([] { F::cantidad_letra("-5", "pesos", "M.N."); }),
              QString::fromUtf8("'-' no es un valor entero válido"));
    EXPECT_EQ(errorOf([] { F::cantidad_letra("1,234", "pesos", "M.N."); }),
              QString::fromUtf8("',' no es un valor entero válido"));
}

TEST(Rounding, HalfAwayFromZeroAndBankers)
{
    // The two roundings differ only on an exact tie whose lower neighbour is even. 0.125 to two
    // decimals is 12.5 hundredths: away from zero gives 13, bankers gives the even 12. 0.375 is
    // 37.5 hundredths, where both give 38. Values such as 1.005 are stored slightly below the tie,
    // so both round them down.
    const struct {
        double value;
        int decimals;
        double away;
        double bankers;
    } cases[] = {
        {12.5, 0, 13, 12},
        {-12.5, 0, -13, -12},
        {13.5, 0, 14, 14},
        {2.5, 0, 3, 2},
        {0.125, 2, 0.13, 0.12},
        {0.375, 2, 0.38, 0.38},
        {-0.125, 2, -0.13, -0.12},
        {1.005, 2, 1.0, 1.0},
        {2.675, 2, 2.67, 2.67},  // below the tie in binary
        {1234.5678, 2, 1234.57, 1234.57},
        {-1234.5678, 2, -1234.57, -1234.57},
        {0.0625, 3, 0.063, 0.062},
        {0.5, 0, 1, 0},
        {0.1234565, 6, 0.123456, 0.123456},
        {1.23456, 4, 1.2346, 1.2346},
        {0, 2, 0, 0},
    };
    for (const auto& c : cases) {
        // The comparison allows a few units in the last place, since a result such as 0.13 has no
        // exact binary form.
        EXPECT_DOUBLE_EQ(roundHalfAwayFromZero(c.value, c.decimals), c.away) << c.value << " " << c.decimals;
        EXPECT_DOUBLE_EQ(roundBankers(c.value, c.decimals), c.bankers) << c.value << " " << c.decimals;
    }
}

TEST(Rounding, MoneyTexts)
{
    EXPECT_EQ(F::ROUND_TO_CUSTOM_DECIMALS(12.5, 0), "13");
    EXPECT_EQ(F::ROUND_TO_CUSTOM_DECIMALS(-12.5, 0), "-13");
    EXPECT_EQ(F::ROUND_TO_CUSTOM_DECIMALS(0.125, 2), "0.13");
    // A negative amount that rounds to zero loses its sign.
    EXPECT_EQ(F::ROUND_TO_CUSTOM_DECIMALS(-0.001, 2), "0.00");
    // Decimals are filled up to the number asked for, and no thousands separators are added.
    EXPECT_EQ(F::ROUND_TO_CUSTOM_DECIMALS(1234567.891, 4), "1234567.8910");
    // 10.005 is stored slightly above the tie, unlike 1.005, so it rounds up to 10.01.
    EXPECT_EQ(F::ROUND_TO_2_DECIMALS("10.005"), "10.01");
    EXPECT_EQ(errorOf([] { F::ROUND_TO_2_DECIMALS("10,5"); }),
              QString::fromUtf8("'10,5' no es un valor de punto flotante válido"));
    // These masks end in a point and carry no decimals of their own; the last argument says how
    // many to print.
    EXPECT_EQ(F::FORMAT_STRING_TO_MONEY_FLOAT("###,###,##0.", 1234.5, 2), "1,234.50");
    // The amount may also arrive as text. With # before the point, an amount below one prints no
    // leading zero.
    EXPECT_EQ(F::FORMAT_STRING_TO_MONEY_FLOAT("###,###,###.", "0.004", 2), ".00");
    EXPECT_EQ(F::FORMAT_STRING_TO_MONEY_FLOAT("$###,###,##0.", "-1234567.125", 2), "-$1,234,567.13");
    // The sign tells where the count came from. A mask with its own decimals gives them as a
    // negative number, here -3; a mask without any, with or without a final point, gives back the
    // first argument.
    EXPECT_EQ(F::GET_NUMERO_DECIMALES_FROM_STR_FORMAT(2, "###,##0.000"), -3);
    EXPECT_EQ(F::GET_NUMERO_DECIMALES_FROM_STR_FORMAT(2, "###,##0."), 2);
    EXPECT_EQ(F::GET_NUMERO_DECIMALES_FROM_STR_FORMAT(4, "###"), 4);
    EXPECT_DOUBLE_EQ(F::GET_PORC_DE_CANTIDAD(200, 50), 25);
    // A zero total gives 0 instead of a division by zero.
    EXPECT_DOUBLE_EQ(F::GET_PORC_DE_CANTIDAD(0, 50), 0);
    EXPECT_DOUBLE_EQ(F::GET_CANTIDAD_DE_PORCENTAJE(200, 16), 32);
    EXPECT_EQ(F::refillwithchar("0", 42, 6), "000042");
    // A number already wider than the width is returned whole, never cut.
    EXPECT_EQ(F::refillwithchar("0", 1234567, 6), "1234567");
    // The filler is repeated once for each missing character, whatever its own length: 7 lacks two
    // characters of width 3, so "ab" is added twice and the result is five long.
    EXPECT_EQ(F::refillwithchar("ab", 7, 3), "abab7");
}

// Every display mask the screens, printouts and files use, with the same four values.
TEST(FormatFloat, EveryMask)
{
    // A # prints a digit only when the number has one there, a 0 prints always. So zero is ".00"
    // under "###.00"-like masks, "0.00" under "0.00" and an empty text under "###,###". A comma
    // before the point turns on grouping by thousands wherever it stands, so ",###" and "####,###"
    // group alike. The currency sign is copied, with the minus before it.
    const struct {
        const char* mask;
        const char* zero;
        const char* half;
        const char* amount;
        const char* negative;
    } cases[] = {
        {"###,###,###.00", ".00", ".50", "1,234.50", "-1,234.57"},
        {"###,###.00", ".00", ".50", "1,234.50", "-1,234.57"},
        {"##,###,###.00", ".00", ".50", "1,234.50", "-1,234.57"},
        {"#,###,###.00", ".00", ".50", "1,234.50", "-1,234.57"},
        {"####,###,###.00", ".00", ".50", "1,234.50", "-1,234.57"},
        {",###,###,###,###.00", ".00", ".50", "1,234.50", "-1,234.57"},
        {"###,###,###.0", ".0", ".5", "1,234.5", "-1,234.6"},
        {"###,###.0", ".0", ".5", "1,234.5", "-1,234.6"},
        {"###.0", ".0", ".5", "1234.5", "-1234.6"},
        {"###,###,###.000", ".000", ".500", "1,234.500", "-1,234.567"},
        {"###,###,##0.", "0", "1", "1,235", "-1,235"},
        {"###,###,##0.00", "0.00", "0.50", "1,234.50", "-1,234.57"},
        {"###,###,##0.000", "0.000", "0.500", "1,234.500", "-1,234.567"},
        {"#,##0.00", "0.00", "0.50", "1,234.50", "-1,234.57"},
        {"##########0.000000", "0.000000", "0.500000", "1234.500000", "-1234.567000"},
        {"#######0.000000", "0.000000", "0.500000", "1234.500000", "-1234.567000"},
        {"0.000000", "0.000000", "0.500000", "1234.500000", "-1234.567000"},
        {"##########0.00", "0.00", "0.50", "1234.50", "-1234.57"},
        {"##########0.", "0", "1", "1235", "-1235"},
        {"############0.", "0", "1", "1235", "-1235"},
        {"##############0", "0", "1", "1235", "-1235"},
        {"0.00", "0.00", "0.50", "1234.50", "-1234.57"},
        {"0.0", "0.0", "0.5", "1234.5", "-1234.6"},
        {"00.0", "00.0", "00.5", "1234.5", "-1234.6"},
        {"0", "0", "1", "1235", "-1235"},
        {"000", "000", "001", "1235", "-1235"},
        {"########.##", "", ".5", "1234.5", "-1234.57"},
        {"###.##", "", ".5", "1234.5", "-1234.57"},
        {"###,###", "", "1", "1,235", "-1,235"},
        {"0000000000.######", "0000000000", "0000000000.5", "0000001234.5", "-0000001234.567"},
        {"0000000000.000000", "0000000000.000000", "0000000000.500000", "0000001234.500000", "-0000001234.567000"},
        {"$###,###,###.00", "$.00", "$.50", "$1,234.50", "-$1,234.57"},
        {"$###,###.0", "$.0", "$.5", "$1,234.5", "-$1,234.6"},
    };
    // 0.5 and 1234.5 are ties for the masks without decimals and round away from zero, to 1 and
    // 1235. -1234.567 shows rounding at one, two and three decimals, and that # decimals drop
    // trailing zeros.
    for (const auto& c : cases) {
        EXPECT_EQ(formatFloat(c.mask, 0), c.zero) << c.mask;
        EXPECT_EQ(formatFloat(c.mask, 0.5), c.half) << c.mask;
        EXPECT_EQ(formatFloat(c.mask, 1234.5), c.amount) << c.mask;
        EXPECT_EQ(formatFloat(c.mask, -1234.567), c.negative) << c.mask;
    }
}

TEST(FormatFloat, RoundingCarryAndSign)
{
    EXPECT_EQ(formatFloat("0.00", 0.125), "0.13");   // a binary tie rounds away from zero
    EXPECT_EQ(formatFloat("0.00", 1.005), "1.00");   // 1.00499999... in binary
    EXPECT_EQ(formatFloat("0.00", -0.001), "0.00");  // no "-0.00"
    EXPECT_EQ(formatFloat("0", -0.4), "0");
    // The rounding carry runs through all the digits and adds one: 999999.999 becomes 1000000.00,
    // so the separators must be placed after rounding.
    EXPECT_EQ(formatFloat("#,##0.00", 999999.999), "1,000,000.00");
    EXPECT_EQ(formatFloat("###,###,###.00", 1234567890.125), "1,234,567,890.13");
    EXPECT_EQ(formatFloat("0.######", 0.1), "0.1");
    EXPECT_EQ(formatFloat("0.00", 1e-9), "0.00");
    // A large value is written out in digits, not with an exponent.
    EXPECT_EQ(formatFloat("#,##0", 1e15), "1,000,000,000,000,000");
}

TEST(Conversions, NumbersTextsAndBooleans)
{
    // Numbers are written with at most 15 significant digits, so 1/3 ends after fifteen threes and
    // 123456789012345678 becomes 1.23456789012346E17. The exponent has no plus sign and no leading
    // zeros.
    const struct {
        double value;
        const char* text;
    } floats[] = {
        {0, "0"},
        {0.1, "0.1"},
        {1234.5, "1234.5"},
        {-2.5, "-2.5"},
        {1.0 / 3, "0.333333333333333"},
        {1e20, "1E20"},
        {1.5e-7, "1.5E-7"},
        {123456789012345678.0, "1.23456789012346E17"},
        {100, "100"},
        {0.000123, "0.000123"},
        {2.0 / 3 * 1000, "666.666666666667"},
    };
    for (const auto& c : floats)
        EXPECT_EQ(TCONVERS_::FLOATTOSTR_(c.value), c.text) << c.text;

    EXPECT_EQ(TCONVERS_::STRTOINT_("12"), 12);
    EXPECT_EQ(TCONVERS_::STRTOINT_("-12"), -12);
    // Text that is not exactly one integer in range gives 0 without raising, so a caller cannot
    // tell it from a real "0". Surrounding blanks already make it invalid, and 99999999999 does
    // not fit an int.
    for (const char* bad : {" 12", "12 ", "1.5", "abc", "", "99999999999"})
        EXPECT_EQ(TCONVERS_::STRTOINT_(bad), 0) << bad;
    EXPECT_DOUBLE_EQ(TCONVERS_::STRTOFLOAT_("1.5"), 1.5);
    EXPECT_DOUBLE_EQ(TCONVERS_::STRTOFLOAT_("-.5"), -0.5);
    EXPECT_DOUBLE_EQ(TCONVERS_::STRTOFLOAT_("1e3"), 1000);
    // The point is the only decimal separator here. The words "nan" and "inf" also give 0,
    // although common number parsers accept them.
    for (const char* bad : {"1,5", "abc", "", " 1.5", "1.5.2", "nan", "inf"})
        EXPECT_DOUBLE_EQ(TCONVERS_::STRTOFLOAT_(bad), 0) << bad;
    // Unlike STRTOFLOAT_, this one accepts the commas of a formatted amount.
    EXPECT_DOUBLE_EQ(TCONVERS_::unformatfloat("1,234,567.50"), 1234567.5);
    EXPECT_DOUBLE_EQ(TCONVERS_::unformatfloat("x"), 0);
    EXPECT_EQ(TCONVERS_::INTTTOSTR_(-7), "-7");
    EXPECT_TRUE(TCONVERS_::INTTOBOOLEAN_(1));
    // Only 1 counts as true; other nonzero numbers do not follow the C rule.
    EXPECT_FALSE(TCONVERS_::INTTOBOOLEAN_(2));
    EXPECT_EQ(TCONVERS_::BOOLEANTOINT_(true), 1);

    // Blanks around the word and its case are ignored, but the word must match whole: "1" is true
    // and "10" is not. The accented "sí" is false, as are the unknown word and the empty text.
    const struct {
        const char* text;
        bool value;
    } booleans[] = {
        {" s ", true}, {"S", true},   {"1", true},    {"y", true},   {"si", true}, {"Si", true},
        {"SI", true},  {"yes", true}, {"True", true}, {"NO", false}, {"", false},  {"n", false},
        {"0", false},  {"10", false}, {"sí", false},  {"x", false},
    };
    for (const auto& c : booleans)
        EXPECT_EQ(TCONVERS_::CHARTOBOOLEAN(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(Conversions, FixedStampsReadAsTheGeneralReaders)
{
    // A stamp written with every digit reads as the general readers read it; any other text is
    // left to them.
    for (const char* text : {"05/03/2024 10:00:00.123", "31/12/2026 23:59:59.999", "05/03/2024 10:00:00",
                             "29/02/2024 00:00:00"})
        EXPECT_EQ(sysfmt::fixedDateTime(QString(text)),
                  QDateTime::fromString(text, strlen(text) == 19 ? "dd/MM/yyyy hh:mm:ss" : "dd/MM/yyyy hh:mm:ss.zzz"))
            << text;
    // The strict reader and the general one agree on the day coming first: both give 5 March.
    EXPECT_EQ(sysfmt::fixedDateTime(QStringLiteral("05/03/2024 10:00:07")), sysfmt::toDateTime("5/3/2024 10:00:07"));
    // No value means that the text is not in the fixed form, and the caller can still try a
    // general reader. The cases are an impossible date, hour 24, a one-digit day, other
    // separators, two-digit milliseconds, a comma before them, a date without time and no text.
    for (const char* other : {"29/02/2023 10:00:00", "05/03/2024 24:00:00", "5/03/2024 10:00:00", "05-03-2024 10:00:00",
                              "05/03/2024 10:00:00.12", "05/03/2024 10:00:00,123", "05/03/2024", ""})
        EXPECT_EQ(sysfmt::fixedDateTime(QString(other)), std::nullopt) << other;
}

TEST(Conversions, Dates)
{
    EXPECT_EQ(TCONVERS_::STRTODATETIME_("09/05/2024 14:03:07"), QDateTime(QDate(2024, 5, 9), QTime(14, 3, 7)));
    EXPECT_EQ(TCONVERS_::STRTODATETIME_("9/5/2024"), QDateTime(QDate(2024, 5, 9), QTime(0, 0)));
    // A text this reader cannot use gives the current time instead of an error. The exact moment
    // is unknown, so the result is checked against a window with a second of slack on each side.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const QDateTime fallback = TCONVERS_::STRTODATETIME_("2024-05-09");
    EXPECT_TRUE(fallback >= before && fallback <= QDateTime::currentDateTime().addSecs(1));

    EXPECT_EQ(TCONVERS_::STRTODATETIME_conformato_("2024-05-09"), QDateTime(QDate(2024, 5, 9), QTime(0, 0)));
    // The mask passed here does not change the reading: the text is still taken year first.
    // Seconds may be absent, and so may the whole time.
    EXPECT_EQ(TCONVERS_::STRTODATETIME_conformato_("2024-05-09 14:03", "dd/mm/yyyy"),
              QDateTime(QDate(2024, 5, 9), QTime(14, 3)));
    EXPECT_EQ(TCONVERS_::STRTODATETIME_conformato_("2024-05-09 14:03:07"),
              QDateTime(QDate(2024, 5, 9), QTime(14, 3, 7)));
    // In contrast to STRTODATETIME_, bad input raises and the message quotes it. A day-first date,
    // 30 February, a T between date and time and an empty text are all refused.
    for (const char* bad : {"09/05/2024", "2024-02-30", "2024-05-09T14:03:07", ""})
        EXPECT_EQ(errorOf([&] { TCONVERS_::STRTODATETIME_conformato_(bad); }),
                  QString::fromUtf8("'%1' no es una fecha y hora válida").arg(bad))
            << bad;
}

TEST(Conversions, WordWrapOfSealsAndChains)
{
    // 25 characters without a blank to break at are cut at the width, into 10, 10 and 5.
    const QString seal = QString(10, u'A') + QString(10, u'B') + QString(5, u'C');
    EXPECT_EQ(TCONVERS_::WORD_WRAP(seal, " ", 10, 0), "AAAAAAAAAA\r\nBBBBBBBBBB\r\nCCCCC");
    // A text that fills its last line exactly gets no empty line after it.
    EXPECT_EQ(TCONVERS_::WORD_WRAP(QString(20, u'x'), " ", 10, 99), "xxxxxxxxxx\r\nxxxxxxxxxx");
    EXPECT_EQ(TCONVERS_::WORD_WRAP("abc", " ", 10, 0), "abc");
    EXPECT_EQ(TCONVERS_::WORD_WRAP("", " ", 10, 0), "");
    // A realistic seal: lines of the width, nothing added.
    const QString longSeal = QString("Qm9ndXMrc2VsbG8vZGlnaXRhbD09").repeated(12);
    const QStringList lines = TCONVERS_::WORD_WRAP(longSeal, " ", 130, 0).split("\r\n");
    // Joining the lines without a separator must give the original back, so wrapping can neither
    // drop nor add a character.
    EXPECT_EQ(lines.join(QString()), longSeal);
    for (const QString& line : lines)
        EXPECT_LE(line.size(), 130);

    // The stamp's chain: the fields a line would cut start the next one; the seal is cut.
    const QString chain = "||1.1|AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE|2026-05-04T12:31:00|" + longSeal.left(100)
                          + "|30001000000500003456||";
    // The first line stops at 43 characters, since the 20 of the date field would pass 50. The
    // date then opens the second line and leaves room for 30 characters of the seal, which is
    // longer than a whole line and so is cut instead of moved.
    const QStringList chainLines = TCONVERS_::WORD_WRAP(chain, " ", 50, 0).split("\r\n");
    EXPECT_EQ(chainLines.join(QString()), chain);
    EXPECT_EQ(chainLines.value(0), "||1.1|AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE|");
    EXPECT_TRUE(chainLines.value(1).startsWith("2026-05-04T12:31:00|" + longSeal.left(30)))
        << chainLines.value(1).toStdString();
    EXPECT_EQ(chainLines.value(1).size(), 50);
    for (const QString& line : chainLines)
        EXPECT_LE(line.size(), 50) << line.toStdString();
    EXPECT_TRUE(chainLines.last().endsWith("|30001000000500003456||")) << chainLines.last().toStdString();
}

TEST(QrCards, AccessCardRoundTripAndFailures)
{
    // The password is enciphered on its own, and the card enciphers it again together with the
    // login. Reading the card has to undo both layers: the body gives LOGINU and PASSU, then the
    // PASSU value gives the clear password.
    const QString storedPass = TENCRYP_DECRYPT::Cifrar("clave secreta", CLAVE_CIFRADO);
    const QString card = F::getCadAccesUserToQR("ADMIN", storedPass);
    EXPECT_TRUE(card.startsWith("ACCESFROMQR="));
    EXPECT_EQ(TENCRYP_DECRYPT::Descifrar(card.mid(12), CLAVE_CIFRADO), "LOGINU=ADMIN|PASSU=" + storedPass);

    QString login = "previo", pass = "previo";
    F::getSplitCadfromQR(card, login, pass);
    EXPECT_EQ(login, "ADMIN");
    EXPECT_EQ(pass, "clave secreta");

    // The login is emptied in every failed case, even when the card held a readable one. The
    // password tells the failures apart: it stays untouched when the card has no body, another
    // prefix or no PASSU=, and becomes an error text when something cannot be deciphered, be it
    // the body or the inner password "@@".
    const struct {
        QString card;
        QString login;
        QString pass;
    } cases[] = {
        {"ACCESFROMQR=", "", "sin tocar"},  // 12 characters only
        {"OTROPREFIJO=" + card.mid(12), "", "sin tocar"},
        {"ACCESFROMQR=" + TENCRYP_DECRYPT::Cifrar("LOGINU=X|", CLAVE_CIFRADO), "", "sin tocar"},  // no PASSU=
        {"ACCESFROMQR=no es base64 ", "", "Error desde el acceso QR"},
        {"ACCESFROMQR=QUJD", "", "Error desde el acceso QR"},  // too short to decipher
        {"ACCESFROMQR=" + TENCRYP_DECRYPT::Cifrar("LOGINU=X|PASSU=@@", CLAVE_CIFRADO), "", "Error desde el acceso QR"},
    };
    for (const auto& c : cases) {
        QString l = "previo", p = "sin tocar";
        F::getSplitCadfromQR(c.card, l, p);
        EXPECT_EQ(l, c.login) << c.card.toStdString();
        EXPECT_EQ(p, c.pass) << c.card.toStdString();
    }

    EXPECT_TRUE(F::validatePrefixFromQR("ACCESFROMQR=x"));
    // The prefix must match in case as well.
    EXPECT_FALSE(F::validatePrefixFromQR("accesfromqr=x"));

    const QString allow = F::getCadAllowDelProdToQR("4711");
    EXPECT_EQ(TENCRYP_DECRYPT::Descifrar(F::splitCodeEncryp(allow), CLAVE_CIFRADO), "4711");
    // Enciphered text without the expected prefix yields an empty string instead of an error.
    EXPECT_EQ(F::splitCodeEncryp(TENCRYP_DECRYPT::Cifrar("otra cosa", CLAVE_CIFRADO)), "");
}

TEST(ListsAndText, SplitLookupsAndMarkers)
{
    // An empty text has no parts, while a comma at either end makes an empty part, so "a," gives
    // two. Blanks are kept. Inside quotes a comma does not split, and a doubled quote stands for
    // one.
    const struct {
        const char* text;
        QStringList parts;
    } splits[] = {
        {"a,b", {"a", "b"}},
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a", ""}},
        {",12.50", {"", "12.50"}},
        {"", {}},
        {"a b, c", {"a b", " c"}},
        {"\"x,y\",z", {"x,y", "z"}},
        {"\"di \"\"hola\"\"\",1", {"di \"hola\"", "1"}},
    };
    for (const auto& c : splits) {
        // The list starts with a leftover entry, so Split must replace its content; this matters
        // most for the empty text, where nothing would overwrite it.
        QStringList parts{"basura"};
        F::Split(u',', c.text, parts);
        EXPECT_EQ(parts, c.parts) << c.text;
    }

    // The three lists run in parallel: an entry's position links its key, its text and the joined
    // form.
    TLIST_DATOS_CVE list;
    list.LIST_CVE = {"1", "20"};
    list.LIST_DATO = {"Efectivo", "Tarjeta"};
    list.LISTA_S = {"1=Efectivo", "20=Tarjeta"};
    // The search ignores case and returns the key at the position of the text found: "tarjeta" is
    // at position 1, so the key is "20".
    EXPECT_EQ(F::GET_IDVALUE_OF_STR_LIST_FROM_STRING("tarjeta", "Tipo", list), "20");
    EXPECT_EQ(errorOf([&] { F::GET_IDVALUE_OF_STR_LIST_FROM_STRING("Vales", "Tipo", list); }),
              "No existeTipo seleccionado");
    EXPECT_EQ(F::GET_INDEX_OF_STR_LIST_FROM_CAD_VALUE("TARJETA", list.LIST_DATO), 1);
    // This lookup reports a missing text as -1, where the one above raises.
    EXPECT_EQ(F::GET_INDEX_OF_STR_LIST_FROM_CAD_VALUE("Vales", list.LIST_DATO), -1);

    EXPECT_EQ(F::ESCAPARCADEMA("di \"hola\""), "di \"\"hola\"\"");
    const QString xml = "<a><Complemento><x/></Complemento><Complemento/></a>";
    // The result includes both markers. If either one is missing, the result is empty.
    EXPECT_EQ(F::get_substring("<Complemento>", "</Complemento>", xml), "<Complemento><x/></Complemento>");
    EXPECT_EQ(F::get_substring("<No>", "</Complemento>", xml), "");
    EXPECT_EQ(F::get_substring("<x/>", "<y/>", xml), "");
    // The new text goes right after the marker, followed by a blank that is part of the expected
    // result. A missing marker raises, so a caller cannot mistake unchanged XML for a completed
    // insertion.
    EXPECT_EQ(F::insert_substr("<Complemento>", "<pago/>", "<c><Complemento></Complemento></c>"),
              "<c><Complemento><pago/> </Complemento></c>");
    EXPECT_EQ(errorOf([] { F::insert_substr("</cfdi:Complemento>", "<pago/>", "<c/>"); }),
              QString::fromUtf8("No se encontró </cfdi:Complemento>"));
}

TEST(SystemUtilities, SeedProcessesVersionAndCfdiNames)
{
    // The seed is random, so only its range can be checked, over fifty draws. Up to 59 may be
    // added to a draw below 1000, which makes 1058 the highest value allowed.
    for (int i = 0; i < 50; ++i) {
        const int seed = F::generarSemillaint(1000);
        EXPECT_GE(seed, 0);
        EXPECT_LE(seed, 999 + 59);
    }
    // The test program looks for itself, in capitals to show that case is ignored. More than one
    // copy may be running, hence at least 1.
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    EXPECT_GE(F::isprocessrunningCount(self.toUpper()), 1);
    EXPECT_EQ(F::isprocessrunningCount("no_existe_este_programa.exe"), 0);
    EXPECT_EQ(F::VersionExe("/no/existe/programa"), "");

    // The type chooses the prefix, and a type without one, such as 2 here, starts with the series.
    // Series and alias are trimmed, and a blank alias disappears along with its underscore. In
    // "NC_NC_7" the first NC comes from the type and the second from the series.
    const struct {
        int td;
        int folio;
        const char* serie;
        const char* alias;
        const char* name;
    } names[] = {
        {1, 125, "A", "MOSTRADOR", "FAC_A_125_MOSTRADOR"},
        {3, 7, " NC ", "", "NC_NC_7"},
        {10, 8, "P", "   ", "PAGO_PAR_P_8"},
        {6, 9, "T", " RUTA ", "TRASLADO_T_9_RUTA"},
        {2, 10, "X", "", "X_10"},
    };
    for (const auto& n : names)
        EXPECT_EQ(F::get_name_file_cfdi(n.td, n.folio, n.serie, n.alias), n.name);
}

TEST(AmountInWords, TheCentsOfAnAmountInTheMillionsAreItsOwn)
{
    // 1234567.89 is 1234567.8899999999 in binary: the words take the cents of the amount itself.
    EXPECT_TRUE(TDMod::cantidad_letra(1234567.89).endsWith("89/100 M.N.)"))
        << TDMod::cantidad_letra(1234567.89).toStdString();
    // Cents below ten keep their leading zero.
    EXPECT_TRUE(TDMod::cantidad_letra(2345678.01).endsWith("01/100 M.N.)"));
    EXPECT_TRUE(TDMod::cantidad_letra(0.5).endsWith("50/100 M.N.)"));

    // Totals summed from lines carry binary noise below the cent they print as.
    const struct {
        double total;
        const char* cents;
    } sums[] = {{0.7 + 0.1, "80/100 M.N.)"},
                {0.3 - 0.1, "20/100 M.N.)"},
                {1.74 + 2.11, "85/100 M.N.)"},
                {0.1 + 0.2 - 0.3, "00/100 M.N.)"},
                {12.345, "34/100 M.N.)"}};
    // 0.7 + 0.1 is stored as 0.7999999999999999 and must still read 80, not 79; 0.1 + 0.2 - 0.3
    // leaves a tiny remainder that must read 00. A real third decimal is still cut, so 12.345
    // gives 34. Noise has to be removed without rounding the amount to the cent.
    for (const auto& s : sums)
        EXPECT_TRUE(TDMod::cantidad_letra(s.total).endsWith(s.cents)) << TDMod::cantidad_letra(s.total).toStdString();
}
