/*
 * Supplies the SQL texts for listing the relation tables and runs the two updates that set or
 * clear PRODUCTO_NEW in T_RELACION. The select functions only return text, whose parameters the
 * caller binds; the updates run on the given connection.
 */
#include "core/data/TRELACIONDAO.h"
#include "core/base/TCON_DB.h"
#include "platform/base/AppError.h"
#include <QHash>
#include <QStringList>

QString TRELACIONDAO::sortedSelect(const QString& table, const QString& column)
{
    static const QHash<QString, QStringList> kColumns = {
        {"T_RELACION", {"PRODUCTO_OLD", "FAC_CONV", "CB", "NOMBRE", "PRODUCTO_NEW"}},
        {"TPROD_VENTA", {"PRODUCTO", "NOMBRE", "CB", "PROD_NEW", "FC"}},
    };
    const QString name = column.trimmed().toUpper();
    // Table and column cannot be bound, so both must match the list before they enter the SQL. An
    // unknown table yields an empty list and is refused too; " nombre " passes as NOMBRE.
    if (!kColumns.value(table).contains(name))
        throw AppError("No se puede ordenar " + table + " por " + column);
    return "SELECT * FROM " + table + " ORDER BY " + name;
}

QString TRELACIONDAO::presentationsSelect()
{
    return "select pg.material,pg.NOMBRE nom_prodgral,m.NOMBRE nom_material,M.CB,M.FACTOR_CONV,M.P_V_MOST "
           "from PRODUCTO_GRAL pg,MATERIA m where pg.cia=m.cia and pg.MATERIAL=m.material AND PG.material=:VIDMAT "
           "ORDER BY M.FACTOR_CONV, M.CB";
}

QString TRELACIONDAO::relatedSelect()
{
    return "SELECT * FROM T_RELACION WHERE PRODUCTO_NEW=:VIDPROD ORDER BY PRODUCTO_OLD";
}

void TRELACIONDAO::UPDATE_CVE_PROD(TCON_DB& conn, const QList<OldProduct>& rows, const QString& material)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("UPDATE T_RELACION SET PRODUCTO_NEW=:VNEW WHERE PRODUCTO_OLD=:VOLD AND FAC_CONV=:VFC AND CB=:VCB "
             "AND NOMBRE=:VNOMBRE");
    // One statement serves all rows, with its five parameters bound again each time. The four old
    // values must match together, so another factor under the same barcode stays untouched.
    for (const OldProduct& row : rows) {
        q.bind("VNEW", material.trimmed()).bind("VOLD", row.PRODUCTO_OLD).bind("VFC", row.FAC_CONV);
        q.bind("VCB", row.CB).bind("VNOMBRE", row.NOMBRE);
        q.exec();
    }
}

void TRELACIONDAO::DEL_RELACION(TCON_DB& conn, const QString& cb)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("UPDATE T_RELACION SET PRODUCTO_NEW=NULL WHERE CB=:VCODBAR");
    q.bind("VCODBAR", cb);
    q.exec();
}
