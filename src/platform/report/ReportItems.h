#pragma once
#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace rpt {

class DataSource;

// What the items of a band may read while it prints.
struct PrintState {
    int pageNumber = 1;
    QDateTime started;
};

// Something placed on a band. Geometry is in design pixels relative to the band.
// Printing follows `enabled` alone: `visible` is kept for the forms but never hides an item.
class Item {
public:
    Item(const QString& name, const QRectF& rect) : name(name), rect(rect) {}
    virtual ~Item() = default;
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    QString name;
    QRectF rect;
    bool enabled = true;
    bool visible = true;
};

// Any item that prints text. `font` unset means the report's base font.
class TextItem : public Item {
public:
    using Item::Item;
    virtual QString text(const PrintState& state) const = 0;

    // What a printed line wider than the item does: runs on past the item's right side (a
    // caption whose design is narrower than its text), is cut at the last character that fits
    // (a field of one line in its column), or prints in a smaller size that fits (a line whose
    // characters are counted, never broken again).
    enum class Overflow { Run, Cut, Shrink };

    std::optional<QFont> font;
    Qt::Alignment alignment = Qt::AlignLeft;
    bool wordWrap = false;
    Overflow overflow = Overflow::Run;
};

class Label : public TextItem {
public:
    using TextItem::TextItem;
    QString text(const PrintState&) const override { return caption; }
    QString caption;
};

// Several lines of text, word-wrapped to the item's width.
class Memo : public TextItem {
public:
    Memo(const QString& name, const QRectF& rect) : TextItem(name, rect) { wordWrap = true; }
    QString text(const PrintState&) const override { return lines.join('\n'); }
    QStringList lines;
};

// A field of the current record; numbers go through the display mask when one is set.
class DataField : public TextItem {
public:
    DataField(const QString& name, const QRectF& rect, DataSource* source, const QString& field)
            : TextItem(name, rect), source(source), field(field)
    {
    }
    QString text(const PrintState& state) const override;
    DataSource* source;
    QString field;
    QString mask;
};

class SysData : public TextItem {
public:
    enum class Kind { PageNumber, Date, Time, DateTime };
    SysData(const QString& name, const QRectF& rect, Kind kind) : TextItem(name, rect), kind(kind) {}
    QString text(const PrintState& state) const override;
    Kind kind;
    QString prefix;
};

// Running sum of a field over the records of a detail band. A sum that resets after
// printing starts again from 0 (group footers); every rendering starts all sums at 0.
class Sum : public TextItem {
public:
    Sum(const QString& name, const QRectF& rect, DataSource* source, const QString& field)
            : TextItem(name, rect), source(source), field(field)
    {
    }
    QString text(const PrintState& state) const override;
    void add();
    DataSource* source;
    QString field;
    QString mask;
    bool resetAfterPrint = false;
    double total = 0;
};

class Image : public Item {
public:
    using Item::Item;
    QImage picture;
    bool stretch = false;
};

class Shape : public Item {
public:
    enum class Kind { HorizontalLine, VerticalLine, Box };
    Shape(const QString& name, const QRectF& rect, Kind kind) : Item(name, rect), kind(kind) {}
    Kind kind;
    double penWidth = 1;
};

// Formats a number by a display mask ("###,###,##0.00" and the like). The program installs
// its one formatter at start; without one a number prints in its plain form.
using MaskFormatter = std::function<QString(double value, const QString& mask)>;
void setMaskFormatter(MaskFormatter formatter);
QString formatMasked(double value, const QString& mask);

}  // namespace rpt
