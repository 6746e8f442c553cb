/*
 * Takes back part or all of the goods sold on a ticket. START_DEV copies the ticket's lines into
 * DEVOLUCION under a transaction number, TYPED_X_DEV stores the quantity to return on each, and
 * GET_IMPORTE_TO_DEV tells the refund to expect. DO_DEVOLUCION then reads those rows and, in one
 * transaction, writes the return document, reduces the ticket's lines, enters the stock, refreshes
 * both totals and records the layer work, which is posted after the commit. The ticket is checked
 * at the start and again at the save, since it can change while quantities are being typed.
 */
#include "sales/rules/TDEVDAO.h"
#include "sales/data/StoredSaleCorrections.h"
#include "sales/records/ExitFolio.h"
#include "core/base/Rounding.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TUTILS_DB.h"
#include "core/data/TCATALOGOSDAO.h"
#include "finance/rules/TCTAXCOB.h"
#include "inventory/data/TMOV_DIRECTOS.h"
#include "inventory/records/MovementCodes.h"
#include "inventory/rules/PendingLayers.h"
#include "inventory/rules/TINV_PEPS.h"
#include "platform/base/AppError.h"
#include "platform/db/DbError.h"
#include "sales/rules/TVENTAD.h"
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

constexpr int TICKET = 2;
constexpr int RETURN_DOCUMENT = 5;
constexpr int RETURN_SERIES_ID = 15;
constexpr int ATTEMPTS = 5;
// What a line may hold below a quantity and count as holding it: the binary noise of the sums
// of three-decimal quantities its column keeps, far below the stock's precision.
constexpr double QUANTITY_TOLERANCE = 0.000001;

// A quantity as the stock keeps it: 3 decimals, rounded as the movement poster rounds.
double atStockPrecision(double quantity) { return roundBankers(quantity, 3); }

// Money rounds halves away from zero, quantities round halves to even: 0.125 becomes 0.13 here,
// while a quantity of 0.0625 becomes 0.062.
double cents(double amount) { return roundHalfAwayFromZero(amount, 2); }

// The document's stored total.
double storedTotal(int cia, int td, int folio, const QString& serie, TCON_DB& conn)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("SELECT TOTAL FROM VENTA WHERE CIA=:VCIA AND TIPO_DOC=:VTD AND FOLIO=:VFOLIO AND SERIE=:VSERIE");
    q.bind("VCIA", cia).bind("VTD", td).bind("VFOLIO", folio).bind("VSERIE", serie);
    q.open();
    return q.field("TOTAL").asDouble();
}

// A line number of the ticket and the quantity to return on it, already rounded.
struct Row {
    int ctrl;
    double quantity;
};

// The rows of the transaction with a quantity to return at the stock's precision, by line.
QList<Row> rowsToReturn(int trx, TCON_DB& conn)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("SELECT CTRL,CANTIDAD_X_DEV FROM DEVOLUCION WHERE TRX=:VTRX AND CANTIDAD_X_DEV>0 ORDER BY CTRL");
    q.bind("VTRX", trx);
    q.open();
    QList<Row> rows;
    for (; !q.eof(); q.next()) {
        // The query's own test is not enough: 0.0004 is above zero there but rounds to 0, and
        // would otherwise make a return line of nothing.
        const double quantity = atStockPrecision(q.field("CANTIDAD_X_DEV").asDouble());
        if (quantity > 0)
            rows.append({q.field("CTRL").asInt(), quantity});
    }
    return rows;
}

bool holds(double lineQuantity, double quantity) { return lineQuantity >= quantity - QUANTITY_TOLERANCE; }

// What the transaction hands to the code after the commit: the caller's result, plus the lot and
// layer rows needed for posting.
struct Made {
    TDEVDAO::Returned returned;
    qint64 lote = 0;
    TLIST_INV_PEPS layers;
};

}  // namespace

void TDEVDAO::CHECK_TICKET(const TVENTAGRAL& ticket, TCON_DB& conn)
{
    if (ticket.VSTATUS != 0)
        throw AppError("E: Venta status ");
    if (!ticket.VFACTURA.trimmed().isEmpty())
        throw AppError("E: Venta TICKET con factura ");
    // A service ticket took nothing out of stock: its lines are services and its FOLIO_SAL is its
    // order's number, which another sale's exit folio may share.
    if (exitfolio::of(ticket.VFOL_SAL, ticket.VTIPO_FAC) == exitfolio::kNone)
        throw AppError("E: TICKET DE SERVICIO, SIN MERCANCIA QUE DEVOLVER AL ALMACEN");
    // Only a cash sale (0) goes on to the cash cut check; a credit ticket has passed by now.
    if (ticket.VID_CRED_O_CONTADO != 0)
        return;
    const std::optional<TMapString> charge =
        TCTAXCOB(conn, ticket.vcia).GET_1_PAGO(ticket.vtipo_doc, ticket.vfolio, 1, ticket.VALM_MOV, ticket.VSERIE);
    // No charge row, or a blank N_CORTE, counts as 0, meaning not yet in a cut, and lets the
    // return go on.
    const int cut = charge ? charge->value("N_CORTE").trimmed().toInt() : 0;
    if (cut > 0)
        throw AppError("E: VENTA CON CORTE DE CAJA ..." + QString::number(cut));
}

int TDEVDAO::START_DEV(int folio, const QString& serie, int cia, TCON_DB& conn)
{
    const TVENTA_ ticket = TVENTAD::LOAD_VENTA(serie, folio, TICKET, cia, conn);
    // Checked before the transaction number is taken, so a refused ticket uses none and leaves no
    // rows in DEVOLUCION.
    CHECK_TICKET(ticket.VENTAG, conn);
    const int trx = TUTILS_DB::GET_FOLIO_SALIDA(1, conn);
    INSERT_DATA_TO_DEV(trx, ticket.VENTAG, conn, ticket.LIST_V);
    return trx;
}

void TDEVDAO::INSERT_DATA_TO_DEV(int trx, const TVENTAGRAL& ticket, TCON_DB& conn, const QList<TVENTADETAILBEAN>& lines)
{
    for (const TVENTADETAILBEAN& line : lines)
        INSERT_ITEM_TO_DEV(ticket, trx, conn, line);
}

void TDEVDAO::INSERT_ITEM_TO_DEV(const TVENTAGRAL& ticket, int trx, TCON_DB& conn, const TVENTADETAILBEAN& line)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("INSERT INTO DEVOLUCION (TRX,CTRL,TD,FOLIO,SERIE,CANTIDAD_OR,CANTIDAD_DEV,CANTIDAD_X_DEV) "
             "VALUES (:VTRX,:VCTRL,:VTD,:VFOLIO,:VSERIE,:VCANTIDAD_OR,:VCANTIDAD_DEV,0)");
    q.bind("VTRX", trx).bind("VCTRL", line.Vctrl).bind("VTD", ticket.vtipo_doc).bind("VFOLIO", ticket.vfolio);
    // FAC_DET keeps only what is left on a line, so the sold quantity is rebuilt: 7 left and 3
    // returned are stored as 10 and 3. The quantity to return starts at 0.
    q.bind("VSERIE", ticket.VSERIE).bind("VCANTIDAD_OR", line.vcantidad + line.VDEVOLUCION);
    q.bind("VCANTIDAD_DEV", line.VDEVOLUCION);
    q.exec();
}

void TDEVDAO::LOAD_DEV(int td, int folio, db::Query& query, TCON_DB& conn, int trx, const QString& serie, int cia)
{
    conn.SET_PROPERTIES(query);
    // Sold and returned quantities are read from FAC_DET as they stand now, not from the copies
    // made at the start; DEVOLUCION supplies only the transaction and the quantity to return. The
    // condition on TRX keeps out rows of other returns begun on the same ticket. The query is left
    // open for the caller to read.
    query.setSQL("SELECT D.TRX,FD.CTRL,FD.PRODUCTO,FD.NOMBRE DESC_PRODUCTO,FD.DESC_UNIDAD, FD.TOTALMIVA,  "
                 "(FD.CANTIDAD+FD.DEVOLUCION) CANTIDAD_OR,FD.DEVOLUCION,D.CANTIDAD_X_DEV,"
                 "D.CANTIDAD_X_DEV*FD.TOTALMIVA IMPORTETODEV FROM FAC_DET FD INNER JOIN DEVOLUCION D  ON "
                 "FD.CIA=:VCIA AND FD.TIPO_DOC = D.TD AND FD.FOLIO = D.FOLIO AND FD.SERIE = D.SERIE   AND "
                 "FD.CTRL = D.CTRL WHERE FD.TIPO_DOC=:VTD AND FD.FOLIO=:VFOLIO AND FD.SERIE=:VSERIE AND "
                 "D.TRX = :VTRXSAL ORDER BY FD.CTRL");
    query.bind("VCIA", cia).bind("VTD", td).bind("VFOLIO", folio).bind("VSERIE", serie).bind("VTRXSAL", trx);
    query.open();
}

void TDEVDAO::UPDATE_X_DEV(int trx, int ctrl, double quantity, TCON_DB& conn)
{
    // Stores the quantity unchecked; typed values must come through TYPED_X_DEV, which rounds and
    // limits them first.
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("UPDATE DEVOLUCION SET CANTIDAD_X_DEV=:VCAN WHERE TRX=:VTRX AND CTRL=:VCTRL");
    q.bind("VCAN", quantity).bind("VTRX", trx).bind("VCTRL", ctrl);
    q.exec();
}

double TDEVDAO::TYPED_X_DEV(int trx, int ctrl, const QString& typed, TCON_DB& conn)
{
    // Text that is no number, an infinite value and a negative one are all refused alike. Zero is
    // accepted and takes the line out of the return.
    const std::optional<double> number = sysfmt::toFloat(typed.trimmed());
    if (!number || !std::isfinite(*number) || *number < 0)
        throw AppError(kBadQuantity);
    // Rounding comes before the comparison so that the value checked is the value stored: 3.0004
    // typed against a line of 3 becomes 3 and passes.
    const double quantity = atStockPrecision(*number);
    db::Query q;
    conn.SET_PROPERTIES(q);
    // The rows of DEVOLUCION are written without a company, so it is taken from VENTA to reach the
    // right FAC_DET line.
    q.setSQL("SELECT FD.CANTIDAD FROM DEVOLUCION D INNER JOIN VENTA V ON V.TIPO_DOC=D.TD AND V.FOLIO=D.FOLIO "
             "AND V.SERIE=D.SERIE INNER JOIN FAC_DET FD ON FD.CIA=V.CIA AND FD.TIPO_DOC=D.TD AND FD.FOLIO=D.FOLIO "
             "AND FD.SERIE=D.SERIE AND FD.CTRL=D.CTRL WHERE D.TRX=:VTRX AND D.CTRL=:VCTRL");
    q.bind("VTRX", trx).bind("VCTRL", ctrl);
    q.open();
    // The limit is what remains on the line: with 10 sold and 3 already returned, up to 7 pass.
    // This is an early answer for the user; DEVOLUCION_ITEM tests again when it takes the units.
    if (q.eof() || !holds(q.field(0).asDouble(), quantity))
        throw AppError(kOverReturn);
    q.close();
    UPDATE_X_DEV(trx, ctrl, quantity, conn);
    return quantity;
}

double TDEVDAO::GET_IMPORTE_TO_DEV(int trx, TCON_DB& conn)
{
    QHash<int, double> taken;
    for (const Row& row : rowsToReturn(trx, conn))
        taken.insert(row.ctrl, row.quantity);
    // Without quantities to return the refund is 0 and the ticket is not read.
    if (taken.isEmpty())
        return 0;
    db::Query q;
    conn.SET_PROPERTIES(q);
    // All rows of a transaction come from one ticket, and the join repeats that ticket once per
    // line, so the first row is enough.
    q.setSQL("SELECT FIRST 1 V.CIA,V.TIPO_DOC,V.FOLIO,V.SERIE,V.TOTAL FROM DEVOLUCION D INNER JOIN VENTA V "
             "ON V.TIPO_DOC=D.TD AND V.FOLIO=D.FOLIO AND V.SERIE=D.SERIE WHERE D.TRX=:VTRX");
    q.bind("VTRX", trx);
    q.open();
    if (q.eof())
        return 0;
    // The refund is the drop in the ticket's total, not a sum of price times quantity, so it
    // follows the document's own rounding. A total of 100.00 that would be 66.67 without the
    // returned units gives 33.33.
    return cents(q.field("TOTAL").asDouble() -
                 StoredSaleCorrections::totalWithout(q.field("CIA").asInt(), q.field("TIPO_DOC").asInt(),
                                                     q.field("FOLIO").asInt(), q.field("SERIE").asString(), taken,
                                                     conn));
}

TVENTAGRAL TDEVDAO::DEVOLUCION_VENTA_GRAL(int trx, const TVENTAGRAL& ticket, TCON_DB& conn, const QString& pv,
                                          const QString& login, int folio, const QDateTime& when)
{
    TVENTAGRAL ret;
    ret.vtipo_doc = RETURN_DOCUMENT;
    ret.vfolio = folio;
    ret.VFEHAMOV = when;
    ret.VUSUARIO = login;
    ret.VPUNTO_VENTA = pv;
    ret.VOBSERV = "DEVOLUCIÓN PRODUCTO";
    ret.VSERIE = TCATALOGOSDAO(conn).GET_SERIES_BY_ID(RETURN_SERIES_ID);
    ret.vcia = ticket.vcia;
    ret.VALM_MOV = ticket.VALM_MOV;
    // The exit folio field holds the DEVOLUCION transaction number, while the three fields below
    // lead back to the ticket. No totals are set here: FIX_DATA_V runs on this document once its
    // lines exist.
    ret.VFOL_SAL = trx;
    ret.VNO_DOC = ticket.vfolio;
    ret.VTIPO_DOC_REL = ticket.vtipo_doc;
    ret.VSERIE_REL = ticket.VSERIE;
    // Its amounts are stated on the footing of the ticket's: the IEPS apart or in the price.
    ret.VDESGLOSAR_IEPS = ticket.VDESGLOSAR_IEPS;
    TVENTAD::INSERT_ONLY_DATA_VENTA_GRAL(ret, conn);
    return ret;
}

void TDEVDAO::DEVOLUCION_ITEM(const TVENTAGRAL& ret, const TVENTAGRAL& ticket, TCON_DB& conn,
                              const TVENTADETAILBEAN& line, double quantity)
{
    // Another return may have taken the units since they were read: the line decides.
    db::Query q;
    conn.SET_PROPERTIES(q);
    // Test and subtraction are one statement. If two returns of 3 meet on a line of 5, the second
    // finds 2, below its limit of 2.999999, changes no row and raises, which undoes its whole
    // return.
    q.setSQL("UPDATE FAC_DET FD SET FD.CANTIDAD = FD.CANTIDAD-:VCAN_DEV, FD.DEVOLUCION= FD.DEVOLUCION + :VCAN_DEV "
             "WHERE  FD.CIA=:VCIA AND FD.TIPO_DOC = :VTD AND FD.FOLIO = :VFOL AND FD.SERIE = :VSERIE "
             "AND FD.CTRL = :VCTRL AND FD.CANTIDAD >= :VCAN_MIN");
    q.bind("VCAN_DEV", quantity).bind("VCIA", ticket.vcia).bind("VTD", ticket.vtipo_doc);
    q.bind("VFOL", ticket.vfolio).bind("VSERIE", ticket.VSERIE).bind("VCTRL", line.Vctrl);
    q.bind("VCAN_MIN", quantity - QUANTITY_TOLERANCE);
    q.exec();
    if (q.rowsAffected() == 0)
        throw AppError(kOverReturn);

    // The copy keeps the ticket's price, factor and line number, so the lines of a partial return
    // can have gaps in their numbering. Only the quantities are replaced.
    TVENTADETAILBEAN returned = line;
    returned.vcantidad = quantity;
    returned.VDEVOLUCION = 0;
    TVENTAD::INSERT_DET_VENTA(ret, returned, conn);

    TMOV_DIRECTOS mov;
    mov.VALMACEN = mov.VALM_MOV = ticket.VALM_MOV;
    mov.VCIA = static_cast<qint16>(ticket.vcia);
    mov.VMAT = line.vproducto;
    mov.VFECHA = ret.VFEHAMOV;
    mov.VSTATUS = MovCode::ENTRADA_DEVOLUCION;
    mov.VCANTIDAD = quantity;
    mov.VFAC_CONV = line.VFC;
    mov.VORDEN = 0;
    mov.VOBSERV = "ENTRADA X DEVOLUCION";
    // The stock entry carries the return's own folio as voucher; the layer row built by
    // devolucion_PEPS gets the ticket's exit folio instead.
    mov.VVALE = QString::number(ret.vfolio);
    mov.VCAM_OR = mov.VCAM_DEST = "0";
    mov.VCVE_UNIDAD = static_cast<qint16>(line.VCVE_UNIDAD);
    mov.VCTRL = static_cast<qint16>(line.Vctrl);
    // Posting through the caller's database and transaction lets the stock entry roll back with
    // the rest of the return.
    mov.INS_ALMACEN(conn.DB_.get(), conn.DBT_.get());
}

TOBJ_INV_PEPS TDEVDAO::devolucion_PEPS(int cia, const QString& vale, double quantity, const QString& product,
                                       const QString& warehouse, int ctrl, double factor, const QDateTime& when)
{
    // Only fills a row and touches no database; DO_DEVOLUCION records the rows together once all
    // the lines are done.
    TOBJ_INV_PEPS row;
    row.FECHA = when;
    row.VCIA = cia;
    row.PK_ALMACEN = row.PK_ALM_MOV = warehouse;
    row.PK_MATERIAL = product;
    row.C_TIPO_MOV = MovCode::ENTRADA_DEVOLUCION;
    row.PK_VALE = vale;
    row.C_CAN = quantity;
    row.C_VCO = row.C_VCD = "0";
    row.FAC_CONV = factor;
    row.VCTRL_IN = ctrl;
    return row;
}

TDEVDAO::Returned TDEVDAO::DO_DEVOLUCION(const TMapString& settings, int trx, const Database& database, int cia,
                                         const QString& serie, int folio, int td)
{
    Made made;
    int returnFolio = 0;  // taken once: a number once handed out is never handed out again
    for (int attempt = 1;; ++attempt) {
        try {
            const QString pv = TMANAGER_LIST::FIND_IN_LIST(settings, "CN", true);
            const QString login = TMANAGER_LIST::FIND_IN_LIST(settings, "LOGIN", true);
            // Each attempt opens a fresh connection, so nothing of a failed transaction carries
            // over into the next.
            TCON_DB conn(database.name, database.params.value(0), database.params.value(1));
            conn.DBT_->params << "lock_timeout=1";
            made = inTransaction(conn, true, [&] {
                if (td != TICKET)
                    throw AppError("Error:TIPO DE DOCUMENTO INVALIDO ...");
                const TVENTAGRAL ticket = TVENTAD::LOAD_VENTA_HEAD(serie, folio, td, cia, conn);
                const QList<TVENTADETAILBEAN> lines =
                    TVENTAD::LOAD_DETAIL_VENTA(folio, td, cia, ticket.VTIPO_FAC, ticket.VALM_MOV, serie, conn);
                // The ticket may have been invoiced or included in a cash cut since START_DEV, so
                // the same rules apply again to the data just read.
                CHECK_TICKET(ticket, conn);
                const QList<Row> rows = rowsToReturn(trx, conn);
                if (rows.isEmpty())
                    throw AppError(kNothing);
                if (returnFolio == 0)
                    returnFolio = TUTILS_DB::GET_FOLIO("H", 1, conn);
                const QDateTime when = TUTILS_DB::SERVER_DATETIME(conn);
                Made m;
                TVENTAGRAL& document = m.returned.document;
                document = DEVOLUCION_VENTA_GRAL(trx, ticket, conn, pv, login, returnFolio, when);
                QList<std::pair<TVENTADETAILBEAN, double>> returned;
                for (const Row& row : rows) {
                    const auto line = std::find_if(lines.cbegin(), lines.cend(),
                                                   [&](const TVENTADETAILBEAN& l) { return l.Vctrl == row.ctrl; });
                    // A row whose line is no longer on the ticket stops the return with the same
                    // message as an excessive quantity.
                    if (line == lines.cend())
                        throw AppError(kOverReturn);
                    returned.append({*line, row.quantity});
                }
                // Stock rows are locked product by product, as every other workstation does.
                std::stable_sort(returned.begin(), returned.end(),
                                 [](const auto& a, const auto& b) { return a.first.vproducto < b.first.vproducto; });
                for (const auto& [line, quantity] : returned) {
                    DEVOLUCION_ITEM(document, ticket, conn, line, quantity);
                    m.layers << devolucion_PEPS(cia, QString::number(ticket.VFOL_SAL), quantity, line.vproducto,
                                                ticket.VALM_MOV, line.Vctrl, line.VFC, when);
                }
                // Both documents are recomputed only after all lines have moved: the ticket from
                // its reduced lines, the return from its new ones.
                TVENTAD::FIX_DATA_V(cia, td, folio, ticket.VALM_MOV, serie, pv, when, conn);
                TVENTAD::FIX_DATA_V(cia, RETURN_DOCUMENT, returnFolio, ticket.VALM_MOV, document.VSERIE, pv, when,
                                    conn);
                // The ticket's total was loaded before its lines were reduced, and storedTotal
                // reads it after FIX_DATA_V: 500.00 before and 380.00 after refund 120.00. Reading
                // it any earlier would miss the change.
                m.returned.refund = cents(ticket.vtotal - storedTotal(cia, td, folio, serie, conn));
                // Recorded in the same transaction as the stock entries, so no committed return
                // lacks its layer work.
                m.lote = PendingLayers().record(conn, m.layers);
                return m;
            });
            break;
        } catch (const std::exception& e) {
            // Only a conflict with another transaction is tried again, after waits of 20, 40, 60
            // and 80 ms. Any other error, or a conflict on the fifth attempt, leaves through
            // rethrowWithin, which has to raise: if it returned, the loop would start over.
            if (db::isConflict(e) && attempt < ATTEMPTS) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20 * attempt));
                continue;
            }
            rethrowWithin(kFailure);
        }
    }
    // The return stands; layers that cannot be posted now stay recorded for the next pass.
    try {
        // Runs on its own connection after the commit. An error here must not reach the caller,
        // who would take a completed return for a failed one and might repeat it.
        TINV_PEPS peps(database.name, database.params.value(0), database.params.value(1));
        peps.EXEC_PENDIENTE(made.lote, made.layers);
        peps.FREE_OBJ();
    } catch (const std::exception&) {
    }
    return made.returned;
}
