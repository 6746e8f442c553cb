/*
 * Prepares a stock database and posts or reads movements, cost layers and exit costs in it. The
 * const methods open a connection of their own on path for each call, so they see committed work
 * only. The static post() and stock() run on the caller's connection instead, which lets a test
 * look inside a transaction before it ends. Movements go through TMOV_DIRECTOS and layers through
 * TINV_PEPS, as two separate calls.
 */
#include "StockFixture.h"
#include "support/TestDb.h"

// path is set in the initializer list because connect() in the body already needs it.
StockFixture::StockFixture(const QString& name) : path(TestDb::freshCopy(name))
{
    auto conn = connect();
    db::Query q;
    conn->SET_PROPERTIES(q);
    q.setSQL("INSERT INTO ALMACEN (CIA, CLAVE, DESCRIPCION, UBICACION) VALUES (1, :VALM, 'SUCURSAL', 0)");
    q.bind("VALM", ALM2);
    q.exec();
    // Without the commit the second warehouse would be unseen by the connections that later calls
    // open.
    TCON_DB::COMMIT(conn.get(), true);
}

std::unique_ptr<TCON_DB> StockFixture::connect() const
{
    return std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
}

void StockFixture::post(TCON_DB& conn, const Move& m)
{
    TMOV_DIRECTOS mov;
    mov.VCIA = 1;
    mov.VALMACEN = m.almacen;
    mov.VALM_MOV = m.almacen;
    mov.VMAT = m.material;
    mov.VFECHA = QDateTime::currentDateTime();
    mov.VSTATUS = m.status;
    mov.VCANTIDAD = m.cantidad;
    mov.VFAC_CONV = m.factor;
    mov.VP_COMPRA = m.compra;
    mov.VVALE = m.vale;
    mov.VORDEN = m.orden;
    mov.VOBSERV = m.observ;
    mov.VCAM_OR = "0";
    mov.VCAM_DEST = "0";
    // Passing the connection's own database and transaction makes the movement part of the
    // caller's work, so the caller decides whether it stays.
    mov.INS_ALMACEN(conn.DB_.get(), conn.DBT_.get());
}

void StockFixture::postCommitted(const Move& m) const
{
    auto conn = connect();
    post(*conn, m);
    TCON_DB::COMMIT(conn.get(), true);
}

// With no row for the material the default Stock comes back, so exists tells a missing row from
// one whose quantity is 0.
StockFixture::Stock StockFixture::stock(TCON_DB& conn, const QString& almacen, const QString& material)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("SELECT FINAL, MODIFY, FECHA_MOD FROM EXISTENCIA WHERE CIA=1 AND ALMACEN=:VALM AND MATERIAL=:VMAT");
    q.bind("VALM", almacen).bind("VMAT", material);
    q.open();
    Stock s;
    if (!q.eof()) {
        s.exists = true;
        s.final = q.field("FINAL").asDouble();
        s.modify = q.field("MODIFY").asInt();
        s.fechaMod = q.field("FECHA_MOD").asDateTime();
    }
    return s;
}

StockFixture::Stock StockFixture::stock(const QString& almacen, const QString& material) const
{
    auto conn = connect();
    return stock(*conn, almacen, material);
}

std::vector<StockFixture::Layer> StockFixture::openLayers(const QString& almacen, const QString& material) const
{
    auto conn = connect();
    db::Query q;
    conn->SET_PROPERTIES(q);
    // A layer is open while more came in than went out: 30 in and 22.5 out leaves 7.5. ID_PEPS
    // settles the order of layers with the same date.
    q.setSQL("SELECT CANTIDAD_ENT-CANTIDAD_SAL R, PRECIO_COMPRA FROM DET_INV_PEPS WHERE CIA=1 AND ALMACEN=:VALM "
             "AND PRODUCTO=:VMAT AND CANTIDAD_ENT>CANTIDAD_SAL ORDER BY FECHA_FAC, ID_PEPS");
    q.bind("VALM", almacen).bind("VMAT", material);
    q.open();
    std::vector<Layer> layers;
    for (; !q.eof(); q.next())
        layers.push_back({q.field(0).asDouble(), q.field(1).asDouble()});
    return layers;
}

double StockFixture::exitCost(const QString& vale) const
{
    auto conn = connect();
    db::Query q;
    conn->SET_PROPERTIES(q);
    // Returned pieces are taken off first: 5 taken, 2 returned, at 10 each cost 30. The sum has
    // one row even without exits, and COALESCE makes it 0, so no end check is needed.
    q.setSQL("SELECT COALESCE(SUM((CANTIDAD-CANTIDAD_DEV)*PRECIO_COMPRA),0) FROM DET_INV_PEPS_SAL WHERE VALE=:VVALE");
    q.bind("VVALE", vale);
    q.open();
    return q.field(0).asDouble();
}

// compra is the cost of the whole row, not of one piece: the box transfer test posts 30 with 60
// and finds a layer priced 2.
TOBJ_INV_PEPS StockFixture::layerRow(const QString& almacen, const QString& material, int tipo, double cantidad,
                                     double compra, const QString& vale)
{
    TOBJ_INV_PEPS row;
    row.FECHA = QDateTime::currentDateTime();
    row.VCIA = 1;
    row.PK_ALMACEN = almacen;
    row.PK_ALM_MOV = almacen;
    row.PK_MATERIAL = material;
    row.C_TIPO_MOV = tipo;
    row.PK_VALE = vale;
    row.C_CAN = cantidad;
    row.FAC_CONV = 1;
    row.P_COMPRA = compra;
    row.C_VCO = "0";
    row.C_VCD = "0";
    return row;
}

QString StockFixture::postLayers(const TLIST_INV_PEPS& rows) const
{
    TINV_PEPS peps(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    // The text is kept before FREE_OBJ() runs; the box transfer test takes an empty one as
    // success.
    const QString result = peps.EXEC_INVPEPS(rows);
    peps.FREE_OBJ();
    return result;
}

double StockFixture::scalar(const QString& sql) const
{
    auto conn = connect();
    db::Query q;
    conn->SET_PROPERTIES(q);
    q.setSQL(sql);
    q.open();
    // Reads the first column of the first row without an end check, so the query must return a
    // row, as COUNT or SUM do.
    return q.field(0).asDouble();
}
