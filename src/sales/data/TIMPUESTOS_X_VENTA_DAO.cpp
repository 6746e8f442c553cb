/*
 * Keeps the tax rows of document lines in IMPUESTOS and merges them by tax and rate for a document
 * or a single line. Writing, finding and deleting one row share the same key, held in ROW_MATCH
 * and bound by bindRow, so a row is found again by the values it was inserted with. Reading has
 * two routes to the merged lists: a query per tax type, or one read of the whole document whose
 * rows are then merged in memory. Both routes go through mergeRow, so they round and group alike.
 * Each method opens its own query on the caller's connection, and the class holds no state.
 */
#include "sales/data/TIMPUESTOS_X_VENTA_DAO.h"
#include "core/base/Rounding.h"
#include "core/base/TCON_DB.h"
#include "core/base/TaxRate.h"

namespace {

// The full key of a tax row. Its parameter names must stay those bound in bindRow, and a column
// added here needs its bind there.
constexpr const char* ROW_MATCH = "TRIM(ID_IMP)=:VID_IMP AND TIPO_IMP=:VTIPO_IMP AND PORCENTAJE=:VPORCENTAJE "
                                  "AND TIPO_DOC=:VTIPO_DOC AND SERIE=:VSERIE AND FOLIO=:VFOLIO AND CTRL=:VCTRL";

// Brings the key to one form for inserts and searches alike: the name is trimmed because ROW_MATCH
// compares it with TRIM(ID_IMP), and the rate goes through storedFractionText so that it equals
// the stored text. Binding the rate as it comes would miss rows whose text differs only in its
// decimals.
void bindRow(db::Query& q, const TIMPUESTOS_X_VENTA_BEAN& b)
{
    q.bind("VID_IMP", b.CID_IMP.trimmed()).bind("VTIPO_IMP", b.CTIPO_IMP);
    q.bind("VPORCENTAJE", taxrate::storedFractionText(b.CPORCENTAJE));
    q.bind("VTIPO_DOC", b.CTIPO_DOC).bind("VSERIE", b.CSERIE).bind("VFOLIO", b.CFOLIO).bind("VCTRL", b.CCTRL);
}

// Reads columns by name, so it needs a row that carries all nine of them, as the SELECT *
// statements give. Texts are trimmed so that padding can't keep two equal taxes apart when they
// are merged.
TIMPUESTOS_X_VENTA_BEAN beanOf(const db::Query& q)
{
    TIMPUESTOS_X_VENTA_BEAN b;
    b.CID_IMP = q.field("ID_IMP").asString().trimmed();
    b.CTIPO_IMP = static_cast<qint16>(q.field("TIPO_IMP").asInt());
    b.CPORCENTAJE = q.field("PORCENTAJE").asString().trimmed();
    b.CTIPO_DOC = static_cast<qint16>(q.field("TIPO_DOC").asInt());
    b.CSERIE = q.field("SERIE").asString().trimmed();
    b.CFOLIO = q.field("FOLIO").asInt();
    b.CCTRL = static_cast<qint16>(q.field("CTRL").asInt());
    b.CIMPORTE = q.field("IMPORTE").asDouble();
    b.CBASE = q.field("BASE").asDouble();
    return b;
}

// The row rounded at the digit NUM_DEC, merged into the list of its document or line.
void mergeRow(TIMPUESTOS_X_VENTA_BEAN b, int NUM_DEC, QList<TIMPUESTOS_X_VENTA_BEAN>& merged)
{
    // Each row is rounded before it is added, so the total is the sum of rounded rows: with
    // NUM_DEC -2, two amounts of 1.004 become 1.00 each and give 2.00, where rounding their sum of
    // 2.008 would give 2.01. The sign is turned because the rounding function is given the number
    // of decimals, here 2.
    b.CIMPORTE = roundHalfAwayFromZero(b.CIMPORTE, -NUM_DEC);
    b.CBASE = roundHalfAwayFromZero(b.CBASE, -NUM_DEC);
    TIMPUESTOS_X_VENTA_DAO::ins_update_impuestos_list(b, merged);
}

QList<TIMPUESTOS_X_VENTA_BEAN> mergedRows(db::Query& q, int NUM_DEC)
{
    QList<TIMPUESTOS_X_VENTA_BEAN> merged;
    for (q.first(); !q.eof(); q.next())
        mergeRow(beanOf(q), NUM_DEC, merged);
    return merged;
}

}  // namespace

void TIMPUESTOS_X_VENTA_DAO::INSERT_IMPUESTO(const TIMPUESTOS_X_VENTA_BEAN& IMPUESTO, TCON_DB& VCONN)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    q.setSQL("INSERT INTO IMPUESTOS (ID_IMP,TIPO_IMP,PORCENTAJE,TIPO_DOC,SERIE,FOLIO,CTRL,IMPORTE,BASE) "
             "VALUES (:VID_IMP,:VTIPO_IMP,:VPORCENTAJE,:VTIPO_DOC,:VSERIE,:VFOLIO,:VCTRL,:VIMPORTE,:VBASE)");
    bindRow(q, IMPUESTO);
    q.bind("VIMPORTE", IMPUESTO.CIMPORTE).bind("VBASE", IMPUESTO.CBASE);
    q.exec();
}

// Replaces the row instead of updating it: reads the old one, deletes it, and inserts the sums. A
// stored 8 on a base of 50 plus a bean of 16 on 100 ends as one row of 24 on 150. If the insert
// fails after the delete, the caller has to roll back to get the old row back.
void TIMPUESTOS_X_VENTA_DAO::INSERT_UPDATE_IMPUESTO(TIMPUESTOS_X_VENTA_BEAN& IMPUESTO, TCON_DB& VCONN)
{
    // The search overwrites amount and base, so it works on a copy; otherwise the incoming values
    // would be lost before they are added.
    TIMPUESTOS_X_VENTA_BEAN stored = IMPUESTO;
    GET_IMPUESTOSXVENTA(stored, VCONN);
    if (stored.CIMPORTE != -1) {
        DEL_IMPUESTO(stored, VCONN);
        IMPUESTO.CIMPORTE += stored.CIMPORTE;
        IMPUESTO.CBASE += stored.CBASE;
    }
    INSERT_IMPUESTO(IMPUESTO, VCONN);
}

void TIMPUESTOS_X_VENTA_DAO::GET_IMPUESTOSXVENTA(TIMPUESTOS_X_VENTA_BEAN& IMPUESTO, TCON_DB& VCONN)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    q.setSQL(QString("SELECT IMPORTE,BASE FROM IMPUESTOS WHERE ") + ROW_MATCH);
    bindRow(q, IMPUESTO);
    q.open();
    if (q.eof()) {
        // Only the amount signals that there is no row; CBASE keeps whatever the caller had in it
        // and must not be read as a stored base.
        IMPUESTO.CIMPORTE = -1;
        return;
    }
    IMPUESTO.CIMPORTE = q.field("IMPORTE").asDouble();
    IMPUESTO.CBASE = q.field("BASE").asDouble();
}

void TIMPUESTOS_X_VENTA_DAO::DEL_IMPUESTO(const TIMPUESTOS_X_VENTA_BEAN& IMPUESTO, TCON_DB& VCONN)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    q.setSQL(QString("DELETE FROM IMPUESTOS WHERE ") + ROW_MATCH);
    bindRow(q, IMPUESTO);
    q.exec();
}

QList<TIMPUESTOS_X_VENTA_BEAN> TIMPUESTOS_X_VENTA_DAO::GET_ALL_TIPO_IMPUESTOSXVENTAITEM(int VTIPO_IMPUESTO, qint16 VTD,
                                                                                        const QString& VSERIE,
                                                                                        int VFOLIO, qint16 VCTRL,
                                                                                        TCON_DB& VCONN)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    // Ordering by ID_IMPUESTO gives the line's rows in a fixed order; they are neither merged nor
    // rounded here.
    q.setSQL("SELECT * FROM IMPUESTOS WHERE TIPO_IMP=:VTIPO_IMP AND TIPO_DOC=:VTIPO_DOC AND SERIE=:VSERIE "
             "AND FOLIO=:VFOLIO AND CTRL=:VCTRL ORDER BY ID_IMPUESTO");
    q.bind("VTIPO_IMP", VTIPO_IMPUESTO).bind("VTIPO_DOC", VTD).bind("VSERIE", VSERIE).bind("VFOLIO", VFOLIO);
    q.bind("VCTRL", VCTRL);
    q.open();
    QList<TIMPUESTOS_X_VENTA_BEAN> rows;
    for (; !q.eof(); q.next())
        rows.append(beanOf(q));
    return rows;
}

QList<TIMPUESTOS_X_VENTA_BEAN>
TIMPUESTOS_X_VENTA_DAO::GET_ALL_TIPO_IMPUESTOSXVENTA_GLOBALES(int VTIPO_IMPUESTO, qint16 VTD, const QString& VSERIE,
                                                              int VFOLIO, TCON_DB& VCONN, int NUM_DEC)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    // Merged entries come out in the order of their first row, so this ORDER BY also sets the
    // order of the result.
    q.setSQL("SELECT * FROM IMPUESTOS WHERE TIPO_IMP=:VTIPO_IMP AND TIPO_DOC=:VTIPO_DOC AND SERIE=:VSERIE "
             "AND FOLIO=:VFOLIO ORDER BY TIPO_IMP,ID_IMP,ID_IMPUESTO");
    q.bind("VTIPO_IMP", VTIPO_IMPUESTO).bind("VTIPO_DOC", VTD).bind("VSERIE", VSERIE).bind("VFOLIO", VFOLIO);
    q.open();
    return mergedRows(q, NUM_DEC);
}

QList<TIMPUESTOS_X_VENTA_BEAN> TIMPUESTOS_X_VENTA_DAO::GET_ALL_TIPO_IMPUESTOSXVENTA_GLOBALES_X_ITEM(
    int VTIPO_IMPUESTO, qint16 VTD, qint16 VCTRL, const QString& VSERIE, int VFOLIO, TCON_DB& VCONN, int NUM_DEC)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    q.setSQL("SELECT * FROM IMPUESTOS WHERE TIPO_IMP=:VTIPO_IMP AND TIPO_DOC=:VTIPO_DOC AND SERIE=:VSERIE "
             "AND FOLIO=:VFOLIO AND CTRL=:VCTRL ORDER BY TIPO_IMP,ID_IMP,ID_IMPUESTO");
    q.bind("VTIPO_IMP", VTIPO_IMPUESTO).bind("VTIPO_DOC", VTD).bind("VSERIE", VSERIE).bind("VFOLIO", VFOLIO);
    q.bind("VCTRL", VCTRL);
    q.open();
    return mergedRows(q, NUM_DEC);
}

void TIMPUESTOS_X_VENTA_DAO::ins_update_impuestos_list(const TIMPUESTOS_X_VENTA_BEAN& vimp,
                                                       QList<TIMPUESTOS_X_VENTA_BEAN>& list_imp)
{
    for (TIMPUESTOS_X_VENTA_BEAN& b : list_imp) {
        // Type, document and line are not compared, so callers must pass rows of one tax type
        // only, and a merged bean keeps the line number of its first row. Rates are compared as
        // text: "0.16" and "0.160000" would remain two entries.
        if (b.CID_IMP == vimp.CID_IMP && b.CPORCENTAJE == vimp.CPORCENTAJE) {
            b.CIMPORTE += vimp.CIMPORTE;
            b.CBASE += vimp.CBASE;
            return;
        }
    }
    list_imp.append(vimp);
}

QList<TIMPUESTOS_X_VENTA_BEAN> TIMPUESTOS_X_VENTA_DAO::GET_ALL_IMPUESTOSXVENTA(qint16 VTD, const QString& VSERIE,
                                                                               int VFOLIO, TCON_DB& VCONN)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    // Columns read by position: a document's lines run to hundreds of rows.
    q.setSQL("SELECT ID_IMP,TIPO_IMP,PORCENTAJE,CTRL,IMPORTE,BASE FROM IMPUESTOS WHERE TIPO_DOC=:VTIPO_DOC "
             "AND SERIE=:VSERIE AND FOLIO=:VFOLIO ORDER BY TIPO_IMP,ID_IMP,ID_IMPUESTO");
    q.bind("VTIPO_DOC", VTD).bind("VSERIE", VSERIE).bind("VFOLIO", VFOLIO);
    q.open();
    QList<TIMPUESTOS_X_VENTA_BEAN> rows;
    for (; !q.eof(); q.next()) {
        TIMPUESTOS_X_VENTA_BEAN b;
        // The positions follow the column list of the SELECT above; a column inserted or moved
        // there shifts these indexes.
        b.CID_IMP = q.field(0).asString().trimmed();
        b.CTIPO_IMP = static_cast<qint16>(q.field(1).asInt());
        b.CPORCENTAJE = q.field(2).asString().trimmed();
        // The document's own key is not selected, so it is filled in from the arguments that
        // filtered the rows.
        b.CTIPO_DOC = VTD;
        b.CSERIE = VSERIE;
        b.CFOLIO = VFOLIO;
        b.CCTRL = static_cast<qint16>(q.field(3).asInt());
        b.CIMPORTE = q.field(4).asDouble();
        b.CBASE = q.field(5).asDouble();
        rows << b;
    }
    return rows;
}

QList<TIMPUESTOS_X_VENTA_BEAN>
TIMPUESTOS_X_VENTA_DAO::MERGE_IMPUESTOS_GLOBALES(const QList<TIMPUESTOS_X_VENTA_BEAN>& rows, int VTIPO_IMPUESTO,
                                                 int NUM_DEC)
{
    QList<TIMPUESTOS_X_VENTA_BEAN> merged;
    // The rows carry both tax types, and the merge doesn't look at the type, so the others are
    // left out here. Rows in the order of GET_ALL_IMPUESTOSXVENTA give the same order as the
    // per-type query.
    for (const TIMPUESTOS_X_VENTA_BEAN& b : rows)
        if (b.CTIPO_IMP == VTIPO_IMPUESTO)
            mergeRow(b, NUM_DEC, merged);
    return merged;
}

TIMPUESTOS_X_ITEM TIMPUESTOS_X_VENTA_DAO::MERGE_IMPUESTOS_X_ITEM(const QList<TIMPUESTOS_X_VENTA_BEAN>& rows,
                                                                 int NUM_DEC)
{
    TIMPUESTOS_X_ITEM lines;
    // The index operator creates an empty list at the first row of a type and line, and later rows
    // of that pair merge into it. A line without taxes gets no key, so a lookup must allow for its
    // absence.
    for (const TIMPUESTOS_X_VENTA_BEAN& b : rows)
        mergeRow(b, NUM_DEC, lines[{b.CTIPO_IMP, b.CCTRL}]);
    return lines;
}
