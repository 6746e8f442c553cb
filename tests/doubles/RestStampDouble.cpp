#include "RestStampDouble.h"
#include "Mime.h"
#include "Stamp.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

HttpAnswer json(int status, const QJsonObject& object)
{
    return {status, "application/json; charset=utf-8", QJsonDocument(object).toJson(QJsonDocument::Compact), {}};
}

HttpAnswer refusal(int status, const QString& message, const QString& detail)
{
    return json(status,
                {{"data", QJsonValue::Null}, {"message", message}, {"messageDetail", detail}, {"status", "error"}});
}

}  // namespace

RestUpload uploadOf(const HttpRecord& request)
{
    const MimePart form =
        MimePart::parse("Content-Type: " + request.header("Content-Type") + "\r\n\r\n" + request.body);
    const QList<MimePart> parts = form.parts();
    if (parts.isEmpty())
        return {};
    const MimePart& part = parts.first();
    return {part.parameter("Content-Disposition", "name"), part.parameter("Content-Disposition", "filename"),
            part.header("Content-Type"), part.content()};
}

RestStampDouble::RestStampDouble(SatLedger& ledger, const QString& token, SSL_CTX* tls)
        : ledger_(ledger), token_(token), http_([this](const HttpRecord& r, Step s) { return answer(r, s); }, tls)
{
}

HttpAnswer RestStampDouble::answer(const HttpRecord& request, Step step)
{
    if (request.header("Authorization") != "Bearer " + token_.toUtf8())
        return refusal(401, "401", "Token de acceso no válido");
    const QList<QByteArray> path = request.target.split('/');  // "", "cfdi33", ...
    const bool accepted = step == Step::Accept;
    if (request.method == "POST" && request.target == "/cfdi33/issue/v4/")
        return issue(request, false, accepted);
    if (request.method == "POST" && request.target == "/cfdi33/issue/v4/b64")
        return issue(request, true, accepted);
    if (request.method == "POST" && path.size() >= 7 && path[1] == "cfdi33" && path[2] == "cancel")
        return cancel(path, accepted);
    return refusal(404, "404", "Recurso no encontrado");
}

HttpAnswer RestStampDouble::issue(const HttpRecord& request, bool base64, bool accepted)
{
    if (!accepted)
        return refusal(400, rejectMessage, rejectDetail);
    const QByteArray sent = uploadOf(request).data;
    QString cfdi = QString::fromUtf8(base64 ? QByteArray::fromBase64(sent) : sent);
    if (cfdi.startsWith(QChar(0xFEFF)))
        cfdi.remove(0, 1);
    cfdi = stamp::sealed(cfdi);
    {
        QMutexLocker lock(&mutex_);
        if (stampedBefore_.contains(sent))
            return refusal(400, "307. El comprobante contiene un timbre previo.", stampedBefore_.value(sent));
    }
    static const QRegularExpression seal(R"(\sSello="([^"]*)\")");
    const QString sello = seal.match(cfdi).captured(1);
    const QString stamped = stamper ? stamper(cfdi) : stamp::stamped(cfdi, uuid);
    {
        QMutexLocker lock(&mutex_);
        stampedBefore_.insert(sent, stamped);
    }
    ledger_.stamped(uuid);
    const QJsonObject data{{"cadenaOriginalSAT", stamp::chain(uuid, sello)},
                           {"cfdi", stamped},
                           {"fechaTimbrado", stamp::fecha},
                           {"noCertificadoCFDI", "30001000000500003416"},
                           {"noCertificadoSAT", stamp::noCertificadoSat},
                           {"qrCode", stamp::qrPicture},
                           {"selloCFDI", sello},
                           {"selloSAT", stamp::selloSat},
                           {"uuid", uuid},
                           {"status", "success"}};
    return json(200,
                {{"data", data}, {"message", "Comprobante timbrado"}, {"messageDetail", ""}, {"status", "success"}});
}

HttpAnswer RestStampDouble::cancel(const QList<QByteArray>& path, bool accepted)
{
    if (!accepted)
        return refusal(400, "205", "UUID no existe");
    const QString rfc = QString::fromUtf8(path[3]);
    const QString folio = QString::fromUtf8(path[4]);
    if (ledger_.status(folio).estado == "Cancelado")
        return refusal(400, "202", "UUID Previamente cancelado");
    ledger_.cancelled(folio);
    const QString acuse = "<Acuse Fecha=\"2024-05-11T10:00:00\" RfcEmisor=\"" + rfc + "\"><Folios><UUID>" + folio
                          + "</UUID><EstatusUUID>201</EstatusUUID></Folios></Acuse>";
    const QJsonObject data{{"acuse", acuse}, {"uuid", QJsonObject{{"lista", folio}}}};
    return json(200, {{"data", data},
                      {"message", "Solicitud de cancelación recibida"},
                      {"messageDetail", ""},
                      {"status", "success"}});
}
