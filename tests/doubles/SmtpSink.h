#pragma once
#include "LoopbackServer.h"
#include <QList>
#include <QMutex>
#include <QStringList>
#include <memory>

// One SMTP conversation as the sink saw it.
struct SmtpSession {
    QString tlsVersion;  // empty while the conversation stayed in plain text
    QString mechanism;   // "PLAIN" or "LOGIN"; empty when the client did not authenticate
    QString user;
    QString password;
    bool authOverTls = false;
    QString mailFrom;
    QStringList rcptTo;
    QByteArray message;  // the DATA, dot-unstuffed
};

// A mail server on 127.0.0.1 that keeps what it is sent. It offers STARTTLS when given a
// TLS context (TestCa), offers the AUTH mechanisms given (PLAIN, LOGIN or both), refuses credentials other than its
// own with "535 5.7.8 ...", refuses the message itself while rejectMessage is set, and
// falls silent after the message while silentAfterMessage is set.
class SmtpSink {
public:
    SmtpSink(const QString& user, const QString& password, SSL_CTX* startTls = nullptr,
             const QByteArray& mechanisms = "PLAIN LOGIN");
    quint16 port() const { return server_->port(); }
    QList<SmtpSession> sessions() const;
    void setRejectMessage(bool reject, const QByteArray& reply = "554 5.7.1 Message refused by policy");
    // Keeps the message and then says nothing more until the client goes.
    void setSilentAfterMessage(bool silent);

private:
    void serve(Wire& wire);
    void update(qsizetype index, const SmtpSession& session);

    QString user_;
    QString password_;
    SSL_CTX* startTls_;
    QByteArray mechanisms_;
    mutable QMutex mutex_;
    bool rejectMessage_ = false;
    bool silentAfterMessage_ = false;
    QByteArray rejectReply_;
    QList<SmtpSession> sessions_;
    std::unique_ptr<LoopbackServer> server_;  // last: stops before the rest goes
};
