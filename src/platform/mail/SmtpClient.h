#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace mail {

struct SmtpServer {
    QString host;
    int port = 25;
    QString user;  // empty: no authentication
    QString password;
    // The conversation starts in plain text and must switch to TLS 1.2 or later before
    // anything else is said; false: no TLS.
    bool startTls = false;
    // With startTls: a server that does not offer STARTTLS is talked to in plain text.
    bool allowPlain = false;
    int connectTimeoutMs = 0;  // 0 or less: the library's default
    int totalTimeoutMs = 0;    // 0 or less: 60 s
};

struct SmtpAttachment {
    QString fileName;
    QByteArray data;
};

struct SmtpMessage {
    QString from;
    QString replyTo;
    QStringList to;
    QStringList cc;
    QString subject;
    QString body;
    bool highestPriority = false;
    QList<SmtpAttachment> attachments;
};

// Sends mail over SMTP. A server that refuses raises a Rejected NetError carrying its
// reply; other failures raise their own kinds of NetError.
class SmtpClient {
public:
    explicit SmtpClient(SmtpServer server) : server_(std::move(server)) {}
    void send(const SmtpMessage& message) const;

private:
    SmtpServer server_;
};

}  // namespace mail
