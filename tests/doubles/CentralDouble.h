#pragma once
#include "SoapDouble.h"

// The central web service: serves a description naming the test's service and port, and
// answers the operations of its interface with the "return" items the test sets (by
// default the operation's success code alone). A rejection answers "-1" and a reason.
class CentralDouble {
public:
    static constexpr const char* ns = "http://central.ws/";

    CentralDouble(const QString& service, const QString& port, SSL_CTX* tls = nullptr);
    QString wsdlUrl() const { return soap_.url() + "?wsdl"; }
    void reply(const QString& operation, const QStringList& items);
    // Serves a description whose port names this address in place of the double's own.
    void describeAddress(const QString& address);
    SoapDouble& soap() { return soap_; }

private:
    void describe(const QString& address);
    static QString returns(const QStringList& items);

    QString service_;
    QString port_;
    QMutex mutex_;
    QHash<QString, QString> replies_;  // the <return> elements of each operation
    SoapDouble soap_;
};
