#pragma once
#include "core/base/RowTypes.h"
#include <QJsonArray>
#include <QJsonObject>

namespace db {
class Query;
}

// Rows as JSON: one object per row, one member per column named after it, every value the
// column's trimmed text as a JSON string (also numbers and empty values).
class TjsonTools {
public:
    // {"PS": [header rows...]}, the first header row holding the lines as "item" after its
    // columns (an empty array for no line). DTMaster must hold a row.
    static QJsonObject masterDetailToJson(db::Query& DTMaster, db::Query& DTDetail);
    static QJsonArray ibTableToJson(db::Query& dataTable);
    static QJsonArray dataMapToJson(const TListMapString& dataMap);
};
