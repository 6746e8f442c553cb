#pragma once
#include "HttpDouble.h"
#include "SatLedger.h"
#include <QSet>

// The uploaded part of an issue request.
struct RestUpload {
    QByteArray name;
    QByteArray fileName;
    QByteArray contentType;
    QByteArray data;
};
RestUpload uploadOf(const HttpRecord& request);

// The REST stamping provider: POST base + "/cfdi33/issue/v4/" (or ".../v4/b64") with the
// CFDI as a multipart part, sealed and stamped, and POST base + "/cfdi33/cancel/RFC/UUID/REASON/[SUBSTITUTE/]",
// answering JSON. A document stamped before answers the "307." rejection with the earlier
// stamped document, a cancellation of a document the ledger shows cancelled the rejection
// "202"; a token other than the double's answers 401.
class RestStampDouble {
public:
    RestStampDouble(SatLedger& ledger, const QString& token, SSL_CTX* tls = nullptr);
    QString baseUrl() const { return http_.baseUrl(); }
    void script(const QList<Scripted>& steps) { http_.script(steps); }
    void hold() { http_.hold(); }
    void release() { http_.release(); }
    QList<HttpRecord> requests() const { return http_.requests(); }

    QString uuid = "9B4C1E6A-2F3D-4A5B-8C7D-0E1F2A3B4C5D";
    QString rejectMessage = "301. XML mal formado.";
    QString rejectDetail = "El comprobante no cumple con el estándar.";
    // When set, makes the stamped document of the one sent (sealed) instead of the double's own stamp.
    std::function<QString(const QString& cfdi)> stamper;

private:
    HttpAnswer answer(const HttpRecord& request, Step step);
    HttpAnswer issue(const HttpRecord& request, bool base64, bool accepted);
    HttpAnswer cancel(const QList<QByteArray>& path, bool accepted);

    SatLedger& ledger_;
    QString token_;
    QMutex mutex_;
    QHash<QByteArray, QString> stampedBefore_;  // sent document -> stamped document
    HttpDouble http_;                           // last: stops before the rest goes
};
