#pragma once
#include <QString>
#include <QStringList>

class QPagedPaintDevice;
class QPageLayout;

namespace rpt {

class Report;
struct Document;
struct PageSetup;

// Each output renders the report anew (see render()).
void exportPdf(Report& report, const QString& path);
// One row per printed line, one cell per item; columns follow the items' positions.
void exportSpreadsheet(Report& report, const QString& path);

// The screen preview and the printer belong to the windowing side of the program, which
// installs them at start; without them preview() and print() raise an error.
class PrintOutlet {
public:
    virtual ~PrintOutlet() = default;
    // Modal preview with zoom, page navigation and a print button; returns when it is closed.
    virtual void preview(Report& report) = 0;
    // Prints on the report's printer (matched by choosePrinter) or, with no name, on the
    // default one; the name is read after rendering, so before-print handlers may set it.
    virtual void print(Report& report) = 0;
    // The installed printers' names in the system's order.
    virtual QStringList printers() const { return {}; }
};
void setPrintOutlet(PrintOutlet* outlet);
void preview(Report& report);
void print(Report& report);
// The installed printers of the outlet; none without one.
QStringList installedPrinters();

// The installed printer to use for a name: the name without surrounding blanks is
// compared exactly (case counts) with the installed names in order and the last equal
// one wins; with none equal, the first installed printer. Empty when none is installed.
QString choosePrinter(const QString& wanted, const QStringList& installed);
// The index of the printer for a name matched that way, taking the last equal name or, with
// lastEqual false, the first; 0 when none is equal, -1 when none is installed.
int printerIndex(const QString& wanted, const QStringList& installed, bool lastEqual = true);
// The same match without a fallback, for reports that must reach their own printer: an
// empty name gives the default printer; a name that matches none raises
// "Error NO SE ENCONTRO LA IMPRESORA: " + the name.
QString namedPrinter(const QString& wanted, const QStringList& installed, const QString& defaultName);

QPageLayout pageLayout(const PageSetup& page);
void paintDocument(const Document& document, QPagedPaintDevice& device);

}  // namespace rpt
