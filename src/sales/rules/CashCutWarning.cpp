/*
 * Builds the warning by comparing the oldest uncut sale's date with the server's as dd/MM/yyyy
 * text, so both must share that format.
 */
#include "sales/rules/CashCutWarning.h"
#include "core/base/TCON_DB.h"
#include "core/base/TUTILS_DB.h"
#include "sales/data/TCOR_CAJADAO.h"

QString CashCutWarning::message(TCON_DB& conn, const QString& pv)
{
    const QString oldest = TCOR_CAJADAO(conn).GET_VENTA_AFTER_CC(pv);
    if (oldest.isEmpty() || oldest == TUTILS_DB::SERVER_DATETIME(conn).toString("dd/MM/yyyy"))
        return QString();
    return "EXISTEN VENTAS SIN CORTE DE CAJA DESDE EL " + oldest;
}
