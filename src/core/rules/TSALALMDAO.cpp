#include "core/rules/TSALALMDAO.h"
#include "core/records/TMATERIA.h"
#include "sales/data/ExitFolioLines.h"

void TSALALMDAO::ins_salidaDAO(const QDateTime& fechahora, const TMATERIA& VPROD, int vfol, int vpartida,
                               double vcanti, int vtipoprecio, TCON_DB& condb)
{
    if (VPROD.CVE_ALM.trimmed().isEmpty())
        return;
    ExitFolioLines::ins_DETALLE_PREVENTA(1, condb, fechahora, vfol, vpartida, vcanti, vtipoprecio, VPROD);
}
