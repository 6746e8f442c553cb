#pragma once
#include "cfdi/records/cfdv40.h"
#include "platform/xml/TXMLDocument.h"
#include <QString>

class TCON_DB;

// Reads stored CFDI 4.0 documents. A root it returns lives as long as the service, until the
// next load.
class TCFDI_4_0_SERVICE {
public:
    // The root of the stored XML of the CFDI of kind VTD with that UUID. No stored CFDI raises
    // "Error- NO EXISTE EL CFDI FAVOR DE VERIFICAR, NOTA REMISION: "; a text that is not a CFDI
    // 4.0 raises "Error: EL XML NO ES UN CFDI 4.0".
    cfdv40::TXMLComprobante LOAD_COMPROBANTE(int VTD, const QString& VUUID, TCON_DB& CONN);
    // The last 8 characters of the root's seal, the whole seal when shorter.
    static QString GET_SELLO_EMISOR(const cfdv40::TXMLComprobante& root);
    // The CFDI 4.0 root of a loaded document; raises "Error: EL XML NO ES UN CFDI 4.0".
    static cfdv40::TXMLComprobante ROOT_OF(TXMLDocument& doc);

private:
    TXMLDocument document_;
};
