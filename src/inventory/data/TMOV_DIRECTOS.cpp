/*
 * Posts stock movements through a stored procedure and keeps the count captures held in
 * MOV_DIRECTOS. Posting works on the object's own fields, which the caller fills before each
 * INS_ALMACEN; the capture methods are static and share no state with it. GET_LAST_FOL_TRANS
 * proposes a capture number, INSERT_DATOS_MOV_DIRECTOS adds lines under it, and
 * update_status_mov_directos later writes their status and movement folio. Packing lists come in
 * through LOAD_DATA_FROM_IDS_ROMANEO, whose product map has the form procesarRomaneos turns into
 * capture lines. The listing and the totals build their WHERE clause from the same search
 * condition.
 */
#include "inventory/data/TMOV_DIRECTOS.h"
#include "core/base/Rounding.h"
#include "core/base/TCON_DB.h"
#include "core/base/TIBQ_CONV.h"
#include "core/base/TUTILS_DB.h"
#include "core/data/TprodDao.h"
#include "inventory/data/TINVENTARIO_DAO.h"
#include "inventory/data/TROMANEODAO.h"
#include "platform/base/AppError.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

TMOV_DIRECTOS::TMOV_DIRECTOS() = default;
TMOV_DIRECTOS::~TMOV_DIRECTOS() = default;

// A line of 1.5 units with factor 0.4536 gives 0.6804 and is stored as 0.68. A factor of 0 or less
// means no conversion, so the quantity is only rounded.
double TMOV_DIRECTOS::baseQuantity(double quantity, double factor)
{
    // MOVALM.CANTIDAD keeps 3 decimals whatever the factor, so the quantity is rounded here,
    // the way the unit prices that divide by it must see it.
    return roundBankers(factor > 0 ? quantity * factor : quantity, 3);
}

// The divisor must be the result of baseQuantity, not the quantity the caller typed: 2 boxes of 12
// bought for 100 give 100 / 24 = 4.1667 per base unit. The test on the quantity also keeps a zero
// line from dividing by zero.
double TMOV_DIRECTOS::unitPrice(double amount, double baseQuantity)
{
    return baseQuantity > 0 ? roundBankers(amount / baseQuantity, 4) : amount;
}

void TMOV_DIRECTOS::INS_ALMACEN(db::Database* DB, db::Transaction* TR)
{
    try {
        // The prepared call belongs to one database and transaction pair, compared by pointer.
        // Another pair gets a new query; the same pair reuses it, so several lines of a document
        // prepare the statement once.
        if (!call_ || call_->database() != DB || call_->transaction() != TR) {
            call_ = std::make_unique<db::Query>(DB, TR);
            call_->setSQL("EXECUTE PROCEDURE INS_MOVALM2 (:CIA, :ALMACEN, :MATERIAL, :FECHA, :VCTRL, :STATUS, "
                          ":CANTIDAD, :ORDEN, :OBSERV, :VALE, :VCAM_OR, :VCAM_DEST, :VUNI, :VALM_MOV, :VP_COMPRA, "
                          ":VP_VENTA, :VPROV, :VCVE_UNIDAD, :VFACTURA)");
        }
        ++CONT;
        // Products are compared without surrounding blanks, so padded and unpadded forms of a key
        // count as the same product. The procedure itself still receives VMAT as the caller set
        // it.
        const QString key = VMAT.trimmed();
        EXISTE = MAPA.contains(key);
        if (!EXISTE)
            MAPA.insert(key, key);

        const double quantity = baseQuantity(VCANTIDAD, VFAC_CONV);
        // This shortens the member itself, so the caller finds the cut remark in VOBSERV after the
        // call.
        if (VOBSERV.size() > 20)
            VOBSERV.truncate(20);
        // Checked inside the try block, so this failure gets the same prefix as a database
        // failure.
        if (!VFECHA.isValid())
            throw AppError("Fecha del movimiento no valida");

        // CANTIDAD and both prices rest on the same rounded base quantity, which keeps price times
        // quantity close to the line amount. VALM_MOV is bound from VALMACEN, not from the member
        // of that name. VCTRL, VSTATUS and the other short integers are widened to int for the
        // binding.
        call_->bind("CIA", int(VCIA))
            .bind("ALMACEN", VALMACEN)
            .bind("MATERIAL", VMAT)
            .bind("FECHA", VFECHA)
            .bind("VCTRL", int(VCTRL))
            .bind("STATUS", int(VSTATUS))
            .bind("CANTIDAD", quantity)
            .bind("ORDEN", double(VORDEN))
            .bind("OBSERV", VOBSERV)
            .bind("VALE", VVALE)
            .bind("VCAM_OR", VCAM_OR)
            .bind("VCAM_DEST", VCAM_DEST)
            .bind("VUNI", double(VUNI))
            .bind("VALM_MOV", VALMACEN)
            .bind("VP_COMPRA", unitPrice(VP_COMPRA, quantity))
            .bind("VP_VENTA", unitPrice(VP_VENTA, quantity))
            .bind("VPROV", VPROVEEDOR)
            .bind("VCVE_UNIDAD", int(VCVE_UNIDAD))
            .bind("VFACTURA", VFACTURA);
        call_->exec();
        // Set only once the procedure has run; after a failure it still holds the date of the
        // previous successful post.
        VNEW_FECHA = VFECHA;
    } catch (const std::exception&) {
        // Must be called from inside the handler, because it raises the exception being handled
        // again with this text added.
        rethrowWithin(" TMOV_ALMACEN.INS_ALMACEN: Error en proceso inventarios ");
    }
}

namespace {

// The query must already be open. Its rows are turned into a list first, so queries that can match
// many rows should limit themselves in SQL.
std::optional<TMapString> firstRow(db::Query& q)
{
    const TListMapString rows = TIBQ_CONV::IBQTOLIST(q);
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

// Both conditions use the parameter name VID_MOV and the alias MD, so callers bind one value
// whatever the kind of search, and their SQL must name the table MD.
QString searchCondition(int VTIPO_BUSQ)
{
    switch (VTIPO_BUSQ) {
    case TMOV_DIRECTOS::BUSQ_X_FOLIO:
        return "MD.ID_MOV=:VID_MOV";
    case TMOV_DIRECTOS::BUSQ_X_TRANS:
        return "MD.ID_TRANS=:VID_MOV";
    default:
        throw AppError("TIPO DE BUSQUEDA NO VALIDO: " + QString::number(VTIPO_BUSQ));
    }
}

}  // namespace

void TMOV_DIRECTOS::INSERT_DATOS_MOV_DIRECTOS(int VID_MOV, int viduser, const QDateTime& vfechamov,
                                              const TMATERIA& VMATERIA, TCON_DB& CONN)
{
    db::Query q;
    CONN.SET_PROPERTIES(q);
    q.setSQL("select max(mv.CTRL) oldctrl from MOV_DIRECTOS mv where ID_TRANS=:ID_MOV");
    q.bind("ID_MOV", VID_MOV);
    q.open();
    const int ctrl = q.field("OLDCTRL").asInt() + 1;
    q.close();
    q.setSQL("INSERT INTO MOV_DIRECTOS (ID_TRANS, CTRL, FECHA_MOV, ID_USUARIO, ALM,  PRODUCTO,  UNIDAD, CANTIDAD , "
             "FACTOR_CONV,  CB,  TIPO_MOV, CIA, STATUS_TRANS, OBSERV,CANTIDAD_FISICA,PRECIO_COMPRA,UNIDADES_FISICA  ) "
             "VALUES ( :VID_TRANS, :VCTRL, :VFECHA_MOV, :VID_USUARIO, :VALM,  :VPRODUCTO,  :VUNIDAD, :VCANTIDAD , "
             ":VFACTOR_CONV,  :VCB,  :VTIPO_MOV, :VCIA, :VSTATUS_TRANS, :VOBSERV,:VCANTIDAD_FISICA,:VPRECIO_COMPRA, "
             ":VUNIDADES_FISICA)");
    // A new line starts with status 0 and names no ID_MOV, so listings limited to SOLO_PROCESADOS
    // leave it out until update_status_mov_directos gives it status 5.
    q.bind("VID_TRANS", VID_MOV)
        .bind("VCTRL", ctrl)
        .bind("VFECHA_MOV", vfechamov)
        .bind("VID_USUARIO", viduser)
        .bind("VALM", VMATERIA.CVE_ALM.trimmed())
        .bind("VPRODUCTO", VMATERIA.MATERIAL.trimmed())
        .bind("VUNIDAD", VMATERIA.CVE_UNIDAD)
        .bind("VCANTIDAD", VMATERIA.CANTIDAD)
        .bind("VFACTOR_CONV", VMATERIA.FAC_CONV)
        .bind("VCB", VMATERIA.COD_BAR.trimmed())
        .bind("VTIPO_MOV", int(VMATERIA.TIPO_MOV))
        .bind("VCIA", VMATERIA.CIA)
        .bind("VSTATUS_TRANS", 0)
        .bind("VOBSERV", QString())
        .bind("VCANTIDAD_FISICA", VMATERIA.EXISTENCIA_FISICA)
        .bind("VPRECIO_COMPRA", VMATERIA.PRECIO1)
        .bind("VUNIDADES_FISICA", double(VMATERIA.CAJAS));
    q.exec();
}

std::optional<TMapString> TMOV_DIRECTOS::GET_PRODUCTO_BY_TRX_Y_CB(int TRX, const QString& CB, TCON_DB& CONN)
{
    db::Query q;
    CONN.SET_PROPERTIES(q);
    q.setSQL("SELECT * FROM MOV_DIRECTOS MD WHERE MD.ID_TRANS = :VTRX AND MD.CB=:VCB");
    q.bind("VTRX", TRX).bind("VCB", CB.trimmed());
    q.open();
    return firstRow(q);
}

std::optional<TMapString> TMOV_DIRECTOS::GET_FIRST_ROW_FROM_MOV_DIR_BY_FOLIO(int FOLIO, TCON_DB& VCONN)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    q.setSQL("SELECT first 1 * FROM MOV_DIRECTOS MD WHERE MD.ID_TRANS = :VTRX ");
    q.bind("VTRX", FOLIO);
    q.open();
    return firstRow(q);
}

// A line is identified by capture number and line number together; CTRL alone repeats from one
// capture to the next.
void TMOV_DIRECTOS::update_status_mov_directos(int id_trans, int vctrl, int vstat, int VID_MOV, TCON_DB& CONN)
{
    db::Query q;
    CONN.SET_PROPERTIES(q);
    q.setSQL("update mov_directos set STATUS_TRANS=:VSTAT,ID_MOV=:VID_MOV where ID_TRANS=:vID_TRANS and CTRL=:vCTRL ");
    q.bind("VSTAT", vstat).bind("VID_MOV", VID_MOV).bind("vID_TRANS", id_trans).bind("vCTRL", vctrl);
    q.exec();
}

int TMOV_DIRECTOS::GET_LAST_FOL_TRANS(TCON_DB& CONN)
{
    db::Query q;
    CONN.SET_PROPERTIES(q);
    q.setSQL("SELECT MAX(ID_TRANS) N_LAST FROM MOV_DIRECTOS ");
    q.open();
    return q.field("N_LAST").asInt() + 1;
}

// These names go into the ORDER BY text as they stand, so each must be a column or alias of the
// select in GET_DATA_FROM_mov_directos. They must be upper case, because the requested name is
// converted to upper case before it is looked up.
const QStringList& TMOV_DIRECTOS::ORDER_COLUMNS()
{
    static const QStringList columns = {"CTRL",          "PRODUCTO",       "DESC_PROD",   "DESC_UNIDAD",
                                        "EXIS_SYS",      "DESCRIPCION_MOV", "TOTAL",      "PRECIO_COMPRA",
                                        "IMPORTE_TOT",   "UNIDADES_FISICA", "UNIDADES",   "CB",
                                        "STATUS_TRANS",  "OBSERV"};
    return columns;
}

void TMOV_DIRECTOS::GET_DATA_FROM_mov_directos(bool ONLYDIF, int VSTATUS_SUCCES, const QString& VALM, int VTIPO_BUSQ,
                                               int VID_MOV, const QString& ORDERBY, db::Query& VIBQ, TCON_DB& VCONN)
{
    const QString order = ORDERBY.trimmed().toUpper();
    // Column names cannot be bound as parameters, so the text is matched against the list before
    // it is joined to the SQL. Raising here, before VIBQ is closed, leaves the caller's query as
    // it was.
    if (!order.isEmpty() && !ORDER_COLUMNS().contains(order))
        throw AppError("COLUMNA DE ORDEN NO VALIDA: " + ORDERBY);
    // The left joins keep lines whose unit, product or stock row is absent, with nulls in those
    // columns. Stock is held in base units: with final 120 and factor 12, EXIS_SYS is 10, and an
    // entry of 2 gives a TOTAL of 120 + 24 = 144, still in base units.
    QString sql =
        "SELECT MD.*,E.final,E.UNIDADES,cast((E.final/MD.FACTOR_CONV) AS NUMERIC (15,3)) EXIS_SYS,M.nombre DESC_PROD, "
        "M.P_V_MOST PRECIO_COMPRA1,U.descripcion DESC_UNIDAD,  case  when MD.tipo_mov=0 then 'ENTRADA' when "
        "MD.tipo_mov=1 then 'SALIDA' END as DESCRIPCION_MOV,  case  when MD.tipo_mov=0 then cast (E.final AS "
        "numeric(15,3))  + cast ((MD.cantidad * MD.factor_conv) as numeric(15,3)) when MD.tipo_mov=1 then CAST ( "
        "E.final AS numeric(15,3)) - cast ((MD.cantidad * MD.factor_conv) as numeric(15,3))  END as TOTAL,  CAST( "
        "(cast(MD.precio_compra as numeric(15,2)) *  cast(MD.cantidad AS NUMERIC(15,3))) AS NUMERIC(15,3)) "
        "IMPORTE_TOT  from  ((mov_directos MD LEFT JOIN unidad U ON MD.unidad=U.cve_unidad)  LEFT JOIN MATERIA M ON "
        "  MD.CB=M.CB )  LEFT JOIN existencia E ON MD.cia=E.cia AND MD.alm = E.ALMACEN AND  MD.producto=E.material "
        " WHERE ";
    sql += searchCondition(VTIPO_BUSQ);
    if (VSTATUS_SUCCES == SOLO_PROCESADOS)
        sql += " AND MD.STATUS_TRANS=5";
    sql += " AND MD.ALM = :VALMACEN ";
    if (ONLYDIF)
        sql += " AND MD.CANTIDAD <>0 ";
    // Other columns can hold equal values on several lines, so MD.CTRL settles their order.
    if (order.isEmpty())
        sql += "  ORDER BY MD.PRODUCTO ASC, MD.CTRL";
    else if (order == "CTRL")
        sql += "  ORDER BY CTRL DESC";
    else
        sql += "  ORDER BY " + order + " ASC, MD.CTRL";
    VIBQ.close();
    VCONN.SET_PROPERTIES(VIBQ);
    VIBQ.setSQL(sql);
    VIBQ.bind("VID_MOV", VID_MOV).bind("VALMACEN", VALM.trimmed());
    VIBQ.open();
}

TTOT_MOV TMOV_DIRECTOS::GET_TOTALES_FROM_mov_directos(int STATUS_TRANX, const QString& VALM, int VTIPO_BUSQ,
                                                      int VID_MOV, TCON_DB& VCONN)
{
    // Runs once per movement type. Every select passed in must name its result TOT_PCOMPRA, since
    // that is the field read back.
    const auto total = [&](const QString& select, int tipoMov) {
        QString sql = select + " from  mov_directos MD   WHERE " + searchCondition(VTIPO_BUSQ) +
                      " AND MD.ALM = :VALMACEN  AND MD.TIPO_MOV = :VTIPO_MOV ";
        if (STATUS_TRANX == SOLO_PROCESADOS)
            sql += " AND MD.STATUS_TRANS = 5 ";
        db::Query q;
        VCONN.SET_PROPERTIES(q);
        q.setSQL(sql);
        q.bind("VID_MOV", VID_MOV).bind("VALMACEN", VALM.trimmed()).bind("VTIPO_MOV", tipoMov);
        q.open();
        return q.field("TOT_PCOMPRA").asDouble();
    };
    TTOT_MOV tot;
    // Entries and exits round differently: a price of 1.234 with quantity 10 counts as 1.23 * 10 =
    // 12.30 here, but as 12.34 among the exits.
    tot.TOT_IN = total("SELECT CAST( SUM(cast (MD.PRECIO_COMPRA AS NUMERIC(5,2))  * cast (MD.CANTIDAD AS "
                       "NUMERIC(5,2)) ) AS NUMERIC(5,2)) TOT_PCOMPRA ",
                       0);
    tot.TOT_OUT = total("SELECT CAST( SUM(MD.PRECIO_COMPRA*MD.CANTIDAD) AS NUMERIC(5,2)) TOT_PCOMPRA ", 1);
    tot.TOT_SALDO = tot.TOT_IN - tot.TOT_OUT;
    return tot;
}

void TMOV_DIRECTOS::GET_DATA_FROM_mov_directos_DATE_AND_TRANS(const QDate& VF1, const QDate& VF2, db::Query& VIBQ,
                                                              TCON_DB& VCONN)
{
    VIBQ.close();
    VCONN.SET_PROPERTIES(VIBQ);
    // Grouping folds the lines of a capture into one row per day, movement folio and warehouse, so
    // a capture posted under two folios shows twice. The day is text without leading zeros, which
    // does not sort in date order.
    VIBQ.setSQL("SELECT  extract(year from FECHA_MOV)||'/'||extract(month from FECHA_MOV)||'/'||extract(day from "
                "FECHA_MOV)  FECHA_MOVDIR ,ID_TRANS,ID_MOV,ALM FROM MOV_DIRECTOS WHERE  FECHA_MOV>:VFECHAINI AND "
                "FECHA_MOV<:VFECHAFIN GROUP BY 1,ID_TRANS,ID_MOV,ALM ORDER BY ID_TRANS");
    // The upper bound is midnight after VF2, so movements at any hour of VF2 are included.
    VIBQ.bind("VFECHAINI", QDateTime(VF1, QTime(0, 0))).bind("VFECHAFIN", QDateTime(VF2.addDays(1), QTime(0, 0)));
    VIBQ.open();
}

TMOV_DIRECTOS::Romaneos TMOV_DIRECTOS::LOAD_DATA_FROM_IDS_ROMANEO(int grouptype, const QString& IDALMACEN,
                                                                  const QString& IDSROMANEO, TCON_DB& VCONN)
{
    const QList<int> numbers = TROMANEODAO::PARSE_TRX_LIST(IDSROMANEO);
    QStringList marks;
    // Each number gets its own parameter: three numbers give ":T0,:T1,:T2", and the binding loop
    // below must build the same names.
    for (int i = 0; i < numbers.size(); ++i)
        marks << ":T" + QString::number(i);
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    // The row order matters: the first box met for a key supplies the product record and the unit
    // in which the total is kept.
    q.setSQL("SELECT RDG.status,RDG.idalmacen,RDG.notrx,RDD.ctrl,RDD.cb_prod,RDD.cantidad "
             " FROM (ROMANEO_DATA_GRAL RDG inner join romaneo_data_det RDD ON  RDG.notrx = RDD.notrx) WHERE "
             " RDG.notrx IN (" +
             marks.join(",") + ") AND RDG.idalmacen = :VIDALMACEN ORDER by RDD.idprod,RDD.notrx,RDD.ctrl ");
    for (int i = 0; i < numbers.size(); ++i)
        q.bind("T" + QString::number(i), numbers[i]);
    q.bind("VIDALMACEN", IDALMACEN.trimmed());
    q.open();

    TprodDao dao;
    dao.PRODUCTO.CIA = 1;
    dao.ALMACEN = IDALMACEN.trimmed();
    Romaneos result;
    for (; !q.eof(); q.next()) {
        const QString cb = q.field("CB_PROD").asString().trimmed();
        const double cantidad = q.field("CANTIDAD").asDouble();
        dao.PRODUCTO.COD_BAR = cb;
        const TMATERIA box =
            dao.GET_PROD_BY_CB_RETURN_MATERIA(VCONN, "", -1, false, false, TprodDao::CB_EXACTO);
        if (box.MATERIAL.trimmed().isEmpty()) {
            if (!cb.isEmpty() && !result.sinProducto.contains(cb))  // a box still pending has no barcode
                result.sinProducto << cb;
            continue;
        }
        // The record is the one found by barcode in both groupings; only the key changes, so by
        // product, boxes with different barcodes of one product are added together.
        const QString key = grouptype == AGRUPA_X_PRODUCTO ? box.MATERIAL.trimmed() : cb;
        auto stored = result.productos.find(key);
        if (stored == result.productos.end()) {
            TMATERIA record = box;
            record.EXISTENCIA_FISICA = cantidad;
            result.productos.insert(key, record);
        } else if (stored->FAC_CONV != box.FAC_CONV && stored->FAC_CONV != 0) {
            stored->EXISTENCIA_FISICA += cantidad * box.FAC_CONV / stored->FAC_CONV;
        } else {
            stored->EXISTENCIA_FISICA += cantidad;
        }
    }
    return result;
}

void TMOV_DIRECTOS::procesarRomaneos(int id_user, int GET_FOLIO_TRANS, const QMap<QString, TMATERIA>& productos,
                                     TCON_DB& VCONN)
{
    const QStringList& params = VCONN.DB_->params;
    // Each product is a copy, so the stock and quantities set below do not reach the caller's map.
    for (TMATERIA product : productos) {
        if (GET_PRODUCTO_BY_TRX_Y_CB(GET_FOLIO_TRANS, product.COD_BAR, VCONN))
            throw AppError("Error producto existente");
        double unidades = 0;
        const double stock = TEXISTENCIAS::GET_EXISTENCIAS(product.CVE_ALM, product.MATERIAL.trimmed(),
                                                           VCONN.DB_->databaseName, params.value(0),
                                                           params.value(1), unidades);
        // The stock comes in base units while the count is in the product's unit, so it is divided
        // by the factor first: 120 with factor 12 becomes 10. This has to precede the quantity
        // calculation, and the insert comes last because it stores the finished record.
        product.SET_EXISTENCIA_EN_SISTEMA(product.FAC_CONV > 0 ? stock / product.FAC_CONV : stock);
        product.CAJAS = qint16(unidades);
        TMATERIA::GET_CANTIDAD_A_INSERTAR(product);
        INSERT_DATOS_MOV_DIRECTOS(GET_FOLIO_TRANS, id_user, TUTILS_DB::SERVER_DATETIME(VCONN), product, VCONN);
    }
}
