/*
 * Builds the list of bands that make up a report, finds bands and items by name, and measures text
 * in design pixels. The add methods create a band, leave it in the report's ownership and return a
 * plain pointer for further setup. The text functions share one measuring surface and unhinted
 * fonts, so the line breaks from wrapText, the heights from textHeight and the widths from
 * textWidth agree with each other.
 */
#include "platform/report/Report.h"
#include <QFontMetricsF>
#include <QImage>
#include <QTextLayout>

namespace rpt {

Report::Report(const QString& name) : name(name), font("Arial", 10) {}

template <class T>
T* Report::add(std::unique_ptr<T> band)
{
    // Taken before the move empties band. The band itself lives on the heap, so the pointer stays
    // valid while bands_ grows, until the report is destroyed.
    T* raw = band.get();
    bands_.push_back(std::move(band));
    return raw;
}

Band* Report::addTitle(const QString& name, double height)
{
    return add(std::make_unique<Band>(BandType::Title, name, height));
}

Band* Report::addPageHeader(const QString& name, double height)
{
    return add(std::make_unique<Band>(BandType::PageHeader, name, height));
}

Band* Report::addPageFooter(const QString& name, double height)
{
    return add(std::make_unique<Band>(BandType::PageFooter, name, height));
}

Band* Report::addSummary(const QString& name, double height)
{
    return add(std::make_unique<Band>(BandType::Summary, name, height));
}

DetailBand* Report::addDetail(const QString& name, double height, DataSource* source)
{
    return add(std::make_unique<DetailBand>(name, height, source));
}

GroupBand* Report::addGroup(const QString& name, double height, DetailBand* detail, const QString& keyField)
{
    return add(std::make_unique<GroupBand>(name, height, detail, keyField));
}

Band* Report::addGroupFooter(GroupBand* group, const QString& name, double height)
{
    // The footer is owned by bands_ like any other band, and the group only points to it. group
    // must not be null.
    group->footer = add(std::make_unique<Band>(BandType::GroupFooter, name, height));
    return group->footer;
}

StringsBand* Report::addStrings(const QString& name, double height, Band* master)
{
    return add(std::make_unique<StringsBand>(name, height, master));
}

LoopBand* Report::addLoop(const QString& name, double height, Band* master)
{
    return add(std::make_unique<LoopBand>(name, height, master));
}

Band* Report::findBand(const QString& name) const
{
    // Each band is followed down its chain of children before the next one is tried, and the first
    // match wins.
    for (const auto& band : bands_)
        for (Band* b = band.get(); b; b = b->child())
            if (b->name.compare(name, Qt::CaseInsensitive) == 0)
                return b;
    return nullptr;
}

Item* Report::findItem(const QString& name) const
{
    // Band::findItem goes through the child bands itself, so only the top-level bands are visited
    // here.
    for (const auto& band : bands_)
        if (Item* item = band->findItem(name))
            return item;
    return nullptr;
}

// Letter paper with 10 mm margins leaves 195.9 mm, about 740.4 design pixels.
double Report::contentWidth() const { return mmToPx(page.widthMm - page.leftMm - page.rightMm); }

namespace {
// Text is measured on a 96 dpi surface with hinting off, so that measures scale exactly
// to every output resolution.
const QPaintDevice* measureDevice()
{
    // One pixel is enough because only the resolution matters. The image is static, so the
    // returned pointer stays valid between calls.
    static QImage image = [] {
        QImage img(1, 1, QImage::Format_RGB32);
        // An inch is 0.0254 m, so 96 dpi becomes 3780 dots per metre.
        img.setDotsPerMeterX(qRound(kDesignDpi / 0.0254));
        img.setDotsPerMeterY(qRound(kDesignDpi / 0.0254));
        return img;
    }();
    return &image;
}

QFont unhinted(QFont font)
{
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}
}  // namespace

double lineHeight(const QFont& font) { return QFontMetricsF(unhinted(font), measureDevice()).height(); }

// The width of the text set as a single line, without wrapping.
double textWidth(const QString& text, const QFont& font)
{
    return QFontMetricsF(unhinted(font), measureDevice()).horizontalAdvance(text);
}

QStringList wrapText(const QString& text, const QFont& font, double width)
{
    QStringList lines;
    const QFont f = unhinted(font);
    // Empty parts are kept: "A\n\nB" gives three paragraphs, a final line break adds a blank line,
    // and an empty text still yields one.
    for (const QString& paragraph : QString(text).replace("\r\n", "\n").split('\n')) {
        if (paragraph.isEmpty()) {
            lines << QString();
            continue;
        }
        QTextLayout layout(paragraph, f, const_cast<QPaintDevice*>(measureDevice()));
        QTextOption option;
        // Breaks between words where it can, and inside a word only when that word is wider than
        // the line.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            QString piece = paragraph.mid(line.textStart(), line.textLength());
            // The spaces at which a line was broken belong to its range; they are dropped so that
            // the piece ends in a visible character. A paragraph of spaces alone becomes an empty
            // line.
            while (!piece.isEmpty() && piece.back().isSpace())
                piece.chop(1);
            lines << piece;
        }
        layout.endLayout();
    }
    return lines;
}

// An empty text is still one line high, since wrapText returns one empty line for it.
double textHeight(const QString& text, const QFont& font, double width)
{
    return wrapText(text, font, width).size() * lineHeight(font);
}

}  // namespace rpt
