// The build-and-stamp operation of the CFDI 4.0 builder: the prefixed text sent to the active
// provider and the stored stamped CFDI; the decision from the note's last attempt is shared.
#include "cfdi/rules/Cfdi40Prefixes.h"
#include "cfdi/rules/CfdiStampFlow.h"
#include "cfdi/rules/TCFDI_4_0.h"
#include "cfdi/rules/TCFDI_4_0_SERVICE.h"
#include "cfdi/rules/TWS.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TUTILS_DB.h"

namespace {

constexpr int kPagos = 10;

}  // namespace

TRESULT_WS TCFDI_4_0::GENERARYTIMBRARFAC(const TMapString& PARAMS_SYSTEM, TTypeCFDI typeCFDI, const TWHERE& WHERE,
                                         TCFDIProgress& PB, bool DEL_LOG, const QString& /*valias*/,
                                         const TCOMPLEMENTOS* COMPLEMENTOS)
{
    CfdiStampSteps steps;
    steps.build = [&](const TMapString& VVAR) { GENERAR_CFD(PARAMS_SYSTEM, typeCFDI, WHERE, VVAR, COMPLEMENTOS); };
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
    CFDI_BEAN.ID_TRAN = TUTILS_DB::GET_FOLIO("Y", 1, *CON_DB);
    CFDI_BEAN.FEC_INI = TUTILS_DB::SERVER_DATETIME(*CON_DB);
    const QString text =
        cfdi40::prefixed(CFDI_BEAN.XML_TO_SEND.isEmpty() ? QString::fromUtf8(VCFDI.XML()) : CFDI_BEAN.XML_TO_SEND);
    traceSent(text);
    CFDI_BEAN.XML_TO_SEND = text;

    ws.EXEC_WS_TIMBRADO(VCFDI, PS, *CON_DB, CFDI_BEAN);
    const TRESULT_WS result = ws.RESULTADO;
    if (result.CODIGO != "OK")
        return result;

    CFDI_BEAN.DESC_RESULTADO = result.RESULTADO;
    try {
        if (CFDI_BEAN.TIPO_CFDI != kPagos)
            CFDI_BEAN.TOTAL = sysfmt::toFloatOrRaise(TCFDI_4_0_SERVICE::ROOT_OF(VCFDI).Get_Total());
        storeStamp(CFDI_BEAN, ws.STAMPED, *CON_DB);
    } catch (const std::exception& e) {
        raiseStoreFailure(e);
    }
    return result;
}
