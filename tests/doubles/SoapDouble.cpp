/*
 * Turns recorded HTTP requests into SOAP calls and answers them through handlers registered by
 * operation name. For a request, answer() parses the body with readSoapCall(), checks it against
 * the registered operation and the service's version and namespace, and then wraps either the
 * handler's XML or a fault in an envelope. calls() runs the same parser over the recorded requests
 * afterwards, so no parsed call is stored. The table of operations has no lock, so on() belongs
 * before the first request.
 */
#include "SoapDouble.h"
#include <QRegularExpression>
#include <QStringEncoder>
#include <QXmlStreamReader>
#include <atomic>

namespace {

const QString soap11Ns = "http://schemas.xmlsoap.org/soap/envelope/";
const QString soap12Ns = "http://www.w3.org/2003/05/soap-envelope";

QString unquoted(QString text)
{
    text = text.trimmed();
    return text.startsWith('"') && text.endsWith('"') ? text.mid(1, text.size() - 2) : text;
}

std::atomic<int> servicesMade{0};

}  // namespace

QStringList SoapCall::paramNames() const
{
    QStringList names;
    for (const SoapParamRecord& p : params)
        names << p.name;
    return names;
}

QString SoapCall::value(const QString& param) const
{
    for (const SoapParamRecord& p : params)
        if (p.name == param)
            return p.value;
    return {};
}

// Follows nesting by depth: the envelope is 1, its header or body 2, the operation 3 and its
// parameters 4. A parameter with child elements makes the reader fail; on false, call may be
// partly filled.
bool readSoapCall(const HttpRecord& request, SoapCall& call)
{
    QXmlStreamReader reader(request.body);
    int depth = 0;
    bool inBody = false;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 1) {
                call.version = reader.namespaceUri() == soap12Ns ? "1.2" : "1.1";
                if (reader.name() != QLatin1String("Envelope"))
                    return false;
            } else if (depth == 2) {
                inBody = reader.name() == QLatin1String("Body");
            } else if (depth == 3 && inBody) {
                call.operation = reader.name().toString();
                call.operationNs = reader.namespaceUri().toString();
            } else if (depth == 4 && inBody) {
                // Braces evaluate left to right, so the name and namespace are taken before
                // readElementText() moves the reader on.
                call.params.append(
                    {reader.name().toString(), reader.namespaceUri().toString(), reader.readElementText()});
                // readElementText() has already consumed the end tag, so the depth goes down here;
                // otherwise the next parameter would count as 5 and be missed.
                --depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    if (reader.hasError() || call.operation.isEmpty())
        return false;
    call.contentType = request.header("Content-Type");
    if (call.version == "1.1") {
        call.action = unquoted(QString::fromUtf8(request.header("SOAPAction")));
    } else {
        // The value may be quoted or bare: action="urn:a;b" gives urn:a;b whole, while a bare one
        // ends at the next semicolon.
        static const QRegularExpression action(R"(action\s*=\s*("[^"]*"|[^;]*))");
        call.action = unquoted(action.match(QString::fromUtf8(call.contentType)).captured(1));
    }
    return true;
}

SoapDouble::SoapDouble(SoapService service, SSL_CTX* tls)
        : service_(std::move(service)), path_("/service" + QString::number(++servicesMade)),
          http_([this](const HttpRecord& r, Step s) { return answer(r, s); }, tls)
{
}

void SoapDouble::serveDescription(const QByteArray& wsdl)
{
    http_.serveDocument((path_ + "?wsdl").toUtf8(), "text/xml; charset=utf-8", wsdl);
}

void SoapDouble::on(const QString& operation, const QStringList& paramNames, Operation handler)
{
    operations_.insert(operation, {paramNames, std::move(handler)});
}

QList<SoapCall> SoapDouble::calls() const
{
    // Requests that do not parse as SOAP are left out, so positions here can differ from those in
    // requests().
    QList<SoapCall> calls;
    for (const HttpRecord& request : http_.requests()) {
        SoapCall call;
        if (readSoapCall(request, call))
            calls << call;
    }
    return calls;
}

// The handler runs only after every check has passed and the step is no Fault, so a call answered
// with a fault cannot change what the handler keeps, such as the ledger.
HttpAnswer SoapDouble::answer(const HttpRecord& request, Step step)
{
    SoapCall call;
    if (!readSoapCall(request, call))
        return fault("Solicitud SOAP no valida");
    const auto operation = operations_.constFind(call.operation);
    if (operation == operations_.cend())
        return fault("Operacion desconocida: " + call.operation);
    if (call.paramNames() != operation->first)
        return fault("Parametros no validos para " + call.operation);
    if (call.version != service_.version || call.operationNs != service_.ns)
        return fault("Mensaje no reconocido: SOAP " + call.version + " en " + call.operationNs);
    for (const SoapParamRecord& param : call.params)
        if (param.ns != (service_.qualified ? service_.ns : QString()))
            return fault("Parametro en otro espacio de nombres: " + param.name);
    if (step == Step::Fault)
        return fault(service_.faultText);

    const QString content = operation->second(call, step == Step::Accept);
    // A default namespace on the wrapper also covers the handler's unprefixed children; the ns2
    // prefix covers the wrapper alone and leaves them in no namespace. The pieces are named
    // variables because envelope() receives only views of them.
    const QString wrapper = service_.qualified
                                ? "<" + call.operation + "Response xmlns=\"" + service_.ns + "\">"
                                : "<ns2:" + call.operation + "Response xmlns:ns2=\"" + service_.ns + "\">";
    const QString closing =
        service_.qualified ? "</" + call.operation + "Response>" : "</ns2:" + call.operation + "Response>";
    return envelope({wrapper, content, closing}, 200);
}

// Speaks the service's own SOAP version, whatever version the request used. The text is escaped,
// but the detail goes in as it stands and has to be well-formed XML.
HttpAnswer SoapDouble::fault(const QString& text) const
{
    const QString& detail = service_.faultDetail;
    if (service_.version == "1.2")
        return envelope({QString("<soap:Fault><soap:Code><soap:Value>soap:Receiver</soap:Value></soap:Code>"
                                 "<soap:Reason><soap:Text xml:lang=\"es\">"
                                 + text.toHtmlEscaped() + "</soap:Text></soap:Reason>"
                                 + (detail.isEmpty() ? QString() : "<soap:Detail>" + detail + "</soap:Detail>")
                                 + "</soap:Fault>")},
                        500);
    return envelope({QString("<soap:Fault><faultcode>soap:Server</faultcode><faultstring>" + text.toHtmlEscaped()
                             + "</faultstring>"
                             + (detail.isEmpty() ? QString() : "<detail>" + detail + "</detail>") + "</soap:Fault>")},
                    500);
}

HttpAnswer SoapDouble::envelope(std::initializer_list<QStringView> body, int status) const
{
    const bool v12 = service_.version == "1.2";
    HttpAnswer answer;
    answer.status = status;
    answer.contentType = v12 ? "application/soap+xml; charset=utf-8" : "text/xml; charset=utf-8";
    const QString head = "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\""
                         + (v12 ? soap12Ns : soap11Ns)
                         + "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><soap:Body>";
    const QString tail = "</soap:Body></soap:Envelope>";
    // One UTF-16 unit needs at most 3 bytes in UTF-8, a surrogate pair 4 for its 2 units, so
    // appendToBuffer(), which does not check bounds, has room enough. For "año" 9 bytes are
    // reserved and 4 used; the surplus is cut off at the end.
    qsizetype most = 3 * (head.size() + tail.size());
    for (const QStringView piece : body)
        most += 3 * piece.size();
    answer.body.resize(most);
    QStringEncoder utf8(QStringEncoder::Utf8);
    char* out = utf8.appendToBuffer(answer.body.data(), head);
    for (const QStringView piece : body)
        out = utf8.appendToBuffer(out, piece);
    out = utf8.appendToBuffer(out, tail);
    answer.body.truncate(out - answer.body.constData());
    return answer;
}
