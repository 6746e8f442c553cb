/*
 * Writes the entry and exit stamps of a point of sale and decides from them whether it may start.
 * An entry sets STATUS to 1 and an exit sets it back to 0, each together with its own date column.
 * getAcceso() reads ACCES_IN and STATUS from the same row, so a change to what is stamped also
 * changes who gets in.
 */
#include "core/tpvMonitorDao.h"
#include "core/TCON_DB.h"
#include "core/TFFunctions.h"
#include "core/TIBQ_CONV.h"
#include "core/TUTILS_DB.h"
#include "platform/AppError.h"

namespace {

// Both stamps share this UPDATE. When no row matches the warehouse and point of sale, nothing is
// changed and nothing is reported.
void stamp(const char* column, int status, const QString& pv, const QString& idAlmacen, const QDateTime& when,
           TCON_DB& VCONN)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    // A column name can't be a bound parameter, so it is put into the text. It comes from the
    // literals in the two callers below, while the values are bound.
    q.setSQL(QString("UPDATE PV_MONITOR SET %1=:VDATE, STATUS=:VSTATUS WHERE IDALMACEN=:VIDALMACEN AND PV=:VPV")
                 .arg(column));
    q.bind("VDATE", when).bind("VSTATUS", status).bind("VIDALMACEN", idAlmacen).bind("VPV", pv);
    q.exec();
}

}  // namespace

void tpvMonitorDao::updateINByID(const QString& pv, const QString& idAlmacen, const QDateTime& fechaIn,
                                 TCON_DB& VCONN)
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

void tPvMonitorService::updateAccesoDataByPV(int tipoUpdate, const QString& pv, const QString& idAlmacen,
                                             const QDateTime& vfechaMov, TCON_DB& VCONN)
{
    if (tipoUpdate == 1)
        tpvMonitorDao::updateINByID(pv, idAlmacen, vfechaMov, VCONN);
    else if (tipoUpdate == 0)
        tpvMonitorDao::updateOutByID(pv, idAlmacen, vfechaMov, VCONN);
}

bool tPvMonitorService::getAcceso(const QString& pv, const QString& idAlmacen, TCON_DB& VCONN, QString& strmsgres,
                                  int& semilla)
{
    const QDate today = TUTILS_DB::SERVER_DATETIME(VCONN).date();
    semilla = 0;
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    q.setSQL("SELECT ACCES_IN, STATUS FROM PV_MONITOR WHERE IDALMACEN=:VIDALMACEN AND PV=:VPV");
    q.bind("VIDALMACEN", idAlmacen).bind("VPV", pv);
    q.open();
    if (q.eof()) {
        strmsgres = "Error: No existe el punto de venta";
        return false;
    }
    for (const char* column : {"ACCES_IN", "STATUS"})
        if (q.field(column).isNull())
            throw AppError(QString("NO SE ENCONTRO PARAMETRO DEL SISTEMA:") + column);
    // With today the 10th, an entry on the 9th passes whatever STATUS says. An entry on the 10th
    // passes with STATUS 0, and with 1 it falls through to the refusal.
    if (q.field("ACCES_IN").asDateTime().date() < today || q.field("STATUS").asInt() == 0) {
        strmsgres = "Acceso permitido ...";
        return true;
    }
    strmsgres = "Acceso denegado, verificar ingreso con codigo ...";
    // The refusal for a row that exists is the one path that draws a seed.
    semilla = TFFunctions::generarSemillaint(1000);
    return false;
}
