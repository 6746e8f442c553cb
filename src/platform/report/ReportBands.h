#pragma once
#include "platform/report/ReportItems.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace rpt {

class DataSource;

enum class BandType { Title, PageHeader, PageFooter, Detail, GroupHeader, GroupFooter, Summary, Child, Strings, Loop };

// One horizontal strip of the report. Its before-print handler may change the band
// (height, enabled, items) and may skip this one print by clearing `printBand`.
class Band {
public:
    Band(BandType type, const QString& name, double height) : type(type), name(name), height(height) {}
    virtual ~Band() = default;
    Band(const Band&) = delete;
    Band& operator=(const Band&) = delete;

    const BandType type;
    QString name;
    double height;  // design pixels
    bool enabled = true;
    std::function<void(Band& band, bool& printBand)> beforePrint;
    std::function<void(Band& band)> afterPrint;

    Label* addLabel(const QString& name, const QRectF& rect, const QString& caption = {});
    Memo* addMemo(const QString& name, const QRectF& rect);
    DataField* addDataField(const QString& name, const QRectF& rect, DataSource* source, const QString& field,
                            const QString& mask = {});
    SysData* addSysData(const QString& name, const QRectF& rect, SysData::Kind kind);
    Sum* addSum(const QString& name, const QRectF& rect, DataSource* source, const QString& field,
                const QString& mask = {});
    Image* addImage(const QString& name, const QRectF& rect);
    Shape* addShape(const QString& name, const QRectF& rect, Shape::Kind kind);

    // A child band prints right after each print of this band.
    Band* addChild(const QString& name, double height);
    Band* child() const { return child_.get(); }

    const std::vector<std::unique_ptr<Item>>& items() const { return items_; }
    Item* findItem(const QString& name) const;  // ignores letter case

private:
    template <class T>
    T* add(std::unique_ptr<T> item);
    std::vector<std::unique_ptr<Item>> items_;
    std::unique_ptr<Band> child_;
};

class DetailBand : public Band {
public:
    DetailBand(const QString& name, double height, DataSource* source)
            : Band(BandType::Detail, name, height), source(source)
    {
    }
    DataSource* source;  // not owned
};

// Opens a group of a detail band: prints before the first record and whenever the key
// field changes; its footer (when set) prints after the last record of each group. The
// footer prints once the change is seen, so its data fields read the next group's first
// record: totals belong in sums, captions in labels set by the handlers.
class GroupBand : public Band {
public:
    GroupBand(const QString& name, double height, DetailBand* detail, const QString& keyField)
            : Band(BandType::GroupHeader, name, height), detail(detail), keyField(keyField)
    {
    }
    DetailBand* detail;
    QString keyField;
    Band* footer = nullptr;
};

// Prints once per entry of `items`, not at all without entries; `index()` is the entry printing.
class StringsBand : public Band {
public:
    StringsBand(const QString& name, double height, Band* master)
            : Band(BandType::Strings, name, height), master(master)
    {
    }
    QStringList items;
    Band* master;  // null: the report itself
    int index() const { return index_; }
    void setIndex(int i) { index_ = i; }

private:
    int index_ = 0;
};

// Prints `count` times after each print of its master; `iteration()` counts from 0.
class LoopBand : public Band {
public:
    LoopBand(const QString& name, double height, Band* master) : Band(BandType::Loop, name, height), master(master) {}
    int count = 0;
    Band* master;  // null: the report itself
    int iteration() const { return iteration_; }
    void setIteration(int i) { iteration_ = i; }

private:
    int iteration_ = 0;
};

}  // namespace rpt
