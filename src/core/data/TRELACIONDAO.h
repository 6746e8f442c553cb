#pragma once
#include <QList>
#include <QString>

class TCON_DB;

// The work tables of the product code relation tool (T_RELACION, TPROD_VENTA, RELACION_T),
// which relate the products of an earlier catalog to today's. Nothing is committed here.
class TRELACIONDAO {
public:
    // One T_RELACION row as read: the values that find it.
    struct OldProduct {
        QString PRODUCTO_OLD;
        double FAC_CONV = 0;
        QString CB;
        QString NOMBRE;
    };

    // "SELECT * FROM " table " ORDER BY " column, for T_RELACION and TPROD_VENTA; the column must
    // be one of the table's own, anything else is refused.
    static QString sortedSelect(const QString& table, const QString& column);
    // The general product VIDMAT with its presentations (material, names, CB, FACTOR_CONV, P_V_MOST).
    static QString presentationsSelect();
    // The old products related to product VIDPROD.
    static QString relatedSelect();

    // Relates the rows to product material.
    static void UPDATE_CVE_PROD(TCON_DB& conn, const QList<OldProduct>& rows, const QString& material);
    // Unrelates every row of the barcode.
    static void DEL_RELACION(TCON_DB& conn, const QString& cb);
};
