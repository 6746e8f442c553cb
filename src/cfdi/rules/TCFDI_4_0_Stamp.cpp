// The build-and-stamp operation of the CFDI 4.0 builder: the prefixed text sent to the active
// provider and the stored stamped CFDI; the decision from the note's last attempt is shared.
#include "cfdi/rules/Cfdi40Prefixes.h"
#include "cfdi/rules/CfdiStampFlow.h"
#include "cfdi/rules/TCFDI_4_0.h"
#include "cfdi/rules/TCFDI_4_0_SERVICE.h"
#include "cfdi/rules/TWS.h"
#include "core/base/TCON_DB.h"

TRESULT_WS TCFDI_4_0::GENERARYTIMBRARFAC(const TMapString& PARAMS_SYSTEM, TTypeCFDI typeCFDI, const TWHERE& WHERE,
                                         TCFDIProgress& PB, bool DEL_LOG, const QString& /*valias*/,
                                         const TCOMPLEMENTOS* COMPLEMENTOS)
{
    CfdiStampSteps steps;
    steps.build = [&](const TMapString& VVAR, bool stamped) {
        buildNote(stamped, [&] { GENERAR_CFD(PARAMS_SYSTEM, typeCFDI, WHERE, VVAR, COMPLEMENTOS); });
    };
    steps.loadLogged = [&](const QString& xml) {
        fDocumentoXML = std::make_unique<TXMLDocument>();
        fDocumentoXML->LoadFromXML(xml.toUtf8());
        fXmlComprobante = TCFDI_4_0_SERVICE::ROOT_OF(*fDocumentoXML);
    };
    steps.document = [&]() -> TXMLDocument& { return *fDocumentoXML; };
    steps.send = [&](TFCDI_BEAN& attempt) { return TIMBRAR_CFDI(PARAMS_SYSTEM, *fDocumentoXML, attempt); };
    return stampNote(WHERE, PB, DEL_LOG, *CON_DB, steps);
}

TRESULT_WS TCFDI_4_0::TIMBRAR_CFDI(const TMapString& PS, TXMLDocument& VCFDI, TFCDI_BEAN& CFDI_BEAN)
{
    TWS ws(*CON_DB, 1);
    const QString text = cfdi40::prefixed(openAttempt(CFDI_BEAN, VCFDI, *CON_DB));
    return sendAttempt(ws, PS, VCFDI, text, CFDI_BEAN, *CON_DB,
                       [&] { return TCFDI_4_0_SERVICE::ROOT_OF(VCFDI).Get_Total(); });
}
