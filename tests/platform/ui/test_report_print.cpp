/*
 * Takes reports through the preview dialog, a printer and PDF export, and checks that the outputs
 * agree. Bands run their callbacks as a report is generated, so the totals test depends on state
 * being reset at the start of each run. Dialog contents are captured by a handler while the
 * preview is open and checked after it closes.
 */
#include "platform/ReportFixture.h"
#include "platform/report/DataSource.h"
#include "platform/report/Report.h"
#include "platform/report/ReportOutput.h"
#include "platform/ui/ReportPrinting.h"
#include "support/TestTools.h"
#include "support/TestUi.h"
#include <QMainWindow>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolBar>
#include <QToolButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace rpt;
using namespace report_test;

TEST_F(ReportTest, PreviewThenExportGiveTheSameTotals)
{
    ListSource source(rows(5));
    Report report("total");
    double total = 0;
    QList<double> totals;
    // The preview and the export each generate the report. Without this reset the second run would
    // start from 15 and print TOTAL 30.
    report.beforePrint = [&](Report&) { total = 0; };
    report.afterPrint = [&](Report&) { totals << total; };
    DetailBand* detail = report.addDetail("DET", 20, &source);
    detail->beforePrint = [&](Band&, bool&) { total += source.value("IMPORTE").toDouble(); };
    Label* label = report.addSummary("SUM", 20)->addLabel("QRLTOTAL", {0, 0, 200, 18});
    // The caption is set when the summary band is about to print, after the detail rows have added
    // their amounts.
    report.findBand("SUM")->beforePrint = [&](Band&, bool&) { label->caption = QString("TOTAL %1").arg(total); };

    ASSERT_TRUE(closingModals([&] { preview(report); }));
    ASSERT_FALSE(totals.isEmpty());

    const QString text = pdf(report).join("");
    EXPECT_TRUE(text.contains("TOTAL 15")) << text.toStdString();
    for (double t : totals)
        EXPECT_EQ(t, 15);
}

TEST_F(ReportTest, PrintingGoesThroughTheSamePages)
{
    ListSource source(rows(2));
    Report report("impreso");
    report.addDetail("DET", 20, &source)->addDataField("QRDBCODIGO", {0, 0, 200, 18}, &source, "CODIGO");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file("impreso.pdf"));
    printTo(report, printer);
    // Simplified turns line breaks and repeated spaces into single spaces, so the check depends on
    // the rows and their order, not on the layout.
    EXPECT_EQ(pdfPages(file("impreso.pdf")).join("").simplified(), "P0001 P0002");
}

// The preview is titled with the printout's title, not with what it prints largest nor with the
// report's inner name, and covers the program's window at 1024x768 with every tool bar button in
// view.
TEST_F(ReportTest, PreviewIsTitledWithThePrintoutsTitleAndShowsTheWholeToolBar)
{
    installWidgetPrinting();
    QMainWindow window;
    window.resize(1024, 768);
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    Report report("QRMASVENDIDOS");
    report.title = "LO MAS VENDIDO";
    // The title, the printed heading and the inner name are three different texts, so the window
    // title shows which one was used.
    Label* title = report.addTitle("TITULO", 40)->addLabel("QRLTITULO", {0, 0, 500, 24}, "PRODUCTOS MAS VENDIDOS");
    title->font = QFont("Arial", 14, QFont::Bold);
    QString shownTitle;
    QSize shownSize;
    // Starts as true so that the test fails if the handler never runs.
    bool overflow = true;
    // Registered before preview opens the dialog.
    onNextModal<QPrintPreviewDialog>([&](QPrintPreviewDialog* dialog) {
        shownTitle = dialog->windowTitle();
        shownSize = dialog->size();
        overflow = false;
        // Qt shows this extension button on a tool bar when some of its buttons do not fit.
        for (QToolBar* bar : dialog->findChildren<QToolBar*>())
            for (QToolButton* more : bar->findChildren<QToolButton*>("qt_toolbar_ext_button"))
                overflow = overflow || more->isVisible();
    });
    preview(report);
    EXPECT_EQ(shownTitle, "LO MAS VENDIDO");
    EXPECT_EQ(shownSize, QSize(1024, 768));
    EXPECT_FALSE(overflow);
}
