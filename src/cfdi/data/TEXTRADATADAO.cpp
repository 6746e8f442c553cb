/*
 * Stores and reads one row of CFDI extra data per document, keyed by company, document type, folio
 * and series. Both methods are static and share no state: each prepares a local query through the
 * caller's connection and binds every value by name.
 */
#include "cfdi/data/TEXTRADATADAO.h"
#include "core/base/TCON_DB.h"

void TEXTRADATADAO::insertUpdate(const TEXTRADATABEAN& dataBean, TCON_DB& conn)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    // MATCHING limits the comparison to the four key columns, so a second call for the same
    // document overwrites the other five columns instead of adding a row.
    q.setSQL("UPDATE OR INSERT INTO FAC_ELEC_EXTRADATA (CIA,TIPO_DOC,FOLIO,SERIE,EXPORTACION,PERIODICIDAD,MESES,ANIO,"
             "VERSION) VALUES (:VCIA,:VTIPO_DOC,:VFOLIO,:VSERIE,:VEXPORTACION,:VPERIODICIDAD,:VMESES,:VANIO,:VVERSION) "
             "MATCHING (CIA,TIPO_DOC,FOLIO,SERIE)");
    q.bind("VCIA", dataBean.cia).bind("VTIPO_DOC", dataBean.tipoDoc).bind("VFOLIO", dataBean.folio);
    q.bind("VSERIE", dataBean.serie).bind("VEXPORTACION", dataBean.exportacion);
    q.bind("VPERIODICIDAD", dataBean.periodicidad).bind("VMESES", dataBean.meses).bind("VANIO", dataBean.anio);
    q.bind("VVERSION", dataBean.version);
    q.exec();
}

TEXTRADATABEAN TEXTRADATADAO::getDataBean(int cia, int td, int folio, const QString& serie, TCON_DB& conn)
{
    TEXTRADATABEAN bean;
    bean.cia = cia;
    bean.tipoDoc = td;
    bean.folio = folio;
    bean.serie = serie;
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("SELECT EXPORTACION,PERIODICIDAD,MESES,ANIO,VERSION FROM FAC_ELEC_EXTRADATA "
             "WHERE CIA=:VCIA AND TIPO_DOC=:VTIPO_DOC AND FOLIO=:VFOLIO AND SERIE=:VSERIE");
    q.bind("VCIA", cia).bind("VTIPO_DOC", td).bind("VFOLIO", folio).bind("VSERIE", serie);
    q.open();
    // A caller cannot tell a missing row from one whose five texts are empty.
    if (!q.eof()) {
        bean.exportacion = q.field("EXPORTACION").asString();
        bean.periodicidad = q.field("PERIODICIDAD").asString();
        bean.meses = q.field("MESES").asString();
        bean.anio = q.field("ANIO").asString();
        bean.version = q.field("VERSION").asString();
    }
    return bean;
}
