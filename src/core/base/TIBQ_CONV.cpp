/*
 * Converts the rows of an open query into lists of row maps or into the parallel lists of a combo
 * box. Both map forms share one template: it sorts the columns once, then walks the rows and
 * passes each field through the converter it was given. The key and text form walks the query
 * itself. Each walk starts at the first row and leaves the query at its end.
 */
#include "core/base/TIBQ_CONV.h"
#include "platform/base/AppError.h"
#include "platform/db/Query.h"
#include <algorithm>
#include <vector>

namespace {

// The query's column names in the row maps' key order, each with its column index.
std::vector<std::pair<QString, int>> sortedColumns(const db::Query& q)
{
    std::vector<std::pair<QString, int>> columns;
    for (int i = 0; i < q.fieldCount(); ++i)
        columns.emplace_back(q.fieldName(i), i);
    std::sort(columns.begin(), columns.end());
    // Sorting puts equal names side by side, so comparing neighbours is enough: CVE, NOM, CVE
    // sorts to CVE, CVE, NOM and raises.
    for (size_t i = 1; i < columns.size(); ++i)
        if (columns[i].first == columns[i - 1].first)
            throw AppError("Columna repetida en la consulta: " + columns[i].first);
    return columns;
}

template <typename Map, typename Value>
QList<Map> rows(db::Query& q, Value value)
{
    const std::vector<std::pair<QString, int>> columns = sortedColumns(q);
    q.last();
    QList<Map> list;
    list.reserve(q.recordCount());
    for (q.first(); !q.eof(); q.next()) {
        // Keys come in the map's order, so each one is appended without a search.
        Map row;
        for (const auto& [name, i] : columns)
            row.insert(row.cend(), name, value(q.field(i)));
        list << row;
    }
    return list;
}

}  // namespace

TListMapString TIBQ_CONV::IBQTOLIST(db::Query& IBQ)
{
    return rows<TMapString>(IBQ, [](const db::Field& f) { return f.asString().trimmed(); });
}

TListMapVariant TIBQ_CONV::IBQTOLIST_VARIANT(db::Query& IBQ)
{
    return rows<TMapVariant>(IBQ, [](const db::Field& f) { return f.value(); });
}

TLIST_DATOS_CVE TIBQ_CONV::IBQTOLIST_DATO_CLAVE(db::Query& IBQ, const QString& VCVE, const QString& VDATO)
{
    TLIST_DATOS_CVE list;
    for (IBQ.first(); !IBQ.eof(); IBQ.next()) {
        const QString key = IBQ.field(VCVE).asString();
        const QString text = IBQ.field(VDATO).asString().trimmed();
        // One entry per row goes into each list, so an index means the same row in all three. Key
        // " 7 " with text "Caja " gives "7=Caja", while LIST_CVE keeps " 7 ".
        list.LISTA_S << key.trimmed() + "=" + text;
        list.LIST_CVE << key;
        list.LIST_DATO << text;
    }
    return list;
}
