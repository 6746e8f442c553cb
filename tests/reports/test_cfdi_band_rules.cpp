/*
 * Checks the rules that turn invoice data into printed text and band heights, first as plain
 * functions and then through a rendered concept line. ConceptLineTest builds a small report with
 * one band per concept and a child band for its taxes, and lets ConceptLine fill both just before
 * each prints. Tests add concepts to partes, call printed() once, and compare the texts and the
 * heights recorded on the way.
 */
#include "cfdi/records/TConceptos.h"
#include "platform/report/Report.h"
#include "platform/report/ReportEngine.h"
#include "reports/print/CfdiBandRules.h"
#include "support/TestErrors.h"
#include <gtest/gtest.h>
#include <optional>

namespace {

using namespace CfdiBandRules;

TEST(CfdiBandRules, HeightGrowsByOneRowPerStartedRowOfCharacters)
{
    // With 70 characters to a row of 16, 70 still fit one row and 71 start a second, giving 32. An
    // empty text keeps the height of one row.
    const std::pair<int, int> cases[] = {{0, 16}, {1, 16}, {70, 16}, {71, 32}, {140, 32}, {141, 48}};
    for (const auto& [length, height] : cases)
        EXPECT_EQ(getheightCalculado(QString(length, 'x'), 70, 16), height) << length;
}

TEST(CfdiBandRules, DateTimeIsRearrangedOnlyWhenAFormatIsGiven)
{
    // With no format the T just becomes a space. The third case shows that even "x" switches to
    // day first: here the presence of a format decides, not its content.
    EXPECT_EQ(get_fromato_fechahora("2024-03-05T14:07:09", ""), "2024-03-05 14:07:09");
    EXPECT_EQ(get_fromato_fechahora("2024-03-05T14:07:09", "dd/mm/yyyy"), "05/03/2024 14:07:09");
    EXPECT_EQ(get_fromato_fechahora("2024-03-05T14:07:09", "x"), "05/03/2024 14:07:09");
}

TEST(CfdiBandRules, RatesAreShiftedOnTheirDecimalText)
{
    // Moving the point two places in the text keeps the digits as written, as in 0.106666 to
    // 10.6666. An empty rate stays empty, which exempt taxes depend on.
    const std::pair<const char*, const char*> cases[] = {
        {"0.160000", "16"}, {"0.265000", "26.5"}, {"0.080000", "8"}, {"0.000000", "0"}, {"0.106666", "10.6666"},
        {"1.5", "150"},     {"0.03", "3"},        {"2", "200"},      {"", ""},          {"0.0000001", "0.00001"},
    };
    for (const auto& [rate, percent] : cases)
        EXPECT_EQ(ratePercent(rate), percent) << rate;
    // errorOf answers "(no error)" when nothing is thrown, so being different from it means the
    // text was refused.
    EXPECT_NE(errorOf([] { ratePercent("abc"); }), "(no error)");
}

TEST(CfdiBandRules, MoneyUsesTheDecimalsAskedForAndRefusesText)
{
    EXPECT_EQ(money("1060", 2), "1,060.00");
    EXPECT_EQ(money("1060", 4), "1,060.0000");
    EXPECT_EQ(money("0.5", 2), "0.50");
    // Half a cent rounds up: 1234.565 gives 1,234.57.
    EXPECT_EQ(money("1234.565", 2), "1,234.57");
    EXPECT_NE(errorOf([] { money("uno", 2); }), "(no error)");
}

TEST(CfdiBandRules, MeasuredHeightFollowsTheFontAndTheWidth)
{
    QFont font("Arial");
    font.setPointSizeF(8);
    // One line's height is the yardstick for the checks below, since exact sizes depend on the
    // fonts installed.
    const int one = get_height_from_cad("CAJA", 200, font);
    EXPECT_GT(one, 0);
    const QString words = QString("PALABRA ").repeated(20).trimmed();
    EXPECT_EQ(get_height_from_cad(words, 100000, font), one);
    // Twenty words, 159 characters, cannot fit a width of 120 and must wrap to four lines or more;
    // the 1 leaves room for rounding.
    EXPECT_GE(get_height_from_cad(words, 120, font), 4 * one - 1);
    QFont big = font;
    big.setPointSizeF(16);
    EXPECT_GT(get_height_from_cad("CAJA", 200, big), one);
}

// A concept line and its tax band with the forms' component names, and the labels it prints.
class ConceptLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        report.page = rpt::PageSetup::letter();
        report.font = QFont("Arial");
        report.font.setPointSizeF(7);
        line = report.addStrings("QRSB_DET_CD", 15);
        // ConceptLine looks labels up by name, so these must match the forms' own. Each starts 2
        // after the previous one ends, which puts QRLDESC_ at 156.
        const char* names[] = {"QRLCANT_",  "QRLUNI_",    "QRLID",           "QRLDESC_",
                               "QRLCODIGO", "QRLPRECIO_", "QRLIMPORTE_DESC", "QRLTOT_"};
        double x = 0;
        for (const char* name : names) {
            const double width = QString(name) == "QRLDESC_" ? 415 : 50;
            line->addLabel(name, {x, 0, width, 15});
            x += width + 2;
        }
        taxes = line->addChild("QRCB_IMPUESTOSPROD", 12);
        // Eight pairs of rate and amount, 95 apart, start disabled; the rules enable those they
        // fill.
        for (int k = 1; k <= 8; ++k) {
            taxes->addLabel("QRLIMP" + QString::number(k), {(k - 1) * 95.0, 0, 50, 12})->enabled = false;
            taxes->addLabel("QRLIMPIMP" + QString::number(k), {(k - 1) * 95.0 + 50, 0, 45, 12})->enabled = false;
        }
        // Built while partes is still empty. The tests add their concepts afterwards, and print()
        // reads them by index at render time.
        rules.emplace(*line, partes, decimals);
        line->beforePrint = [this](rpt::Band& band, bool&) {
            rules->print(static_cast<rpt::StringsBand&>(band).index());
            // Adds two entries per concept, the line's height and then its tax row's, taken after
            // the rules have set them.
            heights << band.height << band.child()->height;
        };
    }

    static TConceptos_Concepto makeConcept(const QString& description, const QString& objeto = "02")
    {
        TConceptos_Concepto c;
        c.Set_Cantidad("3");
        c.Set_Unidad("Pieza");
        c.Set_ClaveUnidad("H87");
        c.Set_Descripcion(description);
        c.Set_ValorUnitario("100");
        c.Set_Importe("300");
        c.Set_ClaveProdServ("01010101");
        c.Set_NoIdentificacion("P1");
        c.OBJETOIMPUESTO = objeto;
        return c;
    }
    static void addTax(TConceptos_Concepto& c, const QString& tax, const QString& rate, const QString& amount)
    {
        TConceptos_Concepto_Impuestos_Traslados_Traslado t;
        t.Set_Impuesto(tax);
        t.Set_TasaOCuota(rate);
        t.Set_Importe(amount);
        // A tax without a rate is an exempt one, so the empty text chooses the factor type.
        t.Set_TipoFactor(rate.isEmpty() ? "Exento" : "Tasa");
        c.Get_Impuestos().Get_Traslados().Add(t);
    }
    // The printed texts of each concept line with its tax row, top to bottom.
    QStringList printed()
    {
        // The band prints once per item and just the index is used, so the items can be empty. A
        // second call in one test would add them again.
        for (int i = 0; i < partes.Conceptos.size(); ++i)
            line->items << QString();
        QStringList texts;
        const rpt::Document document = rpt::render(report);
        // Reads the first page alone, so a test's concepts have to fit on it.
        for (const rpt::Element& e : document.pages.first().elements)
            texts << e.text;
        return texts;
    }

    rpt::Report report;
    rpt::StringsBand* line = nullptr;
    rpt::Band* taxes = nullptr;
    TConceptos partes;
    int decimals = 2;
    std::optional<ConceptLine> rules;
    QList<double> heights;
};

TEST_F(ConceptLineTest, TaxesFillThePairsInOrderAndAnUntaxedConceptLeavesNoneBehind)
{
    TConceptos_Concepto taxed = makeConcept("TORNILLO");
    addTax(taxed, "002", "0.160000", "16.00");
    addTax(taxed, "003", "0.080000", "8.00");
    partes.Add(taxed);
    partes.Add(makeConcept("SERVICIO SIN IMPUESTOS", "01"));

    // The second concept reuses the labels the first one filled, so leftover taxes would show up
    // after its 300.00. Its tax row shrinks to 0 instead.
    const QStringList texts = printed();
    EXPECT_EQ(texts, (QStringList{"3.00",       "Pieza(H87)", "P1",      "TORNILLO",
                                  "01010101",   "100.00",     "300.00",  //
                                  "%16-IVA",    "$16.00",     "%8-IEPS", "$8.00",
                                  "OBJ. IMP.:", "02",  //
                                  "3.00",       "Pieza(H87)", "P1",      "SERVICIO SIN IMPUESTOS",
                                  "01010101",   "100.00",     "300.00"}));
    EXPECT_EQ(heights, (QList<double>{16, 12, 16, 0}));
}

TEST_F(ConceptLineTest, ExemptTaxesShowNoRateAndDiscountsAndLongDescriptionsShow)
{
    TConceptos_Concepto c = makeConcept(QString(141, 'D'));
    c.Set_Descuento("0.00");
    addTax(c, "002", "", "");
    addTax(c, "002", "0.000000", "0.00");
    partes.Add(c);

    // 141 characters need three rows of 16, hence 48. The bare "0.00" can come from the discount
    // alone, as tax amounts carry a "$".
    const QStringList texts = printed();
    EXPECT_TRUE(texts.contains("%-IVA"));
    EXPECT_TRUE(texts.contains("%0-IVA"));
    EXPECT_TRUE(texts.contains("$"));
    EXPECT_TRUE(texts.contains("0.00"));
    EXPECT_EQ(heights, (QList<double>{48, 12}));
    EXPECT_EQ(report.find<rpt::Label>("QRLDESC_")->rect.height(), 48);
}

TEST_F(ConceptLineTest, TaxesBeyondSevenPairsGoOnAnAddedRowAndNeverOverTheTaxObject)
{
    // Pair 8 is kept for the tax object, leaving seven. Taxes 8 and 9 go on a second row of pairs
    // 1 and 2, so the band doubles from 12 to 24 and pair 1 reads "$1.00\n$8.00".
    TConceptos_Concepto c = makeConcept("VARIOS");
    for (int i = 1; i <= 9; ++i)
        addTax(c, "002", "0.160000", QString::number(i) + ".00");
    partes.Add(c);

    const QStringList texts = printed();
    EXPECT_EQ(heights, (QList<double>{16, 24}));
    for (int i = 1; i <= 9; ++i)
        EXPECT_TRUE(texts.contains("$" + QString::number(i) + ".00")) << i;
    EXPECT_EQ(report.find<rpt::Label>("QRLIMP8")->caption, "OBJ. IMP.:");
    EXPECT_EQ(report.find<rpt::Label>("QRLIMPIMP8")->caption, "02");
    EXPECT_EQ(report.find<rpt::Label>("QRLIMPIMP1")->caption, "$1.00\n$8.00");
    EXPECT_EQ(report.find<rpt::Label>("QRLIMPIMP3")->caption, "$3.00");
}

TEST_F(ConceptLineTest, CleaningDisablesAndEmptiesOnlyTheGivenPairsIgnoringCase)
{
    for (int k = 1; k <= 8; ++k) {
        auto* l = report.find<rpt::Label>("qrlimp" + QString::number(k));
        l->enabled = true;
        l->caption = "X";
    }
    // Called directly, without rendering. Pairs 3 and 4 are the two sides of the limit.
    CLEAN_ETIQUETAS_IMPUESTOS_PRODUCTOS(*taxes, 3);
    EXPECT_FALSE(report.find<rpt::Label>("QRLIMP3")->enabled);
    EXPECT_EQ(report.find<rpt::Label>("QRLIMP3")->caption, "");
    EXPECT_TRUE(report.find<rpt::Label>("QRLIMP4")->enabled);
    EXPECT_EQ(report.find<rpt::Label>("QRLIMP4")->caption, "X");
}

}  // namespace
