#include "sales/rules/TPREVENTABUSS.h"
#include "core/base/TCON_DB.h"

void TPREVENTABUSS::changeUserPreventa(int vid, const QString& vUser, TCON_DB& VCONN)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    q.setSQL("UPDATE PREVENTA SET USUARIO=:VUSER WHERE ID_PREVENTA=:VID AND FOLIO=0");
    q.bind("VUSER", vUser).bind("VID", vid);
    q.exec();
}
