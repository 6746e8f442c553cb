/*
 * Turns each route operation into one Firebird statement with named parameters, run on the
 * caller's connection. Writes go through run on a query of their own, while reads go through
 * openOn, which leaves the rows in the caller's query or, through rows, in a list. A route is a
 * RUTA header, its documents in RUTA_DET and their lines in RUTA_DET_DET, and the sale repeats the
 * route number in VENTA.ID_RUTA. Each statement touches one of these tables, so the caller must
 * combine the calls that keep them in step. Database errors reach the caller unchanged, except for
 * the key collisions that INSERT_RUTA retries.
 */
#include "inventory/data/TRUTADAO.h"
#include "core/base/TCON_DB.h"
#include "core/base/TIBQ_CONV.h"
#include "inventory/records/RouteStates.h"
#include "platform/base/AppError.h"
#include "platform/db/DbError.h"

namespace {

// Firebird's codes of a primary or unique key already taken.
constexpr long UNIQUE_KEY_VIOLATION = 335544665;
constexpr long NO_DUPLICATES = 335544349;
// Counts all the inserts tried, the first one included: five attempts leave room for four new
// numbers.
constexpr int NUMBER_RETRIES = 5;

// The binder runs after setSQL, once the statement holds its parameters, and before exec. It is
// called before run returns, so the lambdas below may capture their arguments by reference.
void run(TCON_DB& conn, const QString& sql, const std::function<void(db::Query&)>& bind)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL(sql);
    bind(q);
    q.exec();
}

// Closes the query first because callers may pass one that still holds an earlier result. On
// return it is open, and the rows stay tied to the connection given.
void openOn(db::Query& q, TCON_DB& conn, const QString& sql, const std::function<void(db::Query&)>& bind)
{
    q.close();
    conn.SET_PROPERTIES(q);
    q.setSQL(sql);
    bind(q);
    q.open();
}

// Copies the rows to a list while the local query is still alive, so the result outlives it.
TListMapString rows(TCON_DB& conn, const QString& sql, const std::function<void(db::Query&)>& bind)
{
    db::Query q;
    openOn(q, conn, sql, bind);
    return TIBQ_CONV::IBQTOLIST(q);
}

// The key of one document of a route.
void bindDoc(db::Query& q, int route, int folio, int kind, const QString& serie)
{
    // A statement bound here must contain all four names. CIA is not among them because the
    // statements write it as the literal 1.
    q.bind("VID_RUTA", route).bind("VFOLIO", folio).bind("VTIPO_DOC", kind).bind("VSERIE", serie);
}

// Ids of 0 or less stand for "nobody chosen" and are stored as NULL, not as a reference to a row
// numbered 0.
QVariant nullIfZero(int id) { return id > 0 ? QVariant(id) : QVariant(); }

// Starts with a space so that it can follow a table name or a SET clause directly. It is a plain
// char pointer, so the text before it has to be wrapped in QString for + to join them. Its
// parameters are the ones bindDoc fills.
const char* const DOC_WHERE = " WHERE CIA = 1 AND ID_RUTA = :VID_RUTA AND TIPO_DOC = :VTIPO_DOC AND SERIE = :VSERIE "
                              "AND FOLIO = :VFOLIO";

}  // namespace

// MAX returns one row even when the table is empty, with a NULL in it, so the field can be read
// without testing for rows first.
int TRUTADAO::GET_MAX_ID_RUTA(TCON_DB& VCONN)
{
    db::Query q;
    openOn(q, VCONN, "SELECT MAX(ID_RUTA) IDMAX FROM RUTA", [](db::Query&) {});
    return q.field("IDMAX").asInt();
}

// Leaves KM_FIN_RUTA and the start and end dates out of the insert; UPDATE_KM_FIN_RUTA and
// UPDATE_RUTA_DINAMICO set them later. Since the number may change on the way, callers must use
// RUTABEAN.ID_RUTA as it stands after the call, for instance when adding documents.
void TRUTADAO::INSERT_RUTA(TRUTABEAN& RUTABEAN, TCON_DB& VCONN)
{
    for (int attempt = 1;; ++attempt) {
        try {
            run(VCONN,
                "INSERT INTO RUTA (ID_RUTA,DESCRIPCION_RUTA,FECHA_MOV,ID_CHOFER,ID_AYUDANTE,ID_VEHICULO,OBSERVACIONES,"
                "STATUS_RUTA,USUARIO_N,KM_INI_RUTA) VALUES (:VID_RUTA,:VDESCRIPCION_RUTA,:VFECHA_MOV,:VID_CHOFER,"
                ":VID_AYUDANTE,:VID_VEHICULO,:VOBSERVACIONES,:VSTATUS_RUTA,:VUSUARIO_N,:VKM_INI_RUTA)",
                [&](db::Query& q) {
                    // The binder reads the record afresh on each attempt, so a number changed in
                    // the catch block reaches the next insert. Texts are cut without notice, the
                    // description to 20 characters and the remarks to 50, and UPDATE_RUTA applies
                    // the same limits.
                    q.bind("VID_RUTA", RUTABEAN.ID_RUTA)
                            .bind("VDESCRIPCION_RUTA", RUTABEAN.DESCRIPCION_RUTA.left(20))
                            .bind("VFECHA_MOV", RUTABEAN.FECHA_MOV)
                            .bind("VID_CHOFER", nullIfZero(RUTABEAN.ID_CHOFER))
                            .bind("VID_AYUDANTE", nullIfZero(RUTABEAN.ID_AYUDANTE))
                            .bind("VID_VEHICULO", nullIfZero(RUTABEAN.ID_VEHICULO))
                            .bind("VOBSERVACIONES", RUTABEAN.OBSERVACIONES.left(50))
                            .bind("VSTATUS_RUTA", int(RUTABEAN.STATUS_RUTA))
                            .bind("VUSUARIO_N", RUTABEAN.USUARIO_N)
                            .bind("VKM_INI_RUTA", RUTABEAN.KM_INI_RUTA);
                });
            return;
        } catch (const db::DbError& e) {
            // Only a key already in use is worth another try. Any other error, or a collision on
            // the fifth attempt, goes up to the caller.
            const bool taken = e.has(UNIQUE_KEY_VIOLATION) || e.has(NO_DUPLICATES);
            if (!taken || attempt == NUMBER_RETRIES)
                throw;
            // For example, if route 12 is taken and the table already reaches 14, the next attempt
            // uses 15. The number can be taken again before the insert, which is why this is a
            // loop and not a single retry.
            RUTABEAN.ID_RUTA = GET_MAX_ID_RUTA(VCONN) + 1;
        }
    }
}

// Leaves status, dates, user and odometer as they are. An id of 0 clears the driver, assistant or
// vehicle stored before. No error is raised when the route does not exist, because the update then
// matches no row.
void TRUTADAO::UPDATE_RUTA(const TRUTABEAN& RUTABEAN, TCON_DB& VCONN)
{
    run(VCONN,
        "UPDATE RUTA SET DESCRIPCION_RUTA=:VDESCRIPCION_RUTA,ID_CHOFER=:VID_CHOFER,ID_AYUDANTE=:VID_AYUDANTE,"
        "ID_VEHICULO=:VID_VEHICULO,OBSERVACIONES=:VOBSERVACIONES WHERE ID_RUTA = :VID_RUTA",
        [&](db::Query& q) {
            q.bind("VID_RUTA", RUTABEAN.ID_RUTA)
                    .bind("VDESCRIPCION_RUTA", RUTABEAN.DESCRIPCION_RUTA.left(20))
                    .bind("VID_CHOFER", nullIfZero(RUTABEAN.ID_CHOFER))
                    .bind("VID_AYUDANTE", nullIfZero(RUTABEAN.ID_AYUDANTE))
                    .bind("VID_VEHICULO", nullIfZero(RUTABEAN.ID_VEHICULO))
                    .bind("VOBSERVACIONES", RUTABEAN.OBSERVACIONES.left(50));
        });
}

// Looks in RUTA alone, not through OBTENER_RUTA_ON_QRY: that one joins the vehicle, so a route
// stored without a vehicle would seem new and be inserted a second time under another number.
void TRUTADAO::SAVE_UPDATE_RUTA(TRUTABEAN& RUTABEAN, TCON_DB& VCONN)
{
    db::Query q;
    openOn(q, VCONN, "SELECT 1 FROM RUTA WHERE ID_RUTA = :VID_RUTA",
           [&](db::Query& p) { p.bind("VID_RUTA", RUTABEAN.ID_RUTA); });
    if (q.isEmpty())
        INSERT_RUTA(RUTABEAN, VCONN);
    else
        UPDATE_RUTA(RUTABEAN, VCONN);
}

void TRUTADAO::UPDATE_KM_FIN_RUTA(const TRUTABEAN& RUTABEAN, TCON_DB& VCONN)
{
    run(VCONN, "UPDATE RUTA SET KM_FIN_RUTA=:VKM_FIN_RUTA WHERE ID_RUTA = :VID_RUTA", [&](db::Query& q) {
        q.bind("VKM_FIN_RUTA", RUTABEAN.KM_FIN_RUTA).bind("VID_RUTA", RUTABEAN.ID_RUTA);
    });
}

// A column name cannot be a bound parameter, so it becomes part of the SQL text, and the list is
// what limits that text to known names. The comparison is made on the trimmed upper-case form: "
// status_ruta " is accepted as STATUS_RUTA. Names added to the list must therefore be in upper
// case.
void TRUTADAO::UPDATE_RUTA_DINAMICO(const QVariant& DATA, const QString& CAMPO, int ID, TCON_DB& VCONN)
{
    static const QStringList allowed = {"STATUS_RUTA", "FECHA_INI_RUTA", "FECHA_FIN_RUTA"};
    const QString column = CAMPO.trimmed().toUpper();
    if (!allowed.contains(column))
        throw AppError("CAMPO NO PERMITIDO EN RUTA: " + CAMPO);
    run(VCONN, "UPDATE RUTA SET " + column + "=:VDATA WHERE ID_RUTA = :VID_RUTA",
        [&](db::Query& q) { q.bind("VDATA", DATA).bind("VID_RUTA", ID); });
}

void TRUTADAO::OBTENER_RUTA_ON_QRY(int IDRUTA, db::Query& IBQ, TCON_DB& VCONN)
{
    openOn(IBQ, VCONN,
           "SELECT R.*,V.ALIAS_UNIDAD," + RouteState::caseText("R.STATUS_RUTA", "DESC_ESTATUS") +
                   " FROM RUTA R INNER JOIN VEHICULO V ON R.ID_VEHICULO = V.ID_VEHICULO WHERE R.ID_RUTA = :VID_RUTA "
                   "ORDER BY R.ID_RUTA",
           [&](db::Query& q) { q.bind("VID_RUTA", IDRUTA); });
}

// The record's ID_RUTA is the input. When the route is missing only that field changes, and the
// others keep what they held, so callers must test it before using the rest.
void TRUTADAO::OBTENER_RUTA_ON_BEAN(TRUTABEAN& RUTABEAN, TCON_DB& VCONN)
{
    db::Query q;
    OBTENER_RUTA_ON_QRY(RUTABEAN.ID_RUTA, q, VCONN);
    if (q.isEmpty()) {
        RUTABEAN.ID_RUTA = 0;
        return;
    }
    RUTABEAN.DESCRIPCION_RUTA = q.field("DESCRIPCION_RUTA").asString().trimmed();
    RUTABEAN.FECHA_MOV = q.field("FECHA_MOV").asDateTime();
    RUTABEAN.ID_CHOFER = qint16(q.field("ID_CHOFER").asInt());
    RUTABEAN.ID_AYUDANTE = qint16(q.field("ID_AYUDANTE").asInt());
    RUTABEAN.ID_VEHICULO = qint16(q.field("ID_VEHICULO").asInt());
    RUTABEAN.OBSERVACIONES = q.field("OBSERVACIONES").asString().trimmed();
    RUTABEAN.STATUS_RUTA = qint16(q.field("STATUS_RUTA").asInt());
    RUTABEAN.STATUS_DESC = q.field("DESC_ESTATUS").asString().trimmed();
    RUTABEAN.USUARIO_N = q.field("USUARIO_N").asString().trimmed();
    // The flags tell a date that was never set from a real one; read them before using the dates
    // beside them.
    RUTABEAN.FECHA_INI_EMPTY = q.field("FECHA_INI_RUTA").isNull();
    RUTABEAN.FECHA_INI_RUTA = q.field("FECHA_INI_RUTA").asDateTime();
    RUTABEAN.FECHA_FIN_EMPTY = q.field("FECHA_FIN_RUTA").isNull();
    RUTABEAN.FECHA_FIN_RUTA = q.field("FECHA_FIN_RUTA").asDateTime();
    RUTABEAN.KM_INI_RUTA = q.field("KM_INI_RUTA").asInt();
    // With no final odometer stored, the record keeps the value it came with, so a reused record
    // can still carry that of an earlier route.
    if (!q.field("KM_FIN_RUTA").isNull())
        RUTABEAN.KM_FIN_RUTA = q.field("KM_FIN_RUTA").asInt();
}

// Latest means the highest route number, not the most recent date. The query is left empty when
// the vehicle has no routes, and the status comes as a number only, without a description.
void TRUTADAO::OBTENER_LAST_RUTA_BY_UNIDAD_ON_QRY(int VIDUNIDAD, db::Query& IBQ, TCON_DB& VCONN)
{
    openOn(IBQ, VCONN, "SELECT FIRST 1 * FROM RUTA R WHERE R.ID_VEHICULO = :VIDUNIDAD ORDER BY ID_RUTA DESC",
           [&](db::Query& q) { q.bind("VIDUNIDAD", VIDUNIDAD); });
}

// A route stamped exactly at VFECINI is left out, so a range starting at 00:00:00 misses one
// created at that very instant. The LEFT JOIN keeps routes without a vehicle, with ALIAS_UNIDAD
// NULL.
void TRUTADAO::GET_RUTAS_BY_FECHA(const QDateTime& VFECINI, const QDateTime& VFECFIN, db::Query& VIBQ,
                                  TCON_DB& VCONN)
{
    openOn(VIBQ, VCONN,
           "SELECT R.ID_RUTA,R.FECHA_MOV,V.ALIAS_UNIDAD,R.STATUS_RUTA,R.FECHA_INI_RUTA,R.FECHA_FIN_RUTA,R.USUARIO_N," +
                   RouteState::caseText("R.STATUS_RUTA", "DESC_ESTATUS") +
                   " FROM RUTA R LEFT JOIN VEHICULO V ON R.ID_VEHICULO = V.ID_VEHICULO"
                   " WHERE R.FECHA_MOV > :VFECINI AND R.FECHA_MOV < :VFECFIN ORDER BY R.ID_RUTA",
           [&](db::Query& q) { q.bind("VFECINI", VFECINI).bind("VFECFIN", VFECFIN); });
}

// Gives one row per route by grouping its documents. A route with sales of 100 and 250 shows TOTAL
// 350 and NUMFOLIOS 2; one without documents still appears, with TOTAL NULL and NUMFOLIOS 0,
// because the joins start from RUTA and COUNT skips NULLs.
void TRUTADAO::GET_RUTAS_BY_FECHA_AND_PARAMS(const QDateTime& VFECINI, const QDateTime& VFECFIN, int ID_CHOFER,
                                             int ID_VEHICULO, int ID_AYUDANTE, db::Query& VIBQ, TCON_DB& VCONN)
{
    QString sql = "SELECT R.ID_RUTA,R.FECHA_MOV,V.ALIAS_UNIDAD,R.STATUS_RUTA,R.FECHA_INI_RUTA,R.FECHA_FIN_RUTA,"
                  "R.USUARIO_N,E.ALIAS_EMP,R.KM_INI_RUTA,R.KM_FIN_RUTA," +
                  RouteState::caseText("R.STATUS_RUTA", "DESC_ESTATUS") +
                  ",SUM(VE.TOTAL) TOTAL,COUNT(VE.FOLIO) NUMFOLIOS"
                  " FROM ((RUTA R LEFT JOIN (RUTA_DET RD LEFT JOIN VENTA VE ON RD.CIA = VE.CIA AND"
                  " RD.TIPO_DOC = VE.TIPO_DOC AND RD.SERIE = VE.SERIE AND RD.FOLIO = VE.FOLIO)"
                  " ON R.ID_RUTA = RD.ID_RUTA) LEFT JOIN EMPLEADO E ON R.ID_CHOFER = E.ID_EMPLEADO)"
                  " LEFT JOIN VEHICULO V ON R.ID_VEHICULO = V.ID_VEHICULO"
                  " WHERE R.FECHA_MOV > :VFECINI AND R.FECHA_MOV < :VFECFIN";
    // The optional filters must be added before GROUP BY. Each test is repeated in the binder
    // below, and the two must stay equal so that a parameter is bound exactly when its name is in
    // the text.
    if (ID_CHOFER >= 1)
        sql += " AND R.ID_CHOFER = :VID_CHOFER";
    if (ID_VEHICULO >= 1)
        sql += " AND R.ID_VEHICULO = :VID_VEHICULO";
    if (ID_AYUDANTE >= 1)
        sql += " AND R.ID_AYUDANTE = :VID_AYUDANTE";
    // Each selected column outside SUM and COUNT has to appear here, or Firebird refuses the
    // query. DESC_ESTATUS needs no entry of its own, since it is worked out from the grouped
    // STATUS_RUTA.
    sql += " GROUP BY R.ID_RUTA,R.FECHA_MOV,V.ALIAS_UNIDAD,R.STATUS_RUTA,R.FECHA_INI_RUTA,R.FECHA_FIN_RUTA,"
           "R.USUARIO_N,E.ALIAS_EMP,R.KM_INI_RUTA,R.KM_FIN_RUTA ORDER BY R.ID_RUTA";
    openOn(VIBQ, VCONN, sql, [&](db::Query& q) {
        q.bind("VFECINI", VFECINI).bind("VFECFIN", VFECFIN);
        if (ID_CHOFER >= 1)
            q.bind("VID_CHOFER", ID_CHOFER);
        if (ID_VEHICULO >= 1)
            q.bind("VID_VEHICULO", ID_VEHICULO);
        if (ID_AYUDANTE >= 1)
            q.bind("VID_AYUDANTE", ID_AYUDANTE);
    });
}

// A document placed on several routes gives one row for each, in ascending route number, so the
// newest route comes last.
void TRUTADAO::OBTENER_RUTA_BY_VENTA(int VFOLIO, int VTD, const QString& SERIE, db::Query& IBQ, TCON_DB& VCONN)
{
    openOn(IBQ, VCONN,
           "SELECT R.*,RD.STATUS_RD,V.ALIAS_UNIDAD," + RouteState::caseText("R.STATUS_RUTA", "DESC_ESTATUS") +
                   " FROM (RUTA R INNER JOIN RUTA_DET RD ON R.ID_RUTA = RD.ID_RUTA) LEFT JOIN VEHICULO V ON"
                   " R.ID_VEHICULO = V.ID_VEHICULO WHERE RD.CIA = 1 AND RD.FOLIO = :VFOLIO AND RD.TIPO_DOC = :VTD"
                   " AND RD.SERIE = :VSERIE ORDER BY R.ID_RUTA",
           [&](db::Query& q) { q.bind("VFOLIO", VFOLIO).bind("VTD", VTD).bind("VSERIE", SERIE); });
}

// Writes the RUTA_DET row only. The sale learns its route from UPDATE_RUTA_ON_VENTA, so a caller
// adding a document needs both calls in the same transaction.
void TRUTADAO::INSERT_VENTA_ON_RUTA(int VIDRUTA, int VSTATUS_RD, int VFOLIO, int VTD, const QString& VSERIE,
                                    TCON_DB& VCONN)
{
    run(VCONN,
        "INSERT INTO RUTA_DET (ID_RUTA,CIA,TIPO_DOC,SERIE,FOLIO,STATUS_RD) VALUES (:VID_RUTA,1,:VTIPO_DOC,:VSERIE,"
        ":VFOLIO,:VSTATUS_RD)",
        [&](db::Query& q) {
            bindDoc(q, VIDRUTA, VFOLIO, VTD, VSERIE);
            q.bind("VSTATUS_RD", VSTATUS_RD);
        });
}

// Deletes from RUTA_DET only. The line results are removed by DEL_ALL_VENTA_ON_RUTA_DET_DET and
// the sale's route number by DEL_RUTA_ON_VENTA.
void TRUTADAO::DEL_VENTA_RUTA_DETALLE(int VIDRUTA, int VFOLIO, int VTD, const QString& VSERIE, TCON_DB& VCONN)
{
    run(VCONN, QString("DELETE FROM RUTA_DET") + DOC_WHERE,
        [&](db::Query& q) { bindDoc(q, VIDRUTA, VFOLIO, VTD, VSERIE); });
}

void TRUTADAO::DEL_ALL_VENTA_ON_RUTA_DET_DET(int VIDRUTA, int VFOLIO, int VTD, const QString& VSERIE,
                                             TCON_DB& VCONN)
{
    run(VCONN, QString("DELETE FROM RUTA_DET_DET") + DOC_WHERE,
        [&](db::Query& q) { bindDoc(q, VIDRUTA, VFOLIO, VTD, VSERIE); });
}

// VSTATUS is stored as given. With a negative value the document stays in the table, but the
// listings that ask for STATUS_RD >= 0 no longer show it.
void TRUTADAO::UPDATE_STATUS_ON_RUTADET(int VSTATUS, int VIDRUTA, int VFOLIO, int VTD, const QString& VSERIE,
                                        TCON_DB& VCONN)
{
    run(VCONN, QString("UPDATE RUTA_DET SET STATUS_RD = :VSTAT") + DOC_WHERE, [&](db::Query& q) {
        bindDoc(q, VIDRUTA, VFOLIO, VTD, VSERIE);
        q.bind("VSTAT", VSTATUS);
    });
}

// With VSTATUS 3, documents in states 1, 6 and -1 end as 3, 6 and -1. A NULL state satisfies
// neither comparison and is left alone too.
void TRUTADAO::UPDATE_STATUS_ON_RUTADET_ALL_EXCEPT_ERROR(int VSTATUS, int VIDRUTA, TCON_DB& VCONN)
{
    run(VCONN,
        "UPDATE RUTA_DET SET STATUS_RD = :VSTAT WHERE CIA = 1 AND ID_RUTA = :VID_RUTA AND STATUS_RD <> 6 AND "
        "STATUS_RD >= 0",
        [&](db::Query& q) { q.bind("VSTAT", VSTATUS).bind("VID_RUTA", VIDRUTA); });
}

// The inner joins drop a document whose sale or customer row is missing.
// OBTENER_VENTAS_FROM_RUTA_ON_LIST does not join the customer and would still return the latter.
void TRUTADAO::OBTENER_RUTA_DETALLE_ON_QRY(int IDRUTA, db::Query& IBQ, TCON_DB& VCONN)
{
    openOn(IBQ, VCONN,
           "SELECT RD.TIPO_DOC,RD.SERIE,RD.FOLIO,V.TOTAL,V.FECHA,V.CLIENTE,CL.NOMBRE," +
                   RouteState::caseText("RD.STATUS_RD", "DESC_ESTATUS_RD") +
                   " FROM RUTA_DET RD INNER JOIN (VENTA V INNER JOIN CLIENTES CL ON V.CIA = CL.CIA AND"
                   " V.CLIENTE = CL.CLAVE) ON RD.CIA = V.CIA AND RD.TIPO_DOC = V.TIPO_DOC AND RD.FOLIO = V.FOLIO"
                   " AND RD.SERIE = V.SERIE WHERE RD.ID_RUTA = :IDRUTA AND RD.STATUS_RD >= 0 ORDER BY RD.FOLIO",
           [&](db::Query& q) { q.bind("IDRUTA", IDRUTA); });
}

// Starts from RUTA_DET_DET, so lines with no recorded result do not appear, while a recorded line
// whose FAC_DET row is gone stays with NULL columns. TOTAL is quantity times TOTALMIVA: 3 at 116
// gives 348. DESC_DET_ALL adds the FAC_DET_DESC text to the name; COALESCE covers lines without
// such a row, since joining text to NULL would make the whole description NULL.
void TRUTADAO::OBTENER_RUTA_DETALLE_ALL_DET(int VIDRUTA, int VFOLIO, int VTD, const QString& VSERIE,
                                            db::Query& IBQR, TCON_DB& VCONN)
{
    openOn(IBQR, VCONN,
           "SELECT RDD.ID_RUTA,RDD.TIPO_DOC,RDD.SERIE,RDD.FOLIO,RDD.CTRL,RDD.STATUS_RDD,RDD.OBSERVA,FD.PRODUCTO,"
                   "FD.NOMBRE,FD.CB,FD.CANTIDAD,FD.N_CAJAS,FD.PRECIO,FD.TOTALMIVA,FD.CVE_UNIDAD,FD.FACTOR_CONV,"
                   "FD.CANTIDAD*FD.TOTALMIVA AS TOTAL," +
                   RouteState::caseText("RDD.STATUS_RDD", "DESC_ESTATUS_DET_DET") +
                   ",CASE WHEN COALESCE(TRIM(FDD.DESC_DET),'') = '' THEN FD.NOMBRE"
                   " ELSE TRIM(FD.NOMBRE) || ' ' || TRIM(FDD.DESC_DET) END DESC_DET_ALL"
                   " FROM RUTA_DET_DET RDD LEFT JOIN (FAC_DET FD LEFT JOIN FAC_DET_DESC FDD ON FD.CIA = FDD.CIA"
                   " AND FD.TIPO_DOC = FDD.TIPO_DOC AND FD.SERIE = FDD.SERIE AND FD.FOLIO = FDD.FOLIO"
                   " AND FD.CTRL = FDD.CTRL)"
                   " ON RDD.CIA = FD.CIA AND RDD.FOLIO = FD.FOLIO AND RDD.TIPO_DOC = FD.TIPO_DOC"
                   " AND RDD.SERIE = FD.SERIE AND RDD.CTRL = FD.CTRL"
                   " WHERE RDD.CIA = 1 AND RDD.ID_RUTA = :VID_RUTA AND RDD.TIPO_DOC = :VTIPO_DOC"
                   " AND RDD.SERIE = :VSERIE AND RDD.FOLIO = :VFOLIO ORDER BY RDD.CTRL",
           [&](db::Query& q) { bindDoc(q, VIDRUTA, VFOLIO, VTD, VSERIE); });
}

void TRUTADAO::OBTENER_RUTA_DETALLE_BY_CTRL(int VIDRUTA, int VFOLIO, int VTD, int VCTRL, const QString& VSERIE,
                                            db::Query& IBQR, TCON_DB& VCONN)
{
    openOn(IBQR, VCONN, QString("SELECT * FROM RUTA_DET_DET") + DOC_WHERE + " AND CTRL = :VCTRL",
           [&](db::Query& q) {
               bindDoc(q, VIDRUTA, VFOLIO, VTD, VSERIE);
               q.bind("VCTRL", VCTRL);
           });
}

// MATCHING names the full key of a line, so saving the same line again replaces its status and
// remark instead of adding a second row. VSTATUS_RD goes into the line's STATUS_RDD, not the
// document's STATUS_RD, and the remark is cut to 200 characters.
void TRUTADAO::INS_UPDATE_RUTA_DET_DET(int VIDRUTA, int VSTATUS_RD, int VFOLIO, int VTD, int VCTRL,
                                       const QString& VSERIE, const QString& VOBSERVA, TCON_DB& VCONN)
{
    run(VCONN,
        "UPDATE OR INSERT INTO RUTA_DET_DET (ID_RUTA,CIA,TIPO_DOC,SERIE,FOLIO,CTRL,STATUS_RDD,OBSERVA)"
        " VALUES (:VID_RUTA,1,:VTIPO_DOC,:VSERIE,:VFOLIO,:VCTRL,:VSTATUS_RDD,:VOBSERVA)"
        " MATCHING (ID_RUTA,CIA,TIPO_DOC,SERIE,FOLIO,CTRL)",
        [&](db::Query& q) {
            bindDoc(q, VIDRUTA, VFOLIO, VTD, VSERIE);
            q.bind("VCTRL", VCTRL).bind("VSTATUS_RDD", VSTATUS_RD).bind("VOBSERVA", VOBSERVA.left(200));
        });
}

// bindDoc fits here as well, although VID_RUTA is the value being stored and not part of the key.
void TRUTADAO::UPDATE_RUTA_ON_VENTA(int VIDRUTA, int VFOLIO, int VTD, const QString& VSERIE, TCON_DB& VCONN)
{
    run(VCONN,
        "UPDATE VENTA V SET V.ID_RUTA = :VID_RUTA WHERE V.CIA = 1 AND V.TIPO_DOC = :VTIPO_DOC AND V.SERIE = :VSERIE"
        " AND V.FOLIO = :VFOLIO",
        [&](db::Query& q) { bindDoc(q, VIDRUTA, VFOLIO, VTD, VSERIE); });
}

// Clears the number whichever route the sale points to. When moving a document to another route,
// call this before UPDATE_RUTA_ON_VENTA, or the new number is lost. The parameters are bound by
// hand because the statement has no VID_RUTA.
void TRUTADAO::DEL_RUTA_ON_VENTA(int VFOLIO, int VTD, const QString& VSERIE, TCON_DB& VCONN)
{
    run(VCONN,
        "UPDATE VENTA V SET V.ID_RUTA = NULL WHERE V.CIA = 1 AND V.TIPO_DOC = :VTIPO_DOC AND V.FOLIO = :VFOLIO"
        " AND V.SERIE = :VSERIE",
        [&](db::Query& q) { q.bind("VFOLIO", VFOLIO).bind("VTIPO_DOC", VTD).bind("VSERIE", VSERIE); });
}

// Only changes an existing VENTA_EXTRADATA row; for a sale without one nothing is stored and no
// error is raised.
void TRUTADAO::UPDATE_TIPO_ENTREGA_ON_VENTA(int VTE, int VFOLIO, int VTD, const QString& VSERIE, TCON_DB& VCONN)
{
    run(VCONN,
        "UPDATE VENTA_EXTRADATA V SET V.TIPO_ENTREGA = :VTE WHERE V.CIA = 1 AND V.TIPO_DOC = :VTIPO_DOC"
        " AND V.SERIE = :VSERIE AND V.FOLIO = :VFOLIO",
        [&](db::Query& q) { q.bind("VTE", VTE).bind("VFOLIO", VFOLIO).bind("VTIPO_DOC", VTD).bind("VSERIE", VSERIE); });
}

TListMapString TRUTADAO::OBTENER_VENTAS_FROM_RUTA_ON_LIST(int IDRUTA, TCON_DB& VCONN)
{
    return rows(VCONN,
                "SELECT RD.TIPO_DOC,RD.SERIE,RD.FOLIO,V.CLIENTE,V.TOTAL,V.FECHA FROM RUTA_DET RD INNER JOIN VENTA V"
                " ON RD.CIA = V.CIA AND RD.TIPO_DOC = V.TIPO_DOC AND RD.SERIE = V.SERIE AND RD.FOLIO = V.FOLIO"
                " WHERE RD.ID_RUTA = :IDRUTA AND RD.STATUS_RD >= 0 ORDER BY RD.FOLIO",
                [&](db::Query& q) { q.bind("IDRUTA", IDRUTA); });
}

// Each row is one sale line and repeats its document's TOTAL: a sale of 500 with three lines shows
// 500 three times, so that column must not be summed over the rows. Lines whose unit or product is
// not in the catalogues stay, with NULL SAT keys, whereas a document without lines is absent.
TListMapString TRUTADAO::OBTENER_PRODUCTOS_FROM_RUTA_ON_LIST(int IDRUTA, TCON_DB& VCONN)
{
    return rows(VCONN,
                "SELECT RD.TIPO_DOC,RD.SERIE,RD.FOLIO,V.CLIENTE,V.TOTAL,V.FECHA,FD.PRODUCTO,FD.CB,FD.CANTIDAD,"
                "FD.NOMBRE,FD.CVE_UNIDAD UNIDAD,PG.ID_PRODSERV_SAT,U.ID_UNIDAD_SAT,FD.FACTOR_CONV"
                " FROM RUTA_DET RD INNER JOIN (VENTA V INNER JOIN ((FAC_DET FD LEFT JOIN UNIDAD U ON"
                " FD.CVE_UNIDAD = U.CVE_UNIDAD) LEFT JOIN PRODUCTO_GRAL PG ON FD.CIA = PG.CIA AND"
                " FD.PRODUCTO = PG.MATERIAL) ON V.CIA = FD.CIA AND V.TIPO_DOC = FD.TIPO_DOC AND"
                " V.FOLIO = FD.FOLIO AND V.SERIE = FD.SERIE) ON RD.CIA = V.CIA AND RD.TIPO_DOC = V.TIPO_DOC"
                " AND RD.SERIE = V.SERIE AND RD.FOLIO = V.FOLIO"
                " WHERE RD.ID_RUTA = :IDRUTA AND RD.STATUS_RD >= 0 ORDER BY FD.CB",
                [&](db::Query& q) { q.bind("IDRUTA", IDRUTA); });
}
