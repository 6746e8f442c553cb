#pragma once
#include "platform/report/PageSetup.h"
#include "platform/report/ReportBands.h"
#include <QFont>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace rpt {

// A banded report: paper, base font and bands. Bands of the report's own flow (title,
// details, strings and loop bands without a master band) print in the order they were
// added, the title first and the summary last; page header and footer frame every page.
class Report {
public:
    explicit Report(const QString& name = {});
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    QString name;
    QString title;
    PageSetup page;
    QFont font;  // base font of every text item without its own
    bool firstPageHeader = true;
    bool lastPageFooter = true;
    // Printer settings: an empty name means the default printer; a form may choose one
    // in its before-print handlers (matched by choosePrinter).
    QString printerName;
    // Print only on the printer named exactly (see namedPrinter); preview and export never
    // depend on it.
    bool namedPrinterOnly = false;
    int copies = 1;
    // Run at the start and at the end of every rendering (each preview, print or export).
    std::function<void(Report&)> beforePrint;
    std::function<void(Report&)> afterPrint;

    Band* addTitle(const QString& name, double height);
    Band* addPageHeader(const QString& name, double height);
    Band* addPageFooter(const QString& name, double height);
    Band* addSummary(const QString& name, double height);
    DetailBand* addDetail(const QString& name, double height, DataSource* source);
    GroupBand* addGroup(const QString& name, double height, DetailBand* detail, const QString& keyField);
    Band* addGroupFooter(GroupBand* group, const QString& name, double height);
    StringsBand* addStrings(const QString& name, double height, Band* master = nullptr);
    LoopBand* addLoop(const QString& name, double height, Band* master = nullptr);

    const std::vector<std::unique_ptr<Band>>& bands() const { return bands_; }
    // Lookups ignore letter case; child bands and their items are searched too.
    Band* findBand(const QString& name) const;
    Item* findItem(const QString& name) const;
    template <class T>
    T* find(const QString& name) const
    {
        return dynamic_cast<T*>(findItem(name));
    }

    double contentWidth() const;  // design pixels between the side margins
    QFont fontOf(const TextItem& item) const { return item.font.value_or(font); }

private:
    template <class T>
    T* add(std::unique_ptr<T> band);
    std::vector<std::unique_ptr<Band>> bands_;
};

// Text laid out the way the report prints it: word-wrapped lines and their height in
// design pixels, measured in the font the text is printed with.
QStringList wrapText(const QString& text, const QFont& font, double width);
double lineHeight(const QFont& font);
double textWidth(const QString& text, const QFont& font);
double textHeight(const QString& text, const QFont& font, double width);

}  // namespace rpt
