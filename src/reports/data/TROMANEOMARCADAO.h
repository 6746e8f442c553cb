#pragma once
#include "platform/db/Query.h"

class TCON_DB;

// The producers' box barcode layouts (ROMANEO_MARCA).
class TROMANEOMARCADAO {
public:
    // All layouts by ID_MARCA, into the caller's query (already bound to its connection).
    static void GET_ALL_ROMNEOMARCAS(db::Query& query);
    static void GET_ROMNEOMARCA_BY_ID(int VIDMARCA, db::Query& query, TCON_DB& conn);
};
