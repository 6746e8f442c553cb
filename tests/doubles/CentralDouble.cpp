#include "CentralDouble.h"
#include "sync/records/TresolanContract.h"

CentralDouble::CentralDouble(const QString& service, const QString& port, SSL_CTX* tls)
        : service_(service), port_(port), soap_({"1.1", ns, false, "javax.xml.bind.JAXBException",
                 "<ns2:JAXBException xmlns:ns2=\"http://central.ws/\"><message>javax.xml.bind.JAXBException</message>"
                 "</ns2:JAXBException>"},
                tls)
{
    for (const tresolan::Operation& operation : tresolan::operations()) {
        // The operations the system never calls answer "OK" unless the test says otherwise.
        const QString successCode = operation.successCode.isEmpty() ? "OK" : operation.successCode;
        QStringList names;
        for (const tresolan::Param& param : operation.params)
            names << param.name;
        soap_.on(operation.name, names, [this, successCode](const SoapCall& call, bool accepted) {
            if (!accepted)
                return returns({"-1", "Solicitud rechazada por el servicio central"});
            QMutexLocker lock(&mutex_);
            return replies_.value(call.operation, returns({successCode}));
        });
    }
    describe(soap_.url());
}

void CentralDouble::reply(const QString& operation, const QStringList& items)
{
    // Written here, so that a large reply costs the caller nothing while it waits for it.
    const QString xml = returns(items);
    QMutexLocker lock(&mutex_);
    replies_.insert(operation, xml);
}

QString CentralDouble::returns(const QStringList& items)
{
    QString xml;
    for (const QString& item : items)
        xml += "<return>" + item.toHtmlEscaped() + "</return>";
    return xml;
}

void CentralDouble::describeAddress(const QString& address) { describe(address); }

void CentralDouble::describe(const QString& address)
{
    soap_.serveDescription(
        ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<definitions xmlns=\"http://schemas.xmlsoap.org/wsdl/\" xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\" "
         "xmlns:tns=\""
         + QString(ns) + "\" targetNamespace=\"" + QString(ns) + "\" name=\"" + service_
         + "\">"
           "<binding name=\""
         + port_
         + "Binding\" type=\"tns:TresolanWS\">"
           "<soap:binding transport=\"http://schemas.xmlsoap.org/soap/http\" style=\"document\"/></binding>"
           "<service name=\""
         + service_ + "\"><port name=\"" + port_ + "\" binding=\"tns:" + port_
         + "Binding\">"
           "<soap:address location=\""
         + address + "\"/></port></service></definitions>")
            .toUtf8());
}
