/*
 * Checks how CFDI rows and stamping attempts are stored, using a fresh copy of the test database
 * for each test. Document rows are written through the fixture's connection and belong to the
 * caller's transaction, so a rollback removes them. Attempt rows and the error row of a failed
 * insert are committed on their own and outlive that rollback. To tell the two apart, the tests
 * write, roll back, and then read by database path instead of through the connection.
 */
#include "cfdi/data/TCFDI_DAO.h"
#include "cfdi/data/TTIMBRE_LOGS_DAO.h"
#include "core/base/TCON_DB.h"
#include "support/PrintTo.h"
#include "support/TestDb.h"
#include "support/TestErrors.h"
#include "support/TestSql.h"
#include <gtest/gtest.h>
#include <memory>

namespace {

// GoogleTest builds a new fixture object for each test, so a test starts without another's rows.
// The exact row counts asserted below depend on this.
class CfdiStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The copy has to exist before the connection opens on it. The path is kept because
        // committed() and one of the log's constructors take it.
        path = TestDb::freshCopy("cfdistore");
        conn = std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    }

    // An attempt as a provider client fills it before the call.
    static TFCDI_BEAN attempt(int idTran, const QString& serieRem, int folioRem, int status)
    {
        TFCDI_BEAN bean;
        bean.ID_TRAN = idTran;
        bean.TIPO_CFDI = 1;
        bean.SERIE_CFDI = "F";
        // The folio follows from the transaction, so a row read back shows which attempt wrote it:
        // transaction 12 gives folio 912, here and inside the XML.
        bean.FOLIO_CFDI = 900 + idTran;
        // The log's XML column is filled from this field; a search returns the same text in the
        // bean's XML field instead.
        bean.XML_TO_SEND = "<cfdi:Comprobante Folio=\"" + QString::number(900 + idTran) + "\"/>";
        bean.FEC_INI = QDateTime(QDate(2024, 5, 10), QTime(10, 0));
        bean.SERIE_REMISION = serieRem;
        bean.FOLIO_REMISION = folioRem;
        bean.STATUS = status;
        return bean;
    }

    // A stamped invoice made from note A-12.
    static TFCDI_BEAN stamp()
    {
        TFCDI_BEAN bean;
        bean.ID_TRAN = 41;
        bean.TIPO_CFDI = 1;
        bean.SERIE_CFDI = "F";
        bean.FOLIO_CFDI = 2001;
        // Both dates carry fractions of a second so that the cut can be seen: .123 here and
        // .456789 below are gone after the insert.
        bean.FECHA_VENTA = "2024-05-10T10:00:00.123";
        bean.FECHA_TIMBRADO = "2024-05-10T10:01:02.456789";
        bean.XML = "<cfdi:Comprobante Total=\"1160.00\">Ñandú</cfdi:Comprobante>";
        bean.SERIE_REMISION = "A";
        bean.FOLIO_REMISION = 12;
        bean.UUID = "6F2E8C1A-3B4D-4E5F-9A0B-1C2D3E4F5A6B";
        bean.TOTAL = 1160;
        // Differs from the 0 read back after the insert, which shows that a new row does not take
        // its status from the bean.
        bean.STATUS = 5;
        bean.FEC_INI = QDateTime(QDate(2024, 5, 10), QTime(10, 0));
        return bean;
    }

    // Takes the path and not conn, so the answer does not depend on what the fixture's open
    // transaction holds.
    QVariant committed(const QString& sql) const { return readCommitted(path, sql); }

    QString path;
    std::unique_ptr<TCON_DB> conn;
};

}  // namespace

TEST_F(CfdiStore, AnAttemptRowSurvivesTheCallersRollbackAndOneLogServesOneAttempt)
{
    TTIMBRE_LOGS_DAO log(*conn);
    // This row is written in the caller's transaction as a control. Its disappearance proves that
    // the rollback took effect, and so that the attempt row was committed separately.
    execSql(*conn, "INSERT INTO FAC_ELEC_DATOS (ID_TRAN, TIPO_CFDI) VALUES (1, 1)");
    TFCDI_BEAN bean = attempt(7, "A", 12, -1);
    bean.MOTIVO_CANCELACION = "02";
    log.INS_LOAD_LOG_TIMB(bean);
    TCON_DB::ROLLBACK(conn.get());

    EXPECT_EQ(committed("SELECT COUNT(*) FROM FAC_ELEC_DATOS").toInt(), 0);
    EXPECT_EQ(committed("SELECT STATUS FROM FAC_ELEC_LOGS_TIMB WHERE ID_TRAN=7").toInt(), -1);
    // The bean never sets STATUS_LOG; 0 is the mark of an attempt that has not been set aside,
    // against 5 once DEL_LOG_LAST_REM has run on it.
    EXPECT_EQ(committed("SELECT STATUS_LOG FROM FAC_ELEC_LOGS_TIMB WHERE ID_TRAN=7").toInt(), 0);
    EXPECT_EQ(committed("SELECT XML FROM FAC_ELEC_LOGS_TIMB WHERE ID_TRAN=7").toString(), bean.XML_TO_SEND);
    EXPECT_EQ(committed("SELECT ID_MOTIVO_CANCEL FROM FAC_ELEC_LOGS_TIMB WHERE ID_TRAN=7").toString(), "02");

    // Text is read day first, so 10/05/2024 is 10 May. The year-first form is refused with an
    // error that quotes the input.
    bean.SET_FEC_INI("10/05/2024 10:00:00");
    EXPECT_EQ(bean.FEC_INI, QDateTime(QDate(2024, 5, 10), QTime(10, 0)));
    EXPECT_EQ(errorOf([&] { bean.SET_FEC_INI("2024-05-10 10:00:00"); }),
              "'2024-05-10 10:00:00' no es una fecha y hora válida");
    bean.STATUS = 100;
    bean.DESC_RESULTADO = "<tfd:TimbreFiscalDigital UUID=\"X\"/>";
    // Given the word FECHAHORA and a connection, the call yields a valid date. The test can't know
    // that value beforehand, so it checks validity here and later compares the stored column with
    // the bean.
    bean.SET_FEC_FIN("FECHAHORA", *conn);
    EXPECT_TRUE(bean.FEC_FIN.isValid());
    // The same bean is used again, so ID_TRAN 7 leads back to the row inserted above and its
    // status goes from -1 to 100.
    log.UPDATE_LOAD_LOG_TIMB(bean);
    EXPECT_EQ(committed("SELECT STATUS FROM FAC_ELEC_LOGS_TIMB WHERE ID_TRAN=7").toInt(), 100);
    EXPECT_EQ(committed("SELECT DESC_RESULT FROM FAC_ELEC_LOGS_TIMB WHERE ID_TRAN=7").toString(), bean.DESC_RESULTADO);
    EXPECT_EQ(committed("SELECT FEC_FIN FROM FAC_ELEC_LOGS_TIMB WHERE ID_TRAN=7").toDateTime(), bean.FEC_FIN);

    // The update closed the log's connection: a further write is refused, and nothing is written.
    EXPECT_TRUE(errorOf([&] { log.INS_LOAD_LOG_TIMB(attempt(8, "A", 12, -1)); }).startsWith("Error INSERT LOG:"));
    // The prefix speaks of an update because DEL_LOG_LAST_REM marks a row and does not delete it.
    EXPECT_TRUE(errorOf([&] { log.DEL_LOG_LAST_REM(7); }).startsWith("Error UPDATE LOG STATUS:"));
    EXPECT_EQ(committed("SELECT COUNT(*) FROM FAC_ELEC_LOGS_TIMB").toInt(), 1);
}

TEST_F(CfdiStore, TheLastAttemptOfANoteIsTheOneWithTheHighestTransaction)
{
    TTIMBRE_LOGS_DAO log(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    // Finding nothing gives an empty optional, not an error.
    EXPECT_FALSE(log.FIND_LAST_NOT_REM_WITH_ERROR("A", 12, 1));
    // Transaction 12 goes in before 10 so that insertion order and transaction order disagree:
    // picking the newest row would return 10. The rows with 14 and 15 are higher still, and would
    // win if the folio or the series were not compared.
    log.INS_LOAD_LOG_TIMB(attempt(12, "A", 12, -1));
    log.INS_LOAD_LOG_TIMB(attempt(10, "A", 12, 0));
    log.INS_LOAD_LOG_TIMB(attempt(14, "A", 13, 100));  // another note
    log.INS_LOAD_LOG_TIMB(attempt(15, "B", 12, 100));  // another series

    std::optional<TFCDI_BEAN> last = log.FIND_LAST_NOT_REM_WITH_ERROR("A", 12, 1);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->ID_TRAN, 12);
    EXPECT_EQ(last->STATUS, -1);
    EXPECT_EQ(last->STATUS_LOG, 0);
    EXPECT_EQ(last->SERIE_CFDI, "F");
    EXPECT_EQ(last->FOLIO_CFDI, 912);
    EXPECT_EQ(last->XML, "<cfdi:Comprobante Folio=\"912\"/>");
    EXPECT_EQ(last->FOLIO_REMISION, 12);
    EXPECT_EQ(last->SERIE_REMISION, "A");
    // The last argument is the kind. The attempts are stored with TIPO_CFDI 1, so asking for 3
    // finds nothing.
    EXPECT_FALSE(log.FIND_LAST_NOT_REM_WITH_ERROR("A", 12, 3));

    // Setting it aside keeps the row, marked superseded.
    log.DEL_LOG_LAST_REM(12);
    // A superseded attempt is still returned by the search, so a caller has to look at STATUS_LOG
    // before relying on the result.
    EXPECT_EQ(log.FIND_LAST_NOT_REM_WITH_ERROR("A", 12, 1)->STATUS_LOG, 5);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM FAC_ELEC_LOGS_TIMB").toInt(), 4);
}

TEST_F(CfdiStore, AStoredCfdiIsActiveWithItsDatesCutAndIsFoundThreeWays)
{
    TFCDI_BEAN bean = stamp();
    // The insert takes the bean by reference and shortens its dates in place, so the caller's copy
    // matches the stored row afterwards.
    TCFDI_DAO::INS_TIMBRE_CFDI(bean, *conn);
    EXPECT_EQ(bean.FECHA_VENTA, "2024-05-10T10:00:00");
    EXPECT_EQ(bean.FECHA_TIMBRADO, "2024-05-10T10:01:02");

    std::optional<TFCDI_BEAN> byNote = TCFDI_DAO::GET_FAC_CFDI(1, "A", "12", TCFDI_DAO::BY_NOTE, *conn);
    ASSERT_TRUE(byNote);
    EXPECT_EQ(byNote->STATUS, 0);
    EXPECT_EQ(byNote->FECHA_VENTA, "2024-05-10T10:00:00");
    EXPECT_EQ(byNote->FECHA_TIMBRADO, "2024-05-10T10:01:02");
    EXPECT_EQ(byNote->ID_TRAN, 41);
    EXPECT_EQ(byNote->TIPO_CFDI, 1);
    EXPECT_EQ(byNote->SERIE_CFDI, "F");
    EXPECT_EQ(byNote->FOLIO_CFDI, 2001);
    EXPECT_EQ(byNote->XML, bean.XML);
    EXPECT_EQ(byNote->UUID, bean.UUID);
    EXPECT_EQ(byNote->SERIE_REMISION, "A");
    EXPECT_EQ(byNote->FOLIO_REMISION, 12);

    // The third argument holds a folio or a UUID, depending on the selector. For a UUID the series
    // is left empty, and blanks around the text do not prevent the match.
    std::optional<TFCDI_BEAN> byUuid =
        TCFDI_DAO::GET_FAC_CFDI(1, "", "  " + bean.UUID + " ", TCFDI_DAO::BY_UUID, *conn);
    ASSERT_TRUE(byUuid);
    EXPECT_EQ(byUuid->FOLIO_CFDI, 2001);
    // This search uses the invoice's own number, F-2001, and not the note A-12 it was made from.
    std::optional<TFCDI_BEAN> byNumber = TCFDI_DAO::GET_DATOS_TIMBRADO("F", 2001, 1, *conn);
    ASSERT_TRUE(byNumber);
    EXPECT_EQ(byNumber->UUID, bean.UUID);

    // A credit note's row reads back with its own kind.
    TFCDI_BEAN note = stamp();
    // The second row keeps transaction 41 and number F-2001, which the table accepts. The kind,
    // UUID and note folio differ, so the lookups can tell the rows apart.
    note.TIPO_CFDI = 3;
    note.UUID = "NC-1";
    note.FOLIO_REMISION = 30;
    TCFDI_DAO::INS_TIMBRE_CFDI(note, *conn);
    EXPECT_EQ(TCFDI_DAO::GET_FAC_CFDI(3, "", "NC-1", TCFDI_DAO::BY_UUID, *conn)->TIPO_CFDI, 3);
    EXPECT_EQ(TCFDI_DAO::GET_FAC_CFDI(1, "", "NC-1", TCFDI_DAO::BY_UUID, *conn), std::nullopt);

    EXPECT_FALSE(TCFDI_DAO::GET_FAC_CFDI(1, "A", "13", TCFDI_DAO::BY_NOTE, *conn));
    EXPECT_FALSE(TCFDI_DAO::GET_FAC_CFDI(3, "A", "12", TCFDI_DAO::BY_NOTE, *conn));
    EXPECT_FALSE(TCFDI_DAO::GET_DATOS_TIMBRADO("F", 2002, 1, *conn));
    EXPECT_EQ(errorOf([&] { TCFDI_DAO::GET_FAC_CFDI(2, "A", "12", TCFDI_DAO::BY_NOTE, *conn); }),
              "Error CONSULTAR CFDI:12Error msg: DOCUEMNTO NO VALIDO TCFDI_DAO.GET_FAC_CFDI ");
    // The selector 3 is invalid too, yet the error is about the kind: the kind is checked first.
    // With kind 1, as in the next call, the selector's own error comes through.
    EXPECT_EQ(errorOf([&] { TCFDI_DAO::GET_FAC_CFDI(50, "A", "12", 3, *conn); }),
              "Error CONSULTAR CFDI:12Error msg: DOCUEMNTO NO VALIDO TCFDI_DAO.GET_FAC_CFDI ");
    EXPECT_EQ(errorOf([&] { TCFDI_DAO::GET_FAC_CFDI(1, "A", "12", 3, *conn); }),
              "Error CONSULTAR CFDI:12Error EN SELECCIONAR CFDI NO EXISTEN CONDICIONES ");

    // Nothing is committed: the caller's rollback takes the row away.
    TCON_DB::ROLLBACK(conn.get());
    EXPECT_FALSE(TCFDI_DAO::GET_FAC_CFDI(1, "A", "12", TCFDI_DAO::BY_NOTE, *conn));
}

TEST_F(CfdiStore, StatusChangesAndTheCancellationAcknowledgement)
{
    TFCDI_BEAN bean = stamp();
    TCFDI_DAO::INS_TIMBRE_CFDI(bean, *conn);
    // The first argument is the status to store, 1 here and 0 in the reactivation below. It is not
    // the kind, although GET_FAC_CFDI has the kind in that place.
    TCFDI_DAO::CANCEL_CFDI(1, "", " " + bean.UUID, "CLIENTE LO PIDIO", TCFDI_DAO::BY_UUID, 1, *conn);
    EXPECT_EQ(TCFDI_DAO::GET_FAC_CFDI(1, "A", "12", TCFDI_DAO::BY_NOTE, *conn)->STATUS, 1);
    TCFDI_DAO::CANCEL_CFDI(0, "A", "12", "SE REACTIVA FOLIO", TCFDI_DAO::BY_NOTE, 1, *conn);
    EXPECT_EQ(TCFDI_DAO::GET_FAC_CFDI(1, "A", "12", TCFDI_DAO::BY_NOTE, *conn)->STATUS, 0);
    // Selector 0 matches no condition, so the call fails before changing the row: the query below
    // still finds status 0 and the earlier reason, not 5 and X.
    EXPECT_EQ(errorOf([&] { TCFDI_DAO::CANCEL_CFDI(5, "A", "12", "X", 0, 1, *conn); }),
              "Error CAMBIAR STATUS A INACTIVO CFDI:12Error EN PROCESO DE ACTUALIZACION BORRARO NO EXISTEN "
              "CONDICIONES ");
    db::Query q;
    // The query runs on conn because the changes are not committed yet; committed() is no use
    // here.
    conn->SET_PROPERTIES(q);
    q.setSQL("SELECT STATUS, LOG_CANCELACION FROM FAC_ELEC_DATOS");
    q.open();
    EXPECT_EQ(q.field("STATUS").asInt(), 0);
    // The later reason replaces the earlier one; the column keeps no history.
    EXPECT_EQ(q.field("LOG_CANCELACION").asString(), "SE REACTIVA FOLIO");

    // Without an acknowledgement the result is empty text, not an error, although the invoice with
    // folio 2001 exists.
    EXPECT_EQ(TCFDI_DAO::GET_ACUSE_CANCELACION(2001, 50, "A", *conn), "");
    TFCDI_BEAN ack;
    ack.ID_TRAN = 42;
    ack.TIPO_CFDI = 50;
    ack.FOLIO_CFDI = 3;
    // The acknowledgement is found by the folio it applies to, 2001, and not by its own folio 3.
    ack.FOLIO_APLICADO_CFDI = 2001;
    ack.SERIE_FOLIO_APLICADO_CFDI = "A";
    ack.SERIE_REMISION = "A";
    ack.XML = "<Acuse/>";
    TCFDI_DAO::INS_TIMBRE_CFDI(ack, *conn);
    EXPECT_EQ(TCFDI_DAO::GET_ACUSE_CANCELACION(2001, 50, "A", *conn), "<Acuse/>");
}

TEST_F(CfdiStore, AFailedStoreLeavesAnErrorRowThatOutlivesTheCallersRollback)
{
    TFCDI_BEAN bean = stamp();
    // These 25 characters are more than the column admits, so the engine itself refuses the
    // insert.
    bean.SERIE_REMISION = "UNA SERIE DEMASIADO LARGA";
    const QString error = errorOf([&] { TCFDI_DAO::INS_TIMBRE_CFDI(bean, *conn); });
    EXPECT_TRUE(error.startsWith("Error INS_TIMBRE:")) << error.toStdString();
    TCON_DB::ROLLBACK(conn.get());

    EXPECT_EQ(committed("SELECT COUNT(*) FROM LOGS_ERRORS WHERE MODULO='CFDDAO'").toInt(), 1);
    const QString text = committed("SELECT ERROR_DESC FROM LOGS_ERRORS WHERE MODULO='CFDDAO'").toString();
    // The tail comes from the bean's ID_TRAN and FOLIO_REMISION, which lets a maintainer trace the
    // row to its document.
    EXPECT_TRUE(text.endsWith("|TRANS:41|FOL REM:12|")) << text.toStdString();
    // The user reads the failure in Spanish; the error row keeps the engine's words.
    EXPECT_EQ(error, "Error INS_TIMBRE:UN TEXTO ES MAS LARGO DE LO QUE ADMITE SU CAMPO");
    EXPECT_TRUE(text.contains("string right truncation")) << text.toStdString();
    // The error row is dated with the bean's FEC_INI, not with the time of the failure.
    EXPECT_EQ(committed("SELECT FECHA_ERROR FROM LOGS_ERRORS WHERE MODULO='CFDDAO'").toDateTime(), bean.FEC_INI);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM FAC_ELEC_DATOS").toInt(), 0);
}
