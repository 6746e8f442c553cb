/*
 * Adds, lists and deletes the material rows of work orders in OT_MATERIAL. A caller takes a number
 * from GET_CTRL, puts it in the record's CTRL and passes the record to INSERT_OT_MATERIA. GET_CTRL
 * reserves nothing, so the insert has to come before the number is asked for again. No state is
 * kept between calls.
 */
#include "inventory/data/TOT_MATERIA_DAO.h"
#include "core/base/TCON_DB.h"
#include "platform/db/Query.h"

void TOT_MATERIA_DAO::INSERT_OT_MATERIA(const TOT_MATERIA_BEAN& OT_MATERIA, TCON_DB& CONN)
{
    db::Query q;
    CONN.SET_PROPERTIES(q);
    q.setSQL("INSERT INTO OT_MATERIAL (FOLIO_OT,CTRL_OT,MATERIAL,CB,FC,CVE_UNIDAD,CANTIDAD,FECHA_ASIG,P_COMPRA,"
             "P_VENTA,CTRL) VALUES (:VFOLIO_OT,:VCTRL_OT,:VMATERIAL,:VCB,:VFC,:VCVE_UNIDAD,:VCANTIDAD,:VFECHA_ASIG,"
             ":VP_COMPRA,:VP_VENTA,:VCTRL)");
    q.bind("VFOLIO_OT", OT_MATERIA.FOLIO_OT).bind("VCTRL_OT", OT_MATERIA.CTRL_OT);
    q.bind("VMATERIAL", OT_MATERIA.MATERIAL).bind("VCB", OT_MATERIA.CB).bind("VFC", OT_MATERIA.FC);
    q.bind("VCVE_UNIDAD", OT_MATERIA.CVE_UNIDAD).bind("VCANTIDAD", OT_MATERIA.CANTIDAD);
    q.bindNull("VFECHA_ASIG");
    q.bind("VP_COMPRA", OT_MATERIA.P_COMPRA).bind("VP_VENTA", OT_MATERIA.P_VENTA).bind("VCTRL", OT_MATERIA.CTRL);
    q.exec();
}

int TOT_MATERIA_DAO::GET_CTRL(int VFOLIO_OT, TCON_DB& CONN)
{
    db::Query q;
    CONN.SET_PROPERTIES(q);
    q.setSQL("SELECT MAX(CTRL) MAX_CTRL FROM OT_MATERIAL OTM WHERE OTM.FOLIO_OT = :VFOLIO ");
    q.bind("VFOLIO", VFOLIO_OT);
    q.open();
    const int max = q.eof() ? 0 : q.field("MAX_CTRL").asInt();
    return max > 0 ? max + 1 : 1;
}

void TOT_MATERIA_DAO::LOAD_DETAIL_OT_MATERIA(int VFOLIO_OT, int VCTRL_OT, db::Query& VIBQ, TCON_DB& CONN)
{
    VIBQ.close();
    CONN.SET_PROPERTIES(VIBQ);
    // The left joins keep a material line in the list when its unit or its barcode has no match;
    // the name or unit text is then null.
    VIBQ.setSQL("SELECT OTM.ctrl,OTM.cb,OTM.material,M.nombre,U.descripcion DESCUNIDAD,OTM.cantidad,  "
                "OTM.fecha_asig,OTM.p_compra,OTM.p_venta  FROM (OT_MATERIAL OTM LEFT JOIN UNIDAD U ON "
                "OTM.cve_unidad = U.cve_unidad) LEFT join materia M ON OTM.cb = M.cb  WHERE OTM.folio_ot = :VFOLIOOT "
                "AND OTM.CTRL_OT = :VCTRL_OT  order BY OTM.ctrl ");
    VIBQ.bind("VFOLIOOT", VFOLIO_OT).bind("VCTRL_OT", VCTRL_OT);
    VIBQ.open();
}

bool TOT_MATERIA_DAO::DEL_ITEM(int VFOLIO_OT, int VCTRL_OT, int CTRL_ITEM, TCON_DB& CONN)
{
    db::Query q;
    CONN.SET_PROPERTIES(q);
    q.setSQL("DELETE FROM OT_MATERIAL OTM WHERE OTM.FOLIO_OT = :VFOLIO AND OTM.CTRL_OT = :VCTRL_OT AND CTRL=:VCTRL");
    q.bind("VFOLIO", VFOLIO_OT).bind("VCTRL_OT", VCTRL_OT).bind("VCTRL", CTRL_ITEM);
    q.exec();
    return q.rowsAffected() > 0;
}
