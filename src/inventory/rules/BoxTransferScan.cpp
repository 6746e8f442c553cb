/*
 * Carries a box transfer from the choice of warehouses to the posting of its folio, over one
 * connection held for the object's life. The origin sets the mode, accepting loads the producer's
 * layout and takes the folio, and from then on scanned and hand-captured boxes meet in one storing
 * step that commits each box by itself. Mode, folio, layout and the resolved product stay in
 * members between calls, so the origin must be set before accepting and nothing is stored until a
 * folio exists. Once saving starts, the object takes no more boxes.
 */
#include "inventory/rules/BoxTransferScan.h"
#include "core/base/TCON_DB.h"
#include "core/base/TUTILS_DB.h"
#include "core/rules/TDMod.h"
#include "inventory/data/TTRASPASODAO.h"
#include "inventory/records/MovementCodes.h"
#include "inventory/rules/BoxEntryPosting.h"
#include "inventory/rules/TTRASPASOSBUS.h"
#include "platform/base/AppError.h"
#include "platform/db/EngineErrors.h"
#include "platform/db/Query.h"

namespace {

// Kinds of the folio's box rows.
constexpr int SCANNED_ON_ENTRY = 2;
constexpr int SCANNED_ON_EXIT = 7;
constexpr int CAPTURED_BY_HAND = 6;

// Opens the query itself, so callers only set the text and bindings; the select must return CLAVE,
// DESCRIPCION and UBICACION. No rows give an empty list.
QList<BoxTransferScan::Warehouse> warehouses(db::Query& q)
{
    q.open();
    QList<BoxTransferScan::Warehouse> list;
    for (; !q.eof(); q.next())
        list.append({q.field("CLAVE").asString().trimmed(), q.field("DESCRIPCION").asString().trimmed(),
                     q.field("UBICACION").asInt()});
    return list;
}

}  // namespace

BoxTransferScan::BoxTransferScan(TDMod& dmod) : dmod_(dmod), conn_(dmod.newConnection()) {}

// Rolls back whatever was not committed; boxes already accepted were committed one by one and
// remain. Exceptions are swallowed because one leaving a destructor would end the program.
BoxTransferScan::~BoxTransferScan()
{
    if (conn_ && conn_->DB_) {
        try {
            TCON_DB::ROLLBACK(conn_.get());
            TCON_DB::CLOSE_CONN(conn_.get());
        } catch (const std::exception&) {
        }
    }
}

QList<BoxTransferScan::Warehouse> BoxTransferScan::origins()
{
    db::Query q;
    conn_->SET_PROPERTIES(q);
    q.setSQL("SELECT CLAVE,DESCRIPCION,ubicacion FROM ALMACEN WHERE CIA=:VCIA ORDER BY DESCRIPCION");
    q.bind("VCIA", dmod_.CIA);
    const auto list = warehouses(q);
    TCON_DB::COMMIT(conn_.get(), false);
    return list;
}

QList<BoxTransferScan::Warehouse> BoxTransferScan::destinations(const QString& origin)
{
    db::Query q;
    conn_->SET_PROPERTIES(q);
    q.setSQL("select CLAVE,DESCRIPCION,UBICACION from almacen where clave<>:vclave and cia=:vcia ");
    q.bind("VCLAVE", origin.trimmed()).bind("VCIA", dmod_.CIA);
    const auto list = warehouses(q);
    TCON_DB::COMMIT(conn_.get(), false);
    return list;
}

QList<QPair<QString, QString>> BoxTransferScan::producers()
{
    const auto list = TCAJASDAO::SUPPLIERS(*conn_, dmod_.CIA);
    TCON_DB::COMMIT(conn_.get(), false);
    return list;
}

void BoxTransferScan::setOrigin(const Warehouse& origin)
{
    origin_ = origin.CLAVE.trimmed();
    // Any nonzero UBICACION means exit: 1 sends, 0 receives. Later scans read this flag for their
    // checks and for the kind of row written.
    exit_ = origin.UBICACION != 0;
}

QString BoxTransferScan::modeCaption() const { return exit_ ? "FOLIO DE SALIDA" : "FOLIO DE ENTRADA"; }

QString BoxTransferScan::windowCaption() const
{
    return exit_ ? "TRAPASO DE CAJAS (SALIDA)" : "TRAPASO DE CAJAS (ENTRADA)";
}

bool BoxTransferScan::accept(const QString& producer, const QString& destination)
{
    destination_ = destination.trimmed();
    // Set before the layout is known, so that if this producer has none, a later changeProducer
    // that finds one still takes the folio.
    acceptPressed_ = true;
    boxes_.clear();
    return changeProducer(producer);
}

bool BoxTransferScan::changeProducer(const QString& producer)
{
    producer_ = producer.trimmed();
    // The cached product belongs to the previous producer; the same code may mean another product
    // for the new one.
    resolvedCode_.reset();
    // No code has been read yet, so -1 goes in place of a code length. A TAM_CB of 0 in the result
    // marks a missing layout.
    layout_ = TCAJASDAO::LOAD_PARAMS(*conn_, dmod_.CIA, producer_, -1);
    TCON_DB::COMMIT(conn_.get(), false);
    if (layout_.TAM_CB == 0) {
        label_ = SIN_CONFIGURACION;
        return false;
    }
    // Taken once: changing producer later keeps the same folio, and before accepting only the
    // layout is loaded.
    if (acceptPressed_ && folio_ == 0) {
        // The counter is committed at once: the folio is this screen's even if no box follows.
        folio_ = TTRASPASOSBUS::GET_LAST_FOLIO(1, *conn_);
        TCON_DB::COMMIT(conn_.get(), false);
    }
    return true;
}

bool BoxTransferScan::scan(const QString& code)
{
    if (!accepted() || saved_ || code.isEmpty())
        return false;
    // A producer may have layouts of several lengths. With a 20-character layout loaded, a
    // 24-character code asks for the 24 one and is refused if the answer has another length.
    if (code.size() != layout_.TAM_CB)
        layout_ = TCAJASDAO::LOAD_PARAMS(*conn_, dmod_.CIA, producer_, code.size());
    if (layout_.TAM_CB == 0 || code.size() != layout_.TAM_CB) {
        TCON_DB::COMMIT(conn_.get(), false);
        label_ = CB_NO_COINCIDE;
        return false;
    }
    TCAJA box;
    box.INS_DATA(code, layout_);
    // On entry the validation is told whether the box is already known; on exit a known box is
    // normal, so only a repeat within this folio is refused.
    QString refused;
    if (!exit_)
        refused = box.VAL_DATOS_ESCANEO(TCAJASDAO::FIND_BOX(*conn_, box.CAJA, box.MATERIAL, box.FECHA).has_value());
    else if (alreadyOnFolio(box))
        refused = YA_EN_FOLIO;
    if (!refused.isEmpty()) {
        TCON_DB::COMMIT(conn_.get(), false);
        label_ = refused;
        return false;
    }

    // An unknown product does not stop the box: it is stored with an empty product key while the
    // screen shows "0".
    resolveProduct(box.MATERIAL);
    label_ = product_ ? product_->NOMBRE : SIN_PRODUCTO;
    productKey_ = product_ ? product_->MATERIA : "0";
    box.CVE_PRODUCTO = product_ ? product_->MATERIA : QString();
    // A nonzero UNIDAD_CONS replaces the weight read from the code: 12.4 in the barcode and 10 in
    // the product store 10. This must come before storing, which also takes the weight for the
    // screen.
    if (product_ && product_->UNIDAD_CONS != 0)
        box.PESO = product_->UNIDAD_CONS;
    store(box, exit_ ? SCANNED_ON_EXIT : SCANNED_ON_ENTRY);
    return true;
}

void BoxTransferScan::addDirect(const TCAJAG& captured)
{
    if (!accepted() || saved_ || captured.MATERIAL.isEmpty())
        return;
    TCAJA box;
    box.PESO = captured.PESO;
    box.CAJA = captured.CAJA;
    box.MATERIAL = captured.MATERIAL;
    box.FECHA = captured.FECHA;
    box.CVE_PRODUCTO = captured.CVE_PRODUCTO.trimmed();
    productKey_ = box.CVE_PRODUCTO;
    label_ = captured.NOM_PRODUCTO;
    // The next scan shows its own product again.
    resolvedCode_.reset();
    store(box, CAPTURED_BY_HAND);
}

QString BoxTransferScan::save()
{
    if (!accepted() || saved_)
        return QString();
    // Set before posting, so a second call returns without posting the folio again.
    saved_ = true;
    return BoxEntryPosting::SAVE_ENT_ROM(dmod_, folio_, MovCode::SALIDA_TRASPASO, origin_, destination_);
}

bool BoxTransferScan::alreadyOnFolio(const TCAJA& box)
{
    db::Query q;
    conn_->SET_PROPERTIES(q);
    q.setSQL("SELECT FIRST 1 1 FROM INV_CAJAS I WHERE I.ID_MATERIAL=:VMAT AND I.ID_CAJA=:VCAJA AND I.FECHA=:VFECHA "
             "AND I.FOLIO_ENT=:VFOL");
    q.bind("VMAT", box.MATERIAL.trimmed()).bind("VCAJA", box.CAJA.trimmed()).bind("VFECHA", box.FECHA);
    q.bind("VFOL", folio_);
    q.open();
    return !q.eof();
}

void BoxTransferScan::resolveProduct(const QString& code)
{
    // A repeated code keeps the last answer, even "no product", and saves a query per box. The
    // code is recorded only after the lookup succeeds, so code and product stay paired if it
    // raises.
    if (resolvedCode_ == code)
        return;
    product_ = TCAJASDAO::FIND_PRODUCTO(*conn_, dmod_.CIA, producer_, code);
    resolvedCode_ = code;
}

void BoxTransferScan::store(TCAJA& box, int tipoIng)
{
    box.ALMACEN = origin_;
    box.COMPLETA = 1;
    // Raises with its own message, its work already undone.
    TTRASPASODAO::INS_CAJA(box, producer_, tipoIng, *conn_, folio_);
    try {
        // An empty list means no box has been committed since accepting, so this one also writes
        // the header, in the same transaction as its own row.
        if (boxes_.isEmpty()) {
            db::Query q;
            conn_->SET_PROPERTIES(q);
            q.setSQL("INSERT INTO ENT_CAJAS (FOLIO,PROV,FECHA,CAJAS,TIPO_ING,CAM_OR,CAM_DEST) VALUES  (:VFOL,:VPROV,"
                     ":VFECHA,:VCAJAS,:VTIPO_ING,:VCO,:VCD)");
            q.bind("VFOL", folio_).bind("VPROV", producer_);
            q.bind("VFECHA", QDateTime(TUTILS_DB::SERVER_DATETIME(*conn_).date(), QTime(0, 0)));
            q.bind("VCAJAS", 1);
            q.bind("VTIPO_ING", exit_ ? MovCode::SALIDA_TRASPASO : MovCode::ENTRADA_TRASPASO);
            q.bind("VCO", origin_).bind("VCD", destination_);
            q.exec();
        }
        TCON_DB::COMMIT(conn_.get(), false);
    } catch (const std::exception& e) {
        // Undoes the box row together with the header, so neither remains without the other.
        TCON_DB::ROLLBACK(conn_.get());
        throw db::retold(e, "ERROR INESPERADO, APARTAR LA CAJA:");
    }
    // Screen state changes only after the commit; a failed first box leaves the list empty and the
    // next one writes the header. A third box of 12.5 is shown as "3-12.5".
    lastWeight_ = box.PESO;
    boxes_.prepend(QString::number(boxes_.size() + 1) + "-" + QString::number(box.PESO));
}
