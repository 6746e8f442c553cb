/*
 * Provokes failures in several rules classes and in the connection itself, and checks the two
 * texts that come out of each: the Spanish one the user sees and the engine's words kept for the
 * error log. One table drives the test: each case may install a trigger named FALLA that makes the
 * engine fail, then runs its work through raised, when the class throws, or returned, when it
 * answers with a text. The cases share one database and run in order, so each must leave tickets
 * 1234 and 1235 usable for those after it.
 */
#include "TicketShop.h"
#include "core/base/TCON_DB.h"
#include "core/records/TDATA_GEN.h"
#include "finance/rules/JournalCapture.h"
#include "finance/rules/PaymentReception.h"
#include "inventory/rules/WorkOrderMaterial.h"
#include "platform/db/DbError.h"
#include "platform/db/EngineErrors.h"
#include "sales/data/DocumentCancellation.h"
#include "sales/rules/CashCutGeneration.h"
#include "sales/rules/TVENTAD.h"
#include "sales/rules/TicketCancellation.h"
#include "support/PrintTo.h"
#include "support/TestServer.h"
#include <gtest/gtest.h>

namespace {

// Ticket 1234 sold in cash at CAJA1 and ticket 1235 on credit to customer 2, both at ALM1.
const QList<shop::Line> kLines{{"ARROZ", 1, 1160, 1000, 160, 16}, {"AGUA", 1, 74.5, 74.5, 0, 0}};

// What a user reads of a failure, and the words kept apart from it for the error log.
struct Told {
    QString shown, apart;
};

class FailuresInSpanishTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tickets are stored before a case creates its trigger, so the triggers meet only the
        // work under test.
        path = TestDb::freshCopy("palabras_motor");
        shop::prepare(path);
        shop::ticket(path, 1234, 0, kLines);
        shop::ticket(path, 1235, 1, kLines);
    }

    std::unique_ptr<TCON_DB> connection() const
    {
        return std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    }

    // How a screen tells a failure the work raises: the text it shows and what it logs apart.
    static Told raised(const std::function<void()>& work)
    {
        try {
            work();
        } catch (const std::exception& e) {
            return {db::describeError(e), db::wordsLeftOut(e)};
        }
        // Reached when nothing was thrown. The text matches no expected message, so a failure that
        // did not happen shows up as a mismatch.
        return {"(sin falla)", QString()};
    }

    // A text a rules class gives back for the screen to show, and what went to the error log
    // meanwhile: the rows the class wrote itself and the words of the failures it told.
    Told returned(const std::function<QString()> work) const
    {
        // Counts the rows already there, so that those written by earlier cases can be skipped
        // afterwards.
        const int logged = readCommitted(path, "SELECT COUNT(*) FROM LOGS_ERRORS").toInt();
        QStringList told;
        // The hook collects into told, a local of this call, so it is taken off as soon as the
        // work has answered. Each entry starts with the name of the class that told the failure.
        db::setFailureLog(
            [&](const std::exception& e, const QString& teller) { told << teller + ": " + db::wordsLeftOut(e); });
        const QString shown = work();
        db::setFailureLog({});
        QStringList apart;
        // Opened after the work has finished, so its transaction sees the rows the work committed.
        TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        db::Query q;
        conn.SET_PROPERTIES(q);
        q.setSQL("SELECT ERROR_DESC FROM LOGS_ERRORS ORDER BY ID_ERROR");
        for (q.open(); !q.eof(); q.next())
            apart << q.field(0).asString();
        TCON_DB::COMMIT(&conn, true);
        // In ID_ERROR order the first rows are the old ones; mid drops them and keeps what this
        // work added, followed by the words caught by the hook.
        return {shown, (apart.mid(logged) + told).join('\n')};
    }

    TicketCancellation cancellation() const
    {
        // The clock is fixed at one minute after the sale, so the result does not depend on when
        // the test runs.
        return TicketCancellation({path, {TestDb::USER_LINE, TestDb::PASSWORD_LINE}},
                                  [](TCON_DB&) { return shop::kSold.addSecs(60); });
    }
    static TicketCancellation::Request ticket1234()
    {
        TicketCancellation::Request r;
        r.folio = 1234;
        r.reason = "CLIENTE SE ARREPINTIO";
        r.login = "CAJERO";
        r.userId = 7;
        r.warehouse = "ALM1";
        return r;
    }

    // Takes connect as a parameter so that a case can decide what connection the payment is saved
    // on, even one that is already cut.
    PaymentReception reception(const PaymentReception::Connect& connect) const
    {
        PaymentReception::Session session{1, "ALM1", "CAJERO", "S", {{"CN", "CAJA1"}, {"TRECPAG", "N"}}};
        return PaymentReception(connect, session, [](const PaymentReception::Document&) {});
    }
    // A payment of 10.00 on ticket 1235, on a connection from connect.
    void payTicket1235(const PaymentReception::Connect& connect) const
    {
        PaymentReception r = reception(connect);
        auto conn = connection();
        // The payment needs the document as the reception lists it, so it is first read on a
        // separate connection, and that transaction is ended before saving.
        const TListMapString owed = r.documents(*conn, 2, "N");
        TCON_DB::COMMIT(conn.get(), true);
        // On a mismatch ASSERT leaves only this function, without throwing, and raised then
        // reports that nothing failed.
        ASSERT_EQ(owed.size(), 1);
        PaymentReception::Payment p;
        p.document = owed.first();
        p.date = QDate(2024, 5, 11);
        p.amount = 10;
        r.save(p, {});
    }

    QString path;
};

}  // namespace

// A failure the engine reports on its way through a rules class reaches the user in the system's
// Spanish words, after the class's own; the engine's words are kept apart, for the error log.
TEST_F(FailuresInSpanishTest, RulesTellEngineFailuresInSpanishAndKeepTheEngineWordsForTheLog)
{
    // The whole table is skipped without a server, including the cases that use just the local
    // file.
    if (!TestServer::installed())
        GTEST_SKIP() << "sin servidor Firebird";
    TestServer server;
    const QString missing = TestDb::runDir() + "/NO_EXISTE.FDB";
    const QString serverDown = server.remoteName("/srv/EMPRESA.FDB");
    const struct {
        // Only a label for the trace of a failing case, not a file path.
        const char* path;
        QString trigger;  // what makes the engine fail
        std::function<Told()> meet;
        QString shown;
        QString engine;  // words of the engine's own, kept apart
    } cases[] = {
        {"JournalCapture: una columna obligatoria vacia",
         "CREATE TRIGGER FALLA FOR POLIZA BEFORE INSERT AS BEGIN NEW.FECHAMOV = NULL; END",
         [&] {
             // The trigger empties a required column just before the insert, so the engine refuses
             // the row with a validation error.
             return raised([&] {
                 auto conn = connection();
                 JournalCapture(1, *conn).open("", QDateTime::currentDateTime());
             });
         },
         "Error BUSCAR: EL CAMPO FECHAMOV ES OBLIGATORIO", "validation error"},
        {"CashCutGeneration: una excepcion de la base",
         "CREATE TRIGGER FALLA FOR CORTE_CAJA BEFORE INSERT AS BEGIN EXCEPTION E_INVENTARIO 'CORTE RECHAZADO'; END",
         [&] {
             // The trigger's own message is what the user should read; the engine's note of where
             // it was raised belongs in the log.
             return raised([&] {
                 auto work = connection();
                 auto generation = connection();
                 CashCutGeneration(*work, 1, "ALM1").generate("CAJA1", *generation, {});
             });
         },
         "ERROR INESPERADO:CORTE RECHAZADO", "At trigger 'FALLA'"},
        {"PaymentReception: un texto demasiado largo",
         "CREATE TRIGGER FALLA FOR PAGOS BEFORE INSERT AS BEGIN NEW.REFERENCIA = LPAD('', 500, 'X'); END",
         [&] { return raised([&] { payTicket1235([&] { return connection(); }); }); },
         "ERROR INESPERADO : UN TEXTO ES MAS LARGO DE LO QUE ADMITE SU CAMPO", "string right truncation"},
        {"PaymentReception: la conexion se pierde", QString(),
         [&] {
             return raised([&] {
                 payTicket1235([&] {
                     auto conn = connection();
                     execSql(*conn, "SELECT 1 FROM RDB$DATABASE");
                     // Deleting a row of MON$ATTACHMENTS makes Firebird close that attachment. The
                     // deleting connection spares itself, so the one returned below is already
                     // dead when the payment is saved on it.
                     execCommitted(path, "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
                     return conn;
                 });
             });
         },
         "ERROR INESPERADO : " + db::kEngineEnded, "connection shutdown"},
        {"TicketCancellation: una excepcion de la base",
         "CREATE TRIGGER FALLA FOR VENTA BEFORE UPDATE AS BEGIN EXCEPTION E_INVENTARIO 'TICKET RETENIDO'; END",
         [&] { return raised([&] { cancellation().cancel(ticket1234(), [](const QString&) { return true; }); }); },
         "ERROR: " + DocumentCancellation::kTicketNotCancelled + "TICKET RETENIDO", "At trigger 'FALLA'"},
        {"TicketCancellation: otra estacion retiene el ticket", QString(),
         [&] {
             // Holds an uncommitted change on the ticket, so the cancellation meets a row locked
             // by another transaction. No trigger is needed.
             auto holder = connection();
             execSql(*holder, "UPDATE VENTA SET OBSERV = 'EN CAJA 2' WHERE FOLIO = 1234");
             const Told told =
                 raised([&] { cancellation().cancel(ticket1234(), [](const QString&) { return true; }); });
             // Frees the row; later cases cancel the same ticket.
             TCON_DB::ROLLBACK(holder.get());
             return told;
         },
         TicketCancellation::kBusy, "update conflicts with concurrent update"},
        {"TVENTAD: una cancelacion que la base rechaza",
         "CREATE TRIGGER FALLA FOR VENTA BEFORE UPDATE AS BEGIN NEW.OBSERV = LPAD('', 500, 'X'); END",
         [&] {
             // CANCELAR_TICKET answers with the text instead of throwing, so the engine's words
             // are looked for in what was logged.
             return returned([&] {
                 TDATA_GEN request;
                 request.VCIA = 1;
                 request.FOL = 1234;
                 request.ALM = "ALM1";
                 request.FECHA = "11/05/2024";
                 request.STATUS = 7;
                 request.DESC_STATUS = "CANCELACION TICKET";
                 auto conn = connection();
                 const QString answer = TVENTAD::CANCELAR_TICKET(request, *conn);
                 // Ends the transaction of the refused cancellation without storing anything,
                 // which leaves ticket 1234 open for the last case.
                 TCON_DB::ROLLBACK(conn.get());
                 return answer;
             });
         },
         DocumentCancellation::kTicketNotCancelled + "UN TEXTO ES MAS LARGO DE LO QUE ADMITE SU CAMPO",
         "DocumentCancellation: arithmetic exception"},
        {"WorkOrderMaterial: una asignacion que la base rechaza",
         "CREATE TRIGGER FALLA FOR OT_MATERIAL BEFORE INSERT AS BEGIN EXCEPTION E_INVENTARIO 'ORDEN RETENIDA'; END",
         [&] {
             return returned([&] {
                 const WorkOrderMaterial material({path, TestDb::USER_LINE, TestDb::PASSWORD_LINE, "ALM1", 7});
                 return material.assign(1, 1, {"ARROZ", "ARROZ", 1, 1}, "2", shop::kSold);
             });
         },
         "error:ORDEN RETENIDA", "WorkOrderMaterial: exception"},
        {"TCON_DB: una base de datos que no existe", QString(),
         [&] { return raised([&] { TCON_DB conn(missing, TestDb::USER_LINE, TestDb::PASSWORD_LINE); }); },
         "ERROR AL CONECTARSE A:" + missing + " /ERROR AL CONECTAR A LA BD: " + missing
             + " e:NO EXISTE O NO SE PUEDE ABRIR EL ARCHIVO DE LA BASE DE DATOS",
         "I/O error"},
        {"TCON_DB: un servidor que no responde", QString(),
         [&] {
             // From here on the server is gone. The case after this one still works because it
             // opens the database by its local path.
             server.stop();
             return raised([&] { TCON_DB conn(serverDown, TestDb::USER_LINE, TestDb::PASSWORD_LINE); });
         },
         db::noServer(db::Database::serverOf(serverDown)), "network request"},
        // Last: the cancellation is stored, only its costs fail.
        {"TicketCancellation: las capas del aviso de costos",
         "CREATE TRIGGER FALLA FOR DET_INV_PEPS BEFORE INSERT OR UPDATE AS BEGIN EXCEPTION E_INVENTARIO 'CAPA "
         "RECHAZADA'; END",
         [&] {
             // The cancellation succeeds and returns several lines: that it was done, then a
             // warning that the cost layers failed. Nothing is thrown, and after this ticket 1234
             // is cancelled for good.
             return returned(
                 [&] { return cancellation().cancel(ticket1234(), [](const QString&) { return true; }).join('\n'); });
         },
         TicketCancellation::kDone + "\n" + TicketCancellation::kLayersFailed
             + "EN EL INV PEPS EXISTIO UN PROBLEMA: CAPA RECHAZADA. LA CANCELACION DEL TICKET SERIE 0 FOLIO 1234 "
               "QUEDO GUARDADA; SUS COSTOS SE APLICARAN DESPUES",
         "At trigger 'FALLA'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Cases with an empty trigger bring about the failure themselves.
        if (!c.trigger.isEmpty())
            execCommitted(path, c.trigger);
        const Told told = c.meet();
        // All triggers share one name, so this one must go before the next case creates its own.
        // It is dropped before the checks, and those are EXPECTs, so a mismatch does not stop the
        // table.
        if (!c.trigger.isEmpty())
            execCommitted(path, "DROP TRIGGER FALLA");
        EXPECT_EQ(told.shown, c.shown);
        // Only a fragment is looked for, since the engine adds details of its own around it.
        EXPECT_TRUE(told.apart.contains(c.engine)) << told.apart.toStdString();
    }
}
