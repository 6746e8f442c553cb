#pragma once
#include "LoopbackServer.h"
#include <QByteArrayList>
#include <QHash>
#include <QList>
#include <QMutex>
#include <functional>
#include <memory>

// What a double does with the next request; a script runs out into Accept.
enum class Step {
    Accept,    // answers as the service does when all is well
    Reject,    // answers the service's own refusal
    Fault,     // SOAP fault
    Http500,   // HTTP 500 with a plain text body, no envelope
    Close,     // closes the connection without answering
    NotXml,    // HTTP 200 whose body is not XML
    Redirect,  // HTTP 307 to the same address
    Body,      // HTTP 200 with the step's body, as JSON
    Flood,     // HTTP 200 announcing and streaming the step's size in bytes, until the client goes
};

struct Scripted {
    Step step = Step::Accept;
    int delayMs = 0;  // waited before answering
    QByteArray body = {};  // of a Body step
    qint64 size = 0;  // of a Flood step
};

// A request as the double received it.
struct HttpRecord {
    QByteArray method;
    QByteArray target;           // path and query
    QByteArrayList headerLines;  // byte for byte
    QByteArray body;
    QString tlsVersion;  // empty over plain TCP

    // The value of the first header of that name, trimmed; empty when absent.
    QByteArray header(const QByteArray& name) const;
};

struct HttpAnswer {
    int status = 200;
    QByteArray contentType = "text/plain; charset=utf-8";
    QByteArray body;
    QByteArrayList extraHeaders;
};

// An HTTP/1.1 server on 127.0.0.1, over TLS with the context's certificate when one is
// given (TestCa), that records every request and answers it through the
// protocol double that owns it, or by the script's transport steps (Http500, Close, NotXml,
// Redirect, Body, Flood) and delays.
class HttpDouble {
public:
    // The owner's answer to a request for an Accept, Reject or Fault step.
    using Responder = std::function<HttpAnswer(const HttpRecord&, Step)>;
    explicit HttpDouble(Responder responder, SSL_CTX* tls = nullptr);

    QString baseUrl() const;
    // GET of this target answers the document, outside the script.
    void serveDocument(const QByteArray& target, const QByteArray& contentType, const QByteArray& body);
    void script(const QList<Scripted>& steps);
    // From hold() to release() (or the double's end), answers wait after their step's delay: a
    // test lets a service answer once what it checks meanwhile is done.
    void hold() { held_ = true; }
    void release() { held_ = false; }
    QList<HttpRecord> requests() const;

private:
    void serve(Wire& wire);
    static void send(Wire& wire, const HttpAnswer& answer);
    Scripted nextStep();

    Responder responder_;
    bool secure_;
    mutable QMutex mutex_;
    QList<Scripted> script_;
    QHash<QByteArray, HttpAnswer> documents_;
    QList<HttpRecord> requests_;
    std::atomic<bool> held_{false};
    std::unique_ptr<LoopbackServer> server_;  // last: stops before the rest goes
};

QByteArray httpStatusLine(int status);
