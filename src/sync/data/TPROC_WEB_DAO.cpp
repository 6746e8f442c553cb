/*
 * Keeps the state of each web-service process in its PROC_WS_VR row, through a record that the
 * caller reads, changes and passes back. A run takes its number, is marked as started, and is
 * closed from its result; the outcome of applying its data is tracked apart, in
 * STATUS_EXEC_SCRIPT. The data of the last successful run has its own columns, which a start or a
 * failed end leaves alone. The MODIFICAR updates leave the commit to their caller, while
 * WRITE_EXEC_STATUS commits through COMMIT_WRITE.
 */
#include "sync/data/TPROC_WEB_DAO.h"
#include "core/base/TCON_DB.h"
#include "core/base/TUTILS_DB.h"
#include "platform/base/AppError.h"
#include "platform/db/DbError.h"

namespace {

// An invalid date-time is bound as null, the reverse of stampOf in GET_DATA_PROC, which reads NULL
// as an invalid date-time.
QVariant stamp(const QDateTime& value) { return value.isValid() ? QVariant(value) : QVariant(); }

// Shortens the caller's own string, which is why the methods using it take the record by non-const
// reference. A text of 620 characters keeps its first 500; cutting it again changes nothing.
void cut(QString& text)
{
    if (text.size() > TPROC_WEB_DAO::kMaxDescripcion)
        text.truncate(TPROC_WEB_DAO::kMaxDescripcion);
}

void prepare(db::Query& q, TCON_DB& conn, const char* sql)
{
    conn.SET_PROPERTIES(q);
    q.setSQL(sql);
}

}  // namespace

std::optional<TPROC_WEB_BEAN> TPROC_WEB_DAO::GET_DATA_PROC(int ID_PROC, TCON_DB& CONDB)
{
    db::Query q;
    CONDB.SET_PROPERTIES(q);
    q.setSQL("SELECT * FROM PROC_WS_VR PVR WHERE PVR.ID_PROC=:VID_PROC");
    q.bind("VID_PROC", ID_PROC);
    q.open();
    if (q.eof())
        return std::nullopt;
    auto stampOf = [&](const char* column) {
        return q.field(column).isNull() ? QDateTime() : q.field(column).asDateTime();
    };
    TPROC_WEB_BEAN b;
    b.ID_PROC = ID_PROC;
    b.TIPO_PROC = q.field("TIPO_PROC").asInt();
    b.ID_TRANS = q.field("ID_TRANS").asInt();
    b.FECHA_PARAM = q.field("FECHA_PARAM").asString();
    b.FECHA_INI_PROC = stampOf("FECHA_INI_PROC");
    b.FECHA_FIN_PROC = stampOf("FECHA_FIN_PROC");
    b.STATUS = q.field("STATUS").asInt();
    b.DESCRIPCION_RES = q.field("DESCRIPCION_RES").asString();
    b.ULTIMA_TRANS_EXITOSA = q.field("ULTIMA_TRANS_EXITOSA").asInt();
    b.FECHA_INI_PROC_LAST = stampOf("FECHA_INI_PROC_LAST");
    b.FECHA_FIN_PROC_LAST = stampOf("FECHA_FIN_PROC_LAST");
    b.FECHA_PARAM_LAST = q.field("FECHA_PARAM_LAST").asString();
    b.STATUS_EXEC_SCRIPT = q.field("STATUS_EXEC_SCRIPT").asInt();
    return b;
}

int TPROC_WEB_DAO::GET_NEW_ID_TRANS(const TPROC_WEB_BEAN* procbean, TCON_DB& CONDB)
{
    if (!procbean)
        throw AppError("Error: NO EXISTE PARAMETRO CONFIGURADO DE WS CATALOGO");
    // An ID_TRANS of 0 means that no number was taken yet, so such a row goes to the counter
    // whatever its status. A row with number 41 that did not succeed gives 41 again.
    if (procbean->STATUS != proc_ws::kSucceeded && procbean->ID_TRANS != 0)
        return procbean->ID_TRANS;
    return TUTILS_DB::GET_FOLIO("W", 1, CONDB);
}

// A null record is accepted here, unlike in GET_NEW_ID_TRANS, and gives the initial date.
QString TPROC_WEB_DAO::GET_LAST_FECHA_PROC_OK_ENVIO(const TPROC_WEB_BEAN* procbean)
{
    if (procbean && procbean->ID_TRANS != 0 && !procbean->FECHA_PARAM_LAST.isEmpty())
        return procbean->FECHA_PARAM_LAST;
    return kFechaInicial;
}

// The end date is cleared and the script state set to 0 whatever the record holds, so a run in
// progress does not show the end of the previous one. DESCRIPCION_RES keeps its old text until the
// run ends.
void TPROC_WEB_DAO::MODIFICAR_PROC_INI(const TPROC_WEB_BEAN& PROC_BEAN, TCON_DB& CONDB)
{
    db::Query q;
    prepare(q, CONDB,
            "UPDATE PROC_WS_VR PVR SET ID_TRANS=:VID_TRANS, FECHA_INI_PROC=:VFECHA_INI_PROC,"
            "FECHA_FIN_PROC=:VFECHA_FIN_PROC, STATUS=:VSTATUS, FECHA_PARAM=:VFECHA_PARAM, "
            "STATUS_EXEC_SCRIPT=:vSTATUS_EXEC_SCRIPT WHERE PVR.ID_PROC=:VID_PROC");
    q.bind("VID_PROC", PROC_BEAN.ID_PROC).bind("VFECHA_INI_PROC", stamp(PROC_BEAN.FECHA_INI_PROC));
    q.bind("VSTATUS", PROC_BEAN.STATUS).bind("VID_TRANS", PROC_BEAN.ID_TRANS).bindNull("VFECHA_FIN_PROC");
    q.bind("VFECHA_PARAM", PROC_BEAN.FECHA_PARAM).bind("vSTATUS_EXEC_SCRIPT", 0);
    q.exec();
}

void TPROC_WEB_DAO::MODIFICAR_PROC_FIN(TPROC_WEB_BEAN& PROC_BEAN, TCON_DB& CONDB)
{
    cut(PROC_BEAN.DESCRIPCION_RES);
    db::Query q;
    prepare(q, CONDB,
            "UPDATE PROC_WS_VR PVR SET ID_TRANS=:VID_TRANS,FECHA_FIN_PROC=:VFECHA_FIN_PROC, "
            "STATUS=:VSTATUS,DESCRIPCION_RES=:VDESC_RES WHERE PVR.ID_PROC=:VID_PROC");
    q.bind("VID_PROC", PROC_BEAN.ID_PROC).bind("VFECHA_FIN_PROC", stamp(PROC_BEAN.FECHA_FIN_PROC));
    q.bind("VSTATUS", PROC_BEAN.STATUS).bind("VID_TRANS", PROC_BEAN.ID_TRANS);
    q.bind("VDESC_RES", PROC_BEAN.DESCRIPCION_RES);
    q.exec();
}

void TPROC_WEB_DAO::MODIFICAR_PROC_FIN_SUCCESS(const TPROC_WEB_BEAN& PROC_BEAN, TCON_DB& CONDB)
{
    db::Query q;
    prepare(q, CONDB,
            "UPDATE PROC_WS_VR PVR SET ULTIMA_TRANS_EXITOSA=:VULTIMA_TRANS_EXITOSA,"
            "FECHA_INI_PROC_LAST=:VFECHA_INI_PROC_LAST, FECHA_FIN_PROC_LAST=:VFECHA_FIN_PROC_LAST "
            "WHERE PVR.ID_PROC=:VID_PROC");
    q.bind("VULTIMA_TRANS_EXITOSA", PROC_BEAN.ULTIMA_TRANS_EXITOSA);
    q.bind("VFECHA_INI_PROC_LAST", stamp(PROC_BEAN.FECHA_INI_PROC_LAST));
    q.bind("VFECHA_FIN_PROC_LAST", stamp(PROC_BEAN.FECHA_FIN_PROC_LAST)).bind("VID_PROC", PROC_BEAN.ID_PROC);
    q.exec();
}

// The result supplies the outcome, but the number comes from the row's record, so
// PROC_BEAN_TO_SAVE must already carry the ID_PROC and ID_TRANS of this run. With ID_TRANS 42, a
// success stores 42 as ULTIMA_TRANS_EXITOSA; any other status returns after the first update and
// keeps the previous success. Both updates belong to one transaction only if the caller commits
// after this returns.
void TPROC_WEB_DAO::UPDATE_BEAN_PROC_FIN(const TPROC_WEB_BEAN& PROC_BEN_RES, TPROC_WEB_BEAN& PROC_BEAN_TO_SAVE,
                                         TCON_DB& CONDB)
{
    PROC_BEAN_TO_SAVE.FECHA_FIN_PROC = PROC_BEN_RES.FECHA_FIN_PROC;
    PROC_BEAN_TO_SAVE.DESCRIPCION_RES = PROC_BEN_RES.DESCRIPCION_RES;
    PROC_BEAN_TO_SAVE.STATUS = PROC_BEN_RES.STATUS;
    MODIFICAR_PROC_FIN(PROC_BEAN_TO_SAVE, CONDB);
    if (PROC_BEN_RES.STATUS != proc_ws::kSucceeded)
        return;
    PROC_BEAN_TO_SAVE.ULTIMA_TRANS_EXITOSA = PROC_BEAN_TO_SAVE.ID_TRANS;
    PROC_BEAN_TO_SAVE.FECHA_INI_PROC_LAST = PROC_BEN_RES.FECHA_INI_PROC;
    PROC_BEAN_TO_SAVE.FECHA_FIN_PROC_LAST = PROC_BEN_RES.FECHA_FIN_PROC;
    MODIFICAR_PROC_FIN_SUCCESS(PROC_BEAN_TO_SAVE, CONDB);
}

// The record's STATUS goes to the STATUS_EXEC_SCRIPT column here; the row's own STATUS column, the
// result of the run, is not written.
void TPROC_WEB_DAO::MODIFICAR__STATUS_PROC_EXEC_SCRIPT(TPROC_WEB_BEAN& PROC_BEAN, TCON_DB& CONDB)
{
    cut(PROC_BEAN.DESCRIPCION_RES);
    db::Query q;
    prepare(q, CONDB,
            "UPDATE PROC_WS_VR PVR SET STATUS_EXEC_SCRIPT=:VSTATUS,DESCRIPCION_RES=:VDESC_RES,"
            "FECHA_PARAM_LAST=:VFEC_SUCCES_LAST WHERE PVR.ID_PROC=:VID_PROC");
    q.bind("VID_PROC", PROC_BEAN.ID_PROC).bind("VSTATUS", PROC_BEAN.STATUS);
    q.bind("VDESC_RES", PROC_BEAN.DESCRIPCION_RES).bind("VFEC_SUCCES_LAST", PROC_BEAN.FECHA_PARAM_LAST);
    q.exec();
}

void TPROC_WEB_DAO::MODIFICAR__STATUS_PROC_EXEC_SCRIPT_WITH_ERROR(TPROC_WEB_BEAN& PROC_BEAN, TCON_DB& CONDB)
{
    cut(PROC_BEAN.DESCRIPCION_RES);
    db::Query q;
    prepare(q, CONDB,
            "UPDATE PROC_WS_VR PVR SET STATUS_EXEC_SCRIPT=:VSTATUS,DESCRIPCION_RES=:VDESC_RES "
            "WHERE PVR.ID_PROC=:VID_PROC");
    q.bind("VID_PROC", PROC_BEAN.ID_PROC).bind("VSTATUS", PROC_BEAN.STATUS);
    q.bind("VDESC_RES", PROC_BEAN.DESCRIPCION_RES);
    q.exec();
}

void TPROC_WEB_DAO::WRITE_EXEC_STATUS(int idProc, int status, const QString& description,
                                      const std::optional<QString>& fechaLast, TCON_DB& CONDB)
{
    // Only the fields the two updates bind are filled in. A date that is given but empty is still
    // written, and GET_LAST_FECHA_PROC_OK_ENVIO then falls back to kFechaInicial.
    TPROC_WEB_BEAN row;
    row.ID_PROC = idProc;
    row.STATUS = status;
    row.DESCRIPCION_RES = description;
    if (fechaLast)
        row.FECHA_PARAM_LAST = *fechaLast;
    COMMIT_WRITE(CONDB, [&] {
        if (fechaLast)
            MODIFICAR__STATUS_PROC_EXEC_SCRIPT(row, CONDB);
        else
            MODIFICAR__STATUS_PROC_EXEC_SCRIPT_WITH_ERROR(row, CONDB);
    });
}

// The rollback discards everything uncommitted on the connection, not just this write, and write
// may run up to five times. It must therefore contain all that has to be stored and give the same
// result when repeated.
void TPROC_WEB_DAO::COMMIT_WRITE(TCON_DB& CONDB, const std::function<void()>& write)
{
    constexpr int kAttempts = 5;
    for (int attempt = 1;; ++attempt) {
        try {
            write();
            CONDB.commitRetaining();
            return;
        } catch (const db::DbError& e) {
            // A conflict may come from the write or from the commit, and both are retried. Another
            // database error, or a conflict on the fifth attempt, goes to the caller without a
            // rollback here.
            if (!e.isConflict() || attempt == kAttempts)
                throw;
            TCON_DB::ROLLBACK(&CONDB);
        }
    }
}
