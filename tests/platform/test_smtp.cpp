/*
 * Sends one sample mail through SmtpClient to an SmtpSink on the loopback address, then checks
 * what the sink recorded: envelope, credentials, TLS version and MIME content. message() builds
 * the same mail at each call, so a test can compare the received parts with a fresh copy, and
 * server() aims the client's settings at a given sink. The sink has to exist first, because its
 * port is read there. Sends that must fail are expected to throw NetError and are told apart by
 * its Failure kind.
 */
#include "Mime.h"
#include "SmtpSink.h"
#include "TestCa.h"
#include "platform/mail/SmtpClient.h"
#include "platform/net/NetError.h"
#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace mail;
using net::Failure;
using net::NetError;

namespace {

const QByteArray xmlFile = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><cfdi:Comprobante Folio=\"ñ\"/>\r\n";
// Holds a zero byte, a byte above 127 and a line with a lone dot, which ends the data in SMTP, so
// the file arrives intact only if the client encodes it.
const char pdfBytes[] = "%PDF-1.4\n\x00\xff\x10\r\n.\r\nend";
// The length is given because the data has a zero byte inside: measured as a C string it would
// stop after 9 bytes instead of 20. The subtraction drops the literal's own terminator.
const QByteArray pdfFile(pdfBytes, sizeof pdfBytes - 1);

SmtpServer server(const SmtpSink& sink, const QString& password, bool startTls)
{
    SmtpServer server;
    server.host = "127.0.0.1";
    server.port = sink.port();
    server.user = "ventas@empresa.mx";
    // The password is a parameter so that a test can send one that the sink, built with its own,
    // must refuse.
    server.password = password;
    server.startTls = startTls;
    return server;
}

SmtpMessage message()
{
    SmtpMessage message;
    message.from = "ventas@empresa.mx";
    message.replyTo = "ventas@empresa.mx";
    message.to = {"cliente@correo.mx", "compras@correo.mx"};
    message.cc = {"contador@correo.mx"};
    // Long and accented on purpose: the header has to be encoded and folded, and must still read
    // back as this exact text.
    message.subject = "Factura A-7 de Compañía Ñandú, S.A. de C.V. con un asunto largo que se parte en palabras";
    message.body = "Le enviamos su factura electrónica.";
    message.highestPriority = true;
    message.attachments = {{"FAC_A_7.XML", xmlFile}, {"FAC_A_7.PDF", pdfFile}};
    return message;
}

}  // namespace

TEST(SmtpClient, SendsTheMessageWithBothAttachments)
{
    SmtpSink sink("ventas@empresa.mx", "secreto");
    SmtpClient(server(sink, "secreto", false)).send(message());

    ASSERT_EQ(sink.sessions().size(), 1);
    const SmtpSession session = sink.sessions().first();
    EXPECT_EQ(session.user, "ventas@empresa.mx");
    EXPECT_EQ(session.password, "secreto");
    EXPECT_EQ(session.mailFrom, "ventas@empresa.mx");
    // The envelope lists the To addresses first and the Cc address after them; a copy named only
    // in the header would never be delivered.
    EXPECT_EQ(session.rcptTo, (QStringList{"cliente@correo.mx", "compras@correo.mx", "contador@correo.mx"}));

    const MimePart mail = MimePart::parse(session.message);
    EXPECT_EQ(mail.text("Subject"), message().subject);
    EXPECT_EQ(mail.header("From"), "ventas@empresa.mx");
    EXPECT_EQ(mail.header("Reply-To"), "ventas@empresa.mx");
    EXPECT_EQ(mail.header("To"), "cliente@correo.mx, compras@correo.mx");
    EXPECT_EQ(mail.header("Cc"), "contador@correo.mx");
    EXPECT_EQ(mail.header("X-Priority"), "1");
    EXPECT_FALSE(mail.header("Date").isEmpty());

    const QList<MimePart> parts = mail.parts();
    // The body comes first and the attachments follow in list order. The assertion stops the test
    // before the indexing below could run past the end.
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(QString::fromUtf8(parts[0].content()), message().body);
    EXPECT_EQ(parts[1].parameter("Content-Disposition", "filename"), "FAC_A_7.XML");
    EXPECT_EQ(parts[1].content(), xmlFile);
    EXPECT_EQ(parts[2].parameter("Content-Disposition", "filename"), "FAC_A_7.PDF");
    EXPECT_EQ(parts[2].content(), pdfFile);

    // Without a reply-to address the message carries no empty header for it.
    SmtpMessage noReply = message();
    noReply.replyTo.clear();
    SmtpClient(server(sink, "secreto", false)).send(noReply);
    // The sink keeps its earlier session, so the second send makes two and the new one is the
    // last.
    ASSERT_EQ(sink.sessions().size(), 2);
    EXPECT_FALSE(sink.sessions().last().message.contains("Reply-To:"));
}

TEST(SmtpClient, RequiredStartTlsComesBeforeTheCredentials)
{
    SmtpSink sink("ventas@empresa.mx", "secreto", TestCa::trusted().serverContext());
    SmtpClient(server(sink, "secreto", true)).send(message());
    ASSERT_EQ(sink.sessions().size(), 1);
    const SmtpSession session = sink.sessions().first();
    EXPECT_TRUE(session.tlsVersion == "TLSv1.2" || session.tlsVersion == "TLSv1.3") << session.tlsVersion.toStdString();
    EXPECT_TRUE(session.authOverTls);
    EXPECT_EQ(MimePart::parse(session.message).parts().size(), 3);

    // A server without STARTTLS, and one that offers only TLS 1.0 and 1.1: no credentials go.
    SmtpSink plain("ventas@empresa.mx", "secreto");
    SmtpSink oldTls("ventas@empresa.mx", "secreto", TestCa::trusted().oldTlsContext());
    // Both servers must fail alike: one has no TLS context at all, the other has one limited to
    // old versions.
    for (SmtpSink* sink : {&plain, &oldTls}) {
        try {
            SmtpClient(server(*sink, "secreto", true)).send(message());
            ADD_FAILURE() << "sent without TLS 1.2";
        } catch (const NetError& e) {
            EXPECT_EQ(e.failure(), Failure::Tls) << e.what();
        }
        // A session is recorded even though the send failed, which shows that the client did
        // connect and gave up before authenticating.
        ASSERT_EQ(sink->sessions().size(), 1);
        EXPECT_TRUE(sink->sessions().first().mechanism.isEmpty());
        EXPECT_TRUE(sink->sessions().first().password.isEmpty());
    }
}

TEST(SmtpClient, AuthenticatesWithWhatTheServerOffers)
{
    for (const QByteArray mechanism : {"PLAIN", "LOGIN"}) {
        SCOPED_TRACE(mechanism.constData());
        // The null argument is the TLS context, so this conversation stays in clear and the
        // mechanism is the one thing that changes between rounds.
        SmtpSink sink("ventas@empresa.mx", "secreto", nullptr, mechanism);
        SmtpClient(server(sink, "secreto", false)).send(message());
        const SmtpSession session = sink.sessions().first();
        EXPECT_EQ(session.mechanism, QString(mechanism));
        EXPECT_EQ(session.user, "ventas@empresa.mx");
        EXPECT_EQ(session.password, "secreto");
        EXPECT_EQ(session.rcptTo.size(), 3);
    }
}

TEST(SmtpClient, RefusalCarriesTheServersReply)
{
    struct Case {
        const char* name;
        QString password;
        bool rejectMessage;
        QString reply;
    };
    const QList<Case> cases{
        {"wrong password", "otra", false, "535 5.7.8 Authentication credentials invalid"},
        {"message refused", "secreto", true, "554 5.7.1 Message refused by policy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new sink for each case keeps the rejection setting of one from reaching the next.
        SmtpSink sink("ventas@empresa.mx", "secreto");
        sink.setRejectMessage(c.rejectMessage);
        try {
            SmtpClient(server(sink, c.password, false)).send(message());
            ADD_FAILURE() << "accepted";
        } catch (const NetError& e) {
            EXPECT_EQ(e.failure(), Failure::Rejected) << e.what();
            // Only the end is compared, which leaves the client free to put words of its own
            // before the server's code and text.
            EXPECT_TRUE(e.message().endsWith(c.reply)) << e.what();
        }
    }
}

// A server that takes the message and then says nothing: the send ends within its total
// time-out, the closing of the conversation included.
TEST(SmtpClient, ASilentServerAfterTheMessageEndsWithinTheTotalTimeout)
{
    SmtpSink sink("ventas@empresa.mx", "secreto");
    sink.setSilentAfterMessage(true);
    SmtpServer silent = server(sink, "secreto", false);
    silent.totalTimeoutMs = 1500;
    QElapsedTimer clock;
    clock.start();
    try {
        SmtpClient(silent).send(message());
        ADD_FAILURE() << "accepted";
    } catch (const NetError& e) {
        EXPECT_EQ(e.failure(), Failure::Timeout) << e.what();
    }
    // The margin over the 1500 ms limit is wide so that a slow machine does not fail the test.
    EXPECT_LT(clock.elapsed(), 20000);  // not the library's own two-minute wait for a reply
    // Proves that the time ran out after the message had arrived, not earlier in the conversation.
    EXPECT_FALSE(sink.sessions().first().message.isEmpty());
}
