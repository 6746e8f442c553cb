#pragma once
#include "cfdi/records/TCARTAPORTEBEAN.h"
#include "cfdi/records/TConceptos.h"
#include "cfdi/records/TDATOS.h"
#include "cfdi/records/TFCDI_BEAN.h"
#include "cfdi/records/TIMPUESTOS.h"
#include "cfdi/records/cfdv40.h"
#include "cfdi/records/pagos20.h"
#include "cfdi/rules/CfdiNoteBuilder.h"
#include "cfdi/rules/ICFDI.h"
#include "core/data/TMONEDADAO.h"
#include "platform/xml/TXMLDocument.h"
#include "sales/records/TIMPUESTOS_X_VENTA_BEAN.h"
#include <memory>
#include <optional>

class TCON_DB;
class TVENTAGRAL;

// The CFDI 4.0 builder: builds, stamps, cancels and queries on the connection it was created
// with, and commits it only after a stamp or a cancellation is stored.
class TCFDI_4_0 : public ICFDI, public CfdiNoteBuilder {
public:
    explicit TCFDI_4_0(TCON_DB& conn_);

    TRESULT_WS GENERARYTIMBRARFAC(const TMapString& PARAMS_SYSTEM, TTypeCFDI typeCFDI, const TWHERE& WHERE,
                                  TCFDIProgress& PB, bool DEL_LOG, const QString& valias,
                                  const TCOMPLEMENTOS* COMPLEMENTOS) override;
    TRESULT_WS CACELAR_CFDI(int VTD, const QString& VUUID, const QString& RFC_EMISOR, TCFDIProgress& PB,
                            const QString& VOBS, const QString& VID_MOTIVO_CANCEL,
                            const QString& UUID_SUSTITUYE) override;
    TRESULT_WS GET_STATUS_CFDI(int VTD, const QString& VUUID) override;
    // Records the cancellation of the stored CFDI VUUID that RES, a status result, shows as
    // "Cancelado", without asking the provider; returns RES. The cancellation's numbers are
    // taken from counters "Y" and "U" even when nothing is recorded.
    TRESULT_WS CACELAR_CFDI_WITHOUT_LOAD_WS(int VTD, const QString& VUUID, const QString& RFC_EMISOR, TCFDIProgress& PB,
                                            const QString& VOBS, const TRESULT_WS& RES);

    // Sends the document, prefixed as the SAT expects (or the text CFDI_BEAN.XML_TO_SEND already
    // holds, when a logged attempt is re-sent), through the active provider under a new attempt,
    // then stores the stamped CFDI and commits the connection. The provider's outcome is the
    // result; a stamp that cannot be stored raises.
    TRESULT_WS TIMBRAR_CFDI(const TMapString& PS, TXMLDocument& VCFDI, TFCDI_BEAN& CFDI_BEAN);

    cfdv40::TXMLComprobante fXmlComprobante;
    Pagos20::TXMLPagos FXMLPAGOS;
    bool bFacturaGlobal = false;  // global invoice to the general public

    // The document of the note named in WHERE (SERIE, FOLIO, TIPO_DOC, VAL_LAST_NOT, CIA), built
    // from the sale and the layout nodes of the version's category, each node's fields given to
    // the filler of its position; also kept in fDocumentoXML. Nothing is committed.
    TXMLDocument& GENERAR_CFD(const TMapString& PARAMS_SYSTEM, TTypeCFDI typeCFDI, const TWHERE& WHERE,
                              const TMapString& VVAR, const TCOMPLEMENTOS* COMPLEMENTOS);
    // A new document with the root, its namespace declarations, schema locations and version.
    void SET_ENCABEZADO(const TVENTAGRAL& head, int tipoDoc, const TCOMPLEMENTOS* COMPLEMENTOS, TCON_DB& conn);

    // The fillers of the layout nodes. A failure is raised again followed by ":NODO-", the
    // node and ",PROPIEDAD:" with the alias being set.
    void ASIGNAR_COMPROBANTE(TLIST_DATOS& datos);
    void ASIGNAR_DATOSGLOBALES(const TLIST_DATOS& datos);
    // Removes the InformacionGlobal written from the stored values.
    void dropGlobalInformation();
    void ASIGNAR_TIPO_REL(const TLIST_DATOS& datos);
    void ASIGNAR_LISTA_FOL_FIS_REL(const TLIST_DATOS& datos);
    QStringList LOAD_LIST_FOL_FIS_FROM_TDATOS(const TLIST_DATOS& datos);
    void ASIGNAR_EMISOR(const TLIST_DATOS& datos);
    void ASIGNAR_RECEPTOR(const TLIST_DATOS& datos);
    // The concepts of the sale's lines, with their taxes; partes receives them and their totals.
    void ASIGNAR_ITEMS_VENTA(int tipoDoc, const TLIST_DATOS& datos, TConceptos& partes, const QString& serie,
                             int folio);
    TConceptos LOAD_PARTES_FROM_TDATOS(const TLIST_DATOS& datos, const QString& serie, int folio, int tipoDoc);
    // The document's retained and transferred taxes; they set TOTIMPRET and TOTALIMPTRAS.
    void ASIGNAR_RETENCION(TConceptos& partes, int tipoDoc, const QString& serie, int folio, TCON_DB& conn);
    void ASIGNAR_TRASLADO(TConceptos& partes, int tipoDoc, int folio, const QString& serie);
    TIMPUESTOS LOAD_IMPUESTOS_TRASLADO_FROM_PARTES(TConceptos& partes);
    TIMPUESTOS LOAD_IMPUESTOS_TRASLADO_FROM_IMPUESTOS_GLOBALES(const QString& serie, int tipoDoc, int folio);
    // A payment document's Pagos 2.0 complement from its stored payments.
    void ASIGNAR_PAGOS(const TVENTAGRAL& venta);
    // The INE complement handed in and the complement stored for the exit folio.
    void ASIGNAR_COMPLEMENTOS(const TVENTAGRAL& venta, const TCOMPLEMENTOS* COMPLEMENTOS);
    // The complement of the type (1 Carta Porte, 2 Comercio Exterior) stored for the exit folio, if any.
    std::optional<TCARTAPORTEBEAN> GET_COMPLEMENTO(int folioSalida, qint16 typeComplemento, TCON_DB& conn);
    // Total and SubTotal follow the concepts when they differ by at most 0.1, and so does the sale.
    void FIX_CANTIDADES(TConceptos& partes, const QString& serie, int folio, int tipoDoc);

private:
    // The tax rows of the document, read once per build.
    struct TaxRows {
        int tipoDoc = 0;
        QString serie;
        int folio = 0;
        QList<TIMPUESTOS_X_VENTA_BEAN> rows;
    };
    const QList<TIMPUESTOS_X_VENTA_BEAN>& IMPUESTOS_VENTA(int tipoDoc, const QString& serie, int folio, TCON_DB& conn);
    // Transfers and payment documents carry no document-level taxes.
    bool conImpuestos(int tipoDoc) const;

    std::optional<TaxRows> FIMPUESTOS;
};
