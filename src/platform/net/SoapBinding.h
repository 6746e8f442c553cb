#pragma once
#include <QList>
#include <QString>

namespace net {

enum class SoapVersion { Soap11, Soap12 };

// The SOAP action of an operation.
enum class SoapAction {
    NamespaceOperation,           // namespace + operation
    NamespaceInterfaceOperation,  // namespace + interface + "/" + operation
    Empty,                        // an empty SOAPAction
};

// Where a reply's list of strings stands.
enum class SoapList {
    AnyTypeInResult,   // "anyType" items inside <op>Result
    ReturnInResponse,  // "return" items directly inside <op>Response
};

// How one service is spoken to: document/literal wrapped, UTF-8, the reply wrapped in
// <op>Response.
struct SoapBinding {
    QString interfaceName;
    QList<int> rows;  // configuration rows that reach this service
    SoapVersion version;
    QString ns;  // empty: the target namespace of the service description
    SoapAction action;
    bool qualifiedParameters;  // parameter elements in the service's namespace
    SoapList list;
    QString recordNamespace;  // namespace of the fields of a complex result
};

}  // namespace net
