#pragma once
#include "platform/base/AppError.h"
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

// The item of the report with that name and kind; raises when the design has none.
template <class T>
T& itemOf(const rpt::Report& report, const QString& name)
{
    T* found = report.find<T>(name);
    if (!found)
        throw AppError("El reporte no tiene el componente " + name);
    return *found;
}

// The band of the report with that name and kind; raises when the design has none.
template <class T = rpt::Band>
T& bandOf(const rpt::Report& report, const QString& name)
{
    T* found = dynamic_cast<T*>(report.findBand(name));
    if (!found)
        throw AppError("El reporte no tiene el componente " + name);
    return *found;
}

}  // namespace PrintItems
