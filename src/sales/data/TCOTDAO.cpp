/*
 * Stores and reads quotation headers in COTIZACIONES and lists their lines from SAL_PROD. Saving
 * and reading one header run on the private query VIBQ, which the constructor attaches to the
 * connection, so both close it before giving it new SQL. The two listing methods work on a query
 * owned by the caller: they close it, attach it to the same connection and leave it open for the
 * caller to read. A quotation's id is the folio of its exit lines, which is what lets GET_DETAIL
 * join the two tables.
 */
#include "sales/data/TCOTDAO.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/records/TDATA_GEN.h"
#include "platform/base/AppError.h"

TCOTDAO::TCOTDAO(TCON_DB& VCONN) : conn_(VCONN) { VCONN.SET_PROPERTIES(VIBQ); }

void TCOTDAO::SAVE_COT(const TDATA_GEN& DATOS)
{
    VIBQ.close();
    VIBQ.setSQL("SELECT ID_COT FROM COTIZACIONES WHERE ID_COT=:VID");
    VIBQ.bind("VID", DATOS.FOL);
    VIBQ.open();
    const bool stored = !VIBQ.eof();
    VIBQ.close();
    // Returning before the date is parsed means that saving a stored quotation again never fails
    // on its date text; only a new one can throw.
    if (stored)
        return;
    const std::optional<QDateTime> fecha = sysfmt::toDateTime(DATOS.FECHA.trimmed());
    if (!fecha)
        throw AppError("'" + DATOS.FECHA + "' no es una fecha y hora válida");
    VIBQ.setSQL(
        "INSERT INTO COTIZACIONES (ID_COT,FECHA_MOV,ID_CLIENTE,USUARIO)  VALUES (:VID,:VFECHA,:VID_CLI,:VUSER)");
    VIBQ.bind("VID", DATOS.FOL).bind("VFECHA", *fecha).bind("VID_CLI", DATOS.ID_CLI);
    // Without a settings list the user is stored as an empty string instead of following a null
    // pointer.
    VIBQ.bind("VUSER", DATOS.PARAMS_S ? TMANAGER_LIST::FIND_IN_LIST(*DATOS.PARAMS_S, "LOGIN") : QString());
    VIBQ.exec();
}

std::optional<TCOTBEAN> TCOTDAO::GET_COTIZA(int ID)
{
    // A search that finds nothing returns with VIBQ still open, so the next use has to start by
    // closing it.
    VIBQ.close();
    VIBQ.setSQL("SELECT C.ID_COT,C.FECHA_MOV,C.ID_CLIENTE,C.USUARIO    FROM COTIZACIONES C WHERE C.ID_COT=:VID_COT ");
    VIBQ.bind("VID_COT", ID);
    VIBQ.open();
    if (VIBQ.eof())
        return std::nullopt;
    TCOTBEAN bean;
    bean.FECHA = db::displayText(VIBQ.field("FECHA_MOV").value());
    bean.USER = VIBQ.field("USUARIO").asString().trimmed();
    bean.ID_COT = VIBQ.field("ID_COT").asInt();
    bean.ID_CLI = VIBQ.field("ID_CLIENTE").asInt();
    VIBQ.close();
    return bean;
}

void TCOTDAO::GET_All_COTIZA(db::Query& IBQ, const QDateTime& VFECINI, const QDateTime& VFECFIN, int VID_CLI)
{
    IBQ.close();
    conn_.SET_PROPERTIES(IBQ);
    IBQ.setSQL(QString("SELECT C.ID_COT,C.FECHA_MOV,C.ID_CLIENTE,C.USUARIO,CL.NOMBRE NOM_CLI,PR.FOLIO,PR.SERIE "
                       "FROM COTIZACIONES C LEFT JOIN PREVENTA PR ON C.ID_COT=PR.ID_PREVENTA "
                       "LEFT JOIN CLIENTES CL ON C.ID_CLIENTE=CL.CLAVE "
                       "WHERE C.FECHA_MOV>:VFECINI AND C.FECHA_MOV<:VFECFIN ")
               + (VID_CLI != -1 ? " AND C.ID_CLIENTE=:VID_CLI " : "") + " ORDER BY C.ID_COT DESC ");
    // Both bounds are strict, and the extra day takes in the whole last date: an end of 10 March
    // 00:00 lists quotations up to, but not including, 11 March 00:00.
    IBQ.bind("VFECINI", VFECINI).bind("VFECFIN", VFECFIN.addDays(1));
    // The parameter exists in the SQL only when the customer filter was added, so the bind follows
    // the same condition.
    if (VID_CLI != -1)
        IBQ.bind("VID_CLI", VID_CLI);
    IBQ.open();
}

double TCOTDAO::GET_DETAIL(db::Query& IBQ, int ID)
{
    IBQ.close();
    conn_.SET_PROPERTIES(IBQ);
    // Discounts are per unit: with PRECIOV 116, IMPORTE_DESC_UNI 6 and KGS 3, TOTAL is 330 and
    // TOTAL_SD 348. NOMBREYDESC joins name and description with a space only when neither is
    // blank.
    IBQ.setSQL("SELECT S.PRODUCTO,S.CVE_UNIDAD,S.PRECIOV,S.FACTURA,S.ALMACEN,S.CB,S.KGS CANTIDAD,"
               "M.NOMBRE,M.FACTOR_CONV,M.P_COMPRA,U.DESCRIPCION DES_UNIDAD,"
               "(S.P_VENTA-S.IMPORTE_DESC_UNI)*S.KGS TOTAL_SIN_IVA,S.P_VENTA-S.IMPORTE_DESC_UNI PRECIOU_SIN_IVA,"
               "S.PRECIOV-S.IMPORTE_DESC_UNI PRECIOV_CD,(S.PRECIOV-S.IMPORTE_DESC_UNI)*S.KGS TOTAL,"
               "S.PRECIOV*S.KGS TOTAL_SD,"
               "CASE WHEN COALESCE(TRIM(M.NOMBRE),'')='' THEN TRIM(FD.DESC_DET) "
               "WHEN COALESCE(TRIM(FD.DESC_DET),'')='' THEN TRIM(M.NOMBRE) "
               "ELSE TRIM(M.NOMBRE)||' '||TRIM(FD.DESC_DET) END NOMBREYDESC "
               "FROM COTIZACIONES C LEFT JOIN SAL_PROD S ON S.FOLIO=C.ID_COT "
               "LEFT JOIN FAC_DET_SAL_ALM FD ON FD.CIA=S.CIA AND FD.FOL_SAL_ALM=S.FOLIO AND FD.ID_CAJA=S.ID_CAJA "
               "LEFT JOIN UNIDAD U ON U.CVE_UNIDAD=S.CVE_UNIDAD "
               "LEFT JOIN MATERIA M ON M.CIA=S.CIA AND M.CB=S.CB "
               "WHERE C.ID_COT=:VID ORDER BY S.FECHA");
    IBQ.bind("VID", ID);
    IBQ.open();
    // Summing walks IBQ to its end and leaves it there, still open; a caller that shows the lines
    // must first go back to the first row.
    double total = 0;
    for (; !IBQ.eof(); IBQ.next())
        total += IBQ.field("TOTAL").asDouble();
    return total;
}
