/*
 * Answers questions about the accounts in MAYOR and AUXILIAR: listings, existence checks and
 * whether other rows still refer to an account. Every statement filters by TIPO_GASTOS, so the
 * same account number under another value counts as a different account. The listings run on the
 * caller's query and leave it open, while the checks and GET_SUBCTAS use a query of their own.
 */
#include "finance/data/TCTAS.h"
#include "core/base/TCON_DB.h"

namespace {

// The keys of params have to be the parameter names used in sql. Only the presence of a first row
// matters; its values are not read.
bool anyRow(TCON_DB& conn, const QString& sql, const QVariantMap& params)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.bind(it.key(), it.value());
    q.open();
    const bool found = !q.eof();
    q.close();
    return found;
}

// Despite the name it stops short of opening: the caller still binds the parameters and calls
// open().
void openOn(db::Query& q, TCON_DB& conn, const QString& sql)
{
    q.close();
    conn.SET_PROPERTIES(q);
    q.setSQL(sql);
}

}  // namespace

const QString TCTAS_MAY::SELECT_SQL =
    "SELECT ID_CTA_MAYOR,DESC_CTA_MAYOR,TIPO_GASTOS FROM MAYOR WHERE TIPO_GASTOS=:VTIPO_GASTOS ORDER BY ID_CTA_MAYOR";

void TCTAS_MAY::GET_ALL_CAT_CTAS_MAY(int VTIPO_GASTOS, int, db::Query& VIBQ, TCON_DB& VCON)
{
    openOn(VIBQ, VCON, SELECT_SQL);
    VIBQ.bind("VTIPO_GASTOS", VTIPO_GASTOS);
    VIBQ.open();
}

bool TCTAS_MAY::EXISTE(int VTIPO_GASTOS, const QString& VCTA_MAY, TCON_DB& VCON)
{
    return anyRow(VCON, "SELECT 1 FROM MAYOR WHERE TIPO_GASTOS=:VTIPO AND ID_CTA_MAYOR=:VCTA",
                  {{"VTIPO", VTIPO_GASTOS}, {"VCTA", VCTA_MAY}});
}

// POLIZA_DET is asked only when AUXILIAR has no row for the account. Both statements share one set
// of keys, so their parameter names must stay the same.
bool TCTAS_MAY::EN_USO(int VTIPO_GASTOS, const QString& VCTA_MAY, TCON_DB& VCON)
{
    const QVariantMap keys{{"VTIPO", VTIPO_GASTOS}, {"VCTA", VCTA_MAY}};
    return anyRow(VCON, "SELECT FIRST 1 1 FROM AUXILIAR WHERE TIPO_GASTOS=:VTIPO AND ID_CTA_MAYOR=:VCTA", keys)
           || anyRow(VCON, "SELECT FIRST 1 1 FROM POLIZA_DET WHERE TIPO_GASTOS=:VTIPO AND ID_CTA_MAYOR=:VCTA", keys);
}

const QString TCTAS_AUX::SELECT_SQL =
    "SELECT ID_CTA_MAYOR,ID_CTA_AUX,DESC_CTA_AUX,TIPO_CTA,TIPO_GASTOS FROM AUXILIAR "
    "WHERE TIPO_GASTOS=:VTIPO_GASTOS AND ID_CTA_MAYOR=:VCTA_MAY ORDER BY ID_CTA_MAYOR,ID_CTA_AUX";

void TCTAS_AUX::GET_CTAS_AUX_FROM_CTA_MAY(int VTIPO_GASTOS, const QString& VCTA_MAY, db::Query& VIBQ, TCON_DB& VCON)
{
    openOn(VIBQ, VCON, SELECT_SQL);
    VIBQ.bind("VTIPO_GASTOS", VTIPO_GASTOS);
    VIBQ.bind("VCTA_MAY", VCTA_MAY);
    VIBQ.open();
}

// ID_CAT and DESC must name columns that SELECT_SQL returns.
TLIST_DATOS_CVE TCTAS_AUX::GET_SUBCTAS(int VTIPO_GASTOS, const QString& VCTA_MAY, const QString& ID_CAT,
                                       const QString& DESC, TCON_DB& VCON)
{
    db::Query q;
    GET_CTAS_AUX_FROM_CTA_MAY(VTIPO_GASTOS, VCTA_MAY, q, VCON);
    TLIST_DATOS_CVE list = TIBQ_CONV::IBQTOLIST_DATO_CLAVE(q, ID_CAT, DESC);
    q.close();
    return list;
}

bool TCTAS_AUX::EXISTE(int VTIPO_GASTOS, const QString& VCTA_MAY, const QString& VCTA_AUX, TCON_DB& VCON)
{
    return anyRow(VCON, "SELECT 1 FROM AUXILIAR WHERE TIPO_GASTOS=:VTIPO AND ID_CTA_MAYOR=:VCTA AND ID_CTA_AUX=:VAUX",
                  {{"VTIPO", VTIPO_GASTOS}, {"VCTA", VCTA_MAY}, {"VAUX", VCTA_AUX}});
}

// The major account is part of the match, so an equal ID_CTA_AUX under another major account does
// not count as use.
bool TCTAS_AUX::EN_USO(int VTIPO_GASTOS, const QString& VCTA_MAY, const QString& VCTA_AUX, TCON_DB& VCON)
{
    return anyRow(VCON,
                  "SELECT FIRST 1 1 FROM POLIZA_DET WHERE TIPO_GASTOS=:VTIPO AND ID_CTA_MAYOR=:VCTA "
                  "AND ID_CTA_AUX=:VAUX",
                  {{"VTIPO", VTIPO_GASTOS}, {"VCTA", VCTA_MAY}, {"VAUX", VCTA_AUX}});
}
