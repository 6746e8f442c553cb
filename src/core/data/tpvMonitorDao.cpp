/*
 * Records in PV_MONITOR when a point of sale enters and leaves, and reads its row back. Both
 * updates go through stamp, which differs only in the column and status it is given: 1 with
 * ACCES_IN, 0 with ACCES_OUT.
 */
#include "core/data/tpvMonitorDao.h"
#include "core/base/TCON_DB.h"
#include "core/base/TIBQ_CONV.h"
#include "core/base/TUTILS_DB.h"
#include "platform/base/AppError.h"

namespace {

// Date and status change in one statement, so they cannot disagree. The column is placed in the
// text because a name cannot be bound. If no row has this warehouse and point of sale, nothing is
// updated and nothing is reported here.
void stamp(const char* column, int status, const QString& pv, const QString& idAlmacen, const QDateTime& when,
           TCON_DB& VCONN)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    q.setSQL(QString("UPDATE PV_MONITOR SET %1=:VDATE, STATUS=:VSTATUS WHERE IDALMACEN=:VIDALMACEN AND PV=:VPV")
                 .arg(column));
    q.bind("VDATE", when).bind("VSTATUS", status).bind("VIDALMACEN", idAlmacen).bind("VPV", pv);
    q.exec();
}

}  // namespace

void tpvMonitorDao::updateINByID(const QString& pv, const QString& idAlmacen, const QDateTime& fechaIn, TCON_DB& VCONN)
{
    stamp("ACCES_IN", 1, pv, idAlmacen, fechaIn, VCONN);
}

void tpvMonitorDao::updateOutByID(const QString& pv, const QString& idAlmacen, const QDateTime& fechaOut,
                                  TCON_DB& VCONN)
{
    stamp("ACCES_OUT", 0, pv, idAlmacen, fechaOut, VCONN);
}

TListMapString tpvMonitorDao::getPvMonitorByID(const QString& pv, const QString& idAlmacen, TCON_DB& VCONN)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    q.setSQL("SELECT IDALMACEN,PV,ACCES_IN,ACCES_OUT,STATUS FROM PV_MONITOR WHERE IDALMACEN=:VIDALMACEN AND PV=:VPV");
    q.bind("VIDALMACEN", idAlmacen).bind("VPV", pv);
    q.open();
    return TIBQ_CONV::IBQTOLIST(q);
}
