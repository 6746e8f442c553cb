#pragma once
#include "cfdi/rules/TRESULT_WS.h"
#include "platform/base/AppError.h"
#include <QString>

// The stamped CFDI of a call a provider answered as stamped, and its stamp.
struct StampedCfdi {
    QString xml;
    QString uuid;
    QString fecha;
};

// Judges what a provider returned as the stamp of the document sent. It counts only when the
// stamped text parses, holds a TimbreFiscalDigital 1.1 with a UUID under its Complemento and is
// the document that was sent (same Serie, Folio, Total, emitter and receiver RFC).
class StampedReply {
public:
    static inline const QString kNotStamped = "Error: EL PROVEEDOR NO DEVOLVIO UN CFDI TIMBRADO VALIDO";
    static inline const QString kStoreFailed = "TIMBRADO EXITOSO, ERROR EN INSERTADO DE DATOS";
    static inline const QString kDiffers = "Error: EL CFDI TIMBRADO DIFIERE DEL ENVIADO: ";

    // A stamp the provider gave on a document other than the one sent: the stamp counts as
    // given, but the document must not be stored. The message names the first difference.
    class NotTheSent : public AppError {
    public:
        using AppError::AppError;
    };

    // The stamped CFDI of a successful call, by the provider that answered (its ID_WS);
    // raises kNotStamped when it does not count as a stamp of sent. A CFDI 3.3 the REST
    // provider (ID_WS 5) sealed and stamped is kept as it came back, and raises NotTheSent when
    // it differs from sent in anything but Sello, NoCertificado, Certificado and the stamp.
    static StampedCfdi of(const TRESULT_WS& result, const QString& sent);
    // The same check of a stamped CFDI text; raises kNotStamped.
    static StampedCfdi check(const QString& stampedXml, const QString& sent);
    // The first difference between the document sent and the one stamped, besides the seal, its
    // certificate and the stamp, compared by namespace and local name; empty when none.
    static QString difference(const QString& sent, const QString& stampedXml);
};
