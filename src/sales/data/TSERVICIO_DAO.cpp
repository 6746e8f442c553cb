/*
 * Lists the service places and changes their status, one statement to a method. A place is taken
 * only from STATUS 0, while its release does not ask what status it had.
 */
#include "sales/data/TSERVICIO_DAO.h"
#include "core/base/TCON_DB.h"
#include "core/base/TIBQ_CONV.h"
#include "platform/db/Query.h"

TListMapString TSERVICIO_DAO::GET_ALL_SERVICIOS(TCON_DB& VCONN)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    q.setSQL("SELECT * FROM SERVICIOS ORDER BY ID_SERVICIO");
    q.open();
    return TIBQ_CONV::IBQTOLIST(q);
}

bool TSERVICIO_DAO::UPDATE_STATUS_ON(int VID_SERVICIO, int VFOL_SAL, TCON_DB& VCONN, int VSTATUS)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    // The check for a free place and its taking are one statement, with no gap between a read and
    // a write.
    q.setSQL("UPDATE SERVICIOS SET FOL_SAL=:VFOL,STATUS=:VSTATUS WHERE ID_SERVICIO=:VID AND STATUS=0");
    q.bind("VFOL", VFOL_SAL).bind("VSTATUS", VSTATUS).bind("VID", VID_SERVICIO);
    q.exec();
    return q.rowsAffected() == 1;
}

void TSERVICIO_DAO::UPDATE_STATUS_OFF(int VID_SERVICIO, int VSTATUS, TCON_DB& VCONN)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    // FOL_SAL keeps its last folio, and a missing place goes unreported.
    q.setSQL("UPDATE SERVICIOS SET STATUS=:VSTATUS WHERE ID_SERVICIO=:VID");
    q.bind("VSTATUS", VSTATUS).bind("VID", VID_SERVICIO);
    q.exec();
}
