#include "einvoice_admin/rules/TicketDayLimit.h"
#include "core/base/TCON_DB.h"
#include "core/base/TPARAMS_DAO.h"
#include "sales/data/SaleLoader.h"
#include "sales/records/TVENTAGRAL.h"

int TicketDayLimit::read(TCON_DB& conn, const QString& module, const QString& login)
{
    return TPARAMS_DAO::GET_PARAM_TO_INT_MAYOR_A_MENOR_JERARQUIA(conn, "NUM_MAXIMO_DIAS_", module, login);
}

bool TicketDayLimit::passes(int cia, int folio, TCON_DB& conn) const
{
    if (maxDays_ <= 0)
        return true;
    const TVENTAGRAL ticket = SaleLoader::LOAD_VENTA_GRAL("0", folio, 2, cia, conn);
    return ticket.VFEHAMOV.secsTo(now_) / 86400 < maxDays_;
}

QString TicketDayLimit::overLimit(int cia, const TTIPO_SELECCION& range, TCON_DB& conn) const
{
    if (maxDays_ <= 0)
        return {};
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("SELECT FOLIO FROM VENTA WHERE CIA=:VCIA AND TIPO_DOC=2 AND SERIE='0' AND FOLIO BETWEEN :VINI AND :VFIN "
             "AND FACTURA IS NULL AND STATUS=0 AND FECHA<=:VCORTE ORDER BY FOLIO");
    q.bind("VCIA", cia).bind("VINI", range.TICK_INI).bind("VFIN", range.TICK_FIN);
    q.bind("VCORTE", now_.addDays(-maxDays_));
    QStringList folios;
    for (q.open(); !q.eof(); q.next())
        folios << q.field("FOLIO").asString().trimmed();
    return folios.join(',');
}

QString TicketDayLimit::exceeded() const
{
    return "EXCEDES EL NUMERO DE DÍAS PERMITIDOS PARA FACTURAR :" + QString::number(maxDays_);
}
