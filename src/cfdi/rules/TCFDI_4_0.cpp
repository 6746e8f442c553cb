#include "cfdi/rules/TCFDI_4_0.h"
#include "platform/base/AppError.h"

TCFDI_4_0::TCFDI_4_0(TCON_DB& conn_) { set_con(conn_); }

TRESULT_WS TCFDI_4_0::CACELAR_CFDI(int, const QString&, const QString&, TCFDIProgress&, const QString&, const QString&,
                                   const QString&)
{
    throw AppError(kCFDI_NO_DISPONIBLE);
}

TRESULT_WS TCFDI_4_0::GET_STATUS_CFDI(int, const QString&) { throw AppError(kCFDI_NO_DISPONIBLE); }
