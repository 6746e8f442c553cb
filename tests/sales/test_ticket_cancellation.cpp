/*
 * Exercises the cancelling of a sold ticket from the request to what the database and the mail
 * server hold afterwards. Fixture tests work on a fresh database copy holding ticket 1234, run the
 * cancellation with a clock set by the test, and then read the stored rows over a connection of
 * their own. A process-wide hook that runs just before the stock layers' commit lets a test fail
 * or kill the work between the two commits, and the recovery pass then posts what was left on
 * record. The last test runs the same cancellation in child processes against a real server,
 * released together by a start file.
 */
#include "Mime.h"
#include "SmtpSink.h"
#include "TicketShop.h"
#include "core/base/TENCRYP_DECRYPT.h"
#include "core/records/TDATA_GEN.h"
#include "inventory/rules/PendingLayers.h"
#include "platform/db/DbError.h"
#include "sales/data/SaleHeaderSetters.h"
#include "sales/rules/TVENTAD.h"
#include "sales/rules/TicketCancellation.h"
#include "support/PrintTo.h"
#include "support/TestChild.h"
#include "support/TestErrors.h"
#include "support/TestServer.h"
#include "sync/HeldSale.h"
#include "sync/rules/TNOTIFIC.h"
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// User and password serve both sides: the sink is built with them and mailTo stores them in the
// mail profile, so they have to stay the same pair.
const QString kUser = "avisos@empresa.mx";
const QString kPassword = "secreto";
// The outer blanks are deliberate. The mail body is expected to read "MOTIVO:CLIENTE SE
// ARREPINTIO", which shows that the cancellation trims the reason; the query on NOTIFICATION trims
// for itself and could not show it.
const QString kReason = "  CLIENTE SE ARREPINTIO  ";

// Ticket 1234 of 1,234.50 sold 10/05/2024 10:00 in cash at ALM1.
const QList<shop::Line> kLines{{"ARROZ", 1, 1160, 1000, 160, 16}, {"AGUA", 1, 74.5, 74.5, 0, 0}};

// Several tests rest on these fixed values: the login is the suffix of the per-user parameters
// (CODIGO_CANCELACION_USER_CAJERO), user 7 comes back in the notification's ID_USER, and nomSys in
// the mail's subject. An empty code is accepted as long as no cancellation code is configured.
TicketCancellation::Request request(int folio, const QString& reason = kReason, const QString& code = {})
{
    TicketCancellation::Request r;
    r.folio = folio;
    r.reason = reason;
    r.code = code;
    r.login = "CAJERO";
    r.userId = 7;
    r.warehouse = "ALM1";
    r.nomSys = "TIENDA CENTRO";
    return r;
}

// One cancellation, or its refusal; on the workstation's own database (arguments: database,
// folio, "matar" to die between the cancellation's commit and its layers', start file).
const ChildScenarioRegistration cancelScenario("cancelar-ticket", [](const QStringList& args) {
    // The hook is set in the child process alone. SIGKILL can't be caught and runs no destructors,
    // so nothing gets the chance to tidy up after the first commit.
    if (args.value(2) == "matar")
        TINV_PEPS::beforePendingCommit = [] { std::raise(SIGKILL); };
    TicketCancellation cancellation({args.value(0), {TestDb::USER_LINE, TestDb::PASSWORD_LINE}});
    // Connection data is ready before the child reports itself, and the attempt waits for the
    // start file, so that several children can be let go at the same moment rather than one after
    // another as they start.
    childReady();
    while (!QFile::exists(args.value(3)))
        QThread::msleep(2);
    QString out;
    try {
        out = cancellation.cancel(request(args.value(1).toInt()), [](const QString&) { return true; }).join("|");
    } catch (const std::exception& e) {
        // A refusal is printed as text just like a success and the exit code stays 0, so the
        // parent has to tell them apart by the output.
        out = errorText(e);
    }
    std::printf("%s\n", qPrintable(out));
    // Output to a pipe is buffered; the flush makes sure the answer is there for the parent to
    // read once the child ends.
    std::fflush(stdout);
    return 0;
});

// Holds the database path and the helpers to configure, attempt and check a cancellation. The
// notices slot and the layer hook are process-wide, unlike the database copy, so they are set and
// cleared around each test.
class TicketCancellationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = TestDb::freshCopy("ticket_cancel");
        shop::prepare(path);
        shop::ticket(path, 1234, 0, kLines);
        SaleNoticesSlot::set(std::make_unique<NotificationNotices>());
    }
    // Runs even when a failed ASSERT leaves the test early, so a hook that still throws can't leak
    // into the next test.
    void TearDown() override
    {
        SaleNoticesSlot::set(nullptr);
        TINV_PEPS::beforePendingCommit = nullptr;
    }

    // Stores one parameter, replacing the value if the key and module already exist; a test can
    // therefore call it again to change a setting halfway. It commits at once because the
    // cancellation reads over another connection.
    void param(const QString& key, const QString& value, const QString& module = TicketCancellation::kClassName)
    {
        TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        execSql(conn,
                "UPDATE OR INSERT INTO PARAMS_SYSTEM (ID_PARAM,MODULO,VALOR) VALUES (:K,:M,:V) "
                "MATCHING (ID_PARAM,MODULO)",
                {{"K", key}, {"M", module}, {"V", value}});
        TCON_DB::COMMIT(&conn, true);
    }
    // Points the mail profile at a sink on this machine. The password is stored encrypted, as the
    // profile expects it, and a second call redirects later mails to another port. The
    // NOTIFICATION row doesn't depend on this: a test that never calls mailTo still finds one.
    void mailTo(quint16 port)
    {
        const QString profile = "TMAILAVISOSNOTIFI";
        param("SmtpServerName", "127.0.0.1", profile);
        param("SmtpServerPort", QString::number(port), profile);
        param("SmtpServerUser", kUser, profile);
        param("SmtpServerPassword", TENCRYP_DECRYPT::Cifrar(kPassword, CLAVE_CIFRADO), profile);
        param("UserEmail", kUser, profile);
        param("ToMail", "gerente@empresa.mx", profile);
        param("SmtpPermitirSinTLS", "true", profile);
        param("CANCEL_TICKET", "true", "NOTIFICATION");
    }
    QVariant value(const QString& sql) const { return readCommitted(path, sql); }

    // Replaces the server's clock with a fixed moment, so minute limits and late cancellations are
    // tested without waiting.
    TicketCancellation at(const QDateTime& now) const
    {
        return TicketCancellation({path, {TestDb::USER_LINE, TestDb::PASSWORD_LINE}}, [now](TCON_DB&) { return now; });
    }
    // What a confirmed attempt shows, or the message it raises.
    QString confirmed(const QDateTime& now, int folio) const
    {
        try {
            return at(now).cancel(request(folio), [](const QString&) { return true; }).join("|");
        } catch (const std::exception& e) {
            return errorText(e);
        }
    }
    // The attempt's answer: its refusal, or "?" + the question when it reached the confirmation.
    QString attempt(const QDateTime& now, const TicketCancellation::Request& r) const
    {
        // Declines the question, so an attempt can be repeated on the same ticket without
        // cancelling it. The leading "?" tells an attempt that got through the rules from one that
        // was refused: a refusal arrives as an exception and returns its bare message.
        QString asked;
        try {
            at(now).cancel(r, [&](const QString& question) {
                asked = question;
                return false;
            });
        } catch (const std::exception& e) {
            return errorText(e);
        }
        return "?" + asked;
    }
    // Compares the ledger and the layers with the stock, not with a fixed figure. All three could
    // agree on a wrong quantity, which is why tests that expect the goods back also compare the
    // stock with kOpening.
    void expectStockAgrees(const QString& alm = "ALM1") const
    {
        for (const QString& product : shop::kProducts) {
            const shop::Ways w = shop::ways(path, product, alm);
            EXPECT_DOUBLE_EQ(w.ledger, w.stock) << product.toStdString();
            EXPECT_DOUBLE_EQ(w.layers, w.stock) << product.toStdString();
        }
    }

    QString path;
};

// Takes the first part of a multipart message, or the content itself when the message has no
// parts, and drops the line breaks around it.
QString bodyOf(const SmtpSession& session)
{
    const MimePart message = MimePart::parse(session.message);
    const QList<MimePart> parts = message.parts();
    return QString::fromUtf8(parts.isEmpty() ? message.content() : parts.first().content()).trimmed();
}

}  // namespace

// The rules, each read at the attempt, in their order; a refusal changes nothing and an
// accepted attempt reaches the confirmation.
TEST_F(TicketCancellationTest, RulesDecideInTheirOrder)
{
    const QDateTime sold = shop::kSold;
    const QString ok = "?¿ESTAS SEGURO DE CANCELAR TICKET NO.1234  IMPORTE:1234.50";
    // Before anything is read: not even the database is looked for.
    EXPECT_EQ(errorOf([&] {
                  // The path leads to no database, so getting the message about the length, and
                  // not a connection error, proves that this rule comes first. The reason has 9
                  // characters; the next attempt passes with 10.
                  TicketCancellation({"/no/existe.fdb", {}}).cancel(request(1234, "123456789"), [](const QString&) {
                      return true;
                  });
              }),
              "Error el mensaje es muy corto: ...");
    EXPECT_EQ(attempt(sold.addSecs(60), request(1234, "1234567890")), ok);

    param("CODIGO_CANCELACION_ALL", "7");
    EXPECT_EQ(attempt(sold.addSecs(60), request(1234, kReason, "8743")), ok);  // (1234 + 10 + 5) x 7
    // One below the right code, 8743, and the message repeats what was typed; with nothing typed
    // it ends right after "ERROR:".
    EXPECT_EQ(attempt(sold.addSecs(60), request(1234, kReason, "8742")), "VERIFICAR CODIGO INCORRECTO... ERROR:8742");
    EXPECT_TRUE(attempt(sold.addSecs(60), request(1234, kReason, "")).endsWith(" ERROR:"));
    // The user's own parameter wins over the one for all: with "0" the code 1, wrong under the
    // general rule, is accepted. It stays in force below, where the requests carry no code at all
    // and would otherwise stop at this rule.
    param("CODIGO_CANCELACION_USER_CAJERO", "0");
    EXPECT_EQ(attempt(sold.addSecs(60), request(1234, kReason, "1")), ok);

    param("TIEMPO_CANCELACION_ALL", "30");
    // The limit is inclusive: exactly 30 minutes after the sale still passes, 31 is refused.
    EXPECT_EQ(attempt(sold.addSecs(30 * 60), request(1234)), ok);
    EXPECT_EQ(attempt(sold.addSecs(31 * 60), request(1234)),
              "Error: NO TIENES PERMITIDO CANCELAR TICKET DESPUES DE 30 MINUTOS PERMITIDOS");
    // An empty value for the user lifts the general 30 minutes, so even three days later the
    // question is reached.
    param("TIEMPO_CANCELACION_USER_CAJERO", "");
    EXPECT_EQ(attempt(sold.addDays(3), request(1234)), ok);

    {
        TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        execSql(conn, "UPDATE VENTA SET ID_RUTA=3 WHERE TIPO_DOC=2 AND FOLIO=1234");
        TCON_DB::COMMIT(&conn, true);
    }
    EXPECT_EQ(attempt(sold.addSecs(60), request(1234)),
              " ERROR: No puedes cancelar la venta hasta que la elimines de la ruta:3");

    // Every attempt above was either refused or declined at the question, so the ticket is still
    // open, with no goods returned and no notification.
    EXPECT_EQ(value("SELECT STATUS FROM VENTA WHERE TIPO_DOC=2 AND FOLIO=1234").toInt(), 0);
    EXPECT_EQ(value("SELECT COUNT(*) FROM MOVALM WHERE STATUS=7").toInt(), 0);
    EXPECT_EQ(value("SELECT COUNT(*) FROM NOTIFICATION").toInt(), 0);
}

// An accepted cancellation: the ticket, its receivable and open payments, its goods and layers
// back, the notification recorded, mailed and marked sent.
TEST_F(TicketCancellationTest, AcceptedCancellationNotifiesAndGivesTheGoodsBack)
{
    SmtpSink sink(kUser, kPassword);
    mailTo(sink.port());
    {
        // The ticket on a route still under way and on one where it was delivered.
        TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        // Route 8 holds the ticket with status 0 and route 9 with status 5. The cancellation has
        // to turn the first into -1 and leave the second alone, hence "8:-1,9:5" below.
        for (int route : {8, 9}) {
            execSql(conn, "INSERT INTO RUTA (ID_RUTA, STATUS_RUTA) VALUES (:R, 1)", {{"R", route}});
            execSql(conn,
                    "INSERT INTO RUTA_DET (ID_RUTA, CIA, TIPO_DOC, SERIE, FOLIO, STATUS_RD) "
                    "VALUES (:R, 1, 2, '0', 1234, :S)",
                    {{"R", route}, {"S", route == 8 ? 0 : 5}});
        }
        // Needed before the cancellation starts: it works over its own connection and would not
        // see uncommitted routes.
        TCON_DB::COMMIT(&conn, true);
    }
    const QDateTime when = shop::kSold.addSecs(600);
    const QStringList shown = at(when).cancel(request(1234), [](const QString&) { return true; });
    // A single line means that the layers were posted too; a failure there would add a second one.
    EXPECT_EQ(shown, QStringList{TicketCancellation::kDone});

    EXPECT_EQ(value("SELECT STATUS FROM VENTA WHERE TIPO_DOC=2 AND FOLIO=1234").toInt(), 5);
    EXPECT_EQ(value("SELECT IMPORTE FROM CARTERA WHERE TIPO_DOC=2 AND FOLIO=1234").toDouble(), 0);
    EXPECT_EQ(value("SELECT COUNT(*) FROM PAGOS WHERE FOLIO=1234 AND N_CORTE=-1").toInt(), 2);
    EXPECT_EQ(value("SELECT LIST(ID_RUTA||':'||STATUS_RD) FROM (SELECT * FROM RUTA_DET ORDER BY ID_RUTA)").toString(),
              "8:-1,9:5");
    EXPECT_EQ(value("SELECT LIST(TRIM(MATERIAL)||' '||CANTIDAD, ',') FROM MOVALM WHERE STATUS=7").toString(),
              "ARROZ 1.000,AGUA 1.000");
    // One row, read field by field: the user and the trimmed reason come from the request, VALE is
    // the folio, and the last 1 is ENVIADO, which stays 0 when the mail can't be delivered.
    EXPECT_EQ(value("SELECT ID_NOTIFI||'|'||TRIM(MODULO)||'|'||ID_USER||'|'||TRIM(ACTION)||'|'||TRIM(REASON)||'|'"
                    "||TRIM(DESCRIPTION)||'|'||VALE||'|'||TRIM(SERIE)||'|'||ENVIAR||'|'||ENVIADO FROM NOTIFICATION")
                  .toString(),
              "1|TFCAN_TICKET|7|CANCEL_TICKET|CLIENTE SE ARREPINTIO|CANCELACION TICKET|1234|0|1|1");
    ASSERT_EQ(sink.sessions().size(), 1);
    const MimePart message = MimePart::parse(sink.sessions().first().message);
    EXPECT_EQ(message.text("Subject"), "CANCELACION TICKET SISTEMA: TIENDA CENTRO");
    // The mail groups thousands (1,234.50) while the confirmation question does not (1234.50).
    // Splitting on an optional carriage return makes the comparison independent of the line ending
    // used in transport.
    EXPECT_EQ(bodyOf(sink.sessions().first()).split(QRegularExpression("\r?\n")),
              QStringList({"CANCELACION TICKET SISTEMA: TIENDA CENTRO", "FECHA:10/05/2024 10:10:00",
                           "MOTIVO:CLIENTE SE ARREPINTIO", "USER:CAJERO", "IMPORTE: 1,234.50"}));
    // The temporary connection lives until the end of the statement, long enough for the list to
    // be read through it.
    EXPECT_TRUE(
        PendingLayers::list(*std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE)).isEmpty());
    for (const QString& product : shop::kProducts)
        EXPECT_DOUBLE_EQ(shop::ways(path, product).stock, shop::kOpening) << product.toStdString();
    expectStockAgrees();
    // A second cancellation is stopped by the ticket's status, so goods and payments can't come
    // back twice.
    EXPECT_EQ(errorOf([&] { at(when).cancel(request(1234), [](const QString&) { return true; }); }),
              "ERROR: ERROR DE ESTATUS INVALIDO DEL TIKET 1234");
}

// The question may stay open a while, over midnight even: the code of the day is the one of the
// day it was asked, while the entries, the notification and the layer work carry the time of the answer.
TEST_F(TicketCancellationTest, TheCancellationCarriesTheTimeOfTheAnswer)
{
    param("CODIGO_CANCELACION_ALL", "7");  // (1234 + 10 + 5) x 7 on 10/05
    // Two seconds before midnight. The answer comes six seconds later, at 00:00:04 on 11/05, when
    // the code would be (1234 + 11 + 5) x 7 = 8750; accepting 8743 shows that the day of the
    // question counts.
    const QDateTime asked(QDate(2024, 5, 10), QTime(23, 59, 58));
    QDateTime serverNow = asked;
    // The clock captures serverNow by reference, so the change made inside the confirmation is
    // what the cancellation reads from then on.
    const TicketCancellation cancellation({path, {TestDb::USER_LINE, TestDb::PASSWORD_LINE}},
                                          [&serverNow](TCON_DB&) { return serverNow; });
    // The layer work stays on record, to be read.
    TINV_PEPS::beforePendingCommit = [] { throw AppError("SIN CAPAS"); };
    cancellation.cancel(request(1234, kReason, "8743"), [&](const QString&) {
        serverNow = asked.addSecs(6);
        return true;
    });
    // Cleared before the recovery below, which has to post the layers that the hook held back.
    TINV_PEPS::beforePendingCommit = nullptr;

    const auto text = [](const QDateTime& t) { return t.toString("dd/MM/yyyy HH:mm:ss"); };
    const QString answer = "11/05/2024 00:00:04";
    EXPECT_EQ(value("SELECT COUNT(*) FROM MOVALM WHERE STATUS=7").toInt(), 2);
    // The smallest and the largest date are both compared, so both returned lines must carry the
    // time of the answer.
    EXPECT_EQ(text(value("SELECT MIN(FECHA) FROM MOVALM WHERE STATUS=7").toDateTime()), answer);
    EXPECT_EQ(text(value("SELECT MAX(FECHA) FROM MOVALM WHERE STATUS=7").toDateTime()), answer);
    EXPECT_EQ(text(value("SELECT FECHA_MOV FROM NOTIFICATION WHERE VALE=1234").toDateTime()), answer);
    TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    db::Query q;
    conn.SET_PROPERTIES(q).setSQL("SELECT RENGLONES FROM PEPS_PENDIENTE");
    q.open();
    // Stops here if there is no pending record, since the next line reads the first field of the
    // current row.
    ASSERT_FALSE(q.eof());
    const TLIST_INV_PEPS layers = PendingLayers::decode(q.field(0).asBytes());
    q.close();
    TCON_DB::COMMIT(&conn, true);
    ASSERT_EQ(layers.size(), 1);
    EXPECT_EQ(text(layers.first().FECHA), answer);
    // The result is the number of pending records posted. Stock and layers can agree only after
    // this, as the layer work had been held back until now.
    EXPECT_EQ(PendingLayers::recover(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE, 0), 1);
    expectStockAgrees();
}

// A sale of yesterday sends the late notice too; with the mail refused or the server stopped the row stays unsent.
TEST_F(TicketCancellationTest, LateNoticeAndAnUnreachableServer)
{
    SmtpSink sink(kUser, kPassword);
    mailTo(sink.port());
    // The value is the address that gets the late notice, apart from the usual recipient in the
    // mail profile.
    param("CANCEL_TICKET_EXTEMPO", "director@empresa.mx", "NOTIFICATION");
    at(shop::kSold.addDays(1)).cancel(request(1234), [](const QString&) { return true; });
    // The sale was cancelled a day later, so two mails go out: the ordinary one first, the late
    // one second. The count is asserted because the lines below index the second session.
    ASSERT_EQ(sink.sessions().size(), 2);
    EXPECT_EQ(sink.sessions()[1].rcptTo, QStringList{"director@empresa.mx"});
    EXPECT_EQ(MimePart::parse(sink.sessions()[1].message).text("Subject"), "CANCELACION TICKET SISTEMA EXTEMPORANEO:");
    EXPECT_TRUE(bodyOf(sink.sessions()[1]).contains("FECHA VENTA:10/05/2024 10:00:00"));

    shop::ticket(path, 1235, 0, kLines);
    sink.setRejectMessage(true);
    // A rejected mail neither undoes the cancellation nor shows up in what the user reads; only
    // ENVIADO = 0 tells of it.
    EXPECT_EQ(at(shop::kSold.addSecs(60)).cancel(request(1235), [](const QString&) { return true; }),
              QStringList{TicketCancellation::kDone});
    EXPECT_EQ(value("SELECT ENVIADO FROM NOTIFICATION WHERE VALE=1235").toInt(), 0);
    EXPECT_EQ(value("SELECT STATUS FROM VENTA WHERE TIPO_DOC=2 AND FOLIO=1235").toInt(), 5);

    quint16 stoppedPort = 0;
    {
        // Opened just to obtain a port; once the block ends nothing listens there, so the
        // connection itself fails instead of the message being rejected.
        SmtpSink stopped(kUser, kPassword);
        stoppedPort = stopped.port();
    }
    mailTo(stoppedPort);
    shop::ticket(path, 1236, 0, kLines);
    EXPECT_EQ(at(shop::kSold.addSecs(120)).cancel(request(1236), [](const QString&) { return true; }),
              QStringList{TicketCancellation::kDone});
    EXPECT_EQ(value("SELECT ENVIADO FROM NOTIFICATION WHERE VALE=1236").toInt(), 0);
    EXPECT_EQ(value("SELECT STATUS FROM VENTA WHERE TIPO_DOC=2 AND FOLIO=1236").toInt(), 5);
}

// A ticket of ALM2 cancelled on a workstation whose default is ALM1 gets its goods and layers back in ALM2.
TEST_F(TicketCancellationTest, TicketOfAnotherWarehouse)
{
    // The request still names ALM1 as its warehouse; the goods must follow the ticket's own, ALM2,
    // and ALM1 is checked at the end to be consistent as well.
    shop::ticket(path, 1300, 0, kLines, "ALM2");
    at(shop::kSold.addSecs(60)).cancel(request(1300), [](const QString&) { return true; });
    for (const char* product : {"ARROZ", "AGUA"}) {
        const shop::Ways w = shop::ways(path, product, "ALM2");
        EXPECT_DOUBLE_EQ(w.stock, shop::kOpening) << product;
        EXPECT_DOUBLE_EQ(w.ledger, w.stock) << product;
        EXPECT_DOUBLE_EQ(w.layers, w.stock) << product;
    }
    expectStockAgrees("ALM1");
}

// Layers that cannot be posted (the server lost) leave the ticket cancelled and their work on
// record for the next pass; the user reads that the cancellation is stored and its costs come
// later, never to try again.
TEST_F(TicketCancellationTest, LayerFailureSaysTheCancellationIsStoredAndIsPostedLater)
{
    // The hook fires after the cancellation has been committed and before the layers are, so this
    // error can't take the cancellation back.
    TINV_PEPS::beforePendingCommit = [] { throw AppError(db::kNoServer); };
    const QStringList shown = at(shop::kSold.addSecs(60)).cancel(request(1234), [](const QString&) { return true; });
    TINV_PEPS::beforePendingCommit = nullptr;
    EXPECT_EQ(shown, QStringList({TicketCancellation::kDone,
                                  TicketCancellation::kLayersFailed
                                      + "EN EL INV PEPS EXISTIO UN PROBLEMA: NO HAY CONEXION CON EL SERVIDOR DE DATOS. "
                                        "LA CANCELACION DEL TICKET SERIE 0 FOLIO 1234 QUEDO GUARDADA; SUS COSTOS SE "
                                        "APLICARAN DESPUES"}));
    EXPECT_EQ(value("SELECT STATUS FROM VENTA WHERE TIPO_DOC=2 AND FOLIO=1234").toInt(), 5);
    // The work waits as a single record, and the recovery posts it. The stock comparison comes
    // after that, because until then the layers lag behind.
    EXPECT_EQ(value("SELECT COUNT(*) FROM PEPS_PENDIENTE").toInt(), 1);
    EXPECT_EQ(PendingLayers::recover(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE, 0), 1);
    expectStockAgrees();
    EXPECT_DOUBLE_EQ(shop::ways(path, "ARROZ").stock, shop::kOpening);
}

// Another workstation changes the ticket while it is being cancelled and commits once the
// cancellation waits for it: the upload writing the ticket's web folio, or a cancellation of its
// own. The wait ends in a conflict and the cancellation runs again on what was committed: the
// ticket keeps its web folio and is cancelled, or it was cancelled meanwhile and is refused.
// Either way its goods, receivable and payments come back once.
TEST_F(TicketCancellationTest, AChangeCommittedWhileTheCancellationWaitsIsRunAgainOnce)
{
    const auto webFolio = [](int folio) {
        return
            [folio](TCON_DB& station) { SaleHeaderSetters::UPDATE_FOLIOWEB_ON_VENTAS(1, 2, "0", folio, 901, station); };
    };
    // Cancels directly through TVENTAD, without the notices or the layer posting of the full
    // cancellation. STATUS 7 is what marks the returned goods in MOVALM, which the checks below
    // count.
    const auto cancellation = [](int folio) {
        return [folio](TCON_DB& station) {
            TDATA_GEN datos;
            datos.VCIA = 1;
            datos.FOL = folio;
            datos.ALM = "ALM1";
            datos.FECHA = "10/05/2024 10:05:00";
            datos.STATUS = 7;
            datos.DESC_STATUS = "CANCELACION TICKET";
            // Without this the test could go on although the competing change never took place,
            // and the later refusal would prove nothing.
            if (TVENTAD::CANCELAR_TICKET(datos, station) != "OK")
                throw AppError("the other workstation did not cancel");
        };
    };
    // Each case pairs the other workstation's change with the answer expected here: a new web
    // folio doesn't prevent the cancellation, while a cancellation already made turns it into a
    // refusal.
    const struct {
        int folio;
        std::function<void(TCON_DB&)> change;
        QString answer;
        QString webFolio;
    } cases[] = {
        {1234, webFolio(1234), TicketCancellation::kDone, "901"},
        {1235, cancellation(1235), "ERROR: ERROR DE ESTATUS INVALIDO DEL TIKET 1235", ""},
    };
    shop::ticket(path, 1235, 0, kLines);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folio);
        QString answer;
        {
            // The other workstation lives only within this block, so its transaction is over
            // before the results are read. folioWaited confirms that the two really met; without a
            // wait the run would pass without testing the conflict.
            HeldSale other(path, c.change, true, "UPDATE VENTA SET STATUS=5");
            answer = confirmed(shop::kSold.addSecs(60), c.folio);
            EXPECT_TRUE(other.folioWaited());
        }
        EXPECT_EQ(answer, c.answer);
        const QString ticket = " WHERE TIPO_DOC=2 AND FOLIO=" + QString::number(c.folio);
        // COALESCE is needed because joining a NULL to a text gives NULL in SQL, and ticket 1235
        // never gets a web folio: its expected text is "5|".
        EXPECT_EQ(value("SELECT STATUS||'|'||COALESCE(ID_TRANS_WEB,'') FROM VENTA" + ticket).toString(),
                  "5|" + c.webFolio);
        // Filtered by folio because both tickets return the same goods; a repeated return would
        // list ARROZ and AGUA twice.
        EXPECT_EQ(value("SELECT LIST(TRIM(MATERIAL)||' '||CANTIDAD, ',') FROM MOVALM WHERE STATUS=7 AND VALE='"
                        + QString::number(c.folio) + "'")
                      .toString(),
                  "ARROZ 1.000,AGUA 1.000");
        EXPECT_EQ(value("SELECT STATUS FROM CARTERA" + ticket).toInt(), 5);
        EXPECT_DOUBLE_EQ(value("SELECT IMPORTE FROM CARTERA" + ticket).toDouble(), 0);
        EXPECT_EQ(value("SELECT COUNT(*) FROM PAGOS" + ticket + " AND N_CORTE=-1").toInt(), 2);
    }
    // Just 1234 is notified. Ticket 1235 was cancelled by the other workstation through TVENTAD,
    // and the attempt made here was refused.
    EXPECT_EQ(value("SELECT LIST(VALE) FROM NOTIFICATION").toString(), "1234");
    EXPECT_EQ(PendingLayers::recover(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE, 0), 1);  // the other's
    for (const QString& product : shop::kProducts)
        EXPECT_DOUBLE_EQ(shop::ways(path, product).stock, shop::kOpening) << product.toStdString();
    expectStockAgrees();
}

// A ticket another workstation holds through every try is left as it was, and the user is told
// in words of the program's own to try again.
TEST_F(TicketCancellationTest, ATicketHeldThroughEveryTryIsLeftAsItWas)
{
    {
        // With false, and no statement to wait for, the change is held and never committed in
        // time, so every try meets the lock and the answer is kBusy.
        HeldSale upload(
            path, [](TCON_DB& station) { SaleHeaderSetters::UPDATE_FOLIOWEB_ON_VENTAS(1, 2, "0", 1234, 901, station); },
            false);
        EXPECT_EQ(confirmed(shop::kSold.addSecs(60), 1234), TicketCancellation::kBusy);
    }
    // Nothing of the failed tries may remain: the receivable keeps its 1234.5, and no payment,
    // goods movement, pending layer or notification was written.
    EXPECT_EQ(value("SELECT STATUS FROM VENTA WHERE TIPO_DOC=2 AND FOLIO=1234").toInt(), 0);
    EXPECT_EQ(value("SELECT STATUS FROM CARTERA WHERE TIPO_DOC=2 AND FOLIO=1234").toInt(), 0);
    EXPECT_DOUBLE_EQ(value("SELECT IMPORTE FROM CARTERA WHERE TIPO_DOC=2 AND FOLIO=1234").toDouble(), 1234.5);
    EXPECT_EQ(value("SELECT COUNT(*) FROM PAGOS WHERE N_CORTE=-1").toInt(), 0);
    EXPECT_EQ(value("SELECT COUNT(*) FROM MOVALM WHERE STATUS=7").toInt(), 0);
    EXPECT_EQ(value("SELECT COUNT(*) FROM PEPS_PENDIENTE").toInt(), 0);
    EXPECT_EQ(value("SELECT COUNT(*) FROM NOTIFICATION").toInt(), 0);
    expectStockAgrees();
}

// On a server: a workstation killed between the cancellation's commit and its layers' has them
// posted once at the next start; two workstations cancelling one ticket at once cancel it once.
TEST(TicketCancellationServer, KilledBetweenCommitsAndTwoWorkstationsAtOnce)
{
    if (!TestServer::installed())
        GTEST_SKIP() << "sin servidor Firebird";
    TestServer server;
    const QString name = server.freshCompany("ticket_cancel_server");
    shop::prepare(name);
    shop::ticket(name, 1234, 0, kLines);
    shop::ticket(name, 1235, 0, kLines);
    QTemporaryDir dir;
    const QString start = dir.filePath("arranque");

    QString failure;
    ChildProgram killed = startChild("cancelar-ticket", {name, "1234", "matar", start}, &failure);
    ASSERT_TRUE(killed.process) << failure.toStdString();
    // Opening for writing creates the file, and its existence is all the child looks for.
    QFile(start).open(QIODevice::WriteOnly);
    ASSERT_TRUE(killed.waitForEnd(60000));
    // Status 5 together with one pending record shows that the child died exactly between the two
    // commits. The first recovery posts that record and the second finds none, so the layers are
    // not posted twice.
    EXPECT_EQ(readCommitted(name, "SELECT STATUS FROM VENTA WHERE TIPO_DOC=2 AND FOLIO=1234").toInt(), 5);
    EXPECT_EQ(readCommitted(name, "SELECT COUNT(*) FROM PEPS_PENDIENTE").toInt(), 1);
    EXPECT_EQ(PendingLayers::recover(name, TestDb::USER_LINE, TestDb::PASSWORD_LINE, 0), 1);
    EXPECT_EQ(PendingLayers::recover(name, TestDb::USER_LINE, TestDb::PASSWORD_LINE, 0), 0);

    // Must go before the next children start; with the old file still there, each would run as
    // soon as it was ready and the two might never overlap.
    QFile::remove(start);
    std::vector<ChildProgram> stations;
    for (int i = 0; i < 2; ++i) {
        // The empty third argument keeps the start file in its place and leaves the kill hook
        // unset.
        stations.push_back(startChild("cancelar-ticket", {name, "1235", "", start}, &failure));
        ASSERT_TRUE(stations.back().process) << failure.toStdString();
    }
    QFile(start).open(QIODevice::WriteOnly);
    QStringList answers;
    for (ChildProgram& s : stations) {
        ASSERT_TRUE(s.waitForEnd(60000));
        answers << QString::fromUtf8(s.process->readAllStandardOutput()).trimmed();
    }
    // Either workstation may win, so sorting puts the success first whichever child printed it.
    answers.sort();
    EXPECT_EQ(answers[0], TicketCancellation::kDone) << answers.join(" / ").toStdString();
    // The loser may find the ticket already cancelled or fail with the general message that it was
    // not cancelled; which one depends on timing, so both are accepted.
    EXPECT_TRUE(answers[1] == "ERROR: ERROR DE ESTATUS INVALIDO DEL TIKET 1235"
                || answers[1].startsWith("ERROR: ERROR, NO SE CANCELO EL TICKET: "))
        << answers.join(" / ").toStdString();
    // Two rows are one per line of the ticket; a double cancellation would leave four.
    EXPECT_EQ(readCommitted(name, "SELECT COUNT(*) FROM MOVALM WHERE STATUS=7 AND VALE='1235'").toInt(), 2);
    TCON_DB check(name, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    EXPECT_TRUE(PendingLayers::list(check).isEmpty());
    TCON_DB::COMMIT(&check, true);
    for (const QString& product : shop::kProducts) {
        const shop::Ways w = shop::ways(name, product);
        // Both tickets are back by now, 1234 through the recovery and 1235 through the winning
        // workstation, so the stock equals the opening quantity again.
        EXPECT_DOUBLE_EQ(w.stock, shop::kOpening) << product.toStdString();
        EXPECT_DOUBLE_EQ(w.ledger, w.stock) << product.toStdString();
        EXPECT_DOUBLE_EQ(w.layers, w.stock) << product.toStdString();
    }
}
