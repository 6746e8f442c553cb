/*
 * Checks the report engine mainly from the outside: a test builds a Report from bands and items,
 * renders it, and compares what came out with what was laid down. Three routes are used: pdf()
 * gives the text of the pages, render() gives the positioned elements before they become a file,
 * and the export functions write a file that command-line tools then read back. Calling pdf() also
 * leaves a file named after the report in the folder behind file(), so checks with pdfInfo must
 * come after it. Bands are filled during rendering through beforePrint handlers and data sources,
 * which the tests capture by reference, so these must outlive the rendering. The last tests cover
 * printer choice and barcode pictures, partly without a report.
 */
#include "core/base/TCON_DB.h"
#include "platform/ReportFixture.h"
#include "platform/base/AppError.h"
#include "platform/report/Barcodes.h"
#include "platform/report/DataSource.h"
#include "platform/report/Report.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportOutput.h"
#include "support/PrintTo.h"
#include "support/TestDb.h"
#include "support/TestTools.h"
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace rpt;
using namespace report_test;

namespace {

// Returns the value pdfinfo prints after "key:", or an empty string if there is no such line, so a
// missing key shows up as a failed comparison. The key goes into the pattern unescaped and must
// hold no regular expression characters.
QString pdfInfo(const QString& path, const QString& key)
{
    // Multiline mode lets ^ and $ match at each line of the output. The anchor and the colon keep
    // "Pages" and "Page size" apart.
    const QRegularExpression re("^" + key + ":\\s*(.*)$", QRegularExpression::MultilineOption);
    return re.match(runTool("pdfinfo", {path})).captured(1).trimmed();
}

}  // namespace

TEST_F(ReportTest, StringsBandPrintsOncePerItemAndNotAtAllWithoutItems)
{
    Report report("strings");
    report.addTitle("TIT", 20)->addLabel("QRLTIT", {0, 0, 300, 18}, "INICIO");
    StringsBand* band = report.addStrings("QRSBLINEA", 20);
    band->addLabel("QRLLINEA", {0, 0, 300, 18});
    // Runs before each printing of the band, when index() already points at the current item, so
    // the caption set here is the one that prints. The lower-case name finds the label added as
    // QRLLINEA.
    band->beforePrint = [&](Band& b, bool&) {
        report.find<Label>("qrllinea")->caption =
            "RENGLON " + static_cast<StringsBand&>(b).items.at(static_cast<StringsBand&>(b).index());
    };
    report.addSummary("SUM", 20)->addLabel("QRLFIN", {0, 0, 300, 18}, "FIN");

    // The items are still empty here: the title prints, the band does not, and its handler has no
    // item to ask for. The same report is then rendered again with two items, so items may change
    // between renderings.
    QString text = pdf(report).join("");
    EXPECT_TRUE(text.contains("INICIO"));
    EXPECT_FALSE(text.contains("RENGLON"));

    band->items = QStringList{"UNO", "DOS"};
    text = pdf(report).join("");
    EXPECT_EQ(text.count("RENGLON"), 2);
    EXPECT_LT(text.indexOf("INICIO"), text.indexOf("RENGLON UNO"));
    EXPECT_LT(text.indexOf("RENGLON UNO"), text.indexOf("RENGLON DOS"));
    EXPECT_LT(text.indexOf("RENGLON DOS"), text.indexOf("FIN"));
}

TEST_F(ReportTest, LoopBandPrintsTheCountItsMasterSets)
{
    Report report("loop");
    StringsBand* master = report.addStrings("QRSBMASTER", 20);
    master->items = QStringList{"A", "B"};
    master->addLabel("QRLMASTER", {0, 0, 300, 18});
    // The loop is tied to its master and prints after each printing of it, not once after all the
    // master's items.
    LoopBand* loop = report.addLoop("QRLOOP", 20, master);
    loop->addLabel("QRLVUELTA", {20, 0, 300, 18});
    master->beforePrint = [&](Band&, bool&) {
        report.find<Label>("QRLMASTER")->caption = "MAESTRO " + master->items.at(master->index());
        // The count has to be set here, in the master's handler, because the loop's turns for this
        // item follow directly. Item 0 gives three turns and item 1 gives one.
        loop->count = master->index() == 0 ? 3 : 1;
    };
    loop->beforePrint = [&](Band&, bool&) {
        report.find<Label>("QRLVUELTA")->caption = QString("VUELTA %1").arg(loop->iteration());
    };
    const QString text = pdf(report).join("").simplified();
    // The turn number starts again at 0 for the second item. simplified() folds line breaks and
    // column gaps into single spaces, so the whole order can be compared as one string.
    EXPECT_EQ(text, "MAESTRO A VUELTA 0 VUELTA 1 VUELTA 2 MAESTRO B VUELTA 0");
}

TEST_F(ReportTest, GroupSumsResetPerGroupAndTheSummaryKeepsTheGrandTotal)
{
    ListSource source({{{"CLAS", "A"}, {"IMPORTE", 1.5}},
                       {{"CLAS", "A"}, {"IMPORTE", 2}},
                       {{"CLAS", "B"}, {"IMPORTE", 10}},
                       {{"CLAS", "C"}, {"IMPORTE", 5}},
                       {{"CLAS", "C"}, {"IMPORTE", 5}}});
    Report report("groups");
    DetailBand* detail = report.addDetail("DET", 18, &source);
    detail->addDataField("QRDBIMPORTE", {200, 0, 100, 16}, &source, "IMPORTE", "#0.00");
    // The group breaks when the value of this column changes from one row to the next. The column
    // is CLAS in the rows and "clas" here, so the lookup must ignore case.
    GroupBand* group = report.addGroup("GH", 18, detail, "clas");
    group->addDataField("QRDBCLAS", {0, 0, 100, 16}, &source, "CLAS")->font = QFont("Arial", 10, QFont::Bold);
    Band* footer = report.addGroupFooter(group, "GF", 18);
    footer->addLabel("QRLT", {0, 0, 100, 16}, "SUBTOTAL");
    // This sum and the one in the summary read the same column but restart at different points:
    // the footer's after each group (1.5 + 2 = 3.50, then 10.00, then 5 + 5 = 10.00), the
    // summary's not until the end (23.50).
    footer->addSum("QRSUMA", {200, 0, 100, 16}, &source, "IMPORTE", "#0.00");
    Band* summary = report.addSummary("SUMMARY", 18);
    summary->addLabel("QRLGT", {0, 0, 100, 16}, "TOTAL");
    summary->addSum("QRGRAN", {200, 0, 100, 16}, &source, "IMPORTE", "#0.00");

    QStringList lines;
    // Blank lines are dropped and gaps between columns shrink to one space, which leaves one
    // string per printed line whatever spacing the text extraction adds.
    for (const QString& l : pdf(report).join("").split('\n'))
        if (!l.trimmed().isEmpty())
            lines << l.simplified();
    // The two equal rows of group C both print, and the class name appears once per group, not
    // once per row.
    EXPECT_EQ(lines, QStringList({"A", "1.50", "2.00", "SUBTOTAL 3.50", "B", "10.00", "SUBTOTAL 10.00", "C", "5.00",
                                  "5.00", "SUBTOTAL 10.00", "TOTAL 23.50"}));
}

TEST_F(ReportTest, LongDetailBreaksPagesWithHeaderAndNumberedFooterOnEachPage)
{
    ListSource source(rows(120));
    Report report("paginas");
    report.page = PageSetup::letter();
    report.addPageHeader("PH", 30)->addLabel("QRLHEAD", {0, 5, 400, 18}, "REPORTE DE PRUEBA");
    report.addDetail("DET", 20, &source)->addDataField("QRDBCODIGO", {0, 0, 200, 18}, &source, "CODIGO");
    report.addPageFooter("PF", 25)->addSysData("QRPAGINA", {500, 3, 150, 18}, SysData::Kind::PageNumber)->prefix =
        "Página ";

    const QStringList pages = pdf(report);
    // Stops the test if the detail did not spread over at least three pages, since the loop below
    // proves little without page breaks.
    ASSERT_GE(pages.size(), 3);
    int printed = 0;
    for (int i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pages[i].count("REPORTE DE PRUEBA"), 1);
        EXPECT_TRUE(pages[i].contains(QString("Página %1").arg(i + 1)));
        // The codes run from P0001 to P0120, so "P0" matches any of them. Its first place on the
        // page must lie after the header and its last place before the footer.
        EXPECT_LT(pages[i].indexOf("REPORTE DE PRUEBA"), pages[i].indexOf("P0"));
        EXPECT_GT(pages[i].indexOf("Página"), pages[i].lastIndexOf("P0"));
        printed += pages[i].count(QRegularExpression("P\\d{4}"));
    }
    // Adding up the codes of all pages shows that no row is lost or printed twice at a page break;
    // the check on the last page shows that the final row arrives there.
    EXPECT_EQ(printed, 120);
    EXPECT_TRUE(pages.last().contains("P0120"));
    EXPECT_EQ(pdfInfo(file("paginas.pdf"), "Page size"), "612 x 792 pts (letter)");
}

// The first page opens with the title, then the page header (the column titles); every later
// page opens with the page header. The title prints once.
TEST_F(ReportTest, TheTitleComesFirstAndThePageHeaderHeadsEveryLaterPage)
{
    ListSource source(rows(90));
    Report report("columnas");
    report.page = PageSetup::letter();
    // The page header is added before the title on purpose of the check: the printed order follows
    // the kind of band, not the order of the calls.
    report.addPageHeader("COLUMNAS", 20)->addLabel("QRLCODIGO", {0, 0, 200, 18}, "CODIGO");
    report.addTitle("TITULO", 30)->addLabel("QRLTITULO", {0, 5, 400, 18}, "TITULO DEL REPORTE");
    report.addDetail("DET", 20, &source)->addDataField("QRDBCODIGO", {0, 0, 200, 18}, &source, "CODIGO");

    const QStringList pages = pdf(report);
    ASSERT_GE(pages.size(), 2);
    EXPECT_EQ(pages.join("").count("TITULO DEL REPORTE"), 1);
    // Tells whether the texts appear on the page in the given order. A missing text gives -1,
    // which is never greater than the last position, so it fails too, even as the first text,
    // because the search position starts at -1.
    const auto order = [](const QString& page, const QStringList& texts) {
        qsizetype at = -1;
        for (const QString& text : texts) {
            const qsizetype found = page.indexOf(text);
            if (found <= at)
                return false;
            at = found;
        }
        return true;
    };
    EXPECT_TRUE(order(pages[0], {"TITULO DEL REPORTE", "CODIGO", "P0001"})) << pages[0].toStdString();
    for (int i = 1; i < pages.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pages[i].count("CODIGO"), 1);
        EXPECT_TRUE(order(pages[i], {"CODIGO", "P0"})) << pages[i].toStdString();
    }
    EXPECT_EQ(pages.join("").count(QRegularExpression("P\\d{4}")), 90);
}

// A document is named for what it is, never for the text it happens to print largest ("TOTAL $"
// on a ticket): the report's title, else its name.
TEST_F(ReportTest, TheDocumentIsTitledWithTheReportsTitleElseItsName)
{
    Report report("QRINTERNO");
    report.addTitle("TITULO", 60)->addLabel("QRLFECHA", {0, 0, 300, 14}, "FECHA: 01/01/2026");
    // Put in the largest, boldest type of the report, so a title picked by the look of the text
    // would be this one.
    Label* total = report.findBand("TITULO")->addLabel("QRLTOTAL", {0, 20, 400, 24}, "TOTAL $");
    total->font = QFont("Arial", 14, QFont::Bold);
    // With no title set, the name stands in. Setting title afterwards takes effect at the next
    // rendering, without building the report again.
    EXPECT_EQ(render(report).title, "QRINTERNO");
    report.title = "PROPIO";
    EXPECT_EQ(render(report).title, "PROPIO");
}

// A line wider than its item runs on past it, is cut at the last character that fits, or prints
// smaller, as the item says; a line that fits is left alone.
TEST_F(ReportTest, ALineWiderThanItsItemRunsOnIsCutOrPrintsSmaller)
{
    Report report("QRANCHO");
    Band* band = report.addTitle("TITULO", 60);
    const QString text = "COMERCIALIZADORA DEL NORTE SA DE CV";
    // The width is measured in the report's font, which labels use when they are given none of
    // their own. The extra unit leaves slack so that the final L of DEL still fits.
    const double width = textWidth("COMERCIALIZADORA DEL", report.font) + 1;
    band->addLabel("QRLCORRE", {0, 0, width, 14}, text);
    Label* cut = band->addLabel("QRLCORTA", {0, 15, width, 14}, text);
    cut->overflow = TextItem::Overflow::Cut;
    Label* shrinks = band->addLabel("QRLREDUCE", {0, 30, width, 14}, text);
    shrinks->overflow = TextItem::Overflow::Shrink;
    // This text is shorter than the width, so Shrink must leave its size as it is.
    Label* fits = band->addLabel("QRLCABE", {0, 45, width, 14}, "DEL NORTE");
    fits->overflow = TextItem::Overflow::Shrink;
    // Elements come out in the order the labels were added, which the indexes below rely on.
    // value(0) yields an empty page if nothing was rendered, so the size check fails instead of
    // the access.
    const QList<Element> elements = render(report).pages.value(0).elements;
    ASSERT_EQ(elements.size(), 4);
    EXPECT_EQ(elements[0].text, text);
    EXPECT_EQ(elements[1].text, "COMERCIALIZADORA DEL");
    EXPECT_EQ(elements[2].text, text);
    // Shrinking keeps the whole text and must both reduce the size and bring the measured width
    // within the item.
    EXPECT_LT(elements[2].font.pointSizeF(), report.font.pointSizeF());
    EXPECT_LE(textWidth(text, elements[2].font), width);
    EXPECT_EQ(elements[3].font.pointSizeF(), report.font.pointSizeF());
}

TEST_F(ReportTest, RollTicketOf2000MillimetresIsOnePageOfThatLength)
{
    ListSource source(rows(200));
    Report report("rollo");
    // The rows take 200 x 20 = 4000 units of height, which must fit between the 1 mm margins
    // without a break.
    report.page = PageSetup::custom(80, 2000).setMargins(1);
    report.addDetail("DET", 20, &source)->addDataField("QRDBCODIGO", {0, 0, 200, 18}, &source, "CODIGO");
    const QStringList pages = pdf(report);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains("P0001"));
    EXPECT_TRUE(pages[0].contains("P0200"));
    EXPECT_EQ(pdfInfo(file("rollo.pdf"), "Pages"), "1");
    // 80 x 2000 mm in whole points
    EXPECT_EQ(pdfInfo(file("rollo.pdf"), "Page size"), "227 x 5669 pts");
}

TEST_F(ReportTest, PaperSizesComeOutInMillimetres)
{
    struct Case {
        PageSetup page;
        const char* size;
    };
    // Expected texts are as pdfinfo prints them, rounded to whole points: 90 mm is 255.1 and 29 mm
    // is 82.2, while 74.88 mm is 212.3 and 3000 mm is 8503.9. A named size keeps its name when
    // turned to landscape.
    const Case cases[] = {
        {PageSetup::letter(), "612 x 792 pts (letter)"},
        {PageSetup::legal(), "612 x 1008 pts"},
        {PageSetup::a4(), "595 x 842 pts (A4)"},
        {PageSetup::letter().landscape(), "792 x 612 pts (letter)"},
        {PageSetup::custom(90, 29).setMargins(1), "255 x 82 pts"},  // landscape label
        {PageSetup::custom(74.88, 3000).setMargins(1), "212 x 8504 pts"},
    };
    for (const Case& c : cases) {
        // Each case writes papel.pdf again, so the size must be read before the next turn replaces
        // the file.
        Report report("papel");
        report.page = c.page;
        report.addTitle("T", 20)->addLabel("QRL", {0, 0, 100, 18}, "PAPEL");
        const QStringList pages = pdf(report);
        EXPECT_EQ(pages.size(), 1);
        EXPECT_EQ(pdfInfo(file("papel.pdf"), "Page size"), QString(c.size));
    }
}

TEST_F(ReportTest, DetailOverAQueryPrintsItsRowsOnEveryRendering)
{
    TCON_DB conn(TestDb::freshCopy("report"), TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    db::Query q;
    conn.SET_PROPERTIES(q);
    // RDB$DATABASE holds a single row, so each half of the union gives exactly one. The cast gives
    // the parameter a type, which it would otherwise lack in a select list.
    q.setSQL("SELECT 'UNO' AS NOMBRE, CAST(:VA AS DOUBLE PRECISION) AS IMPORTE FROM RDB$DATABASE "
             "UNION ALL SELECT 'DOS', 2.25 FROM RDB$DATABASE");
    q.bind("VA", 1.5);
    q.open();
    QuerySource source(q);
    Report report("consulta");
    DetailBand* detail = report.addDetail("DET", 20, &source);
    detail->addDataField("QRDBNOMBRE", {0, 0, 100, 18}, &source, "nombre");
    detail->addDataField("QRDBIMPORTE", {200, 0, 100, 18}, &source, "IMPORTE", "#0.00");
    report.addSummary("S", 20)->addSum("QRSUMA", {200, 0, 100, 18}, &source, "IMPORTE", "#0.00");
    EXPECT_EQ(pdf(report).join("").simplified(), "UNO 1.50 DOS 2.25 3.75");
    // The second rendering must go back to the first row of the open query and start the sum from
    // zero; a sum carried over would print 7.50 instead of 3.75.
    EXPECT_EQ(pdf(report).join("").simplified(), "UNO 1.50 DOS 2.25 3.75");
    TCON_DB::COMMIT(&conn, true);
}

TEST_F(ReportTest, OnlyEnabledItemsPrintAndItemsAreFoundWithoutRegardToCase)
{
    Report report("labels");
    Band* title = report.addTitle("QRBTITLE", 60);
    title->addLabel("QRLVISIBLE", {0, 0, 200, 18}, "SE IMPRIME");
    // Only enabled decides whether an item prints. The next label is not visible but still
    // enabled, and is expected on the page.
    title->addLabel("QRLOCULTO", {0, 20, 200, 18}, "NO SE IMPRIME")->enabled = false;
    title->addLabel("QRLSINVISTA", {0, 40, 200, 18}, "INVISIBLE PERO HABILITADA")->visible = false;
    Band* child = title->addChild("QRCHILD", 20);
    child->addLabel("QRLHIJA", {0, 0, 200, 18}, "BANDA HIJA");

    // Searching the report reaches items inside child bands, ignores case, also finds disabled
    // items, and gives a null pointer for an unknown name.
    ASSERT_NE(report.findItem("qrlhija"), nullptr);
    EXPECT_EQ(report.find<Label>("qRlOcUlTo")->caption, "NO SE IMPRIME");
    EXPECT_EQ(report.findBand("qrchild"), child);
    EXPECT_EQ(report.findItem("NOEXISTE"), nullptr);

    const QString text = pdf(report).join("");
    EXPECT_TRUE(text.contains("SE IMPRIME"));
    // The hidden caption contains the visible one, so the check above alone would not show which
    // of them printed.
    EXPECT_FALSE(text.contains("NO SE IMPRIME"));
    EXPECT_TRUE(text.contains("INVISIBLE PERO HABILITADA"));
    EXPECT_LT(text.indexOf("SE IMPRIME"), text.indexOf("BANDA HIJA"));
}

TEST_F(ReportTest, BeforePrintHandlersSkipDisableAndResizeBands)
{
    ListSource source(rows(4));
    Report report("handlers");
    DetailBand* detail = report.addDetail("DET", 20, &source);
    detail->addDataField("QRDBCODIGO", {0, 0, 200, 18}, &source, "CODIGO");
    Band* child = detail->addChild("CHILD", 20);
    child->addLabel("QRLHIJO", {0, 0, 200, 18}, "DETALLE");
    // Called with the source already on the row about to print, whose IMPORTE runs from 1 to 4.
    // What it sets applies to that same row, and since the child is laid out after its parent, the
    // height set here is in time too.
    detail->beforePrint = [&](Band& band, bool& printBand) {
        const int n = source.value("IMPORTE").toInt();
        printBand = n != 2;                 // the second row and its child are skipped
        band.enabled = n != 4;              // from the fourth row on the band is off
        child->height = n == 1 ? 100 : 20;  // the first child is tall
    };
    const Document doc = render(report);
    QStringList texts;
    QList<double> tops;
    for (const Element& e : doc.pages.at(0).elements) {
        texts << e.text;
        tops << e.rect.y();
    }
    // Rows 2 and 4 leave out their child as well, whether the band is skipped through printBand or
    // switched off through enabled.
    EXPECT_EQ(texts, QStringList({"P0001", "DETALLE", "P0003", "DETALLE"}));
    ASSERT_EQ(tops.size(), 4);
    // Both labels sit at the top of their bands, so the distance from the first child to the next
    // detail row is the child's height: 100, with no space left for the skipped row 2.
    EXPECT_DOUBLE_EQ(tops[2] - tops[1], 100);
}

TEST_F(ReportTest, WrappedTextIsMeasuredInItsOwnFontAndCutAtTheItemHeight)
{
    const QString text = "Debo y pagare incondicionalmente a la orden de la cantidad total de este documento, "
                         "valor de la mercancia recibida de conformidad.";
    const QFont small("Arial", 8), big("Arial", 14);
    const QStringList smallLines = wrapText(text, small, 250);
    const QStringList bigLines = wrapText(text, big, 250);
    EXPECT_GT(bigLines.size(), smallLines.size());
    EXPECT_GT(smallLines.size(), 1);
    // Lines break at spaces and drop the space at the break, so joining with single spaces
    // restores the text.
    EXPECT_EQ(smallLines.join(' '), text);
    EXPECT_DOUBLE_EQ(textHeight(text, big, 250), bigLines.size() * lineHeight(big));

    Report report("memo");
    Band* title = report.addTitle("T", 400);
    // The memo is exactly as tall as its wrapped text in the same font, so no line may be lost to
    // rounding. The label below has the same text and width but the height of one line, so just
    // the first is kept.
    Memo* memo = title->addMemo("QRMEMO", {0, 0, 250, textHeight(text, big, 250)});
    memo->font = big;
    memo->lines << text;
    Label* cut = title->addLabel("QRLCORTADA", {0, 300, 250, lineHeight(big)}, text);
    cut->font = big;
    cut->wordWrap = true;
    const Document doc = render(report);
    int memoLines = 0, cutLines = 0;
    // Each printed line is its own element, sorted here by height on the page. The label starts
    // 300 below the top of the band, and the 10 mm allow for the band's own offset on the page; a
    // line exactly on the limit counts as the label's.
    for (const Element& e : doc.pages.at(0).elements)
        (e.rect.y() < 300 + mmToPx(10) ? memoLines : cutLines)++;
    EXPECT_EQ(memoLines, bigLines.size());
    EXPECT_EQ(cutLines, 1);
}

TEST_F(ReportTest, ArialAndTimesNewRomanPrintInMetricCompatibleFonts)
{
    Report report("fuentes");
    Band* title = report.addTitle("T", 40);
    title->addLabel("QRLARIAL", {0, 0, 300, 18}, "ARIAL");
    title->addLabel("QRLTIMES", {0, 20, 300, 18}, "TIMES")->font = QFont("Times New Roman", 12);
    const QString path = file("fuentes.pdf");
    exportPdf(report, path);
    // pdffonts lists the fonts used in the file. Names may carry a subset prefix, hence contains()
    // and not an exact match. The first label sets no font, so it shows what the report's default
    // turns into.
    const QString fonts = runTool("pdffonts", {path});
    EXPECT_TRUE(fonts.contains("LiberationSans")) << fonts.toStdString();
    EXPECT_TRUE(fonts.contains("LiberationSerif")) << fonts.toStdString();
}

TEST_F(ReportTest, SpreadsheetHoldsThePrintedTextsOneRowPerLine)
{
    ListSource source(rows(3));
    Report report("hoja");
    Band* title = report.addTitle("T", 20);
    title->addLabel("QRLCOD", {0, 0, 100, 18}, "CODIGO");
    title->addLabel("QRLIMP", {200, 0, 100, 18}, "IMPORTE");
    DetailBand* detail = report.addDetail("DET", 20, &source);
    detail->addDataField("QRDBCODIGO", {0, 0, 100, 18}, &source, "CODIGO");
    detail->addDataField("QRDBIMPORTE", {200, 0, 100, 18}, &source, "IMPORTE", "#0.00");
    const QString path = file("hoja.xlsx");
    // Items on one printed line share a row, and their horizontal places become columns: x = 0
    // goes to A and x = 200 to B.
    exportSpreadsheet(report, path);

    QStringList shared;
    QXmlStreamReader strings(runTool("unzip", {"-p", path, "xl/sharedStrings.xml"}));
    // readNextStartElement() also returns false at a closing tag, well before the end, so atEnd()
    // keeps the loop going and the start element is checked again inside.
    while (strings.readNextStartElement() || !strings.atEnd())
        if (strings.isStartElement() && strings.name() == u"t")
            shared << strings.readElementText();
    QMap<QString, QString> cells;
    QXmlStreamReader sheet(runTool("unzip", {"-p", path, "xl/worksheets/sheet1.xml"}));
    QString ref;
    // A cell element gives the reference, such as B2, and the value element inside it holds an
    // index into the shared strings, not the text. An index out of range yields an empty string
    // and fails the comparison. Amounts are therefore expected as formatted text, "1.00".
    while (!sheet.atEnd()) {
        sheet.readNext();
        if (sheet.isStartElement() && sheet.name() == u"c")
            ref = sheet.attributes().value("r").toString();
        else if (sheet.isStartElement() && sheet.name() == u"v")
            cells[ref] = shared.value(sheet.readElementText().toInt());
    }
    const QMap<QString, QString> expected{{"A1", "CODIGO"}, {"B1", "IMPORTE"}, {"A2", "P0001"}, {"B2", "1.00"},
                                          {"A3", "P0002"},  {"B3", "2.00"},    {"A4", "P0003"}, {"B4", "3.00"}};
    EXPECT_EQ(cells, expected);
}

TEST_F(ReportTest, AFileThatCannotBeWrittenIsAnError)
{
    Report report("falla");
    report.addTitle("T", 20)->addLabel("QRL", {0, 0, 100, 18}, "TEXTO");
    // A folder that is missing is made; one that cannot be made is an error.
    EXPECT_NO_THROW(exportPdf(report, file("no/existe/bien.pdf")));
    EXPECT_TRUE(QFile::exists(file("no/existe/bien.pdf")));
    // /dev/full is a device and not a folder, so nothing can be created beneath it.
    EXPECT_THROW(exportPdf(report, "/dev/full/no/falla.pdf"), AppError);
    EXPECT_THROW(exportSpreadsheet(report, "/dev/full/no/falla.xlsx"), AppError);
    // A device that takes no more bytes: the write itself fails, not the opening.
    EXPECT_THROW(exportPdf(report, "/dev/full"), AppError);
    EXPECT_THROW(exportSpreadsheet(report, "/dev/full"), AppError);
}

TEST(PrinterChoice, MatchesTheTrimmedNameExactlyAndTakesTheLastEqual)
{
    const QStringList installed{"Laser", "TICKET", "Ticket", "TICKET"};
    struct Case {
        QString wanted;
        QString expected;
    };
    // Surrounding blanks are ignored but case is not: "  Ticket " finds "Ticket", while "ticket"
    // matches neither spelling. An unmatched or empty name falls back to the first installed
    // printer, and with none installed the result is empty.
    const Case cases[] = {
        {"TICKET", "TICKET"}, {"  Ticket ", "Ticket"}, {"ticket", "Laser"}, {"", "Laser"}, {"Otra", "Laser"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(choosePrinter(c.wanted, installed), c.expected) << c.wanted.toStdString();
    EXPECT_EQ(choosePrinter("TICKET", {}), "");
}

TEST_F(ReportTest, QrAndCode128PicturesDecodeBackToTheirText)
{
    const QString url = "https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx?&id=5FB2822E-396D-4725-"
                        "8521-CDC4BDD20CCF&re=AAA010101AAA&rr=XAXX010101000&tt=0000001234.5&fe=A1b2C3d4";
    const QImage qr = qrImage(url);
    ASSERT_FALSE(qr.isNull());
    ASSERT_TRUE(qr.save(file("qr.png")));
    // The picture is read by an independent decoder, so the test does not depend on how the
    // modules are drawn. --raw leaves out the symbol type, and trimmed() removes the closing line
    // break.
    EXPECT_EQ(runTool("zbarimg", {"-q", "--raw", file("qr.png")}).trimmed(), url);

    const QImage bars = code128Image("CAJA-000123");
    ASSERT_TRUE(bars.save(file("bars.png")));
    EXPECT_EQ(runTool("zbarimg", {"-q", "--raw", file("bars.png")}).trimmed(), "CAJA-000123");
}

TEST_F(ReportTest, QrPicturePrintedOnAPageStillDecodes)
{
    const QString text = "||1.1|5FB2822E-396D-4725-8521-CDC4BDD20CCF|2024-03-05T09:07:03||";
    Report report("qrpdf");
    // The page is narrow and the picture is scaled into a 250 unit square, so this covers scaling
    // and PDF output, which decoding the bare image does not.
    report.page = PageSetup::custom(84.93, 120).setMargins(1);
    Image* picture = report.addTitle("T", 300)->addImage("QRCBB", {10, 10, 250, 250});
    picture->picture = qrImage(text);
    const QString path = file("qrpdf.pdf");
    exportPdf(report, path);
    // With -singlefile, pdftoppm adds just ".png" to the given name and no page number, which is
    // the name read on the next line.
    runTool("pdftoppm", {"-r", "300", "-png", "-singlefile", path, file("qrpdf")});
    EXPECT_EQ(runTool("zbarimg", {"-q", "--raw", file("qrpdf.png")}).trimmed(), text);
}

TEST(QrPicture, KeepsFourBlankModulesAndThreePixelsPerModule)
{
    const QImage qr = qrImage("A");  // version 1: 21 modules
    // Four blank modules on each side make 21 + 8 = 29 modules, at three pixels each 87 pixels.
    EXPECT_EQ(qr.width(), (21 + 8) * 3);
    // Pixel 11 is the last of the blank border and pixel 12 the first of the symbol, so this pair
    // of checks fixes both the border width and the module size at the corner.
    EXPECT_EQ(qr.pixelColor(4 * 3 - 1, 4 * 3 - 1), QColor(Qt::white));
    EXPECT_EQ(qr.pixelColor(4 * 3, 4 * 3), QColor(Qt::black));  // corner of the finder pattern
}
