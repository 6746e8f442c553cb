#include "reports/data/TcostosDao.h"
#include "core/base/TCON_DB.h"
#include "platform/db/Query.h"
#include "sales/data/SalesQueries.h"
#include "sales/records/ExitFolio.h"

namespace {

// Each sale with its lines, each line with its exit: by the sale's exit folio and warehouse
// and the line's number (a service document has no exit folio: its FOLIO_SAL is its order's).
const QString SOURCE =
    " FROM VENTA V LEFT JOIN FAC_DET FD ON FD.CIA=V.CIA AND FD.TIPO_DOC=V.TIPO_DOC AND FD.SERIE=V.SERIE "
    "AND FD.FOLIO=V.FOLIO LEFT JOIN MOVALM_DET D ON D.CIA=V.CIA AND D.VALE=CAST(V.FOLIO_SAL AS VARCHAR(30)) "
    "AND D.ALMACEN=V.FAC_ALM AND D.STATUS=21 AND D.CTRL_VTA=FD.CTRL AND "
    + exitfolio::isExitFolio("V")
    + " WHERE V.CIA=:VCIA AND ((V.TIPO_DOC=1 AND V.ORIGEN='N') OR V.TIPO_DOC=2) ";
const QString IN_DAYS = "AND V.FECHA>=:VF_INI AND V.FECHA<:VF_FIN ";
const QString SUMS = "SUM(D.CANTIDAD*D.P_COMPRA) AS TOTAL_COMPRA,SUM(D.CANTIDAD*D.P_VENTA) AS TOTAL_VENTA,"
                     "SUM(D.CANTIDAD*D.P_VENTA)-SUM(D.CANTIDAD*D.P_COMPRA) AS UTILIDAD";

// A line at cost 0 or without cost adds no profit. The exit's own profit column reads its layer
// pieces once; each mention of P_COMPRA would read them again.
const QString LINE_PROFIT = "COALESCE(D.UTILIDAD,0)";

void open(db::Query& q, TCON_DB& conn, const QString& sql)
{
    q.close();
    conn.SET_PROPERTIES(q);
    q.setSQL(sql);
    q.bind("VCIA", 1);
}

void bindDays(db::Query& q, const QDate& first, const QDate& last, int customer)
{
    q.bind("VF_INI", QDateTime(first, QTime(0, 0))).bind("VF_FIN", QDateTime(last.addDays(1), QTime(0, 0)));
    if (customer > 0)
        q.bind("VCLI", customer);
}

QString ofCustomer(int customer) { return customer > 0 ? "AND V.CLIENTE=:VCLI " : QString(); }

}  // namespace

void TcostosDao::costosXFolio(int vfolio, int vtd, const QString& vserie, TCON_DB& connDB, db::Query& ibq_)
{
    open(ibq_, connDB,
         "SELECT " + SUMS + SOURCE
             + "AND V.STATUS=0 AND V.FOLIO=:VFOLIO AND V.TIPO_DOC=:VTD AND V.SERIE=:VSERIE "
               "GROUP BY V.FOLIO,V.TIPO_DOC,V.SERIE ORDER BY V.FOLIO");
    ibq_.bind("VFOLIO", vfolio).bind("VTD", vtd).bind("VSERIE", vserie);
    ibq_.open();
}

void TcostosDao::costosXFecha(const TMapString& VMAPAFECHA, int IDCLIENTE, const QDate& vfechaIni,
                              const QDate& vfechaFin, TCON_DB& connDB, db::Query& ibq_)
{
    open(ibq_, connDB,
         "SELECT " + SalesQueries::CUSTOMER_DATE_GROUP(VMAPAFECHA) + " AS FECHA_V," + SUMS + SOURCE + IN_DAYS
             + "AND V.STATUS=0 " + ofCustomer(IDCLIENTE) + "GROUP BY 1 ORDER BY 1");
    bindDays(ibq_, vfechaIni, vfechaFin, IDCLIENTE);
    ibq_.open();
}

void TcostosDao::costosXFolioYCtrl(int IDCLIENTE, const QDate& vfechaIni, const QDate& vfechaFin, TCON_DB& connDB,
                                   db::Query& ibq_)
{
    open(ibq_, connDB,
         "SELECT D.MATERIAL,FD.NOMBRE,FD.FOLIO,D.CANTIDAD AS CANTIDAD,D.P_COMPRA,D.CANTIDAD*D.P_COMPRA AS TOTAL_COMPRA,"
         "D.P_VENTA,D.CANTIDAD*D.P_VENTA AS TOTAL_VENTA,"
         "CASE WHEN D.P_COMPRA=0 OR D.P_COMPRA IS NULL THEN 0 ELSE D.P_VENTA-D.P_COMPRA END AS UTXUNI,"
             + LINE_PROFIT + " AS UTILIDAD" + SOURCE + IN_DAYS + "AND V.STATUS=0 " + ofCustomer(IDCLIENTE));
    bindDays(ibq_, vfechaIni, vfechaFin, IDCLIENTE);
    ibq_.open();
}

double TcostosDao::utilidadXFolioYCtrl(int IDCLIENTE, const QDate& vfechaIni, const QDate& vfechaFin, TCON_DB& connDB)
{
    db::Query q;
    open(q, connDB,
         "SELECT COALESCE(SUM(" + LINE_PROFIT + "),0) AS UTILIDAD" + SOURCE + IN_DAYS + "AND V.STATUS=0 "
             + ofCustomer(IDCLIENTE));
    bindDays(q, vfechaIni, vfechaFin, IDCLIENTE);
    q.open();
    return q.field("UTILIDAD").asDouble();
}
