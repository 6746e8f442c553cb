#pragma once
#include "platform/report/Report.h"
#include <QFont>

// Pieces every printout's design is made of.
namespace PrintItems {

// Arial at a size in points: the face of every printout.
inline QFont arial(double points, bool bold = false)
{
    QFont f("Arial");
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// A label of the band with its fixed caption, if any, and its alignment.
inline rpt::Label* put(rpt::Band& band, const QString& name, const QRectF& rect, const QString& caption = {},
                       Qt::Alignment alignment = Qt::AlignLeft)
{
    rpt::Label* l = band.addLabel(name, rect, caption);
    l->alignment = alignment;
    return l;
}

}  // namespace PrintItems
