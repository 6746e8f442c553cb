/*
 * Decides whether a point of sale may start, and records its entries and exits through
 * tpvMonitorDao. The two halves meet in the PV_MONITOR row, where the stamps leave the date and
 * STATUS that getAcceso() reads back.
 */
#include "core/rules/tPvMonitorService.h"
#include "core/base/TCON_DB.h"
#include "core/base/TFFunctions.h"
#include "core/base/TUTILS_DB.h"
#include "core/data/tpvMonitorDao.h"
#include "platform/base/AppError.h"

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
    // Cleared first, so a refusal for a missing row leaves no seed from an earlier call.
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
    // A null in either column raises an error here, before the values are read as a date and a
    // number.
    for (const char* column : {"ACCES_IN", "STATUS"})
        if (q.field(column).isNull())
            throw AppError(QString("NO SE ENCONTRO PARAMETRO DEL SISTEMA:") + column);
    // An entry stamped yesterday passes even with STATUS 1. One stamped today passes only with
    // STATUS 0.
    if (q.field("ACCES_IN").asDateTime().date() < today || q.field("STATUS").asInt() == 0) {
        strmsgres = "Acceso permitido ...";
        return true;
    }
    strmsgres = "Acceso denegado, verificar ingreso con codigo ...";
    semilla = TFFunctions::generarSemillaint(1000);
    return false;
}
