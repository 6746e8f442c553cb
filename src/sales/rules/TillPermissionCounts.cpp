/*
 * Keeps each till's count as loaded beside the edited one, so that saving writes just the rows
 * where they differ.
 */
#include "sales/rules/TillPermissionCounts.h"
#include "core/base/TCONVERS_.h"
#include "sales/data/TPERMISOSXPV.h"

void TillPermissionCounts::load(TPERMISOSXPV& dao)
{
    rows_.clear();
    for (const TMapString& stored : dao.FIND_PERMISOSXPV(kind_, module_)) {
        Row row;
        row.till = stored.value("PV");
        row.read = row.current = TCONVERS_::STRTOINT_(stored.value("NUM_PERMISOS"));
        rows_.append(row);
    }
}

void TillPermissionCounts::change(int row, int delta)
{
    if (row >= 0 && row < rows_.size())
        rows_[row].current += delta;
}

void TillPermissionCounts::save(TPERMISOSXPV& dao)
{
    // A count raised from 3 to 4 and lowered again equals its read value and is not written.
    for (const Row& row : rows_)
        if (row.current != row.read)
            dao.UPDATE_NUM_PERMISOS(kind_, module_, row.current, row.till);
    load(dao);
}
