#include "core/data/TCATALOGOS_SAT.h"
#include "core/base/TCON_DB.h"

std::optional<TPROD_SATBEAN> TCATALOGOS_SAT::getDatafromID(const QString& vcat, const QString& vid,
                                                           const QString& VFILTRO, TCON_DB& vcon)
{
    const QString code = vid.left(12);
    db::Query q;
    vcon.SET_PROPERTIES(q);
    QString sql = "select * from CAT_SAT where NAME_CAT=:vcat and ID_CAT=:vid ";
    if (!VFILTRO.isEmpty())
        sql += " AND FILTRO=:VFILTRO ";
    q.setSQL(sql);
    q.bind("vcat", vcat);
    q.bind("vid", code);
    if (!VFILTRO.isEmpty())
        q.bind("VFILTRO", VFILTRO);
    q.open();
    if (q.eof())
        return std::nullopt;
    return TPROD_SATBEAN{
        code, q.field("DESC_VALOR1").asString().trimmed(), q.field("DESC_VALOR2").asString().trimmed(), {}};
}

void TCATALOGOS_SAT::getDataFromDescriptionOrID(db::Query& ibqdet, TCON_DB& vcon, const QString& vcat,
                                                const QString& vcad, int vtypefind, const QString& vFiltro)
{
    ibqdet.close();
    vcon.SET_PROPERTIES(ibqdet);
    QString sql = " select * from CAT_SAT  where  NAME_CAT=:vname  ";
    if (!vFiltro.isEmpty())
        sql += " and FILTRO = :vfiltro ";
    // The typed text is a bound pattern, never part of the statement.
    if (vtypefind == 0)
        sql += " and ID_CAT LIKE :vpattern ";
    else if (vtypefind == 1)
        sql += " and DESC_VALOR1 LIKE :vpattern ";
    sql += " order by ID_CAT ";
    ibqdet.setSQL(sql);
    ibqdet.bind("vname", vcat);
    if (!vFiltro.isEmpty())
        ibqdet.bind("vfiltro", vFiltro);
    if (vtypefind == 0)
        ibqdet.bind("vpattern", vcad + "%");
    else if (vtypefind == 1)
        ibqdet.bind("vpattern", "%" + vcad + "%");
    ibqdet.open();
}

namespace {
QString cutDescription(const QString& text) { return text.size() > 100 ? text.left(99) : text; }
}  // namespace

std::optional<TPROD_SATBEAN> TCAT_SAT_PROD::GET_PROD_DATA(const QString& ID_PRODSERV_SAT, TCON_DB& VCONN)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    q.setSQL("SELECT ID_PRODSERV_SAT,DESC_PROD_SERV_SAT FROM  CAT_SAT_PROD WHERE  ID_PRODSERV_SAT=:VID_PRODSERV_SAT");
    q.bind("VID_PRODSERV_SAT", ID_PRODSERV_SAT);
    q.open();
    if (q.eof())
        return std::nullopt;
    return TPROD_SATBEAN{
        q.field("ID_PRODSERV_SAT").asString().trimmed(), q.field("DESC_PROD_SERV_SAT").asString().trimmed(), {}, {}};
}

void TCAT_SAT_PROD::INSERT_DATA(const TPROD_SATBEAN& PRODSATBEAN, TCON_DB& VCONN)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    q.setSQL(
        "INSERT INTO CAT_SAT_PROD (ID_PRODSERV_SAT,DESC_PROD_SERV_SAT)  VALUES (:ID_PRODSERV_SAT,:DESC_PROD_SERV_SAT)");
    q.bind("ID_PRODSERV_SAT", PRODSATBEAN.ID_CAT_SAT);
    q.bind("DESC_PROD_SERV_SAT", cutDescription(PRODSATBEAN.DESC_CAT_SAT));
    q.exec();
}

void TCAT_SAT_PROD::UPDATE_DATA(const TPROD_SATBEAN& PRODSATBEAN, TCON_DB& VCONN)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    q.setSQL(
        "UPDATE CAT_SAT_PROD SET DESC_PROD_SERV_SAT=:VDESC_PROD_SERV_SAT  WHERE ID_PRODSERV_SAT=:VID_PRODSERV_SAT");
    q.bind("VDESC_PROD_SERV_SAT", cutDescription(PRODSATBEAN.DESC_CAT_SAT));
    q.bind("VID_PRODSERV_SAT", PRODSATBEAN.ID_CAT_SAT);
    q.exec();
}

void TCAT_SAT_PROD::VALID_INSERT(const TPROD_SATBEAN& PRODSATBEAN, TCON_DB& VCONN)
{
    if (GET_PROD_DATA(PRODSATBEAN.ID_CAT_SAT, VCONN))
        UPDATE_DATA(PRODSATBEAN, VCONN);
    else
        INSERT_DATA(PRODSATBEAN, VCONN);
}

QString TCFDI4_0_CAT::getIDCat(id_cat_4_0 id_Desc_Cat)
{
    switch (id_Desc_Cat) {
    case c_Periodicidad:
        return "c_Periodicidad";
    case c_Meses:
        return "c_Meses";
    case c_UsoCFDI:
        return "c_UsoCFDI";
    }
    return {};
}

std::optional<TPROD_SATBEAN> TCFDI4_0_CAT::detDescCatByIDYClas(id_cat_4_0 id_class, const QString& key,
                                                               TCON_DB& VCON_SAT)
{
    return TCATALOGOS_SAT::getDatafromID(getIDCat(id_class), key, {}, VCON_SAT);
}
