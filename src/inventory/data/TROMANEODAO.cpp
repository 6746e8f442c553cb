/*
 * Stores romaneos, with a header in ROMANEO_DATA_GRAL and boxes in ROMANEO_DATA_DET linked by
 * NOTRX, and reports their weights against stock. A box at STATUSBOX 0 waits for a product;
 * ASIGNAR_PRODUCTO_A_CAJA fills in product and weight and sets the status it is given, and the
 * weight reports and barcode searches take boxes at 10. REGRESAR_BOX_ASIGNADA sends a box back to
 * pending. Fixed statements go through run and openQuery, while methods that fill the caller's
 * query use reopen, then bind and open it themselves. Lists of numbers are parsed first and bound
 * one by one.
 */
#include "inventory/data/TROMANEODAO.h"
#include "core/base/TCON_DB.h"
#include "core/base/TIBQ_CONV.h"
#include "platform/base/AppError.h"
#include <QRegularExpression>

namespace {

// Executes one statement with its values bound by name, so the order of the map does not matter,
// but each key must equal a marker in the SQL without its colon. The number of affected rows is
// not looked at: an update or delete that matches nothing passes silently.
void run(TCON_DB& conn, const QString& sql, const QVariantMap& params)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.bind(it.key(), it.value());
    q.exec();
}

// The returned query is already open and belongs to the caller. It may hold no rows, so callers
// test isEmpty before reading fields unless the statement is an aggregate.
std::unique_ptr<db::Query> openQuery(TCON_DB& conn, const QString& sql, const QVariantMap& params)
{
    auto q = std::make_unique<db::Query>();
    conn.SET_PROPERTIES(*q);
    q->setSQL(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q->bind(it.key(), it.value());
    q->open();
    return q;
}

// Prepares the query but does not open it: the caller still has to bind the parameters and call
// open. Rows the query held before are gone after this call.
void reopen(db::Query& q, TCON_DB& conn, const QString& sql)
{
    conn.SET_PROPERTIES(q);
    q.close();
    q.setSQL(sql);
}

// " IN (:T0,:T1,...)" for the numbers of a list, bound on q.
QString inList(const QList<int>& numbers)
{
    // Yields just the markers, such as ":T0,:T1,:T2" for three numbers; callers write the
    // parentheses around them. An empty list would give an empty IN (), which is not valid SQL, so
    // the lists come from PARSE_TRX_LIST, which returns at least one number.
    QStringList marks;
    for (int i = 0; i < numbers.size(); ++i)
        marks << ":T" + QString::number(i);
    return marks.join(",");
}

// Must get the same list as inList, since the names T0, T1 and so on come from the position in it.
// The colon belongs to the SQL text and is left out here.
void bindList(db::Query& q, const QList<int>& numbers)
{
    for (int i = 0; i < numbers.size(); ++i)
        q.bind("T" + QString::number(i), numbers[i]);
}

}  // namespace

// The sort names GET_GLOBAL_ROMANEO_CONPESO accepts. They are output columns of its SELECT, so a
// renamed alias there must be changed here too.
const QStringList& TROMANEODAO::ORDER_COLUMNS()
{
    static const QStringList columns = {"MATERIAL",  "DESCPROD",   "CB_PROD",   "CAJAS",
                                        "TOTALPESO", "EXISTENCIA", "DIFERENCIA"};
    return columns;
}

// Accepts whole numbers separated by commas, with blanks around them: "12, 7" gives 12 and 7. One
// bad item rejects the whole list. An empty text or a trailing comma also throws, because split
// then yields an empty item. Duplicates are kept, which does no harm inside IN.
QList<int> TROMANEODAO::PARSE_TRX_LIST(const QString& IDS_TRX)
{
    // Nine digits at most keeps each number within an int: 999999999 is below 2147483647, so toInt
    // below cannot overflow. Signs do not match, so negative numbers are refused.
    static const QRegularExpression whole(R"(^\s*\d{1,9}\s*$)");
    QList<int> numbers;
    for (const QString& item : IDS_TRX.split(',')) {
        if (!whole.match(item).hasMatch())
            throw AppError("LISTA DE ROMANEOS NO VALIDA: " + IDS_TRX);
        numbers << item.trimmed().toInt();
    }
    return numbers;
}

void TROMANEODAO::INSERT_ROMANEO(const TROMANEOBEAN& ROMBEAN, TCON_DB& CONDB)
{
    run(CONDB,
        "INSERT INTO ROMANEO_DATA_GRAL (NOTRX,FECHAINI,STATUS,IDUSER,IDALMACEN,NOTRXWEB,TIPO_MOV) VALUES "
        "(:VNOTRX,:VFECHAINI,:VSTATUS,:VIDUSER,:VIDALMACEN,:VNOTRXWEB,:VTIPO_MOV)",
        {{"VNOTRX", ROMBEAN.NOTRX},
         {"VFECHAINI", ROMBEAN.FECHAINI},
         {"VSTATUS", ROMBEAN.STATUS},
         {"VIDUSER", ROMBEAN.IDUSER},
         {"VIDALMACEN", ROMBEAN.IDALMACEN},
         {"VNOTRXWEB", ROMBEAN.TRXWEB},
         {"VTIPO_MOV", ROMBEAN.TIPO_MOV}});
}

std::unique_ptr<db::Query> TROMANEODAO::OBTENER_ROMANEO_BY_TRX(int TRX, TCON_DB& CONDB)
{
    return openQuery(CONDB, "SELECT * FROM  ROMANEO_DATA_GRAL RD  WHERE  RD.NOTRX=:VTRX ", {{"VTRX", TRX}});
}

std::unique_ptr<db::Query> TROMANEODAO::OBTENER_ROMANEO_BY_TRX_WEB(int TRX, TCON_DB& CONDB)
{
    return openQuery(CONDB, "SELECT * FROM  ROMANEO_DATA_GRAL RD  WHERE  RD.NOTRXWEB=:VTRX ", {{"VTRX", TRX}});
}

// VSTATUS -1 means any status. DESC_TM names movement types 0, 1 and 2; other types, such as the
// 97 to 99 that FIND_CAJA_BY_CODBARBOX_IN looks for, get a null description.
void TROMANEODAO::OBTENER_ROMANEOS_BY_RANGE_FECHAS(const QString& VIDALMACEN, int VSTATUS, const QDate& VFECINI,
                                                   const QDate& VFECFIN, TCON_DB& CONDB, db::Query& VIBQ)
{
    QString sql =
        "SELECT RDG.NOTRX,RDG.FECHAINI,RDG.STATUS,RDG.TIPO_MOV,RDG.FOLIO_MOV,  case RDG.TIPO_MOV WHEN 1 THEN "
        "'ENTRADA' WHEN 2 THEN  'SALDIA' WHEN 0 THEN 'EN PROCESO' END AS DESC_TM,A.DESCRIPCION ALMACEN,NOTRXWEB  "
        "FROM (ROMANEO_DATA_GRAL RDG LEFT JOIN ALMACEN A ON RDG.IDALMACEN = A.CLAVE) WHERE RDG.FECHAINI BETWEEN "
        ":VFECINI  AND :VFECFIN AND RDG.IDALMACEN = :VIDALMACEN ";
    if (VSTATUS != -1)
        sql += " AND RDG.STATUS = :VSTATUS ";
    sql += " ORDER BY RDG.fechaini ";
    reopen(VIBQ, CONDB, sql);
    VIBQ.bind("VFECINI", VFECINI.startOfDay()).bind("VFECFIN", VFECFIN.startOfDay()).bind("VIDALMACEN", VIDALMACEN);
    // Repeats the condition used for the SQL text, because the marker exists in the statement only
    // in that case.
    if (VSTATUS != -1)
        VIBQ.bind("VSTATUS", VSTATUS);
    VIBQ.open();
}

void TROMANEODAO::ROMANEO_UPDATE_STATUS(int TRX, int STATUS, TCON_DB& CONDB)
{
    run(CONDB, "UPDATE ROMANEO_DATA_GRAL RD SET RD.STATUS=:VSTATUS WHERE  RD.NOTRX=:VTRX ",
        {{"VSTATUS", STATUS}, {"VTRX", TRX}});
}

// Sets the same status on all the listed romaneos in one statement. The list is parsed before any
// query is set up, so an invalid one throws without changing anything.
void TROMANEODAO::ROMANEO_UPDATE_STATUS_SOME_TRX(const QString& IDS_TRX, int STATUS, TCON_DB& CONDB)
{
    const QList<int> numbers = PARSE_TRX_LIST(IDS_TRX);
    db::Query q;
    CONDB.SET_PROPERTIES(q);
    q.setSQL("UPDATE ROMANEO_DATA_GRAL RD SET RD.STATUS=:VSTATUS   WHERE  RD.NOTRX IN (" + inList(numbers) + ") ");
    q.bind("VSTATUS", STATUS);
    bindList(q, numbers);
    q.exec();
}

void TROMANEODAO::ROMANEO_UPDATE_FOLIOMOV(int TRX, int FOLIOMOV, TCON_DB& CONDB)
{
    run(CONDB, "UPDATE ROMANEO_DATA_GRAL RD SET RD.FOLIO_MOV = :VFOLIOMOV WHERE  RD.NOTRX=:VTRX ",
        {{"VFOLIOMOV", FOLIOMOV}, {"VTRX", TRX}});
}

void TROMANEODAO::ROMANEO_UPDATE_TIPOMOV(int TRX, int TIPOMOV, TCON_DB& CONDB)
{
    run(CONDB, "UPDATE ROMANEO_DATA_GRAL RD SET RD.TIPO_MOV=:VTIPOMOV WHERE  RD.NOTRX=:VTRX ",
        {{"VTIPOMOV", TIPOMOV}, {"VTRX", TRX}});
}

int TROMANEODAO::GET_MAX_CTRL(int TRX, TCON_DB& CONDB)
{
    auto q = openQuery(CONDB, "SELECT MAX(CTRL) MAXCTRL FROM ROMANEO_DATA_DET RDD WHERE RDD.NOTRX=:VTRX",
                       {{"VTRX", TRX}});
    // MAX returns one row even for a romaneo without boxes, so the field is read without an empty
    // check.
    return q->field("MAXCTRL").asInt();
}

// The box number comes from the caller and the romaneo number from ROMBEAN; the NOTRX and CTRL
// inside ROMCAJA are ignored. An IDMARCA below 1 is passed as an empty QVariant instead of the
// number. CANTIDAD_OR is not written here but when a product is assigned.
void TROMANEODAO::INSERT_CAJA(int CTRL, const TROMANEOBEAN& ROMBEAN, const TROMANEOCAJA& ROMCAJA, TCON_DB& CONDB)
{
    run(CONDB,
        "INSERT INTO ROMANEO_DATA_DET (NOTRX,CTRL,CB_PROD,IDPROD,IDMARCA,CBBOX,CANTIDAD,NUMPAQUETE,STATUSBOX) VALUES "
        "(:VNOTRX,:VCTRL,:VCB_PROD,:VIDPROD,:VIDMARCA,:VCBBOX,:VCANTIDAD,:VNUMPAQUETE,:VSTATUSBOX)",
        {{"VNOTRX", ROMBEAN.NOTRX},
         {"VCTRL", CTRL},
         {"VCB_PROD", ROMCAJA.CB_PROD},
         {"VIDPROD", ROMCAJA.IDPROD},
         {"VIDMARCA", ROMCAJA.IDMARCA < 1 ? QVariant() : QVariant(ROMCAJA.IDMARCA)},
         {"VCBBOX", ROMCAJA.CBBOX},
         {"VCANTIDAD", ROMCAJA.CANTIDAD},
         {"VNUMPAQUETE", ROMCAJA.NUMPAQUETE},
         {"VSTATUSBOX", ROMCAJA.STATUSBOX}});
}

int TROMANEODAO::GET_BOX_BY_CB(int TRX, const QString& CB_BOX, TCON_DB& CONDB)
{
    auto q = openQuery(CONDB, "SELECT CTRL FROM ROMANEO_DATA_DET RD  WHERE  RD.NOTRX=:VTRX AND RD.CBBOX = :VCBBOX ",
                       {{"VTRX", TRX}, {"VCBBOX", CB_BOX}});
    // -1 means the romaneo has no box with that barcode. If several share it, the statement sets
    // no order, so the number may be that of any of them.
    return q->isEmpty() ? -1 : q->field("CTRL").asInt();
}

std::optional<TROMANEOCAJA> TROMANEODAO::GET_DATA_BOX_BY_TRX_Y_CTRL(int TRX, int CTRL, TCON_DB& CONDB)
{
    // The condition on RDD.CTRL removes the null row the left join would give for a romaneo
    // without boxes, so a missing box ends in nullopt below.
    auto q = openQuery(CONDB,
                       "SELECT RDD.* FROM ROMANEO_DATA_GRAL RDG LEFT JOIN ROMANEO_DATA_DET RDD ON  "
                       "RDG.NOTRX=RDD.NOTRX WHERE RDG.NOTRX= :VNOTRX AND RDD.CTRL = :VCTRL  ",
                       {{"VNOTRX", TRX}, {"VCTRL", CTRL}});
    if (q->isEmpty())
        return std::nullopt;
    // The keys come from the arguments and the rest from the row, with texts trimmed of padding.
    // NUMPAQUETE and CANTIDAD_OR are not read back here.
    TROMANEOCAJA box;
    box.NOTRX = TRX;
    box.CTRL = CTRL;
    box.CB_PROD = q->field("CB_PROD").asString().trimmed();
    box.IDPROD = q->field("IDPROD").asString().trimmed();
    box.CBBOX = q->field("CBBOX").asString().trimmed();
    box.IDMARCA = qint16(q->field("IDMARCA").asInt());
    box.CANTIDAD = q->field("CANTIDAD").asDouble();
    box.STATUSBOX = qint16(q->field("STATUSBOX").asInt());
    return box;
}

void TROMANEODAO::GET_CB_SIN_ASIGNAR_PROD(db::Query& VIBQ, int TRX, TCON_DB& CONDB)
{
    reopen(VIBQ, CONDB,
           "SELECT CBBOX,CTRL,STATUSBOX,CANTIDAD FROM ROMANEO_DATA_DET RDD WHERE  RDD.NOTRX=:VTRX AND "
           "RDD.STATUSBOX=0 ORDER BY CTRL ASC");
    VIBQ.bind("VTRX", TRX);
    VIBQ.open();
}

// Deletes just the boxes still at status 0; assigned boxes and the header stay. The remaining
// boxes keep their CTRL, so gaps may appear in the numbering.
void TROMANEODAO::ELIMINAR_ROMANEO_CJX_X_PROCESAR(int TRX, TCON_DB& CONDB)
{
    run(CONDB, "DELETE FROM ROMANEO_DATA_DET RDD WHERE  RDD.NOTRX=:VTRX AND RDD.STATUSBOX=0", {{"VTRX", TRX}});
}

void TROMANEODAO::ASIGNAR_PRODUCTO_A_CAJA(int TRX, int CTRL, const QString& CB_PROD, const QString& IDPROD,
                                          double CANTIDAD, int STATUSBOX, TCON_DB& CONDB)
{
    // The weight goes into both CANTIDAD and CANTIDAD_OR, so the second keeps the value at
    // assignment when the first is corrected later. Assigning the box again overwrites both.
    run(CONDB,
        "UPDATE ROMANEO_DATA_DET SET CB_PROD=:VCB_PROD,IDPROD=:VIDPROD,CANTIDAD=:VCANTIDAD,CANTIDAD_OR=:VCANTIDAD_OR,"
        "STATUSBOX=:VSTATUSBOX  WHERE NOTRX=:VNOTRX AND CTRL=:VCTRL ",
        {{"VCB_PROD", CB_PROD},
         {"VIDPROD", IDPROD},
         {"VCANTIDAD", CANTIDAD},
         {"VCANTIDAD_OR", CANTIDAD},
         {"VSTATUSBOX", STATUSBOX},
         {"VNOTRX", TRX},
         {"VCTRL", CTRL}});
}

// Changes the status alone; product and weights remain in the row until the next assignment. The
// pending lists select on a literal 0, so BOX_PENDIENTE has to equal that for the box to show up
// there again.
void TROMANEODAO::REGRESAR_BOX_ASIGNADA(int TRX, int CTRL, TCON_DB& CONDB)
{
    run(CONDB, "UPDATE ROMANEO_DATA_DET RDD SET RDD.STATUSBOX=:VSTATUSBOX WHERE  RDD.NOTRX=:VTRX AND CTRL=:VCTRL",
        {{"VSTATUSBOX", romaneo::BOX_PENDIENTE}, {"VTRX", TRX}, {"VCTRL", CTRL}});
}

void TROMANEODAO::UPDATE_CANTIDAD_PESO_CAJA_ASIGNADA(int TRX, int CTRL, double NEW_PESO, TCON_DB& CONDB)
{
    run(CONDB, "UPDATE ROMANEO_DATA_DET RDD SET RDD.CANTIDAD=:VNEW_PESO WHERE  RDD.NOTRX=:VTRX AND CTRL=:VCTRL",
        {{"VNEW_PESO", NEW_PESO}, {"VTRX", TRX}, {"VCTRL", CTRL}});
}

void TROMANEODAO::GET_DETALLE_CONPESO(int TRX, const QString& CODBARPROD, db::Query& VIBQ, TCON_DB& CONDB)
{
    reopen(VIBQ, CONDB,
           "SELECT RDD.CTRL,RDD.CBBOX,RDD.CANTIDAD,RDD.CANTIDAD_OR  FROM ROMANEO_DATA_DET RDD WHERE  RDD.NOTRX=:VTRX "
           "AND RDD.STATUSBOX=10 AND RDD.CB_PROD=:VCODBARPROD ORDER BY RDD.CTRL ASC");
    VIBQ.bind("VTRX", TRX).bind("VCODBARPROD", CODBARPROD);
    VIBQ.open();
}

// Returns at most one row, the box of the highest NOTRX among matching ones, and differs from
// FIND_CAJA_BY_CODBARBOX just in the movement types searched: 97, 98 and 99 here, 1 there.
TListMapString TROMANEODAO::FIND_CAJA_BY_CODBARBOX_IN(const QString& CB, TCON_DB& CONDB)
{
    auto q = openQuery(CONDB,
                       "SELECT FIRST 1 RDD.* FROM ROMANEO_DATA_GRAL RDG LEFT JOIN ROMANEO_DATA_DET RDD ON "
                       "RDG.NOTRX=RDD.NOTRX WHERE RDD.CBBOX = :VCBBOX AND STATUSBOX=10  AND RDG.TIPO_MOV in "
                       "(98,97,99)  ORDER BY RDD.NOTRX DESC ",
                       {{"VCBBOX", CB}});
    return TIBQ_CONV::IBQTOLIST(*q);
}

TListMapString TROMANEODAO::FIND_CAJA_BY_CODBARBOX(const QString& CB, TCON_DB& CONDB)
{
    auto q = openQuery(CONDB,
                       "SELECT FIRST 1 RDD.* FROM ROMANEO_DATA_GRAL RDG LEFT JOIN ROMANEO_DATA_DET RDD ON "
                       "RDG.NOTRX=RDD.NOTRX WHERE RDD.CBBOX = :VCBBOX AND STATUSBOX=10  AND RDG.TIPO_MOV=1  ORDER "
                       "BY RDD.NOTRX DESC ",
                       {{"VCBBOX", CB}});
    return TIBQ_CONV::IBQTOLIST(*q);
}

// Lists the boxes of several romaneos whatever their STATUSBOX. Sorting by product first places
// the same product from different romaneos together, so a reader can total it in one pass. A
// romaneo without boxes gives no row because of the inner join.
std::unique_ptr<db::Query> TROMANEODAO::obtenerDetalleRomaneoByTrx(const QString& TRX, TCON_DB& CONDB)
{
    const QList<int> numbers = PARSE_TRX_LIST(TRX);
    auto q = std::make_unique<db::Query>();
    CONDB.SET_PROPERTIES(*q);
    q->setSQL("SELECT RDG.status,RDG.idalmacen,RDG.notrx,RDD.ctrl,RDD.cb_prod,RDD.cantidad,RDD.IDPROD "
              " FROM (ROMANEO_DATA_GRAL RDG inner join romaneo_data_det RDD ON  RDG.notrx = RDD.notrx) WHERE "
              " RDG.notrx IN (" +
              inList(numbers) + ") ORDER by RDD.idprod,RDD.notrx ");
    bindList(*q, numbers);
    q->open();
    return q;
}

void TROMANEODAO::GET_GLOBAL_ROMANEO_CONPESO(bool SHOWONLYDIF, const QString& IDALMACEN, bool VIEWEXISTENCIAS,
                                             int TRX, db::Query& VIBQ, TCON_DB& CONDB, const QString& ORDERBY)
{
    // ORDERBY is joined to the SQL as text, so it must be one of the known names. The check comes
    // before the caller's query is touched.
    if (!ORDER_COLUMNS().contains(ORDERBY.toUpper()))
        throw AppError("COLUMNA DE ORDEN NO VALIDA: " + ORDERBY);
    // Weighed total minus stock converted by FACTOR_CONV. With 25.5 weighed, FINAL 50 and a factor
    // of 2.5, stock is 20 and the difference 5.5; a negative result means less was weighed than is
    // in stock. It is repeated as an expression because HAVING cannot refer to the DIFERENCIA
    // alias.
    const QString diff = "SUM(RDD.CANTIDAD) - ROUND(E.FINAL/M.FACTOR_CONV,2)";
    QString sql = "SELECT M.MATERIAL,M.NOMBRE DESCPROD,RDD.CB_PROD,COUNT(RDD.CB_PROD) CAJAS, SUM(RDD.CANTIDAD) TOTALPESO ";
    if (VIEWEXISTENCIAS)
        sql += ",ROUND(E.FINAL/M.FACTOR_CONV,2) EXISTENCIA," + diff + " DIFERENCIA";
    sql += " FROM (";
    if (VIEWEXISTENCIAS)
        sql += "(";
    sql += " ROMANEO_DATA_DET RDD ";
    // Warehouse and company are tested in the join, not in the WHERE, so products without a stock
    // row still appear, with null stock and difference.
    if (VIEWEXISTENCIAS)
        sql += " LEFT JOIN EXISTENCIA E ON RDD.IDPROD = E.MATERIAL AND E.ALMACEN = :VIDALMACEN AND E.CIA = 1) ";
    sql += " LEFT JOIN MATERIA M ON RDD.CB_PROD=M.CB) WHERE ";
    sql += " RDD.NOTRX=:VTRX AND RDD.STATUSBOX=10 GROUP BY M.MATERIAL,M.NOMBRE,RDD.CB_PROD,M.FACTOR_CONV";
    if (VIEWEXISTENCIAS)
        sql += ",E.final";
    // SHOWONLYDIF has no effect without the stock columns. A null difference is neither above nor
    // below 0, so products without a stock row drop out of this filtered view.
    if (SHOWONLYDIF && VIEWEXISTENCIAS)
        sql += " having  ((" + diff + ")>0) or ((" + diff + ")<0) ";
    sql += " ORDER BY " + ORDERBY.toUpper();
    reopen(VIBQ, CONDB, sql);
    if (VIEWEXISTENCIAS)
        VIBQ.bind("VIDALMACEN", IDALMACEN);
    VIBQ.bind("VTRX", TRX);
    VIBQ.open();
}

// The fixed form of the report above with stock and differences, for printing a ticket. Ascending
// order puts the largest shortfalls against stock first.
void TROMANEODAO::ROMANEO_PRODUCTOS_TICKET(const QString& IDALMACEN, int FOLIO, TCON_DB& VCONN, db::Query& VIBQ)
{
    reopen(VIBQ, VCONN,
           "SELECT M.MATERIAL,M.NOMBRE,RDD.CB_PROD,COUNT(RDD.CB_PROD) CAJAS, SUM(RDD.CANTIDAD) TOTALPESO "
           ",ROUND(E.FINAL/M.FACTOR_CONV,2) EXISTENCIA,SUM(RDD.CANTIDAD) - ROUND(E.FINAL/M.FACTOR_CONV,2) DIFERENCIA "
           "FROM (( ROMANEO_DATA_DET RDD  LEFT JOIN EXISTENCIA E ON RDD.IDPROD = E.MATERIAL AND E.ALMACEN = "
           ":VIDALMACEN AND E.CIA = 1)  LEFT JOIN MATERIA M ON RDD.CB_PROD=M.CB) WHERE  RDD.NOTRX=:VTRX AND "
           "RDD.STATUSBOX=10 GROUP BY M.MATERIAL,M.NOMBRE,RDD.CB_PROD,M.FACTOR_CONV   ,E.final  having  "
           "SUM(RDD.CANTIDAD) - ROUND(E.FINAL/M.FACTOR_CONV,2)<>0  ORDER BY DIFERENCIA");
    VIBQ.bind("VIDALMACEN", IDALMACEN).bind("VTRX", FOLIO);
    VIBQ.open();
}

// Selects by barcode length, starting from the brands: a brand with no products set up still gives
// one row, with null product columns, so callers must allow for that.
void TROMANEODAO::GET_PRODUCTOS_BY_TAM_CB(int CB_SIZE, db::Query& VIBQ, TCON_DB& CONDB)
{
    reopen(VIBQ, CONDB,
           "SELECT RPM.NUM_DEC ,RPM.ID_MARCA,RPM.CB_PROD,RPM.DESC_PRODUCTO_PROD,RPM.PESO_FIJO,RPM.CONVERSION, "
           "RM.DESC_MARCA,M.NOMBRE DESC_PRODUCTO,M.MATERIAL,RM.CB_SIZE,RM.POS_INI_PESO,RM.POS_FIN_PESO  FROM "
           "ROMANEO_MARCA RM LEFT JOIN  (ROMANEO_PROD_MARCA RPM LEFT JOIN MATERIA M ON RPM.CB_PROD = M.CB) ON "
           "RM.ID_MARCA = RPM.ID_MARCA  WHERE  RM.CB_SIZE=:VSIZE ");
    VIBQ.bind("VSIZE", CB_SIZE);
    VIBQ.open();
}

// One row per brand that carries the product. The condition on m.cb also drops brand rows whose
// barcode is missing from materia, despite the left join.
void TROMANEODAO::GET_PRODUCTO_MARCA(const QString& CB, db::Query& VIBQ, TCON_DB& CONDB)
{
    reopen(VIBQ, CONDB,
           "select rpm.id_marca,rpm.cb_prod,m.nombre descProd,rpm.desc_producto_prod,rpm.PESO_FIJO,rpm.CONVERSION,"
           "rpm.NUM_DEC from   romaneo_prod_marca rpm  left join materia m on rpm.cb_prod = m.cb  where m.cb=:vcb ");
    VIBQ.bind("VCB", CB);
    VIBQ.open();
}
