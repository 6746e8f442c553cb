/*
 * Creates the items of a band and looks them up by name. Each add method builds an item, hands it
 * to the band and returns a plain pointer, which lasts as long as the band keeps the item. A band
 * may also own one child band, and findItem continues into it.
 */
#include "platform/report/ReportBands.h"

namespace rpt {

template <class T>
T* Band::add(std::unique_ptr<T> item)
{
    T* raw = item.get();
    items_.push_back(std::move(item));
    return raw;
}

Label* Band::addLabel(const QString& name, const QRectF& rect, const QString& caption)
{
    auto* label = add(std::make_unique<Label>(name, rect));
    label->caption = caption;
    return label;
}

Memo* Band::addMemo(const QString& name, const QRectF& rect) { return add(std::make_unique<Memo>(name, rect)); }

DataField* Band::addDataField(const QString& name, const QRectF& rect, DataSource* source, const QString& field,
                              const QString& mask)
{
    auto* item = add(std::make_unique<DataField>(name, rect, source, field));
    item->mask = mask;
    return item;
}

SysData* Band::addSysData(const QString& name, const QRectF& rect, SysData::Kind kind)
{
    return add(std::make_unique<SysData>(name, rect, kind));
}

Sum* Band::addSum(const QString& name, const QRectF& rect, DataSource* source, const QString& field,
                  const QString& mask)
{
    auto* item = add(std::make_unique<Sum>(name, rect, source, field));
    item->mask = mask;
    // A total in a group footer starts afresh after each printing, so it covers one group; in
    // other bands it runs on.
    item->resetAfterPrint = type == BandType::GroupFooter;
    return item;
}

Image* Band::addImage(const QString& name, const QRectF& rect) { return add(std::make_unique<Image>(name, rect)); }

Shape* Band::addShape(const QString& name, const QRectF& rect, Shape::Kind kind)
{
    return add(std::make_unique<Shape>(name, rect, kind));
}

Band* Band::addChild(const QString& name, double height)
{
    // A band holds a single child: a second call destroys the first, and pointers to it or its
    // items become invalid. Longer chains are made by calling addChild on the child.
    child_ = std::make_unique<Band>(BandType::Child, name, height);
    return child_.get();
}

Item* Band::findItem(const QString& name) const
{
    // The band's own items come before those of its child, so on equal names the outer one is
    // found.
    for (const auto& item : items_)
        if (item->name.compare(name, Qt::CaseInsensitive) == 0)
            return item.get();
    return child_ ? child_->findItem(name) : nullptr;
}

}  // namespace rpt
