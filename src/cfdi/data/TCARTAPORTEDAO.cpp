#include "cfdi/data/TCARTAPORTEDAO.h"
#include "core/base/TCON_DB.h"
#include "core/base/TIBQ_CONV.h"

namespace {

std::unique_ptr<db::Query> openById(TCON_DB& conn, const char* sql, const char* param, int value)
{
    auto q = std::make_unique<db::Query>();
    conn.SET_PROPERTIES(*q);
    q->setSQL(sql);
    q->bind(param, value);
    q->open();
    return q;
}

std::optional<TMapString> firstRowAsMap(db::Query& q)
{
    const TListMapString rows = TIBQ_CONV::IBQTOLIST(q);
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

}  // namespace

std::optional<TCARTAPORTEBEAN> TCARTAPORTEDAO::GET_CP_FROM_FOLSAL(int VFOLIO_SALIDA, qint16 VTYPE_COMPLEMENTO,
                                                                 TCON_DB& CONN)
{
    db::Query q;
    CONN.SET_PROPERTIES(q);
    q.setSQL("SELECT FIRST 1 * FROM FAC_ELEC_CARTAPORTE WHERE FOLIO_SALIDA=:VFOLIO_SALIDA "
             "AND TYPE_COMPLEMENTO=:VTYPE ORDER BY TRX_CP DESC");
    q.bind("VFOLIO_SALIDA", VFOLIO_SALIDA).bind("VTYPE", VTYPE_COMPLEMENTO);
    q.open();
    return SETEAR_DATA_TOBEAN_FROM_IBQ(q);
}

std::optional<TCARTAPORTEBEAN> TCARTAPORTEDAO::GET_CP_FROM_TRX(int VTRX_CP, TCON_DB& CONN)
{
    db::Query q;
    CONN.SET_PROPERTIES(q);
    q.setSQL("SELECT * FROM FAC_ELEC_CARTAPORTE WHERE TRX_CP=:VTRX_CP");
    q.bind("VTRX_CP", VTRX_CP);
    q.open();
    return SETEAR_DATA_TOBEAN_FROM_IBQ(q);
}

void TCARTAPORTEDAO::INSERT_CP(const TCARTAPORTEBEAN& bean, TCON_DB& CONN)
{
    db::Query q;
    CONN.SET_PROPERTIES(q);
    q.setSQL("INSERT INTO FAC_ELEC_CARTAPORTE (TRX_CP,FECHAMOD,USUARIO,XML,FOLIO_SALIDA,TYPE_COMPLEMENTO) "
             "VALUES (:VTRX_CP,:VFECHAMOD,:VUSUARIO,:VXML,:VFOLIO_SALIDA,:VTYPE_COMPLEMENTO)");
    q.bind("VTRX_CP", bean.TRX_CP).bind("VFECHAMOD", bean.FECHAMOD).bind("VUSUARIO", bean.USUARIO);
    q.bind("VXML", bean.XML).bind("VFOLIO_SALIDA", bean.FOLIOSALIDA).bind("VTYPE_COMPLEMENTO", bean.typeComple);
    q.exec();
}

void TCARTAPORTEDAO::UPDATE_CP_XML(const TCARTAPORTEBEAN& bean, TCON_DB& CONN)
{
    db::Query q;
    CONN.SET_PROPERTIES(q);
    q.setSQL("UPDATE FAC_ELEC_CARTAPORTE SET XML=:VXML WHERE TRX_CP=:VTRX_CP");
    q.bind("VXML", bean.XML).bind("VTRX_CP", bean.TRX_CP);
    q.exec();
}

std::optional<TCARTAPORTEBEAN> TCARTAPORTEDAO::SETEAR_DATA_TOBEAN_FROM_IBQ(const db::Query& IBQ)
{
    if (IBQ.eof())
        return std::nullopt;
    TCARTAPORTEBEAN bean;
    bean.TRX_CP = IBQ.field("TRX_CP").asInt();
    bean.FOLIOSALIDA = IBQ.field("FOLIO_SALIDA").asInt();
    bean.FECHAMOD = IBQ.field("FECHAMOD").asDateTime();
    bean.USUARIO = qint16(IBQ.field("USUARIO").asInt());
    bean.TIPO_DOC = qint16(IBQ.field("TIPO_DOC").asInt());
    bean.SERIE = IBQ.field("SERIE").asString();
    bean.FOLIO = IBQ.field("FOLIO").asInt();
    bean.XML = IBQ.field("XML").asString();
    bean.typeComple = qint16(IBQ.field("TYPE_COMPLEMENTO").asInt());
    return bean;
}

std::unique_ptr<db::Query> TVEHICULO::GET_VEHICULO_BY_ID(int VID, TCON_DB& CONN)
{
    return openById(CONN, "SELECT * FROM VEHICULO WHERE ID_VEHICULO = :VID", "VID", VID);
}

std::optional<TMapString> TVEHICULO::GET_VEHICULO_BY_ID_TO_LIST(int VID, TCON_DB& CONN)
{
    return firstRowAsMap(*GET_VEHICULO_BY_ID(VID, CONN));
}

std::unique_ptr<db::Query> TEMPLEADODAO::GET_EMPLEADO_BY_ID(int VID_EMPLEADO, TCON_DB& CONN)
{
    return openById(CONN, "SELECT * FROM EMPLEADO WHERE ID_EMPLEADO = :VID_EMPLEADO", "VID_EMPLEADO", VID_EMPLEADO);
}

std::optional<TMapString> TEMPLEADODAO::GET_EMPLEADO_BY_ID_TO_LIST(int VID_EMPLEADO, TCON_DB& CONN)
{
    return firstRowAsMap(*GET_EMPLEADO_BY_ID(VID_EMPLEADO, CONN));
}
