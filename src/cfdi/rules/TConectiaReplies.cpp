/*
 * Turns the stamping provider's JSON text into the two reply types and back. Reading parses the
 * text once, copies the message and status texts, then fills FData from "data"; writing builds the
 * same object and prints it as compact JSON. Member names are spelled out separately in the reader
 * and the writer, so a renamed member has to change in both.
 */
#include "cfdi/rules/TConectiaReplies.h"
#include "platform/base/AppError.h"
#include "platform/net/NetError.h"
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QJsonObject objectOf(const QString& text)
{
    // A well-formed JSON array is refused like malformed text, so callers can look up members
    // without checking the document again.
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw AppError("Respuesta no válida del servicio de timbrado: " + net::replyExcerpt(text));
    return doc.object();
}

// A text member; numbers and booleans as their text, null or missing as empty.
QString textOf(const QJsonObject& object, const char* name)
{
    const QJsonValue value = object.value(QLatin1String(name));
    if (value.isString())
        return value.toString();
    if (value.isNull() || value.isUndefined() || value.isObject() || value.isArray())
        return {};
    // Going through QVariant gives 12 as "12" and true as "true"; QJsonValue::toString would
    // return an empty text for both.
    return value.toVariant().toString();
}

// ISO 8601; a text without offset is taken as UTC.
QDateTime utcOf(const QJsonObject& object, const char* name)
{
    QDateTime value = QDateTime::fromString(textOf(object, name), Qt::ISODateWithMs);
    if (!value.isValid())
        return {};
    // setTimeSpec relabels the clock time without shifting it: 10:00:00 without offset becomes
    // 10:00 UTC, while 10:00:00-06:00 skips this branch and toUTC makes it 16:00.
    if (value.timeSpec() == Qt::LocalTime)
        value.setTimeSpec(Qt::UTC);
    return value.toUTC();
}

QJsonValue dateValue(const QDateTime& value)
{
    // An invalid date is written as null, which utcOf reads back as an invalid date.
    return value.isValid() ? QJsonValue(value.toUTC().toString(Qt::ISODateWithMs)) : QJsonValue();
}

QString jsonText(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

template <typename Reply>
void readHeader(Reply& reply, const QJsonObject& object)
{
    reply.FMessage = textOf(object, "message");
    reply.FMessageDetail = textOf(object, "messageDetail");
    reply.FStatus = textOf(object, "status");
}

template <typename Reply>
QJsonObject header(const Reply& reply, const QJsonValue& data)
{
    return {{"data", data},
            {"message", reply.FMessage},
            {"messageDetail", reply.FMessageDetail},
            {"status", reply.FStatus}};
}

}  // namespace

TStampResponseV4 TStampResponseV4::FromJsonString(const QString& text)
{
    const QJsonObject object = objectOf(text);
    TStampResponseV4 reply;
    readHeader(reply, object);
    const QJsonValue data = object.value("data");
    // FData starts out holding an empty TDataClass, so it must be reset here or a rejection would
    // look like a reply with blank data.
    if (!data.isObject()) {
        reply.FData.reset();
        return reply;
    }
    const QJsonObject d = data.toObject();
    // The values are matched to TDataClass by position, not by name. Nearly all are QString, so a
    // swapped pair would still compile.
    reply.FData = TDataClass{textOf(d, "cadenaOriginalSAT"),
                             textOf(d, "cfdi"),
                             utcOf(d, "fechaTimbrado"),
                             textOf(d, "noCertificadoCFDI"),
                             textOf(d, "noCertificadoSAT"),
                             textOf(d, "qrCode"),
                             textOf(d, "selloCFDI"),
                             textOf(d, "selloSAT"),
                             textOf(d, "uuid"),
                             textOf(d, "status")};
    return reply;
}

QString TStampResponseV4::ToJsonString() const
{
    // A default QJsonValue is null, so a reply without FData is written with "data":null and reads
    // back without FData.
    QJsonValue data;
    if (FData)
        data = QJsonObject{{"cadenaOriginalSAT", FData->FCadenaOriginalSAT},
                           {"cfdi", FData->FCfdi},
                           {"fechaTimbrado", dateValue(FData->FFechaTimbrado)},
                           {"noCertificadoCFDI", FData->FNoCertificadoCFDI},
                           {"noCertificadoSAT", FData->FNoCertificadoSAT},
                           {"qrCode", FData->FQrCode},
                           {"selloCFDI", FData->FSelloCFDI},
                           {"selloSAT", FData->FSelloSAT},
                           {"uuid", FData->FUuid},
                           {"status", FData->FStatus}};
    return jsonText(header(*this, data));
}

TCancelationResponse TCancelationResponse::FromJsonString(const QString& text)
{
    const QJsonObject object = objectOf(text);
    TCancelationResponse reply;
    readHeader(reply, object);
    const QJsonValue data = object.value("data");
    if (!data.isObject()) {
        reply.FData.reset();
        return reply;
    }
    const QJsonObject d = data.toObject();
    // When "uuid" is not an object, toObject yields an empty one and FLista ends up empty instead
    // of raising.
    reply.FData = TDataClass{textOf(d, "acuse"), TUuidClass{textOf(d.value("uuid").toObject(), "lista")}};
    return reply;
}

QString TCancelationResponse::ToJsonString() const
{
    QJsonValue data;
    if (FData)
        data = QJsonObject{{"acuse", FData->FAcuse}, {"uuid", QJsonObject{{"lista", FData->FUuid.FLista}}}};
    return jsonText(header(*this, data));
}
