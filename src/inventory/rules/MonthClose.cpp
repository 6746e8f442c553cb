/*
 * Closes a month by running a stored procedure once per product, in key order. The input is
 * validated before the connection opens, then the product list is read whole, and each product is
 * closed in its own transaction. Failures are gathered by product name and returned at the end.
 */
#include "inventory/rules/MonthClose.h"
#include "core/base/TCON_DB.h"
#include "platform/base/AppError.h"
#include <QList>
#include <QPair>

// Checks the month first: index 12 gives MSG_MES, a year of "abc" MSG_ANIO, and "2004" MSG_RANGO.
QString MonthClose::validar(const QString& anio, int indiceMes)
{
    if (indiceMes < 0 || indiceMes > 11)
        return MSG_MES;
    bool ok = false;
    const int year = anio.trimmed().toInt(&ok);
    if (!ok)
        return MSG_ANIO;
    if (year < 2005)
        return MSG_RANGO;
    return {};
}

QStringList MonthClose::procesar(const QString& anio, int indiceMes, bool iniInv, const Avance& avance)
{
    const QString fault = validar(anio, indiceMes);
    if (!fault.isEmpty())
        throw AppError(fault);
    TCON_DB conn(run_.database, run_.user, run_.password);
    QList<QPair<QString, QString>> productos;
    // Copying the list first lets its transaction end before the per-product ones begin on the
    // same connection.
    inTransaction(conn, false, [&] {
        db::Query q;
        conn.SET_PROPERTIES(q);
        q.setSQL("SELECT MATERIAL,NOMBRE FROM PRODUCTO_GRAL ORDER BY MATERIAL");
        q.open();
        for (; !q.eof(); q.next())
            productos.append({q.field("MATERIAL").asString().trimmed(), q.field("NOMBRE").asString().trimmed()});
    });
    QStringList errores;
    db::StoredProc sp = conn.storedProc("SP_CERRAR_MES_INV");
    for (int i = 0; i < productos.size(); ++i) {
        const auto& [clave, nombre] = productos.at(i);
        try {
            inTransaction(conn, false, [&] {
                sp.bind("VANIO", anio.trimmed().toInt())
                    .bind("VALMACEN", run_.almacen.trimmed())
                    .bind("VPRODUCTO", clave)
                    .bind("VMES", mes(indiceMes))
                    .bind("VINI_INI_NOW", iniInv ? "S" : "N");
                sp.execProc();
            });
        } catch (const std::exception&) {
            errores << MSG_PRODUCTO + nombre;
        }
        // Reported for failed products too, so the position still reaches the total.
        if (avance)
            avance(i + 1, productos.size(), clave);
    }
    TCON_DB::COMMIT(&conn, true);
    return errores;
}
