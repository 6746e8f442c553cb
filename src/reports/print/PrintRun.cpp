#include "reports/print/PrintRun.h"
#include "core/records/TDATA_GEN.h"
#include "platform/base/AppError.h"

namespace printrun {

const TMapString& settingsOf(const TDATA_GEN& DATOS)
{
    static const TMapString none;
    return DATOS.PARAMS_S ? *DATOS.PARAMS_S : none;
}

TCON_DB& connectionOf(const TDATA_GEN& DATOS, const char* missing)
{
    if (!DATOS.CONN)
        throw AppError(missing);
    return *DATOS.CONN;
}

}  // namespace printrun
