/*
 * Turns a report's bands into pages of positioned elements. run() sorts the bands through
 * collect(), prints the titles and the first page header, lets runDependents() drive details,
 * strings and loops, and ends with the summaries and the last footer. Flowing bands go through
 * print(), which runs the handlers, breaks the page when needed and has place() turn the items
 * into elements at height y_; child and dependent bands follow by recursion. Sums are fed in
 * runDetail() and read when their band is placed, so the order of adding, printing and resetting
 * decides the totals.
 */
#include "platform/report/ReportEngine.h"
#include "platform/report/DataSource.h"
#include "platform/report/Report.h"
#include <QHash>
#include <cmath>

namespace rpt {

namespace {

void fitLine(Element& e, TextItem::Overflow overflow);

// Holds the state of one rendering. An instance serves for a single run(), since collect() appends
// to its lists and run() moves the document out at the end.
class Renderer {
public:
    explicit Renderer(Report& report) : report_(report) {}
    Document run();

private:
    void collect();
    void newPage();
    void printPageFooter();
    void print(Band& band);
    void place(const Band& band);
    void placeText(const TextItem& item, double x, double y);
    void runDetail(DetailBand& detail);
    void runDependents(const Band* master);
    double limit() const;

    Report& report_;
    Document doc_;
    PrintState state_;
    Band* header_ = nullptr;
    Band* footer_ = nullptr;
    QHash<const Band*, QList<Band*>> dependents_;  // strings and loop bands by master
    QList<Sum*> sums_;
    // Page limits in design pixels from the paper's corner. y_ is where the next band goes, and
    // bodyTop_ the height at which a page still counts as empty.
    double left_ = 0, top_ = 0, bottom_ = 0;
    double y_ = 0;
    double bodyTop_ = 0;
};

Document Renderer::run()
{
    // Runs before the report's handler, so a detail, strings or loop band or a sum added by that
    // handler misses the lists filled here.
    collect();
    // Zeroed before the handler runs, so a starting amount it puts in a sum is kept.
    for (Sum* sum : sums_)
        sum->total = 0;
    state_ = {1, QDateTime::currentDateTime()};
    if (report_.beforePrint)
        report_.beforePrint(report_);

    const PageSetup& page = report_.page;
    doc_.page = page;
    // Named for its document: the report's title, else its name.
    doc_.title = report_.title.isEmpty() ? report_.name : report_.title;
    left_ = mmToPx(page.leftMm);
    top_ = mmToPx(page.topMm);
    bottom_ = mmToPx(page.lengthMm - page.bottomMm);

    // The first page opens with the title; the page header (the column titles of the forms
    // that have both) follows it, and heads every later page.
    doc_.pages.append(Page());
    y_ = bodyTop_ = top_;
    for (const auto& band : report_.bands())
        if (band->type == BandType::Title)
            print(*band);
    if (header_ && report_.firstPageHeader)
        print(*header_);

    runDependents(nullptr);
    for (const auto& band : report_.bands())
        if (band->type == BandType::Summary)
            print(*band);

    if (report_.lastPageFooter)
        printPageFooter();
    if (report_.afterPrint)
        report_.afterPrint(report_);
    return std::move(doc_);
}

// The report's own flow: details, and strings and loop bands without a master band,
// in the order they were added.
void Renderer::collect()
{
    for (const auto& band : report_.bands()) {
        switch (band->type) {
        case BandType::PageHeader:
            if (!header_)
                header_ = band.get();
            break;
        case BandType::PageFooter:
            if (!footer_)
                footer_ = band.get();
            break;
        case BandType::Detail:
            dependents_[nullptr].append(band.get());
            break;
        case BandType::Strings:
            dependents_[static_cast<StringsBand*>(band.get())->master].append(band.get());
            break;
        case BandType::Loop:
            dependents_[static_cast<LoopBand*>(band.get())->master].append(band.get());
            break;
        default:
            break;
        }
        // Child bands are owned by their parent, so the chain is walked to reach their sums too.
        for (Band* b = band.get(); b; b = b->child())
            for (const auto& item : b->items())
                if (auto* sum = dynamic_cast<Sum*>(item.get()))
                    sums_.append(sum);
    }
}

// The lowest point a flowing band may reach: with bottom_ at 1000 and a footer of 60 it is 940.
// Worked out at each call, so a footer changed by a handler counts at once.
double Renderer::limit() const { return footer_ && footer_->enabled ? bottom_ - footer_->height : bottom_; }

void Renderer::newPage()
{
    // The footer goes first: place() draws on the last page of the document, and the page number
    // must still be that of the page being closed.
    printPageFooter();
    doc_.pages.append(Page());
    ++state_.pageNumber;
    y_ = top_;
    if (header_)
        print(*header_);
    bodyTop_ = y_;
}

void Renderer::printPageFooter()
{
    if (!footer_ || !footer_->enabled)
        return;
    bool printBand = true;
    if (footer_->beforePrint)
        footer_->beforePrint(*footer_, printBand);
    if (!printBand || !footer_->enabled)
        return;
    // The footer sits against the bottom margin wherever the body ended. Overwriting y_ does no
    // harm, because newPage() sets it again for the next page.
    y_ = bottom_ - footer_->height;
    place(*footer_);
    if (footer_->afterPrint)
        footer_->afterPrint(*footer_);
}

void Renderer::print(Band& band)
{
    if (!band.enabled)
        return;
    bool printBand = true;
    if (band.beforePrint)
        band.beforePrint(band, printBand);
    // The handler may have cleared either flag. A band skipped here also skips its child, its
    // dependents, the reset of its sums and its after-print handler.
    if (!printBand || !band.enabled)
        return;
    const bool frame = band.type == BandType::PageHeader || band.type == BandType::PageFooter;
    // Tested after the handler, so a height set there counts. A band that does not fit moves to a
    // new page unless the body is still empty, as one taller than the page would only leave a
    // blank page behind. Page headers are exempt because newPage() itself prints them.
    if (!frame && y_ + band.height > limit() && y_ > bodyTop_)
        newPage();
    place(band);
    y_ += band.height;
    // The reset follows place(), so the total is printed first, and precedes afterPrint, which
    // already sees 0.
    for (const auto& item : band.items())
        if (auto* sum = dynamic_cast<Sum*>(item.get()); sum && sum->resetAfterPrint)
            sum->total = 0;
    if (band.afterPrint)
        band.afterPrint(band);
    if (Band* child = band.child())
        print(*child);
    runDependents(&band);
}

void Renderer::runDependents(const Band* master)
{
    for (Band* band : dependents_.value(master)) {
        if (band->type == BandType::Detail) {
            runDetail(static_cast<DetailBand&>(*band));
        } else if (auto* strings = dynamic_cast<StringsBand*>(band)) {
            for (int i = 0; i < strings->items.size(); ++i) {
                strings->setIndex(i);
                print(*strings);
            }
        } else if (auto* loop = dynamic_cast<LoopBand*>(band)) {
            // Read once: a handler that changes the count while the loop prints affects its next
            // run, not this one.
            const int count = loop->count;
            for (int i = 0; i < count; ++i) {
                loop->setIteration(i);
                print(*loop);
            }
        }
    }
}

void Renderer::runDetail(DetailBand& detail)
{
    DataSource* source = detail.source;
    if (!source)
        return;
    QList<GroupBand*> groups;
    for (const auto& band : report_.bands())
        if (auto* group = dynamic_cast<GroupBand*>(band.get()); group && group->detail == &detail)
            groups.append(group);
    QList<Sum*> sums;
    for (Sum* sum : sums_)
        if (sum->source == source)
            sums.append(sum);

    auto closeGroups = [&](int from) {
        for (int j = groups.size() - 1; j >= from; --j)
            if (groups[j]->footer)
                print(*groups[j]->footer);
    };
    QVariantList keys(groups.size());
    bool first = true;
    for (source->first(); !source->eof(); source->next()) {
        // The first record opens all groups. Later, changed is the outermost group whose key
        // differs, and the groups inside it restart even if their own key is equal. With groups by
        // branch and day, a new branch gives 0: day footer, branch footer, branch header, day
        // header.
        int changed = first ? 0 : -1;
        for (int i = 0; i < groups.size() && changed < 0; ++i)
            if (source->value(groups[i]->keyField) != keys[i])
                changed = i;
        if (changed >= 0) {
            if (!first)
                closeGroups(changed);
            for (int j = changed; j < groups.size(); ++j) {
                keys[j] = source->value(groups[j]->keyField);
                print(*groups[j]);
            }
        }
        first = false;
        // Added after the footers of the closed groups, whose totals must leave this record out,
        // and before the detail prints, so a running sum there includes it.
        for (Sum* sum : sums)
            sum->add();
        print(detail);
    }
    if (!first)
        closeGroups(0);
}

void Renderer::place(const Band& band)
{
    Page& page = doc_.pages.last();
    for (const auto& item : band.items()) {
        if (!item->enabled)
            continue;
        const QRectF rect = item->rect.translated(left_, y_);
        if (auto* text = dynamic_cast<const TextItem*>(item.get())) {
            placeText(*text, rect.x(), rect.y());
        } else if (auto* image = dynamic_cast<const Image*>(item.get())) {
            if (!image->picture.isNull())
                page.elements.append(
                    {Element::Kind::Image, rect, {}, {}, Qt::AlignLeft, image->picture, image->stretch});
        } else if (auto* shape = dynamic_cast<const Shape*>(item.get())) {
            Element e;
            e.penWidth = shape->penWidth;
            e.kind = shape->kind == Shape::Kind::Box ? Element::Kind::Box : Element::Kind::Line;
            e.rect = rect;
            if (shape->kind == Shape::Kind::HorizontalLine)
                e.rect.setHeight(0);
            else if (shape->kind == Shape::Kind::VerticalLine)
                e.rect.setWidth(0);
            page.elements.append(e);
        }
    }
}

void Renderer::placeText(const TextItem& item, double x, double y)
{
    const QString text = item.text(state_);
    if (text.isEmpty())
        return;
    const QFont font = report_.fontOf(item);
    const QStringList lines =
        item.wordWrap ? wrapText(text, font, item.rect.width()) : QString(text).replace("\r\n", "\n").split('\n');
    const double step = lineHeight(font);
    Page& page = doc_.pages.last();
    // With a step of 15 and an item height of 40, two lines print: the third would end at 45, past
    // 40.5.
    for (int i = 0; i < lines.size(); ++i) {
        // Lines below the item's height are cut off, as on the design; the first always prints.
        if (i > 0 && (i + 1) * step > item.rect.height() + 0.5)
            break;
        if (lines[i].isEmpty())
            continue;
        Element e;
        e.rect = QRectF(x, y + i * step, item.rect.width(), step);
        e.text = lines[i];
        e.font = font;
        e.alignment = item.alignment;
        fitLine(e, item.overflow);
        if (!e.text.isEmpty())
            page.elements.append(e);
    }
}

// A line wider than its item, cut to the characters that fit or printed smaller.
void fitLine(Element& e, TextItem::Overflow overflow)
{
    const double room = e.rect.width();
    if (overflow == TextItem::Overflow::Run || textWidth(e.text, e.font) <= room)
        return;
    if (overflow == TextItem::Overflow::Cut) {
        while (!e.text.isEmpty() && textWidth(e.text, e.font) > room)
            e.text.chop(1);
        while (!e.text.isEmpty() && e.text.back().isSpace())
            e.text.chop(1);
        return;
    }
    // Smaller by tenths of a point until the line fits.
    double points = std::floor(e.font.pointSizeF() * room / textWidth(e.text, e.font) * 10) / 10;
    for (; points > 1; points -= 0.1) {
        e.font.setPointSizeF(points);
        if (textWidth(e.text, e.font) <= room)
            break;
    }
}

}  // namespace

Document render(Report& report) { return Renderer(report).run(); }

}  // namespace rpt
