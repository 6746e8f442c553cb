/*
 * Turns a version text into a new builder and its type; the settings overload only looks the text
 * up and delegates, so both entries share one choice.
 */
#include "cfdi/rules/tCFDIFactory.h"
#include "cfdi/rules/TCFDI_3_3.h"
#include "cfdi/rules/TCFDI_4_0.h"

ICFDIPtr tCFDIFactory::getVersionCFD(const QString& versionCFDI, TCON_DB& CONN, TTypeCFDI& typeCFDI)
{
    if (versionCFDI == "4.0") {
        typeCFDI = TTypeCFDI::m_CFDI_4_0;
        return std::make_shared<TCFDI_4_0>(CONN);
    }
    typeCFDI = TTypeCFDI::m_CFDI_3_3;
    return std::make_shared<TCFDI_3_3>(CONN);
}

ICFDIPtr tCFDIFactory::getVersionCFD(const TMapString& PS, TCON_DB& CONN, TTypeCFDI& typeCFDI)
{
    return getVersionCFD(PS.value("VERSION_CFDI"), CONN, typeCFDI);
}
