/*
 * Sends one mail over SMTP with libcurl. The sender and recipients of the envelope, the header
 * lines and the MIME body are set on one transfer handle, which then runs once. While it runs, a
 * debug callback keeps the server's last line, which decides whether a failure is reported as a
 * refusal or as a transport error. The connection is shut down after the run, whatever its result.
 */
#include "platform/mail/SmtpClient.h"
#include "platform/net/CurlTransfer.h"
#include <QDateTime>
#include <QMimeDatabase>
#include <memory>
#include <sys/socket.h>

namespace mail {
namespace {

// A header text in UTF-8 as encoded words of at most 75 characters each, folded.
QByteArray encodedWords(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArrayList words;
    qsizetype start = 0;
    while (start < utf8.size()) {
        // 45 bytes make 60 Base64 characters, and the 12 of the marks around them bring a word to
        // 72, under the limit of 75. A subject of 100 ASCII letters gives words of 45, 45 and 10
        // bytes.
        qsizetype end = std::min(start + 45, utf8.size());
        // A byte of the form 10xxxxxx continues a character, so the cut moves back to where that
        // character starts, at most three bytes.
        while (end < utf8.size() && (uchar(utf8[end]) & 0xC0) == 0x80)
            --end;  // never split a character
        words << "=?UTF-8?B?" + utf8.mid(start, end - start).toBase64() + "?=";
        start = end;
    }
    return words.join("\r\n ");
}

using SList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

SList recipients(const QStringList& to, const QStringList& cc)
{
    curl_slist* list = nullptr;
    // The cc addresses must be here as well: the Cc header only shows them, delivery follows this
    // list. libcurl copies each string, so the temporaries may go.
    for (const QString& address : to + cc)
        list = curl_slist_append(list, ("<" + address.trimmed() + ">").toUtf8().constData());
    return SList(list, curl_slist_free_all);
}

// Keeps the last line the server said, to tell why it refused.
int keepServerReply(CURL*, curl_infotype type, char* data, size_t size, void* lastReply)
{
    // Only lines received from the server count; what we send and libcurl's own notes are passed
    // over. The data has no closing zero, hence the explicit size.
    if (type == CURLINFO_HEADER_IN) {
        const QByteArray line = QByteArray(data, qsizetype(size)).trimmed();
        if (!line.isEmpty())
            *static_cast<QByteArray*>(lastReply) = line;
    }
    return 0;
}

// Owns the MIME body: the text, then each attachment in Base64.
class MimeBody {
public:
    MimeBody(CURL* curl, const SmtpMessage& message) : mime_(curl_mime_init(curl))
    {
        const QByteArray body = message.body.toUtf8();
        curl_mimepart* text = curl_mime_addpart(mime_);
        // libcurl copies the bytes, so neither the local body nor the attachments need to outlive
        // this constructor.
        curl_mime_data(text, body.constData(), size_t(body.size()));
        curl_mime_type(text, "text/plain; charset=utf-8");
        curl_mime_encoder(text, "quoted-printable");
        const QMimeDatabase types;
        for (const SmtpAttachment& attachment : message.attachments) {
            curl_mimepart* part = curl_mime_addpart(mime_);
            curl_mime_data(part, attachment.data.constData(), size_t(attachment.data.size()));
            curl_mime_filename(part, attachment.fileName.toUtf8().constData());
            // The type comes from the file name's extension alone; nothing is read from disk.
            curl_mime_type(
                part,
                types.mimeTypeForFile(attachment.fileName, QMimeDatabase::MatchExtension).name().toUtf8().constData());
            curl_mime_encoder(part, "base64");
        }
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime_);
    }
    ~MimeBody() { curl_mime_free(mime_); }
    MimeBody(const MimeBody&) = delete;
    MimeBody& operator=(const MimeBody&) = delete;

private:
    curl_mime* mime_;
};

// Ends the conversation without its QUIT: libcurl sends it when the handle goes and waits up to
// two minutes for the reply, past the total time-out, when the server has fallen silent. The
// message's fate is known by then.
void hangUp(CURL* curl)
{
    curl_socket_t socket = CURL_SOCKET_BAD;
    // Shutdown ends both directions but leaves the descriptor open, since libcurl still owns it
    // and closes it itself.
    if (curl_easy_getinfo(curl, CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK && socket != CURL_SOCKET_BAD)
        ::shutdown(socket, SHUT_RDWR);
}

QByteArrayList headerLines(const SmtpMessage& message)
{
    QByteArrayList lines{
        "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toUtf8(),
        "From: " + message.from.toUtf8(),
        "To: " + message.to.join(", ").toUtf8(),
        "Subject: " + encodedWords(message.subject),
    };
    if (!message.replyTo.trimmed().isEmpty())
        lines << "Reply-To: " + message.replyTo.toUtf8();
    if (!message.cc.isEmpty())
        lines << "Cc: " + message.cc.join(", ").toUtf8();
    if (message.highestPriority)
        lines << "X-Priority: 1";
    return lines;
}

}  // namespace

void SmtpClient::send(const SmtpMessage& message) const
{
    net::CurlTransfer transfer(QString("smtp://%1:%2").arg(server_.host).arg(server_.port));
    CURL* curl = transfer.handle();
    transfer.setTimeouts(server_.connectTimeoutMs, server_.totalTimeoutMs);
    if (!server_.user.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, server_.user.toUtf8().constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, server_.password.toUtf8().constData());
    }
    // Without startTls the session stays plain. With it, allowPlain lets the mail go on
    // unencrypted when the server offers no TLS, and otherwise the transfer fails.
    const long tls = !server_.startTls ? CURLUSESSL_NONE : server_.allowPlain ? CURLUSESSL_TRY : CURLUSESSL_ALL;
    curl_easy_setopt(curl, CURLOPT_USE_SSL, tls);
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, ("<" + message.from.trimmed() + ">").toUtf8().constData());
    // libcurl keeps only the pointer to this list, and to the MIME body below, so both must live
    // until run() returns. String options are copied.
    const SList rcpt = recipients(message.to, message.cc);
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt.get());
    transfer.setHeaderLines(headerLines(message));
    MimeBody body(curl, message);

    QByteArray lastReply;
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, keepServerReply);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &lastReply);
    // The debug callback is called only in verbose mode.
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    const CURLcode code = transfer.run();
    hangUp(curl);
    if (code == CURLE_OK)
        return;
    // Tested before the reply, because a server refusing TLS may itself have answered with a 4 or
    // 5 code.
    if (code == CURLE_USE_SSL_FAILED)
        throw net::NetError(net::Failure::Tls, "Error: EL SERVIDOR DE CORREO NO OFRECE TLS");
    // SMTP replies starting with 4 are temporary refusals and those with 5 permanent ones; "550
    // ..." is reported as Rejected, while after "250 ..." the libcurl code tells the cause.
    if (lastReply.startsWith('4') || lastReply.startsWith('5'))
        throw net::NetError(net::Failure::Rejected,
                            "Error: EL SERVIDOR DE CORREO RECHAZO EL ENVIO: " + QString::fromUtf8(lastReply));
    throw transfer.error(code);
}

}  // namespace mail
