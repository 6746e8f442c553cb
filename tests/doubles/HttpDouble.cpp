#include "HttpDouble.h"
#include <optional>

QByteArray HttpRecord::header(const QByteArray& name) const
{
    for (const QByteArray& line : headerLines) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

QByteArray httpStatusLine(int status)
{
    switch (status) {
    case 200:
        return "HTTP/1.1 200 OK";
    case 307:
        return "HTTP/1.1 307 Temporary Redirect";
    case 400:
        return "HTTP/1.1 400 Bad Request";
    case 401:
        return "HTTP/1.1 401 Unauthorized";
    case 404:
        return "HTTP/1.1 404 Not Found";
    case 500:
        return "HTTP/1.1 500 Internal Server Error";
    default:
        return "HTTP/1.1 " + QByteArray::number(status) + " Status";
    }
}

HttpDouble::HttpDouble(Responder responder, SSL_CTX* tls) : responder_(std::move(responder)), secure_(tls != nullptr)
{
    server_ = std::make_unique<LoopbackServer>([this](Wire& wire) { serve(wire); }, tls, tls != nullptr);
}

QString HttpDouble::baseUrl() const
{
    return QString("%1://127.0.0.1:%2").arg(secure_ ? "https" : "http").arg(server_->port());
}

void HttpDouble::serveDocument(const QByteArray& target, const QByteArray& contentType, const QByteArray& body)
{
    QMutexLocker lock(&mutex_);
    documents_.insert(target, {200, contentType, body, {}});
}

void HttpDouble::script(const QList<Scripted>& steps)
{
    QMutexLocker lock(&mutex_);
    script_ = steps;
}

QList<HttpRecord> HttpDouble::requests() const
{
    QMutexLocker lock(&mutex_);
    return requests_;
}

Scripted HttpDouble::nextStep()
{
    QMutexLocker lock(&mutex_);
    return script_.isEmpty() ? Scripted{} : script_.takeFirst();
}

void HttpDouble::serve(Wire& wire)
{
    HttpRecord request;
    const QList<QByteArray> requestLine = wire.readLine().split(' ');
    if (requestLine.size() < 3)
        return;
    request.method = requestLine[0];
    request.target = requestLine[1];
    for (QByteArray line = wire.readLine(); !line.isEmpty(); line = wire.readLine())
        request.headerLines << line;
    if (request.header("Expect").compare("100-continue", Qt::CaseInsensitive) == 0)
        wire.write("HTTP/1.1 100 Continue\r\n\r\n");
    request.body = wire.read(request.header("Content-Length").toLongLong());
    request.tlsVersion = wire.tlsVersion();
    std::optional<HttpAnswer> document;
    {
        QMutexLocker lock(&mutex_);
        requests_ << request;
        if (request.method == "GET" && documents_.contains(request.target))
            document = documents_.value(request.target);
    }
    if (document) {
        send(wire, *document);
        return;
    }

    const Scripted step = nextStep();
    if (step.delayMs > 0 && !wire.pause(step.delayMs))
        return;
    while (held_)
        if (!wire.pause(10))
            return;
    switch (step.step) {
    case Step::Close:
        return;
    case Step::Http500:
        send(wire, {500, "text/html; charset=utf-8", "<html><body>Internal Server Error</body></html>", {}});
        return;
    case Step::NotXml:
        send(wire, {200, "text/plain; charset=utf-8", "esto no es XML", {}});
        return;
    case Step::Redirect:
        send(wire, {307, "text/plain", "moved", {"Location: " + baseUrl().toUtf8() + request.target}});
        return;
    case Step::Body:
        send(wire, {200, "application/json; charset=utf-8", step.body, {}});
        return;
    case Step::Flood: {
        wire.write(httpStatusLine(200) + "\r\nContent-Type: application/json\r\nContent-Length: "
                   + QByteArray::number(step.size) + "\r\nConnection: close\r\n\r\n");
        const QByteArray chunk(1 << 20, 'x');
        for (qint64 left = step.size; left > 0; left -= chunk.size())
            if (!wire.write(left < chunk.size() ? chunk.left(qsizetype(left)) : chunk))
                break;
        return;
    }
    default:
        send(wire, responder_(request, step.step));
    }
}

void HttpDouble::send(Wire& wire, const HttpAnswer& answer)
{
    QByteArray head = httpStatusLine(answer.status) + "\r\nContent-Type: " + answer.contentType
                      + "\r\nContent-Length: " + QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n";
    for (const QByteArray& line : answer.extraHeaders)
        head += line + "\r\n";
    if (wire.write(head + "\r\n"))
        wire.write(answer.body);
}
