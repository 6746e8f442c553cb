/*
 * Stores and reads warehouse transfers and the boxes that belong to them. A header is a row of
 * ENT_CAJAS, and its boxes or lines are the INV_CAJAS rows whose FOLIO_ENT holds the header's
 * FOLIO. A transfer starts in status 0, VERIFICACION_TRASPASO moves it to 1, and
 * VERIFICACION_TRASPASO_WS takes it on from there. Web folios are numbers in the code but text in
 * the table, so they are converted on the way in and out. The work runs in the caller's
 * transaction, which INS_CAJA rolls back when it fails.
 */
#include "inventory/data/TTRASPASODAO.h"
#include "core/base/TCON_DB.h"
#include "core/base/TIBQ_CONV.h"
#include "core/base/TUTILS_DB.h"
#include "platform/base/AppError.h"
#include "platform/db/EngineErrors.h"
#include "platform/db/Query.h"

namespace {

// Only sets the query up; the caller binds and then opens or executes it. Closing first lets a
// query that still holds rows be used again.
void prepare(TCON_DB& conn, db::Query& q, const QString& sql)
{
    q.close();
    conn.SET_PROPERTIES(q);
    q.setSQL(sql);
}

// Warehouse and user names come from subselects, so a header with an unknown code stays in the
// result with a NULL name. The text ends in a comma: whatever is appended must begin with a column
// and read ENT_CAJAS under the alias EC.
const QString HEAD_NAMES =
    "  SELECT  EC.FOLIO, (SELECT A.descripcion FROM   ALMACEN A WHERE A.clave=EC.cam_or) ALMACEN_ORIGEN,  (SELECT "
    "A.descripcion FROM   ALMACEN A WHERE A.clave=EC.cam_dest) ALMACEN_DESTINO,  (SELECT U.login FROM  USUARIOS U "
    "WHERE U.id_user=EC.ID_USER_MOD) NUSER_MOD,  (SELECT U.login FROM  USUARIOS U WHERE U.id_user=EC.ID_USER_VER) "
    "NUSER_VER, ";

// Shared by INS_CAJA and INS_DET_DOCTO, so a parameter added here has to be bound in both.
const QString INSERT_BOX =
    "INSERT INTO INV_CAJAS (ID_MATERIAL,ID_PROD,ID_ALMACEN,ID_CIA,ORDEN, ID_CAJA,KGS,KGS_REST,UBICACION,STATUS,FECHA,"
    "FECHA_CAP,TIPO_ING,FOLIO_ENT, PRODUCTO,N_CAJAS,CB,FACTOR_CONV,KGS_VER,PVENTA)  VALUES (:VMAT,:VPROD,:VALM,:VCIA,"
    ":VORD,:VCAJA,:VKGS,:VKGS_REST,:VUBI, :VSTAT,:VFECHA,:VFECHA_CAP,:VTIPO_ING,:VFOL_ENT,:VPRODUCTO,:VNC,:VCB,"
    ":VFACTOR_CONV,:vKGS_VER,:vPVENTA)";

// The box-folio report's columns per folio; withLines adds the product and its line columns.
QString folioReport(bool withLines, bool byProduct)
{
    // Goes into GROUP BY and must cover the plain columns of the SELECT. The two user ids are
    // added to the grouping further down because the name subselects depend on them.
    const QString head =
        "I.FOLIO_ENT,E.PROV,E.FECHA,E.CAM_OR,E.CAM_DEST,E.OBSERVA,IA.ID_TIPO,IA.DESCRIPCION,E.FECHA_VER,E.OBSERV_VER,"
        "E.STATUS";
    // These columns also join the grouping, so a folio splits into one row per distinct product,
    // KGS and KGS_VER. Two 10 kg boxes of one product with equal KGS_VER give a single row with
    // cajas 2, kgs 20 and KGS 10; without lines, boxes of 10, 10 and 12 give one row with cajas 3
    // and kgs 32.
    const QString lines = withLines ? ",PG.NOMBRE,I.PRODUCTO,I.KGS,I.KGS_VER" : "";
    // The excluded kinds 3, 4 and 8 are tested on the box, not on the header. With a product
    // filter, cajas and kgs count that product's boxes only, not the whole folio.
    return "SELECT I.FOLIO_ENT FOLIO,E.PROV,E.FECHA,E.CAM_OR,E.CAM_DEST,E.OBSERVA,count(i.id_CAJA) as cajas,IA.ID_TIPO,"
           "IA.DESCRIPCION AS MOV,sum(i.kgs) as kgs,E.FECHA_VER,E.OBSERV_VER,E.STATUS,"
           "(SELECT A.descripcion FROM ALMACEN A WHERE A.clave=E.cam_or) ALMACEN_ORIGEN,"
           "(SELECT A.descripcion FROM ALMACEN A WHERE A.clave=E.cam_dest) ALMACEN_DESTINO,"
           "(SELECT U.login FROM USUARIOS U WHERE U.id_user=E.ID_USER_MOD) NUSER_MOD,"
           "(SELECT U.login FROM USUARIOS U WHERE U.id_user=E.ID_USER_VER) NUSER_VER"
           + (withLines ? QString(",PG.NOMBRE,I.PRODUCTO,I.KGS,I.KGS_VER,(I.KGS-I.KGS_VER) DIFERENCIA") : QString())
           + " FROM ( (INV_CAJAS I " + (withLines ? "LEFT JOIN PRODUCTO_GRAL PG ON I.ID_CIA=PG.CIA AND I.PRODUCTO=PG.MATERIAL" : "")
           + ") LEFT JOIN  ( ENT_CAJAS E  LEFT JOIN INGRESO_ALMA IA ON E.TIPO_ING=IA.ID_TIPO) ON  I.FOLIO_ENT=E.FOLIO)"
           " WHERE (E.FECHA>=:VF_INI) AND  (E.FECHA<:VF_FIN) AND ((I.TIPO_ING<>3) AND (I.TIPO_ING<>4)  AND "
           "(I.TIPO_ING<>8)) "
           + (byProduct ? " AND I.PRODUCTO=:VMAT " : "") + " GROUP BY " + head + ",E.ID_USER_MOD,E.ID_USER_VER" + lines
           + " ORDER BY I.FOLIO_ENT";
}

void openFolioReport(bool withLines, const QDate& from, const QDate& to, const QString& mat, TCON_DB& conn,
                     db::Query& q)
{
    // One flag decides both the text and the binding of VMAT, so they cannot disagree. A blank
    // product means all of them.
    const bool byProduct = !mat.trimmed().isEmpty();
    prepare(conn, q, folioReport(withLines, byProduct));
    // The upper limit is midnight after the last day and is excluded, so the whole of that day is
    // included whatever the time.
    q.bind("VF_INI", from.startOfDay()).bind("VF_FIN", to.addDays(1).startOfDay());
    if (byProduct)
        q.bind("VMAT", mat.trimmed());
    q.open();
}

}  // namespace

// Takes the folio from any one box of that ORDEN, so it assumes that they all share it. -1 means
// no such box, while 0 is the folio of boxes like those getLastTrxParcial looks at.
int TTRASPASODAO::getTrxParcial(TCON_DB& VCONN, int idTrxParcial)
{
    db::Query q;
    prepare(VCONN, q, "select first 1 FOLIO_ENT   from INV_CAJAS where ID_CIA=1 AND orden = :vorden");
    q.bind("VORDEN", idTrxParcial);
    q.open();
    return q.eof() ? -1 : q.field("FOLIO_ENT").asInt();
}

// MAX gives a row even when no box has folio 0; its NULL then becomes 0.
int TTRASPASODAO::getLastTrxParcial(TCON_DB& VCONN)
{
    db::Query q;
    prepare(VCONN, q, "select max(ORDEN) lastTRx from INV_CAJAS where ID_CIA=1 AND FOLIO_ENT = 0");
    q.open();
    return q.field("LASTTRX").isNull() ? 0 : q.field("LASTTRX").asInt();
}

// On failure the caller's whole transaction is undone, including boxes inserted before this one,
// so the caller must not carry on as if the earlier ones were stored.
void TTRASPASODAO::INS_CAJA(TCAJA& D_CAJA, const QString& VPROV, int tipo_ing, TCON_DB& VCONN, int FOL_ENT)
{
    try {
        // A factor of 0 is replaced by 1 in the caller's own record, so the change is visible
        // after the call.
        if (D_CAJA.FAC_CONV == 0)
            D_CAJA.FAC_CONV = 1;
        db::Query q;
        prepare(VCONN, q, INSERT_BOX);
        q.bind("VMAT", D_CAJA.MATERIAL).bind("VPROD", VPROV).bind("VALM", D_CAJA.ALMACEN).bind("VCIA", 1);
        q.bind("VORD", D_CAJA.ORDEN).bind("VCAJA", D_CAJA.CAJA).bind("VKGS", D_CAJA.PESO);
        // The remaining weight starts equal to the full weight, and the verified weight KGS_VER
        // starts at 0.
        q.bind("VKGS_REST", D_CAJA.PESO).bind("VUBI", "0").bind("VSTAT", 1).bind("VFECHA", D_CAJA.FECHA);
        // The capture time comes from the database server, so workstations with different clocks
        // stay comparable.
        q.bind("VFECHA_CAP", TUTILS_DB::SERVER_DATETIME(VCONN)).bind("VTIPO_ING", tipo_ing).bind("VFOL_ENT", FOL_ENT);
        q.bind("VPRODUCTO", D_CAJA.CVE_PRODUCTO).bind("VNC", D_CAJA.COMPLETA).bind("VCB", D_CAJA.CB);
        q.bind("VFACTOR_CONV", D_CAJA.FAC_CONV).bind("VKGS_VER", 0).bind("VPVENTA", D_CAJA.PVENTA);
        q.exec();
    } catch (const std::exception& e) {
        TCON_DB::ROLLBACK(&VCONN);
        throw db::retold(e, "ERROR INESPERADO, APARTAR LA CAJA:");
    }
}

void TTRASPASODAO::INS_TRASPASO(const TTRASPASOBEAN& b, TCON_DB& VCONN)
{
    // A web folio of 0 marks a transfer that did not come from the web. Otherwise the receipt is
    // stored first, and if that insert is refused the header is never written.
    if (b.FOLIO_WEB != 0) {
        db::Query received;
        prepare(VCONN, received, "INSERT INTO TRASPASO_WEB_RECIBIDO (FOLIO_WEB, FOLIO) VALUES (:VFOLIO_WEB, :VFOL)");
        received.bind("VFOLIO_WEB", QString::number(b.FOLIO_WEB)).bind("VFOL", b.FOLIO);
        received.exec();
    }

    db::Query q;
    prepare(VCONN, q,
            "INSERT INTO ENT_CAJAS (CIA,FOLIO,PROV,FECHA,CAJAS,TIPO_ING,CAM_OR, CAM_DEST,OBSERVA,ID_USER_MOD,STATUS,"
            "FOLIO_WEB) VALUES  (:VCIA,:VFOL,:VPROV,:VFECHA,:VCAJAS,:VTIPO_ING,:VCO,:VCD, :VOBSERVA,:VID_USER_MOD,"
            ":VSTATUS,:VFOLIO_WEB)");
    q.bind("VCIA", 1).bind("VFOL", b.FOLIO).bind("VPROV", "0").bind("VFECHA", b.FECHA_MOV).bind("VCAJAS", 0);
    q.bind("VTIPO_ING", 3).bind("VCO", b.ALM_OR).bind("VCD", b.ALM_DET).bind("VOBSERVA", "");
    // Status 0 is what VERIFICACION_TRASPASO looks for. Without a web folio the column receives
    // the text "0", not NULL.
    q.bind("VID_USER_MOD", 99).bind("VSTATUS", 0).bind("VFOLIO_WEB", QString::number(b.FOLIO_WEB));
    q.exec();
}

// Prepares the insert once and binds it again for each line, with a single capture time for the
// whole document. Unlike INS_CAJA it does not roll back: an error leaves the decision to the
// caller, with the earlier lines still pending in the transaction.
void TTRASPASODAO::INS_DET_DOCTO(const TTRASPASOBEAN& b, int tipo_ing, const QList<TMATERIA>& LISTMATBEAN,
                                 TCON_DB& VCONN)
{
    const QDateTime now = TUTILS_DB::SERVER_DATETIME(VCONN);
    db::Query q;
    prepare(VCONN, q, INSERT_BOX);
    for (const TMATERIA& m : LISTMATBEAN) {
        q.bind("VMAT", m.MATERIAL).bind("VPROD", "0").bind("VALM", m.ALMACEN).bind("VCIA", 1).bind("VORD", 0);
        q.bind("VCAJA", QString::number(m.CTRL)).bind("VKGS", m.CANTIDAD).bind("VKGS_REST", m.CANTIDAD);
        // FECHA receives the line number here, and GET_DETAIL_TRASPASO sorts by FECHA, which is
        // how the lines come back in their original order.
        q.bind("VUBI", "0").bind("VSTAT", 1).bind("VFECHA", int(m.CTRL)).bind("VFECHA_CAP", now);
        q.bind("VTIPO_ING", tipo_ing).bind("VFOL_ENT", b.FOLIO).bind("VPRODUCTO", m.MATERIAL).bind("VNC", int(m.CAJAS));
        // Applies the same 0 to 1 rule as INS_CAJA, but only to the bound value, since the list is
        // const.
        q.bind("VCB", m.COD_BAR).bind("VFACTOR_CONV", m.FAC_CONV == 0 ? 1.0 : m.FAC_CONV).bind("VKGS_VER", 0);
        q.bind("VPVENTA", m.PRECIO1);
        q.exec();
    }
}

// Looks at transfers whose destination is the warehouse, and gives 0 when none has a web folio.
// The CAST needs numeric text in each row it reads; anything else makes the query fail.
qint64 TTRASPASODAO::GET_LAST_TRXWEB_FROM_ALMACEN(const QString& ID_ALM, TCON_DB& VCONN)
{
    // Web folios are numbers kept as text: the highest by value, not by spelling ("9" < "77").
    db::Query q;
    prepare(VCONN, q,
            "SELECT MAX(CAST(E.folio_web AS BIGINT)) LASTTRX FROM ent_cajas E WHERE E.cia=1 AND "
            "E.cam_dest=:ALM_DEST");
    q.bind("ALM_DEST", ID_ALM);
    q.open();
    return q.field("LASTTRX").isNull() ? 0 : q.field("LASTTRX").asInt64();
}

// Once set, the transfer no longer appears in GET_HEAD_TRASPASO_FROM_NULL_FOLIOWEB.
void TTRASPASODAO::UPDATE_FOLIOWEB_ON_TRASPASOS(int FOLIO, qint64 FOLIOWEB, TCON_DB& VCONN)
{
    db::Query q;
    prepare(VCONN, q, "UPDATE ENT_CAJAS E SET E.FOLIO_WEB=:VFOLWEB WHERE E.CIA=1 AND  E.FOLIO=:VFOL ");
    q.bind("VFOLWEB", QString::number(FOLIOWEB)).bind("VFOL", FOLIO);
    q.exec();
}

// The STATUS=0 condition lets only the first verification through: a second one matches no row,
// returns false and leaves the first user, date and remark intact. An unknown folio also returns
// false. Remarks are cut to 150 characters.
bool TTRASPASODAO::VERIFICACION_TRASPASO(int VID_USER, int VID_TRAS, const QDateTime& VFECHA, double,
                                         const QString& VOBS, TCON_DB& VCONN)
{
    db::Query q;
    prepare(VCONN, q,
            "UPDATE ENT_CAJAS SET OBSERV_VER=:VOBSERV_VER,STATUS=:VSTATUS, ID_USER_VER=:VID_USER_VER,"
            "FECHA_VER=:VFECHA_VER WHERE FOLIO=:VFOL AND STATUS=0");
    q.bind("VOBSERV_VER", VOBS.left(150)).bind("VSTATUS", 1).bind("VID_USER_VER", VID_USER);
    q.bind("VFECHA_VER", VFECHA).bind("VFOL", VID_TRAS);
    q.exec();
    return q.rowsAffected() > 0;
}

// Second step, possible only from status 1, so it returns false for a transfer not yet verified.
// It stamps FECHA_VER_WS and leaves the FECHA_VER of the first step alone.
bool TTRASPASODAO::VERIFICACION_TRASPASO_WS(int STATUS_TRAS, int VID_TRAS, const QDateTime& VFECHA_WS, TCON_DB& VCONN)
{
    db::Query q;
    prepare(VCONN, q, "UPDATE ENT_CAJAS SET STATUS=:VSTATUS, FECHA_VER_WS=:VFECHA_VER WHERE FOLIO=:VFOL AND STATUS=1");
    q.bind("VSTATUS", STATUS_TRAS).bind("VFECHA_VER", VFECHA_WS).bind("VFOL", VID_TRAS);
    q.exec();
    return q.rowsAffected() > 0;
}

void TTRASPASODAO::GET_HEAD_ALL_TRASPASOS_FROM_DATE(const QDate& VF_INI, const QDate& VF_FIN, TCON_DB& VCONN,
                                                    db::Query& VIBQ)
{
    prepare(VCONN, VIBQ,
            HEAD_NAMES
                + "  EC.fecha, EC.OBSERVA,EC.FECHA_VER,EC.OBSERV_VER,EC.STATUS  FROM ENT_CAJAS EC WHERE "
                  "(EC.FECHA>=:VF_INI) AND  (EC.FECHA<:VF_FIN) ORDER BY EC.FECHA,EC.FOLIO");
    VIBQ.bind("VF_INI", VF_INI.startOfDay()).bind("VF_FIN", VF_FIN.addDays(1).startOfDay());
    VIBQ.open();
}

void TTRASPASODAO::GET_HEAD_DETAIL_ALL_TRASPASOS_FROM_PROD(const QDate& VF_INI, const QDate& VF_FIN,
                                                           const QString& VMAT, TCON_DB& VCONN, db::Query& VIBQ)
{
    openFolioReport(true, VF_INI, VF_FIN, VMAT, VCONN, VIBQ);
}

void TTRASPASODAO::GET_HEAD_ALL_TRASPASOS_FROM_PROD(const QDate& VF_INI, const QDate& VF_FIN, const QString& VMAT,
                                                    TCON_DB& VCONN, db::Query& VIBQ)
{
    openFolioReport(false, VF_INI, VF_FIN, VMAT, VCONN, VIBQ);
}

// Status 1 is still listed because only the first verification has been done; a transfer leaves
// this list when VERIFICACION_TRASPASO_WS gives it another status.
void TTRASPASODAO::GET_HEAD_ALL_TRASPASO_SIN_VER(const QString& VALMDEST, TCON_DB& VCONN, db::Query& VIBQ)
{
    prepare(VCONN, VIBQ,
            HEAD_NAMES
                + "   EC.FOLIO_WEB,EC.fecha, EC.OBSERVA,EC.FECHA_VER,EC.OBSERV_VER,EC.STATUS,EC.cam_dest  FROM "
                  "ENT_CAJAS EC WHERE (EC.STATUS=0 OR EC.STATUS=1) AND EC.CAM_DEST=:VALM_DEST ORDER BY EC.FOLIO");
    VIBQ.bind("VALM_DEST", VALMDEST);
    VIBQ.open();
}

void TTRASPASODAO::GET_HEAD_TRASPASO(int ID_TRASPASO, TCON_DB& VCONN, db::Query& VIBQ)
{
    prepare(VCONN, VIBQ,
            HEAD_NAMES
                + "   EC.FOLIO_WEB,EC.fecha, EC.OBSERVA,EC.FECHA_VER,EC.OBSERV_VER,EC.STATUS,EC.CAM_DEST,EC.CAM_OR,"
                  "EC.ID_USER_MOD  FROM ENT_CAJAS EC WHERE EC.folio=:VFOLIO");
    VIBQ.bind("VFOLIO", ID_TRASPASO);
    VIBQ.open();
}

// The comparison is between texts, so 77 finds "77" but not "077". The number is written just as
// INS_TRASPASO and UPDATE_FOLIOWEB_ON_TRASPASOS store it.
void TTRASPASODAO::GET_HEAD_TRASPASO_BY_TRXWEB(qint64 ID_TRASPASO_WEB, TCON_DB& VCONN, db::Query& VIBQ)
{
    prepare(VCONN, VIBQ,
            "  SELECT  EC.FOLIO,EC.FOLIO_WEB,  EC.fecha, EC.OBSERVA,EC.FECHA_VER,EC.OBSERV_VER,EC.STATUS  FROM "
            "ENT_CAJAS EC WHERE EC.FOLIO_WEB=:VFOLIO");
    VIBQ.bind("VFOLIO", QString::number(ID_TRASPASO_WEB));
    VIBQ.open();
}

// Returns nullopt instead of an empty list, so a list that is present has at least one row. Only
// NULL counts as missing; a stored "0" is not listed.
std::optional<TListMapString> TTRASPASODAO::GET_HEAD_TRASPASO_FROM_NULL_FOLIOWEB(TCON_DB& VCONN)
{
    db::Query q;
    prepare(VCONN, q,
            "  SELECT  EC.FOLIO,EC.FECHA, EC.CAM_OR,EC.CAM_DEST    FROM ENT_CAJAS EC WHERE FOLIO_WEB IS NULL ORDER BY "
            "EC.FOLIO");
    q.open();
    TListMapString rows = TIBQ_CONV::IBQTOLIST(q);
    if (rows.isEmpty())
        return std::nullopt;
    return rows;
}

// Boxes whose barcode is not in MATERIA stay in the result, with NULL name and unit. TOTAL is
// price times KGS: 25 by 4 gives 100.
void TTRASPASODAO::GET_DETAIL_TRASPASO(int ID_TRASPASO, TCON_DB& VCONN, db::Query& VIBQ)
{
    prepare(VCONN, VIBQ,
            " SELECT I.PRODUCTO,I.CB,I.KGS,MA.NOMBRE,U.DESCRIPCION DESC_UNIDAD,I.FACTOR_CONV,MA.UNIDAD, I.KGS_VER,"
            "I.ID_CIA,I.ID_MATERIAL,I.ID_CAJA,I.FECHA,I.FOLIO_ENT,I.PVENTA,I.PVENTA*I.KGS TOTAL, I.N_CAJAS   FROM "
            "INV_CAJAS I LEFT JOIN (MATERIA MA LEFT JOIN UNIDAD U ON MA.UNIDAD = U.CVE_UNIDAD) ON I.CB=MA.CB AND "
            "MA.CIA=I.ID_CIA    WHERE I.ID_CIA=:VCIA AND I.FOLIO_ENT=:VFOL ORDER BY I.FECHA");
    VIBQ.bind("VCIA", 1).bind("VFOL", ID_TRASPASO);
    VIBQ.open();
}

TListMapString TTRASPASODAO::GET_DETAIL_TRASPASO_TO_LIST(int ID_TRASPASO, TCON_DB& VCONN)
{
    db::Query q;
    GET_DETAIL_TRASPASO(ID_TRASPASO, VCONN, q);
    return TIBQ_CONV::IBQTOLIST(q);
}
