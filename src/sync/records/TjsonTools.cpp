/*
 * Turns query rows into JSON along one path: a query is read into a list of column maps, and each
 * map becomes an object.
 */
#include "sync/records/TjsonTools.h"
#include "core/base/TIBQ_CONV.h"
#include "platform/db/Query.h"

QJsonObject TjsonTools::masterDetailToJson(db::Query& DTMaster, db::Query& DTDetail)
{
    QJsonArray master = ibTableToJson(DTMaster);
    QJsonObject first = master.at(0).toObject();
    first.insert("item", ibTableToJson(DTDetail));
    // QJsonArray::at() gives a copy, so the enlarged header goes back in here; without this the
    // lines would be lost.
    master.replace(0, first);
    return QJsonObject{{"PS", master}};
}

QJsonArray TjsonTools::ibTableToJson(db::Query& dataTable) { return dataMapToJson(TIBQ_CONV::IBQTOLIST(dataTable)); }

QJsonArray TjsonTools::dataMapToJson(const TListMapString& dataMap)
{
    QJsonArray rows;
    for (const TMapString& row : dataMap) {
        QJsonObject object;
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            object.insert(it.key(), it.value());
        rows.append(object);
    }
    return rows;
}
