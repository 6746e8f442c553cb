#pragma once
#include "cfdi/records/TWS_BEAN.h"

class TCON_DB;

// Reads endpoint rows. Each read runs on a short connection of its own to the database of
// CONN, so the caller's transaction is neither committed nor rolled back by it.
class TWS_DAO {
public:
    // The first row whose ACTIVO is VACTIVO (PASS and TOKEN deciphered).
    static TWS_BEAN GET_WS_ACTIVE(const TCON_DB& CONN, int VACTIVO);
    // The row VID_WS (PASS deciphered; TOKEN left empty).
    static TWS_BEAN GET_WS_TRESOLAN(const TCON_DB& CONN, int VID_WS);
};
