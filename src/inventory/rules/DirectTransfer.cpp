/*
 * Carries a warehouse transfer from its first captured line to its stored box folio over separate
 * connections. The calls follow an order: start gives a capture number, accept fixes that number
 * and the two warehouses, and only then do adding, copying and saving have any effect. Pending
 * rows are written through capture_ and committed step by step, so they outlive this object, while
 * conn_ serves lists and counters. save opens a third connection, repeats its whole transaction
 * when it meets a conflict, and treats later layer and upload failures as warnings.
 */
#include "inventory/rules/DirectTransfer.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCONVERS_.h"
#include "core/base/TCON_DB.h"
#include "core/base/TPARAMS_DAO.h"
#include "core/base/TUTILS_DB.h"
#include "core/data/TprodDao.h"
#include "core/rules/TDMod.h"
#include "inventory/data/TCAJASDAO.h"
#include "inventory/data/TTRASPASODAO.h"
#include "inventory/records/MovementCodes.h"
#include "inventory/rules/BoxEntryPosting.h"
#include "inventory/rules/TINV_PEPS.h"
#include "inventory/rules/TROM_BUSS.h"
#include "inventory/rules/TTRASLADOSERVICE.h"
#include "inventory/rules/TTRASPASOSBUS.h"
#include "inventory/rules/TransferUpload.h"
#include "platform/base/AppError.h"
#include "platform/db/DbError.h"
#include "platform/db/EngineErrors.h"
#include "platform/db/Query.h"
#include "sync/data/TPROC_WEB_DAO.h"
#include <chrono>
#include <optional>
#include <random>
#include <thread>

namespace {

const char* const kModule = "TFTraspasod";
constexpr int KIND_BY_PRODUCT = 6;
// Counts the first try too: the twentieth conflict is rethrown without another pause.
constexpr int ATTEMPTS = 20;

const char* const kAll = "SELECT CLAVE,DESCRIPCION,ubicacion FROM ALMACEN WHERE CIA=:VCIA ORDER BY DESCRIPCION";
// The lowercase ":vclave" matters: warehouses() searches the text for exactly that spelling to
// decide whether to bind a key.
const char* const kOnly =
    "SELECT CLAVE,DESCRIPCION,ubicacion FROM ALMACEN WHERE CIA=:VCIA and clave=:vclave ORDER BY DESCRIPCION";
const char* const kAllBut =
    "SELECT CLAVE,DESCRIPCION,ubicacion FROM ALMACEN WHERE CIA=:VCIA and clave<>:vclave ORDER BY DESCRIPCION";

// A short, growing, random pause, so two workstations that met do not meet again at once.
void backoff(int attempt)
{
    thread_local std::mt19937 rng{std::random_device{}()};
    // The upper limit grows with the attempt: 1 to 20 ms after the first, 1 to 60 ms after the
    // third.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(1, 20 * attempt)(rng)));
}

// Used while another error is being handled, so a failing rollback must not replace the error that
// the user needs to see.
void rollbackQuietly(TCON_DB& conn)
{
    try {
        TCON_DB::ROLLBACK(&conn);
    } catch (const std::exception&) {
    }
}

// Swallows exceptions because the destructor calls it, and because in save() the outcome is
// already decided when it runs.
void closeQuietly(TCON_DB& conn)
{
    try {
        TCON_DB::COMMIT(&conn, true);
    } catch (const std::exception&) {
    }
}

// Writes the folio's header inside the caller's transaction and leaves the commit to it, so a
// retry after a rollback can insert the same folio again.
void insertHeader(TCON_DB& conn, int folio, bool exitMode, const QString& origin, const QString& destination,
                  const QString& observa, int user)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("INSERT INTO ENT_CAJAS (CIA,FOLIO,PROV,FECHA,CAJAS,TIPO_ING,CAM_OR, CAM_DEST,OBSERVA,ID_USER_MOD,STATUS) "
             "VALUES  (:VCIA,:VFOL,:VPROV,:VFECHA,:VCAJAS,:VTIPO_ING,:VCO,:VCD, :VOBSERVA,:VID_USER_MOD,:VSTATUS)");
    q.bind("VCIA", 1).bind("VFOL", folio).bind("VPROV", "0").bind("VFECHA", TUTILS_DB::SERVER_DATETIME(conn));
    // The mode chosen on the screen decides the movement type stored in the header.
    q.bind("VCAJAS", 0).bind("VTIPO_ING", exitMode ? MovCode::SALIDA_TRASPASO : MovCode::ENTRADA_TRASPASO);
    q.bind("VCO", origin).bind("VCD", destination).bind("VOBSERVA", observa);
    q.bind("VID_USER_MOD", user).bind("VSTATUS", 0);
    q.exec();
}

}  // namespace

// With warehouse validation on, the capture begins as an exit from the local warehouse. Otherwise
// every warehouse of the company is offered as origin, and destinations stay empty until setOrigin
// is called.
DirectTransfer::DirectTransfer(TDMod& dmod) : dmod_(dmod), conn_(dmod.newConnection()), capture_(dmod.newConnection())
{
    validarAlmacenes_ =
        TPARAMS_DAO::GET_PARAM_TO_BOOLEAN_MAYOR_A_MENOR_JERARQUIA(*conn_, "VALIDAR_ALMACEN_ES_", kModule, dmod.LOGIN);
    onlyExit_ = TPARAMS_DAO::GET_PARAM_TO_BOOLEAN_MAYOR_A_MENOR_JERARQUIA(*conn_, "VALIDAR_ONLY_EXIT_PROD_", kModule,
                                                                          dmod.LOGIN);
    if (validarAlmacenes_)
        VALIDAR_ALMACENES(0);
    else
        origins_ = warehouses(kAll, QString());
    start();
}

DirectTransfer::~DirectTransfer()
{
    closeQuietly(*capture_);
    closeQuietly(*conn_);
}

QList<DirectTransfer::Warehouse> DirectTransfer::warehouses(const QString& sql, const QString& clave)
{
    db::Query q;
    conn_->SET_PROPERTIES(q);
    q.setSQL(sql);
    q.bind("VCIA", dmod_.CIA);
    // The query for all warehouses has no key parameter, so the key is bound only where the SQL
    // names it.
    if (sql.contains(":vclave"))
        q.bind("VCLAVE", clave.trimmed());
    q.open();
    QList<Warehouse> list;
    for (; !q.eof(); q.next())
        list.append({q.field("CLAVE").asString().trimmed(), q.field("DESCRIPCION").asString().trimmed(),
                     q.field("UBICACION").asInt()});
    q.close();
    // Ends the read transaction, so conn_ does not hold one open while the user works.
    TCON_DB::COMMIT(conn_.get(), false);
    return list;
}

void DirectTransfer::VALIDAR_ALMACENES(int item)
{
    const QString local = dmod_.ALMACEN.GET_ALM();
    // Item 0 is an exit; every other value is handled as an entry.
    exit_ = item == 0;
    // The local warehouse is the only origin of an exit and the only destination of an entry; the
    // opposite list holds the company's other warehouses.
    if (exit_) {
        origins_ = warehouses(kOnly, local);
        destinations_ =
            warehouses("select CLAVE,DESCRIPCION,UBICACION from almacen where clave<>:vclave and cia=:VCIA ", local);
    } else {
        destinations_ =
            warehouses("select CLAVE,DESCRIPCION,UBICACION from almacen where clave=:vclave and cia=:VCIA ", local);
        origins_ = warehouses(kAllBut, local);
    }
}

void DirectTransfer::setOrigin(const QString& clave)
{
    // Under validation the movement type has already fixed both lists and the mode, so the origin
    // must not change them.
    if (validarAlmacenes_)
        return;
    // A nonzero UBICACION makes the transfer an exit and zero makes it an entry. A key that is not
    // among the origins leaves the mode as it was.
    for (const Warehouse& w : origins_)
        if (w.CLAVE == clave.trimmed())
            exit_ = w.UBICACION != 0;
    destinations_ =
        warehouses("select CLAVE,DESCRIPCION,UBICACION from almacen where clave<>:vclave and cia=:VCIA ", clave);
}

QString DirectTransfer::modeCaption() const { return exit_ ? "FOLIO DE SALIDA" : "FOLIO DE ENTRADA"; }

QString DirectTransfer::windowCaption() const
{
    return exit_ ? "TRAPASO DE CAJAS (SALIDA)" : "TRAPASO DE CAJAS (ENTRADA)";
}

// Resets the capture but keeps the warehouse lists and the exit or entry mode. It is also what
// clears saveFailed_, so saving becomes possible again after a failed save.
void DirectTransfer::start()
{
    TCON_DB::COMMIT(capture_.get(), false);
    // Both numbers start equal; accept() compares against trxInicial_ to tell this capture's own
    // number from one typed to resume another.
    trx_ = trxInicial_ = TUTILS_DB::GET_FOLIO("I", 1, *conn_);
    TCON_DB::COMMIT(conn_.get(), false);
    folio_ = 0;
    origin_.clear();
    destination_.clear();
    accepted_ = saved_ = saveFailed_ = false;
    mode_ = Mode::mod_manual;
    romaneos_.clear();
    product_ = TMATERIA();
}

int DirectTransfer::lastCapture(bool checked)
{
    // Unchecking restores the starting number in trx_, whereas checking only reports the newest
    // one, which takes effect when it is passed to accept().
    if (!checked)
        return trx_ = trxInicial_;
    const int last = TTRASPASOSBUS::getLastTrxParcial(*capture_);
    TCON_DB::COMMIT(capture_.get(), false);
    return last;
}

QString DirectTransfer::accept(int trx, const QString& origin, const QString& destination)
{
    if (accepted_)
        return QString();
    // Only a foreign number is looked up: a negative answer means it does not exist, zero that it
    // is still pending, and a positive one is the folio it was saved with.
    if (trx != trxInicial_) {
        const int stored = TTRASPASOSBUS::getTrxParcial(*capture_, trx);
        TCON_DB::COMMIT(capture_.get(), false);
        if (stored < 0)
            throw AppError(NO_EXISTE + QString::number(trx));
        trx_ = trx;
        if (stored > 0) {
            folio_ = stored;
            // Marking it as both accepted and saved blocks adding, quoting and saving, and leaves
            // printing available.
            accepted_ = saved_ = true;
            return YA_GUARDADA + QString::number(stored);
        }
    }
    if (origin.trimmed().isEmpty() || destination.trimmed().isEmpty())
        throw AppError(SIN_ALMACENES);
    // This number is only for display and reserves nothing; save() draws the real folio and
    // overwrites it.
    folio_ = TTRASPASOSBUS::GET_LAST_FOLIO(0, *conn_) + 1;
    TCON_DB::COMMIT(conn_.get(), false);
    origin_ = origin.trimmed();
    destination_ = destination.trimmed();
    accepted_ = true;
    return QString();
}

bool DirectTransfer::selectProduct(const QString& cb)
{
    TprodDao dao;
    dao.PRODUCTO.COD_BAR = cb.trimmed();
    dao.PRODUCTO.CIA = dmod_.CIA;
    dao.ALMACEN = dmod_.ALMACEN.GET_ALM();
    // The result replaces product_ even when nothing is found, so a failed search cannot leave the
    // previous product selected for add().
    product_ = dao.GET_PROD_BY_CB_RETURN_MATERIA(*conn_, "", -1, false, false, TprodDao::CB_EXACTO);
    TCON_DB::COMMIT(conn_.get(), false);
    return !product_.MATERIAL.isEmpty();
}

void DirectTransfer::add(const QString& quantityText, const QString& boxesText)
{
    if (!canAdd())
        return;
    if (product_.MATERIAL.trimmed().isEmpty())
        throw AppError(SIN_MATERIAL);
    const double quantity = TCONVERS_::STRTOFLOAT_(quantityText);
    // Written as a negated comparison so that a NaN is refused along with zero and negative
    // quantities.
    if (!(quantity > 0))
        throw AppError(CANTIDAD_NO_VALIDA);
    // The boxes are stored as typed; a text that is no whole number (empty too) stores nothing.
    const std::optional<int> boxes = sysfmt::toInt(boxesText.trimmed());
    if (!boxes)
        throw AppError(cajasNoValidas(boxesText.trimmed()));
    TCAJA c;
    // One counter value serves as both CAJA and FECHA. remove() matches on the two together, and
    // lines() sorts by FECHA, hence by this number.
    const int box = TCAJASDAO::NUM_CAJA(*conn_);
    TCON_DB::COMMIT(conn_.get(), false);
    c.ALMACEN = origin_;
    c.PESO = quantity;
    c.CAJA = QString::number(box);
    c.FECHA = box;
    c.MATERIAL = c.CVE_PRODUCTO = product_.MATERIAL.trimmed();
    c.COMPLETA = *boxes;
    c.CB = product_.COD_BAR.trimmed();
    c.UNIDAD = product_.CVE_UNIDAD;
    c.FAC_CONV = product_.FAC_CONV;
    c.PVENTA = product_.PRECIO1;
    // ORDEN ties the row to the capture number; lines() and remove() find it through this value.
    c.ORDEN = trx_;
    TTRASPASOSBUS::INS_CAJA(c, "0", KIND_BY_PRODUCT, *capture_, 0);
    TCON_DB::COMMIT(capture_.get(), false);
}

void DirectTransfer::remove(const Line& line)
{
    if (!canAdd())
        return;
    db::Query q;
    capture_->SET_PROPERTIES(q);
    // FOLIO_ENT=0 restricts the delete to rows without a folio, and ORDEN comes from trx_ rather
    // than from the line, so a row of another capture is not touched.
    q.setSQL("DELETE FROM INV_CAJAS WHERE ID_CIA=1 AND ID_MATERIAL=:VMAT AND ID_CAJA=:VCAJA AND FECHA=:VFECHA AND "
             "ORDEN=:VORD AND FOLIO_ENT=0");
    q.bind("VMAT", line.ID_MATERIAL).bind("VCAJA", line.ID_CAJA).bind("VFECHA", line.FECHA).bind("VORD", trx_);
    q.exec();
    TCON_DB::COMMIT(capture_.get(), false);
}

QList<DirectTransfer::Line> DirectTransfer::lines()
{
    db::Query q;
    capture_->SET_PROPERTIES(q);
    // Every pending row shows, also one whose barcode or unit is not in the catalog: it is saved too.
    q.setSQL("SELECT I.*,M.NOMBRE,U.DESCRIPCION DESC_UNIDAD FROM INV_CAJAS I LEFT JOIN MATERIA M ON I.CB = M.CB "
             "LEFT JOIN UNIDAD U ON M.UNIDAD = U.CVE_UNIDAD WHERE I.ORDEN=:VFOL AND I.STATUS=1 ORDER BY I.FECHA");
    q.bind("VFOL", trx_);
    q.open();
    QList<Line> list;
    for (; !q.eof(); q.next()) {
        Line l;
        l.ID_MATERIAL = q.field("ID_MATERIAL").asString().trimmed();
        l.NOMBRE = q.field("NOMBRE").asString().trimmed();
        l.DESC_UNIDAD = q.field("DESC_UNIDAD").asString().trimmed();
        l.ID_CAJA = q.field("ID_CAJA").asString().trimmed();
        l.N_CAJAS = q.field("N_CAJAS").asInt();
        l.FECHA = q.field("FECHA").asInt();
        l.KGS = q.field("KGS").asDouble();
        list << l;
    }
    q.close();
    // Ends the read so the next listing starts in a new transaction.
    TCON_DB::COMMIT(capture_.get(), false);
    return list;
}

// Allowed in packing-list mode too, unlike add(). The copied lines commit together or are rolled
// back before the error goes on to the caller.
void DirectTransfer::addQuotation(int idCot)
{
    if (!canQuote() || idCot <= 0)
        return;
    try {
        TTRASPASOSBUS::SAVE_DETALLE_TRASPASO_FROM_COTIZACION(trx_, idCot, 0, origin_, *capture_);
        TCON_DB::COMMIT(capture_.get(), false);
    } catch (...) {
        rollbackQuietly(*capture_);
        throw;
    }
}

// Callers ask this before loadPackingLists(), which does not check for existing lines itself.
QString DirectTransfer::romaneoRefusal() { return lines().isEmpty() ? QString() : ROMANEO_NO_VACIO; }

QString DirectTransfer::loadPackingLists(const QString& ids)
{
    if (!canQuote())
        return QString();
    if (ids.trimmed().isEmpty())
        return SIN_SELECCION;
    TTRASLADOSERVICE::Cajas copied;
    try {
        copied = TTRASLADOSERVICE::loadDataFromRomaneo(trx_, origin_, ids, *capture_);
        TCON_DB::COMMIT(capture_.get(), false);
    } catch (...) {
        rollbackQuietly(*capture_);
        throw;
    }
    // Switched only after the commit, so a failed load leaves the capture in manual mode. From
    // here canAdd() is false, and save() uses the kept ids to mark the lists with the folio.
    mode_ = Mode::mod_romaneo;
    romaneos_ = ids;
    // Unmatched barcodes do not undo the load: the other rows are already committed when this
    // message is returned.
    return copied.sinProducto.isEmpty() ? QString() : SIN_PRODUCTO + copied.sinProducto.join(", ");
}

QString DirectTransfer::save(const QString& observaciones)
{
    if (!canSave())
        return QString();
    // Set before any work, so whatever fails below leaves canSave() false until start() is called.
    saveFailed_ = true;
    std::unique_ptr<TCON_DB> conn;
    int folio = 0;
    TTRASPASOSBUS::PendingPeps pending;
    try {
        conn = dmod_.newConnection();
        conn->DBT_->params << "lock_timeout=5";
        // The save runs on another connection, which can only see capture rows that are committed.
        TCON_DB::COMMIT(capture_.get(), false);
        // A number of the box-folio generator is never handed out twice, even when the save rolls back.
        folio = TTRASPASOSBUS::GET_LAST_FOLIO(1, *conn);
        // Each pass repeats the header, movements, list marks and layer work in full, because the
        // rollback discards them all. The folio was drawn before the loop, so every pass uses the
        // same one.
        for (int attempt = 1;; ++attempt) {
            try {
                insertHeader(*conn, folio, exit_, origin_, destination_, observaciones, dmod_.ID_USER);
                BoxEntryPosting::traspaso(dmod_, trx_, folio, MovCode::SALIDA_TRASPASO, origin_, destination_, *conn);
                if (mode_ == Mode::mod_romaneo)
                    TROM_BUSS().UDPATE_FOLIOMOV_ROMANEO_FROM_FOLIOS_STR(romaneos_, folio, *conn);
                pending = TTRASPASOSBUS::INSERT_PEPS_TRASPASOS(1, folio, *conn);
                TCON_DB::COMMIT(conn.get(), false);
                break;
            } catch (const std::exception& e) {
                rollbackQuietly(*conn);
                // Only conflicts are worth repeating; any other error would recur, so it leaves
                // the loop at once.
                if (!db::isConflict(e) || attempt >= ATTEMPTS)
                    throw;
                backoff(attempt);
            }
        }
    } catch (const std::exception& e) {
        // The pointer is still null when opening the connection was what failed.
        if (conn)
            closeQuietly(*conn);
        throw db::retold(e, ERROR_INESPERADO);
    }
    folio_ = folio;
    saved_ = true;

    // The transfer is committed: the user reads that it is stored, never to make it again.
    QString failure;
    // Posting needs the committed movement, and its failure can no longer undo the transfer, so it
    // becomes a warning instead of an exception.
    try {
        failure = TTRASPASOSBUS::POST_PEPS(*conn, pending);
    } catch (const std::exception& e) {
        failure = db::toldAndLogged(e, "DirectTransfer");
    }
    QString warning;
    if (!failure.isEmpty())
        warning = ERROR_PEPS + TINV_PEPS::storedWarning("DE TRASPASO FOLIO " + QString::number(folio), failure);
    try {
        upload(*conn);
    } catch (const std::exception& e) {
        rollbackQuietly(*conn);
        // A layer warning may already be there; the upload failure then goes on a new line after
        // it.
        warning += (warning.isEmpty() ? "" : "\n") + ERROR_INESPERADO + db::toldAndLogged(e, "DirectTransfer");
    }
    closeQuietly(*conn);
    return warning;
}

void DirectTransfer::upload(TCON_DB& conn)
{
    // Without a row for the process the upload is skipped silently, which is not an error.
    const bool configured = TPROC_WEB_DAO::GET_DATA_PROC(PROC_TRASPASOS, conn).has_value();
    TCON_DB::COMMIT(&conn, false);
    if (configured)
        TransferUpload::sender().LAUNCH_SRV_SEND_TRASPASOS(conn, dmod_.PARAMS, dmod_.ALMACEN.GET_ALM());
    TCON_DB::COMMIT(&conn, false);
}
