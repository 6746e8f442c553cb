#pragma once
#include "core/base/RowTypes.h"
#include <QString>
#include <memory>

class TCON_DB;

// The till permission counters (PERMISOSXPV) on a connection of their own; every operation
// commits. The kind is passed as its character code: 66 "B" delete a line, 68 "D" cancel a
// sale in progress.
class TPERMISOSXPV {
public:
    // CREATE: connects to the database with its two parameter lines.
    TPERMISOSXPV(const QString& NAME_DB, const QString& VCAD1, const QString& VCAD2);
    ~TPERMISOSXPV();
    TPERMISOSXPV(const TPERMISOSXPV&) = delete;
    TPERMISOSXPV& operator=(const TPERMISOSXPV&) = delete;

    // Permissions left; 0 for a till without a row.
    int FIND_NUM_PERMISOXPV(int VTPER, const QString& VMOD, const QString& VPV);
    // Spends one permission when the till has one left; the database decides, so of two tills
    // spending the last one at once only one gets it. True when one was spent.
    bool DECREMENTAR_PERMISO_PV(int VTPER, const QString& VMOD, const QString& VPV);
    void UPDATE_NUM_PERMISOS(int VTPER, const QString& VMOD, int VNUM, const QString& VPV);
    // PV and NUM_PERMISOS of every till of that kind and screen, by till.
    TListMapString FIND_PERMISOSXPV(int VTPER, const QString& VMOD);

private:
    std::unique_ptr<TCON_DB> conn_;
};
