#pragma once
#include "platform/db/Query.h"
#include <QDate>
#include <QString>

// The sales list as the tab-separated "ventas.txt": a title line with the period, the header and
// one line per row of the open list, read from its first row to its end.
class SalesExport {
public:
    static void write(const QString& path, const QDate& from, const QDate& to, db::Query& list);
};
