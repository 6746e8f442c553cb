#include "CentralDouble.h"
#include "sync/records/TresolanContract.h"

CentralDouble::CentralDouble(const QString& service, const QString& port, SSL_CTX* tls)
        : soap_({"1.1", ns, false, "javax.xml.bind.JAXBException",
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
            QStringList items{"-1", "Solicitud rechazada por el servicio central"};
            if (accepted) {
                QMutexLocker lock(&mutex_);
                items = replies_.value(call.operation, {successCode});
            }
            QString xml;
            for (const QString& item : items)
                xml += "<return>" + item.toHtmlEscaped() + "</return>";
            return xml;
        });
    }
    soap_.serveDescription(
        ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<definitions xmlns=\"http://schemas.xmlsoap.org/wsdl/\" xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\" "
         "xmlns:tns=\""
         + QString(ns) + "\" targetNamespace=\"" + QString(ns) + "\" name=\"" + service
         + "\">"
           "<binding name=\""
         + port
         + "Binding\" type=\"tns:TresolanWS\">"
           "<soap:binding transport=\"http://schemas.xmlsoap.org/soap/http\" style=\"document\"/></binding>"
           "<service name=\""
         + service + "\"><port name=\"" + port + "\" binding=\"tns:" + port
         + "Binding\">"
           "<soap:address location=\""
         + soap_.url() + "\"/></port></service></definitions>")
            .toUtf8());
}

void CentralDouble::reply(const QString& operation, const QStringList& items)
{
    QMutexLocker lock(&mutex_);
    replies_.insert(operation, items);
}
