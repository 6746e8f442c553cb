#include "sales/data/TCONSIGDAO.h"
#include "core/base/TCON_DB.h"
#include "platform/db/Query.h"

namespace {

// Base units consigned less base units returned, and the line's amount per base unit.
const QString SOLD_UNITS = "(D.CANTIDAD*D.FACTOR_CONV-D.CANTIDAD_DEV*D.FACTOR_CONV_DEV)";
const QString UNIT_AMOUNT = "(D.CANTIDAD*D.P_V_U)/NULLIF(D.CANTIDAD*D.FACTOR_CONV,0)";
const QString OF_CONSIGNMENT = " WHERE D.TIPO_DOC_CON=:VTD AND D.FOLIO_CON=:VFOL AND D.SERIE_CON=:VSERIE";

db::Query& prepared(db::Query& q, TCON_DB& conn, const QString& sql)
{
    q.close();
    conn.SET_PROPERTIES(q);
    q.setSQL(sql);
    return q;
}

}  // namespace

void TCONSIGDAO::INSERTAR_CONSIG(int VTIPO_DOC, int VFOLIO, TCON_DB& VCONN, int VCLIENTE, const QDateTime& VFECHA,
                                 const QString& VSERIE)
{
    db::Query q;
    prepared(q, VCONN,
             "INSERT INTO CONSIGNACION (TIPO_DOC_CON,FOLIO_CON,SERIE_CON,FECHA_CON,ESTATUS,ID_CLIENTE) "
             "VALUES (:VTD,:VFOL,:VSERIE,:VFECHA,0,:VCLI)")
        .bind("VTD", VTIPO_DOC)
        .bind("VFOL", VFOLIO)
        .bind("VSERIE", VSERIE)
        .bind("VFECHA", VFECHA)
        .bind("VCLI", VCLIENTE)
        .exec();
}

void TCONSIGDAO::INS_DET_CONSIG(const TVENTAGRAL& VENTA, const QList<TVENTADETAILBEAN>& LIST_V, TCON_DB& VCONN)
{
    db::Query q;
    prepared(
        q, VCONN,
        "INSERT INTO CONSIGNACION_DET (TIPO_DOC_CON,FOLIO_CON,SERIE_CON,CTRL,PRODUCTO,CB,CANTIDAD,FACTOR_CONV,P_V_U,"
        "CANTIDAD_DEV,CB_DEV,FACTOR_CONV_DEV,CVE_UNIDAD_DEV,CVE_UNIDAD) VALUES (:VTD,:VFOL,:VSERIE,:VCTRL,:VPROD,"
        ":VCB,:VCAN,:VFC,:VPVU,0,:VCB,:VFC,:VUNI,:VUNI)");
    for (const TVENTADETAILBEAN& line : LIST_V) {
        q.bind("VTD", VENTA.vtipo_doc).bind("VFOL", VENTA.vfolio).bind("VSERIE", VENTA.VSERIE);
        q.bind("VCTRL", line.Vctrl).bind("VPROD", line.vproducto.trimmed()).bind("VCB", line.VCB);
        q.bind("VCAN", line.vcantidad).bind("VFC", line.VFC).bind("VPVU", line.vPRECIOMIVA);
        q.bind("VUNI", line.VCVE_UNIDAD);
        q.exec();
    }
}

void TCONSIGDAO::GET_DET_CONSIG(int VCIA, int VTIPO_DOC, int VFOLIO, db::Query& VIBQ, TCON_DB& VCONN,
                                const QString& VSERIE)
{
    prepared(
        VIBQ, VCONN,
        "SELECT D.*,D.CANTIDAD*D.P_V_U IMPORTE,ROUND(" + SOLD_UNITS
            + "/NULLIF(D.FACTOR_CONV,0),1) CANTIDAD_VENDIDA2,"
              "ROUND("
            + UNIT_AMOUNT + "*" + SOLD_UNITS
            + ",1) IMPORTE_D,"
              "(SELECT FIRST 1 M.NOMBRE FROM MATERIA M WHERE M.CIA=:VCIA AND M.CB=D.CB) DESC_PROD,"
              "(SELECT FIRST 1 M.NOMBRE FROM MATERIA M WHERE M.CIA=:VCIA AND M.CB=D.CB_DEV) DESC_PROD_DEV,"
              "UC.DESCRIPCION DESC_UNIDAD_CONSIG,UD.DESCRIPCION DESC_UNIDAD_DEV FROM CONSIGNACION_DET D "
              "LEFT JOIN UNIDAD UC ON UC.CVE_UNIDAD=D.CVE_UNIDAD LEFT JOIN UNIDAD UD ON UD.CVE_UNIDAD=D.CVE_UNIDAD_DEV"
            + OF_CONSIGNMENT + " ORDER BY D.CTRL")
        .bind("VCIA", VCIA)
        .bind("VTD", VTIPO_DOC)
        .bind("VFOL", VFOLIO)
        .bind("VSERIE", VSERIE)
        .open();
}

double TCONSIGDAO::GET_TOT_VENTA(int VTIPO_DOC, int VFOLIO, TCON_DB& VCONN, const QString& VSERIE)
{
    db::Query q;
    prepared(q, VCONN,
             "SELECT COALESCE(SUM(" + UNIT_AMOUNT + "*" + SOLD_UNITS + "),0) FROM CONSIGNACION_DET D" + OF_CONSIGNMENT)
        .bind("VTD", VTIPO_DOC)
        .bind("VFOL", VFOLIO)
        .bind("VSERIE", VSERIE)
        .open();
    return q.field(0).asDouble();
}

void TCONSIGDAO::UPDATE_DEV_CONSIGNACION(const QString& VCB_DEV, int VCVE_UNIDAD_DEV, const QString& VSERIE, int VCTRL,
                                         int VFOLIO, int VTIPO_DOC, TCON_DB& VCONN, double VFACTOR_CONV_DEV)
{
    db::Query q;
    prepared(q, VCONN,
             "UPDATE CONSIGNACION_DET D SET CB_DEV=:VCB,CVE_UNIDAD_DEV=:VUNI,FACTOR_CONV_DEV=:VFC" + OF_CONSIGNMENT
                 + " AND D.CTRL=:VCTRL")
        .bind("VCB", VCB_DEV)
        .bind("VUNI", VCVE_UNIDAD_DEV)
        .bind("VFC", VFACTOR_CONV_DEV)
        .bind("VTD", VTIPO_DOC)
        .bind("VFOL", VFOLIO)
        .bind("VSERIE", VSERIE)
        .bind("VCTRL", VCTRL)
        .exec();
}

void TCONSIGDAO::UPDATE_CANTIDAD_DEV(double VCANTIDAD_DEV, const QString& VSERIE, int VCTRL, int VFOLIO, int VTIPO_DOC,
                                     TCON_DB& VCONN)
{
    db::Query q;
    prepared(q, VCONN, "UPDATE CONSIGNACION_DET D SET CANTIDAD_DEV=:VCAN" + OF_CONSIGNMENT + " AND D.CTRL=:VCTRL")
        .bind("VCAN", VCANTIDAD_DEV)
        .bind("VTD", VTIPO_DOC)
        .bind("VFOL", VFOLIO)
        .bind("VSERIE", VSERIE)
        .bind("VCTRL", VCTRL)
        .exec();
}

void TCONSIGDAO::CONSULTAR_CONSIGNACIONES(int VCIA, db::Query& VIBQ, TCON_DB& VCONN, const QDate& VFECFIN,
                                          const QDate& VFECINI)
{
    prepared(
        VIBQ, VCONN,
        "SELECT C.*,CL.NOMBRE NOM_CLI,V.USUARIO,(SELECT COALESCE(SUM(D.CANTIDAD*D.P_V_U),0) FROM CONSIGNACION_DET D "
        "WHERE D.TIPO_DOC_CON=C.TIPO_DOC_CON AND D.FOLIO_CON=C.FOLIO_CON AND D.SERIE_CON=C.SERIE_CON) TOTAL_CONSIGDET "
        "FROM CONSIGNACION C LEFT JOIN CLIENTES CL ON CL.CIA=:VCIA AND CL.CLAVE=C.ID_CLIENTE "
        "LEFT JOIN VENTA V ON V.CIA=:VCIA AND V.TIPO_DOC=C.TIPO_DOC_CON AND V.SERIE=C.SERIE_CON AND "
        "V.FOLIO=C.FOLIO_CON WHERE C.FECHA_CON>=:VINI AND C.FECHA_CON<:VFIN ORDER BY C.FECHA_CON DESC")
        .bind("VCIA", VCIA)
        .bind("VINI", VFECINI.startOfDay())
        .bind("VFIN", VFECFIN.addDays(1).startOfDay())
        .open();
}

int TCONSIGDAO::GET_CLIENTE(int VTIPO_DOC, int VFOLIO, const QString& VSERIE, TCON_DB& VCONN)
{
    db::Query q;
    prepared(q, VCONN,
             "SELECT ID_CLIENTE FROM CONSIGNACION WHERE TIPO_DOC_CON=:VTD AND FOLIO_CON=:VFOL AND SERIE_CON=:VSERIE")
        .bind("VTD", VTIPO_DOC)
        .bind("VFOL", VFOLIO)
        .bind("VSERIE", VSERIE)
        .open();
    return q.eof() ? 0 : q.field(0).asInt();
}
