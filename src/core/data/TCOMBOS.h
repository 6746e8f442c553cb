#pragma once
#include <QString>

class TCON_DB;
namespace db {
class Query;
}

// Components of combo products (TCOMBO), on the caller's connection.
class TCOMBOS {
public:
    static void INSERT_PROD_TO_COMBO(TCON_DB& VCONN, const QString& VCB_PADRE, const QString& VCB_HIJO);
    static void DEL_PROD_TO_COMBO(TCON_DB& VCONN, const QString& VCB_PADRE, const QString& VCB_HIJO);
    // The active components of a combo with their name, unit and price inside the combo.
    // The active components of a combo (parameters VSTAT and VCB_PADRE), for editable grids.
    static const char* const COMBO_LINES_SQL;
    static void GET_ALL_PROD_OF_COMBO(db::Query& IBQ, const QString& VCB_OF_COMBO_PADRE);
};
