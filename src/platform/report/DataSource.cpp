/*
 * Feeds report bands with records, either from rows in memory or from a database query. Both
 * sources follow the same walk: first, then value and next until eof.
 */
#include "platform/report/DataSource.h"
#include "platform/db/Query.h"

namespace rpt {

namespace {
QMap<QString, QVariant> upperKeys(const QMap<QString, QVariant>& row)
{
    // Keys that differ only in case collapse into one entry, and the last one visited stays.
    QMap<QString, QVariant> out;
    for (auto it = row.begin(); it != row.end(); ++it)
        out.insert(it.key().toUpper(), it.value());
    return out;
}
}  // namespace

ListSource::ListSource(QList<QMap<QString, QVariant>> rows) { setRows(std::move(rows)); }

void ListSource::setRows(QList<QMap<QString, QVariant>> rows)
{
    rows_.clear();
    for (const auto& row : rows)
        rows_.append(upperKeys(row));
    // New rows restart the walk; append leaves the position alone.
    current_ = 0;
}

void ListSource::append(const QMap<QString, QVariant>& row) { rows_.append(upperKeys(row)); }

QVariant ListSource::value(const QString& field) const
{
    // Past the last row, or with no rows, the answer is an invalid QVariant.
    if (eof())
        return {};
    return rows_.at(current_).value(field.toUpper());
}

void QuerySource::first()
{
    // An inactive query is left alone, and eof then reports true, so it reads as an empty source.
    if (query_.active())
        query_.first();
}

void QuerySource::next() { query_.next(); }

bool QuerySource::eof() const { return !query_.active() || query_.eof(); }

QVariant QuerySource::value(const QString& field) const
{
    if (eof())
        return {};
    return query_.field(field).value();
}

}  // namespace rpt
