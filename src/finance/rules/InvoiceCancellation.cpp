/*
 * Lists open invoices and cancels one of them, returning an empty text on success and a message
 * otherwise. Both public cancellations meet in run, which checks the relating CFDI, changes the
 * document's status and, for goods, either releases the tickets or returns the lines to stock, all
 * in one transaction that is repeated on a conflict. Layer work is recorded in that transaction
 * under a lot number and posted afterwards on a second connection. The layers and the lot are what
 * the two stages share, and a lot of 0 means there is nothing to post.
 */
#include "finance/rules/InvoiceCancellation.h"
#include "core/base/TCON_DB.h"
#include "core/base/TUTILS_DB.h"
#include "finance/rules/CreditNoteRoom.h"
#include "finance/rules/RelatingCfdi.h"
#include "inventory/data/TMOV_DIRECTOS.h"
#include "inventory/records/MovementCodes.h"
#include "inventory/rules/PendingLayers.h"
#include "inventory/rules/TINV_PEPS.h"
#include "inventory/rules/TRUTASERVICE.h"
#include "platform/base/AppError.h"
#include "platform/db/Conflicts.h"
#include "platform/db/DbError.h"
#include "platform/db/EngineErrors.h"
#include "sales/data/DocumentCancellation.h"

namespace {

constexpr int INVOICE = 1;
constexpr int TICKET = 2;
constexpr int SERVICE_INVOICE = 1;
// Counts the first run too: a conflict on the fifth one is rethrown and ends as a failure message.
constexpr int ATTEMPTS = 5;

const QString FAILURE = "Ocurrio un error :";

// The invoice is left as it was: another workstation cancelled it first (or the list was stale),
// or CFDI in force relate it.
class Refused : public AppError {
public:
    using AppError::AppError;
};

// Raises the refusal naming the CFDI in force that relate the invoice (credit notes that credit
// it, payment documents that pay it), its receivable row held so that none is saved on it until
// the cancellation ends.
void requireNoCfdiRelating(TCON_DB& conn, int cia, const InvoiceCancellation::Invoice& invoice, const QString& name)
{
    const CreditNoteRoom::Document document{cia, INVOICE, invoice.serie, invoice.folio, {}};
    CreditNoteRoom::hold(document, conn);
    const RelatingCfdi relating = RelatingCfdi::of(document, conn);
    if (!relating.any())
        return;
    // Something relates the invoice at this point, so with no payments it can only be notes, and
    // the narrower message applies.
    if (relating.payments.isEmpty())
        throw Refused(InvoiceCancellation::kNotesInForce.arg(name, CreditNoteRoom::listed(relating.notes)));
    throw Refused(InvoiceCancellation::kCfdiInForce.arg(name, relating.listed()));
}

// Tickets carry the invoice by company, series and folio, whatever warehouse they were sold in.
void releaseTickets(TCON_DB& conn, int cia, const QString& serie, int folio)
{
    // This query stays open while the loop runs, so the updates need a query of their own.
    db::Query tickets;
    conn.SET_PROPERTIES(tickets);
    tickets.setSQL("SELECT SERIE,FOLIO FROM VENTA WHERE CIA=:VCIA AND FACTURA_SERIE=:VSERIE AND FACTURA=:VFOL "
                   "AND TIPO_DOC=:VTD ORDER BY SERIE,FOLIO");
    tickets.bind("VCIA", cia).bind("VSERIE", serie).bind("VFOL", folio).bind("VTD", TICKET);
    tickets.open();
    db::Query update;
    conn.SET_PROPERTIES(update);
    for (; !tickets.eof(); tickets.next()) {
        const QString ticketSerie = tickets.field("SERIE").asString();
        const int ticketFolio = tickets.field("FOLIO").asInt();
        update.setSQL("UPDATE VENTA SET FACTURA=NULL,FACTURA_SERIE=NULL WHERE CIA=:VCIA AND TIPO_DOC=:VTD "
                      "AND SERIE=:VSERIE AND FOLIO=:VFOL");
        update.bind("VCIA", cia).bind("VTD", TICKET).bind("VSERIE", ticketSerie).bind("VFOL", ticketFolio);
        update.exec();
        // The receivable changes only while it has HABILI 0 and carries this invoice's folio; a
        // ticket's row in another state keeps its values.
        update.setSQL("UPDATE CARTERA SET FACTURA=NULL,HABILI=1 WHERE CIA=:VCIA AND TIPO_DOC=:VTD AND SERIE=:VSERIE "
                      "AND FOLIO=:VFOL AND HABILI=0 AND FACTURA=:VFAC");
        update.bind("VCIA", cia).bind("VTD", TICKET).bind("VSERIE", ticketSerie).bind("VFOL", ticketFolio);
        update.bind("VFAC", folio);
        update.exec();
    }
}

QString originOf(TCON_DB& conn, int cia, const QString& serie, int folio)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("SELECT ORIGEN FROM CARTERA WHERE CIA=:VCIA AND TIPO_DOC=:VTD AND SERIE=:VSERIE AND FOLIO=:VFOL");
    q.bind("VCIA", cia).bind("VTD", INVOICE).bind("VSERIE", serie).bind("VFOL", folio);
    q.open();
    // No receivable gives an empty origin, which run handles like a direct invoice, since only "T"
    // leads to the tickets.
    return q.eof() ? QString() : q.field("ORIGEN").asString().trimmed();
}

// A direct invoice's lines go back into stock at one server time, movement code 5; the layer rows
// name the invoice, so only what its exit took goes back to those layers.
TLIST_INV_PEPS returnGoods(TCON_DB& conn, const InvoiceCancellation::Session& session,
                           const InvoiceCancellation::Invoice& invoice)
{
    // Read once before the loop, so the movements and layers of a cancellation share the same date
    // and time.
    const QDateTime now = TUTILS_DB::SERVER_DATETIME(conn);
    db::Query lines;
    conn.SET_PROPERTIES(lines);
    lines.setSQL("SELECT FAC_ALM,PRODUCTO,CANTIDAD,N_CAJAS,FACTOR_CONV,CVE_UNIDAD,CTRL FROM FAC_DET "
                 "WHERE CIA=:VCIA AND TIPO_DOC=:VTD AND SERIE=:VSERIE AND FOLIO=:VFOL ORDER BY CTRL");
    lines.bind("VCIA", session.cia).bind("VTD", INVOICE).bind("VSERIE", invoice.serie).bind("VFOL", invoice.folio);
    lines.open();
    // One movement object serves all the lines, so whatever differs between lines must be set
    // again on each pass.
    TMOV_DIRECTOS mov;
    TLIST_INV_PEPS layers;
    const QString folio = QString::number(invoice.folio);
    for (; !lines.eof(); lines.next()) {
        // A line may name its own warehouse; a blank one falls back to the invoice's, and the
        // movement and the layer must both get the same result.
        QString warehouse = lines.field("FAC_ALM").asString().trimmed();
        if (warehouse.isEmpty())
            warehouse = invoice.warehouse;
        mov.VALMACEN = warehouse;
        mov.VCIA = static_cast<qint16>(session.cia);
        mov.VMAT = lines.field("PRODUCTO").asString().trimmed();
        mov.VFECHA = now;
        mov.VSTATUS = MovCode::ENTRADA_CAN_FAC;
        mov.VCANTIDAD = lines.field("CANTIDAD").asDouble();
        mov.VFAC_CONV = lines.field("FACTOR_CONV").asDouble();
        mov.VORDEN = 0;
        mov.VOBSERV = "ENTRADA X CAN FAC";
        mov.VVALE = folio;
        mov.VCAM_OR = mov.VCAM_DEST = "0";
        mov.VUNI = lines.field("N_CAJAS").asInt();
        mov.VALM_MOV = session.warehouse;
        mov.VP_COMPRA = mov.VP_VENTA = 0;
        mov.VCVE_UNIDAD = static_cast<qint16>(lines.field("CVE_UNIDAD").asInt());
        mov.VCTRL = static_cast<qint16>(lines.field("CTRL").asInt());
        mov.VFACTURA = folio;
        // Writes on the cancellation's own connection and transaction, so a rollback takes the
        // movement back together with the status change.
        mov.INS_ALMACEN(conn.DB_.get(), conn.DBT_.get());

        TOBJ_INV_PEPS layer;
        layer.FECHA = now;
        layer.VCIA = session.cia;
        layer.PK_ALMACEN = warehouse;
        layer.PK_MATERIAL = mov.VMAT;
        layer.PK_ALM_MOV = session.warehouse;
        layer.C_TIPO_MOV = MovCode::ENTRADA_CAN_FAC;
        layer.PK_VALE = folio;
        layer.C_CAN = mov.VCANTIDAD;
        layer.FAC_CONV = mov.VFAC_CONV;
        layer.C_VCO = layer.C_VCD = "0";
        layer.USUARIO = session.user;
        layer.DOC_TIPO = INVOICE;
        layer.DOC_SERIE = invoice.serie;
        layer.DOC_FOLIO = invoice.folio;
        layers << layer;
    }
    return layers;
}

}  // namespace

InvoiceCancellation::InvoiceCancellation(Connect connect, Session session)
        : connect_(std::move(connect)), session_(std::move(session))
{
}

void InvoiceCancellation::openList(int cia, db::Query& rows, TCON_DB& conn)
{
    conn.SET_PROPERTIES(rows);
    // The left joins keep an invoice in the list when its customer or sale row is missing. DIAS is
    // positive once overdue: due ten days ago gives 10, due in three days gives -3.
    rows.setSQL("SELECT C.CLIENTE,C.SERIE,C.FOLIO,C.FAC_ALM,C.IMPORTE,C.PAGADO,C.TIPO_FAC,"
                "C.IMPORTE-C.PAGADO AS DIF,CL.NOMBRE,C.FECHA,C.FECHA_VCTO,"
                "CAST(CURRENT_DATE-CAST(C.FECHA_VCTO AS DATE) AS INTEGER) AS DIAS,C.ORIGEN,V.FOLIO_SAL "
                "FROM CARTERA C LEFT JOIN CLIENTES CL ON CL.CIA=C.CIA AND CL.CLAVE=C.CLIENTE "
                "LEFT JOIN VENTA V ON V.CIA=C.CIA AND V.TIPO_DOC=C.TIPO_DOC AND V.SERIE=C.SERIE AND V.FOLIO=C.FOLIO "
                "AND V.FAC_ALM=C.FAC_ALM "
                "WHERE C.CIA=:VCIA AND C.TIPO_DOC=:VTD AND C.STATUS=0 ORDER BY C.FOLIO DESC");
    rows.bind("VCIA", cia).bind("VTD", INVOICE);
    rows.open();
}

// Turns a list row into the key that cancel needs; text that is not a number becomes 0 for the
// folio or the kind.
InvoiceCancellation::Invoice InvoiceCancellation::invoiceOf(const TMapString& row)
{
    return {row.value("SERIE").trimmed(), row.value("FOLIO").toInt(), row.value("FAC_ALM").trimmed(),
            row.value("TIPO_FAC").toInt()};
}

QString InvoiceCancellation::question(const Invoice& invoice)
{
    return "¿ESTAS SEGURO DE CANCELAR LA FACTURA " + invoice.serie + "-" + QString::number(invoice.folio);
}

// Only kind 1 goes the service way, without stock or tickets; any other value is cancelled as a
// goods invoice.
QString InvoiceCancellation::cancel(const Invoice& invoice)
{
    return invoice.tipoFac == SERVICE_INVOICE ? CANCELAT_FAC_SERV(invoice.folio, invoice.warehouse, invoice.serie)
                                              : CANCELAR_FAC(invoice.folio, 0, invoice.warehouse, invoice.serie);
}

QString InvoiceCancellation::CANCELAR_FAC(int VFOL, int /*VSAL*/, const QString& valm, const QString& vserie)
{
    // The kind is passed as 0 because run never reads it: the goods flag alone decides what is
    // undone.
    return run({vserie, VFOL, valm, 0}, true);
}

QString InvoiceCancellation::CANCELAT_FAC_SERV(int VFOL, const QString& valm, const QString& VSERIE)
{
    return run({VSERIE, VFOL, valm, SERVICE_INVOICE}, false);
}

// Returns the text to show and turns standard exceptions into such a text, so a caller has to look
// at the result to learn of a failure.
QString InvoiceCancellation::run(const Invoice& invoice, bool goods)
{
    const QString name = invoice.serie + "-" + QString::number(invoice.folio);
    TLIST_INV_PEPS layers;
    qint64 lote = 0;
    std::unique_ptr<TCON_DB> conn;
    try {
        // Connecting inside the try makes a failed connection come back as a message as well.
        conn = connect_();
        // Another workstation cancelling the same invoice is waited for a short while; the whole
        // unit then runs again and finds the invoice cancelled.
        conn->DBT_->params << "lock_timeout=1";
        for (int attempt = 1;; ++attempt) {
            // A rolled back attempt may have filled both, and its lot no longer exists, so each
            // attempt starts from nothing.
            layers.clear();
            lote = 0;
            try {
                inTransaction(*conn, false, [&] {
                    // Runs before the status changes, so a refused invoice has not been touched,
                    // and runs again on each attempt because new CFDI may have been saved while it
                    // waited.
                    requireNoCfdiRelating(*conn, session_.cia, invoice, name);
                    // The receivable's change from status 0 is what makes this the one cancellation.
                    if (DocumentCancellation::cancelar_documento(INVOICE, invoice.folio, invoice.serie, session_.cia,
                                                                 invoice.warehouse, *conn)
                        != 1)
                        throw Refused("Error: FACTURA YA CANCELADA " + name);
                    // Leaves the lambda, not run: the transaction still ends normally, and the lot
                    // stays 0 for a service invoice.
                    if (!goods)
                        return;
                    const bool fromTickets = originOf(*conn, session_.cia, invoice.serie, invoice.folio) == "T";
                    // An invoice made from tickets only lets go of them and creates no stock
                    // entry; the layers stay empty and nothing is posted later.
                    if (fromTickets)
                        releaseTickets(*conn, session_.cia, invoice.serie, invoice.folio);
                    else
                        layers = returnGoods(*conn, session_, invoice);
                    // Recorded in the same transaction, so a committed cancellation cannot lack
                    // its pending layer work, nor a rolled back one leave any.
                    if (!layers.isEmpty())
                        lote = PendingLayers().record(*conn, layers);
                    TRUTASERVICE::CANCEL_VENTA_ON_RUTAS(invoice.folio, INVOICE, invoice.serie, *conn);
                });
                break;
            } catch (const db::DbError& e) {
                // Only conflicts are worth another attempt; other database errors leave the loop
                // at once.
                if (!e.isConflict() || attempt == ATTEMPTS)
                    throw;
            }
        }
        TCON_DB::CLOSE_CONN(conn.get());
    } catch (const Refused& e) {
        // A refusal is an expected answer, so it is shown as it stands, without the failure prefix
        // and without being logged.
        return e.message();
    } catch (const std::exception& e) {
        return FAILURE + db::toldAndLogged(e, "InvoiceCancellation");
    }
    // Covers service invoices, invoices made from tickets and invoices with no lines.
    if (lote == 0)
        return QString();

    // The cancellation is committed: a layer failure stays recorded for the next pass, and the
    // user reads that the invoice is cancelled, never to cancel it again.
    QString failure;
    try {
        // The first connection is already closed, so the posting opens another one.
        const auto posting = connect_();
        TINV_PEPS peps(posting.get());
        failure = peps.EXEC_PENDIENTE(lote, layers);
        TCON_DB::CLOSE_CONN(posting.get());
    } catch (const std::exception& e) {
        // A thrown error and one returned by EXEC_PENDIENTE end in the same text, so both become
        // the same warning below.
        failure = db::toldAndLogged(e, "InvoiceCancellation");
    }
    return failure.isEmpty()
               ? QString()
               : TINV_PEPS::cancelledWarning(
                   QString("DE LA FACTURA SERIE %1 FOLIO %2").arg(invoice.serie.trimmed()).arg(invoice.folio), failure);
}
