/*
 * Reads and writes work orders and their lines, with OTBEAN serving both as the record to save and
 * as the filter for the queries. The status list in OTBEAN is turned into SQL markers by
 * statusFilter and into values by bindStatus, so the two are used as a pair around setSQL.
 * LOAD_OT_AND_DETAIL joins the order and line queries into a list of beans, and overwrites parts
 * of OTBEAN on the way.
 */
#include "inventory/data/TORDENT.h"
#include "core/base/TCONVERS_.h"
#include "core/base/TCON_DB.h"
#include "platform/base/AppError.h"
#include "platform/db/Query.h"

namespace {

// The single source of the marker names, so the SQL text and the bindings cannot drift apart:
// VST0, VST1 and so on.
QString statusParam(int i) { return QString("VST%1").arg(i); }

void bindStatus(db::Query& q, const QList<int>& keys)
{
    for (int i = 0; i < keys.size(); ++i)
        q.bind(statusParam(i), keys.at(i));
}

// A null date gives an empty text.
QString dateText(const db::Field& f) { return f.isNull() ? QString() : f.asDateTime().toString("dd/MM/yyyy"); }

// A null quantity stays blank, which keeps it distinct from a recorded 0.
QString numberText(const db::Field& f) { return f.isNull() ? QString() : TCONVERS_::FLOATTOSTR_(f.asDouble()); }

}  // namespace

// "3, 7" gives " AND OT.STATUS_GRAL IN (:VST0,:VST1)" with keys 3 and 7. An empty list gives no
// condition at all, so orders of every status pass. Empty items between commas are skipped, but an
// item of blanks or other text that is not a whole number raises. The query using the result must
// name the table OT.
QString TORDENT::statusFilter(QList<int>& keys) const
{
    keys.clear();
    QStringList marks;
    for (const QString& token : OTBEAN.SOME_STATUS.split(',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int key = token.trimmed().toInt(&ok);
        if (!ok)
            throw AppError("STATUS NO VALIDO: " + token.trimmed());
        marks << ":" + statusParam(int(keys.size()));
        keys << key;
    }
    return keys.isEmpty() ? QString() : " AND OT.STATUS_GRAL IN (" + marks.join(',') + ")";
}

void TORDENT::LOAD_OT(TCON_DB& CONN, db::Query& IBQ, const QString& VORDER_BY)
{
    const QString orderBy = VORDER_BY.trimmed().toUpper();
    // The column is joined to the SQL as text, so only these two are accepted. This check and the
    // status check both run before IBQ is closed, so a bad argument leaves the caller's query
    // untouched.
    if (orderBy != "NUM_ORDENT" && orderBy != "CLIENTE")
        throw AppError("ORDEN NO VALIDO: " + VORDER_BY);
    QList<int> keys;
    // These are inner joins: an order whose client or status has no matching row is not listed.
    QString sql = "SELECT OT.NUM_ORDENT,OT.CLIENTE,OT.FECHA_OT,OT.STATUS_GRAL,C.NOMBRE,   "
                  "S.DESC_STATUS_OT,OT.ID_NO_CLI FROM  ORDEN_TRABAJO OT,ORDEN_TRABAJO_STATUS S, "
                  " CLIENTES C  WHERE  OT.CLIENTE = C.CLAVE AND OT.STATUS_GRAL = S.ID_STATUS_OT ";
    if (OTBEAN.CLIENTE >= 0)
        sql += " AND OT.CLIENTE = :VCLI";
    sql += statusFilter(keys);
    sql += " ORDER BY OT." + orderBy;
    IBQ.close();
    CONN.SET_PROPERTIES(IBQ);
    IBQ.setSQL(sql);
    // Must repeat the test that added :VCLI above, as the marker exists only then. A negative
    // client means all clients.
    if (OTBEAN.CLIENTE >= 0)
        IBQ.bind("VCLI", OTBEAN.CLIENTE);
    bindStatus(IBQ, keys);
    IBQ.open();
}

QString TORDENT::DETAIL_SQL()
{
    // DIF counts a null made quantity as 0, so 10 ordered and none recorded gives 10. DIAS is
    // positive once the delivery date has passed: 3 days late gives 3, 3 days ahead gives -3.
    // COALESCE keeps one missing name part from making the whole name null, and the outer TRIM
    // drops the space left over.
    return "SELECT D.CB,M.NOMBRE,D.FOLIO_COT,D.FOLIO_OT, D.CANTIDAD,D.CANT_ENTREGADA,D.CANT_WIP,D.NUM_DIBUJO,"
           "D.TOTALMIVA,D.CTRL, D.DESC_PROD,D.CANT_FABRICADA,D.CANTIDAD-COALESCE(D.CANT_FABRICADA, 0) DIF,"
           "D.FECHA_ENTREGA,D.MATERIAL,  D.OBSERVACIONES,D.STATUS,D.FECHA_INICIO,D.RESPONSABLE, "
           "CAST('TODAY' AS DATE) - CAST(D.FECHA_ENTREGA AS DATE) DIAS, "
           "TRIM(TRIM(COALESCE(E.NOMBRES, '')) || ' ' || TRIM(COALESCE(E.APELLIDOS, ''))) NOM_EMP, "
           "S.DESC_STATUS_OT "
           " FROM ((ORDEN_TRABAJO_DET D LEFT JOIN MATERIA M ON D.CB = M.CB) "
           " LEFT JOIN EMPLEADO E ON E.ID_EMPLEADO = D.RESPONSABLE) "
           " LEFT JOIN ORDEN_TRABAJO_STATUS S ON S.ID_STATUS_OT = D.STATUS "
           " WHERE D.FOLIO_OT=:VOT ORDER BY D.CTRL";
}

// OTBEAN.NUM_ORDEN selects the order and must be set before the call.
void TORDENT::LOAD_OT_DETAIL(TCON_DB& CONN, db::Query& IBQ)
{
    IBQ.close();
    CONN.SET_PROPERTIES(IBQ);
    IBQ.setSQL(DETAIL_SQL());
    IBQ.bind("VOT", OTBEAN.NUM_ORDEN);
    IBQ.open();
}

// Returns the next free line number, not the highest one: 4 lines numbered 1 to 4 give 5, and an
// order without lines gives 1.
int TORDENT::MAX_CTRL_DETAIL(TCON_DB& CONN, int OT)
{
    db::Query q;
    CONN.SET_PROPERTIES(q);
    q.setSQL("SELECT MAX(CTRL) MAX_CTRL FROM ORDEN_TRABAJO_DET   WHERE FOLIO_OT = :VNUM_ORDENT ");
    q.bind("VNUM_ORDENT", OT);
    q.open();
    return (q.eof() ? 0 : q.field("MAX_CTRL").asInt()) + 1;
}

void TORDENT::SAVE_OT(TCON_DB& CONN)
{
    db::Query q;
    CONN.SET_PROPERTIES(q);
    q.setSQL("INSERT INTO ORDEN_TRABAJO (NUM_ORDENT,CLIENTE,FECHA_OT, STATUS_GRAL,ID_NO_CLI) VALUES "
             "(:VNUM_ORDENT,:VCLIENTE,:VFECHA_OT, :VSTATUS_GRAL,:VID_NO_CLI)");
    q.bind("VNUM_ORDENT", OTBEAN.NUM_ORDEN).bind("VCLIENTE", OTBEAN.CLIENTE).bind("VFECHA_OT", OTBEAN.FECHA_OT);
    q.bind("VSTATUS_GRAL", OTBEAN.STATUS_GRAL).bind("VID_NO_CLI", OTBEAN.NO_ID_CLI);
    q.exec();
}

// ID_NO_CLI is written only by SAVE_OT and keeps its value here. A number that matches no order
// changes no row.
void TORDENT::UPDATE_OT(TCON_DB& CONN)
{
    db::Query q;
    CONN.SET_PROPERTIES(q);
    q.setSQL("UPDATE ORDEN_TRABAJO SET CLIENTE=:VCLIENTE,FECHA_OT=:VFECHA_OT,  STATUS_GRAL=:VSTATUS_GRAL  WHERE "
             "NUM_ORDENT = :VNUM_ORDENT ");
    q.bind("VNUM_ORDENT", OTBEAN.NUM_ORDEN).bind("VCLIENTE", OTBEAN.CLIENTE).bind("VFECHA_OT", OTBEAN.FECHA_OT);
    q.bind("VSTATUS_GRAL", OTBEAN.STATUS_GRAL);
    q.exec();
}

QMap<int, int> TORDENT::LOAD_OT_GROUP_CLI(TCON_DB& CONN)
{
    QList<int> keys;
    // The constant condition lets each optional filter below start with AND.
    QString sql = "SELECT OT.CLIENTE,COUNT(*) NUM_OT    FROM  ORDEN_TRABAJO OT  WHERE 1 = 1 ";
    if (OTBEAN.CLIENTE >= 0)
        sql += " AND OT.CLIENTE = :VCLI";
    // The status list takes precedence; the single STATUS_GRAL counts only when the list is empty,
    // and a negative one means no status filter. The bindings below follow the same choice.
    const QString in = statusFilter(keys);
    if (!in.isEmpty())
        sql += in;
    else if (OTBEAN.STATUS_GRAL >= 0)
        sql += " AND OT.STATUS_GRAL = :VSTAT";
    sql += " GROUP BY OT.CLIENTE ORDER BY OT.CLIENTE";
    db::Query q;
    CONN.SET_PROPERTIES(q);
    q.setSQL(sql);
    if (OTBEAN.CLIENTE >= 0)
        q.bind("VCLI", OTBEAN.CLIENTE);
    if (in.isEmpty() && OTBEAN.STATUS_GRAL >= 0)
        q.bind("VSTAT", OTBEAN.STATUS_GRAL);
    bindStatus(q, keys);
    q.open();
    QMap<int, int> counts;
    for (; !q.eof(); q.next())
        counts.insert(q.field("CLIENTE").asInt(), q.field("NUM_OT").asInt());
    // Clients without a matching order have no entry, rather than a count of 0.
    return counts;
}

QList<TORDENTBEAN> TORDENT::LOAD_OT_AND_DETAIL(TCON_DB& CONN, const QString& IDS)
{
    // Replaces the status filter held in OTBEAN, while OTBEAN.CLIENTE still applies if the caller
    // set it to 0 or more.
    OTBEAN.SOME_STATUS = IDS;
    db::Query orders;
    LOAD_OT(CONN, orders, "CLIENTE");
    QList<TORDENTBEAN> result;
    // A second query is needed because the orders cursor stays open while the lines are read; this
    // one is closed and reopened for each order.
    db::Query lines;
    for (; !orders.eof(); orders.next()) {
        TORDENTBEAN bean;
        bean.CLIENTE = orders.field("CLIENTE").asInt();
        bean.NOMBRE_CLI = orders.field("NOMBRE").asString();
        bean.NUM_ORDEN = orders.field("NUM_ORDENT").asInt();
        bean.FECHA_OT = orders.field("FECHA_OT").asDateTime();
        bean.STATUS_GRAL = orders.field("STATUS_GRAL").asInt();
        bean.DESC_STATUS_GRAL = orders.field("DESC_STATUS_OT").asString();
        bean.SOME_STATUS = IDS;
        // LOAD_OT_DETAIL takes the order number from OTBEAN, so it is set on each pass, and
        // afterwards OTBEAN keeps the number of the last order read.
        OTBEAN.NUM_ORDEN = bean.NUM_ORDEN;
        LOAD_OT_DETAIL(CONN, lines);
        for (; !lines.eof(); lines.next()) {
            TDETAIL_OT d;
            d.ITEM = lines.field("CTRL").asString();
            d.NOM_EMPLEADO = lines.field("NOM_EMP").asString().trimmed();
            d.CANTIDAD_PEDIDA = numberText(lines.field("CANTIDAD"));
            d.CANTIDAD_FABRICADA = numberText(lines.field("CANT_FABRICADA"));
            d.DIFERENCIA = numberText(lines.field("DIF"));
            d.CAN_WIP = numberText(lines.field("CANT_WIP"));
            d.CANTIDAD_ENTREGADA = numberText(lines.field("CANT_ENTREGADA"));
            d.MATERIAL = lines.field("MATERIAL").asString();
            d.NUM_DIBUJO = lines.field("NUM_DIBUJO").asString();
            d.DESC_PROD = lines.field("DESC_PROD").asString().trimmed();
            d.FECHA_ENTREGA = dateText(lines.field("FECHA_ENTREGA"));
            d.FECHA_INICIO = dateText(lines.field("FECHA_INICIO"));
            d.DIAS = lines.field("DIAS").asString();
            d.OBSERVACIONES = lines.field("OBSERVACIONES").asString().trimmed();
            d.DESC_STATUS = lines.field("DESC_STATUS_OT").asString().trimmed();
            bean.LIST_DETAIL_OT << d;
        }
        result << bean;
    }
    return result;
}
