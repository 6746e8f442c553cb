#pragma once
#include <QHash>
#include <QString>

namespace net {

// What the SOAP client takes from a service description: its target namespace and the
// address of each port of each service.
class WsdlDescription {
public:
    // The description at an http, https or file location (a "file:" URL or a plain path),
    // read once per location and kept for the rest of the run.
    static WsdlDescription load(const QString& location, int connectTimeoutMs, int totalTimeoutMs);
    // Reads a description's text; raises a Reply NetError when it is not one.
    static WsdlDescription read(const QString& location, const QByteArray& text);

    QString targetNamespace() const { return targetNamespace_; }
    // The address of the port, empty when the description has no such service and port.
    QString address(const QString& service, const QString& port) const;

private:
    QString targetNamespace_;
    QHash<QString, QString> addresses_;  // "service/port" -> address
};

}  // namespace net
