/*
 * Writes and reads a sale's extra data row. Both writes match on company and exit folio and share
 * bindKeys; they differ in how many columns they name. Both reads take the caller's keys into the
 * bean, fetch the remaining keys from the row and leave the other columns to readRow.
 */
#include "sales/data/TVENTAEXTRADATADAO.h"
#include "core/base/TCON_DB.h"

namespace {

// Binds the parameters that both writes have in common, so the placeholder names in the two
// statements must stay the same as these.
void bindKeys(db::Query& q, const TVENTAEXTRADATABEAN& b)
{
    q.bind("VCIA", b.cia).bind("VTIPO_DOC", b.tipoDoc).bind("VFOLIO", b.folio).bind("VSERIE", b.serie);
    q.bind("VFOL_SAL", b.fol_sal).bind("VID_CLIENTE_FACTURA", b.ID_CLIENTE_FACTURA);
    q.bind("VBAN_FACTURA", b.BAN_FACTURA).bind("VMODOVENTA", b.modeVenta);
}

// The columns other than the keys of a row just read.
void readRow(const db::Query& q, TVENTAEXTRADATABEAN& b)
{
    b.ID_CLIENTE_FACTURA = q.field("ID_CLIENTE_FACTURA").asInt();
    b.BAN_FACTURA = q.field("BAN_FACTURA").asString().trimmed();
    b.ID_SEGMENTO = q.field("ID_SEGMENTO").asInt();
    b.OBS_INT = q.field("OBSERVACIONES_INT").asString();
    b.TIPO_ENTREGA = static_cast<qint16>(q.field("TIPO_ENTREGA").asInt());
    b.modeVenta = static_cast<qint16>(q.field("MODOVENTA").asInt());
}

}  // namespace

// A row already there for the company and exit folio also has its TIPO_DOC, FOLIO and SERIE
// replaced, since they are not part of the match. The segment, notes and delivery type come from
// the bean too, so a bean that was not first filled from the row overwrites them with its own
// values.
void TVENTAEXTRADATADAO::insertUpdate(const TVENTAEXTRADATABEAN& dataBean, TCON_DB& conn)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("UPDATE OR INSERT INTO VENTA_EXTRADATA (CIA,TIPO_DOC,FOLIO,SERIE,FOL_SAL,ID_CLIENTE_FACTURA,BAN_FACTURA,"
             "ID_SEGMENTO,OBSERVACIONES_INT,TIPO_ENTREGA,MODOVENTA) VALUES (:VCIA,:VTIPO_DOC,:VFOLIO,:VSERIE,:VFOL_SAL,"
             ":VID_CLIENTE_FACTURA,:VBAN_FACTURA,:VID_SEGMENTO,:VOBS_INT,:VTIPO_ENTREGA,:VMODOVENTA) "
             "MATCHING (CIA,FOL_SAL)");
    bindKeys(q, dataBean);
    q.bind("VID_SEGMENTO", dataBean.ID_SEGMENTO).bind("VOBS_INT", dataBean.OBS_INT);
    q.bind("VTIPO_ENTREGA", dataBean.TIPO_ENTREGA);
    q.exec();
}

void TVENTAEXTRADATADAO::insertUpdateonlyFac(const TVENTAEXTRADATABEAN& dataBean, TCON_DB& conn)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    // ID_SEGMENTO, OBSERVACIONES_INT and TIPO_ENTREGA are not named here, so an existing row keeps
    // them and a new row gets the table's defaults.
    q.setSQL("UPDATE OR INSERT INTO VENTA_EXTRADATA (CIA,TIPO_DOC,FOLIO,SERIE,FOL_SAL,ID_CLIENTE_FACTURA,BAN_FACTURA,"
             "MODOVENTA) VALUES (:VCIA,:VTIPO_DOC,:VFOLIO,:VSERIE,:VFOL_SAL,:VID_CLIENTE_FACTURA,:VBAN_FACTURA,"
             ":VMODOVENTA) MATCHING (CIA,FOL_SAL)");
    bindKeys(q, dataBean);
    q.exec();
}

std::optional<TVENTAEXTRADATABEAN> TVENTAEXTRADATADAO::getDataBean(int cia, int fol_SAL, TCON_DB& conn)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("SELECT * FROM VENTA_EXTRADATA WHERE CIA=:VCIA AND FOL_SAL=:VFOL_SAL");
    q.bind("VCIA", cia).bind("VFOL_SAL", fol_SAL);
    q.open();
    // A sale without extra data is an ordinary result, told apart from a row of zeros and empty
    // texts by the empty optional.
    if (q.eof())
        return std::nullopt;
    TVENTAEXTRADATABEAN b;
    b.cia = cia;
    b.fol_sal = fol_SAL;
    b.tipoDoc = q.field("TIPO_DOC").asInt();
    b.folio = q.field("FOLIO").asInt();
    b.serie = q.field("SERIE").asString().trimmed();
    readRow(q, b);
    return b;
}

// Finds the row by the document's keys and gets the exit folio from it, the reverse of
// getDataBean. The series goes back as the caller wrote it, not as the row stores it.
std::optional<TVENTAEXTRADATABEAN> TVENTAEXTRADATADAO::getDataBeanByKey(int vcia, int vtipodoc, int vfolio,
                                                                        const QString& vserie, TCON_DB& conn)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("SELECT * FROM VENTA_EXTRADATA WHERE CIA=:VCIA AND TIPO_DOC=:VTIPO_DOC AND FOLIO=:VFOLIO "
             "AND SERIE=:VSERIE");
    q.bind("VCIA", vcia).bind("VTIPO_DOC", vtipodoc).bind("VFOLIO", vfolio).bind("VSERIE", vserie);
    q.open();
    if (q.eof())
        return std::nullopt;
    TVENTAEXTRADATABEAN b;
    b.cia = vcia;
    b.tipoDoc = vtipodoc;
    b.folio = vfolio;
    b.serie = vserie;
    b.fol_sal = q.field("FOL_SAL").asInt();
    readRow(q, b);
    return b;
}
