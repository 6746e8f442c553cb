#include "core/base/TIBQ_CONV.h"
#include "platform/base/AppError.h"
#include "platform/db/Query.h"

namespace {

void requireDistinctNames(const db::Query& q)
{
    QStringList seen;
    for (int i = 0; i < q.fieldCount(); ++i) {
        if (seen.contains(q.fieldName(i)))
            throw AppError("Columna repetida en la consulta: " + q.fieldName(i));
        seen << q.fieldName(i);
    }
}

template <typename Map, typename Value>
QList<Map> rows(db::Query& q, Value value)
{
    requireDistinctNames(q);
    q.last();
    QList<Map> list;
    list.reserve(q.recordCount());
    for (q.first(); !q.eof(); q.next()) {
        Map row;
        for (int i = 0; i < q.fieldCount(); ++i)
            row.insert(q.fieldName(i), value(q.field(i)));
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
        list.LISTA_S << key.trimmed() + "=" + text;
        list.LIST_CVE << key;
        list.LIST_DATO << text;
    }
    return list;
}
