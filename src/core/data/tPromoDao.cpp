/*
 * Keeps the promotion rows of PROMOS and the references that MATERIA rows hold to them. To add
 * one, a caller fills the fields and calls insert_data, which picks the key and stores it in
 * ID_PROMO; UPDATE_PROMO_IN_MATERIA reads that key, so it has to come after the insert. The static
 * methods use no fields, only their arguments.
 */
#include "core/data/tPromoDao.h"
#include "core/base/TCON_DB.h"

void tPromoDao::get_all_data(TCON_DB& vconn, db::Query& vibq)
{
    vibq.close();
    vconn.SET_PROPERTIES(vibq);
    vibq.setSQL("select p.*,m.DESCRIPCION desc_marca from PROMOS p LEFT JOIN marca m  ON p.CVE_MARCA = m.CVE_MARCA  "
                "order by ID_PROMO ");
    vibq.open();
}

int tPromoDao::get_max_id(TCON_DB& vconn)
{
    db::Query q;
    vconn.SET_PROPERTIES(q);
    q.setSQL("select max(ID_PROMO) maxid from PROMOS");
    q.open();
    // max() over an empty table still yields one row, holding null, so the null test and not eof()
    // detects that there are no promotions.
    return q.field("MAXID").isNull() ? 0 : q.field("MAXID").asInt();
}

int tPromoDao::insert_data(TCON_DB& vconn)
{
    // With 41 as the highest key the new row gets 42; on an empty table 0 + 1 gives 1.
    ID_PROMO = qint16(get_max_id(vconn) + 1);
    db::Query q;
    vconn.SET_PROPERTIES(q);
    q.setSQL("insert into promos (ID_PROMO,FECHA_INI,FECHA_FIN,CVE_MARCA, ID_CLASIFICACION,CB,STATUS,PORC_DESC,"
             "DESC_PROMO,PRECIO_V,ID_USER,FECHA_MOV,FECHA_MOD) values ( :vID_PROMO,:vFECHA_INI,:vFECHA_FIN,"
             ":vCVE_MARCA, :vID_CLASIFICACION,:vCB,:vSTATUS,:vPORC_DESC,:VDESC_PROMO,:VPRECIO_V,:VID_USER,"
             ":VFECHA_MOV,:VFECHA_MOD)");
    q.bind("vID_PROMO", ID_PROMO).bind("vFECHA_INI", FECHA_INI).bind("vFECHA_FIN", FECHA_FIN);
    q.bind("vCVE_MARCA", CVE_MARCA).bind("vID_CLASIFICACION", ID_CLASIFICACION).bind("vCB", CB);
    q.bind("vSTATUS", STATUS).bind("vPORC_DESC", PORC_DESC).bind("VDESC_PROMO", DESCRIPCION);
    q.bind("VPRECIO_V", PRECIO_V).bind("VID_USER", ID_USER).bind("VFECHA_MOV", FECHA_MOV);
    // FECHA_MOD starts out equal to FECHA_MOV; the value of the fecha_mod field is not stored.
    q.bind("VFECHA_MOD", FECHA_MOV);
    q.exec();
    return ID_PROMO;
}

void tPromoDao::update_promo_in_materia_x_prod(TCON_DB& vconn, int vid, const QString& vcb)
{
    db::Query q;
    vconn.SET_PROPERTIES(q);
    q.setSQL("UPDATE  MATERIA SET ID_PROMO=:vID_PROMO where cb=:vcb");
    q.bind("vID_PROMO", vid).bind("vcb", vcb);
    q.exec();
}

void tPromoDao::del_data(TCON_DB& vconn, int vid)
{
    db::Query q;
    vconn.SET_PROPERTIES(q);
    q.setSQL("delete from promos where ID_PROMo=:vID_PROMO");
    q.bind("vID_PROMO", vid);
    q.exec();
    q.close();
    // Without this step MATERIA rows would go on pointing at a key that no longer exists in
    // PROMOS.
    q.setSQL("UPDATE  MATERIA SET ID_PROMO=NULL where ID_PROMo=:vID_PROMO");
    q.bind("vID_PROMO", vid);
    q.exec();
}

void tPromoDao::UPDATE_PROMO_IN_MATERIA(TCON_DB& vconn) const
{
    db::StoredProc sp = vconn.storedProc("UPDATE_PROMOS");
    sp.bind("ID_MARCA", CVE_MARCA).bind("ID_PROMO", ID_PROMO).bind("ID_CLAS", ID_CLASIFICACION);
    sp.execProc();
}
