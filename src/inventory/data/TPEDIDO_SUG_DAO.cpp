/*
 * Keeps suggested purchase orders from creation to follow-up: insertPedidoSug stores the header,
 * insertDetItemsPS the lines, and the update methods change status, web number and quantities.
 * Reading methods either refill a query the caller passes, closing what it held, or return a
 * result of their own. The line listing builds its SQL from flags, and its sort column goes
 * through the SORT_COLUMNS table because a column name cannot be a bound parameter. The caller's
 * transaction ties the steps together.
 */
#include "inventory/data/TPEDIDO_SUG_DAO.h"
#include "core/base/TCON_DB.h"
#include "core/base/TMANAGER_LIST.h"
#include "platform/base/AppError.h"

namespace {

// Maps a name the grid may ask for to the SQL it sorts by. Both sortExpression and sortColumns
// read this table, so a new entry becomes valid and listed at once; its expression must use the
// table aliases of getPedidoSugDet.
struct SortColumn {
    const char* field;
    const char* expression;
    bool hidden;  // a demand, stock or suggestion column, zeros without showAllFields
};

// The grid's field names and what each sorts by.
const SortColumn SORT_COLUMNS[] = {
    {"CTRL", "PS.CTRL", false},
    {"MATERIAL", "PS.MATERIAL", false},
    {"NOMBRE", "MA.NOMBRE", false},
    {"DESC_UNIDAD", "U.DESCRIPCION", false},
    {"FACTOR_CONV", "MA.FACTOR_CONV", false},
    {"DESC_CLASIFICACION", "CL.DESC_CLASIFICACION", false},
    {"CANTIDAD_PED", "PS.CANTIDAD_PED", false},
    {"IMPORTEU", "PS.IMPORTECOMPRA", false},
    {"IMPORTECOMPRATOT", "PS.IMPORTECOMPRA * PS.CANTIDAD_PED", false},
    {"CANTIDAD_VEN", "PS.CANTIDAD_VEN", true},
    {"CANTIDAD_INV", "PS.CANTIDAD_INV", true},
    {"CS_X_U", "PS.CANTIDAD_SUGXU", true},
};

// Turns a requested column into SQL by looking it up, so the caller's text never reaches the
// statement. Blanks and case are ignored: " nombre " gives MA.NOMBRE. A hidden column without
// showAllFields sorts by PS.CTRL, since the grid then shows zeros there and the order would look
// random. A name outside the table throws.
QString sortExpression(const QString& column, bool showAllFields)
{
    const QString wanted = column.trimmed().isEmpty() ? QStringLiteral("CTRL") : column.trimmed().toUpper();
    for (const SortColumn& c : SORT_COLUMNS)
        if (wanted == QLatin1String(c.field))
            return c.hidden && !showAllFields ? QStringLiteral("PS.CTRL") : QString::fromLatin1(c.expression);
    throw AppError("COLUMNA DE ORDEN NO VALIDA: " + column.trimmed());
}

}  // namespace

const QStringList& TPEDIDO_SUG_DAO::sortColumns()
{
    // Built on the first call and shared by later ones, in the order of the table.
    static const QStringList names = [] {
        QStringList list;
        for (const SortColumn& c : SORT_COLUMNS)
            list << c.field;
        return list;
    }();
    return names;
}

// Writes the header without TRX_WEB and STATUS_WEB, which updatefolioWeb_PS and updateStatusPSWeb
// fill later. The returned string is always empty, so it says nothing about the outcome.
// NUMDIASCUBIERTOS passes through 16 bits, so values from -32768 to 32767 are stored unchanged.
QString TPEDIDO_SUG_DAO::insertPedidoSug(const TPEDIDO_SUG_BEAN& b, TCON_DB& connSave)
{
    db::Query q;
    connSave.SET_PROPERTIES(q);
    q.setSQL("insert into PEDIDO_SUG (ID_PEDIDO_SUG,FEC_INICIAL,FEC_FINAL,CATEGORIA,FEC_MOV,STATUS,NUMDIASCUBIERTOS,"
             "FECHACUBIERTA)  values (:VID_PEDIDO_SUG,:VFEC_INICIAL,:VFEC_FINAL,:VCATEGORIA,:VFEC_MOV,:VSTATUS,"
             ":vNUMDIASCUBIERTOS,:vFECHACUBIERTA)");
    q.bind("VID_PEDIDO_SUG", b.ID_PEDIDO_SUG)
        .bind("VFEC_INICIAL", b.FEC_INI)
        .bind("VFEC_FINAL", b.FEC_FIN)
        .bind("VCATEGORIA", b.CATEGORIA)
        .bind("VFEC_MOV", b.FEC_MOV)
        .bind("VSTATUS", static_cast<int>(b.STATUS))
        .bind("vNUMDIASCUBIERTOS", static_cast<int>(static_cast<qint16>(b.NUMDIASCUBIERTOS)))
        .bind("vFECHACUBIERTA", b.FECHACUBIERTA);
    q.exec();
    return QString();
}

// ctrlIni is the last number already used, which getLastCtrl supplies, not the first one to
// assign. The result is "OK" even when the list is empty or all its rows are skipped.
QString TPEDIDO_SUG_DAO::insertDetItemsPS(int vIdPedido, int ctrlIni, const TListMapString& recordsItem,
                                          TCON_DB& connSave)
{
    db::Query q;
    connSave.SET_PROPERTIES(q);
    q.setSQL("insert into PEDIDO_SUG_DET (ID_PEDIDO_SUG,CTRL,MATERIAL,CANTIDAD_VEN,CANTIDAD_SUG,  CANTIDAD_INV,CB,"
             "IMPORTECOMPRA,CANTIDAD_SUGXU,CANTIDAD_PED) values (:VID_PEDIDO_SUG,:VCTRL,:VMATERIAL,:VCANTIDAD_VEN,"
             ":VCANTIDAD_SUG,  :VCANTIDAD_INV,:VCB,:VIMPORTECOMPRA,:VCANTIDAD_SUGXU,:VCANTIDAD_PED )");
    int position = 0;
    for (const TMapString& row : recordsItem) {
        const int ctrl = ctrlIni + position + 1;
        ++position;
        const QString cb = TMANAGER_LIST::FIND_IN_LIST(row, "CB").trimmed();
        if (cb == "-1")
            continue;
        // The statement is reused for each row, so every parameter is bound again; one left out
        // could carry over from the row before. The true flag goes with the four quantities that
        // must exist, while price and CANTIDAD_SUGXU are read without it.
        q.bind("VID_PEDIDO_SUG", vIdPedido)
            .bind("VCTRL", ctrl)
            .bind("VMATERIAL", TMANAGER_LIST::FIND_IN_LIST(row, "PRODUCTO").trimmed())
            .bind("VCB", cb)
            .bind("VCANTIDAD_SUG", TMANAGER_LIST::FIND_IN_LIST_TO_FLOAT(row, "cantidadSugerida", true))
            .bind("VCANTIDAD_VEN", TMANAGER_LIST::FIND_IN_LIST_TO_FLOAT(row, "cantidadVendida", true))
            .bind("VCANTIDAD_INV", TMANAGER_LIST::FIND_IN_LIST_TO_FLOAT(row, "cantidadInvParcial", true))
            .bind("VCANTIDAD_PED", TMANAGER_LIST::FIND_IN_LIST_TO_FLOAT(row, "cantidadPedida", true))
            .bind("VIMPORTECOMPRA", TMANAGER_LIST::FIND_IN_LIST_TO_FLOAT(row, "importeCompra"))
            .bind("VCANTIDAD_SUGXU", TMANAGER_LIST::FIND_IN_LIST_TO_FLOAT(row, "cantidadSugeridaXU"));
        q.exec();
    }
    return "OK";
}

int TPEDIDO_SUG_DAO::getLastCtrl(int vIdPedido, TCON_DB& connSave)
{
    db::Query q;
    connSave.SET_PROPERTIES(q);
    q.setSQL("select max(CTRL) maxctrl from PEDIDO_SUG_DET where ID_PEDIDO_SUG = :vID_PEDIDO_SUG");
    q.bind("vID_PEDIDO_SUG", vIdPedido);
    q.open();
    // An aggregate without GROUP BY returns exactly one row, so the field can be read without
    // checking for an empty result. The alias is written in lower case in the SQL and read in
    // upper case, as Firebird folds unquoted names.
    return q.field("MAXCTRL").asInt();
}

int TPEDIDO_SUG_DAO::getLastFolioActivo(TCON_DB& connSave)
{
    db::Query q;
    connSave.SET_PROPERTIES(q);
    // Status 1 is the one getPedidosSugByFecha labels INICIADO. The newest is taken to be the
    // highest ID_PEDIDO_SUG, not the latest date.
    q.setSQL("select max(ID_PEDIDO_SUG) lastfolio from PEDIDO_SUG where STATUS=1");
    q.open();
    return q.field("LASTFOLIO").asInt();
}

void TPEDIDO_SUG_DAO::getPedidoSug(int idPedSug, TCON_DB& connSave, db::Query& vibq)
{
    vibq.close();
    connSave.SET_PROPERTIES(vibq);
    vibq.setSQL("select * from PEDIDO_SUG where ID_PEDIDO_SUG = :vid");
    vibq.bind("vid", idPedSug);
    vibq.open();
}

std::optional<TPEDIDO_SUG_BEAN> TPEDIDO_SUG_DAO::getPedidoSugBean(int idPedSug, TCON_DB& connSave)
{
    db::Query q;
    getPedidoSug(idPedSug, connSave, q);
    // A missing order gives nullopt, so callers must test the result before using it. The web
    // columns are not copied into the record.
    if (q.isEmpty())
        return std::nullopt;
    TPEDIDO_SUG_BEAN b;
    b.ID_PEDIDO_SUG = idPedSug;
    b.FEC_INI = q.field("FEC_INICIAL").asDateTime();
    b.FEC_FIN = q.field("FEC_FINAL").asDateTime();
    b.FEC_MOV = q.field("FEC_MOV").asDateTime();
    b.CATEGORIA = q.field("CATEGORIA").asString().trimmed();
    b.STATUS = static_cast<qint16>(q.field("STATUS").asInt());
    b.NUMDIASCUBIERTOS = q.field("NUMDIASCUBIERTOS").asInt();
    b.FECHACUBIERTA = q.field("FECHACUBIERTA").asDateTime();
    return b;
}

void TPEDIDO_SUG_DAO::getPedidosSugByFecha(const QDate& vfecini, const QDate& vfecfin, TCON_DB& connSave,
                                           db::Query& vibq)
{
    vibq.close();
    connSave.SET_PROPERTIES(vibq);
    vibq.setSQL("select ps.id_pedido_sug,ps.fec_final,ps.numdiascubiertos,ps.fechacubierta,PS.STATUS, TRIM(case PS.STATUS "
                "   WHEN 0 THEN 'CANCELADO'    WHEN 1 THEN 'INICIADO'      WHEN 2 THEN 'X SUBIR'      WHEN 3 THEN "
                "'X AUTORIZAR'      WHEN 4 THEN 'X MODIFICAR'      WHEN 5 THEN 'AUTORIZADO'      WHEN 6 THEN "
                "'PEDIDO'      END) AS statusDescripcion   from PEDIDO_SUG ps where ps.fec_final>:vfecIni and "
                "ps.fec_final<:vfecfin ORDER BY ps.id_pedido_sug desc");
    // The end bound is midnight after the last day, compared with "less than", so the whole last
    // day counts. With vfecfin 5 March the bound is 6 March 00:00, and an order of 5 March 23:59
    // is listed.
    vibq.bind("vfecIni", QDateTime(vfecini, QTime(0, 0))).bind("vfecfin", QDateTime(vfecfin.addDays(1), QTime(0, 0)));
    vibq.open();
}

std::unique_ptr<db::Query> TPEDIDO_SUG_DAO::getItemByIdprodFromPedidoSug(int idPedSug, const QString& idProd,
                                                                         TCON_DB& connSave)
{
    auto q = std::make_unique<db::Query>();
    connSave.SET_PROPERTIES(*q);
    q->setSQL("select * from PEDIDO_SUG_DET where ID_PEDIDO_SUG = :vid and MATERIAL = :VMATERIAL");
    // The key is trimmed because insertDetItemsPS trims MATERIAL before storing it. The returned
    // query is open and may hold no row, or several if the product is on more than one line.
    q->bind("vid", idPedSug).bind("VMATERIAL", idProd.trimmed());
    q->open();
    return q;
}

void TPEDIDO_SUG_DAO::getPedidoSugDet(bool minimoFields, int idPedSug, const QString& orderByColumn,
                                      TCON_DB& connSave, db::Query& vibq, bool showAllFields, bool NotAllrows)
{
    // Resolved before vibq is closed, so an invalid column throws while the caller's current rows
    // are still in place.
    const QString order = sortExpression(orderByColumn, showAllFields);
    vibq.close();
    connSave.SET_PROPERTIES(vibq);
    QString sql = "select ";
    sql += minimoFields ? "PS.CTRL,PS.MATERIAL,PS.CB,U.cve_unidad,PS.CANTIDAD_PED,PS.IMPORTECOMPRA IMPORTEU,\n"
                        : " PS.ID_PEDIDO_SUG,PS.CTRL,PS.MATERIAL,PS.CB,MA.NOMBRE,MA.FACTOR_CONV,U.DESCRIPCION "
                          "DESC_UNIDAD,CL.DESC_CLASIFICACION, PS.CANTIDAD_PED,PS.IMPORTECOMPRA IMPORTEU,"
                          "PS.IMPORTECOMPRA * PS.CANTIDAD_PED IMPORTECOMPRATOT,\n";
    // Both variants give the same three column names, so a grid bound to them works either way.
    // The cast makes the zeros double precision, where a bare 0 would be an integer column.
    sql += showAllFields ? " PS.CANTIDAD_VEN,PS.CANTIDAD_INV,PS.CANTIDAD_SUGXU CS_X_U\n"
                         : " CAST(0 AS DOUBLE PRECISION) CANTIDAD_VEN, CAST(0 AS DOUBLE PRECISION) CANTIDAD_INV,"
                           "CAST(0 AS DOUBLE PRECISION) CS_X_U\n";
    // The joins stay even with minimoFields, because the sort expression may refer to MA, U or CL.
    // PG.CIA = 1 belongs in the ON clause: in the WHERE it would drop lines whose product has no
    // PRODUCTO_GRAL row.
    sql += " from ((PEDIDO_SUG_DET PS left join (materia MA LEFT JOIN UNIDAD U ON MA.unidad = U.cve_unidad) on ps.cb "
           "= MA.cb) LEFT  JOIN (PRODUCTO_GRAL PG LEFT JOIN CLASIFICACION CL ON PG.ID_CLASIFICACION = "
           "CL.ID_CLASIFICACION) ON PS.MATERIAL = PG.MATERIAL AND PG.CIA = 1 ) where PS.ID_PEDIDO_SUG = :vid \n";
    if (NotAllrows)
        sql += " and ps.CANTIDAD_PED >0 \n";
    sql += " order by " + order + " ASC";
    vibq.setSQL(sql);
    vibq.bind("vid", idPedSug);
    vibq.open();
}

// FEC_MOV is overwritten along with the status, so it holds the moment of the last change made
// here and no longer the one given at insertion.
void TPEDIDO_SUG_DAO::updateStatusPS(int vIdPedido, int vstatus, const QDateTime& vfechahora, TCON_DB& connSave)
{
    db::Query q;
    connSave.SET_PROPERTIES(q);
    q.setSQL("update PEDIDO_SUG set STATUS=:vstatus,FEC_MOV=:vFEC_MOV where ID_PEDIDO_SUG = :vID_PEDIDO_SUG ");
    q.bind("vstatus", vstatus).bind("vFEC_MOV", vfechahora).bind("vID_PEDIDO_SUG", vIdPedido);
    q.exec();
}

void TPEDIDO_SUG_DAO::updatefolioWeb_PS(int vIdPedidoPs, int vIdPedidoWeb, TCON_DB& connSave)
{
    db::Query q;
    connSave.SET_PROPERTIES(q);
    q.setSQL("update PEDIDO_SUG set TRX_WEB =:vTRX_WEB where ID_PEDIDO_SUG = :vID_PEDIDO_SUG ");
    q.bind("vTRX_WEB", vIdPedidoWeb).bind("vID_PEDIDO_SUG", vIdPedidoPs);
    q.exec();
}

// Finds the order by TRX_WEB, so updatefolioWeb_PS must have stored that number first; otherwise
// no row matches and nothing changes.
void TPEDIDO_SUG_DAO::updateStatusPSWeb(int vIdPedidoWeb, int vstatusWeb, TCON_DB& connSave)
{
    db::Query q;
    connSave.SET_PROPERTIES(q);
    q.setSQL("update PEDIDO_SUG set STATUS_WEB=:vstatus where TRX_WEB = :vTRX_WEB ");
    q.bind("vstatus", vstatusWeb).bind("vTRX_WEB", vIdPedidoWeb);
    q.exec();
}

// CANTIDAD_PED also feeds the line total and the NotAllrows filter: at 0 the line stays stored but
// drops out of the filtered listing.
void TPEDIDO_SUG_DAO::updateCantidadPed(int idPedSug, int ctrl, double cantidad, TCON_DB& connSave)
{
    db::Query q;
    connSave.SET_PROPERTIES(q);
    q.setSQL("update PEDIDO_SUG_DET set CANTIDAD_PED=:VCANTIDAD where ID_PEDIDO_SUG = :vID_PEDIDO_SUG and CTRL=:vctl");
    q.bind("VCANTIDAD", cantidad).bind("vID_PEDIDO_SUG", idPedSug).bind("vctl", ctrl);
    q.exec();
}

// The remaining lines keep their numbers: deleting 2 from 1, 2, 3 leaves 1 and 3. An empty list
// executes nothing. Each line is a separate statement, so undoing a half-finished deletion is up
// to the caller's transaction.
void TPEDIDO_SUG_DAO::delItemsPS(int idPS, const QList<int>& idItems, TCON_DB& connSave)
{
    db::Query q;
    connSave.SET_PROPERTIES(q);
    q.setSQL("delete from PEDIDO_SUG_DET where ID_PEDIDO_SUG = :vID_PEDIDO_SUG and CTRL=:vctl");
    for (int ctrl : idItems) {
        q.bind("vID_PEDIDO_SUG", idPS).bind("vctl", ctrl);
        q.exec();
    }
}
