/*
 * Manages packing lists and their boxes, from the numbered header to the product and weight of
 * each box. A pending box becomes assigned by copying an earlier box with the same code, by
 * decoding the weight with a brand-product row, or by treating its code as a product barcode. The
 * class keeps no state, so each call carries its connection and list number. Methods that store or
 * identify boxes commit themselves, while the status, kind and folio updates issue no commit here.
 * Downloaded counts pass through three calls in order, headers, boxes and storage, joined by the
 * web number.
 */
#include "inventory/rules/TROM_BUSS.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TIBQ_CONV.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TUTILS_DB.h"
#include "core/data/TprodDao.h"
#include "inventory/data/TROMANEODAO.h"
#include "platform/base/AppError.h"

namespace {

// A plain copy of one pending row. The loops that use it commit and run other queries as they go,
// so they must not depend on the cursor still being open.
struct PendingBox {
    int ctrl;
    QString code;
    double count;
};

// The rows of a pending-boxes query from its first row, read before any commit.
QList<PendingBox> pendingBoxes(db::Query& q)
{
    QList<PendingBox> boxes;
    // A query that was not opened counts as having no pending boxes; it is not opened here.
    if (!q.active())
        return boxes;
    // Rewinds first, so a query the caller has already scrolled is still read in full. The
    // quantity column is optional because PROCESAR_ALL_CB does not need it; without it the count
    // is 0.
    for (q.first(); !q.eof(); q.next())
        boxes.append({q.field("CTRL").asInt(), q.field("CBBOX").asString().trimmed(),
                      q.hasField("CANTIDAD") ? q.field("CANTIDAD").asDouble() : 0});
    return boxes;
}

}  // namespace

TROMANEOBEAN TROM_BUSS::NUEVO_ROMANEO(TCON_DB& CONDB, int tipoMov, int IDUSER, const QString& ID_ALMACEN)
{
    TROMANEOBEAN bean;
    bean.NOTRX = TUTILS_DB::GET_FOLIO("K", 1, CONDB);
    QDateTime now = TUTILS_DB::SERVER_DATETIME(CONDB);
    // Drops the milliseconds, so 10:15:42.837 becomes 10:15:42, and the returned bean and the
    // inserted row hold the same whole second.
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    bean.FECHAINI = now;
    bean.IDALMACEN = ID_ALMACEN;
    // Held in 16 bits, so user ids must not exceed 32767.
    bean.IDUSER = qint16(IDUSER);
    bean.STATUS = romaneo::ABIERTO;
    bean.DESCSTATUS = GET_STATUSROM(bean.STATUS);
    bean.TIPO_MOV = tipoMov;
    TROMANEODAO().INSERT_ROMANEO(bean, CONDB);
    return bean;
}

QString TROM_BUSS::GET_STATUSROM(int STATUS)
{
    switch (STATUS) {
    case romaneo::ABIERTO:
        return "ABIERTO";
    case romaneo::CANCELADO:
        return "CANCELADO";
    case romaneo::CERRADO:
        return "CERRADO";
    case romaneo::INVENTARIADO:
        return "INVENTARIADO";
    // An unlisted status gets a readable text instead of an error, so lists with such a value can
    // still be shown.
    default:
        return "DESCONOCIDO";
    }
}

TROMANEOBEAN TROM_BUSS::beanFrom(db::Query& q)
{
    TROMANEOBEAN bean;
    // The untouched bean keeps NOTRX at 0, which callers test to learn that the list does not
    // exist.
    if (q.isEmpty())
        return bean;
    bean.NOTRX = q.field("NOTRX").asInt();
    bean.FECHAINI = q.field("FECHAINI").asDateTime();
    bean.FECHAMOD = q.field("FECHAMOD").asDateTime();
    bean.IDALMACEN = q.field("IDALMACEN").asString().trimmed();
    bean.IDUSER = qint16(q.field("IDUSER").asInt());
    bean.STATUS = qint16(q.field("STATUS").asInt());
    bean.DESCSTATUS = GET_STATUSROM(bean.STATUS);
    bean.TRXWEB = q.field("NOTRXWEB").asInt();
    return bean;
}

TROMANEOBEAN TROM_BUSS::GET_ROMANEO_BY_TRX(int TRX, TCON_DB& CONDB)
{
    auto q = TROMANEODAO().OBTENER_ROMANEO_BY_TRX(TRX, CONDB);
    return beanFrom(*q);
}

TROMANEOBEAN TROM_BUSS::GET_ROMANEO_BY_TRXWEB(int TRX, TCON_DB& CONDB)
{
    auto q = TROMANEODAO().OBTENER_ROMANEO_BY_TRX_WEB(TRX, CONDB);
    TROMANEOBEAN bean = beanFrom(*q);
    // Set even when nothing was found, so a filled TRXWEB does not prove the list exists; only a
    // NOTRX other than 0 does.
    bean.TRXWEB = TRX;
    return bean;
}

void TROM_BUSS::UPDATE_STATUS_CERRADO_ROMANEO(int TRX, TCON_DB& CONDB)
{
    UDPATE_STATUS_ROMANEO(TRX, romaneo::CERRADO, CONDB);
}

void TROM_BUSS::UPDATE_STATUS_INVENTARIADO_ROMANEO(int TRX, TCON_DB& CONDB)
{
    UDPATE_STATUS_ROMANEO(TRX, romaneo::INVENTARIADO, CONDB);
}

void TROM_BUSS::UPDATE_STATUS_CANCELADO_ROMANEO(int TRX, TCON_DB& CONDB)
{
    UDPATE_STATUS_ROMANEO(TRX, romaneo::CANCELADO, CONDB);
}

// The three named status changes end here. The current status is not compared with the new one, so
// the caller decides whether the change is allowed.
void TROM_BUSS::UDPATE_STATUS_ROMANEO(int TRX, int STATUS, TCON_DB& CONDB)
{
    TROMANEODAO().ROMANEO_UPDATE_STATUS(TRX, STATUS, CONDB);
}

void TROM_BUSS::UDPATE_TIPOMOV_ROMANEO(int TRX, int VTIPOMOV, TCON_DB& CONDB)
{
    TROMANEODAO().ROMANEO_UPDATE_TIPOMOV(TRX, VTIPOMOV, CONDB);
}

void TROM_BUSS::UDPATE_FOLIOMOV_ROMANEO(int TRX, int VFOLIOMOV, TCON_DB& CONDB)
{
    TROMANEODAO().ROMANEO_UPDATE_FOLIOMOV(TRX, VFOLIOMOV, CONDB);
}

void TROM_BUSS::UDPATE_FOLIOMOV_ROMANEO_FROM_FOLIOS_STR(const QString& trxRomaneos, int VFOLIOMOV, TCON_DB& CONDB)
{
    // "12,,15," updates lists 12 and 15. An item that is not a number raises after the earlier
    // ones were updated, and no commit happens here, so the caller settles the transaction.
    for (const QString& item : trxRomaneos.split(',')) {
        if (item.isEmpty())
            continue;
        UDPATE_FOLIOMOV_ROMANEO(sysfmt::toIntOrRaise(item), VFOLIOMOV, CONDB);
    }
}

void TROM_BUSS::OBTENER_ROMANEOS_BY_RANGE_FECHAS(const QString& VIDALMACEN, int VSTATUS, const QDate& VFECINI,
                                                 const QDate& VFECFIN, TCON_DB& CONDB, db::Query& VIBQ)
{
    // The end is moved to the next day because lists carry a time: asking up to the 31st passes
    // the 1st, which takes in a list opened on the 31st at 18:00.
    TROMANEODAO().OBTENER_ROMANEOS_BY_RANGE_FECHAS(VIDALMACEN, VSTATUS, VFECINI, VFECFIN.addDays(1), CONDB, VIBQ);
}

TListMapString TROM_BUSS::GET_PRODUCTOS_GRAL(bool SHOWONLYDIF, const QString& IDALMACEN, int TRX, TCON_DB& CONDB,
                                             const QString& orderby)
{
    db::Query q;
    TROMANEODAO().GET_GLOBAL_ROMANEO_CONPESO(SHOWONLYDIF, IDALMACEN, true, TRX, q, CONDB, orderby);
    // The rows are copied out because q is local and ends with this call.
    return TIBQ_CONV::IBQTOLIST(q);
}

// Answers the box's CTRL within the list, or -1 when no box has the code. Surrounding blanks in
// the code are ignored.
int TROM_BUSS::GET_BOX_BY_CB(int TRX, const QString& CB_BOX, TCON_DB& CONDB)
{
    return TROMANEODAO().GET_BOX_BY_CB(TRX, CB_BOX.trimmed(), CONDB);
}

std::optional<TROMANEOCAJA> TROM_BUSS::GET_DATA_BOX_BY_TRX_Y_CTRL(int TRX, int CTRL, TCON_DB& CONDB)
{
    return TROMANEODAO().GET_DATA_BOX_BY_TRX_Y_CTRL(TRX, CTRL, CONDB);
}

// Goes from code to CTRL and from CTRL to the full row. A missing box gives nullopt, but a box
// whose product is unknown is still returned, without the name being filled in here.
std::optional<TROMANEOCAJA> TROM_BUSS::GET_ALL_DATA_BOX_BY_TRX_Y_CBBOX(int TRX, const QString& CBBOX, TCON_DB& CONDB)
{
    const int ctrl = GET_BOX_BY_CB(TRX, CBBOX, CONDB);
    if (ctrl == -1)
        return std::nullopt;
    auto box = GET_DATA_BOX_BY_TRX_Y_CTRL(TRX, ctrl, CONDB);
    if (!box)
        return std::nullopt;
    if (auto product = TprodDao::GET_ONLY_PROD_BY_CB_TO_MAP(CONDB, box->CB_PROD))
        box->NOMBRE_PRODUCTO = product->value("NOMBRE").trimmed();
    return box;
}

void TROM_BUSS::CHANGE_PESO_CAJA_ASIGNADA(int TRX, int CTRL, double NEW_PESO, TCON_DB& CONDB)
{
    TROMANEODAO().UPDATE_CANTIDAD_PESO_CAJA_ASIGNADA(TRX, CTRL, NEW_PESO, CONDB);
}

QString TROM_BUSS::INSERTAR_CAJA_ONLY_CB_BOX(int& CTRL, double CANTIDAD, const TROMANEOBEAN& ROMBEAN, const QString& CB,
                                             TCON_DB& CONDB)
{
    // CTRL is left as it came in, so callers should look at the answer before using the number.
    if (CB.isEmpty())
        return SP;
    TROMANEODAO dao;
    TROMANEOCAJA box;
    box.CBBOX = CB;
    box.CANTIDAD = CANTIDAD;
    box.STATUSBOX = romaneo::BOX_PENDIENTE;
    // Numbers run per list: with 7 as the highest, the new box is 8, and the caller receives it
    // through the reference.
    CTRL = dao.GET_MAX_CTRL(ROMBEAN.NOTRX, CONDB) + 1;
    dao.INSERT_CAJA(CTRL, ROMBEAN, box, CONDB);
    TCON_DB::COMMIT(&CONDB, false);
    return OK;
}

// List 120, box 8 and product 45 give "INSM_120_8_45". The list and box numbers keep these made-up
// codes distinct, since such boxes have no scanned code.
QString TROM_BUSS::CODIGO_CAJA_MANUAL(int TRX, int CTRL, const QString& ID_PROD)
{
    return "INSM_" + QString::number(TRX) + "_" + QString::number(CTRL) + "_" + ID_PROD;
}

void TROM_BUSS::INSERTAR_CAJAS_Y_PESOTOTAL(int TRX, const QString& CB, const QString& ID_PROD, int NUMCAJAS,
                                           double TOTPESO, TCON_DB& CONDB)
{
    // Also protects the division of the total weight further down.
    if (NUMCAJAS <= 0)
        throw AppError("Error NUMERO DE CAJAS INCORRECTO");
    TROMANEODAO dao;
    TROMANEOBEAN list;
    list.NOTRX = TRX;
    // Read once before the loop; with 7 as the highest, three boxes become 8, 9 and 10.
    const int highest = dao.GET_MAX_CTRL(TRX, CONDB);
    for (int i = 1; i <= NUMCAJAS; ++i) {
        TROMANEOCAJA box;
        box.CTRL = highest + i;
        box.CBBOX = CODIGO_CAJA_MANUAL(TRX, box.CTRL, ID_PROD);
        box.CB_PROD = CB;
        // The product key goes into the box too: without it the box shows no stock and a
        // transfer made from the list would move an empty product.
        box.IDPROD = ID_PROD;
        // An even share without rounding: 50 over 4 boxes gives 12.5 each.
        box.CANTIDAD = TOTPESO / NUMCAJAS;
        box.STATUSBOX = romaneo::BOX_ASIGNADA;
        dao.INSERT_CAJA(box.CTRL, list, box, CONDB);
    }
    // A single commit after the loop, so an insert that throws leaves none of the boxes committed
    // by this call.
    TCON_DB::COMMIT(&CONDB, false);
}

double TROM_BUSS::GET_PESO_BOX(const QString& CB_BOX, int POS_INI, int POS_FIN, int NUM_DEC)
{
    // A code too short for the layout, or positions that make no range, yields 0, which
    // ASIGNAR_PRODUCTOSYPESOACAJA treats as having no weight.
    if (CB_BOX.isEmpty() || CB_BOX.length() < POS_FIN || POS_INI < 0 || POS_FIN < POS_INI)
        return 0;
    // NUM_DEC 3 divides by 100 like 2: layouts already stored rely on it.
    double divisor = 100;
    if (NUM_DEC == 1)
        divisor = 10;
    else if (NUM_DEC == 4)
        divisor = 1000;
    // POS_FIN is exclusive. For "7501234012345" with positions 8 and 13 the digits are "12345":
    // 123.45 with NUM_DEC 2, 1234.5 with 1 and 12.345 with 4. Text that is not a number counts as
    // 0.
    const double digits = sysfmt::toFloat(CB_BOX.mid(POS_INI, POS_FIN - POS_INI)).value_or(0);
    return digits / divisor;
}

QString TROM_BUSS::ASIGNAR_PRODUCTOSYPESOACAJA(int TRX, int CTRL, const QString& CBBOX, const TMapString& MARCASELECT1,
                                               TCON_DB& CONDB)
{
    // The weight positions are only meaningful for codes of the brand's exact length; on another
    // length they would cut out the wrong digits.
    if (CBBOX.length() != TMANAGER_LIST::FIND_IN_LIST_TO_INT(MARCASELECT1, "CB_SIZE", true))
        return ERROR_TAMANO;
    // A fixed weight takes precedence over the one printed in the code. A missing, unreadable or
    // zero PESO_FIJO falls through to decoding.
    double weight = sysfmt::toFloat(MARCASELECT1.value("PESO_FIJO")).value_or(0);
    if (weight == 0)
        weight = GET_PESO_BOX(CBBOX, TMANAGER_LIST::FIND_IN_LIST_TO_INT(MARCASELECT1, "POS_INI_PESO", true),
                              TMANAGER_LIST::FIND_IN_LIST_TO_INT(MARCASELECT1, "POS_FIN_PESO", true),
                              TMANAGER_LIST::FIND_IN_LIST_TO_INT(MARCASELECT1, "NUM_DEC", true));
    // Nothing has been written at this point, so the box keeps its previous state and can be tried
    // again with another brand row.
    if (weight <= 0)
        return SP;
    TROMANEODAO().ASIGNAR_PRODUCTO_A_CAJA(TRX, CTRL, MARCASELECT1.value("CB_PROD").trimmed(),
                                          MARCASELECT1.value("MATERIAL").trimmed(), weight, romaneo::BOX_ASIGNADA,
                                          CONDB);
    TCON_DB::COMMIT(&CONDB, false);
    return OK;
}

QString TROM_BUSS::ASIGNAR_PRODUCTOSYPESOACAJADESDEOTRACAJA(int TRX, int CTRL, const QString& CBBOX, TCON_DB& CONDB)
{
    TROMANEODAO dao;
    // Only the first box found is used as the model; its product and weight are copied as they
    // are, without checking the code's length.
    const TListMapString found = dao.FIND_CAJA_BY_CODBARBOX_IN(CBBOX, CONDB);
    if (found.isEmpty())
        return BAD;
    const TMapString& box = found.first();
    dao.ASIGNAR_PRODUCTO_A_CAJA(TRX, CTRL, box.value("CB_PROD").trimmed(), box.value("IDPROD").trimmed(),
                                sysfmt::toFloat(box.value("CANTIDAD")).value_or(0), romaneo::BOX_ASIGNADA, CONDB);
    TCON_DB::COMMIT(&CONDB, false);
    return OK;
}

TListMapString TROM_BUSS::GET_BOX_BY_CBBOX(const QString& CB, TCON_DB& CONDB)
{
    return TROMANEODAO().FIND_CAJA_BY_CODBARBOX(CB, CONDB);
}

std::optional<TMapString> TROM_BUSS::GET_FISRT_BOX_BY_CBBOX(const QString& CB, TCON_DB& CONDB)
{
    const TListMapString rows = GET_BOX_BY_CBBOX(CB, CONDB);
    // A first row with a blank CB_PROD was never identified and has nothing to copy, so it counts
    // as no match. Later rows are not examined.
    if (rows.isEmpty() || rows.first().value("CB_PROD").trimmed().isEmpty())
        return std::nullopt;
    return rows.first();
}

// Tries two sources for each box, an earlier box with the same code and then the code's length.
// Boxes that neither settles are left out of the result and remain as they were.
QList<int> TROM_BUSS::PROCESAR_ALL_CB(int TRX, db::Query& IBQ_ALL_CB, TCON_DB& CONDB)
{
    TROMANEODAO dao;
    QList<int> assigned;
    for (const PendingBox& box : pendingBoxes(IBQ_ALL_CB)) {
        if (box.code.isEmpty())
            continue;
        if (auto earlier = GET_FISRT_BOX_BY_CBBOX(box.code, CONDB)) {
            dao.ASIGNAR_PRODUCTO_A_CAJA(TRX, box.ctrl, earlier->value("CB_PROD").trimmed(),
                                        earlier->value("IDPROD").trimmed(),
                                        sysfmt::toFloat(earlier->value("CANTIDAD")).value_or(0), romaneo::BOX_ASIGNADA,
                                        CONDB);
            // Committed box by box, so those already identified are kept if a later one throws.
            TCON_DB::COMMIT(&CONDB, false);
            assigned << box.ctrl;
            continue;
        }
        db::Query producers;
        dao.GET_PRODUCTOS_BY_TAM_CB(int(box.code.length()), producers, CONDB);
        const TListMapString rows = TIBQ_CONV::IBQTOLIST(producers);
        // The length identifies the product only when exactly one row has it; with two or more
        // candidates the choice is left open. The call commits by itself when it answers OK.
        if (rows.size() == 1 && ASIGNAR_PRODUCTOSYPESOACAJA(TRX, box.ctrl, box.code, rows.first(), CONDB) == OK)
            assigned << box.ctrl;
    }
    return assigned;
}

// Runs in the caller's transaction without committing. Both counting paths call it for a product
// before its box is stored.
void TROM_BUSS::ensureStockRow(const QString& ID_ALMACEN, const QString& MATERIAL, TCON_DB& CONDB)
{
    db::StoredProc sp = CONDB.storedProc("INS_UP_EXISTENCIAS");
    sp.bind("CIA", 1).bind("ALMACEN", ID_ALMACEN).bind("MATERIAL", MATERIAL);
    sp.execProc();
}

// Here the scanned code is the product's own barcode, so it is stored as CB_PROD and the counted
// quantity takes the place of the weight. Codes without a product are skipped and their boxes stay
// pending.
void TROM_BUSS::PROCESAR_ALL_CB_CONTEO_CB(const QString& ID_ALMACEN, int TRX, db::Query& IBQ_ALL_CB, TCON_DB& CONDB)
{
    TROMANEODAO dao;
    for (const PendingBox& box : pendingBoxes(IBQ_ALL_CB)) {
        const auto product = TprodDao::GET_ONLY_PROD_BY_CB_TO_MAP(CONDB, box.code);
        if (!product || product->isEmpty())
            continue;
        const QString material = product->value("MATERIAL").trimmed();
        ensureStockRow(ID_ALMACEN, material, CONDB);
        dao.ASIGNAR_PRODUCTO_A_CAJA(TRX, box.ctrl, box.code, material, box.count, romaneo::BOX_ASIGNADA,
                                    CONDB);
    }
    // One commit covers the whole count, unlike PROCESAR_ALL_CB, which commits per box.
    TCON_DB::COMMIT(&CONDB, false);
}

QList<TROMANEOBEAN> TROM_BUSS::GET_LIST_BEAN_ROMANEO_FROM_LISTA(bool DUPLICAR, TCON_DB& CONDB,
                                                                const TListMapString& LISTROMANEOS)
{
    QList<TROMANEOBEAN> lists;
    for (const TMapString& header : LISTROMANEOS) {
        const int web = sysfmt::toIntOrRaise(TMANAGER_LIST::FIND_IN_LIST(header, "noTrx", true).trimmed());
        const QString fecha = TMANAGER_LIST::FIND_IN_LIST(header, "fechaIni", true);
        const QString almacen = TMANAGER_LIST::FIND_IN_LIST(header, "idAlmacen", true);
        // Only the first ten characters are read, so "2020-05-03 10:20:00" gives that day and
        // FECHAINI becomes its start.
        const QDate inicio = QDate::fromString(fecha.trimmed().left(10), "yyyy-MM-dd");
        if (!inicio.isValid())
            throw AppError("Error CONVERSION FECHA " + fecha);
        // Without DUPLICAR, a list already stored under this web number is skipped. The test comes
        // before GET_FOLIO so that a skipped list uses up no number.
        if (!DUPLICAR && GET_ROMANEO_BY_TRXWEB(web, CONDB).NOTRX != 0)
            continue;
        TROMANEOBEAN bean;
        // The number is taken now, but the list is inserted only later by
        // SAVE_INVENTARIOS_FROM_DATADICTIONARY.
        bean.NOTRX = TUTILS_DB::GET_FOLIO("K", 1, CONDB);
        bean.FECHAINI = inicio.startOfDay();
        bean.IDALMACEN = almacen;
        bean.IDUSER = 99;
        bean.STATUS = romaneo::ABIERTO;
        bean.DESCSTATUS = GET_STATUSROM(bean.STATUS);
        bean.TRXWEB = web;
        bean.TIPO_MOV = 0;
        lists << bean;
    }
    return lists;
}

QList<TROMANEOCAJA> TROM_BUSS::GET_LIST_BEAN_ROMANEO_DET_FROM_LISTA(TCON_DB& CONDB,
                                                                    const TListMapString& LISTROMANEOSDET,
                                                                    const QString& ID_ALMACEN)
{
    QList<TROMANEOCAJA> boxes;
    for (const TMapString& item : LISTROMANEOSDET) {
        TROMANEOCAJA box;
        // A garbled number fails the download rather than be counted as 0.
        box.NOTRXWEB = sysfmt::toIntOrRaise(TMANAGER_LIST::FIND_IN_LIST(item, "noTrx", true).trimmed());
        box.CTRL = sysfmt::toIntOrRaise(TMANAGER_LIST::FIND_IN_LIST(item, "ctrl", true).trimmed());
        // The counts come by product, so a single code serves as both box code and product
        // barcode.
        box.CB_PROD = box.CBBOX = TMANAGER_LIST::FIND_IN_LIST(item, "cb", true);
        box.IDPROD = TMANAGER_LIST::FIND_IN_LIST(item, "idMaterial", true);
        box.CANTIDAD = sysfmt::toFloatOrRaise(TMANAGER_LIST::FIND_IN_LIST(item, "cantidadFisica", true).trimmed());
        // An unknown barcode does not reject the line: it keeps its quantity and product key but
        // enters as pending.
        box.STATUSBOX = TprodDao::GET_ONLY_PROD_BY_CB_TO_MAP(CONDB, box.CBBOX) ? romaneo::BOX_ASIGNADA
                                                                                : romaneo::BOX_PENDIENTE;
        ensureStockRow(ID_ALMACEN, box.IDPROD, CONDB);
        boxes << box;
    }
    return boxes;
}

QString TROM_BUSS::SAVE_INVENTARIOS_FROM_DATADICTIONARY(const QList<TROMANEOBEAN>& INVENTARIOS,
                                                        const QList<TROMANEOCAJA>& INVENTARIODET, TCON_DB& CONSAVE)
{
    TROMANEODAO dao;
    QString stored;
    for (const TROMANEOBEAN& list : INVENTARIOS) {
        // Each list is its own unit: a failure ends only that list, and the loop goes on with the
        // next.
        try {
            dao.INSERT_ROMANEO(list, CONSAVE);
            // Boxes are renumbered from 0 within each list, so three boxes become 0, 1 and 2 and
            // the downloaded CTRL is not used.
            int ctrl = 0;
            for (const TROMANEOCAJA& box : INVENTARIODET)
                if (box.NOTRXWEB == list.TRXWEB)
                    dao.INSERT_CAJA(ctrl++, list, box, CONSAVE);
            TCON_DB::COMMIT(&CONSAVE, false);
            // Added only after the commit: if 40 and 42 are stored and 41 fails, the answer is
            // "40,42,".
            stored += QString::number(list.TRXWEB) + ",";
        } catch (const std::exception&) {
            // Removes the header together with the boxes already inserted for it; earlier lists
            // are committed and unaffected.
            TCON_DB::ROLLBACK(&CONSAVE);
        }
    }
    return stored;
}
