#pragma once
#include <QString>
#include <QStringList>

class QPagedPaintDevice;
class QPrinter;
class QWidget;

namespace rpt {

class Report;
struct Document;

// Each output renders the report anew (see render()).
void exportPdf(Report& report, const QString& path);
// One row per printed line, one cell per item; columns follow the items' positions.
void exportSpreadsheet(Report& report, const QString& path);
// Modal preview with zoom, page navigation and a print button; returns when it is closed.
void preview(Report& report, QWidget* parent = nullptr);
// Prints on the report's printer (matched by choosePrinter) or, with no name, on the
// default one; the name is read after rendering, so before-print handlers may set it.
void print(Report& report);
void printTo(Report& report, QPrinter& printer);

// The installed printer to use for a name: the name without surrounding blanks is
// compared exactly (case counts) with the installed names in order and the last equal
// one wins; with none equal, the first installed printer. Empty when none is installed.
QString choosePrinter(const QString& wanted, const QStringList& installed);

void paintDocument(const Document& document, QPagedPaintDevice& device);

}  // namespace rpt
