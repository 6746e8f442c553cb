#pragma once
#include "core/base/TIBQ_CONV.h"
#include <QString>

class TCON_DB;
namespace db {
class Query;
}

// Major accounts of one journal.
class TCTAS_MAY {
public:
    // The statement of the catalog grid; bound by VTIPO_GASTOS.
    static const QString SELECT_SQL;

    static void GET_ALL_CAT_CTAS_MAY(int VTIPO_GASTOS, int VCIA, db::Query& VIBQ, TCON_DB& VCON);
    static bool EXISTE(int VTIPO_GASTOS, const QString& VCTA_MAY, TCON_DB& VCON);
    // Whether the account has sub-accounts or entry lines.
    static bool EN_USO(int VTIPO_GASTOS, const QString& VCTA_MAY, TCON_DB& VCON);
};

// Sub-accounts of the major accounts of one journal.
class TCTAS_AUX {
public:
    // The statement of the sub-account grid; bound by VTIPO_GASTOS and VCTA_MAY.
    static const QString SELECT_SQL;

    static void GET_CTAS_AUX_FROM_CTA_MAY(int VTIPO_GASTOS, const QString& VCTA_MAY, db::Query& VIBQ, TCON_DB& VCON);
    // Key and text pairs from the columns ID_CAT and DESC of the account's sub-accounts.
    static TLIST_DATOS_CVE GET_SUBCTAS(int VTIPO_GASTOS, const QString& VCTA_MAY, const QString& ID_CAT,
                                       const QString& DESC, TCON_DB& VCON);
    static bool EXISTE(int VTIPO_GASTOS, const QString& VCTA_MAY, const QString& VCTA_AUX, TCON_DB& VCON);
    // Whether entry lines charge the sub-account.
    static bool EN_USO(int VTIPO_GASTOS, const QString& VCTA_MAY, const QString& VCTA_AUX, TCON_DB& VCON);
};
