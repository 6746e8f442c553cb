#pragma once
#include "cfdi/rules/TRESULT_WS.h"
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

    // The stamped CFDI of a successful call, by the provider that answered (its ID_WS);
    // raises kNotStamped when it does not count as a stamp of sent.
    static StampedCfdi of(const TRESULT_WS& result, const QString& sent);
    // The same check of a stamped CFDI text; raises kNotStamped.
    static StampedCfdi check(const QString& stampedXml, const QString& sent);
};
