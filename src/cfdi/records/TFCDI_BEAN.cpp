/*
 * Sets the start and end times of an attempt, one from the caller's text and one from the server's
 * clock, through a shared parser that throws on invalid text.
 */
#include "cfdi/records/TFCDI_BEAN.h"
#include "core/base/SystemFormat.h"
#include "core/base/TUTILS_DB.h"
#include "platform/base/AppError.h"

namespace {

QDateTime systemDateTime(const QString& text)
{
    if (const auto value = sysfmt::toDateTime(text))
        return *value;
    throw AppError("'" + text + "' no es una fecha y hora válida");
}

}  // namespace

void TFCDI_BEAN::SET_FEC_INI(const QString& text) { FEC_INI = systemDateTime(text); }

void TFCDI_BEAN::SET_FEC_FIN(const QString& S_DATE, TCON_DB& CONN)
{
    // If the parse throws, FEC_FIN keeps its former value.
    FEC_FIN = systemDateTime(TUTILS_DB::FECHAHORA(S_DATE, CONN));
}
