#pragma once
#include "cfdi/records/TPARTES.h"
#include "cfdi/records/cfdv32.h"
#include "platform/xml/TXMLNode.h"
#include <QString>
#include <QStringList>

class TCON_DB;
class TXMLDocument;
class TVENTA_;

// Read-back of stamped CFDI 3.2 documents for their printed forms. The 3.3 and 4.0 readers of the
// same names have their own formats; these keep the older document's lower-case attribute names.
namespace cfdi32 {

// The stamp (TimbreFiscalDigital 1.0) of a stamped CFDI 3.2 and its printed chain.
class TTIMBRES {
public:
    QString VERSION;
    QString UUID;
    QString FECHA_TIMBRE;
    QString selloCFD;
    QString noCertificadoSAT;
    QString selloSAT;

    // Fills the six fields from the stamp under the document's Complemento: its
    // TimbreFiscalDigital element, else the first child carrying UUID. Raises
    // "Error no se encontro el timbrado en el xml" when there is none.
    void LOAD_TIMBRE_FROM_XMLDOC(TXMLDocument& XMLDOC);
    // "||" version "|" UUID "|" date "|" CFD seal "|" SAT certificate "||".
    QString GET_CAD_OR_SAT() const;
};

// Printable texts of a CFDI 3.2 document. Keeps nothing between calls.
class TUTILERIAS_CFDI {
public:
    // One line per concept with the six attributes as written. Raises "Error LLENADO PARTES  " + cause.
    static void LOAD_PARTES_FROM_XML_(TPARTES& PARTES_, const cfdv32::TXMLComprobante& comprobante,
                                      QStringList& SL);
    // The same lines without the identification number, tracing each step into SL.
    // Raises "Error  " + cause.
    static TPARTES LOAD_PARTES_FROM_XML(const cfdv32::TXMLComprobante& comprobante, QStringList& SL);
    // The lines of the stored sale instead of the document's concepts.
    static TPARTES LOAD_PARTES_FROM_VENTAS(const TVENTA_& VENTA);
    // The attribute's text, empty when the element lacks it.
    static QString GET_VALOR(const TXMLNode& N_ITEM, const QString& VVAL, const QStringList* SL = nullptr);
    // An address element in one line; empty without the element or its "calle".
    static QString GET_DIRECCION(const TXMLNode& DIR);
    // The Regimen of the issuer's first regime; empty when it has none. Raises
    // "Error no se encontro el timbrado en el xml" without the issuer.
    static QString GET_REGIMEN(const cfdv32::TXMLComprobante_Emisor_RegimenFiscalList& REGIMEN);
    // "?re=" issuer "&rr=" receiver "&tt=" total as 0000000000.000000 "&id=" UUID. The last
    // argument is not used. A total that is not a number raises the conversion message.
    static QString GET_CBB(const QString& RFC_E, const QString& RFC_R, const QString& VTOT, const QString& VUUID,
                           const QString& PATH_APP = {});
    // The verification text of the stored CFDI of kind VTD for the sale VSERIE-VNOT_REM. Raises
    // "Error no se encontro el CFDI timbrado de la nota " + series + "-" + folio when none is stored.
    static QString LOAD_CAD_FOR_CBB(int VTD, const QString& VSERIE, const QString& VNOT_REM, TCON_DB& VCONN);
    // "&amp;apos;" back to "&apos;".
    static QString corregir_codificacion_apos(const QString& CAD);
    // Every "'" as "&apos;".
    static QString ESCAPAR_CARACTERES(const QString& CAD);
};

}  // namespace cfdi32
