#pragma once
#include <QString>

typedef struct ssl_ctx_st SSL_CTX;

// A certificate authority made with OpenSSL for this test run, with a server certificate
// for 127.0.0.1 and localhost that it signs.
class TestCa {
public:
    // The authority the clients trust: its certificate file is named in TRESOLAN_CA_FILE.
    static TestCa& trusted();
    // An authority nobody trusts.
    static TestCa& stranger();

    ~TestCa();
    TestCa(const TestCa&) = delete;
    TestCa& operator=(const TestCa&) = delete;

    // A server context with the signed certificate, speaking TLS 1.2 and 1.3.
    SSL_CTX* serverContext() const { return context_; }
    // The same certificate on a server that speaks only the old TLS 1.0 and 1.1.
    SSL_CTX* oldTlsContext() const { return oldTls_; }

private:
    explicit TestCa(const QString& name);
    QString certificateFile_;
    SSL_CTX* context_ = nullptr;
    SSL_CTX* oldTls_ = nullptr;
};
