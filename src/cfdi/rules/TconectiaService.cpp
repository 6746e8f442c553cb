/*
 * Issues and cancels CFDIs over HTTP with static calls that share no object state: both build a
 * request, send it through a new HttpClient and give the body to a JSON reader. Issuing uploads
 * the XML as a file part read back from the working folder, while cancelling puts its data in the
 * address and sets no body.
 */
#include "cfdi/rules/TconectiaService.h"
#include "platform/base/AppError.h"
#include "platform/base/FileOut.h"
#include "platform/net/HttpClient.h"
#include "platform/xml/TXMLDocument.h"
#include <QDir>
#include <QFile>

namespace {

QByteArray bearer(const QString& token) { return "Authorization:Bearer " + token.toUtf8(); }

// The upload as it stands on disk in the working folder.
QByteArray throughTraceFile(const QString& xml)
{
    QFile file(QDir::current().filePath("xml.xml"));
    fileout::write(file.fileName(), "\xEF\xBB\xBF" + xml.toUtf8() + "\r\n");
    if (!file.open(QIODevice::ReadOnly))
        throw AppError("No se pudo leer " + file.fileName() + ": " + file.errorString());
    return file.readAll();
}

}  // namespace

TStampResponseV4 TconectiaService::StampV4(const QString& customId, const QString& URL, bool base64, const QString& xml,
                                           const QString& token, int* httpStatus)
{
    net::HttpRequest request;
    request.method = "POST";
    // The flag only picks the address, ".../v4/b64" or ".../v4/"; the text is uploaded as given,
    // so the caller must pass it already in the matching form.
    request.url = URL + "/cfdi33/issue/v4/" + (base64 ? "b64" : "");
    request.part = net::HttpPart{"XML", "xml.xml", "multipart/form-data", throughTraceFile(xml)};
    request.headerLines << bearer(token);
    if (!customId.isEmpty())
        request.headerLines << "customid:  " + customId.toUtf8();
    const net::HttpResponse response = net::HttpClient().send(request);
    // Stored before the body is parsed, so the caller has the status even when the parser raises.
    if (httpStatus)
        *httpStatus = response.status;
    return TStampResponseV4::FromJsonString(QString::fromUtf8(response.body));
}

QString TconectiaService::getIDCostumer(const TXMLDocument& cfdi)
{
    // Read by name, so that a CFDI 3.3 gives its own.
    TXMLDocument copy;
    // DocumentElement() is not const, so the const document is read through a freshly parsed copy.
    copy.LoadFromXML(cfdi.XML());
    const TXMLNode root = copy.DocumentElement();
    const TXMLNode emisor = root.FindChild("Emisor", root.NamespaceURI());
    // Absent parts become empty text but their underscores stay: without Serie and Emisor the
    // result looks like "Fecha__12_".
    return root.Attribute("Fecha") + "_" + root.Attribute("Serie") + "_" + root.Attribute("Folio") + "_"
           + (emisor ? emisor.Attribute("Rfc") : QString());
}

TCancelationResponse TconectiaService::CancelV4(const QString& URL, const QString& token, const QString& rfcEmisor,
                                                const QString& uuid, const QString& reason,
                                                const QString& uuidSustituye)
{
    net::HttpRequest request;
    request.method = "POST";
    request.url = URL + "/cfdi33/cancel/" + rfcEmisor + "/" + uuid + "/" + reason + "/";
    // With reason "02" the address ends at ".../02/" even if a substitute was passed.
    if (reason == "01" && !uuidSustituye.isEmpty())
        request.url += uuidSustituye + "/";
    request.headerLines << "Accept: application/json"
                        << "Content-Type: application/json" << bearer(token);
    QString reply;
    try {
        reply = QString::fromUtf8(net::HttpClient().send(request).body);
    } catch (const std::exception& e) {
        reply = errorText(e);
    }
    return TCancelationResponse::FromJsonString(reply);
}
