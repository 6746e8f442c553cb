#pragma once
#include "core/base/RowTypes.h"

class TCON_DB;

// The service places (SERVICIOS) on the caller's connection; nothing is committed.
class TSERVICIO_DAO {
public:
    // Every place, by number, as rows of column texts.
    static TListMapString GET_ALL_SERVICIOS(TCON_DB& VCONN);
    // Records the exit folio and status of a place that is free (STATUS 0); false when the place
    // is missing or not free, and nothing changes.
    static bool UPDATE_STATUS_ON(int VID_SERVICIO, int VFOL_SAL, TCON_DB& VCONN, int VSTATUS);
    static void UPDATE_STATUS_OFF(int VID_SERVICIO, int VSTATUS, TCON_DB& VCONN);
};
