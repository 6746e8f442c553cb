#include "cfdi/data/TADENDADAO.h"
#include "core/base/TCON_DB.h"

namespace {

db::Query& keyed(db::Query& q, const TADENDABEAN& keys)
{
    return q.bind("VTIPO_CFDI", keys.TIPO_CFDI).bind("VFOLIO_CFDI", keys.FOLIO_CFDI).bind("VSERIE_CFDI", keys.SERIE_CFDI);
}

}  // namespace

std::optional<TADENDABEAN> TADENDADAO::GET_ADENDA(const TADENDABEAN& keys, TCON_DB& conn)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("SELECT TIPO_CFDI,FOLIO_CFDI,SERIE_CFDI,ID_ADENDA,ADENDA_XML  FROM FAC_ELEC_ADENDA   WHERE "
             "TIPO_CFDI=:VTIPO_CFDI AND FOLIO_CFDI=:VFOLIO_CFDI AND  SERIE_CFDI=:VSERIE_CFDI ");
    keyed(q, keys).open();
    if (q.eof())
        return std::nullopt;
    TADENDABEAN bean;
    bean.TIPO_CFDI = qint16(q.field("TIPO_CFDI").asInt());
    bean.FOLIO_CFDI = q.field("FOLIO_CFDI").asInt();
    bean.SERIE_CFDI = q.field("SERIE_CFDI").asString();
    bean.ID_ADENDA = q.field("ID_ADENDA").asInt();
    bean.ADENDA_XML = q.field("ADENDA_XML").asString();
    return bean;
}

void TADENDADAO::INSERT_ADENDA(const TADENDABEAN& bean, TCON_DB& conn)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("INSERT INTO FAC_ELEC_ADENDA (TIPO_CFDI,FOLIO_CFDI,SERIE_CFDI,ID_ADENDA,ADENDA_XML) "
             "VALUES (:VTIPO_CFDI,:VFOLIO_CFDI,:VSERIE_CFDI,:VID_ADENDA,:VADENDA_XML)");
    keyed(q, bean).bind("VID_ADENDA", bean.ID_ADENDA).bind("VADENDA_XML", bean.ADENDA_XML);
    q.exec();
}

void TADENDADAO::UPDATE_ADENDA(const TADENDABEAN& bean, TCON_DB& conn)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("UPDATE FAC_ELEC_ADENDA SET ADENDA_XML=:VADENDA_XML,ID_ADENDA=:VID_ADENDA "
             "WHERE TIPO_CFDI=:VTIPO_CFDI AND FOLIO_CFDI=:VFOLIO_CFDI AND SERIE_CFDI=:VSERIE_CFDI");
    keyed(q, bean).bind("VID_ADENDA", bean.ID_ADENDA).bind("VADENDA_XML", bean.ADENDA_XML);
    q.exec();
}

void TADENDADAO::DELETE_ADENDA(const TADENDABEAN& keys, TCON_DB& conn)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("DELETE FROM FAC_ELEC_ADENDA WHERE TIPO_CFDI=:VTIPO_CFDI AND FOLIO_CFDI=:VFOLIO_CFDI "
             "AND SERIE_CFDI=:VSERIE_CFDI");
    keyed(q, keys).exec();
}

void TADENDADAO::INSERT_OR_UPDATE(const TADENDABEAN& bean, TCON_DB& conn)
{
    if (GET_ADENDA(bean, conn))
        UPDATE_ADENDA(bean, conn);
    else
        INSERT_ADENDA(bean, conn);
}
