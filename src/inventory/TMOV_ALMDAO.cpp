/*
 * Reads movement codes and descriptions from DESC_MOV in ascending code order: TIPO 1 selects
 * codes below 20, any other value 20 and above.
 */
#include "inventory/TMOV_ALMDAO.h"
#include "core/TCON_DB.h"
#include "core/TIBQ_CONV.h"

TListMapString TMOV_ALMDAO::GET_CAT_MOV(int TIPO, const QString& ORDERBY, TCON_DB& VCON)
{
    Q_UNUSED(ORDERBY);
    db::Query q;
    VCON.SET_PROPERTIES(q);
    q.setSQL(QString("SELECT ID_DES,DESCRIPCION DESC_MOV FROM DESC_MOV DM WHERE ")
             + (TIPO == 1 ? " ID_DES<20 " : " ID_DES>=20 ") + " ORDER BY ID_DES ASC");
    q.open();
    return TIBQ_CONV::IBQTOLIST(q);
}
