// The build-and-stamp operation of the CFDI 3.3 builder: the text sent with its INE and Carta
// Porte 2.0 prefixes and the stored stamped CFDI; the decision from the note's last attempt is
// shared with the 4.0 builder.
#include "cfdi/rules/Cfdi33Prefixes.h"
#include "cfdi/rules/CfdiStampFlow.h"
#include "cfdi/rules/TCFDI_3_3.h"
#include "cfdi/rules/TWS.h"
#include "core/base/TCON_DB.h"

TRESULT_WS TCFDI_3_3::GENERARYTIMBRARFAC(const TMapString& PARAMS_SYSTEM, TTypeCFDI typeCFDI, const TWHERE& WHERE,
                                         TCFDIProgress& PB, bool DEL_LOG, const QString& /*valias*/,
                                         const TCOMPLEMENTOS* COMPLEMENTOS)
{
    CfdiStampSteps steps;
    steps.build = [&](const TMapString& VVAR, bool stamped) {
        buildNote(stamped, [&] { GENERAR_CFD(PARAMS_SYSTEM, typeCFDI, WHERE, VVAR, COMPLEMENTOS); });
    };
    steps.loadLogged = [&](const QString& xml) { loadDocument(xml.toUtf8()); };
    steps.document = [&]() -> TXMLDocument& { return *fDocumentoXML; };
    steps.send = [&](TFCDI_BEAN& attempt) { return TIMBRAR_CFDI(PARAMS_SYSTEM, *fDocumentoXML, attempt); };
    return stampNote(WHERE, PB, DEL_LOG, *CON_DB, steps);
}

TRESULT_WS TCFDI_3_3::TIMBRAR_CFDI(const TMapString& PS, TXMLDocument& VCFDI, TFCDI_BEAN& CFDI_BEAN)
{
    TWS ws(*CON_DB, 1);
    const QString text = cfdi33::prefixed(openAttempt(CFDI_BEAN, VCFDI, *CON_DB));
    // The document itself carries the prefixes from here on; the builder's own is read anew, root
    // and all.
    const bool own = &VCFDI == fDocumentoXML.get();
    if (own)
        loadDocument(text.toUtf8());
    else
        VCFDI.LoadFromXML(text.toUtf8());
    TXMLDocument& sent = own ? *fDocumentoXML : VCFDI;
    return sendAttempt(ws, PS, sent, text, CFDI_BEAN, *CON_DB,
                       [&] { return sent.DocumentElement().Attribute("Total"); });
}
