/*
 * Loads the filter lists of the report screens from the database and picks entries from them by
 * position. Each list starts with an "all" entry of key 0 ahead of the rows read, so positions in
 * a list are one higher than the row numbers.
 */
#include "reports/data/ReportFilterCatalogs.h"
#include "core/base/TCON_DB.h"
#include "platform/db/Query.h"

namespace {

FilterList listOf(TCON_DB& conn, const QString& all, const QString& sql, const char* key, const char* description)
{
    FilterList list{{0, all}};
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL(sql);
    for (q.open(); !q.eof(); q.next())
        list << FilterChoice{q.field(key).asInt(), q.field(description).asString().trimmed()};
    return list;
}

}  // namespace

ReportFilterCatalogs ReportFilterCatalogs::load(TCON_DB& conn)
{
    // The values fill the struct by position, so their order must stay brands, grades,
    // classifications.
    return {listOf(conn, "TODAS LAS MARCAS", "SELECT CVE_MARCA, DESCRIPCION FROM MARCA ORDER BY DESCRIPCION",
                   "CVE_MARCA", "DESCRIPCION"),
            listOf(conn, "TODAS LAS CALIFICACIONES", "SELECT ID_CALIFICACION, DESC_CALIFICACION FROM CAT_CALIFICACION",
                   "ID_CALIFICACION", "DESC_CALIFICACION"),
            listOf(conn, "TODAS LAS CLASIFICACIONES",
                   "SELECT ID_CLASIFICACION, DESC_CLASIFICACION FROM CLASIFICACION CL ORDER BY CL.DESC_CLASIFICACION",
                   "ID_CLASIFICACION", "DESC_CLASIFICACION")};
}

FilterChoice ReportFilterCatalogs::choice(const FilterList& list, int index)
{
    // Negative and too large positions fall back to the first entry; on an empty list value(0)
    // gives a default choice with key 0 instead of failing.
    return index > 0 && index < list.size() ? list[index] : list.value(0);
}
