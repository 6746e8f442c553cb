#include "cfdi/data/TFAC_ELECDAO.h"
#include "cfdi/data/TUTILS_CFDI.h"
#include "support/PrintTo.h"
#include "support/TestErrors.h"
#include <gtest/gtest.h>

namespace {

TDATOS field(const QString& kind, const QString& format = QString(), int tamMin = 0, int tamMax = 0)
{
    TDATOS d;
    d.NOM_CAMPO = "PRECIO";
    d.ALIAS_CAMPO = "VALOR_UNI";
    d.NUM_CAMPO = 35;
    d.TIPO = kind;
    d.FORMATO = format;
    d.TAM_MIN = tamMin;
    d.TAM_MAX = tamMax;
    return d;
}

// The value as the fill checks it and as the final conversion writes it.
QString finalValue(TDATOS d, const QString& value)
{
    d.VALOR << TFAC_ELECDAO::VALIDAR_DATO(d, value);
    TUTILS_CFDI::GET_VAL_DATO(d);
    return d.VALOR_FINAL.value(0);
}

}  // namespace

TEST(LayoutFieldValues, EmptyValuesTakeTheDefaultOrFailWhenRequired)
{
    TDATOS d = field("N");
    d.REQUERIDO = true;
    d.VALOR_DEF = "   ";
    EXPECT_EQ(errorOf([&] { TFAC_ELECDAO::VALIDAR_DATO(d, "  "); }), "ERROR NO DEBE SER VACIO CAMPO:PRECIO NO:35");
    // A default is taken as it is, without the kind's or the length's checks.
    d.VALOR_DEF = "N/A";
    d.TAM_MAX = 1;
    EXPECT_EQ(TFAC_ELECDAO::VALIDAR_DATO(d, ""), "N/A");
    d.REQUERIDO = false;
    d.VALOR_DEF.clear();
    EXPECT_EQ(TFAC_ELECDAO::VALIDAR_DATO(d, " "), "");
}

TEST(LayoutFieldValues, KindsCheckAndWriteTheirValues)
{
    struct Case {
        TDATOS field;
        QString value;
        QString expected;
    } cases[] = {
        {field("N", "3"), "2.5", "2.500"},
        {field("N"), "2.5", "2.50"},
        {field("N", "0"), "2.5", "3"},
        {field("N", "2"), "0.125", "0.13"},  // half away from zero
        {field("N"), "0.125", "0.12"},       // half to even
        {field("F"), "16", "16.000000"},
        {field("F"), " -0.5 ", "-0.500000"},
        {field("L"), "1.5", "1.5000"},
        {field("I"), "007", "7"},
        {field("D"), "4/5/2026 12:30:00", "2026-05-04T12:30:00"},
        {field("S"), "  A|B\nC   D ", "AB C D"},
        {field("X"), "uno\tdos", "uno dos"},
        {field("R", "", 2, 3), "ABC", "ABC"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(finalValue(c.field, c.value), c.expected)
            << c.field.TIPO.toStdString() << " " << c.value.toStdString();
}

TEST(LayoutFieldValues, ValuesThatDoNotFitTheirFieldAreRefused)
{
    const QString tail = " CAMPO:PRECIO NO:35 VALOR:";
    EXPECT_EQ(errorOf([] { TFAC_ELECDAO::VALIDAR_DATO(field("R"), "ABC"); }),
              "CONVERS:CONVERS TAM INVALIDO :" + tail + "ABC" + tail + "ABC");
    EXPECT_EQ(errorOf([] { TFAC_ELECDAO::VALIDAR_DATO(field("I"), "12a"); }),
              "CONVERS:'12a' no es un valor entero válido" + tail + "12a");
    EXPECT_EQ(errorOf([] { TFAC_ELECDAO::VALIDAR_DATO(field("F"), "1,5"); }),
              "CONVERS:'1,5' no es un valor de punto flotante válido" + tail + "1,5");
    EXPECT_EQ(errorOf([] { TFAC_ELECDAO::VALIDAR_DATO(field("D"), "2026-05-04"); }),
              "CONVERS:'2026-05-04' no es una fecha y hora válida" + tail + "2026-05-04");
    EXPECT_EQ(errorOf([] { TFAC_ELECDAO::VALIDAR_DATO(field("S", "", 4), "ABC"); }),
              "TAM MINIMO INVALIDO:" + tail + "ABC");
    EXPECT_EQ(errorOf([] { TFAC_ELECDAO::VALIDAR_DATO(field("F", "", 0, 8), "16"); }),
              "TAM MAX INVALIDO :" + tail + "16");

    TDATOS unconverted = field("F");
    unconverted.VALOR << "N/A";
    EXPECT_EQ(errorOf([&] { TUTILS_CFDI::GET_VAL_DATO(unconverted); }), "ERROR: AL VALIDAR VALOR_UNI: N/A");
    TDATOS badFormat = field("N", "MND");
    badFormat.VALOR << "2.5";
    EXPECT_EQ(errorOf([&] { TUTILS_CFDI::GET_VAL_DATO(badFormat); }), "ERROR: AL VALIDAR 2.5");
}

TEST(LayoutFieldValues, ALookupByAliasGivesAmountsInTheCurrencysDecimals)
{
    TDATOS total = field("S", "MND");
    total.ALIAS_CAMPO = "TOTAL";
    total.CAD_OR = true;
    total.VALOR_FINAL = {"1160.5", " ", "1000.125"};
    TDATOS other = total;
    other.VALOR_FINAL = {"1"};
    TLIST_DATOS list = {total, other};

    TRESUL result = TUTILS_CFDI::GET_VAL(list, "TOTAL");
    EXPECT_EQ(result.VALOR_F, QStringList({"1160.50", "", "1000.13"}));
    EXPECT_TRUE(result.IN_CAD_OR);
    list[0].DECIMALES_MONEDA = 0;
    EXPECT_EQ(TUTILS_CFDI::GET_VAL(list, "TOTAL").VALOR_F.value(0), "1161");

    result = TUTILS_CFDI::GET_VAL(list, "SUBTOTAL");
    EXPECT_TRUE(result.VALOR_F.isEmpty());
    EXPECT_FALSE(result.IN_CAD_OR);
}

TEST(LayoutFieldValues, TextsAreCleanedAndKeepEveryCharacter)
{
    EXPECT_EQ(TUTILS_CFDI::ValidaCampo("  A|B\nC   D "), "AB C D");
    EXPECT_EQ(TUTILS_CFDI::ValidaCampo("Ñandú Łódź 王"), "Ñandú Łódź 王");
    EXPECT_EQ(TUTILS_CFDI::ValidaCampo("\r\n|\t"), "");
    EXPECT_EQ(TUTILS_CFDI::FechaHora(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))), "2026-01-02T03:04:05");
    EXPECT_EQ(TUTILS_CFDI::FechaHoraSEPARATE(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)),
                                             QDateTime(QDate(1999, 9, 9), QTime(22, 15, 0))),
              "2026-01-02T22:15:00");
}
