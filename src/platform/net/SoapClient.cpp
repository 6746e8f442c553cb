/*
 * Calls a SOAP operation over HTTP POST and reads the reply in the shape its binding describes.
 * call turns the parameters into text, finds the namespace and the address, writes the envelope,
 * sends it and sorts the answer into a fault, an HTTP error, an unreadable reply or a SoapReply.
 * The service description is consulted only for what the binding and the endpoint leave empty.
 * SoapReply owns the parsed tree, and its readers look elements up in it on each call.
 */
#include "platform/net/SoapClient.h"
#include "platform/net/HttpClient.h"
#include "platform/net/NetError.h"
#include <QXmlStreamWriter>
#include <limits>

namespace net {
namespace {

const QString soap11Ns = "http://schemas.xmlsoap.org/soap/envelope/";
const QString soap12Ns = "http://www.w3.org/2003/05/soap-envelope";

// The size of a reply that could not be read, which its excerpt may not show.
QString replySize(const QByteArray& body) { return QStringLiteral(" (%1 bytes recibidos)").arg(body.size()); }

NetError unreadable(const QString& address, const QString& what)
{
    return NetError(Failure::Reply, "Error: RESPUESTA NO VALIDA DE " + address + ": " + what);
}

// texts runs parallel to params, so texts[i] must belong to params[i]. Both namespaces are
// declared on the Envelope; unqualified parameters get an empty namespace and so carry no prefix.
// writeEndDocument closes the elements still open.
QByteArray envelope(const SoapBinding& binding, const QString& ns, const QString& operation,
                    const QList<SoapParam>& params, const QStringList& texts)
{
    QByteArray out;
    QXmlStreamWriter writer(&out);
    const QString envNs = binding.version == SoapVersion::Soap12 ? soap12Ns : soap11Ns;
    writer.writeStartDocument();
    writer.writeNamespace(envNs, "soap");
    writer.writeStartElement(envNs, "Envelope");
    if (!ns.isEmpty())
        writer.writeNamespace(ns, "ns");
    writer.writeStartElement(envNs, "Body");
    writer.writeStartElement(ns, operation);
    for (qsizetype i = 0; i < params.size(); ++i)
        writer.writeTextElement(binding.qualifiedParameters ? ns : QString(), params[i].name(), texts[i]);
    writer.writeEndDocument();
    return out;
}

// Nothing is put between the namespace and what follows, so its own ending counts: "urn:x/" with
// interface "IStock" and operation "Get" gives "urn:x/Get" or "urn:x/IStock/Get".
QString actionOf(const SoapBinding& binding, const QString& ns, const QString& operation)
{
    switch (binding.action) {
    case SoapAction::NamespaceOperation:
        return ns + operation;
    case SoapAction::NamespaceInterfaceOperation:
        return ns + binding.interfaceName + "/" + operation;
    case SoapAction::Empty:
        break;
    }
    return {};
}

QByteArrayList headerLines(const SoapBinding& binding, const QString& action)
{
    if (binding.version == SoapVersion::Soap12)
        return {"Content-Type: application/soap+xml; charset=utf-8; action=\"" + action.toUtf8() + "\""};
    return {"Content-Type: text/xml; charset=utf-8", "SOAPAction: \"" + action.toUtf8() + "\""};
}

// SOAP 1.1 puts the text in faultstring, SOAP 1.2 in Reason/Text. A fault with neither gives an
// empty text.
QString faultText(const XmlElement& fault)
{
    if (const XmlElement* text = fault.child("faultstring"))
        return text->text;
    const XmlElement* reason = fault.child("Reason");
    const XmlElement* text = reason ? reason->child("Text") : nullptr;
    return text ? text->text : QString();
}

}  // namespace

SoapParam SoapParam::string(const QString& name, const QString& value) { return SoapParam(name, value, false, 0); }

// Takes an int so that an out-of-range value survives unchanged until wireText checks it: 40000
// raises there instead of wrapping to a negative short.
SoapParam SoapParam::shortInt(const QString& name, int value)
{
    return SoapParam(name, QString::number(value), true, value);
}

SoapParam SoapParam::int32(const QString& name, qint32 value)
{
    return SoapParam(name, QString::number(value), false, value);
}

QString SoapParam::wireText() const
{
    if (isShort_ && (number_ < std::numeric_limits<qint16>::min() || number_ > std::numeric_limits<qint16>::max()))
        throw AppError("Error VALOR FUERA DE RANGO EN EL PARAMETRO " + name_ + ": " + text_);
    return text_;
}

SoapReply::SoapReply(const SoapBinding& binding, const QString& operation, const QString& address, XmlTree tree)
        : binding_(binding), operation_(operation), address_(address), tree_(std::move(tree))
{
    // Called only for its check: a reply without <op>Response raises here, before a caller holds
    // the object. A missing <op>Result is left to result(), since lists of the ReturnInResponse
    // kind do without one.
    response();
}

const XmlElement& SoapReply::response() const
{
    const XmlElement* body = tree_.root().name == "Envelope" ? tree_.root().child("Body") : nullptr;
    const XmlElement* response = body ? body->child(operation_ + "Response") : nullptr;
    if (!response)
        throw unreadable(address_, "SIN " + operation_ + "Response");
    return *response;
}

const XmlElement& SoapReply::result() const
{
    const XmlElement* result = response().child(operation_ + "Result");
    if (!result)
        throw unreadable(address_, "SIN " + operation_ + "Result");
    return *result;
}

QString SoapReply::resultXml() const
{
    const XmlElement& r = result();
    // A result holding only text has no child elements and gives an empty string too.
    return r.children.empty() ? QString() : tree_.written(r.children.front());
}

QStringList SoapReply::items() const
{
    const bool inResult = binding_.list == SoapList::AnyTypeInResult;
    // For AnyTypeInResult a missing <op>Result raises, while one without matching items gives an
    // empty list.
    const XmlElement& holder = inResult ? result() : response();
    const QString itemName = inResult ? "anyType" : "return";
    QStringList items;
    for (const XmlElement& item : holder.children)
        if (item.name == itemName)
            items << item.text;
    return items;
}

SoapRecord SoapReply::record() const
{
    SoapRecord record;
    for (const XmlElement& field : result().children)
        if (field.ns == binding_.recordNamespace && !field.nil)
            record.set(field.name, field.text);
    return record;
}

SoapClient::SoapClient(const SoapBinding& binding, SoapEndpoint endpoint)
        : binding_(binding), endpoint_(std::move(endpoint))
{
}

SoapReply SoapClient::call(const QString& operation, const QList<SoapParam>& params) const
{
    // Texts are made before anything is sent or looked up, so a short out of range raises without
    // touching the network.
    QStringList texts;
    for (const SoapParam& param : params)
        texts << param.wireText();
    const QString ns = serviceNamespace();
    HttpRequest request;
    request.method = "POST";
    request.url = address();
    request.headerLines = headerLines(binding_, actionOf(binding_, ns, operation));
    request.body = envelope(binding_, ns, operation, params, texts);
    request.connectTimeoutMs = endpoint_.connectTimeoutMs;
    request.totalTimeoutMs = endpoint_.totalTimeoutMs;
    request.followRedirects = endpoint_.followRedirects;
    const HttpResponse response = HttpClient().send(request);

    QString unread;
    std::optional<XmlTree> tree = XmlTree::parse(response.body, &unread);
    // When true, the tree exists and has a Body, which the dereferences below rely on.
    const bool isEnvelope = tree && tree->root().name == "Envelope" && tree->root().child("Body");
    if (isEnvelope)
        if (const XmlElement* fault = tree->root().child("Body")->child("Fault"))
            throw SoapFault(faultText(*fault), response.status);
    // Also covers a redirect that was not followed, and an envelope without a fault that came with
    // such a status.
    if (response.status >= 300)
        throw NetError(Failure::Http, QString("Error HTTP %1 DE %2").arg(response.status).arg(request.url),
                       response.status);
    if (!isEnvelope)
        throw unreadable(request.url, tree ? QStringLiteral("NO ES UN MENSAJE SOAP")
                                           : "NO ES UN MENSAJE SOAP: " + unread + replySize(response.body));
    return SoapReply(binding_, operation, request.url, std::move(*tree));
}

WsdlDescription SoapClient::description() const
{
    if (endpoint_.wsdl.isEmpty())
        throw notFound();
    return WsdlDescription::load(endpoint_.wsdl, endpoint_.connectTimeoutMs, endpoint_.totalTimeoutMs);
}

QString SoapClient::address() const
{
    if (!endpoint_.url.isEmpty())
        return endpoint_.url;
    const QString address = description().address(endpoint_.service, endpoint_.port);
    if (address.isEmpty())
        throw notFound();
    return address;
}

// A plain AppError rather than a NetError, so a handler for NetError alone does not catch it.
AppError SoapClient::notFound() const
{
    return AppError("Error: NO SE ENCONTRO EL SERVICIO " + endpoint_.service + "/" + endpoint_.port + " EN "
                    + endpoint_.wsdl);
}

// With no namespace in the binding the description is needed even when the endpoint gives a url;
// without a wsdl the call then ends in notFound.
QString SoapClient::serviceNamespace() const
{
    return binding_.ns.isEmpty() ? description().targetNamespace() : binding_.ns;
}

}  // namespace net
