#pragma once
#include "platform/base/AppError.h"
#include "platform/net/SoapBinding.h"
#include "platform/net/WsdlDescription.h"
#include "platform/net/XmlTree.h"
#include <QHash>
#include <QList>
#include <QStringList>

namespace net {

// A parameter of an operation; its element is written even when the text is empty.
class SoapParam {
public:
    static SoapParam string(const QString& name, const QString& value);
    static SoapParam shortInt(const QString& name, int value);  // XML Schema short
    static SoapParam int32(const QString& name, qint32 value);  // XML Schema int

    const QString& name() const { return name_; }
    // The element's text; a short outside -32768..32767 raises instead.
    QString wireText() const;

private:
    SoapParam(const QString& name, const QString& text, bool isShort, int number)
            : name_(name), text_(text), isShort_(isShort), number_(number)
    {
    }
    QString name_;
    QString text_;
    bool isShort_;
    int number_;
};

// A flat complex result: the text of each field that came, and whether it came.
class SoapRecord {
public:
    bool has(const QString& field) const { return fields_.contains(field); }
    QString value(const QString& field) const { return fields_.value(field); }
    void set(const QString& field, const QString& value) { fields_.insert(field, value); }

private:
    QHash<QString, QString> fields_;
};

// The reply of one call, read in the shape the caller expects. A reply without that shape
// raises a Reply NetError.
class SoapReply {
public:
    SoapReply(const SoapBinding& binding, const QString& operation, const QString& address, XmlTree tree);
    // The first element inside <op>Result, as written; empty when it holds none.
    QString resultXml() const;
    // The reply's list of strings, in order.
    QStringList items() const;
    // The fields of the complex type in <op>Result.
    SoapRecord record() const;

private:
    const XmlElement& response() const;
    const XmlElement& result() const;

    SoapBinding binding_;
    QString operation_;
    QString address_;
    XmlTree tree_;
};

// Where a service is: its address when given, else the address of the port of the service
// in the service description.
struct SoapEndpoint {
    QString url;
    QString wsdl;
    QString service;
    QString port;
    int connectTimeoutMs = 0;  // 0 or less: the library's default
    int totalTimeoutMs = 0;    // 0 or less: 60 s
    bool followRedirects = true;
};

// Calls operations of one service. A SOAP fault raises SoapFault; an HTTP error without a
// SOAP reply, a transport, TLS or time-out failure and an unreadable reply raise their own
// kinds of NetError.
class SoapClient {
public:
    SoapClient(const SoapBinding& binding, SoapEndpoint endpoint);
    SoapReply call(const QString& operation, const QList<SoapParam>& params) const;

private:
    WsdlDescription description() const;
    AppError notFound() const;
    QString address() const;
    QString serviceNamespace() const;

    SoapBinding binding_;
    SoapEndpoint endpoint_;
};

}  // namespace net
