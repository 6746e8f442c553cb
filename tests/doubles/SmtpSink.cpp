/*
 * Plays the server side of an SMTP conversation line by line and records what the client sends.
 * serve() takes a slot in the shared session list, fills a session of its own as commands arrive,
 * and copies it into the slot through update(), so sessions() can show a conversation still in
 * progress. The mutex guards the list and the reply switches, which may change while a
 * conversation runs; the credentials, mechanisms and TLS context are set at construction and read
 * without it.
 */
#include "SmtpSink.h"

namespace {

QString fromBase64(const QByteArray& text) { return QString::fromUtf8(QByteArray::fromBase64(text.trimmed())); }

// Takes what stands between the angle brackets, so trailing parameters such as SIZE=10 fall away;
// without a bracketed part the whole argument comes back, including its FROM: or TO:.
QString address(const QByteArray& argument)
{
    const qsizetype open = argument.indexOf('<');
    const qsizetype close = argument.indexOf('>', open);
    return QString::fromUtf8(open >= 0 && close > open ? argument.mid(open + 1, close - open - 1) : argument);
}

}  // namespace

SmtpSink::SmtpSink(const QString& user, const QString& password, SSL_CTX* startTls, const QByteArray& mechanisms)
        : user_(user), password_(password), startTls_(startTls), mechanisms_(mechanisms)
{
    server_ = std::make_unique<LoopbackServer>([this](Wire& wire) { serve(wire); }, startTls);
}

QList<SmtpSession> SmtpSink::sessions() const
{
    QMutexLocker lock(&mutex_);
    return sessions_;
}

void SmtpSink::setRejectMessage(bool reject, const QByteArray& reply)
{
    QMutexLocker lock(&mutex_);
    rejectMessage_ = reject;
    rejectReply_ = reply;
}

void SmtpSink::setSilentAfterMessage(bool silent)
{
    QMutexLocker lock(&mutex_);
    silentAfterMessage_ = silent;
}

void SmtpSink::update(qsizetype index, const SmtpSession& session)
{
    QMutexLocker lock(&mutex_);
    sessions_[index] = session;
}

void SmtpSink::serve(Wire& wire)
{
    qsizetype index;
    {
        QMutexLocker lock(&mutex_);
        // The slot number stays valid because sessions are only ever appended.
        index = sessions_.size();
        sessions_.append(SmtpSession{});
    }
    SmtpSession session;
    const auto reply = [&wire](const QByteArray& line) { wire.write(line + "\r\n"); };
    reply("220 sink.test ESMTP");
    while (!wire.atEnd()) {
        const QByteArray line = wire.readLine();
        const QList<QByteArray> words = line.split(' ');
        const QByteArray verb = words.first().toUpper();
        const QByteArray argument = line.mid(verb.size()).trimmed();
        if (verb == "EHLO" || verb == "HELO") {
            const bool offerTls = startTls_ && !wire.secure();
            // A hyphen after the code marks a line with more to follow and a space the last one,
            // so the AUTH line has to come last.
            reply("250-sink.test\r\n" + QByteArray(offerTls ? "250-STARTTLS\r\n" : "") + "250 AUTH " + mechanisms_);
        } else if (verb == "STARTTLS" && startTls_ && !wire.secure()) {
            // Sent in plain text, since the client begins the handshake only after reading it.
            reply("220 2.0.0 Ready to start TLS");
            if (!wire.startTls())
                break;
            session.tlsVersion = wire.tlsVersion();
        } else if (verb == "AUTH" && mechanisms_.split(' ').contains(words.value(1).toUpper())) {
            session.mechanism = QString::fromLatin1(words.value(1).toUpper());
            QByteArray initial = words.value(2);
            if (session.mechanism == "PLAIN") {
                if (initial.isEmpty()) {
                    reply("334 ");
                    initial = wire.readLine();
                }
                // PLAIN packs three fields separated by NUL: an authorization identity, the user
                // and the password. With the first left empty, user ana and password x split into
                // an empty field, ana and x.
                const QStringList fields = fromBase64(initial).split(QChar(0));
                session.user = fields.value(1);
                session.password = fields.value(2);
            } else {
                if (initial.isEmpty()) {
                    reply("334 VXNlcm5hbWU6");
                    initial = wire.readLine();
                }
                session.user = fromBase64(initial);
                reply("334 UGFzc3dvcmQ6");
                session.password = fromBase64(wire.readLine());
            }
            session.authOverTls = wire.secure();
            update(index, session);
            if (session.user == user_ && session.password == password_)
                reply("235 2.7.0 Authentication successful");
            else
                reply("535 5.7.8 Authentication credentials invalid");
        } else if (verb == "MAIL") {
            session.mailFrom = address(argument);
            reply("250 2.1.0 Ok");
        } else if (verb == "RCPT") {
            session.rcptTo << address(argument);
            reply("250 2.1.5 Ok");
        } else if (verb == "DATA") {
            reply("354 End data with <CR><LF>.<CR><LF>");
            QByteArray message;
            // A lone dot ends the message, and one leading dot is dropped from other lines, so a
            // sent "..x" is stored as ".x".
            for (QByteArray data = wire.readLine(); data != "." && !wire.atEnd(); data = wire.readLine())
                message += (data.startsWith('.') ? data.mid(1) : data) + "\r\n";
            session.message = message;
            QMutexLocker lock(&mutex_);
            const QByteArray refusal = rejectMessage_ ? rejectReply_ : QByteArray();
            const bool silent = silentAfterMessage_;
            // update() takes the same mutex, which is not recursive, so it has to be free by then.
            lock.unlock();
            if (silent) {
                update(index, session);
                // Reading on without answering keeps the connection open until the client closes
                // it.
                while (!wire.atEnd())
                    wire.readLine();
                break;
            }
            // Recorded before the answer: a client may close as soon as it reads it.
            update(index, session);
            reply(refusal.isEmpty() ? "250 2.0.0 Ok: queued" : refusal);
        } else if (verb == "QUIT") {
            reply("221 2.0.0 Bye");
            break;
        } else if (verb == "RSET" || verb == "NOOP") {
            reply("250 2.0.0 Ok");
        } else if (!line.isEmpty()) {
            reply("502 5.5.2 Command not recognized");
        }
        update(index, session);
    }
    update(index, session);
}
