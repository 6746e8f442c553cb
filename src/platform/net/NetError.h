#pragma once
#include "platform/base/AppError.h"

namespace net {

// A reply's text as a message or a log column carries it: its first 2,000 characters, and when
// it is longer, its whole size.
inline QString replyExcerpt(const QString& text)
{
    constexpr qsizetype kShown = 2000;
    if (text.size() <= kShown)
        return text;
    return text.left(kShown) + QStringLiteral("... (%1 caracteres en total)").arg(text.size());
}

// How a call to an outside service failed.
enum class Failure {
    Connect,    // the server does not answer: refused, unreachable or unknown host
    Transport,  // the connection broke or was closed during the exchange
    Tls,        // the TLS handshake failed or the server's certificate is not trusted
    Timeout,    // the connect or the total time-out expired
    Http,       // an HTTP error status without a reply the client can read
    Reply,      // a reply the client cannot read
    Fault,      // a SOAP fault of the service
    Rejected,   // the server refused the request (mail)
};

class NetError : public AppError {
public:
    NetError(Failure failure, const QString& message, int httpStatus = 0)
            : AppError(message), failure_(failure), httpStatus_(httpStatus)
    {
    }
    Failure failure() const { return failure_; }
    int httpStatus() const { return httpStatus_; }

private:
    Failure failure_;
    int httpStatus_;
};

// A fault answered by a SOAP service; its message is the fault's text.
class SoapFault : public NetError {
public:
    SoapFault(const QString& faultText, int httpStatus)
            : NetError(Failure::Fault, replyExcerpt(faultText), httpStatus)
    {
    }
};

}  // namespace net
