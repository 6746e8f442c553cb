#include "inventory/rules/TINV_PEPS.h"
#include "core/base/TCON_DB.h"
#include "core/base/TERRORSDAO.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TUTILS_DB.h"
#include "inventory/data/TMOV_DIRECTOS.h"
#include "platform/base/AppError.h"
#include "platform/base/HostName.h"
#include "platform/db/DbError.h"
#include "platform/db/EngineErrors.h"
#include "platform/db/LostTransactions.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include <QRegularExpression>
#include <algorithm>
#include <ibase.h>
#include <chrono>
#include <random>
#include <thread>

namespace {

// Commits layer work. Lost with the server it is still on record (its pending record, or the
// document it belongs to) and posted again later: the user and the log read that the server was
// lost, never that a capture must be made again.
void commitLayers(TCON_DB* conn, bool close)
{
    try {
        TCON_DB::COMMIT(conn, close);
    } catch (const db::WorkLost&) {
        throw db::DbError(db::kNoServer, 0, isc_lost_db_connection);
    }
}

// The server's time for an error row; the workstation's when the server cannot be asked.
QDateTime serverNow(TCON_DB* conn)
{
    try {
        return TUTILS_DB::SERVER_DATETIME(*conn);
    } catch (const std::exception&) {
        return QDateTime::currentDateTime();
    }
}

// Writes one LOGS_ERRORS row on a connection of its own to the database of conn.
void logError(TCON_DB* conn, const QDateTime& when, const QString& station, const QString& module, const QString& text)
{
    if (!conn || !conn->DB_)
        return;
    TERROR_BEAN bean;
    bean.FECHA = when;
    bean.PVENTA = station;
    bean.MODULO = module;
    bean.ERROR = text;
    const QStringList& params = conn->DB_->params;
    TERRORSDAO::INSERT_ERROR(bean, conn->DB_->databaseName, params.value(0), params.value(1));
}

void rollbackQuietly(TCON_DB* conn)
{
    try {
        TCON_DB::ROLLBACK(conn);
    } catch (const std::exception&) {
    }
}

// A short, growing, random pause before running conflicting work again, so two workstations
// that met do not meet again at once.
void backoff(int attempt)
{
    thread_local std::mt19937 rng{std::random_device{}()};
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(1, 10 * attempt)(rng)));
}

// Rows in lock order: product, then warehouse; a stable sort keeps the document's order for
// the rows of one product and warehouse.
TLIST_INV_PEPS inLockOrder(const TLIST_INV_PEPS& rows)
{
    TLIST_INV_PEPS sorted = rows;
    std::stable_sort(sorted.begin(), sorted.end(), [](const TOBJ_INV_PEPS& a, const TOBJ_INV_PEPS& b) {
        const int byProduct = a.PK_MATERIAL.trimmed().compare(b.PK_MATERIAL.trimmed());
        return byProduct != 0 ? byProduct < 0 : a.PK_ALMACEN < b.PK_ALMACEN;
    });
    return sorted;
}

const char* const kModulePeps = "INV PEPS";
constexpr int kListRetries = 10;
constexpr int kTransactionRetries = 20;

}  // namespace

TINV_PEPS::TINV_PEPS(const QString& NAME, const QString& PARAM1, const QString& PARAM2)
        : own_(std::make_unique<TCON_DB>(NAME, PARAM1, PARAM2))
{
    CONN = own_.get();
    CONN->DBT_->params << "lock_timeout=1";
}

TINV_PEPS::TINV_PEPS(TCON_DB* VCONN_) : CONN(VCONN_) {}

// The layer call, the savepoint around each list and the mark of a recorded document done.
struct TINV_PEPS::Statements {
    explicit Statements(TCON_DB* conn)
            : call(conn->DB_.get(), conn->DBT_.get()), mark(conn->DB_.get(), conn->DBT_.get()),
              undo(conn->DB_.get(), conn->DBT_.get()), release(conn->DB_.get(), conn->DBT_.get()),
              done(conn->DB_.get(), conn->DBT_.get())
    {
        call.setSQL("EXECUTE PROCEDURE MAN_INV_PEPS (:FECHA, :VCIA, :PK_ALMACEN, :PK_MATERIAL, :PK_ALM_MOV, "
                    ":C_TIPO_MOV, :PK_VALE, :C_CAN, :C_VCO, :C_VCD, :VP_VENTA_IN, :VP_COMPRA_IN, :VCTRL_IN, "
                    ":VPROV_IN, :DOC_TIPO, :DOC_SERIE, :DOC_FOLIO)");
        mark.setSQL("SAVEPOINT INV_PEPS");
        undo.setSQL("ROLLBACK TO SAVEPOINT INV_PEPS");
        release.setSQL("RELEASE SAVEPOINT INV_PEPS ONLY");
        done.setSQL("DELETE FROM PEPS_PENDIENTE WHERE ID_LOTE = :VLOTE");
    }
    bool on(TCON_DB* conn) const
    {
        return call.database() == conn->DB_.get() && call.transaction() == conn->DBT_.get();
    }

    db::Query call;
    db::Query mark;
    db::Query undo;
    db::Query release;
    db::Query done;
};

TINV_PEPS::~TINV_PEPS() { statements_.reset(); }

TINV_PEPS::Statements& TINV_PEPS::statements()
{
    if (!CONN || !CONN->DB_)
        throw AppError("Conexion PEPS cerrada");
    if (!statements_ || !statements_->on(CONN))
        statements_ = std::make_unique<Statements>(CONN);
    return *statements_;
}

void TINV_PEPS::FREE_OBJ()
{
    statements_.reset();
    if (CONN)
        TCON_DB::CLOSE_CONN(CONN);
}

void TINV_PEPS::postRow(const TOBJ_INV_PEPS& row)
{
    if (!row.FECHA.isValid())
        throw AppError("Fecha no valida en el movimiento PEPS");
    const bool document = row.DOC_TIPO > 0;
    statements_->call.bind("FECHA", row.FECHA)
        .bind("VCIA", row.VCIA)
        .bind("PK_ALMACEN", row.PK_ALMACEN)
        .bind("PK_MATERIAL", row.PK_MATERIAL)
        .bind("PK_ALM_MOV", row.PK_ALM_MOV)
        .bind("C_TIPO_MOV", row.C_TIPO_MOV)
        .bind("PK_VALE", row.PK_VALE)
        // Layers keep 3 decimals like the ledger; the ledger's own rounding keeps them equal.
        .bind("C_CAN", TMOV_DIRECTOS::baseQuantity(row.C_CAN, row.FAC_CONV))
        .bind("C_VCO", row.C_VCO)
        .bind("C_VCD", row.C_VCD)
        .bind("VP_VENTA_IN", row.unitPrice(row.P_VENTA))
        .bind("VP_COMPRA_IN", row.unitPrice(row.P_COMPRA))
        .bind("VCTRL_IN", row.VCTRL_IN)
        .bind("VPROV_IN", row.VPROV_IN)
        .bind("DOC_TIPO", document ? QVariant(int(row.DOC_TIPO)) : QVariant())
        .bind("DOC_SERIE", document && !row.DOC_SERIE.isEmpty() ? QVariant(row.DOC_SERIE) : QVariant())
        .bind("DOC_FOLIO", document ? QVariant(row.DOC_FOLIO) : QVariant());
    statements_->call.exec();
}

void TINV_PEPS::postRows(const TLIST_INV_PEPS& rows)
{
    current_.reset();
    for (const TOBJ_INV_PEPS& row : inLockOrder(rows)) {
        current_ = row.PK_MATERIAL;
        postRow(row);
    }
    current_.reset();
}

// Logs a posting failure, naming the row's product when a row failed, and gives back what a user
// reads of it.
QString TINV_PEPS::failure(const std::exception& e)
{
    const QString message = db::describeError(e);
    logError(CONN, serverNow(CONN), hostname::computerName(), kModulePeps,
             TERRORSDAO::textOf(e) + (current_ ? " |PROD:" + *current_ : QString()));
    current_.reset();
    return message;
}

QString TINV_PEPS::INSERT_PEPS(const TLIST_INV_PEPS& MOV_PEPS_LIST)
{
    // The layer procedures only insert layer rows and update committed ones, never rows a
    // document transaction still holds, so posting here right after the caller's commit (or even
    // beside the caller's open transaction) cannot wait on the caller itself.
    bool savepoint = false;
    try {
        Statements& st = statements();
        for (int attempt = 1;; ++attempt) {
            st.mark.exec();
            savepoint = true;
            try {
                postRows(MOV_PEPS_LIST);
                break;
            } catch (const db::DbError& e) {
                if (!e.isConflict() || attempt == kListRetries)
                    throw;
                st.undo.exec();
                backoff(attempt);
            }
        }
        st.release.exec();
        return QString();
    } catch (const std::exception& e) {
        if (savepoint) {
            // Takes back what the list applied; when even that fails, the whole transaction.
            try {
                statements_->undo.exec();
            } catch (const std::exception&) {
                rollbackQuietly(CONN);
            }
        }
        return failure(e);
    }
}

QString TINV_PEPS::EXEC_INVPEPS(const TLIST_INV_PEPS& LIST_MAT_PEPS)
{
    for (int attempt = 1;; ++attempt) {
        if (own_) {
            // The poster owns the whole transaction, so a conflict runs all of it again.
            try {
                statements();
                postRows(LIST_MAT_PEPS);
            } catch (const std::exception& e) {
                rollbackQuietly(CONN);
                if (db::isConflict(e) && attempt < kTransactionRetries) {
                    backoff(attempt);
                    continue;
                }
                return failure(e);
            }
        } else {
            const QString result = INSERT_PEPS(LIST_MAT_PEPS);
            if (!result.isEmpty()) {
                rollbackQuietly(CONN);
                return result;
            }
        }
        try {
            statements_.reset();
            commitLayers(CONN, true);
            return QString();
        } catch (const std::exception& e) {
            logError(CONN, QDateTime::currentDateTime(), hostname::computerName(), kModulePeps,
                     kWarning + TERRORSDAO::textOf(e));
            rollbackQuietly(CONN);
            return kWarning + db::describeError(e);
        }
    }
}

QString TINV_PEPS::EXEC_PENDIENTE(qint64 LOTE, const TLIST_INV_PEPS& ROWS, bool* posted)
{
    if (posted)
        *posted = false;
    for (int attempt = 1;; ++attempt) {
        try {
            Statements& st = statements();
            // Deleting the record first locks it: a second poster of the same document waits here
            // and then finds nothing left to do.
            st.done.bind("VLOTE", LOTE).exec();
            if (st.done.rowsAffected() == 0) {
                commitLayers(CONN, false);
                return QString();
            }
            postRows(ROWS);
            if (beforePendingCommit)
                beforePendingCommit();
            commitLayers(CONN, false);
            if (posted)
                *posted = true;
            return QString();
        } catch (const std::exception& e) {
            rollbackQuietly(CONN);
            if (db::isConflict(e) && attempt < kTransactionRetries) {
                backoff(attempt);
                continue;
            }
            // A record that keeps failing is retried every minute; the log hears of it once.
            if (noteFailure(LOTE, errorText(e)) <= 1)
                return failure(e);
            current_.reset();
            return db::describeError(e);
        }
    }
}

QString TINV_PEPS::storedWarning(const QString& document, const QString& failure)
{
    return laterWarning("EL DOCUMENTO " + document + " QUEDO GUARDADO", failure);
}

QString TINV_PEPS::cancelledWarning(const QString& document, const QString& failure)
{
    return laterWarning("LA CANCELACION " + document + " QUEDO GUARDADA", failure);
}

QString TINV_PEPS::laterWarning(const QString& kept, const QString& failure)
{
    static const QRegularExpression tryAgain(";?\\s*INTENTE DE NUEVO");
    QString reason = failure.startsWith(kWarning) ? failure.mid(kWarning.size()) : failure;
    reason = reason.remove(tryAgain).trimmed();
    if (!reason.endsWith('.'))
        reason += '.';
    return kWarning + reason + " " + kept + "; SUS COSTOS SE APLICARAN DESPUES";
}

// Keeps the last failure and the count of attempts on a record left pending; returns that count
// (0 when it could not be written).
int TINV_PEPS::noteFailure(qint64 lote, const QString& message)
{
    try {
        db::Query q;
        CONN->SET_PROPERTIES(q);
        q.setSQL("UPDATE PEPS_PENDIENTE SET INTENTOS = INTENTOS + 1, ERROR = :VERROR WHERE ID_LOTE = :VLOTE "
                 "RETURNING INTENTOS");
        q.bind("VERROR", message.left(1000)).bind("VLOTE", lote);
        q.exec();
        const int attempts = q.field(0).asInt();
        TCON_DB::COMMIT(CONN, false);
        return attempts;
    } catch (const std::exception&) {
        rollbackQuietly(CONN);
        return 0;
    }
}

QString TINV_PEPS::UPDATE_PRECIOS_COMPRA(const TLIST_INV_PEPS& MOV_PEPS_LIST, const TMapString& PS)
{
    const QDateTime now = TUTILS_DB::SERVER_DATETIME(*CONN);
    const QString station = TMANAGER_LIST::FIND_IN_LIST(PS, "CN", true);
    db::StoredProc proc(CONN->DB_.get(), CONN->DBT_.get(), "SP_UPDATE_PCOMPRA");
    bool failed = false;
    for (const TOBJ_INV_PEPS& row : MOV_PEPS_LIST) {
        try {
            proc.bind("VCIA", row.VCIA)
                .bind("VMAT", row.PK_MATERIAL)
                .bind("VID_USER", row.USUARIO)
                .bind("VPCOMPRA", row.unitPrice(row.P_COMPRA))
                .bind("UNIDAD", row.UNIDAD)
                .bind("VCB", row.CB)
                .bind("VFAC_CONV_IN", row.FAC_CONV);
            proc.execProc();
            TCON_DB::COMMIT(CONN, false);
        } catch (const std::exception& e) {
            failed = true;
            logError(CONN, now, station, "COMPRAS", errorText(e) + " |CB:" + row.CB);
        }
    }
    return failed ? "Error item precio compra avisar al administrador" : QString();
}

double TINV_PEPS::GET_SET_PRECIOS_COMPRA(const TOBJ_INV_PEPS& PRODUCTO_PEPS)
{
    db::StoredProc proc(CONN->DB_.get(), CONN->DBT_.get(), "GET_SET_PRECIO_COMPRA");
    proc.bind("CIA", PRODUCTO_PEPS.VCIA)
        .bind("ID_PROD", PRODUCTO_PEPS.PK_MATERIAL)
        .bind("ID_PROV", PRODUCTO_PEPS.VPROV_IN)
        .bind("FACTURA", PRODUCTO_PEPS.PK_VALE);
    proc.execProc();
    return proc.output(0).asDouble();
}
