/*
 * Turns captured boxes into stock movements along two paths that meet in postWithPair.
 * SAVE_ENT_ROM works on its own connection: it reads the folio's boxes as groups, then marks,
 * posts and commits each group separately, and runs the layer work after that commit. The traspaso
 * path stays inside the caller's transaction, posts box by box and marks the boxes at the end. In
 * both, state 1 selects what is still to be posted, so a rollback makes the boxes available again.
 */
#include "inventory/rules/BoxEntryPosting.h"
#include "core/base/TCON_DB.h"
#include "core/base/TUTILS_DB.h"
#include "core/rules/TDMod.h"
#include "inventory/data/TMOV_DIRECTOS.h"
#include "inventory/records/MovementCodes.h"
#include "inventory/rules/PendingLayers.h"
#include "inventory/rules/TINV_PEPS.h"
#include "platform/base/AppError.h"
#include "platform/db/EngineErrors.h"
#include <limits>

namespace {

constexpr int CIA_MOV = 1;  // box movements are always of company 1

bool isTransfer(int kind) { return kind == MovCode::ENTRADA_TRASPASO || kind == MovCode::SALIDA_TRASPASO; }

// The warehouse and code of a transfer's other half.
QString pairWarehouse(int kind, const QString& vco, const QString& vcd)
{
    return kind == MovCode::ENTRADA_TRASPASO ? vco : vcd;
}
int pairCode(int kind)
{
    return kind == MovCode::ENTRADA_TRASPASO ? MovCode::SALIDA_TRASPASO : MovCode::ENTRADA_TRASPASO;
}

void ensureStockRow(TCON_DB& conn, int cia, const QString& product, const QString& warehouse)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("EXECUTE PROCEDURE INS_UP_EXISTENCIAS :VCIA, :VALM, :VMAT");
    q.bind("VCIA", cia).bind("VALM", warehouse).bind("VMAT", product);
    q.exec();
}

// One movement to post. An empty almMov means that the warehouse whose stock moves also records
// the movement; vco and vcd are the transfer's origin and destination.
struct Movement {
    QString warehouse, product, vale, vco, vcd, almMov;
    QDateTime when;
    int code = 0, orden = 0, boxes = 0, ctrl = 0, unit = 0;
    double quantity = 0, factor = 1;
};

// The same mov object serves one movement after another, so the fields here are written again on
// each call, zeros included; a value left out would carry over from the movement before.
void post(TMOV_DIRECTOS& mov, TCON_DB& conn, const Movement& m)
{
    mov.VCIA = CIA_MOV;
    mov.VALMACEN = m.warehouse;
    mov.VALM_MOV = m.almMov.isEmpty() ? m.warehouse : m.almMov;
    mov.VMAT = m.product;
    mov.VFECHA = m.when;
    mov.VSTATUS = qint16(m.code);
    mov.VCANTIDAD = m.quantity;
    mov.VFAC_CONV = m.factor;
    mov.VORDEN = m.orden;
    mov.VOBSERV = " ";
    mov.VVALE = m.vale;
    mov.VCAM_OR = m.vco;
    mov.VCAM_DEST = m.vcd;
    mov.VUNI = m.boxes;
    mov.VCVE_UNIDAD = qint16(m.unit);
    // The target field has 16 bits. A number up to 32767 is kept, while 32768 is posted as 0
    // instead of wrapping to a negative value.
    mov.VCTRL = m.ctrl <= std::numeric_limits<qint16>::max() ? qint16(m.ctrl) : qint16(0);
    mov.VP_COMPRA = 0;
    mov.VP_VENTA = 0;
    mov.INS_ALMACEN(conn.DB_.get(), conn.DBT_.get());
}

// Posts one movement and, for a transfer kind, its other half.
void postWithPair(TMOV_DIRECTOS& mov, TCON_DB& conn, int cia, Movement m)
{
    // The movement comes in by value because it is rewritten for the other half. An exit 23 from A
    // to B posts 23 at A and then 3 at B; an entry 3 at B from A posts 3 at B and then 23 at A.
    ensureStockRow(conn, cia, m.product, m.warehouse);
    post(mov, conn, m);
    if (!isTransfer(m.code))
        return;
    // The warehouse must be worked out before the code changes. With the code already swapped, an
    // entry would look like an exit here and both halves would land at the destination.
    m.warehouse = pairWarehouse(m.code, m.vco, m.vcd);
    m.code = pairCode(m.code);
    ensureStockRow(conn, cia, m.product, m.warehouse);
    post(mov, conn, m);
}

// The two counts differ: a record with n_cajas 5 adds 5 to boxes and 1 to rows. The movement
// carries boxes, and markGroup checks its update against rows.
struct Group {
    QString material, prov, producto, almacen;
    int orden = 0, boxes = 0, rows = 0;
    double kgs = 0;
};

QList<Group> pendingGroups(TCON_DB& conn, int folio, const QDateTime& now)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    // The cutoff FECHA_CAP<:VFECHA is repeated in markGroup with the same value, so a box captured
    // after it is neither summed here nor marked there.
    q.setSQL("Select ID_MATERIAL,I.ID_PROD,I.PRODUCTO,I.ID_ALMACEN,I.ORDEN,sum(n_cajas) as cajas, sum(i.kgs) as kgs,"
             "count(*) as filas from INV_CAJAS I   WHERE I.STATUS=1 and I.FOLIO_ENT=:VFOL AND I.FECHA_CAP<:VFECHA  "
             "GROUP BY ID_MATERIAL,I.ID_PROD,I.PRODUCTO,I.ID_ALMACEN,I.ORDEN ");
    q.bind("VFOL", folio).bind("VFECHA", now);
    q.open();
    QList<Group> groups;
    for (; !q.eof(); q.next())
        groups.append({q.field("ID_MATERIAL").asString().trimmed(), q.field("ID_PROD").asString().trimmed(),
                       q.field("PRODUCTO").asString().trimmed(), q.field("ID_ALMACEN").asString().trimmed(),
                       q.field("ORDEN").asInt(), q.field("CAJAS").asInt(), q.field("FILAS").asInt(),
                       q.field("KGS").asDouble()});
    return groups;
}

// The product key of a group: a box captured by hand ("0") names it, a supplier code maps to it.
QString resolveProduct(TCON_DB& conn, int cia, const Group& g)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    // A hand-captured group already holds the product key, and the query confirms that it exists
    // for the company. Other groups are translated through the supplier and its product code. No
    // row gives empty text, which SAVE_ENT_ROM reports as an unknown product.
    if (g.material == "0") {
        q.setSQL("SELECT FIRST 1 MA.MATERIAL FROM MATERIA MA    WHERE MA.material=:VPROD and ma.cia=:vcia");
        q.bind("VPROD", g.producto).bind("VCIA", cia);
    } else {
        q.setSQL("SELECT M.MATERIA FROM MAT_PROD M WHERE M.PRODUCTOR=:VPROV AND M.CVE_PRODUCTO=:VPROD");
        q.bind("VPROV", g.prov).bind("VPROD", g.material);
    }
    q.open();
    return q.eof() ? QString() : q.field(0).asString().trimmed();
}

// Marks the group's boxes in stock; raises when another workstation posted some of them first.
void markGroup(TCON_DB& conn, int cia, int folio, const QDateTime& now, const Group& g)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("UPDATE INV_CAJAS SET STATUS=2 WHERE ID_CIA=:VCIA AND  FOLIO_ENT=:VFOL AND FECHA_CAP<:VFECHA  AND "
             "ID_MATERIAL=:VMAT AND ID_ALMACEN=:VALM AND ORDEN=:VORD AND STATUS=1 AND ID_PROD IS NOT DISTINCT FROM "
             ":VPROV AND PRODUCTO IS NOT DISTINCT FROM :VPRODUCTO");
    q.bind("VCIA", cia).bind("VFOL", folio).bind("VFECHA", now).bind("VMAT", g.material).bind("VALM", g.almacen);
    q.bind("VORD", g.orden);
    // Empty text is bound as null, and IS NOT DISTINCT FROM lets null match null; a plain = would
    // leave such boxes unmarked.
    q.bind("VPROV", g.prov.isEmpty() ? QVariant() : QVariant(g.prov));
    q.bind("VPRODUCTO", g.producto.isEmpty() ? QVariant() : QVariant(g.producto));
    q.exec();
    // If the group was read with 12 records and 2 have since left state 1, the update touches 10
    // and the group fails. Without this check, the kilos of those 2 would be posted twice.
    if (q.rowsAffected() != g.rows)
        throw AppError("LAS CAJAS YA FUERON INVENTARIADAS EN OTRA ESTACION");
}

TOBJ_INV_PEPS layerRow(const Group& g, const QString& product, int kind, int folio, const QString& vco,
                       const QString& vcd, const QDateTime& now, int user)
{
    TOBJ_INV_PEPS row;
    row.FECHA = now;
    row.VCIA = CIA_MOV;
    row.PK_MATERIAL = product;
    row.C_TIPO_MOV = kind;
    row.PK_VALE = QString::number(folio);
    row.C_CAN = g.kgs;
    // The group's kilos are posted as they are, so the factor is 1 here as in the movement.
    row.FAC_CONV = 1;
    row.USUARIO = user;
    row.VCTRL_IN = g.orden;
    row.VPROV_IN = g.prov;
    if (isTransfer(kind)) {
        // The boxes' warehouse is the destination of an entry (3) and the origin of an exit (23).
        row.C_VCO = kind == MovCode::ENTRADA_TRASPASO ? vco : g.almacen;
        row.C_VCD = kind == MovCode::ENTRADA_TRASPASO ? g.almacen : vcd;
        // Either kind ends with the origin as the warehouse whose layers move, so one row stands
        // for the whole pair: boxes at B entering from A give A, and boxes at A leaving for B give
        // A as well.
        row.PK_ALMACEN = row.PK_ALM_MOV = row.C_VCO;
    } else {
        row.C_VCO = row.C_VCD = "0";
        row.PK_ALMACEN = row.PK_ALM_MOV = g.almacen;
    }
    return row;
}

// Posts a committed group's recorded layer work; a failure stays recorded for a later pass.
void postLayers(TCON_DB& conn, qint64 lote, const TLIST_INV_PEPS& rows)
{
    // Opens the layer poster with the same database and its first two connection parameters;
    // value() gives empty text when the list is shorter.
    const QStringList& params = conn.DB_->params;
    TINV_PEPS peps(conn.DB_->databaseName, params.value(0), params.value(1));
    peps.EXEC_PENDIENTE(lote, rows);
    peps.FREE_OBJ();
}

}  // namespace

QString BoxEntryPosting::SAVE_ENT_ROM(TDMod& dmod, int VFOL, int VTIPO_ING, const QString& VCO, const QString& VCD)
{
    std::unique_ptr<TCON_DB> conn = dmod.newConnection();
    // Boxes another workstation is posting fail their group at once instead of waiting.
    conn->DBT_->params << "lock_timeout=1";
    // One server time is the cutoff for reading and marking and also the date of the movements and
    // layers.
    const QDateTime now = TUTILS_DB::SERVER_DATETIME(*conn);
    const QList<Group> groups = pendingGroups(*conn, VFOL, now);
    // Ends the reading transaction, so that each group below starts its own.
    TCON_DB::COMMIT(conn.get(), false);

    QStringList left;
    TMOV_DIRECTOS mov;
    PendingLayers pending;
    for (const Group& g : groups) {
        const QString product = resolveProduct(*conn, dmod.CIA, g);
        if (product.isEmpty()) {
            left << g.material + ": " + NO_EXISTE_PRODUCTO;
            TCON_DB::COMMIT(conn.get(), false);
            continue;
        }
        // Stays 0 when the folio kind records no layer work, and the posting after the commit is
        // then skipped.
        qint64 lote = 0;
        TLIST_INV_PEPS rows;
        try {
            // Marking comes first: it claims the boxes and proves that the group is still as it
            // was read before any stock moves.
            markGroup(*conn, dmod.CIA, VFOL, now, g);
            Movement m;
            m.warehouse = g.almacen;
            m.product = product;
            m.when = now;
            m.code = VTIPO_ING;
            m.quantity = g.kgs;
            m.orden = g.orden;
            m.vale = QString::number(VFOL);
            m.vco = VCO;
            m.vcd = VCD;
            m.boxes = g.boxes;
            postWithPair(mov, *conn, dmod.CIA, m);
            if (VTIPO_ING == MovCode::ENTRADA_CAJAS || isTransfer(VTIPO_ING)) {
                rows << layerRow(g, product, VTIPO_ING, VFOL, VCO, VCD, now, dmod.ID_USER);
                // Recorded in the transaction of the movements, so stock and its pending layer
                // work are stored together or not at all.
                lote = pending.record(*conn, rows);
            }
            TCON_DB::COMMIT(conn.get(), false);
        } catch (const std::exception& e) {
            // Undoes the mark along with the movements. The boxes return to state 1, and the loop
            // goes on with the next group.
            TCON_DB::ROLLBACK(conn.get());
            left << g.material + ": " + db::toldAndLogged(e, "BoxEntryPosting");
            continue;
        }
        // Runs after the commit, outside the try, because the group can no longer be rolled back.
        if (lote != 0)
            postLayers(*conn, lote, rows);
    }
    TCON_DB::COMMIT(conn.get(), true);
    return left.isEmpty() ? QString() : NO_GUARDADO + "\n" + left.join("\n");
}

void BoxEntryPosting::traspaso(TDMod& dmod, int VTRX, int VFOL, int VTIPO_ING, const QString& VCO, const QString& VCD,
                               TCON_DB& VCONN)
{
    if (VTRX <= 0)
        throw AppError("ERROR: CAPTURA DE CAJAS NO VALIDA");
    const QDateTime now = TUTILS_DB::SERVER_DATETIME(VCONN);
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    // Takes just the boxes without a folio yet (FOLIO_ENT 0), so boxes that already belong to one
    // are not moved to this folio.
    q.setSQL("UPDATE INV_CAJAS I SET I.FOLIO_ENT = :NEWFOL WHERE I.ORDEN = :VORDEN AND I.FOLIO_ENT = 0 AND "
             "I.STATUS = 1");
    q.bind("NEWFOL", VFOL).bind("VORDEN", VTRX);
    q.exec();

    // The LEFT JOIN keeps a box whose barcode matches no product, with a null MATERIAL that raises
    // below. An inner join would drop it here, and the last update would still mark it in stock
    // without a movement. A blank PRODUCTO falls back to the matched product's key.
    q.setSQL("Select I.CB,COALESCE(NULLIF(TRIM(I.PRODUCTO),''),M.MATERIAL) PRODUCTO,I.FECHA,I.ID_ALMACEN,n_cajas as "
             "cajas, i.kgs as kgs,M.UNIDAD,I.FACTOR_CONV,"
             "M.MATERIAL from INV_CAJAS I LEFT JOIN MATERIA M ON I.CB = M.CB WHERE I.STATUS=1 and "
             "I.FOLIO_ENT=:VFOL and i.id_cia=:vcia ");
    q.bind("VFOL", VFOL).bind("VCIA", dmod.CIA);
    q.open();
    // The rows are gathered first, so an unmatched barcode raises before the first movement, and
    // the query can be closed and used again for the final update.
    QList<Movement> moves;
    for (; !q.eof(); q.next()) {
        if (q.field("MATERIAL").isNull())
            throw AppError("ERROR:  NO SE ENCUENTRA CVE MATERIAL CB:" + q.field("CB").asString().trimmed());
        Movement m;
        m.warehouse = q.field("ID_ALMACEN").asString().trimmed();
        m.product = q.field("PRODUCTO").asString().trimmed();
        m.when = now;
        m.code = VTIPO_ING;
        m.quantity = q.field("KGS").asDouble();
        // A missing or zero factor counts as 1, which posts the quantity in base units.
        m.factor = q.field("FACTOR_CONV").asDouble() > 0 ? q.field("FACTOR_CONV").asDouble() : 1;
        m.vale = QString::number(VFOL);
        m.vco = VCO;
        m.vcd = VCD;
        m.boxes = q.field("CAJAS").asInt();
        m.almMov = dmod.ALMACEN.GET_ALM();
        m.ctrl = q.field("FECHA").asInt();
        m.unit = q.field("UNIDAD").asInt();
        moves << m;
    }
    q.close();
    TMOV_DIRECTOS mov;
    for (const Movement& m : moves)
        postWithPair(mov, VCONN, dmod.CIA, m);
    // Comes last because the select above finds its boxes by state 1.
    q.setSQL("UPDATE INV_CAJAS SET STATUS=2 WHERE ID_CIA=:VCIA AND  FOLIO_ENT=:VFOL AND STATUS=1");
    q.bind("VCIA", dmod.CIA).bind("VFOL", VFOL);
    q.exec();
}
