/*
 * Reads invoice templates with their lines, and keeps the period row and run history of each
 * template up to date. A run is recorded in two stages: insertBean and udpateSalalm store its exit
 * folio and start, then updateCFDI and udpateVenta add the issued document to the history and its
 * time to the period. insertBean has to come before updateCFDI, which only changes an existing
 * history row. Nothing is committed here, so the caller's transaction holds the stages together.
 */
#include "einvoice_admin/data/TPLANTILLADAO.h"
#include "core/base/TCON_DB.h"

namespace {

// Attaches the query to the caller's connection before giving it its text; binding and opening are
// left to the method.
void prepare(TCON_DB& conn, db::Query& q, const QString& sql)
{
    conn.SET_PROPERTIES(q);
    q.setSQL(sql);
}

}  // namespace

std::optional<TPLANTILLABEAN> TPLANTILLADAO::GET_PLANTILLA(int ID, TCON_DB& VCONN)
{
    db::Query q;
    prepare(VCONN, q, "SELECT * FROM PLANTILLA P WHERE P.ID_PLANTILLA=:VID");
    q.bind("VID", ID);
    q.open();
    if (q.eof())
        return std::nullopt;
    // The DESC_ texts are not read here and stay empty.
    TPLANTILLABEAN bean;
    bean.ID_PLANTILLA = q.field("ID_PLANTILLA").asInt();
    bean.ID_CLIENTE = q.field("ID_CLIENTE").asInt();
    // Trimmed so that padding blanks cannot defeat a comparison with a code such as "PPD".
    bean.FORMA_PAGO = q.field("FORMA_PAGO").asString().trimmed();
    bean.USOCFDI = q.field("USOCFDI").asString().trimmed();
    bean.TIPOPAGO = q.field("TIPOPAGO").asString().trimmed();
    return bean;
}

std::unique_ptr<db::Query> TPLANTILLADAO::GET_PLANTILLA_ibq(int ID, TCON_DB& VCONN)
{
    // Held on the heap so that the open query can be handed over to the caller. There is no ORDER
    // BY, so the order of the lines is not guaranteed.
    auto q = std::make_unique<db::Query>();
    prepare(VCONN, *q, "SELECT * FROM PLANTILLA_DET Pd WHERE Pd.ID_PLANTILLA=:VID");
    q->bind("VID", ID);
    q->open();
    return q;
}

TLIST_PLANTILLA_DETBEAN TPLANTILLADAO::GET_PLANTILLA_list(int ID, TCON_DB& VCONN)
{
    TLIST_PLANTILLA_DETBEAN list;
    const std::unique_ptr<db::Query> q = GET_PLANTILLA_ibq(ID, VCONN);
    // An unknown template and one without lines both give an empty list; GET_PLANTILLA tells them
    // apart. The description fields of each line stay empty.
    for (; !q->eof(); q->next()) {
        TPLANTILLA_DETBEAN line;
        line.ID_PLANTILLA = ID;
        line.CTRL = q->field("CTRL").asInt();
        line.CB = q->field("CB").asString().trimmed();
        line.CANTIDAD = q->field("CANTIDAD").asDouble();
        line.IMPORTE = q->field("IMPORTE").asDouble();
        list.ITEMS_PLANTILLA << line;
    }
    return list;
}

std::optional<TFAC_PERIODOBean> tfac_periodoDao::getFacPeriodo(int idPlantilla, TCON_DB& vcon)
{
    db::Query q;
    // The lowest ID_PERIODO wins whatever its STATUS: of periods 3 and 7, period 3 is returned.
    prepare(vcon, q, "SELECT FIRST 1 * FROM FAC_PERIODO F WHERE F.ID_PLANTILLA=:VID ORDER BY F.ID_PERIODO");
    q.bind("VID", idPlantilla);
    q.open();
    if (q.eof())
        return std::nullopt;
    TFAC_PERIODOBean bean;
    bean.ID_PLANTILLA = q.field("ID_PLANTILLA").asInt();
    bean.ID_PERIODO = q.field("ID_PERIODO").asInt();
    bean.id_serie = q.field("ID_SERIE").asInt();
    bean.SERIE = q.field("SERIE").asString().trimmed();
    bean.TD = q.field("TD").asInt();
    bean.STATUS = q.field("STATUS").asInt();
    bean.FECHA_INI = q.field("FECHA_INI").asDateTime();
    bean.FECHA_ULT_FAC = q.field("FECHA_ULT_FAC").asDateTime();
    return bean;
}

int tfac_periodoDao::udpateSalalm(const TFAC_PERIODO_DETBEAN& facdetBean, TCON_DB& vcon)
{
    db::Query q;
    prepare(vcon, q,
            "UPDATE FAC_PERIODO SET FOL_SAL_ALM=:VFOL_SAL_ALM, FECHA_INI=:VFECHA_INI WHERE ID_PLANTILLA=:VID_PLANTILLA "
            "AND ID_PERIODO=:VID_PERIODO");
    q.bind("VFOL_SAL_ALM", facdetBean.FOL_SAL_ALM).bind("VFECHA_INI", facdetBean.FECHA_INI);
    q.bind("VID_PLANTILLA", facdetBean.ID_PLANTILLA).bind("VID_PERIODO", facdetBean.ID_PERIODO);
    q.exec();
    // Zero means that no period row has these keys; no error is raised for it, so the caller has
    // to check the count.
    return q.rowsAffected();
}

int tfac_periodoDao::udpateVenta(const TFAC_PERIODO_DETBEAN& facdetBean, TCON_DB& vcon)
{
    db::Query q;
    prepare(vcon, q,
            "UPDATE FAC_PERIODO SET FECHA_ULT_FAC=:VFECHA WHERE ID_PLANTILLA=:VID_PLANTILLA AND "
            "ID_PERIODO=:VID_PERIODO");
    // The document's time becomes FECHA_ULT_FAC, which getFacPeriodo returns as the last
    // invoicing.
    q.bind("VFECHA", facdetBean.FECHA_CFDI);
    q.bind("VID_PLANTILLA", facdetBean.ID_PLANTILLA).bind("VID_PERIODO", facdetBean.ID_PERIODO);
    q.exec();
    return q.rowsAffected();
}

void TFAC_PERIODO_DETDAO::insertBean(const TFAC_PERIODO_DETBEAN& facdetBean, TCON_DB& vcon)
{
    db::Query q;
    // The document's kind, series, folio and date are not known yet; updateCFDI fills them in
    // later.
    prepare(vcon, q,
            "INSERT INTO FAC_PERIODO_HIS (ID_PLANTILLA,ID_PERIODO,FOL_SAL_ALM,FECHA_INI) VALUES (:VID_PLANTILLA,"
            ":VID_PERIODO,:VFOL_SAL_ALM,:VFECHA_INI)");
    q.bind("VID_PLANTILLA", facdetBean.ID_PLANTILLA).bind("VID_PERIODO", facdetBean.ID_PERIODO);
    q.bind("VFOL_SAL_ALM", facdetBean.FOL_SAL_ALM).bind("VFECHA_INI", facdetBean.FECHA_INI);
    q.exec();
}

int TFAC_PERIODO_DETDAO::updateCFDI(const TFAC_PERIODO_DETBEAN& facdetBean, TCON_DB& vcon)
{
    db::Query q;
    // FOL_SAL_ALM singles out one run. With the template and period alone, the document would
    // overwrite every run of that period.
    prepare(vcon, q,
            "UPDATE FAC_PERIODO_HIS SET TD=:VTD, SERIE=:VSERIE, FOLIO=:VFOLIO, FECHA_CFDI=:VFECHA_CFDI WHERE "
            "ID_PLANTILLA=:VID_PLANTILLA AND ID_PERIODO=:VID_PERIODO AND FOL_SAL_ALM=:VFOL_SAL_ALM");
    q.bind("VTD", facdetBean.TD).bind("VSERIE", facdetBean.SERIE).bind("VFOLIO", facdetBean.FOLIO);
    q.bind("VFECHA_CFDI", facdetBean.FECHA_CFDI).bind("VID_PLANTILLA", facdetBean.ID_PLANTILLA);
    q.bind("VID_PERIODO", facdetBean.ID_PERIODO).bind("VFOL_SAL_ALM", facdetBean.FOL_SAL_ALM);
    q.exec();
    return q.rowsAffected();
}
