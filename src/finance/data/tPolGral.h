#pragma once
#include "core/base/RowTypes.h"
#include "finance/records/JournalRecords.h"
#include <optional>

class TCON_DB;
namespace db {
class Query;
}

// Journal entries and their lines. Every statement carries the journal's kind; nothing is
// committed here. The period statements read the filter dictionary: "FECHAINI" and "FECHAFIN"
// (required; the period runs from the first day at 00:00 to the start of the day after the
// last), "TIPO_SUBCTA" (the sub-account class, "-1" every class), "ID_CTA" (the major account,
// "-1" every one) and "ID_SUBCTA" (the sub-account, "-1" every one; read only with an account).
class tPolGral {
public:
    // The lines of one entry (bound by VTIPO_GASTOS and VPOL) with their sub-account's
    // description, by line number.
    static const QString LINES_SQL;

    // A new entry's number, taken from the kind's counter outside the caller's transaction.
    int GET_LAST_ID_POLIZA(int VTIPO_GASTOS, TCON_DB& VCON);
    void INSERT_POL(const tPolBean& VPOLBEAN, TCON_DB& VCON);
    std::optional<tPolBean> get_poliza(int VTIPO_GASTOS, int vidpol, TCON_DB& vcon);
    // The next line number of the entry, counting the lines of the caller's transaction.
    int get_max_ctrl(int VTIPO_GASTOS, int vidpol, TCON_DB& vcon);
    // The entry's lines with their sub-account's description, by line number.
    void GetPolDet(int VTIPO_GASTOS, db::Query& vibq, int vidpol, TCON_DB& vcon);
    // The sum of the entry's charges.
    double GET_TOTAL_POL(int VTIPO_GASTOS, int VIDPOL, TCON_DB& VCON);

    // The lines of the period; an entry of the period without lines gives one row of nulls.
    void GET_DATOS(int VTIPO_GASTOS, TIPO_ORDEN VORDER, const TMapString& VDATOS, db::Query& VIBQ, TCON_DB& VCON);
    // The sum of the charges of the period's lines.
    double GET_SUM_DATOS(int VTIPO_GASTOS, const TMapString& VDATOS, TCON_DB& VCON);
    // One row per major account: ID_CTA_MAYOR, DESC_CTA_MAYOR, TOTAL.
    void GET_DATOS_POLIZA_GROUP_BY_MAYOR(int VTIPO_GASTOS, const TMapString& VDATOS, db::Query& VIBQ, TCON_DB& VCON);
    // One row per major account, year and month: VYEAR, VMONTH, ID_CTA_MAYOR, DESC_CTA_MAYOR, TOTAL.
    void GET_DATOS_POLIZA_GROUP_BY_MAYOR_ANUAL(int VTIPO_GASTOS, const TMapString& VDATOS, db::Query& VIBQ,
                                               TCON_DB& VCON);
    TListMapString GET_DATOS_POLIZA_GROUP_BY_MAYOR_ANUAL_(int VTIPO_GASTOS, const TMapString& VDATOS, TCON_DB& VCON);
};
