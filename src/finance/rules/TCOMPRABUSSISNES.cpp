#include "finance/rules/TCOMPRABUSSISNES.h"
#include "finance/data/TCTAXPAG.h"
#include "platform/db/Query.h"
#include <QStringList>

QList<TCOMPRABEAN> TCOMPRABUSSISNES::getComprasUpdatedToWeb(TCON_DB& VCONDB)
{
    const std::unique_ptr<db::Query> q = TCTAXPAG::findUpdatedStatusToWeb(VCONDB);
    QList<TCOMPRABEAN> compras;
    for (; !q->eof(); q->next()) {
        TCOMPRABEAN c;
        c.id_prov = q->field("ID_PROV").asString().trimmed();
        c.FACTURA = q->field("FACTURA").asString().trimmed();
        c.STATUS_FISICO = q->field("STATUS_FISICO").asInt();
        c.TRX_WEB = q->field("TRX_WEB").asInt();
        compras.append(c);
    }
    return compras;
}

QString TCOMPRABUSSISNES::compraBeanToString(const TCOMPRABEAN* compraBean)
{
    if (!compraBean)
        return {};
    return QString::number(compraBean->TRX_WEB) + "," + QString::number(compraBean->STATUS_FISICO);
}

QString TCOMPRABUSSISNES::comprasToString(const QList<TCOMPRABEAN>& compras)
{
    QStringList items;
    for (const TCOMPRABEAN& c : compras)
        items << compraBeanToString(&c);
    return items.join('|');
}

void TCOMPRABUSSISNES::updateBanderaEnvioWeb(const QList<TCOMPRABEAN>& compras, TCON_DB& VCONDB)
{
    for (const TCOMPRABEAN& c : compras)
        TCTAXPAG::UPDATE_BANDERA_ENVIO_WEB(c, 0, VCONDB);
}
