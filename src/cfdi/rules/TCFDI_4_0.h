#pragma once
#include "cfdi/records/cfdv40.h"
#include "cfdi/records/pagos20.h"
#include "cfdi/rules/ICFDI.h"
#include "core/data/TMONEDADAO.h"
#include "platform/xml/TXMLDocument.h"
#include <memory>

class TCON_DB;

// The CFDI 4.0 builder: builds, stamps, cancels and queries on the connection it was created
// with, and commits it only after a stamp or a cancellation is stored.
class TCFDI_4_0 : public ICFDI {
public:
    explicit TCFDI_4_0(TCON_DB& conn_);

    TRESULT_WS GENERARYTIMBRARFAC(const TMapString& PARAMS_SYSTEM, TTypeCFDI typeCFDI, const TWHERE& WHERE,
                                  TCFDIProgress& PB, bool DEL_LOG, const QString& valias,
                                  const TCOMPLEMENTOS* COMPLEMENTOS) override;
    TRESULT_WS CACELAR_CFDI(int VTD, const QString& VUUID, const QString& RFC_EMISOR, TCFDIProgress& PB,
                            const QString& VOBS, const QString& VID_MOTIVO_CANCEL,
                            const QString& UUID_SUSTITUYE) override;
    TRESULT_WS GET_STATUS_CFDI(int VTD, const QString& VUUID) override;

    void set_con(TCON_DB& conn_) { CON_DB = &conn_; }

    TCON_DB* CON_DB = nullptr;
    // The document being built, or the logged one being re-sent; replaced by each build.
    std::unique_ptr<TXMLDocument> fDocumentoXML;
    cfdv40::TXMLComprobante fXmlComprobante;
    // The payment complement, built apart before it is copied under Complemento.
    std::unique_ptr<TXMLDocument> fPAGOSXML;
    Pagos20::TXMLPagos FXMLPAGOS;
    bool Desglosar_Ieps = false;         // IEPS shown as a tax of its own
    QString Origen_fac;                  // "N" takes the taxes from the concept lines
    bool MOSTRAR_DESCUENTOS = false;     // discounts shown per concept
    std::unique_ptr<TMONEDADAO> MONEDA;  // the sale's currency while a build runs
    bool bFacturaGlobal = false;         // global invoice to the general public
};
