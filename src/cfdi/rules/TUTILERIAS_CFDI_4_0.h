#pragma once
#include "cfdi/records/TCARTA_PORTE.h"
#include "cfdi/records/TFCDI_BEAN.h"
#include "cfdi/records/TIMPUESTOS.h"
#include "cfdi/records/TImpuestosCP.h"
#include "cfdi/records/cfdv40.h"
#include "cfdi/records/tcomplemento_pago.h"
#include "cfdi/rules/TUTILERIAS_CFDI.h"
#include "core/base/RowTypes.h"
#include <memory>
#include <optional>

// Reads a stamped CFDI 4.0 back for printing: its concepts, its INE and Pagos 2.0 complements,
// and the taxes of a paid document for a payment complement.
class TUTILERIAS_CFDI_4_0 : public TUTILERIAS_CFDI {
public:
    // The Comprobante's Folio and Total, as written.
    static void getFolioYTotal4_0(const QString& xml, QString& folio, QString& importe);
    // Stores a stamped file as the CFDI of its document (kind by the screen's INDX) in condb's
    // transaction; returns the outcome message. Raises for a foreign emitter or a file
    // without stamp.
    static QString LOAD_INSERT_XML_FROM_FILE(const TMapString& PS, TCON_DB& condb, const QString& xml, int INDX);
    // Concepts with ObjetoImp, transferred and withheld taxes. Raises "Error LLENADO PARTES  " + cause.
    static void LOAD_PARTES_FROM_XML_(TConceptos& PARTES_, const cfdv40::TXMLComprobante& fXmlComprobante,
                                      QStringList& SL);
    // "TipoProceso", "TipoComite", "CveEnditad", "Ambito", "IdContabilidad" of the first child of
    // Complemento that carries TipoComite; empty when there is none, an absent Entidad or
    // Contabilidad leaves its keys empty. A Complemento without children raises
    // "Error no se encontro los datos de pago del xml".
    static TMapString LOAD_COMPLEMENTO_INE_FROM_XML(const TXMLNode& NODE1);
    // The payments of the Pagos 2.0 element under Complemento, taken by its namespace; the
    // transferred totals (IVA 0, 8, 16), the withheld totals (IVA, ISR, IEPS) and
    // MontoTotalPagos go to the out-arguments. Raises "Error no se encontro los datos de pago del xml".
    static QList<tcomplemento_pago> LOAD_COMP_PAGOS_FROM_XML(const TXMLNode& NODE1,
                                                             TLIST_TRASLADOS& LIST_IMP_TRASLADO_GLOBAL,
                                                             TLIST_TRETENCION& LIST_IMP_retencion_GLOBAL,
                                                             QString& totalPagos);
    // The stored document's Folio, its document-level transferred taxes and its concepts'
    // withholdings summed by tax and rate. Without a stored document raises
    // "Error no se encontro el CFDI timbrado de la nota " + SERIE + "-" + FOLIO.
    static TImpuestosCP_bean get_Impuestos_to_complementoPagos(const std::optional<TFCDI_BEAN>& CFDI_BEAN, int CIA,
                                                               int TD, int FOLIO, const QString& SERIE,
                                                               TCON_DB* CONN = nullptr);
    // The concepts' withholdings summed by tax and rate (exact texts); the names of the Conceptos
    // element and its children go to "loglast.txt" in the working folder, but in a trial (cfditrial).
    static QList<TRETENCION> ProcesarConceptos(const TXMLNode& ConceptosNode);
    // The Carta Porte of the first child of Complemento that carries TranspInternac; none when
    // no child does or it is no Carta Porte 3.0.
    static std::unique_ptr<TCARTA_PORTE> LOAD_COMP_cartaporte_FROM_XML(const TXMLNode& NODE1);
};
