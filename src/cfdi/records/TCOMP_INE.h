#pragma once
#include "cfdi/records/ine11.h"
#include "core/base/RowTypes.h"
#include "platform/xml/TXMLDocument.h"
#include <memory>

// The INE complement of one document, built by its editor and handed to the builder of the
// document whose exit folio is FOLIO_SAL.
class TCOMP_INE {
public:
    int TIPO_DOC = 0;
    int FOLIO = 0;
    QString SERIE;
    int FOLIO_SAL = 0;
    std::unique_ptr<TXMLDocument> XML_INE_DOC;
    ine11::TXMLINE XML_INE;

    // Starts a new invoice complement (TIPO_DOC 1) with an empty "ine:INE" element for the exit folio.
    void INI_XML_INE(int folioSalida);
    // Writes "TipoProceso", "Version", "TipoComite", "IdContabilidadINE" into the INE element,
    // "CveEnditad" and "Ambito" into a new Entidad and "IdContabilidad" into a new Contabilidad
    // of the first Entidad. Empty values are skipped, and so is an Entidad or a Contabilidad
    // that would carry none; a whole-number value that is not one raises the conversion error.
    void SET_VALUES(const TMapString& values);
};
