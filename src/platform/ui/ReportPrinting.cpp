#include "platform/ui/ReportPrinting.h"
#include "platform/report/Report.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportOutput.h"
#include <QApplication>
#include <QMainWindow>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QToolBar>

namespace rpt {

namespace {

void applyPage(QPrinter& printer, const PageSetup& page)
{
    printer.setFullPage(true);
    printer.setPageLayout(pageLayout(page));
}

void printDocument(const Document& document, QPrinter& printer)
{
    applyPage(printer, document.page);
    printer.setDocName(document.title);
    paintDocument(document, printer);
}

// The window the preview covers: the program's main window, else the active one.
QWidget* programWindow()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && qobject_cast<QMainWindow*>(top))
            return top;
    return QApplication::activeWindow();
}

class WidgetPrintOutlet : public PrintOutlet {
public:
    QStringList printers() const override { return QPrinterInfo::availablePrinterNames(); }

    void preview(Report& report) override
    {
        QPrinter printer(QPrinter::HighResolution);
        if (!report.printerName.trimmed().isEmpty()) {
            const QString name = choosePrinter(report.printerName, QPrinterInfo::availablePrinterNames());
            if (!name.isEmpty())
                printer.setPrinterName(name);
        }
        applyPage(printer, report.page);  // after the printer, whose own paper would replace it
        printer.setCopyCount(report.copies);
        // Over the program's window, where the tool bar shows all its buttons at 1024x768.
        QWidget* window = programWindow();
        QPrintPreviewDialog dialog(&printer, window);
        const QString title = render(report).title;
        dialog.setWindowTitle(title.isEmpty() ? report.name : title);
        if (window)
            dialog.setGeometry(window->geometry());
        for (QToolBar* bar : dialog.findChildren<QToolBar*>())
            bar->setIconSize(QSize(16, 16));
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                         [&report](QPrinter* target) { paintDocument(render(report), *target); });
        dialog.exec();
    }

    void print(Report& report) override
    {
        const Document document = render(report);
        QString name;
        if (report.namedPrinterOnly) {
            name = namedPrinter(report.printerName, QPrinterInfo::availablePrinterNames(),
                                QPrinterInfo::defaultPrinterName());
        } else {
            name = report.printerName.trimmed().isEmpty() ? QPrinterInfo::defaultPrinterName() : QString();
            if (name.isEmpty())
                name = choosePrinter(report.printerName, QPrinterInfo::availablePrinterNames());
        }
        if (name.isEmpty())
            return preview(report);  // a workstation without printers shows the printout on screen
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(name);
        printer.setCopyCount(report.copies);
        printDocument(document, printer);
    }
};

}  // namespace

void printTo(Report& report, QPrinter& printer) { printDocument(render(report), printer); }

void installWidgetPrinting()
{
    static WidgetPrintOutlet outlet;
    setPrintOutlet(&outlet);
}

}  // namespace rpt
