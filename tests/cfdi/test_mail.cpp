/*
 * Sends mail through TMAIL to a local SMTP sink and checks what the sink recorded. Each test
 * starts one or more sinks, fills a database profile that points at one, sets the recipient or
 * base name where the send needs it, and then reads the recorded sessions and the parsed MIME
 * message. The profile rows are written before TMAIL is constructed, because the password, at
 * least, is already loaded when the constructor returns. Failed sends are judged both by the error
 * text and by how far the conversation with the sink got.
 */
#include "Mime.h"
#include "SmtpSink.h"
#include "TestCa.h"
#include "cfdi/rules/TMAIL.h"
#include "core/base/TCON_DB.h"
#include "core/base/TENCRYP_DECRYPT.h"
#include "platform/base/AppError.h"
#include "support/TestDb.h"
#include "support/TestErrors.h"
#include "support/TestSql.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString user = "facturas@empresa.mx";
const QString password = "secreto";

// A company database whose profile points at the sink.
class MailProfile {
public:
    // Opens a fresh database copy and writes the rows under the given module name, which must
    // match the one later passed to TMAIL. The password row holds the enciphered text, so a test
    // that logs in also proves that TMAIL deciphers it.
    MailProfile(const char* name, quint16 port, const QString& profile = "TMAIL")
            : conn_(TestDb::freshCopy(name), TestDb::USER_LINE, TestDb::PASSWORD_LINE)
    {
        set("SmtpServerName", "127.0.0.1", profile);
        set("SmtpServerPort", QString::number(port), profile);
        set("SmtpServerUser", user, profile);
        set("SmtpServerPassword", TENCRYP_DECRYPT::Cifrar(password, CLAVE_CIFRADO), profile);
        set("UserEmail", user, profile);
        set("msjEnvioFactura", "Le enviamos su factura.", profile);
    }
    // Inserts without looking for an existing row, so it suits keys the constructor has not
    // written. To change one of those, use an UPDATE, as the host test does for SmtpServerName.
    void set(const QString& key, const QString& value, const QString& profile = "TMAIL")
    {
        execSql(conn_, "INSERT INTO PARAMS_SYSTEM (ID_PARAM,MODULO,VALOR) VALUES (:K,:M,:V)",
                {{"K", key}, {"M", profile}, {"V", value}});
    }
    // Hands out a reference to the member, so the profile has to outlive the use of it; the tests
    // declare the profile before the TMAIL, which is therefore destroyed first.
    TCON_DB& conn() { return conn_; }

private:
    TCON_DB conn_;
};

// The content reaches the disk when the QFile is destroyed at return, so a following SEND_MAIL can
// read it.
void writeFile(const QString& name, const QByteArray& content)
{
    QFile file(name);
    // A fatal assertion needs a function returning void, and it leaves only this helper: the
    // calling test runs on and fails later on the missing file.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

}  // namespace

TEST(Mail, SendsBothFilesOverTlsFindingTheXmlWhateverItsCase)
{
    SmtpSink sink(user, password, TestCa::trusted().serverContext());
    MailProfile profile("mail_tls", sink.port());
    QTemporaryDir dir;
    // One extension is in lower case and the other in upper case. The lookup builds its names with
    // .XML and .PDF, so on a case-sensitive file system the first is found only by ignoring case.
    writeFile(dir.filePath("FAC_A_12_ACME.xml"), "<cfdi/>");
    writeFile(dir.filePath("FAC_A_12_ACME.PDF"), "%PDF-1.4");

    TMAIL mail(profile.conn(), "TMAIL");
    EXPECT_EQ(mail.SmtpServerPassword, password);
    mail.To_mail = "cliente@correo.mx";
    mail.To_CC = "contador@correo.mx, compras@correo.mx";
    mail.name_file = "FAC_A_12_ACME";
    // The folder needs its trailing slash, since the base name is joined to it with no separator.
    mail.SEND_MAIL(dir.path() + "/", "ENVIO FACTURA  A-12");

    ASSERT_EQ(sink.sessions().size(), 1);
    const SmtpSession session = sink.sessions().first();
    EXPECT_FALSE(session.tlsVersion.isEmpty());
    EXPECT_TRUE(session.authOverTls);
    // One address in To_mail plus the two that To_CC separates with a comma make three recipients.
    EXPECT_EQ(session.rcptTo.size(), 3);
    const MimePart message = MimePart::parse(session.message);
    EXPECT_EQ(message.header("From"), user.toUtf8());
    EXPECT_EQ(message.header("Reply-To"), user.toUtf8());
    EXPECT_EQ(message.text("Subject"), "ENVIO FACTURA  A-12");
    const QList<MimePart> parts = message.parts();
    // Body, XML and PDF, in that order; the assertion is fatal because the lines below index all
    // three.
    ASSERT_EQ(parts.size(), 3);
    EXPECT_TRUE(parts[0].content().startsWith("Le enviamos su factura."));
    // The attachment keeps the name as it is on disk, lower-case extension included.
    EXPECT_EQ(parts[1].parameter("Content-Disposition", "filename"), "FAC_A_12_ACME.xml");
    EXPECT_EQ(parts[2].content(), "%PDF-1.4");
}

TEST(Mail, APlainServerGetsNoPasswordUnlessTheProfileAllowsIt)
{
    // Without a server context the sink does not offer STARTTLS.
    SmtpSink plain(user, password);
    QTemporaryDir dir;
    writeFile(dir.filePath("F.XML"), "<cfdi/>");
    writeFile(dir.filePath("F.PDF"), "%PDF");
    {
        // A host name without "gmail" is no reason to send in clear.
        MailProfile profile("mail_plain", plain.port());
        TMAIL mail(profile.conn(), "TMAIL");
        mail.To_mail = "cliente@correo.mx";
        mail.name_file = "F";
        EXPECT_EQ(errorOf([&] { mail.SEND_MAIL(dir.path() + "/", "S"); }),
                  "Error: EL SERVIDOR DE CORREO NO OFRECE TLS");
        // The refusal comes after connecting, so a session is recorded, but it ends before any
        // password is sent.
        ASSERT_EQ(plain.sessions().size(), 1);
        EXPECT_TRUE(plain.sessions().first().password.isEmpty());
    }
    // A second database keeps the permission away from the first profile. The sink is shared, so
    // its session count goes on from 1 to 2 and last() is the permitted send.
    MailProfile allowed("mail_plain_allowed", plain.port());
    allowed.set("SmtpPermitirSinTLS", "true");
    TMAIL mail(allowed.conn(), "TMAIL");
    mail.To_mail = "cliente@correo.mx";
    mail.name_file = "F";
    mail.SEND_MAIL(dir.path() + "/", "S");
    ASSERT_EQ(plain.sessions().size(), 2);
    EXPECT_EQ(plain.sessions().last().password, password);
    EXPECT_FALSE(plain.sessions().last().message.isEmpty());
}

TEST(Mail, FailuresRaiseBeforeAnythingPartialIsSent)
{
    SmtpSink sink(user, password, TestCa::trusted().serverContext());
    MailProfile profile("mail_failures", sink.port());
    // This module gets a subject but no ToMail row, which is what makes the notice below fail for
    // lack of a recipient.
    profile.set("SubjectMail", "AVISO", "TMAILAVISOSNOTIFI");
    QTemporaryDir dir;
    writeFile(dir.filePath("SOLO.XML"), "<cfdi/>");
    const QString folder = dir.path() + "/";

    TMAIL mail(profile.conn(), "TMAIL");
    mail.To_mail = "cliente@correo.mx";
    mail.name_file = "NADA";
    // With an empty folder the message stops at the colonless text; with a folder it names the
    // path that was tried.
    EXPECT_EQ(errorOf([&] { mail.SEND_MAIL("", "S"); }), "Error: NO EXISTE ARCHIVO XML");
    EXPECT_EQ(errorOf([&] { mail.SEND_MAIL(folder, "S"); }), "Error: NO EXISTE ARCHIVO XML:" + folder + "NADA.XML");
    mail.name_file = "SOLO";
    // SOLO.XML exists, so the XML check passes and the PDF check is the one that raises.
    EXPECT_EQ(errorOf([&] { mail.SEND_MAIL(folder, "S"); }), "Error: NO EXISTE ARCHIVO PDF " + folder + "SOLO.PDF");
    // A full file name picked in the dialog still gets the base name and extension appended.
    EXPECT_EQ(errorOf([&] { mail.SEND_MAIL(folder + "SOLO.XML", "S"); }),
              "Error: NO EXISTE ARCHIVO XML:" + folder + "SOLO.XMLSOLO.XML");

    TMAIL notice(profile.conn(), "TMAILAVISOSNOTIFI");
    EXPECT_EQ(errorOf([&] { notice.SEND_MAILWITHOUTATTACHED("Ticket cancelado"); }),
              "Error NO EXISTE DESTINATARIO ... ");
    // Has to stand before the refused send below, which does connect; up to here no failure has
    // opened a session.
    EXPECT_TRUE(sink.sessions().isEmpty());

    // The server's refusal comes back with its reply.
    sink.setRejectMessage(true, "550 5.1.1 Buzon inexistente");
    // With the PDF in place both file checks pass, leaving the server's reply as the only cause of
    // failure.
    writeFile(dir.filePath("SOLO.PDF"), "%PDF");
    const QString refused = errorOf([&] { mail.SEND_MAIL(folder, "S"); });
    EXPECT_TRUE(refused.startsWith("Error Send mail:")) << refused.toStdString();
    EXPECT_TRUE(refused.contains("550 5.1.1 Buzon inexistente")) << refused.toStdString();
}

TEST(Mail, ANoticeGoesToTheProfilesRecipientWithItsSubject)
{
    SmtpSink sink(user, password, TestCa::trusted().serverContext());
    MailProfile profile("mail_notice", sink.port(), "TMAILAVISOSNOTIFI");
    // The caller passes only the body; recipient and subject come from these two rows.
    profile.set("ToMail", "gerente@empresa.mx", "TMAILAVISOSNOTIFI");
    profile.set("SubjectMail", "AVISO DE CANCELACION", "TMAILAVISOSNOTIFI");
    TMAIL notice(profile.conn(), "TMAILAVISOSNOTIFI");
    notice.SEND_MAILWITHOUTATTACHED("Se cancelo el ticket A-15");
    ASSERT_EQ(sink.sessions().size(), 1);
    const MimePart message = MimePart::parse(sink.sessions().first().message);
    EXPECT_EQ(sink.sessions().first().rcptTo, QStringList{"gerente@empresa.mx"});
    EXPECT_EQ(message.text("Subject"), "AVISO DE CANCELACION");
    // Accepts the text either as the whole body or in a first part; value(0) gives a default part
    // when there are none, where an index would be out of range.
    EXPECT_TRUE(message.content().contains("Se cancelo el ticket A-15")
                || message.parts().value(0).content().contains("Se cancelo el ticket A-15"));
}

// Whatever the host is called, the credentials go only after STARTTLS, or in clear to a server
// without it when the profile allows that.
TEST(Mail, TlsComesBeforeTheCredentialsWhateverTheHost)
{
    SmtpSink tls(user, password, TestCa::trusted().serverContext());
    SmtpSink plain(user, password);
    QTemporaryDir dir;
    writeFile(dir.filePath("F.XML"), "<cfdi/>");
    writeFile(dir.filePath("F.PDF"), "%PDF");
    // The expected outcome follows one rule, sent = offersTls || allowPlain, and the two host
    // spellings must not alter it.
    const struct {
        const char* host;
        bool offersTls;
        bool allowPlain;
        bool sent;
    } cases[] = {
        {"127.0.0.1", true, false, true},   {"localhost", true, false, true},   {"localhost", true, true, true},
        {"127.0.0.1", false, false, false}, {"localhost", false, false, false}, {"localhost", false, true, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.host) + (c.offersTls ? " STARTTLS" : " sin TLS")
                     + (c.allowPlain ? " permitido" : ""));
        SmtpSink& sink = c.offersTls ? tls : plain;
        // Both sinks serve several cases and keep their sessions, so each case is measured against
        // the count before it.
        const qsizetype before = sink.sessions().size();
        // The counter gives each case its own database, mail_hosts_1 to mail_hosts_6, so no rows
        // carry over.
        MailProfile profile(QString("mail_hosts_%1").arg(++n).toUtf8().constData(), sink.port());
        execSql(profile.conn(), "UPDATE PARAMS_SYSTEM SET VALOR=:H WHERE ID_PARAM='SmtpServerName'", {{"H", c.host}});
        profile.set("SmtpPermitirSinTLS", c.allowPlain ? "true" : "false");
        TMAIL mail(profile.conn(), "TMAIL");
        mail.To_mail = "cliente@correo.mx";
        mail.name_file = "F";
        const QString error = errorOf([&] { mail.SEND_MAIL(dir.path() + "/", "S"); });
        // Holds for refused cases too: the client must connect to learn that TLS is not offered.
        ASSERT_EQ(sink.sessions().size(), before + 1);
        const SmtpSession session = sink.sessions().last();
        if (c.sent) {
            // This is the text errorOf gives when the call raises nothing.
            EXPECT_EQ(error, "(no error)");
            EXPECT_EQ(session.password, password);
            EXPECT_EQ(session.authOverTls, c.offersTls);
            EXPECT_EQ(session.tlsVersion.isEmpty(), !c.offersTls);
            EXPECT_FALSE(session.message.isEmpty());
        } else {
            EXPECT_EQ(error, "Error: EL SERVIDOR DE CORREO NO OFRECE TLS");
            EXPECT_TRUE(session.password.isEmpty());
            EXPECT_TRUE(session.message.isEmpty());
        }
    }
}
