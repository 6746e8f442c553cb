/*
 * Builds a sale exit from scanned boxes and directly added products, then posts it as one unit.
 * open() must come first: it sets the connection, supplier layout and provisional number. scan()
 * and addDirect() fill a box and hand it to placeBox() inside a savepoint, so a refused box leaves
 * nothing behind. The first accepted box draws the real folio; from then on the work stays
 * uncommitted until save(). Calling drop() or destroying an unsaved folio rolls it back, which
 * returns its boxes to their former state.
 */
#include "inventory/rules/BoxExitFolio.h"
#include "core/base/TCON_DB.h"
#include "core/base/TIBQ_CONV.h"
#include "core/base/TUTILS_DB.h"
#include "inventory/data/TCAJASDAO.h"
#include "inventory/data/TMOV_DIRECTOS.h"
#include "inventory/records/MovementCodes.h"
#include "inventory/rules/PendingLayers.h"
#include "inventory/rules/TINV_PEPS.h"
#include "platform/base/AppError.h"
#include "platform/db/DbError.h"
#include "platform/db/EngineErrors.h"
#include "sales/data/TPREVENTADAO.h"

namespace {

constexpr int BOX_OUT = 3;
constexpr int BOX_IN_STOCK = 2;
constexpr int TIPO_ING_SCANNED = 3;
constexpr int TIPO_ING_DIRECT = 4;
constexpr int PREVENTA_WAREHOUSE_EXIT = 6;
constexpr int COUNTER_CUSTOMER = 1;

void exec(TCON_DB& conn, const QString& sql)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL(sql);
    q.exec();
}

// Binds the five values that LINE_KEY names and returns the caller's query, so a call can go on
// with exec(), open() or another bind. The SQL passed in must end with that key.
db::Query& lineQuery(TCON_DB& conn, db::Query& q, const QString& sql, const BoxExitFolio::Line& l, int cia, int folio)
{
    conn.SET_PROPERTIES(q);
    q.setSQL(sql);
    q.bind("VCIA", cia).bind("VFOL", folio).bind("VMAT", l.material.trimmed()).bind("VCAJA", l.caja.trimmed());
    q.bind("VFECHA", l.fecha);
    return q;
}

const char* const LINE_KEY =
    " WHERE CIA=:VCIA AND FOLIO=:VFOL AND ID_MATERIAL=:VMAT AND ID_CAJA=:VCAJA AND FECHA=:VFECHA";

}  // namespace

BoxExitFolio::BoxExitFolio(Run run) : run_(std::move(run)) {}

BoxExitFolio::~BoxExitFolio()
{
    // An exception leaving a destructor would end the program, so a failure to roll back or close
    // is swallowed. A saved folio has nothing to undo and is just closed.
    if (conn_ && conn_->DB_) {
        try {
            if (!saved_)
                TCON_DB::ROLLBACK(conn_.get());
            TCON_DB::CLOSE_CONN(conn_.get());
        } catch (const std::exception&) {
        }
    }
}

void BoxExitFolio::open()
{
    conn_ = std::make_unique<TCON_DB>(run_.database, run_.line1, run_.line2);
    // A box another workstation holds is refused at once instead of waited for.
    conn_->DBT_->params << "lock_timeout=1";
    const auto suppliers = TCAJASDAO::SUPPLIERS(*conn_, run_.cia);
    if (!suppliers.isEmpty()) {
        // The last supplier of the list is the one used, and its layout is loaded without a
        // barcode length (-1).
        supplier_ = suppliers.last().second;
        layout_ = TCAJASDAO::LOAD_PARAMS(*conn_, run_.cia, supplier_, -1);
    }
    // A provisional number: another workstation may take it first, so takeFolio() replaces it when
    // the first box is accepted.
    folio_ = TUTILS_DB::GET_FOLIO_SALIDA(0, *conn_) + 1;
    db::Query q;
    conn_->SET_PROPERTIES(q);
    q.setSQL("select CLAVE, DESCRIPCION from ALMACEN WHERE UBICACION=1 AND CIA=:VCIA order by DESCRIPCION");
    q.bind("VCIA", run_.cia);
    q.open();
    // Scanned boxes that are not in the inventory yet are stored under this warehouse, the first
    // by description; it is empty when the company has none with UBICACION 1.
    looseWarehouse_ = q.eof() ? QString() : q.field("CLAVE").asString().trimmed();
    q.close();
    TCON_DB::COMMIT(conn_.get(), false);
}

template <typename Work>
QString BoxExitFolio::inScanUnit(Work&& work)
{
    // The savepoint undoes one box while keeping the lines accepted before it. A plain rollback
    // would lose the whole folio, since its lines are not committed yet.
    exec(*conn_, "SAVEPOINT BOX_SCAN");
    try {
        const QString message = work();
        exec(*conn_, message.isEmpty() ? "RELEASE SAVEPOINT BOX_SCAN ONLY" : "ROLLBACK TO SAVEPOINT BOX_SCAN");
        // Before a folio is taken there are no lines to protect, so the commit just ends the
        // transaction and frees its locks. Afterwards a commit here would make an unsaved folio
        // permanent. The test comes after work() because work() itself may take the folio.
        if (!taken_)
            TCON_DB::COMMIT(conn_.get(), false);
        return message;
    } catch (...) {
        exec(*conn_, "ROLLBACK TO SAVEPOINT BOX_SCAN");
        if (!taken_)
            TCON_DB::COMMIT(conn_.get(), false);
        throw;
    }
}

QString BoxExitFolio::scan(const QString& code)
{
    if (saved_)
        return QString();
    // A supplier can have layouts of several lengths, so a barcode of another length triggers a
    // new search by its size.
    if (code.size() != layout_.TAM_CB && !supplier_.isEmpty())
        layout_ = TCAJASDAO::LOAD_PARAMS(*conn_, run_.cia, supplier_, code.size());
    // The test for 0 matters with an empty code: its length would equal that of a layout that was
    // not loaded.
    if (code.size() != layout_.TAM_CB || layout_.TAM_CB == 0)
        return CB_NO_COINCIDE;
    TCAJA box;
    // The callback is used just for layouts without a box number, to make one up from the highest
    // number stored for the product code.
    box.INS_DATA_OPCIONAL(code, layout_,
                          [this](const QString& material) { return TCAJASDAO::LAST_FECHA(*conn_, material); });
    if (const QString refused = box.VAL_DATOS_SALIDA(); !refused.isEmpty())
        return refused;
    const auto product = TCAJASDAO::FIND_PRODUCTO(*conn_, run_.cia, supplier_, box.MATERIAL);
    if (!product)
        return "NO EXISTE EL PRODUCTO DADO DE ALTA FAVOR DE VERIFICAR";
    box.CVE_PRODUCTO = product->MATERIA;
    box.NOM_PRODUCTO = product->NOMBRE;
    // A product with a nonzero UNIDAD_CONS goes out with that quantity instead of the weight read
    // from the barcode.
    if (product->UNIDAD_CONS != 0)
        box.PESO = product->UNIDAD_CONS;
    return inScanUnit([&] { return placeBox(box, TIPO_ING_SCANNED, supplier_); });
}

QString BoxExitFolio::addDirect(const QString& product, const QString& warehouse, int unit, const QString& cb)
{
    if (saved_)
        return QString();
    TCAJA box;
    box.PESO = 1;
    // The drawn number serves as box number and date number alike; together with the product key
    // it identifies the made-up box, which holds 1 unit.
    box.CAJA = QString::number(TCAJASDAO::NUM_CAJA(*conn_));
    box.FECHA = box.CAJA.toInt();
    box.MATERIAL = box.CVE_PRODUCTO = product.trimmed();
    box.ALMACEN = warehouse.trimmed();
    box.UNIDAD = unit;
    box.CB = cb.trimmed();
    box.COMPLETA = 1;
    return inScanUnit([&] { return placeBox(box, TIPO_ING_DIRECT, QString()); });
}

QString BoxExitFolio::placeBox(TCAJA& box, int tipoIng, const QString& supplierKey)
{
    std::optional<TCAJASDAO::StoredBox> stored;
    // A direct product has just received its own number, so there is no stored box to look for and
    // it goes straight to the insert.
    if (tipoIng != TIPO_ING_DIRECT) {
        try {
            // The lock keeps two workstations from selling the same box. A conflict becomes a
            // message for the user; other database errors go on to the caller.
            stored = TCAJASDAO::LOCK_BOX(*conn_, box.CAJA, box.MATERIAL, box.FECHA);
        } catch (const db::DbError& e) {
            if (e.isConflict())
                return EN_USO;
            throw;
        }
    }
    const QDateTime now = TUTILS_DB::SERVER_DATETIME(*conn_);
    if (!stored) {
        if (tipoIng != TIPO_ING_DIRECT)
            box.ALMACEN = looseWarehouse_;
        TCAJASDAO::NewBox b;
        b.ID_MATERIAL = box.MATERIAL;
        b.ID_PROD = supplierKey;
        b.ID_ALMACEN = box.ALMACEN;
        b.CIA = run_.cia;
        b.ID_CAJA = box.CAJA;
        b.KGS = box.PESO;
        b.STATUS = BOX_OUT;
        b.FECHA = box.FECHA;
        b.FECHA_CAP = now;
        b.TIPO_ING = tipoIng;
        b.PRODUCTO = box.CVE_PRODUCTO;
        b.CB = box.CB;
        // A box that cannot be written stops the scan: no line without its box.
        try {
            TCAJASDAO::INS_CAJA(*conn_, b);
        } catch (const std::exception& e) {
            return "ERROR INESPERADO, APARTAR LA CAJA:" + db::toldAndLogged(e, "BoxExitFolio");
        }
    } else if (stored->STATUS == BOX_OUT) {
        return YA_VENDIDA;
    } else {
        // For a box already in the inventory, the stored warehouse and remaining quantity replace
        // what the scan gave.
        box.ALMACEN = stored->ALMACEN;
        box.PESO = stored->KGS_REST;
    }
    // Called after the last refusal, so a refused box uses up no number, and before the insert,
    // which needs the final folio_.
    takeFolio();
    TCAJASDAO::UPDATE_STATUS_CAJA(*conn_, box.CAJA, box.MATERIAL, box.FECHA, BOX_OUT);
    db::Query q;
    conn_->SET_PROPERTIES(q);
    q.setSQL("INSERT INTO SAL_PROD (CIA,FOLIO,ID_MATERIAL,ID_CAJA,FECHA,KGS,FECHA_VENTA,ALMACEN,ID_PROD,PRODUCTO,"
             "CLIENTE,NCAJA,CVE_UNIDAD,CB) VALUES (:VCIA,:VFOL,:VMAT,:VCAJA,:VFECHA,:VKGS,:VFECHA_ENT,:VALM,:VPROD,"
             ":VPRODUCTO,0,1,:VUNI,:VCB)");
    q.bind("VCIA", run_.cia).bind("VFOL", folio_).bind("VMAT", box.MATERIAL).bind("VCAJA", box.CAJA);
    // The sale date is stored at midnight, without the time of day.
    q.bind("VFECHA", box.FECHA).bind("VKGS", box.PESO).bind("VFECHA_ENT", QDateTime(now.date(), QTime(0, 0)));
    q.bind("VALM", box.ALMACEN).bind("VPROD", supplierKey).bind("VPRODUCTO", box.CVE_PRODUCTO);
    q.bind("VUNI", box.UNIDAD).bind("VCB", box.CB);
    q.exec();
    return QString();
}

void BoxExitFolio::takeFolio()
{
    if (taken_)
        return;
    // The counter moves outside the folio's transaction, on a connection of its own.
    TCON_DB counter(run_.database, run_.line1, run_.line2);
    // The counter is committed on its own, so other workstations need not wait for this folio to
    // be saved. The number is not given back if the folio is dropped.
    folio_ = TUTILS_DB::GET_FOLIO_SALIDA(1, counter);
    TCON_DB::COMMIT(&counter, true);
    taken_ = true;
}

void BoxExitFolio::removeLine(const Line& line)
{
    inScanUnit([&] {
        // The box returns to stock in the same savepoint as the delete, so a failure cannot leave
        // a line whose box is free.
        TCAJASDAO::UPDATE_STATUS_CAJA(*conn_, line.caja, line.material, line.fecha, BOX_IN_STOCK);
        db::Query q;
        lineQuery(*conn_, q, QString("DELETE FROM SAL_PROD") + LINE_KEY, line, run_.cia, folio_).exec();
        return QString();
    });
}

QString BoxExitFolio::changeQuantity(const Line& line, double quantity)
{
    return inScanUnit([&] {
        db::Query q;
        lineQuery(*conn_, q, QString("SELECT KGS FROM SAL_PROD") + LINE_KEY, line, run_.cia, folio_).open();
        if (q.eof())
            return CANTIDAD_NO_VALIDA;
        const double units = q.field("KGS").asDouble();
        q.close();
        // Written as !(quantity > 0) so that a NaN is refused too. The line can keep or lower its
        // quantity, not raise it.
        if (!(quantity > 0) || quantity > units)
            return CANTIDAD_NO_VALIDA;
        // What the line gives up stays in the box: lowering a line of 10 to 4 leaves a rest of 6.
        TCAJASDAO::UPDATE_REST(*conn_, run_.cia, line.caja, line.material, line.fecha, units - quantity);
        // NCAJA goes to 0, so the changed line no longer counts as a box in the sums of groups().
        lineQuery(*conn_, q, QString("UPDATE SAL_PROD SET KGS=:VKGS,NCAJA=0") + LINE_KEY, line, run_.cia, folio_);
        q.bind("VKGS", quantity).exec();
        return QString();
    });
}

TListMapString BoxExitFolio::folioRows(const QString& sql)
{
    db::Query q;
    conn_->SET_PROPERTIES(q);
    q.setSQL(sql);
    // The SQL handed in must name both :VCIA and :VFOL.
    q.bind("VCIA", run_.cia).bind("VFOL", folio_);
    q.open();
    return TIBQ_CONV::IBQTOLIST(q);
}

TListMapString BoxExitFolio::lines()
{
    return folioRows("SELECT S.ID_MATERIAL,S.ID_CAJA,S.FECHA,S.ALMACEN,S.PRODUCTO,S.KGS,S.NCAJA,M.NOMBRE,"
                     "U.DESCRIPCION MEDIDA FROM SAL_PROD S"
                     + TCAJASDAO::LINE_PRESENTATION + "WHERE S.CIA=:VCIA AND S.FOLIO=:VFOL ORDER BY S.ID_SAL_PROD");
}

TListMapString BoxExitFolio::groups()
{
    // A line without a barcode counts in base units.
    return folioRows("SELECT PRODUCTO,ALMACEN,NOMBRE,FACTOR_CONV,MEDIDA,SUM(KGS) KGS,SUM(NCAJA) CAJAS FROM (SELECT "
                     "S.PRODUCTO,S.ALMACEN,M.NOMBRE,IIF(TRIM(COALESCE(S.CB,''))='',1,M.FACTOR_CONV) FACTOR_CONV,"
                     "U.DESCRIPCION MEDIDA,S.KGS,S.NCAJA FROM SAL_PROD S"
                     + TCAJASDAO::LINE_PRESENTATION
                     + "WHERE S.CIA=:VCIA AND S.FOLIO=:VFOL) GROUP BY PRODUCTO,ALMACEN,NOMBRE,FACTOR_CONV,MEDIDA "
                       "ORDER BY PRODUCTO,ALMACEN");
}

double BoxExitFolio::totalUnits()
{
    db::Query q;
    conn_->SET_PROPERTIES(q);
    q.setSQL("SELECT COALESCE(SUM(KGS),0) FROM SAL_PROD WHERE CIA=:VCIA AND FOLIO=:VFOL");
    q.bind("VCIA", run_.cia).bind("VFOL", folio_);
    q.open();
    return q.field(0).asDouble();
}

QString BoxExitFolio::save()
{
    // Empty text also answers a folio without boxes or one already saved, so a second call posts
    // nothing twice.
    if (!taken_ || saved_)
        return QString();
    const TListMapString rows = groups();
    // The limit counts product groups, not scanned lines. Nothing has been written at this point,
    // so lines can be removed and save() called again.
    if (rows.size() > run_.numProd)
        return "SON MAS DE" + QString::number(run_.numProd)
               + " PRODUCTOS Y LAS FACTURAS SOLO ADMITEN 18 PRODUCTOS, FAVOR DE ELIMINAR ALGUNOS PRODUCTOS";
    TLIST_INV_PEPS layers;
    qint64 lote = 0;
    if (rows.isEmpty()) {
        // Every line was removed: the boxes put back are kept, and there is nothing to sell.
        TCON_DB::COMMIT(conn_.get(), false);
        saved_ = true;
        return QString();
    }
    try {
        const QDateTime now = TUTILS_DB::SERVER_DATETIME(*conn_);
        TMOV_DIRECTOS mov;
        for (const TMapString& g : rows) {
            mov.VALMACEN = mov.VALM_MOV = g.value("ALMACEN");
            mov.VCIA = qint16(run_.cia);
            mov.VMAT = g.value("PRODUCTO");
            mov.VFECHA = now;
            mov.VSTATUS = MovCode::SALIDA_VENTA;
            mov.VCANTIDAD = g.value("KGS").toDouble();
            mov.VFAC_CONV = g.value("FACTOR_CONV").toDouble() > 0 ? g.value("FACTOR_CONV").toDouble() : 1;
            mov.VORDEN = 0;
            mov.VOBSERV = "SALIDA X VENTA";
            mov.VVALE = QString::number(folio_);
            mov.VCAM_OR = mov.VCAM_DEST = "0";
            mov.VUNI = g.value("CAJAS").toInt();
            mov.VP_COMPRA = 0;
            mov.INS_ALMACEN(conn_->DB_.get(), conn_->DBT_.get());
            TOBJ_INV_PEPS layer;
            layer.FECHA = now;
            layer.VCIA = run_.cia;
            layer.PK_ALMACEN = layer.PK_ALM_MOV = mov.VALMACEN;
            layer.PK_MATERIAL = mov.VMAT;
            layer.C_TIPO_MOV = MovCode::SALIDA_VENTA;
            layer.PK_VALE = mov.VVALE;
            // The quantity stays in the line's unit and the factor travels beside it: 3 at factor
            // 12 makes a base quantity of 36.
            layer.C_CAN = mov.VCANTIDAD;
            layer.FAC_CONV = mov.VFAC_CONV;
            layer.C_VCO = layer.C_VCD = "0";
            layer.USUARIO = run_.userId;
            layers << layer;
        }
        TPREVENTABEAN pre;
        // The presale takes the exit folio as its key, which ties it to the SAL_PROD lines; its
        // series and folio start at "0" and 0.
        pre.ID_PREVENTA = folio_;
        pre.TIPO_MOV = PREVENTA_WAREHOUSE_EXIT;
        pre.FECHA_MOV = pre.FECHA_MOD = now;
        pre.ID_CLIENTE = COUNTER_CUSTOMER;
        pre.USUARIO = run_.login;
        pre.STATUS = 0;
        pre.SERIE = "0";
        pre.FOLIO = 0;
        TPREVENTADAO::INSERTPREV(true, pre, *conn_);
        PendingLayers pending;
        if (!layers.isEmpty())
            lote = pending.record(*conn_, layers);
        // One commit stores the lines, box states, movements, presale and pending layer work
        // together.
        TCON_DB::COMMIT(conn_.get(), false);
    } catch (const std::exception& e) {
        TCON_DB::ROLLBACK(conn_.get());
        return "Ocurrio un error :" + db::toldAndLogged(e, "BoxExitFolio");
    }
    // Set before the layer work, because the sale is already committed and must not be posted
    // again if that work fails.
    saved_ = true;
    if (lote != 0) {
        TINV_PEPS peps(run_.database, run_.line1, run_.line2);
        peps.EXEC_PENDIENTE(lote, layers);
        peps.FREE_OBJ();
    }
    return QString();
}

void BoxExitFolio::drop()
{
    if (!saved_)
        TCON_DB::ROLLBACK(conn_.get());
}
