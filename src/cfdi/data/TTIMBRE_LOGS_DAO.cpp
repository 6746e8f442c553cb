/*
 * Records stamping attempts, one row per ID_TRAN, apart from the caller's transaction. The
 * instance methods hand their statement to committed, which runs it on CONN2 in a transaction of
 * its own; the static CLOSE_ATTEMPT_ON works on the caller's connection instead. An attempt starts
 * with INS_LOAD_LOG_TIMB, may then store its stamped XML, and ends with UPDATE_LOAD_LOG_TIMB,
 * which must come last on an object because it closes CONN2.
 */
#include "cfdi/data/TTIMBRE_LOGS_DAO.h"
#include "core/base/TCON_DB.h"
#include "platform/base/AppError.h"
#include "platform/db/EngineErrors.h"

// Only the name and the first two parameter lines are taken from condb; value() gives an empty
// text for a line that is absent.
TTIMBRE_LOGS_DAO::TTIMBRE_LOGS_DAO(const TCON_DB& condb)
        : TTIMBRE_LOGS_DAO(condb.DB_->databaseName, condb.DB_->params.value(0), condb.DB_->params.value(1))
{
}

TTIMBRE_LOGS_DAO::TTIMBRE_LOGS_DAO(const QString& NAME, const QString& PARAM1, const QString& PARAM2)
        : CONN2(std::make_unique<TCON_DB>(NAME, PARAM1, PARAM2))
{
}

// Defined here because the unique_ptr needs the complete TCON_DB to delete it, and the header only
// declares that class.
TTIMBRE_LOGS_DAO::~TTIMBRE_LOGS_DAO() = default;

// Runs work on CONN2 and commits it (closing the connection when close is set); a failure is
// rolled back and raised as failure + the reason.
template <typename Work>
auto TTIMBRE_LOGS_DAO::committed(const QString& failure, bool close, Work&& work)
{
    // The return type is deduced from this body, so the template must stay above the methods that
    // call it.
    try {
        return inTransaction(*CONN2, close, [&] {
            // The query lives only inside this lambda, so work must return finished values and
            // nothing that still refers to q.
            db::Query q;
            CONN2->SET_PROPERTIES(q);
            return work(q);
        });
    } catch (const std::exception& e) {
        throw db::retold(e, failure);
    }
}

void TTIMBRE_LOGS_DAO::INS_LOAD_LOG_TIMB(const TFCDI_BEAN& TIM_BEAN)
{
    committed("Error INSERT LOG:", false, [&](db::Query& q) {
        // The caller supplies ID_TRAN. XML_TO_SEND goes into the XML column, which
        // FIND_LAST_NOT_REM_WITH_ERROR reads back into the record's XML.
        q.setSQL("INSERT INTO FAC_ELEC_LOGS_TIMB (ID_TRAN,TIPO_CFDI,SERIE_FOLIO_CFDI,FOLIO_CFDI,XML,FEC_INI,"
                 "FOLIO_REMISION,SERIE_FOLIO_REMISION,STATUS,STATUS_LOG,ID_MOTIVO_CANCEL) VALUES (:VID_TRAN,"
                 ":VTIPO_CFDI,:VSERIE_CFDI,:VFOLIO_CFDI,:VXML,:VFEC_INI,:VFOLIO_REM,:VSERIE_REM,:VSTATUS,0,:VMOTIVO)");
        q.bind("VID_TRAN", TIM_BEAN.ID_TRAN)
            .bind("VTIPO_CFDI", TIM_BEAN.TIPO_CFDI)
            .bind("VSERIE_CFDI", TIM_BEAN.SERIE_CFDI)
            .bind("VFOLIO_CFDI", TIM_BEAN.FOLIO_CFDI)
            .bind("VXML", TIM_BEAN.XML_TO_SEND)
            .bind("VFEC_INI", TIM_BEAN.FEC_INI)
            .bind("VFOLIO_REM", TIM_BEAN.FOLIO_REMISION)
            .bind("VSERIE_REM", TIM_BEAN.SERIE_REMISION)
            .bind("VSTATUS", TIM_BEAN.STATUS)
            .bind("VMOTIVO", TIM_BEAN.MOTIVO_CANCELACION);
        q.exec();
    });
}

void TTIMBRE_LOGS_DAO::UPDATE_LOAD_LOG_TIMB(const TFCDI_BEAN& TIM_BEAN)
{
    committed("Error INSERT LOG TIMBRE:", true, [&](db::Query& q) {
        // An ID_TRAN without a row changes nothing and raises no error; the same holds for the
        // other updates here.
        q.setSQL("UPDATE FAC_ELEC_LOGS_TIMB SET DESC_RESULT=:VDESC,FEC_FIN=:VFEC_FIN,STATUS=:VSTATUS "
                 "WHERE ID_TRAN=:VID_TRAN");
        q.bind("VDESC", TIM_BEAN.DESC_RESULTADO)
            .bind("VFEC_FIN", TIM_BEAN.FEC_FIN)
            .bind("VSTATUS", TIM_BEAN.STATUS)
            .bind("VID_TRAN", TIM_BEAN.ID_TRAN);
        q.exec();
    });
}

void TTIMBRE_LOGS_DAO::CLOSE_ATTEMPT_ON(TCON_DB& CONN, int ID_TRAN, int STATUS)
{
    db::Query q;
    CONN.SET_PROPERTIES(q);
    // FEC_FIN comes from the database clock here, while UPDATE_LOAD_LOG_TIMB takes it from the
    // record. DESC_RESULT keeps its earlier text. Until the caller's transaction ends, a write to
    // the same row through CONN2 would conflict with this one.
    q.setSQL("UPDATE FAC_ELEC_LOGS_TIMB SET FEC_FIN=CURRENT_TIMESTAMP,STATUS=:VSTATUS WHERE ID_TRAN=:VID_TRAN");
    q.bind("VSTATUS", STATUS).bind("VID_TRAN", ID_TRAN);
    q.exec();
}

void TTIMBRE_LOGS_DAO::DEL_LOG_LAST_REM(int ID_TRAN)
{
    committed("Error UPDATE LOG STATUS:", false, [&](db::Query& q) {
        // The row is marked, not deleted, so FIND_LAST_NOT_REM_WITH_ERROR can still return it and
        // its caller has to look at STATUS_LOG.
        q.setSQL("UPDATE FAC_ELEC_LOGS_TIMB SET STATUS_LOG=5 WHERE ID_TRAN=:VID_TRAN");
        q.bind("VID_TRAN", ID_TRAN);
        q.exec();
    });
}

std::optional<TFCDI_BEAN> TTIMBRE_LOGS_DAO::FIND_LAST_NOT_REM_WITH_ERROR(const QString& VSERIE, int NOT_REM, int VTD)
{
    return committed("Error SELECT LOG TIMBRE:", false, [&](db::Query& q) -> std::optional<TFCDI_BEAN> {
        // No condition on STATUS or STATUS_LOG: with attempts 7 and 9 for a note, 9 is returned
        // whether it failed or not, and the caller judges by the two status fields.
        q.setSQL("SELECT FIRST 1 TIPO_CFDI,SERIE_FOLIO_CFDI,FOLIO_CFDI,ID_TRAN,XML,FOLIO_REMISION,"
                 "SERIE_FOLIO_REMISION,STATUS,STATUS_LOG,DESC_RESULT FROM FAC_ELEC_LOGS_TIMB "
                 "WHERE SERIE_FOLIO_REMISION=:VSERIE AND FOLIO_REMISION=:VFOLIO AND TIPO_CFDI=:VTD "
                 "ORDER BY ID_TRAN DESC");
        q.bind("VSERIE", VSERIE).bind("VFOLIO", NOT_REM).bind("VTD", VTD);
        q.open();
        if (q.eof())
            return std::nullopt;
        TFCDI_BEAN bean;
        bean.TIPO_CFDI = q.field("TIPO_CFDI").asInt();
        bean.SERIE_CFDI = q.field("SERIE_FOLIO_CFDI").asString().trimmed();
        bean.FOLIO_CFDI = q.field("FOLIO_CFDI").asInt();
        bean.ID_TRAN = q.field("ID_TRAN").asInt();
        bean.XML = q.field("XML").asString();
        bean.FOLIO_REMISION = q.field("FOLIO_REMISION").asInt();
        bean.SERIE_REMISION = q.field("SERIE_FOLIO_REMISION").asString();
        bean.STATUS = q.field("STATUS").asInt();
        bean.STATUS_LOG = static_cast<qint16>(q.field("STATUS_LOG").asInt());
        bean.DESC_RESULTADO = q.field("DESC_RESULT").asString();
        return bean;
    });
}

void TTIMBRE_LOGS_DAO::SET_XML_TIMBRADO(int ID_TRAN, const QString& XML)
{
    committed("Error UPDATE LOG TIMBRE:", false, [&](db::Query& q) {
        q.setSQL("UPDATE FAC_ELEC_LOGS_TIMB SET XML_TIMBRADO=:VXML WHERE ID_TRAN=:VID_TRAN");
        q.bind("VXML", XML).bind("VID_TRAN", ID_TRAN);
        q.exec();
    });
}

QString TTIMBRE_LOGS_DAO::GET_XML_TIMBRADO(int ID_TRAN)
{
    return committed("Error SELECT LOG TIMBRE:", false, [&](db::Query& q) {
        q.setSQL("SELECT XML_TIMBRADO FROM FAC_ELEC_LOGS_TIMB WHERE ID_TRAN=:VID_TRAN");
        q.bind("VID_TRAN", ID_TRAN);
        q.open();
        // Empty text stands both for an unknown ID_TRAN and for an attempt whose stamped XML was
        // not stored.
        return q.eof() ? QString() : q.field("XML_TIMBRADO").asString();
    });
}
