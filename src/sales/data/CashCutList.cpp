/*
 * Lists, sums and numbers cash cuts, with one shared FROM and WHERE text so all three cover the
 * same rows.
 */
#include "sales/data/CashCutList.h"
#include "core/base/TCON_DB.h"
#include <QStringList>

namespace {

const QString kRange = " FROM CORTE_CAJA C WHERE C.FECHA BETWEEN :FECHA_INI AND :FECHA_FIN";

void bindRange(db::Query& q, const QDate& from, const QDate& to)
{
    // For 1 to 3 March this binds 1 March 00:00 and 4 March 00:00.
    q.bind("FECHA_INI", from.startOfDay()).bind("FECHA_FIN", to.addDays(1).startOfDay());
}

}  // namespace

void CashCutList::list(db::Query& query, const QDate& from, const QDate& to)
{
    // The caller's query may be reused, but must already have its connection.
    query.close();
    query.setSQL("SELECT *" + kRange + " ORDER BY C.N_CORTE");
    bindRange(query, from, to);
    query.open();
}

double CashCutList::total(TCON_DB& conn, const QDate& from, const QDate& to)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    // Without matching rows, SUM still returns one row, holding NULL.
    q.setSQL("SELECT SUM(C.IMPORTE) IMPORTE" + kRange);
    bindRange(q, from, to);
    q.open();
    return q.field("IMPORTE").asDouble();
}

QString CashCutList::numbers(TCON_DB& conn, const QDate& from, const QDate& to)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("SELECT C.N_CORTE" + kRange + " ORDER BY C.N_CORTE");
    bindRange(q, from, to);
    q.open();
    QStringList numbers;
    for (; !q.eof(); q.next())
        numbers << QString::number(q.field("N_CORTE").asInt());
    return numbers.join(',');
}
