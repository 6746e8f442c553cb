#include "finance/rules/TDATA_REPORT.h"
#include "core/base/TMANAGER_LIST.h"
#include "finance/data/tPolGral.h"

QList<TDATA_cTA> TDATA_REPORT::LOAD_DATA(int VTIPO_GASTOS, const TMapString& VDATOS, TCON_DB& VCON)
{
    return fold(tPolGral().GET_DATOS_POLIZA_GROUP_BY_MAYOR_ANUAL_(VTIPO_GASTOS, VDATOS, VCON));
}

QList<TDATA_cTA> TDATA_REPORT::fold(const TListMapString& rows)
{
    QList<TDATA_cTA> accounts;
    for (const TMapString& row : rows) {
        if (TMANAGER_LIST::FIND_IN_LIST(row, "ID_CTA_MAYOR").isEmpty())
            continue;
        TDETALLE month;
        month.VYEAR = TMANAGER_LIST::FIND_IN_LIST_TO_INT(row, "VYEAR", true);
        month.VMES = TMANAGER_LIST::FIND_IN_LIST_TO_INT(row, "VMONTH", true);
        month.VMONTO = TMANAGER_LIST::FIND_IN_LIST_TO_FLOAT(row, "TOTAL", true);
        const QString key = TMANAGER_LIST::FIND_IN_LIST(row, "ID_CTA_MAYOR", true);
        if (accounts.isEmpty() || accounts.last().ID_CTA != key) {
            TDATA_cTA account;
            account.ID_CTA = key;
            account.NOMBRE_CTA = TMANAGER_LIST::FIND_IN_LIST(row, "DESC_CTA_MAYOR");
            accounts.append(account);
        }
        accounts.last().LIST_DET.append(month);
    }
    return accounts;
}
