#include "inventory/rules/TINV_PEPS.h"
#include "core/base/TCON_DB.h"
#include "core/base/TERRORSDAO.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TUTILS_DB.h"
#include "inventory/data/TMOV_DIRECTOS.h"
#include "platform/base/AppError.h"
#include "platform/base/HostName.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"

namespace {

// Engine codes of a row another transaction changed or holds.
constexpr long kDeadlock = 335544336L;        // isc_deadlock, first code of an update conflict
constexpr long kUpdateConflict = 335544451L;  // isc_update_conflict
constexpr long kLockConflict = 335544345L;    // isc_lock_conflict

bool isUpdateConflict(const db::DbError& e)
{
    const long code = e.engineCode();
    return code == kDeadlock || code == kUpdateConflict || code == kLockConflict;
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

void execSql(TCON_DB* conn, const QString& sql)
{
    db::Query q;
    conn->SET_PROPERTIES(q);
    q.setSQL(sql);
    q.exec();
}

// Takes back what the current list applied; when even that fails, the whole transaction.
void undoRows(TCON_DB* conn)
{
    try {
        execSql(conn, "ROLLBACK TO SAVEPOINT INV_PEPS");
    } catch (const std::exception&) {
        try {
            TCON_DB::ROLLBACK(conn);
        } catch (const std::exception&) {
        }
    }
}

const char* const kModulePeps = "INV PEPS";
constexpr int kConflictRetries = 5;

}  // namespace

TINV_PEPS::TINV_PEPS(const QString& NAME, const QString& PARAM1, const QString& PARAM2)
        : own_(std::make_unique<TCON_DB>(NAME, PARAM1, PARAM2))
{
    CONN = own_.get();
}

TINV_PEPS::TINV_PEPS(TCON_DB* VCONN_) : CONN(VCONN_) {}

// The layer call and the savepoint around each list.
struct TINV_PEPS::Statements {
    explicit Statements(TCON_DB* conn)
            : call(conn->DB_.get(), conn->DBT_.get()), mark(conn->DB_.get(), conn->DBT_.get()),
              release(conn->DB_.get(), conn->DBT_.get())
    {
        call.setSQL("EXECUTE PROCEDURE MAN_INV_PEPS (:FECHA, :VCIA, :PK_ALMACEN, :PK_MATERIAL, :PK_ALM_MOV, "
                    ":C_TIPO_MOV, :PK_VALE, :C_CAN, :C_VCO, :C_VCD, :VP_VENTA_IN, :VP_COMPRA_IN, :VCTRL_IN, "
                    ":VPROV_IN)");
        mark.setSQL("SAVEPOINT INV_PEPS");
        release.setSQL("RELEASE SAVEPOINT INV_PEPS ONLY");
    }
    bool on(TCON_DB* conn) const
    {
        return call.database() == conn->DB_.get() && call.transaction() == conn->DBT_.get();
    }

    db::Query call;
    db::Query mark;
    db::Query release;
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
    db::Query& call = statements_->call;
    call.bind("FECHA", row.FECHA)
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
        .bind("VPROV_IN", row.VPROV_IN);
    // Two workstations taking from the same layers: the second waits for the first to end and
    // then gets an update conflict; the call was undone as a whole, so it simply runs again on
    // the layers as the first left them.
    for (int attempt = 1;; ++attempt) {
        try {
            call.exec();
            return;
        } catch (const db::DbError& e) {
            if (!isUpdateConflict(e) || attempt == kConflictRetries)
                throw;
        }
    }
}

QString TINV_PEPS::INSERT_PEPS(const TLIST_INV_PEPS& MOV_PEPS_LIST)
{
    // The layer procedures only insert layer rows and update committed ones, never rows a
    // document transaction still holds, so posting here right after the caller's commit (or even
    // beside the caller's open transaction) cannot wait on the caller itself.
    const TOBJ_INV_PEPS* current = nullptr;
    bool savepoint = false;
    try {
        Statements& st = statements();
        st.mark.exec();
        savepoint = true;
        for (const TOBJ_INV_PEPS& row : MOV_PEPS_LIST) {
            current = &row;
            postRow(row);
        }
        st.release.exec();
        return QString();
    } catch (const std::exception& e) {
        const QString message = errorText(e);
        if (savepoint)
            undoRows(CONN);
        logError(CONN, serverNow(CONN), hostname::computerName(), kModulePeps,
                 message + (current ? " |PROD:" + current->PK_MATERIAL : QString()));
        return message;
    }
}

QString TINV_PEPS::EXEC_INVPEPS(const TLIST_INV_PEPS& LIST_MAT_PEPS)
{
    QString result;
    try {
        result = INSERT_PEPS(LIST_MAT_PEPS);
        if (result.isEmpty()) {
            statements_.reset();
            TCON_DB::COMMIT(CONN, true);
        } else {
            TCON_DB::ROLLBACK(CONN);
        }
    } catch (const std::exception& e) {
        result = "EN EL INV PEPS EXISTIO UN PROBLEMA: " + errorText(e);
        logError(CONN, QDateTime::currentDateTime(), hostname::computerName(), kModulePeps, result);
        try {
            TCON_DB::ROLLBACK(CONN);
        } catch (const std::exception&) {
        }
    }
    return result;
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
