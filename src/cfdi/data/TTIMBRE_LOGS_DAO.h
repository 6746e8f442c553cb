#pragma once
#include "cfdi/records/TFCDI_BEAN.h"
#include <QString>
#include <memory>
#include <optional>

class TCON_DB;

// The stamping log (FAC_ELEC_LOGS_TIMB) on a connection of its own, CONN2, that commits every
// write at once: an attempt row stays whatever the caller's transaction does. One log serves
// one attempt: UPDATE_LOAD_LOG_TIMB closes its connection, and a later write fails.
class TTIMBRE_LOGS_DAO {
public:
    // A connection to the database of condb, with its parameter lines.
    explicit TTIMBRE_LOGS_DAO(const TCON_DB& condb);
    TTIMBRE_LOGS_DAO(const QString& NAME, const QString& PARAM1, const QString& PARAM2);
    ~TTIMBRE_LOGS_DAO();
    TTIMBRE_LOGS_DAO(const TTIMBRE_LOGS_DAO&) = delete;
    TTIMBRE_LOGS_DAO& operator=(const TTIMBRE_LOGS_DAO&) = delete;

    // The attempt row, STATUS as the record says (callers set -1) and STATUS_LOG 0.
    void INS_LOAD_LOG_TIMB(const TFCDI_BEAN& TIM_BEAN);
    // The outcome of the attempt ID_TRAN (DESC_RESULT, FEC_FIN, STATUS); closes the connection.
    void UPDATE_LOAD_LOG_TIMB(const TFCDI_BEAN& TIM_BEAN);
    // The outcome of the attempt ID_TRAN written in the caller's transaction, so that it holds
    // exactly when the caller's work does.
    static void CLOSE_ATTEMPT_ON(TCON_DB& CONN, int ID_TRAN, int STATUS);
    // Sets the attempt aside (STATUS_LOG 5): the note's document is built anew.
    void DEL_LOG_LAST_REM(int ID_TRAN);
    // The note's attempt with the highest ID_TRAN; none when the note has no attempt.
    std::optional<TFCDI_BEAN> FIND_LAST_NOT_REM_WITH_ERROR(const QString& VSERIE, int NOT_REM, int VTD);
    // The stamped CFDI of the attempt ID_TRAN, kept until the stamp is stored; empty when none.
    void SET_XML_TIMBRADO(int ID_TRAN, const QString& XML);
    QString GET_XML_TIMBRADO(int ID_TRAN);

private:
    template <typename Work>
    auto committed(const QString& failure, bool close, Work&& work);

    std::unique_ptr<TCON_DB> CONN2;
};
