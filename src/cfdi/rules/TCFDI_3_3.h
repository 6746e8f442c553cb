#pragma once
#include "cfdi/records/TConceptos.h"
#include "cfdi/records/TDATOS.h"
#include "cfdi/records/TFCDI_BEAN.h"
#include "cfdi/records/cfdv33.h"
#include "cfdi/records/pagos10.h"
#include "cfdi/rules/CfdiNoteBuilder.h"
#include "cfdi/rules/ICFDI.h"
#include "core/data/TMONEDADAO.h"
#include "platform/xml/TXMLDocument.h"
#include "sales/records/TIMPUESTOS_X_VENTA_BEAN.h"
#include <memory>

class TCON_DB;
class TVENTAGRAL;

// The CFDI 3.3 builder: builds, stamps, cancels and queries on the connection it was created
// with, as the 4.0 builder does, and commits it only after a stamp or a cancellation is stored.
class TCFDI_3_3 : public ICFDI, public CfdiNoteBuilder {
public:
    explicit TCFDI_3_3(TCON_DB& conn_) : CfdiNoteBuilder(conn_) {}

    TRESULT_WS GENERARYTIMBRARFAC(const TMapString& PARAMS_SYSTEM, TTypeCFDI typeCFDI, const TWHERE& WHERE,
                                  TCFDIProgress& PB, bool DEL_LOG, const QString& valias,
                                  const TCOMPLEMENTOS* COMPLEMENTOS) override;
    TRESULT_WS CACELAR_CFDI(int VTD, const QString& VUUID, const QString& RFC_EMISOR, TCFDIProgress& PB,
                            const QString& VOBS, const QString& VID_MOTIVO_CANCEL,
                            const QString& UUID_SUSTITUYE) override;
    TRESULT_WS GET_STATUS_CFDI(int VTD, const QString& VUUID) override;
    // As the 4.0 builder's: records the cancellation RES shows, without asking the provider.
    TRESULT_WS CACELAR_CFDI_WITHOUT_LOAD_WS(int VTD, const QString& VUUID, const QString& RFC_EMISOR, TCFDIProgress& PB,
                                            const QString& VOBS, const TRESULT_WS& RES);

    // Gives the document its INE and Carta Porte 2.0 prefixes (re-reading it from the fixed
    // text), sends it through the active provider under a new attempt, then stores the stamped
    // CFDI and commits the connection. A logged attempt being re-sent sends CFDI_BEAN.XML_TO_SEND.
    TRESULT_WS TIMBRAR_CFDI(const TMapString& PS, TXMLDocument& VCFDI, TFCDI_BEAN& CFDI_BEAN);

    // The document of the note named in WHERE, from the layout nodes of category 3 (category 4
    // only when typeCFDI is m_CFDI_4_0); also kept in fDocumentoXML. Nothing is committed.
    TXMLDocument& GENERAR_CFD(const TMapString& PARAMS_SYSTEM, TTypeCFDI typeCFDI, const TWHERE& WHERE,
                              const TMapString& VVAR, const TCOMPLEMENTOS* COMPLEMENTOS);
    // A new document with the root, its namespace declarations, schema locations and version.
    void SET_ENCABEZADO(int folioSalida, int tipoDoc, const TCOMPLEMENTOS* COMPLEMENTOS);

    // The fillers of the layout nodes; a failure names the node and the alias being set.
    void ASIGNAR_COMPROBANTE(TLIST_DATOS& datos);
    void ASIGNAR_TIPO_REL(const TLIST_DATOS& datos);
    void ASIGNAR_LISTA_FOL_FIS_REL(const TLIST_DATOS& datos);
    void ASIGNAR_EMISOR(const TLIST_DATOS& datos);
    void ASIGNAR_RECEPTOR(const TLIST_DATOS& datos);
    void ASIGNAR_ITEMS_VENTA(int tipoDoc, const TLIST_DATOS& datos, TConceptos& partes);
    TConceptos LOAD_PARTES_FROM_TDATOS(const TLIST_DATOS& datos, int tipoDoc);
    // The document's retained and transferred taxes; they set TOTIMPRET and TOTALIMPTRAS.
    void ASIGNAR_RETENCION(TConceptos& partes);
    void ASIGNAR_TRASLADO(TConceptos& partes);
    // A payment document's Pagos 1.0 complement, in a Complemento of its own.
    void ASIGNAR_PAGOS(const TVENTAGRAL& venta);
    // The INE complement handed in and the Carta Porte stored for the exit folio, each in a
    // Complemento of its own.
    void ASIGNAR_COMPLEMENTOS(const TVENTAGRAL& venta, const TCOMPLEMENTOS* COMPLEMENTOS);
    // Descuento is the concepts'; Total and SubTotal follow the concepts when they differ by at most
    // 0.1, and so does the sale.
    void FIX_CANTIDADES(TConceptos& partes, const QString& serie, int folio, int tipoDoc);

    cfdv33::TXMLComprobante fXmlComprobante;
    Pagos10::TXMLPagos FXMLPAGOS;

private:
    void loadDocument(const QByteArray& xml);

    QList<TIMPUESTOS_X_VENTA_BEAN> FIMPUESTOS;  // the tax rows of the document being built
};
