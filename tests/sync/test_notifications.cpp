/*
 * Exercises the storing, reading, marking and mailing of notifications against real databases and
 * a local SMTP server. A row travels as a string map through INSERT_NOTIFI and returns through
 * get_notification, both on the caller's connection, so a test sees its own pending work there.
 * Where another workstation's view matters, readCommitted looks from outside the connection and
 * shows only what was committed. Refusals are caught by errorOf and compared as text.
 */
#include "Mime.h"
#include "SmtpSink.h"
#include "TestCa.h"
#include "core/base/TCON_DB.h"
#include "core/base/TENCRYP_DECRYPT.h"
#include "core/base/TUTILS_DB.h"
#include "support/PrintTo.h"
#include "support/TestDb.h"
#include "support/TestErrors.h"
#include "support/TestServer.h"
#include "support/TestSql.h"
#include "sync/rules/TNOTIFIC.h"
#include <QLocale>
#include <future>
#include <gtest/gtest.h>

// A row written from a map and read back; what the map leaves out or cannot say as a number is
// stored as 0 or empty; the required keys are named when missing.
TEST(Notifications, StoreReadAndMarkMailed)
{
    TCON_DB conn(TestDb::freshCopy("notifications"), TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    const TMapString row{
        {"ID_NOTIFI", "4"},          {"MODULO", "TFCAN_TICKET"}, {"ID_USER", "7"}, {"FECHA_MOV", "10/05/2024 10:30:00"},
        {"ACTION", "CANCEL_TICKET"}, {"REASON", "MOTIVO"},       {"VALE", "X12"},  {"SERIE", "0"}};
    TNOTIFIC::INSERT_NOTIFI(&row, conn);
    // A null map is passed over without an error, and the row just stored stays as it was.
    TNOTIFIC::INSERT_NOTIFI(nullptr, conn);
    // The key already in the map shows that reading adds to the caller's map and does not clear
    // it.
    TMapString read{{"OTRA", "CLAVE"}};
    TNOTIFIC::get_notification(4, read, conn);
    EXPECT_EQ(read.value("ID_NOTIFI"), "4");
    // "X12" is not a number, so VALE comes back as "0", just like ENVIAR and ENVIADO, which the
    // map never had.
    EXPECT_EQ(read.value("VALE"), "0");
    EXPECT_EQ(read.value("ENVIAR"), "0");
    EXPECT_EQ(read.value("ENVIADO"), "0");
    EXPECT_EQ(read.value("DESCRIPTION"), "");
    EXPECT_EQ(read.value("FECHA_MOV"), "10/05/2024 10:30:00");
    EXPECT_EQ(read.value("OTRA"), "CLAVE");

    TNOTIFIC::update_enviado_mail(4, conn);
    // No row has number 99: marking it raises nothing and changes nothing that is read below.
    TNOTIFIC::update_enviado_mail(99, conn);
    TNOTIFIC::get_notification(4, read, conn);
    EXPECT_EQ(read.value("ENVIADO"), "1");
    // For a number without a row the map is left exactly as it was passed, so a caller has to look
    // for the keys to know whether something was found.
    TMapString none{{"A", "B"}};
    TNOTIFIC::get_notification(99, none, conn);
    EXPECT_EQ(none, (TMapString{{"A", "B"}}));

    // Each pass takes one key out of a fresh copy, so the message can only name that key: without
    // ID_USER it ends in "SISTEMA:ID_USER".
    for (const char* key : {"ID_NOTIFI", "ID_USER", "FECHA_MOV"}) {
        TMapString incomplete = row;
        incomplete.remove(key);
        EXPECT_EQ(errorOf([&] { TNOTIFIC::INSERT_NOTIFI(&incomplete, conn); }),
                  QString("NO SE ENCONTRO PARAMETRO DEL SISTEMA:") + key);
    }
    TMapString badDate = row;
    badDate.insert("FECHA_MOV", "AYER");
    EXPECT_EQ(errorOf([&] { TNOTIFIC::INSERT_NOTIFI(&badDate, conn); }), "Error CONVERSION FECHA AYER");
    TCON_DB::ROLLBACK(&conn);
}

namespace {

// The default locale for the life of a test.
class LocaleScope {
public:
    explicit LocaleScope(const QLocale& locale) { QLocale::setDefault(locale); }
    // Runs on an early return from a failed ASSERT too, so the locale does not leak into the tests
    // that follow.
    ~LocaleScope() { QLocale::setDefault(previous_); }

private:
    // Member initialisers run before the constructor body, so this holds the default as it was
    // before setDefault replaces it.
    QLocale previous_ = QLocale();
};

// Has no ID_NOTIFI on purpose: each test works on a copy and adds its own number, as INSERT_NOTIFI
// refuses a map without one.
const TMapString kCancellation{{"MODULO", "TFCAN_TICKET"},
                               {"ID_USER", "3"},
                               {"FECHA_MOV", "05/03/2024 14:07:09"},
                               {"ACTION", "CANCEL_TICKET"},
                               {"REASON", "CLIENTE SE ARREPINTIO"},
                               {"DESCRIPTION", "CANCELACION TICKET"},
                               {"VALE", "15"},
                               {"SERIE", "0"},
                               {"ENVIADO", "0"},
                               {"ENVIAR", "1"}};

}  // namespace

// The maps the cancellation and the extra discount write come back as they went, whatever the
// locale; what a map leaves out or cannot say as a number is stored as 0.
TEST(Notifications, RoundTripUnderAGermanLocale)
{
    // Declared before the connection, so it is destroyed after it and the German default covers
    // the connection's whole life. That locale writes dates with dots and decimals with a comma,
    // which would show in the texts read back if a conversion followed it.
    const LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    TCON_DB conn(TestDb::freshCopy("notifications_locale"), TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    // Leaves out ENVIAR, and has an empty DESCRIPTION and a letter in SERIE, which must come back
    // as text and not as 0.
    TMapString discount{{"MODULO", "TFVENTAS"},
                        {"ID_USER", "3"},
                        {"FECHA_MOV", "05/03/2024 14:07:09"},
                        {"ACTION", "DESCUENTO_EXTRA"},
                        {"REASON", "PORCENTAJE EXTRA:5"},
                        {"DESCRIPTION", ""},
                        {"VALE", "16"},
                        {"SERIE", "A"},
                        {"ENVIADO", "0"}};
    TMapString garbled = kCancellation;
    garbled.insert("VALE", "x");
    const struct {
        TMapString row;
        TMapString back;  // what get_notification gives, besides the row's own keys
    } cases[] = {
        {kCancellation, {}},
        {discount, {{"ENVIAR", "0"}}},
        {garbled, {{"VALE", "0"}}},
    };
    for (const auto& c : cases) {
        TMapString row = c.row;
        // Every case takes its own number from the counter, so the three rows can stand together
        // in one transaction.
        row.insert("ID_NOTIFI", QString::number(TUTILS_DB::GET_FOLIO("N", 1, conn)));
        TNOTIFIC::INSERT_NOTIFI(&row, conn);
        // Starts from what was written and overlays only the differences: for the garbled row VALE
        // goes from "x" to "0", for the discount ENVIAR is added as "0".
        TMapString expected = row;
        for (auto it = c.back.begin(); it != c.back.end(); ++it)
            expected.insert(it.key(), it.value());
        // Empty at the start, so comparing whole maps also catches a key that get_notification
        // leaves out or adds.
        TMapString read;
        TNOTIFIC::get_notification(row.value("ID_NOTIFI").toInt(), read, conn);
        EXPECT_EQ(read, expected);
    }
    TCON_DB::ROLLBACK(&conn);
}

// A refused map writes nothing.
TEST(Notifications, RefusedMapsWriteNothing)
{
    const QString path = TestDb::freshCopy("notifications_refused");
    TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    TMapString noUser = kCancellation;
    noUser.insert("ID_NOTIFI", "1");
    // The key is present but empty, which is refused with the same message as a missing key.
    noUser.insert("ID_USER", "");
    TMapString badDate = kCancellation;
    badDate.insert("ID_NOTIFI", "2");
    // Well formed, but 31 February does not exist, so the date must be checked against the
    // calendar and not only for its shape.
    badDate.insert("FECHA_MOV", "31/02/2024 10:00:00");
    EXPECT_EQ(errorOf([&] { TNOTIFIC::INSERT_NOTIFI(&noUser, conn); }), "NO SE ENCONTRO PARAMETRO DEL SISTEMA:ID_USER");
    EXPECT_EQ(errorOf([&] { TNOTIFIC::INSERT_NOTIFI(&badDate, conn); }), "Error CONVERSION FECHA 31/02/2024 10:00:00");
    // Commits instead of rolling back: a row written before the refusal would become visible to
    // the count below, while a rollback would hide it.
    TCON_DB::COMMIT(&conn, true);
    EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM NOTIFICATION").toInt(), 0);
}

// The mark is the caller's: another workstation sees it once the caller commits.
TEST(Notifications, TheMailedMarkIsSeenAfterTheCallersCommit)
{
    const QString path = TestDb::freshCopy("notifications_mark");
    TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    TMapString row = kCancellation;
    row.insert("ID_NOTIFI", "5");
    TNOTIFIC::INSERT_NOTIFI(&row, conn);
    // The row itself is committed first, so the outside reader finds it with ENVIADO at 0 and only
    // the mark is still pending.
    TCON_DB::COMMIT(&conn, false);
    TNOTIFIC::update_enviado_mail(5, conn);
    const QString sent = "SELECT ENVIADO FROM NOTIFICATION WHERE ID_NOTIFI=5";
    // Would already be 1 if update_enviado_mail committed on its own.
    EXPECT_EQ(readCommitted(path, sent).toInt(), 0);
    TCON_DB::COMMIT(&conn, false);
    EXPECT_EQ(readCommitted(path, sent).toInt(), 1);
}

// The notice goes out over STARTTLS from the profile's sender to its recipient, with the subject
// and body given and nothing attached; the sender's refusals come back as they are.
TEST(Notifications, TheNoticeMail)
{
    const QString user = "avisos@empresa.mx", password = "secreto", profile = "TMAILAVISOSNOTIFI";
    SmtpSink sink(user, password, TestCa::trusted().serverContext());
    TCON_DB conn(TestDb::freshCopy("notifications_mail"), TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    // Overwrites the profile's parameter if the pair ID_PARAM and MODULO exists, otherwise adds
    // it. It writes on the same connection that SEND_MAIL receives. The password is stored
    // enciphered while the sink holds it in plain text, so the login works only if the sender
    // deciphers it.
    const auto set = [&](const QString& key, const QString& value) {
        execSql(conn,
                "UPDATE OR INSERT INTO PARAMS_SYSTEM (ID_PARAM,MODULO,VALOR) VALUES (:K,:M,:V) "
                "MATCHING (ID_PARAM,MODULO)",
                {{"K", key}, {"M", profile}, {"V", value}});
    };
    set("SmtpServerName", "127.0.0.1");
    set("SmtpServerPort", QString::number(sink.port()));
    set("SmtpServerUser", user);
    set("SmtpServerPassword", TENCRYP_DECRYPT::Cifrar(password, CLAVE_CIFRADO));
    set("UserEmail", user);
    set("SubjectMail", "ASUNTO DEL PERFIL");

    // ToMail is not set yet. The refusal comes before the server is contacted, hence no session in
    // the sink.
    EXPECT_EQ(errorOf([&] { TNOTIFIC::SEND_MAIL(conn, "S", "T"); }), "Error NO EXISTE DESTINATARIO ... ");
    EXPECT_TRUE(sink.sessions().isEmpty());

    set("ToMail", "gerente@empresa.mx");
    TNOTIFIC::SEND_MAIL(conn, "CANCELACION TICKET SISTEMA: TIENDA CENTRO", "Se cancelo el ticket 15");
    // Must be an ASSERT: first() below needs a session to exist.
    ASSERT_EQ(sink.sessions().size(), 1);
    const SmtpSession session = sink.sessions().first();
    EXPECT_TRUE(session.authOverTls);
    EXPECT_EQ(session.mailFrom, user);
    EXPECT_EQ(session.rcptTo, QStringList{"gerente@empresa.mx"});
    const MimePart message = MimePart::parse(session.message);
    // The profile has its own SubjectMail, "ASUNTO DEL PERFIL"; the subject given by the caller
    // wins over it.
    EXPECT_EQ(message.text("Subject"), "CANCELACION TICKET SISTEMA: TIENDA CENTRO");
    // A plain message has no parts and a multipart one may have a single part, the text; a second
    // part would be an attachment. The body is then taken from whichever form arrived.
    EXPECT_LE(message.parts().size(), 1);
    const QByteArray body = message.parts().isEmpty() ? message.content() : message.parts().first().content();
    EXPECT_EQ(body.trimmed(), "Se cancelo el ticket 15");

    // From here the sink refuses the message, and the server's own reply must reach the caller
    // inside the error text.
    sink.setRejectMessage(true, "550 5.1.1 Buzon inexistente");
    const QString refused = errorOf([&] { TNOTIFIC::SEND_MAIL(conn, "S", "T"); });
    EXPECT_TRUE(refused.startsWith("Error Send mail:") && refused.contains("550 5.1.1 Buzon inexistente"))
        << refused.toStdString();
    TCON_DB::ROLLBACK(&conn);
}

// Two workstations writing notifications at once take different numbers, and the second does not
// wait for the first one's commit.
TEST(Notifications, TwoWorkstationsWriteAtOnce)
{
    if (!TestServer::installed())
        GTEST_SKIP() << "sin servidor Firebird";
    TestServer server;
    const QString name = server.freshCompany("notificaciones");
    // Takes a number and stores the row but leaves the commit to the caller, so the first
    // workstation can keep its transaction open.
    const auto write = [&](TCON_DB& conn) {
        TMapString row = kCancellation;
        const int id = TUTILS_DB::GET_FOLIO("N", 1, conn);
        row.insert("ID_NOTIFI", QString::number(id));
        TNOTIFIC::INSERT_NOTIFI(&row, conn);
        return id;
    };
    TCON_DB first(name, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    const int firstId = write(first);
    // The second workstation has its own thread and connection, and starts while the first one's
    // number and row are still uncommitted.
    std::future<int> second = std::async(std::launch::async, [&] {
        TCON_DB conn(name, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        const int id = write(conn);
        TCON_DB::COMMIT(&conn, false);
        return id;
    });
    // Bounded generously for a busy machine: the second's connection alone may take a while.
    const bool waited = second.wait_for(std::chrono::seconds(180)) != std::future_status::ready;
    // Must come before second.get(): if the second were waiting on the first one's lock, get()
    // would block this thread for good, and the commit that frees it would never run.
    TCON_DB::COMMIT(&first, false);
    EXPECT_FALSE(waited);
    EXPECT_NE(second.get(), firstId);
    EXPECT_EQ(readCommitted(name, "SELECT COUNT(DISTINCT ID_NOTIFI) FROM NOTIFICATION").toInt(), 2);
}
