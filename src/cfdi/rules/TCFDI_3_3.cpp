#include "cfdi/rules/TCFDI_3_3.h"
#include "platform/base/AppError.h"

TRESULT_WS TCFDI_3_3::GENERARYTIMBRARFAC(const TMapString&, TTypeCFDI, const TWHERE&, TCFDIProgress&, bool,
                                         const QString&, const TCOMPLEMENTOS*)
{
    throw AppError(kCFDI_NO_DISPONIBLE);
}

TRESULT_WS TCFDI_3_3::CACELAR_CFDI(int, const QString&, const QString&, TCFDIProgress&, const QString&, const QString&,
                                   const QString&)
{
    throw AppError(kCFDI_NO_DISPONIBLE);
}

TRESULT_WS TCFDI_3_3::GET_STATUS_CFDI(int, const QString&) { throw AppError(kCFDI_NO_DISPONIBLE); }
