/*
 * Checks how lines of settings become a dictionary and how its values are converted, required and
 * written. Each case loads its lines, runs its function on the resulting map and compares the text
 * it returns. An AppError from loading or from the function is turned into text as well, so
 * failures are compared like results. A second test covers dictionaries of variants, where a null
 * value is possible.
 */
#include "core/base/TFFunctions.h"
#include "core/base/TMANAGER_LIST.h"
#include "platform/base/AppError.h"
#include <functional>
#include <gtest/gtest.h>

namespace {

using M = TMANAGER_LIST;

struct Case {
    const char* what;
    QStringList lines;                        // the settings file
    // Takes the map by reference because some cases write to it before showing it.
    std::function<QString(TMapString&)> run;  // what the caller does with it
    QString expected;                         // its result, or "ERROR:" + message
};

// The brackets make blanks and empty values visible. Pairs come out in key order, with upper case
// before lower case.
QString all(const TMapString& m)
{
    QStringList pairs;
    for (auto it = m.cbegin(); it != m.cend(); ++it)
        pairs << it.key() + "=[" + it.value() + "]";
    return pairs.join(u' ');
}

QString yesNo(bool b) { return b ? "true" : "false"; }

}  // namespace

TEST(Settings, ParseReadAndWrite)
{
    const QStringList flags = {"S|S|",     "s|s|",   "Y|Y|",       "y|y|", "UNO|1|", "PAD| 1 |",
                               "yes|yes|", "SI|SI|", "TRUE|TRUE|", "N|N|", "CERO|0|"};
    // A value counts only when a second bar closes it, so "C|2" and "D" are ignored. "B||" adds no
    // key either, while "F|||" adds one with an empty value. Keys differ by case, so K and k can
    // stand together.
    const Case cases[] = {
        {"bars decide", {"A|1|", "B||", "C|2", "D"}, [](TMapString& m) { return all(m); }, "A=[1]"},
        {"blanks kept, rest ignored",
         {"NUM_PROD| 7 |", "K|v|comentario|x", "k|minúscula|"},
         [](TMapString& m) { return all(m); },
         "K=[v] NUM_PROD=[ 7 ] k=[minúscula]"},
        {"value empty between bars",
         {"F|||"},
         [](TMapString& m) { return all(m) + " " + yesNo(M::isEmptyMapa(m)); },
         "F=[] true"},
        {"empty file", {}, [](TMapString& m) { return all(m) + yesNo(M::isEmptyMapa(m)); }, "true"},
        {"duplicate key",
         {"A|1|", "A|2|"},
         [](TMapString& m) { return all(m); },
         "ERROR:La lista no permite duplicados: A"},
        {"int",
         {"N|500|", "P| 7 |", "X|7a|"},
         [](TMapString& m) {
             // Blanks around the number or a letter after it give 0 instead of an error, the same
             // as an absent key.
             return QStringList{
                 QString::number(M::FIND_IN_LIST_TO_INT(m, "N", true)), QString::number(M::FIND_IN_LIST_TO_INT(m, "P")),
                 QString::number(M::FIND_IN_LIST_TO_INT(m, "X")), QString::number(M::FIND_IN_LIST_TO_INT(m, "AUSENTE"))}
                 .join(u',');
         },
         "500,0,0,0"},
        {"float",
         {"A|2.5|", "B|2,5|", "C| 2.5|", "D|-1e3|"},
         [](TMapString& m) {
             // Only the dot works as decimal separator: "2,5" gives 0, and so does a leading
             // blank. An exponent is accepted.
             return QStringList{
                 QString::number(M::FIND_IN_LIST_TO_FLOAT(m, "A")), QString::number(M::FIND_IN_LIST_TO_FLOAT(m, "B")),
                 QString::number(M::FIND_IN_LIST_TO_FLOAT(m, "C")), QString::number(M::FIND_IN_LIST_TO_FLOAT(m, "D"))}
                 .join(u',');
         },
         "2.5,0,0,-1000"},
        {"booleans", flags,
         [](TMapString& m) {
             QString r;
             // The result has one digit per key in this order. Single letters S and Y in either
             // case and 1 are true, even with blanks around the 1, but whole words such as SI or
             // TRUE are false.
             for (const char* k : {"S", "s", "Y", "y", "UNO", "PAD", "yes", "SI", "TRUE", "N", "CERO", "AUSENTE"})
                 r += M::FIND_IN_LIST_TO_BOOLEAN(m, k) ? '1' : '0';
             return r;
         },
         "111111000000"},
        {"date-time",
         {"D| 09/05/2024 14:03:07 |", "E|9/5/2024|"},
         [](TMapString& m) {
             // The day comes before the month, blanks around the value are ignored, and a missing
             // time means midnight.
             return M::FIND_IN_LIST_TO_DATETIME(m, "D").toString(Qt::ISODate) + " "
                    + M::FIND_IN_LIST_TO_DATETIME(m, "E").toString(Qt::ISODate);
         },
         "2024-05-09T14:03:07 2024-05-09T00:00:00"},
        {"date-time not converting",
         {"D|31/02/2024|"},
         [](TMapString& m) { return M::FIND_IN_LIST_TO_DATETIME(m, "D").toString(); },
         "ERROR:Error CONVERSION FECHA 31/02/2024"},
        {"required absent",
         {"A|1|"},
         [](TMapString& m) { return M::FIND_IN_LIST(m, "SERVERDB", true); },
         "ERROR:NO SE ENCONTRO PARAMETRO DEL SISTEMA:SERVERDB"},
        {"required empty",
         {"SERVERDB|||"},
         [](TMapString& m) { return M::FIND_IN_LIST(m, "SERVERDB", true); },
         "ERROR:NO SE ENCONTRO PARAMETRO DEL SISTEMA:SERVERDB"},
        {"required checked before converting",
         {},
         [](TMapString& m) { return QString::number(M::FIND_IN_LIST_TO_INT(m, "NUM_PROD", true)); },
         "ERROR:NO SE ENCONTRO PARAMETRO DEL SISTEMA:NUM_PROD"},
        {"accumulator",
         {},
         [](TMapString& m) {
             // An absent key starts from zero, so two additions of 1.5 give 3. The total is stored
             // with six decimals, and 0.0000004 is lost as 0.000000.
             M::FIND_IN_LIST_AND_ADD_VALUE(m, "T", "1.5");
             M::FIND_IN_LIST_AND_ADD_VALUE(m, "T", "1.5");
             M::FIND_IN_LIST_AND_ADD_VALUE(m, "U", "0.0000004");
             return all(m);
         },
         "T=[3.000000] U=[0.000000]"},
        {"writers",
         {"A|1|"},
         [](TMapString& m) {
             // By default an existing value is replaced. The false passed for B forbids that, but
             // B is new, so it is added.
             M::SET_VALUE_STRING(m, "A", "2");
             M::SET_VALUE_INT(m, "B", -42, false);
             M::SET_VALUE_DATETIME(m, "C", QDateTime(QDate(2024, 5, 9), QTime(7, 3, 0)));
             return all(m) + " " + M::FIND_IN_LIST_TO_DATETIME(m, "C").toString(Qt::ISODate);
         },
         "A=[2] B=[-42] C=[09/05/2024 07:03:00] 2024-05-09T07:03:00"},
        {"write refusing an existing key",
         {"A|1|"},
         [](TMapString& m) {
             M::SET_VALUE_STRING(m, "A", "2", false);
             return all(m);
         },
         "ERROR:La lista no permite duplicados: A"},
        {"invalid date-time written",
         {},
         [](TMapString& m) {
             M::SET_VALUE_DATETIME(m, "C", QDateTime());
             return all(m);
         },
         "ERROR:Error CONVERSION DE DATO "},
    };
    for (const Case& c : cases) {
        QString got;
        try {
            // Loading happens inside the try because a repeated key already throws here.
            TMapString m = TFFunctions::load_params(c.lines);
            got = c.run(m);
        } catch (const AppError& e) {
            got = "ERROR:" + e.message();
        }
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

TEST(Settings, VariantDictionaries)
{
    const TMapVariant row = {{"NOMBRE", "ACME"}, {"NULO", QVariant()}, {"NUM", 5}, {"VACIO", ""}};
    EXPECT_EQ(M::FIND_IN_LISTVARIANT_TO_STRING(row, "NOMBRE"), "ACME");
    EXPECT_EQ(M::FIND_IN_LISTVARIANT_TO_STRING(row, "NUM"), "5");
    EXPECT_EQ(M::FIND_IN_LISTVARIANT_TO_STRING(row, "NULO"), "");
    EXPECT_EQ(M::FIND_IN_LISTVARIANT_TO_STRING(row, "AUSENTE"), "");
    // A required variant may be an empty string, unlike a required text setting, which is refused
    // when empty. Null and absent are refused with the same message.
    EXPECT_EQ(M::FIND_IN_LISTVARIANT(row, "VACIO", true), QVariant(""));
    for (const char* key : {"NULO", "AUSENTE"}) {
        try {
            M::FIND_IN_LISTVARIANT(row, key, true);
            // Reached only if the lookup did not throw, which would otherwise pass unnoticed.
            ADD_FAILURE() << key;
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), QString("NO SE ENCONTRO PARAMETRO DEL SISTEMA:") + key);
        }
    }
    EXPECT_FALSE(M::isEmptyMapa(row));
    // A dictionary counts as empty when its values are all null or blank, even though it has keys.
    EXPECT_TRUE(M::isEmptyMapa(TMapVariant{{"A", QVariant()}, {"B", ""}}));
}
