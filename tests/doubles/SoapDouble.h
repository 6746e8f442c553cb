#pragma once
#include "HttpDouble.h"
#include <QHash>
#include <QStringList>

// A parameter of a SOAP request as received: name, namespace (empty when unqualified), text.
struct SoapParamRecord {
    QString name;
    QString ns;
    QString value;
};

// A SOAP request as received.
struct SoapCall {
    QString version;  // "1.1" or "1.2"
    QByteArray contentType;
    QString action;  // SOAPAction (1.1) or the action of the content type (1.2)
    QString operation;
    QString operationNs;
    QList<SoapParamRecord> params;

    QStringList paramNames() const;
    QString value(const QString& param) const;
};

// How a double's service speaks.
struct SoapService {
    SoapService(QString version, QString ns, bool qualified, QString faultText = "Error interno del servicio",
                QString faultDetail = {})
            : version(std::move(version)), ns(std::move(ns)), qualified(qualified), faultText(std::move(faultText)),
              faultDetail(std::move(faultDetail))
    {
    }
    QString version;  // "1.1" or "1.2"
    QString ns;       // the service's namespace
    bool qualified;   // parameters and reply children in the namespace (.NET) or not (JAX-WS)
    QString faultText;
    QString faultDetail;  // XML written inside the fault's detail
};

// A SOAP service on 127.0.0.1: every request recorded with its operation and parameters,
// operations answered by the handlers of the double that owns it. A request in another SOAP
// version or namespace, or with other parameters, gets a fault, as the real service gives.
class SoapDouble {
public:
    // The content of <op>Response for an Accept (accepted) or a Reject step.
    using Operation = std::function<QString(const SoapCall&, bool accepted)>;

    explicit SoapDouble(SoapService service, SSL_CTX* tls = nullptr);
    // The operation answers only when its parameters come with these names in this order;
    // otherwise the double answers a fault.
    void on(const QString& operation, const QStringList& paramNames, Operation handler);

    // The service's address; each double has its own path, so no two share an address.
    QString url() const { return http_.baseUrl() + path_; }
    // GET of url() + "?wsdl" answers this service description.
    void serveDescription(const QByteArray& wsdl);
    void script(const QList<Scripted>& steps) { http_.script(steps); }
    void hold() { http_.hold(); }
    void release() { http_.release(); }
    QList<SoapCall> calls() const;
    QList<HttpRecord> requests() const { return http_.requests(); }

private:
    HttpAnswer answer(const HttpRecord& request, Step step);
    HttpAnswer fault(const QString& text) const;
    // The envelope around the pieces of a body, written once as UTF-8: replies run to megabytes.
    HttpAnswer envelope(std::initializer_list<QStringView> body, int status) const;

    SoapService service_;
    QString path_;
    QHash<QString, QPair<QStringList, Operation>> operations_;
    HttpDouble http_;  // last: stops before the rest goes
};

// Parses a SOAP request; false when the body is no SOAP request.
bool readSoapCall(const HttpRecord& request, SoapCall& call);
