/*
 * Turns a typed amount and description into one petty cash row and inserts it in a transaction.
 */
#include "sales/rules/PettyCashEntry.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TUTILS_DB.h"
#include "sales/data/TCAJACHICADAO.h"

void PettyCashEntry::save(TCON_DB& conn, const TMapString& settings, int userId, const QString& description,
                          const QString& amount)
{
    TCAJACHICABEAN row;
    row.IMPORTE = sysfmt::toFloatOrRaise(amount.trimmed());
    row.PUNTO_VENTA = TMANAGER_LIST::FIND_IN_LIST(settings, "CN", true);
    row.TIPO_MOV = "E";
    row.DESCRIPCION_MOV = description;
    row.ID_USER = userId;
    inTransaction(conn, false, [&] {
        // Dated by the server's clock rather than the workstation's, and read in the same
        // transaction as the insert.
        row.FECHA_MOV = TUTILS_DB::SERVER_DATETIME(conn);
        TCAJACHICADAO::INSERT_DATA(row, conn);
    });
}
