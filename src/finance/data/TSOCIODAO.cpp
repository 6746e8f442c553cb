#include "finance/data/TSOCIODAO.h"
#include "core/base/TCON_DB.h"

int TSOCIODAO::GET_IDSOCIOFROMRFC(TCON_DB& CONN, const QString& RFC)
{
    db::Query q;
    CONN.SET_PROPERTIES(q);
    q.setSQL("SELECT IDSOCIO FROM SOCIO WHERE RFC=:VRFC");
    q.bind("VRFC", RFC);
    q.open();
    return q.eof() ? -1 : q.field(0).asInt();
}
