/*
 * Produces the printed text of the data, system and sum items, read afresh each time the engine
 * places them. Data fields and sums read the source's current record, so the engine must have
 * moved it first; their numbers share formatMasked() and the one installed formatter.
 */
#include "platform/report/ReportItems.h"
#include "platform/report/DataSource.h"

namespace rpt {

namespace {
MaskFormatter& maskFormatter()
{
    static MaskFormatter formatter;
    return formatter;
}
}  // namespace

void setMaskFormatter(MaskFormatter formatter) { maskFormatter() = std::move(formatter); }

QString formatMasked(double value, const QString& mask)
{
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 prints as 0.3.
    if (mask.isEmpty() || !maskFormatter())
        return QString::number(value, 'g', 15);
    return maskFormatter()(value, mask);
}

QString DataField::text(const PrintState&) const
{
    if (!source || source->eof())
        return {};
    const QVariant v = source->value(field);
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString("dd/MM/yyyy");
    case QMetaType::QDateTime:
        return v.toDateTime().toString("dd/MM/yyyy hh:mm:ss");
    case QMetaType::QString:
        // With a mask, a text is converted to a number first, and one that is not a number is
        // formatted as 0.
        return mask.isEmpty() ? v.toString() : formatMasked(v.toString().toDouble(), mask);
    default:
        break;
    }
    bool numeric = false;
    const double d = v.toDouble(&numeric);
    if (numeric && !mask.isEmpty())
        return formatMasked(d, mask);
    return v.toString();
}

QString SysData::text(const PrintState& state) const
{
    switch (kind) {
    case Kind::PageNumber:
        return prefix + QString::number(state.pageNumber);
    case Kind::Date:
        return prefix + state.started.date().toString("dd/MM/yyyy");
    case Kind::Time:
        return prefix + state.started.time().toString("hh:mm:ss");
    case Kind::DateTime:
        return prefix + state.started.toString("dd/MM/yyyy hh:mm:ss");
    }
    return prefix;
}

void Sum::add()
{
    if (source && !source->eof())
        total += source->value(field).toDouble();
}

QString Sum::text(const PrintState&) const { return formatMasked(total, mask); }

}  // namespace rpt
