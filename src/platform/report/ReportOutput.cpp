/*
 * Delivers a report as a PDF, as a spreadsheet, or through the installed outlet to screen and
 * printer. Both exports render the report first and then write the resulting document: the PDF by
 * painting its elements, the spreadsheet by rebuilding rows and columns from the positions of the
 * texts. Preview and printing are handed to the outlet, which must be set beforehand. The last
 * functions match a wanted printer name against the installed ones. Failures are raised as
 * AppError.
 */
#include "platform/report/ReportOutput.h"
#include "platform/base/AppError.h"
#include "platform/base/FileOut.h"
#include "platform/report/Report.h"
#include "platform/report/ReportEngine.h"
#include <QFile>
#include <QMap>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <cmath>
#include <xlsxwriter.h>

namespace rpt {

// The size is given upright and the turn goes in the orientation: paper 279 wide and 216 long
// becomes 216 x 279, landscape. Margins are zero because element positions already count from the
// paper's corner.
QPageLayout pageLayout(const PageSetup& p)
{
    const bool landscape = p.widthMm > p.lengthMm;
    const QSizeF portrait = landscape ? QSizeF(p.lengthMm, p.widthMm) : QSizeF(p.widthMm, p.lengthMm);
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, {}, QPageSize::ExactMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}

namespace {

void drawElement(QPainter& painter, const Element& e, double dpi)
{
    switch (e.kind) {
    case Element::Kind::Text: {
        // The painter is scaled to design pixels; the font is sized so that it comes out
        // at its point size on the device.
        QFont font = e.font;
        font.setHintingPreference(QFont::PreferNoHinting);
        // Undoes the painter's scale for the font: on a device 12 times finer than the design, 10
        // points are set as 0.83 and come out as 10 again.
        font.setPointSizeF(e.font.pointSizeF() * kDesignDpi / dpi);
        painter.setFont(font);
        painter.drawText(e.rect, int(e.alignment | Qt::AlignTop) | Qt::TextSingleLine | Qt::TextDontClip, e.text);
        break;
    }
    case Element::Kind::Image:
        if (e.stretch) {
            painter.drawImage(e.rect, e.image);
        } else {
            painter.save();
            painter.setClipRect(e.rect);
            painter.drawImage(QRectF(e.rect.topLeft(), QSizeF(e.image.size())), e.image);
            painter.restore();
        }
        break;
    case Element::Kind::Line:
        painter.setPen(QPen(Qt::black, e.penWidth));
        painter.drawLine(e.rect.topLeft(), e.rect.bottomRight());
        break;
    case Element::Kind::Box:
        painter.setPen(QPen(Qt::black, e.penWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(e.rect);
        break;
    }
}

}  // namespace

void paintDocument(const Document& document, QPagedPaintDevice& device)
{
    QPainter painter;
    if (!painter.begin(&device))
        throw AppError("No se pudo iniciar la impresión del reporte");
    const double dpi = device.logicalDpiY();
    for (int i = 0; i < document.pages.size(); ++i) {
        // Beginning to paint already opened the first page, so only later ones are asked for.
        if (i > 0)
            device.newPage();
        painter.save();
        painter.scale(device.logicalDpiX() / kDesignDpi, dpi / kDesignDpi);
        painter.setPen(Qt::black);
        for (const Element& e : document.pages[i].elements)
            drawElement(painter, e, dpi);
        painter.restore();
    }
    painter.end();
}

void exportPdf(Report& report, const QString& path)
{
    // Rendered before the file is opened, since opening empties it: an error in a handler leaves
    // an earlier file as it was.
    const Document document = render(report);
    // The file is ours so that a write that fails (a full disk, a lost share) is seen.
    fileout::makeFolderOf(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw AppError("No se pudo crear el archivo " + path);
    {
        // The inner block ends the writer before the flush below, so what it wrote is already in
        // the file when errors are checked.
        QPdfWriter writer(&file);
        writer.setTitle(document.title);
        writer.setPageLayout(pageLayout(document.page));
        paintDocument(document, writer);
    }
    if (!file.flush() || file.error() != QFileDevice::NoError)
        throw AppError("No se pudo escribir el archivo " + path);
}

void exportSpreadsheet(Report& report, const QString& path)
{
    const Document document = render(report);
    // The map keeps its keys in order, so columns are numbered from left to right: texts at 200,
    // 40 and 40 give column 0 for 40 and 1 for 200.
    QMap<int, int> columns;  // x position in design pixels -> column
    for (const Page& page : document.pages)
        for (const Element& e : page.elements)
            if (e.kind == Element::Kind::Text)
                columns.insert(qRound(e.rect.x()), 0);
    int next = 0;
    for (auto it = columns.begin(); it != columns.end(); ++it)
        it.value() = next++;

    fileout::makeFolderOf(path);
    lxw_workbook* book = workbook_new(path.toUtf8().constData());
    if (!book)
        throw AppError("No se pudo crear el archivo " + path);
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    int row = -1;
    for (const Page& page : document.pages) {
        QList<const Element*> texts;
        for (const Element& e : page.elements)
            if (e.kind == Element::Kind::Text)
                texts.append(&e);
        std::stable_sort(texts.begin(), texts.end(), [](const Element* a, const Element* b) {
            return a->rect.y() != b->rect.y() ? a->rect.y() < b->rect.y() : a->rect.x() < b->rect.x();
        });
        // Far above any page, so the first text of each page starts a new row. Later texts are
        // compared with the one that opened the row: after 100, a text at 100.4 stays and one at
        // 101 begins another.
        double lineTop = -1e9;
        QMap<int, QString> cells;
        auto flush = [&] {
            for (auto it = cells.begin(); it != cells.end(); ++it)
                worksheet_write_string(sheet, row, it.key(), it.value().toUtf8().constData(), nullptr);
            cells.clear();
        };
        for (const Element* e : texts) {
            if (std::abs(e->rect.y() - lineTop) >= 1.0) {  // items on one printed line share a row
                flush();
                ++row;
                lineTop = e->rect.y();
            }
            QString& cell = cells[columns.value(qRound(e->rect.x()))];
            // Texts of one row that round to the same position share a cell, joined by a blank
            // instead of replacing each other.
            cell = cell.isEmpty() ? e->text : cell + ' ' + e->text;
        }
        flush();
    }
    // Closing is what writes the file and frees the book, so a failed write shows up here.
    if (workbook_close(book) != LXW_NO_ERROR)
        throw AppError("No se pudo escribir el archivo " + path);
}

namespace {
// Not owned: the outlet must live as long as it stays installed.
PrintOutlet* installedOutlet = nullptr;

PrintOutlet& outlet()
{
    if (!installedOutlet)
        throw AppError("Este programa no tiene salida a pantalla ni a impresora");
    return *installedOutlet;
}
}  // namespace

void setPrintOutlet(PrintOutlet* outlet) { installedOutlet = outlet; }

void preview(Report& report) { outlet().preview(report); }

void print(Report& report) { outlet().print(report); }

QStringList installedPrinters() { return installedOutlet ? installedOutlet->printers() : QStringList(); }

int printerIndex(const QString& wanted, const QStringList& installed, bool lastEqual)
{
    const QString name = wanted.trimmed();
    // With A, B, A installed, A gives 2, or 0 when the first equal name is wanted.
    const qsizetype found = lastEqual ? installed.lastIndexOf(name) : installed.indexOf(name);
    if (found >= 0)
        return int(found);
    return installed.isEmpty() ? -1 : 0;
}

QString choosePrinter(const QString& wanted, const QStringList& installed)
{
    // With no printers the index is -1, for which value() returns an empty string.
    return installed.value(printerIndex(wanted, installed));
}

QString namedPrinter(const QString& wanted, const QStringList& installed, const QString& defaultName)
{
    const QString name = wanted.trimmed();
    if (name.isEmpty())
        return defaultName;
    if (!installed.contains(name))
        throw AppError("Error NO SE ENCONTRO LA IMPRESORA: " + name);
    return name;
}

}  // namespace rpt
