#include "TestCa.h"
#include <QDir>
#include <QTemporaryDir>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <stdexcept>

namespace {

void require(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("test CA: ") + what);
}

EVP_PKEY* newKey()
{
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    require(key, "key");
    return key;
}

void addExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    require(extension && X509_add_ext(cert, extension, -1), "extension");
    X509_EXTENSION_free(extension);
}

// A certificate for key named commonName, signed by issuerKey (itself when issuer is null).
X509* newCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, long serial)
{
    X509* cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 7L * 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
    X509* signer = issuer ? issuer : cert;
    if (issuer) {
        addExtension(cert, signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(cert, signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
        addExtension(cert, signer, NID_ext_key_usage, "serverAuth");
    } else {
        addExtension(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
        addExtension(cert, signer, NID_subject_key_identifier, "hash");
    }
    require(X509_sign(cert, issuerKey, EVP_sha256()) > 0, "sign");
    return cert;
}

SSL_CTX* newServerContext(X509* cert, EVP_PKEY* key, int minVersion, int maxVersion)
{
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    require(context && SSL_CTX_set_min_proto_version(context, minVersion) == 1
                && SSL_CTX_set_max_proto_version(context, maxVersion) == 1,
            "context");
    require(SSL_CTX_use_certificate(context, cert) == 1 && SSL_CTX_use_PrivateKey(context, key) == 1,
            "server identity");
    return context;
}

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

}  // namespace

TestCa& TestCa::trusted()
{
    static TestCa ca("Tresolan Test CA");
    static const bool named = qputenv("TRESOLAN_CA_FILE", ca.certificateFile_.toUtf8());
    (void)named;
    return ca;
}

TestCa& TestCa::stranger()
{
    static TestCa ca("Stranger CA");
    return ca;
}

TestCa::TestCa(const QString& name)
{
    EVP_PKEY* caKey = newKey();
    X509* caCert = newCertificate(caKey, name.toUtf8().constData(), nullptr, caKey, 1);
    EVP_PKEY* serverKey = newKey();
    X509* serverCert = newCertificate(serverKey, "127.0.0.1", caCert, caKey, 2);

    certificateFile_ = folder().filePath(name.simplified().replace(' ', '_') + ".pem");
    FILE* file = fopen(QFile::encodeName(certificateFile_).constData(), "w");
    require(file && PEM_write_X509(file, caCert), "write");
    fclose(file);

    context_ = newServerContext(serverCert, serverKey, TLS1_2_VERSION, 0);
    oldTls_ = newServerContext(serverCert, serverKey, TLS1_VERSION, TLS1_1_VERSION);
    SSL_CTX_set_cipher_list(oldTls_, "DEFAULT@SECLEVEL=0");
    X509_free(serverCert);
    EVP_PKEY_free(serverKey);
    X509_free(caCert);
    EVP_PKEY_free(caKey);
}

TestCa::~TestCa()
{
    SSL_CTX_free(context_);
    SSL_CTX_free(oldTls_);
}
