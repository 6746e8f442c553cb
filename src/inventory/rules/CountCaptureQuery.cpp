/*
 * Totals a range of count captures by first listing the numbers that have lines and then adding up
 * the processed totals of each one.
 */
#include "inventory/rules/CountCaptureQuery.h"
#include "core/base/TCON_DB.h"
#include "inventory/data/TMOV_DIRECTOS.h"
#include <QList>
#include <QPair>

TTOT_MOV CountCaptureQuery::balance(int INI, int FIN, TCON_DB& conn)
{
    TTOT_MOV suma;
    if (FIN < INI)
        return suma;
    // The numbers of the range that have lines, with their warehouse, read at once.
    QList<QPair<int, QString>> capturas;
    {
        // The inner scope finishes this query before the totals are read on the same connection.
        db::Query q;
        conn.SET_PROPERTIES(q);
        // Grouping gives one row per number, so a capture with five lines is added once, under the
        // lowest ALM among them.
        q.setSQL("SELECT MD.ID_TRANS,MIN(MD.ALM) ALM FROM MOV_DIRECTOS MD WHERE MD.ID_TRANS BETWEEN :VINI AND :VFIN "
                 "GROUP BY MD.ID_TRANS ORDER BY MD.ID_TRANS");
        q.bind("VINI", INI).bind("VFIN", FIN);
        q.open();
        for (; !q.eof(); q.next())
            capturas.append({q.field("ID_TRANS").asInt(), q.field("ALM").asString().trimmed()});
    }
    for (const auto& [trans, almacen] : capturas) {
        const TTOT_MOV t = TMOV_DIRECTOS::GET_TOTALES_FROM_mov_directos(TMOV_DIRECTOS::SOLO_PROCESADOS, almacen,
                                                                        TMOV_DIRECTOS::BUSQ_X_TRANS, trans, conn);
        suma.TOT_IN += t.TOT_IN;
        suma.TOT_OUT += t.TOT_OUT;
        suma.TOT_SALDO += t.TOT_SALDO;
    }
    return suma;
}
