#pragma once
#include "core/base/TIBQ_CONV.h"

class TCON_DB;
namespace db {
class Query;
}

// Customer discount profiles (CLIENTEXDESCUENTO): a discount percent per customer and product
// classification. On the caller's connection; nothing is committed.
class TCLIEXDESCDAO {
public:
    // Opens on VIBQ (bound to a connection) the company's customers with an active profile row,
    // plus VCLI, when above 0, whatever the status of its rows; one row per customer by name:
    // ALIAS (name, alias, or name + " - " + alias), CLAVE and NOMBRE.
    static void GET_ALL_CLI_WITH_DESC(db::Query& VIBQ, int VCIA, int VCLI);
    // The same rows as a key/text list (CLAVE, ALIAS).
    static TLIST_DATOS_CVE GET_ALL_CLI_WITH_DESC_TO_LIST_DATOS(int VCIA, TCON_DB& VCONN, int VCLI);
    // Opens on VIBQ the profile rows of the customer (every customer when VCLI is not above 0),
    // by customer and classification.
    static void GET_DESCUENTOS(db::Query& VIBQ, int VCLI, TCON_DB& VCONN);
};
