#include "finance/data/ReceivableConditions.h"
#include <QStringList>

namespace {

QString keyList(const QList<int>& keys)
{
    QStringList parts;
    for (int key : keys)
        parts << QString::number(key);
    return parts.join(',');
}

}  // namespace

QString receivableConditions(const ReceivableFilter& filter, QVariantMap& params)
{
    QString lines;
    params.insert("VCIA", filter.cia);
    if (filter.creditOnly)
        lines += filter.asPaid ? " AND C.TIPO_PAGO=1 AND C.FACTURA IS NULL"
                               : " AND C.TIPO_PAGO=1 AND COALESCE(C.ORIGEN,'')<>'T'";
    if (filter.paidOnly)
        lines += " AND C.IMPORTE-C.PAGADO<=0.01";
    else if (filter.openOnly)
        lines += " AND C.IMPORTE-C.PAGADO>0.01";
    if (filter.customer != 0) {
        lines += " AND C.CLIENTE=:VCLI";
        params.insert("VCLI", filter.customer);
    } else {
        if (!filter.allow.isEmpty())
            lines += " AND C.CLIENTE IN (" + keyList(filter.allow) + ")";
        if (!filter.block.isEmpty())
            lines += " AND C.CLIENTE NOT IN (" + keyList(filter.block) + ")";
    }
    if (!filter.warehouse.isEmpty()) {
        lines += " AND C.FAC_ALM=:VALM";
        params.insert("VALM", filter.warehouse);
    }
    if (!filter.origin.isEmpty()) {
        lines += " AND C.ORIGEN=:VORIGEN";
        params.insert("VORIGEN", filter.origin);
    }
    if (filter.from.isValid() && filter.to.isValid()) {
        lines += " AND C.FECHA>=:VF_INI AND C.FECHA<:VF_FIN";
        params.insert("VF_INI", filter.from.startOfDay());
        params.insert("VF_FIN", filter.to.addDays(1).startOfDay());
    }
    // Due dates compared as whole days against the server's date, so an index on the due
    // date can serve them.
    if (filter.age == ReceivableFilter::Age::Overdue) {
        lines += " AND C.FECHA_VCTO<CURRENT_DATE";
    } else if (filter.age == ReceivableFilter::Age::DueSoon) {
        lines += " AND C.FECHA_VCTO>=DATEADD(1 DAY TO CURRENT_DATE)"
                 " AND C.FECHA_VCTO<DATEADD(:VDIAS DAY TO CURRENT_DATE)";
        params.insert("VDIAS", filter.dueDays + 2);
    }
    return lines;
}
