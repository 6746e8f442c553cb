#pragma once
#include "cfdi/records/TConceptos.h"
#include "platform/xml/TXMLNode.h"
#include <QString>
#include <QStringList>

class TCON_DB;

// What the 4.0 and 3.3 readers of a stamped CFDI share: attribute reads, the concept lines and
// the verification QR text. Readers never create anything in the document they read.
class TUTILERIAS_CFDI {
public:
    // The attribute's text, empty when the element lacks it.
    static QString GET_VALOR(const TXMLNode& N_ITEM, const QString& VVAL, const QStringList* SL = nullptr);
    // The SAT's verification expression of a CFDI 3.3 or 4.0:
    // URL?id=UUID&re=RFC&rr=RFC&tt=TOTAL&fe=last 8 characters of the seal.
    static QString GET_CBB(const QString& URL_VER, const QString& RFC_E, const QString& RFC_R, const QString& VTOT,
                           const QString& VUUID, const QString& PATH_APP, const QString& sello);
    // An RFC as the SAT's expressions carry it: "&" written "&amp;".
    static QString escapedRfc(QString rfc);
    // The QR text of the stored CFDI of kind VTD numbered VSERIE-VNOT_REM, with the stored row's
    // UUID. Raises "Error no se encontro el CFDI timbrado de la nota " + series + "-" + folio.
    static QString LOAD_CAD_FOR_CBB(int VTD, const QString& VSERIE, const QString& VNOT_REM, TCON_DB& VCONN);
    static QString missingStampedCfdi(const QString& serie, const QString& folio);

protected:
    // The child elements with that local name in the parent's own namespace; none under a null handle.
    static QList<TXMLNode> childrenNamed(const TXMLNode& parent, const char* localName);
    static TXMLNode childNamed(const TXMLNode& parent, const char* localName);
    // The concepts of the Conceptos element into PARTES_, in document order. Every concept read
    // before the first one with a tax puts "EXIST_IMPUESTOS" at the top of SL.
    static void loadConcepts(TConceptos& PARTES_, const TXMLNode& conceptos, QStringList& SL, bool fourZero);
};
