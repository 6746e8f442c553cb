/*
 * Fetches a service description over HTTP or from disk, reduces it to a target namespace and a
 * table of port addresses, and keeps the result in memory. load looks in a process-wide table
 * first, then passes the fetched bytes to read, which parses them through XmlTree. address answers
 * from the finished table without any further input or output.
 */
#include "platform/net/WsdlDescription.h"
#include "platform/net/HttpClient.h"
#include "platform/net/NetError.h"
#include "platform/net/XmlTree.h"
#include <QFile>
#include <QMutex>
#include <QUrl>

namespace net {
namespace {

QByteArray fetch(const QString& location, int connectTimeoutMs, int totalTimeoutMs)
{
    const QUrl url(location);
    const QString scheme = url.scheme().toLower();
    if (scheme == "http" || scheme == "https") {
        HttpRequest request;
        request.url = location;
        request.connectTimeoutMs = connectTimeoutMs;
        request.totalTimeoutMs = totalTimeoutMs;
        const HttpResponse response = HttpClient().send(request);
        // Only statuses from 400 up are raised here; any other body goes on to read, which rejects
        // it if it is not a description.
        if (response.status >= 400)
            throw NetError(Failure::Http, QString("Error HTTP %1 DE %2").arg(response.status).arg(location),
                           response.status);
        return response.body;
    }
    // Any other scheme falls through to here, and the location is then opened as a plain path.
    QFile file(scheme == "file" ? url.toLocalFile() : location);
    if (!file.open(QIODevice::ReadOnly))
        throw NetError(Failure::Transport, "Error: NO SE PUDO LEER " + location + ": " + file.errorString());
    return file.readAll();
}

}  // namespace

WsdlDescription WsdlDescription::load(const QString& location, int connectTimeoutMs, int totalTimeoutMs)
{
    static QMutex mutex;
    static QHash<QString, WsdlDescription> loaded;
    {
        // The lock covers the lookup but not the fetch, so a slow server does not hold up callers
        // asking for other locations. Two threads that miss the same location together both fetch
        // it.
        QMutexLocker lock(&mutex);
        if (loaded.contains(location))
            return loaded.value(location);
    }
    const WsdlDescription description = read(location, fetch(location, connectTimeoutMs, totalTimeoutMs));
    QMutexLocker lock(&mutex);
    // Reached only when fetch and read succeeded: a failure throws earlier, nothing is stored, and
    // the next call tries again.
    loaded.insert(location, description);
    return description;
}

WsdlDescription WsdlDescription::read(const QString& location, const QByteArray& text)
{
    const std::optional<XmlTree> tree = XmlTree::parse(text);
    if (!tree || tree->root().name != "definitions")
        throw NetError(Failure::Reply, "Error: DESCRIPCION DE SERVICIO NO VALIDA EN " + location);
    WsdlDescription description;
    const XmlElement& root = tree->root();
    description.targetNamespace_ = root.attributes.value("targetNamespace");
    for (const XmlElement& service : root.children) {
        if (service.name != "service")
            continue;
        for (const XmlElement& port : service.children) {
            // Names are compared without their prefix, so an address element of any SOAP version's
            // namespace matches. Ports without one are left out.
            const XmlElement* address = port.child("address");
            if (port.name == "port" && address)
                description.addresses_.insert(service.attributes.value("name") + "/" + port.attributes.value("name"),
                                              address->attributes.value("location"));
        }
    }
    return description;
}

QString WsdlDescription::address(const QString& service, const QString& port) const
{
    // The key must be joined just as read joins it, "service/port"; an unknown key gives an empty
    // string.
    return addresses_.value(service + "/" + port);
}

}  // namespace net
