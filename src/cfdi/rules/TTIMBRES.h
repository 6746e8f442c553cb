#pragma once
#include "platform/xml/TXMLNode.h"
#include <QString>

inline constexpr char kTimbreFiscalDigitalNS[] = "http://www.sat.gob.mx/TimbreFiscalDigital";

// The stamp (TimbreFiscalDigital) of a stamped CFDI 3.3 or 4.0, and its printed chain.
class TTIMBRES {
public:
    QString VERSION;
    QString UUID;
    QString FECHA_TIMBRE;
    QString selloCFD;
    QString noCertificadoSAT;
    QString selloSAT;
    // Part of the chain of a 1.1 stamp.
    QString RFC_PROV_CERTIF;
    QString LEYENDA;

    // The stamp element under the Complemento element, by namespace and local name whatever its
    // prefix; a null handle when there is none.
    static TXMLNode FIND_TIMBRE(const TXMLNode& complemento);
    // Fills the stamp from the Complemento element; raises "Error no se encontro el timbrado en el xml".
    void LOAD_TIMBRE_FROM_XMLDOC(const TXMLNode& NODE1);
    // Fills the stamp from the stamp element itself.
    void LOAD_FROM_TIMBRE(const TXMLNode& stamp);
    // The stamp's original chain as printed beside the QR code.
    QString GET_CAD_OR_SAT() const;
};
