// The read-back checks every printout test relies on, each shown a page with the fault it
// must find and the same page without it.
#include "support/PdfWords.h"
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Texts at points from the page's top-left corner; an empty text starts a new page.
struct Text {
    QString text;
    double x = 0, y = 0;
};

// The PDF of the texts and of boxes drawn with a 0.5-point pen, in a folder that lives as long
// as the test binary.
QString pdfOf(const QList<Text>& texts, const QList<QRectF>& boxes = {})
{
    static QTemporaryDir dir;
    static int n = 0;
    const QString path = dir.path() + QString("/page%1.pdf").arg(++n);
    {
        QPdfWriter pdf(path);
        pdf.setResolution(72);
        pdf.setPageMargins({});
        QPainter p(&pdf);
        QFont font("Arial");
        font.setPixelSize(10);
        p.setFont(font);
        p.setPen(QPen(Qt::black, 0.5));
        for (const QRectF& box : boxes)
            p.drawRect(box);
        for (const Text& t : texts) {
            if (t.text.isEmpty())
                pdf.newPage();
            else
                p.drawText(QPointF(t.x, t.y), t.text);
        }
    }
    return path;
}

QList<PdfWord> printed(const QList<Text>& texts) { return pdfWords(pdfOf(texts)); }

// The right end of a text drawn at x, in the font of printed().
double after(const QString& text, double x)
{
    QFont font("Arial");
    font.setPixelSize(10);
    return x + QFontMetricsF(font).horizontalAdvance(text);
}

}  // namespace

TEST(PdfWords, ALabelTouchingItsNeighbourOrWithoutItsValueIsFound)
{
    const QStringList labels{"CLIENTE", "FECHA CORTE:", "PUNTO VENTA:"};
    const QList<PdfWord> clean = printed({{"CLIENTE", 20, 40},
                                          {"PUBLICO EN GENERAL", 90, 40},
                                          {"FECHA CORTE:", 20, 60},
                                          {"13/12/2026", 100, 60},
                                          {"PUNTO VENTA:", 200, 60},
                                          {"VM", 280, 60}});
    EXPECT_EQ(emptyHeadingFields(clean, labels), QStringList{});

    const QList<PdfWord> faulty = printed({{"CLIENTE", 20, 40},
                                           {"DOC", after("CLIENTE", 20), 40},
                                           {"FECHA CORTE:", 20, 60},
                                           {"PUNTO VENTA:", 200, 60},
                                           {"VM", 280, 60}});
    EXPECT_EQ(emptyHeadingFields(faulty, labels),
              (QStringList{"'CLIENTE' on page 1 touches its neighbour: printed as 'CLIENTEDOC'",
                           "'FECHA CORTE:' on page 1 has no value"}));
    EXPECT_EQ(emptyHeadingFields(faulty, {"TOTAL:"}), QStringList{"'TOTAL:' not printed"});
}

TEST(PdfWords, WordsOverWordsAndBandsAboveTheTitleAreFound)
{
    const QList<PdfWord> clean =
        printed({{"CORTE DE CAJA", 100, 30}, {"TIPO DOC", 20, 60}, {"TICKET", 20, 80}, {"1001", 80, 80}});
    EXPECT_EQ(overlappingWords(clean), QStringList{});
    EXPECT_EQ(printedAboveTitle(clean, "CORTE DE CAJA", {"TIPO DOC"}), QStringList{});

    const QList<PdfWord> faulty =
        printed({{"TIPO DOC", 20, 30}, {"CORTE DE CAJA", 100, 60}, {"COMERCIALIZADORA", 20, 80}, {"TICKET", 60, 80}});
    EXPECT_EQ(overlappingWords(faulty), QStringList{"page 1: 'COMERCIALIZADORA' over 'TICKET'"});
    EXPECT_EQ(printedAboveTitle(faulty, "CORTE DE CAJA", {"TIPO DOC"}),
              QStringList{"page 1: 'TIPO DOC' above the title 'CORTE DE CAJA'"});
    EXPECT_EQ(printedAboveTitle(faulty, "REPORTE Z", {"TIPO DOC"}),
              QStringList{"the title 'REPORTE Z' is not on the first page"});
}

TEST(PdfWords, LaterPagesCarryTheColumnTitlesNotTheTitle)
{
    const QList<PdfWord> clean = printed(
        {{"CORTE DE CAJA", 100, 30}, {"TIPO DOC", 20, 60}, {"", 0, 0}, {"TIPO DOC", 20, 30}, {"TICKET", 20, 50}});
    EXPECT_EQ(laterPagesHeaded(clean, "CORTE DE CAJA", "TIPO DOC"), QStringList{});

    const QList<PdfWord> faulty = printed(
        {{"CORTE DE CAJA", 100, 30}, {"TIPO DOC", 20, 60}, {"", 0, 0}, {"CORTE DE CAJA", 100, 30}, {"TICKET", 20, 50}});
    EXPECT_EQ(
        laterPagesHeaded(faulty, "CORTE DE CAJA", "TIPO DOC"),
        (QStringList{"page 2 lacks the column titles 'TIPO DOC'", "page 2 prints the title 'CORTE DE CAJA' again"}));
}

TEST(PdfWords, TwoTextsPrintedAgainstEachOtherAreFoundThoughTheyReadAsOneWord)
{
    const QString touching = pdfOf({{"CONDICIONES PAGO", 20, 40}, {"30", after("CONDICIONES PAGO", 20) + 0.5, 40},
                                    {"TEL:8183400000", 20, 60}, {"", 0, 0}, {"FOLIO", 20, 40}, {"1001", 60, 40}});
    EXPECT_EQ(touchingTexts(pdfWords(touching), textStarts(touching)),
              QStringList{"page 1: 'PAGO30' is two texts printed against each other"});
    const QList<TextStart> starts = textStarts(touching);
    ASSERT_EQ(starts.size(), 5);
    EXPECT_EQ(starts[3].page, 1);
    EXPECT_NEAR(starts[3].at.x(), 20, 0.5);
    EXPECT_NEAR(starts[3].at.y(), 40, 0.5);
}

// Two texts of one line read as one run when less than a blank of their font apart (the words of
// one text are a blank apart); a title touching or crossed by the rule of its box is found, one
// that keeps clear of it is not.
TEST(PdfWords, TextsCloserThanABlankAndWordsOnTheRulesOfTheirBoxesAreFound)
{
    const QRectF box(10, 50, 200, 20);
    const QString clean = pdfOf({{"%10-ISR", 20, 40},
                                 {"$100.00", after("%10-ISR", 20) + 4, 40},
                                 {"FECHA COBRO", 120, 40},
                                 {"CANT", 14, 64},
                                 {"IMPORTE", 210 - 4 - after("IMPORTE", 0), 64}},
                                {box});
    const QList<PdfWord> cleanWords = pdfWords(clean);
    EXPECT_EQ(textsCloserThanABlank(cleanWords, textStarts(clean)), QStringList{});
    EXPECT_EQ(wordsOnRules(cleanWords, drawnRules(clean)), QStringList{});
    EXPECT_EQ(readingFaults(cleanWords, clean), QStringList{});
    ASSERT_FALSE(textStarts(clean).isEmpty());
    EXPECT_NEAR(textStarts(clean).first().size, 10, 0.1);

    const QString faulty = pdfOf({{"%10-ISR", 20, 40},
                                  {"$100.00", after("%10-ISR", 20) + 2, 40},
                                  {"CANT", 10.5, 64},
                                  {"IMPORTE", 210 - 1 - after("IMPORTE", 0), 64}},
                                 {box});
    const QList<PdfWord> faultyWords = pdfWords(faulty);
    EXPECT_EQ(textsCloserThanABlank(faultyWords, textStarts(faulty)),
              QStringList{"page 1: '%10-ISR' and '$100.00' closer than a blank"});
    EXPECT_EQ(wordsOnRules(faultyWords, drawnRules(faulty)),
              (QStringList{"page 1: 'CANT' on a rule", "page 1: 'IMPORTE' on a rule"}));

    // A rule across the middle of a word strikes it through; one under it does not.
    const QString struck = pdfOf({{"TOTAL", 20, 40}, {"SUBTOTAL", 120, 40}}, {{10, 36, 60, 20}, {110, 43, 60, 20}});
    EXPECT_EQ(wordsOnRules(pdfWords(struck), drawnRules(struck)), QStringList{"page 1: 'TOTAL' on a rule"});
}
