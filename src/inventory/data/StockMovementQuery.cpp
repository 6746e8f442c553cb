#include "inventory/data/StockMovementQuery.h"
#include "core/base/TCON_DB.h"
#include "platform/base/AppError.h"
#include <QDateTime>
#include <QRegularExpression>

namespace {

QString codes(const QList<int>& list)
{
    QStringList out;
    for (int code : list)
        out << QString::number(code);
    return out.join(',');
}

}  // namespace

const QStringList& StockMovementQuery::ORDER_FIELDS()
{
    static const QStringList fields = {"FECHA",    "NOM_ALM", "MATERIAL", "NOMBRE", "CAN_ENT", "CAN_SAL",
                                       "UNIDADES", "TMOV",    "OBSERV",   "VALE",   "MOV"};
    return fields;
}

QString StockMovementQuery::filters() const
{
    QString sql;
    const QString kinds = QStringList{codes(entradas), codes(salidas)}.filter(QRegularExpression(".")).join(',');
    if (!kinds.isEmpty())
        sql += " AND M.STATUS IN (" + kinds + ")";
    if (!producto.isEmpty())
        sql += " AND M.MATERIAL=:VMAT ";
    if (!almacen.isEmpty())
        sql += " AND M.ALMACEN=:VALM";
    return sql;
}

void StockMovementQuery::bind(db::Query& q) const
{
    q.bind("VF_INI", QDateTime(inicio, QTime(0, 0))).bind("VF_FIN", QDateTime(fin.addDays(1), QTime(0, 0)));
    if (!producto.isEmpty())
        q.bind("VMAT", producto);
    if (!almacen.isEmpty())
        q.bind("VALM", almacen);
}

void StockMovementQuery::open(db::Query& q, TCON_DB& conn, const QString& orderBy) const
{
    if (!ORDER_FIELDS().contains(orderBy))
        throw AppError("COLUMNA NO VALIDA: " + orderBy);
    q.close();
    conn.SET_PROPERTIES(q);
    q.setSQL("SELECT M.*,A.DESCRIPCION AS NOM_ALM,D.DESCRIPCION AS TMOV,CASE WHEN M.STATUS<10 THEN 'ENTRADA' WHEN "
             "M.STATUS>20 THEN 'SALIDAS' END AS MOV,CASE WHEN M.STATUS<10 THEN M.CANTIDAD END AS CAN_ENT,CASE WHEN "
             "M.STATUS>=10 THEN M.CANTIDAD END AS CAN_SAL,MA.NOMBRE FROM (((MOVALM M LEFT JOIN ALMACEN A ON "
             "M.CIA=A.CIA AND M.ALMACEN=A.CLAVE) LEFT JOIN DESC_MOV D ON M.STATUS=D.ID_DES) LEFT JOIN PRODUCTO_GRAL "
             "MA ON M.CIA=MA.CIA AND M.MATERIAL=MA.MATERIAL) WHERE M.FECHA>=:VF_INI AND M.FECHA<:VF_FIN "
             + filters() + " ORDER BY " + orderBy);
    bind(q);
    q.open();
}

StockMovementQuery::Totales StockMovementQuery::totales(TCON_DB& conn) const
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("SELECT SUM(IIF(M.STATUS<10,M.CANTIDAD,0)) ENTRADAS,SUM(IIF(M.STATUS>20,M.CANTIDAD,0)) SALIDAS FROM "
             "MOVALM M WHERE M.FECHA>=:VF_INI AND M.FECHA<:VF_FIN "
             + filters());
    bind(q);
    q.open();
    return {q.field("ENTRADAS").asDouble(), q.field("SALIDAS").asDouble()};
}
