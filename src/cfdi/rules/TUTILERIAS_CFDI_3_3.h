#pragma once
#include "cfdi/records/TCARTA_PORTE.h"
#include "cfdi/records/TDATOS.h"
#include "cfdi/records/TFCDI_BEAN.h"
#include "cfdi/records/TImpuestosCP.h"
#include "cfdi/records/cfdv33.h"
#include "cfdi/records/tcomplemento_pago.h"
#include "cfdi/rules/TUTILERIAS_CFDI.h"
#include "core/base/RowTypes.h"
#include <memory>
#include <optional>

// Reads a stamped CFDI 3.3 back for printing, and the utilities both builders use.
class TUTILERIAS_CFDI_3_3 : public TUTILERIAS_CFDI {
public:
    // The Comprobante's Folio and Total, as written.
    static void getFolioYTotal3_3(const QString& xml, QString& folio, QString& importe);
    // Stores a stamped file as the CFDI of its document (kind by the screen's INDX) in condb's
    // transaction; returns the outcome message. Raises for a foreign emitter or a file
    // without stamp.
    static QString LOAD_INSERT_XML_FROM_FILE(const TMapString& PS, TCON_DB& condb, const QString& xml, int INDX);
    // A CFDI date-time "yyyy-mm-ddThh:nn:ss" as "dd/mm/yyyy hh:nn:ss"; a first line feed counts
    // as a blank.
    static QString UNFORMAT_FECHA3_3(const QString& FECHASTR);
    // Concepts with their transferred taxes. Raises "Error LLENADO PARTES  " + cause.
    static void LOAD_PARTES_FROM_XML_(TConceptos& PARTES_, const cfdv33::TXMLComprobante& fXmlComprobante,
                                      QStringList& SL);
    // As the 4.0 reader.
    static TMapString LOAD_COMPLEMENTO_INE_FROM_XML(const TXMLNode& NODE1);
    // The payments of the Pagos 1.0 element under Complemento, taken by its namespace.
    // Raises "Error no se encontro los datos de pago del xml".
    static QList<tcomplemento_pago> LOAD_COMP_PAGOS_FROM_XML(const TXMLNode& NODE1);
    // The stored document's Folio and its document-level transferred taxes, each with the sum of
    // the concepts' bases of the same tax and rate. Without a stored document raises
    // "Error no se encontro el CFDI timbrado de la nota " + SERIE + "-" + FOLIO.
    static TImpuestosCP_bean get_Impuestos_to_complementoPagos(const std::optional<TFCDI_BEAN>& CFDI_BEAN, int CIA,
                                                               int TD, int FOLIO, const QString& SERIE,
                                                               TCON_DB* CONN = nullptr);

    // Unless SHOW_DESC, folds a non-empty DESCUENTO into SUBTOTAL (subtotal minus discount, with
    // the subtotal's decimals) and empties DESCUENTO; without a SUBTOTAL field nothing changes.
    static void VAL_DESCUENTOS(TLIST_DATOS& LIST_DATOS, bool SHOW_DESC, TCON_DB* VCON = nullptr);
    // "yyyy-mm-ddThh:nn:ss" as "dd/mm/yyyy hh:nn:ss"; DIA and HORA get the two parts.
    // A part that is not a number raises the conversion error.
    static QString get_fromato_fechahora(const QString& vfechahr, const QString& vformatdate, QString& DIA,
                                         QString& HORA);
    // As the 4.0 reader.
    static std::unique_ptr<TCARTA_PORTE> LOAD_COMP_cartaporte_FROM_XML(const TXMLNode& NODE1);
};
