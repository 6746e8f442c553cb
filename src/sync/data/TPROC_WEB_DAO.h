#pragma once
#include "sync/records/TPROC_WEB_BEAN.h"
#include <functional>
#include <optional>

class TCON_DB;

// Reads and updates the rows of PROC_WS_VR on the connection it is given; never inserts or
// deletes a row and never commits: the caller does.
class TPROC_WEB_DAO {
public:
    // The process's row, none when the process is not configured. NULL reads as 0, an empty
    // text or an invalid date-time.
    static std::optional<TPROC_WEB_BEAN> GET_DATA_PROC(int ID_PROC, TCON_DB& CONDB);
    // The number of a run about to start: a run that follows a failed or interrupted one keeps its
    // number; otherwise (last run succeeded, or none yet) the next number of the "W" counter.
    // Without a row raises "Error: NO EXISTE PARAMETRO CONFIGURADO DE WS CATALOGO".
    static int GET_NEW_ID_TRANS(const TPROC_WEB_BEAN* procbean, TCON_DB& CONDB);
    // FECHA_PARAM_LAST of a row that has run and has one, else kFechaInicial. Reads no table.
    static QString GET_LAST_FECHA_PROC_OK_ENVIO(const TPROC_WEB_BEAN* procbean);
    static inline const QString kFechaInicial = "01/01/2018 01:01:00";

    // A run starts: ID_TRANS, FECHA_INI_PROC, STATUS, FECHA_PARAM; FECHA_FIN_PROC NULL and
    // STATUS_EXEC_SCRIPT 0.
    static void MODIFICAR_PROC_INI(const TPROC_WEB_BEAN& PROC_BEAN, TCON_DB& CONDB);
    // A run ends: ID_TRANS, FECHA_FIN_PROC, STATUS and DESCRIPCION_RES, the text first cut to
    // kMaxDescripcion in the record itself.
    static void MODIFICAR_PROC_FIN(TPROC_WEB_BEAN& PROC_BEAN, TCON_DB& CONDB);
    // The last successful run: ULTIMA_TRANS_EXITOSA, FECHA_INI_PROC_LAST, FECHA_FIN_PROC_LAST.
    static void MODIFICAR_PROC_FIN_SUCCESS(const TPROC_WEB_BEAN& PROC_BEAN, TCON_DB& CONDB);
    // Closes the run of the row record PROC_BEAN_TO_SAVE from the result PROC_BEN_RES (its
    // FECHA_FIN_PROC, DESCRIPCION_RES, STATUS and, on success, FECHA_INI_PROC).
    static void UPDATE_BEAN_PROC_FIN(const TPROC_WEB_BEAN& PROC_BEN_RES, TPROC_WEB_BEAN& PROC_BEAN_TO_SAVE,
                                     TCON_DB& CONDB);
    // The state of applying a run's data (carried in STATUS), DESCRIPCION_RES (cut) and the next
    // date to send, FECHA_PARAM_LAST, written also when empty.
    static void MODIFICAR__STATUS_PROC_EXEC_SCRIPT(TPROC_WEB_BEAN& PROC_BEAN, TCON_DB& CONDB);
    // The same without the date.
    static void MODIFICAR__STATUS_PROC_EXEC_SCRIPT_WITH_ERROR(TPROC_WEB_BEAN& PROC_BEAN, TCON_DB& CONDB);
    // Writes the applying state of process idProc, with the next date when given (the date kept
    // otherwise), and commits it, keeping the transaction open.
    static void WRITE_EXEC_STATUS(int idProc, int status, const QString& description,
                                  const std::optional<QString>& fechaLast, TCON_DB& CONDB);
    // Runs the writes of a row and commits them, keeping the transaction open. Two workstations
    // running one process write its row at the same moment: the one that conflicts rolls back
    // and writes again.
    static void COMMIT_WRITE(TCON_DB& CONDB, const std::function<void()>& write);

    static constexpr int kMaxDescripcion = 500;
};
