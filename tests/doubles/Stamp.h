#pragma once
#include <QString>

// The stamp (TimbreFiscalDigital 1.1) a provider double puts on a document. UUID and
// FechaTimbrado stand inside the element, never last.
namespace stamp {

inline const QString fecha = "2024-05-10T12:30:45";
inline const QString rfcProvCertif = "SPR190613I52";
inline const QString noCertificadoSat = "30001000000500003456";
inline const QString selloSat = "U0VMTE9TQVQ=";
// A 1x1 PNG standing for the verification QR picture.
inline const QString qrPicture =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==";

// What a provider that seals the documents it stamps puts on the root.
inline const QString sello = "c2VsbG8tZGVsLXByb3ZlZWRvcg==";
inline const QString noCertificado = "30001000000500003416";
inline const QString certificado = "TUlJQ2VydGlmaWNhZG9EZWxFbWlzb3I=";

// The document sealed as such a provider seals it: Sello, NoCertificado and Certificado on the
// root where it has none or an empty one; a sealed document comes back as it is.
QString sealed(const QString& cfdi);
// The stamp element for a document with this seal; extra attributes go before the end.
QString element(const QString& uuid, const QString& selloCfd, const QString& extraAttributes = {});
// The document, prefixed or not, with the stamp in its Complemento (created when missing).
QString stamped(const QString& cfdi, const QString& uuid);
// The printed chain of the stamp.
QString chain(const QString& uuid, const QString& selloCfd);

}  // namespace stamp
