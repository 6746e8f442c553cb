/*
 * Keeps receivables (CARTERA), their movements (PAGOS) and the tickets behind an invoice in step
 * when money or a credit note is applied. What a document has paid is raised by one shared update,
 * and the methods that settle tickets write a movement together with each raise. An invoice made
 * from tickets is the recurring case: its payments and notes are spread over the tickets, so that
 * both sides owe the same. The writing methods commit nothing and report refusals by throwing, so
 * the caller must run them in a transaction and roll it back. The remaining methods read balances,
 * movements and listings, some through a query owned by the object.
 */
#include "finance/rules/TCTAXCOB.h"
#include "cfdi/records/tcomplemento_pago.h"
#include "core/base/Rounding.h"
#include "core/base/TCON_DB.h"
#include "core/base/TIBQ_CONV.h"
#include "core/records/TDATA_GEN.h"
#include "finance/data/ReceivableConditions.h"
#include "finance/data/ReceivableRows.h"
#include "finance/rules/CreditNoteRoom.h"
#include "finance/rules/TicketShares.h"
#include "platform/base/AppError.h"
#include "sales/data/SaleLoader.h"
#include <algorithm>
#include <set>
#include <tuple>

namespace {

// Document kinds, as stored in TIPO_DOC and, for the document a movement is linked to, in TD_REL.
constexpr int INVOICE = 1;
constexpr int TICKET = 2;
constexpr int CREDIT_NOTE = 3;
constexpr int CANCELLED = 5;
// A movement kind (TIPO_MOV), not a document kind, although it shares the value 2 with TICKET.
constexpr int PAYMENT = 2;
// One cent: anything smaller counts as nothing owed or nothing paid.
constexpr double MIN_AMOUNT = 0.01;

double round2(double value) { return roundHalfAwayFromZero(value, 2); }

// A number as the run shows it by default.
QString floatText(double value) { return QString::number(value, 'g', 15); }

QString documentName(const QString& serie, int folio) { return serie + "-" + QString::number(folio); }

// Opens the receivable of one document (any warehouse, any status).
void openCartera(db::Query& q, TCON_DB& conn, int cia, int kind, int folio, const QString& serie)
{
    conn.SET_PROPERTIES(q);
    // SALDO comes unrounded, so callers round it before comparing it with an amount.
    q.setSQL("SELECT CLIENTE,FECHA,FECHA_VCTO,IMPORTE,PAGADO,IMPORTE-PAGADO AS SALDO,STATUS,ID_MONEDA,TIPO_DOC,"
             "SERIE,FOLIO FROM CARTERA WHERE CIA=:VCIA AND TIPO_DOC=:VTIPO_DOC AND SERIE=:VSERIE AND FOLIO=:VFOLIO");
    q.bind("VCIA", cia).bind("VTIPO_DOC", kind).bind("VSERIE", serie).bind("VFOLIO", folio);
    q.open();
}

// Adds in the database instead of writing a total worked out earlier, so the increase applies to
// the value the row has then. It checks neither the balance nor the status, and a document that
// does not exist is passed over silently; callers open the receivable first.
void raisePaid(TCON_DB& conn, int cia, int kind, int folio, const QString& serie, double amount)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("UPDATE CARTERA SET PAGADO=PAGADO+:VIMP WHERE CIA=:VCIA AND TIPO_DOC=:VTIPO_DOC AND SERIE=:VSERIE "
             "AND FOLIO=:VFOLIO");
    q.bind("VIMP", amount).bind("VCIA", cia).bind("VTIPO_DOC", kind).bind("VSERIE", serie).bind("VFOLIO", folio);
    q.exec();
}

// A ticket an invoice absorbed, with what it still owes.
struct Ticket {
    // The balance is a copy taken when the list was read; payTicket does not refresh it.
    QString serie;
    int folio = 0;
    double balance = 0;
};

// The invoice's tickets in series and folio order; each must have its receivable.
QList<Ticket> ticketsOf(int cia, int folio, const QString& serie, TCON_DB& conn)
{
    QList<Ticket> tickets;
    for (const TMapString& row : SaleLoader::GET_TICKETS_FROM_FAC(cia, folio, serie, conn)) {
        Ticket t{row.value("SERIE"), row.value("FOLIO").toInt(), 0};
        db::Query q;
        openCartera(q, conn, cia, TICKET, t.folio, t.serie);
        if (q.eof())
            throw AppError("Error: VENTA NO ENCONTRADA " + documentName(t.serie, t.folio));
        t.balance = q.field("SALDO").asDouble();
        tickets << t;
    }
    return tickets;
}

// Keeps the order of the tickets, because callers match share i with ticket i.
QList<double> balancesOf(const QList<Ticket>& tickets)
{
    QList<double> balances;
    for (const Ticket& t : tickets)
        balances << t.balance;
    return balances;
}

// Writes the ticket's movement and raises what its receivable has paid by its amount.
void payTicket(TCON_DB& conn, const Ticket& ticket, const PagoRow& row)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    ReceivableRows::insertPago(q, row);
    // The amount comes from the row just written, so the movement and the raise cannot differ.
    raisePaid(conn, row.CIA, TICKET, ticket.folio, ticket.serie, row.IMPORTE);
}

// ORIGEN "T" marks a sale made from tickets. A sale that is not found counts as not made from
// them.
bool madeFromTickets(TCON_DB& conn, int cia, int folio, const QString& serie)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("SELECT ORIGEN FROM VENTA WHERE CIA=:VCIA AND TIPO_DOC=:VTIPO_DOC AND SERIE=:VSERIE AND FOLIO=:VFOLIO");
    q.bind("VCIA", cia).bind("VTIPO_DOC", INVOICE).bind("VSERIE", serie).bind("VFOLIO", folio);
    q.open();
    return !q.eof() && q.field("ORIGEN").asString().trimmed() == "T";
}

// The movements of one document, with their bank, payment form, charge and credit.
const QString MOVEMENTS_FROM =
    " FROM PAGOS P LEFT JOIN BANCOS B ON B.ID_BANCO=P.ID_BANCO LEFT JOIN TIPO_PAGOS T ON T.ID_TIPO_PAGO=P.TIPO_PAGO "
    "WHERE P.CIA=:VCIA AND P.TIPO_DOC=:VDOC AND P.SERIE=:VSERIE AND P.FOLIO=:VFOL AND P.FAC_ALM=:VALM";
// Neither CASE has an ELSE, so a movement fills CARGO or ABONO and leaves the other null.
const QString MOVEMENT_COLUMNS = "P.*,B.DESCRIPCION,T.DESC_TIPO_PAGO AS PAGO,"
                                 "CASE WHEN P.TIPO_MOV=1 THEN P.IMPORTE END AS CARGO,"
                                 "CASE WHEN P.TIPO_MOV=2 THEN P.IMPORTE END AS ABONO";
const QString PAYMENT_COLUMNS = "P.IMPORTE,B.DESCRIPCION,T.DESC_TIPO_PAGO AS PAGO";

}  // namespace

// Ties the object's own query to the connection once; GET_PAGOS reuses it on each call. The
// connection is kept for the other methods and must outlive the object.
TCTAXCOB::TCTAXCOB(TCON_DB& VCONN, int VCIA_RUN) : CONN(VCONN), VCIA_RUN_(VCIA_RUN) { CONN.SET_PROPERTIES(IBQ); }

// No condition beyond company and customer is set on the filter; which receivables count as owed
// is decided by owedSums.
void TCTAXCOB::GET_SALDO_CLI(int VCIA, int VID_CLI, double& VCARGOS, double& VABONO, double& VSALDO)
{
    ReceivableFilter filter;
    filter.cia = VCIA;
    filter.customer = VID_CLI;
    const OwedSums owed = owedSums(CONN, filter);
    VCARGOS = owed.charges;
    VABONO = owed.paid;
    VSALDO = owed.balance;
}

// Leaves cancelled documents out. Only the balance is rounded to cents, in the query itself;
// charges and paid come as stored.
void TCTAXCOB::GET_SALDO_VTA(int VCIA, int VTD, int VFOL, const QString& VSERIE, double& VCARGOS, double& VABONO,
                             double& VSALDO)
{
    db::Query q;
    CONN.SET_PROPERTIES(q);
    q.setSQL("SELECT IMPORTE,PAGADO,ROUND(IMPORTE-PAGADO,2) AS DIF FROM CARTERA WHERE CIA=:VCIA AND TIPO_DOC=:VTD "
             "AND SERIE=:VSERIE AND FOLIO=:VFOL AND STATUS<>5");
    q.bind("VCIA", VCIA).bind("VTD", VTD).bind("VSERIE", VSERIE.trimmed()).bind("VFOL", VFOL);
    q.open();
    VCARGOS = q.field("IMPORTE").asDouble();
    VABONO = q.field("PAGADO").asDouble();
    VSALDO = q.field("DIF").asDouble();
}

TListMapString TCTAXCOB::GET_DATOS_CLI(int VCIA, int VCVE)
{
    db::Query q;
    CONN.SET_PROPERTIES(q);
    // In SQL, joining a null alias would make the whole text null, hence the CASE: the name stands
    // alone, or as "NOMBRE - ALIAS" when there is an alias.
    q.setSQL("SELECT CASE WHEN ALIAS_CLIENTE IS NULL THEN NOMBRE ELSE NOMBRE||' - '||ALIAS_CLIENTE END AS ALIAS,"
             "NOMBRE,DIRECCION,COLONIA,CIUDAD,CLIENTE_ESP,RFC,LIM_CRED,CONTACTO,CONTACTO_CLIENTE,LIM_IMPORTE_CREDITO,"
             "USO_CFDI_DEFAULT FROM CLIENTES WHERE CLAVE=:VCVE AND CIA=:VCIA");
    q.bind("VCVE", VCVE).bind("VCIA", VCIA);
    q.open();
    return TIBQ_CONV::IBQTOLIST(q);
}

double TCTAXCOB::GET_LIM_IMPORTE_CRED_AUT(int VCIA, int VID_CLI)
{
    db::Query q;
    CONN.SET_PROPERTIES(q);
    q.setSQL("SELECT LIM_IMPORTE_CREDITO FROM CLIENTES WHERE CIA=:VCIA AND CLAVE=:VCLI");
    q.bind("VCIA", VCIA).bind("VCLI", VID_CLI);
    q.open();
    if (q.eof())
        throw AppError("Error: NO SE ENCUENTRA CLIENTE EN EL CATALOGO:" + QString::number(VID_CLI));
    const db::Field limit = q.field("LIM_IMPORTE_CREDITO");
    // -1 stands for a customer with no limit set, which keeps it apart from a limit of 0. An
    // unknown customer throws instead.
    return limit.isNull() ? -1 : limit.asDouble();
}

// The warehouse is accepted but not used: company, kind, series and folio find the receivable,
// whatever its status.
std::optional<TMapString> TCTAXCOB::GET_venta_cartera(int VCIA, int VDOC, int VFOL, const QString&,
                                                      const QString& VSERIE, TCON_DB& VCONN)
{
    db::Query q;
    openCartera(q, VCONN, VCIA, VDOC, VFOL, VSERIE);
    const TListMapString rows = TIBQ_CONV::IBQTOLIST(q);
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

// 0.01 passes; 0.009, zero and negative amounts throw.
void TCTAXCOB::requireAmount(double amount)
{
    if (amount < MIN_AMOUNT)
        throw AppError("Error: EL IMPORTE DEBE SER MAYOR A CERO");
}

// Changes only CARTERA; writing the PAGOS row is left to the caller, in the same transaction.
// VTD_ORIGEN says what the money comes from, while the document to credit is the one named in
// VPAGOS.
void TCTAXCOB::apply_pagoCartera(int VTD_ORIGEN, const TPAGOS& VPAGOS, TCON_DB& VCONN)
{
    requireAmount(VPAGOS.VMONTO_ABONO);
    db::Query q;
    openCartera(q, VCONN, VPAGOS.VCIA, VPAGOS.VTD_OR, VPAGOS.VFOLIO_OR, VPAGOS.VSERIE_OR);
    const QString document = documentName(VPAGOS.VSERIE_OR, VPAGOS.VFOLIO_OR);
    if (q.eof())
        throw AppError("Error: VENTA NO ENCONTRADA " + document);
    // Money put on a cancelled document would leave every balance.
    if (q.field("STATUS").asInt() == CANCELLED)
        throw AppError("Error: VENTA CANCELADA " + document);
    // Rounded so that a balance held as 99.9999999 still accepts a payment of 100.
    const double balance = round2(q.field("SALDO").asDouble());
    // A credit note is exempt from this limit, as applyCreditNote measures it against
    // CreditNoteRoom instead. A note on an invoice already paid can therefore leave the balance
    // negative.
    if (VTD_ORIGEN != CREDIT_NOTE && balance < VPAGOS.VMONTO_ABONO)
        throw AppError("Error: EL PAGO ES MAYOR AL SALDO (" + floatText(balance) + ")");
    raisePaid(VCONN, VPAGOS.VCIA, VPAGOS.VTD_OR, VPAGOS.VFOLIO_OR, VPAGOS.VSERIE_OR, VPAGOS.VMONTO_ABONO);
}

// The room is checked before anything is written. Then the invoice's receivable is raised, the
// tickets get their shares and the note's own movement is recorded, all in the caller's
// transaction.
void TCTAXCOB::applyCreditNote(const TPAGOS& NOTA, TCON_DB& VCONN)
{
    // A note that rounds to less than a cent is skipped quietly, where apply_pagoCartera would
    // throw.
    if (round2(NOTA.VMONTO_ABONO) < MIN_AMOUNT)
        return;
    CreditNoteRoom::of({NOTA.VCIA, NOTA.VTD_OR, NOTA.VSERIE_OR, NOTA.VFOLIO_OR, NOTA.VUUID}, VCONN, true)
        .require(NOTA.VMONTO_ABONO, NOTA.VIDMONEDA, NOTA.VCLIENTE, VCONN);
    apply_pagoCartera(CREDIT_NOTE, NOTA, VCONN);
    apply_notaCredito_to_ticketsOrigen(NOTA, VCONN);
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    ReceivableRows::insertPago(q, ReceivableRows::pagoOf(NOTA));
}

// Writes only the tickets' side; the invoice's own receivable and movement belong to the caller,
// as in applyPay of TCTASXCOBBUS. All the checks come before the first write.
void TCTAXCOB::appply_pagoFactura_to_ticketsOrigen(int VCIA, int VTD, int VFOL, const QString& VSERIE, TCON_DB& VCONNS,
                                                   double VPAGO, int VTIPOPAGO, const QVariant& VBANCO,
                                                   const QString& EDNO_CHEQUE, const QString& VREF, const QString& PV,
                                                   const QString& VALM, const QDateTime& VFECHAMOV,
                                                   const QDate& VFECHACOB)
{
    requireAmount(VPAGO);
    if (VTD != INVOICE)
        throw AppError("Error NO ES UNA FACTURA, VERIFICAR ");
    if (SaleLoader::LOAD_VENTA_GRAL(VSERIE, VFOL, VTD, VCIA, VCONNS).vorigen.trimmed() != "T")
        throw AppError("Error NO ES UNA FACTURA DE TICKETS");

    const QList<Ticket> tickets = ticketsOf(VCIA, VFOL, VSERIE, VCONNS);
    double total = 0;
    for (const Ticket& t : tickets)
        total += t.balance;
    // Adding balances leaves binary remainders, so the sum is rounded before it is compared with
    // the payment.
    total = round2(total);
    // Tickets owing 60 and 40 take a payment of up to 100; 100.01 is refused.
    if (VPAGO > total)
        throw AppError("Error Saldo de los tickets es menor al pago: $" + floatText(total));

    // Share i belongs to ticket i, so the list must not be reordered between here and the loop.
    const QList<double> shares = TicketShares::spread(balancesOf(tickets), VPAGO);
    for (qsizetype i = 0; i < tickets.size(); ++i) {
        PagoRow row;
        row.CIA = VCIA;
        row.TIPO_DOC = TICKET;
        row.SERIE = tickets[i].serie;
        row.FOLIO = tickets[i].folio;
        row.TIPO_PAGO = VTIPOPAGO;
        // A null bank reads as 0.
        row.ID_BANCO = VBANCO.toInt();
        // The caller's instant is used as it is, so the tickets' rows carry the same FECHA as the
        // invoice's row.
        row.FECHA = VFECHAMOV;
        row.FECHA_COB = VFECHACOB;
        row.NO_CHEQUE = EDNO_CHEQUE;
        row.REFERENCIA = VREF;
        row.PUNTO_VENTA = PV;
        row.IMPORTE = shares[i];
        row.TIPO_MOV = PAYMENT;
        row.FAC_ALM = VALM;
        row.ACARREO = Carried::COUNTED;  // the invoice's own row is the payment received
        payTicket(VCONNS, tickets[i], row);
    }
}

// Pays each ticket exactly what it still owes, so there is no amount to spread. Called again, it
// finds no balance left and writes nothing.
void TCTAXCOB::settleTicketsOfCashInvoice(int VCIA, int VFOL, const QString& VSERIE, int VTIPOPAGO, const QString& PV,
                                          const QString& VALM, const QDateTime& VFECHAMOV, TCON_DB& VCONN)
{
    for (const Ticket& ticket : ticketsOf(VCIA, VFOL, VSERIE, VCONN)) {
        const double owed = round2(ticket.balance);
        // A ticket already paid, or paid beyond its amount, gets no movement.
        if (owed < MIN_AMOUNT)
            continue;
        PagoRow row;
        row.CIA = VCIA;
        row.TIPO_DOC = TICKET;
        row.SERIE = ticket.serie;
        row.FOLIO = ticket.folio;
        row.TIPO_PAGO = VTIPOPAGO;
        row.FECHA = VFECHAMOV;
        row.FECHA_COB = VFECHAMOV.date();
        row.REFERENCIA = "SALDADO EN FACTURA " + documentName(VSERIE, VFOL);
        row.PUNTO_VENTA = PV;
        row.IMPORTE = owed;
        row.TIPO_MOV = PAYMENT;
        row.FAC_ALM = VALM;
        // These three fields link the movement to the invoice that settled it: its kind, folio and
        // series.
        row.TD_REL = INVOICE;
        row.FOLIO_PAGO = VFOL;
        row.SERIE_FOLIO_PAGOS = VSERIE;
        ReceivedMoney::carriedOntoInvoice(row);  // no money came in: the invoice says its tickets were paid
        payTicket(VCONN, ticket, row);
    }
}

// The kind is tested first, so other documents cost no query.
bool TCTAXCOB::isInvoiceOfTickets(int VCIA, int VTD, int VFOL, const QString& VSERIE, TCON_DB& VCONN)
{
    return VTD == INVOICE && madeFromTickets(VCONN, VCIA, VFOL, VSERIE);
}

// Joins the ticket to the invoice named in its FACTURA_SERIE and FACTURA fields. The result is
// empty for a document that is no ticket, for a ticket not invoiced and for one whose invoice has
// no sale row. The invoice's status is not looked at.
std::optional<TCTAXCOB::TicketInvoice> TCTAXCOB::invoiceOfTicket(int VCIA, int VTD, int VFOL, const QString& VSERIE,
                                                                 TCON_DB& VCONN)
{
    if (VTD != TICKET)
        return std::nullopt;
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    q.setSQL(
        "SELECT I.SERIE,I.FOLIO,I.TOTAL,I.CLIENTE FROM VENTA T JOIN VENTA I ON I.CIA=T.CIA AND I.TIPO_DOC=:VINVOICE "
        "AND I.SERIE=T.FACTURA_SERIE AND I.FOLIO=T.FACTURA WHERE T.CIA=:VCIA AND T.TIPO_DOC=:VTICKET "
        "AND T.SERIE=:VSERIE AND T.FOLIO=:VFOLIO");
    q.bind("VINVOICE", INVOICE).bind("VCIA", VCIA).bind("VTICKET", TICKET).bind("VSERIE", VSERIE.trimmed());
    q.bind("VFOLIO", VFOL);
    q.open();
    if (q.eof())
        return std::nullopt;
    return TicketInvoice{q.field("SERIE").asString().trimmed(), q.field("FOLIO").asInt(), q.field("TOTAL").asDouble(),
                         q.field("CLIENTE").asInt()};
}

// Does nothing for a document that is not an invoice of tickets, so applyCreditNote can call it
// for every note. It touches neither the invoice's receivable nor its movement.
void TCTAXCOB::apply_notaCredito_to_ticketsOrigen(const TPAGOS& NOTA, TCON_DB& VCONN)
{
    if (!isInvoiceOfTickets(NOTA.VCIA, NOTA.VTD_OR, NOTA.VFOLIO_OR, NOTA.VSERIE_OR, VCONN))
        return;
    const QList<Ticket> tickets = ticketsOf(NOTA.VCIA, NOTA.VFOLIO_OR, NOTA.VSERIE_OR, VCONN);
    // The balances are read afresh on each call, so a second note is spread over what the first
    // one left.
    const QList<double> shares = TicketShares::spread(balancesOf(tickets), NOTA.VMONTO_ABONO);
    for (qsizetype i = 0; i < tickets.size(); ++i) {
        // Tickets that receive nothing get no movement, unlike one with a share.
        if (shares[i] <= 0)
            continue;
        // Starts from the note's own movement to keep its details, then points the row at the
        // ticket and replaces the amount with the share.
        PagoRow row = ReceivableRows::pagoOf(NOTA);
        row.TIPO_DOC = TICKET;
        row.SERIE = tickets[i].serie;
        row.FOLIO = tickets[i].folio;
        row.IMPORTE = shares[i];
        row.TIPO_MOV = PAYMENT;
        row.N_CORTE = -1;  // the cash cuts count the note once, on the invoice
        row.ACARREO = Carried::COUNTED;
        payTicket(VCONN, tickets[i], row);
    }
}

// After a note is cancelled, the tickets of its invoice may owe more than the invoice does,
// because other notes credited the invoice with money that never reached the tickets. This hands
// that money down now. Say the invoice owes 80, its tickets 100, and a live note has 30 unreached:
// 20 goes to the tickets and both sides owe 80.
void TCTAXCOB::settleTicketsAfterNoteCancelled(int VCIA, int VFOLIO_NOTA, const QString& VSERIE_NOTA, TCON_DB& VCONN)
{
    db::Query invoices;
    VCONN.SET_PROPERTIES(invoices);
    // The invoices are found through the movements linked to the note, so those rows must still
    // carry the link when this runs. DISTINCT handles an invoice once even if the note has several
    // rows on it.
    invoices.setSQL("SELECT DISTINCT SERIE,FOLIO FROM PAGOS WHERE CIA=:VCIA AND TIPO_DOC=:VINVOICE AND TD_REL=:VNOTE "
                    "AND FOLIO_PAGO=:VFOLIO AND SERIE_FOLIO_PAGOS=:VSERIE");
    invoices.bind("VCIA", VCIA).bind("VINVOICE", INVOICE).bind("VNOTE", CREDIT_NOTE);
    invoices.bind("VFOLIO", VFOLIO_NOTA).bind("VSERIE", VSERIE_NOTA);
    invoices.open();
    // The rows are copied to a list first, so the cursor is not being read while the loop writes
    // to PAGOS.
    for (const TMapString& invoice : TIBQ_CONV::IBQTOLIST(invoices)) {
        const QString serie = invoice.value("SERIE");
        const int folio = invoice.value("FOLIO").toInt();
        if (!madeFromTickets(VCONN, VCIA, folio, serie))
            continue;
        db::Query q;
        openCartera(q, VCONN, VCIA, INVOICE, folio, serie);
        // An invoice credited beyond its total has a negative balance; it counts as owing 0, so
        // the tickets are never asked to go below that.
        const double owed = q.eof() ? 0 : std::max(0.0, q.field("SALDO").asDouble());
        q.close();
        double excess = 0;
        for (const Ticket& t : ticketsOf(VCIA, folio, serie, VCONN))
            excess += t.balance;
        // What the tickets owe beyond the invoice. When it is zero or negative, each note below is
        // skipped.
        excess = round2(excess - owed);
        // The invoice's live notes, each with what it credited the invoice beyond what reached its tickets.
        VCONN.SET_PROPERTIES(q);
        // UNREACHED is the note's amount on the invoice less its movements on tickets whose
        // FACTURA and FACTURA_SERIE name this invoice: a note of 50 with 20 on the tickets leaves
        // 30. The match on the invoice matters because the same note may also have rows on tickets
        // of another one. Rows with an amount of 0 are left out, and the notes go in the order
        // they were recorded.
        q.setSQL("SELECT P.FOLIO_PAGO,P.SERIE_FOLIO_PAGOS,P.IMPORTE,P.TIPO_PAGO,P.ID_BANCO,P.FECHA,P.NO_CHEQUE,"
                 "P.REFERENCIA,P.PUNTO_VENTA,P.FAC_ALM,P.TIPO_CAMBIO,P.IMPORTE-(SELECT COALESCE(SUM(T.IMPORTE),0) "
                 "FROM PAGOS T JOIN VENTA V ON V.CIA=T.CIA AND V.TIPO_DOC=T.TIPO_DOC AND V.SERIE=T.SERIE AND "
                 "V.FOLIO=T.FOLIO WHERE T.CIA=P.CIA AND T.TIPO_DOC=:VTICKET AND T.TD_REL=P.TD_REL AND "
                 "T.FOLIO_PAGO=P.FOLIO_PAGO AND T.SERIE_FOLIO_PAGOS=P.SERIE_FOLIO_PAGOS AND T.TIPO_MOV=P.TIPO_MOV "
                 "AND V.FACTURA=P.FOLIO AND V.FACTURA_SERIE=P.SERIE) AS UNREACHED FROM PAGOS P WHERE P.CIA=:VCIA "
                 "AND P.TIPO_DOC=:VINVOICE AND P.SERIE=:VSERIE AND P.FOLIO=:VFOLIO AND P.TD_REL=:VNOTE AND "
                 "P.TIPO_MOV=:VPAYMENT AND P.IMPORTE<>0 ORDER BY P.ID_PAGO");
        q.bind("VTICKET", TICKET).bind("VCIA", VCIA).bind("VINVOICE", INVOICE).bind("VSERIE", serie);
        q.bind("VFOLIO", folio).bind("VNOTE", CREDIT_NOTE).bind("VPAYMENT", PAYMENT);
        q.open();
        for (const TMapVariant& note : TIBQ_CONV::IBQTOLIST_VARIANT(q)) {
            // Limited on both sides: by what the tickets still owe too much and by what this note
            // has left to give. With an excess of 40 and notes of 30 and 25 unreached, the first
            // gives 30 and the second 10.
            const double take = std::min(excess, round2(note.value("UNREACHED").toDouble()));
            if (take < MIN_AMOUNT)
                continue;
            // Rebuilds the live note as a payment on the invoice, with only the part to hand down
            // as its amount and the date, bank and references of its recorded movement.
            TPAGOS nota;
            nota.VCIA = VCIA;
            nota.VTD_OR = INVOICE;
            nota.VSERIE_OR = serie;
            nota.VFOLIO_OR = folio;
            nota.VMONTO_ABONO = take;
            nota.VTIPO_PAGO = note.value("TIPO_PAGO").toInt();
            nota.VID_BANCO = note.value("ID_BANCO").toInt();
            nota.VFECHA_PAGO = note.value("FECHA").toDateTime();
            nota.VNO_CHEQUE = note.value("NO_CHEQUE").toString();
            nota.VREF = note.value("REFERENCIA").toString();
            nota.VPV = note.value("PUNTO_VENTA").toString();
            nota.VALMACEN = note.value("FAC_ALM").toString();
            nota.VTC = note.value("TIPO_CAMBIO").toDouble();
            // The source named is the live note being read, not the one that was cancelled.
            nota.vTD_PAGO = CREDIT_NOTE;
            nota.VFOLIO_PAGO = note.value("FOLIO_PAGO").toInt();
            nota.VSERIE_FOLIO_PAGO = note.value("SERIE_FOLIO_PAGOS").toString();
            // Goes straight to the tickets' side: applyCreditNote would credit the invoice a
            // second time for money it already has.
            apply_notaCredito_to_ticketsOrigen(nota, VCONN);
            excess = round2(excess - take);
        }
    }
}

// Links each payment that the listed payment documents state to the document vtd, vserie and
// vfolio. Rows are updated one by one, so when a later payment is refused the earlier links are
// already written, and the caller has to roll back.
void TCTAXCOB::UPDATE_PAGOS_WITH_DOCTOPAGO(int cia, int vtd, int vfolio, const QString& vserie,
                                           const QList<tcomplemento_pago>& listPagos)
{
    // Comes before any link is written, so a cancelled document stops the whole list.
    holdPaidDocuments(cia, listPagos, CONN);
    // A payment another payment document in force states (its link, which that document's
    // cancellation takes off) is stated once.
    db::Query stated;
    CONN.SET_PROPERTIES(stated);
    // IS DISTINCT FROM counts a sale with a null STATUS as in force, where a plain <> would drop
    // it. The last condition leaves out the document being linked, so stating its own payment
    // again is allowed.
    stated.setSQL("SELECT FIRST 1 P.SERIE_FOLIO_PAGOS,P.FOLIO_PAGO FROM PAGOS P JOIN VENTA V ON V.CIA=P.CIA AND "
                  "V.TIPO_DOC=P.TD_REL AND V.SERIE=P.SERIE_FOLIO_PAGOS AND V.FOLIO=P.FOLIO_PAGO WHERE P.CIA=:VCIA "
                  "AND P.TIPO_DOC=:VTIPO_DOC AND P.FOLIO=:VFOLIO_DOC AND P.SERIE=:VSERIE_DOC AND P.FECHA=:VFECHA "
                  "AND P.TIPO_PAGO=:VTIPO_PAGO AND P.TD_REL=:VTD AND V.STATUS IS DISTINCT FROM :VCANCELLED AND "
                  "NOT (P.FOLIO_PAGO=:VFOLIO AND P.SERIE_FOLIO_PAGOS=:VSERIE)");
    db::Query q;
    CONN.SET_PROPERTIES(q);
    // A payment is recognised by its document, its FECHA to the exact instant and its payment
    // form, which is why two payments of one document must not share their instant.
    q.setSQL("UPDATE PAGOS SET TD_REL=:VTD,FOLIO_PAGO=:VFOLIO,SERIE_FOLIO_PAGOS=:VSERIE WHERE CIA=:VCIA "
             "AND TIPO_DOC=:VTIPO_DOC AND FOLIO=:VFOLIO_DOC AND SERIE=:VSERIE_DOC AND FECHA=:VFECHA "
             "AND TIPO_PAGO=:VTIPO_PAGO");
    for (const tcomplemento_pago& pago : listPagos) {
        for (const tpago_docto_rel& doc : pago.DoctosRelacionados) {
            // Both statements use the same parameter names, so one loop binds them with equal
            // values; VCANCELLED exists only in the first and is bound apart.
            for (db::Query* payment : {&stated, &q}) {
                payment->bind("VTD", vtd).bind("VFOLIO", vfolio).bind("VSERIE", vserie).bind("VCIA", cia);
                payment->bind("VTIPO_DOC", doc.TD).bind("VFOLIO_DOC", doc.Folio.trimmed());
                payment->bind("VSERIE_DOC", doc.Serie).bind("VFECHA", doc.fecha_mov).bind("VTIPO_PAGO", doc.tipo_pago);
            }
            stated.bind("VCANCELLED", CANCELLED).open();
            if (!stated.eof())
                throw AppError(kPaymentStated.arg(
                    doc.fecha_mov.toString("dd/MM/yyyy"),
                    CreditNoteRoom::nameOf(doc.TD, doc.Serie.trimmed(), doc.Folio.trimmed().toInt()),
                    documentName(stated.field(0).asString().trimmed(), stated.field(1).asInt())));
            // Closed so that the next payment can bind and open it again.
            stated.close();
            q.exec();
        }
    }
}

// Goes through the documents that the listed payments refer to and refuses the list if one of them
// is cancelled.
void TCTAXCOB::holdPaidDocuments(int cia, const QList<tcomplemento_pago>& listPagos, TCON_DB& VCONN)
{
    // The set drops repeats, so a document paid several times is visited once. Its order by kind,
    // series and folio makes two runs go through shared documents in the same sequence.
    std::set<std::tuple<int, QString, int>> documents;
    for (const tcomplemento_pago& pago : listPagos)
        for (const tpago_docto_rel& doc : pago.DoctosRelacionados) {
            bool isNumber = false;
            const int folio = doc.Folio.trimmed().toInt(&isNumber);
            // A folio that is not a whole number cannot name a receivable here, so it is passed
            // over without an error.
            if (isNumber)
                documents.insert({doc.TD, doc.Serie.trimmed(), folio});
        }
    for (const auto& [tipoDoc, serie, folio] : documents) {
        const CreditNoteRoom room = CreditNoteRoom::of({cia, tipoDoc, serie, folio, {}}, VCONN, true);
        // A document that is not found is let through; only one found and cancelled is refused.
        if (room.found && room.cancelled)
            throw AppError(kPaidDocumentCancelled.arg(room.named()));
    }
}

// Works out which instalment this payment is and the balance before and after it. For an invoice
// of 1000 with earlier payments of 300 and 200, a payment of 200 is instalment 3, with 500 before
// it and 300 left. Had the 200 been a credit note, the balances would be the same but this would
// be instalment 2.
TPAGO_DOCTOREL TCTAXCOB::GET_DATOS_PAGO_DOC_REL(const TPAGOS& PAGO)
{
    TPAGO_DOCTOREL d;
    d.VCIA = PAGO.VCIA;
    d.VTD_OR = PAGO.VTD_OR;
    d.VFOLIO_OR = PAGO.VFOLIO_OR;
    d.VSERIE_OR = PAGO.VSERIE_OR;
    d.VFECHA_PAGO = PAGO.VFECHA_PAGO;
    d.VTIPO_PAGO = PAGO.VTIPO_PAGO;
    d.VUUID = PAGO.VUUID;
    // Both amounts are the same because the whole payment goes to this one document.
    d.VMONTO_PAGO = PAGO.VMONTO_ABONO;
    d.vImpPagado = PAGO.VMONTO_ABONO;

    const TVENTAGRAL sale = SaleLoader::LOAD_VENTA_GRAL(PAGO.VSERIE_OR, PAGO.VFOLIO_OR, PAGO.VTD_OR, PAGO.VCIA, CONN);
    d.VMONEDA_DOCTO_OR = sale.VMONEDA;
    d.VMETODOPAGO_DOCTO_OR = sale.VFORMA_PAGO;
    d.VIMPORTE_FAC = sale.vtotal;

    // The earlier movements, in the order they were collected: FECHA_COB holds only the day, so
    // payments of one day follow the time they were recorded; this payment itself is not one.
    // What the document was made with (what its tickets received before it, Carried::COUNTED)
    // comes before all of them, although it is dated when the document was made: a payment an
    // invoice of its tickets since cancelled received keeps its own earlier day here, and is
    // stated after that money as that invoice stated it. Every one of them lowers the balance;
    // each payment a payment CFDI states is an instalment (StatedPayments): not a credit note,
    // not a row a cancellation left at nothing.
    db::Query q;
    CONN.SET_PROPERTIES(q);
    // One pass gives two different measures: NUM counts only the rows that StatedPayments accepts,
    // while PAGADO adds all the earlier payments.
    q.setSQL("SELECT COUNT(CASE WHEN " + StatedPayments::condition("P")
             + " THEN 1 END) AS NUM,SUM(P.IMPORTE) AS PAGADO FROM PAGOS P WHERE P.CIA=:VCIA AND P.TIPO_DOC=:VTD AND "
               "P.FOLIO=:VFOLIO AND P.SERIE=:VSERIE AND P.TIPO_MOV=2 AND (P.ACARREO=:VCOUNTED OR "
               "CAST(P.FECHA_COB AS DATE)<:VDIA OR (CAST(P.FECHA_COB AS DATE)=:VDIA AND P.FECHA<:VFECHA_MOV))");
    q.bind("VCIA", PAGO.VCIA).bind("VTD", PAGO.VTD_OR).bind("VFOLIO", PAGO.VFOLIO_OR).bind("VSERIE", PAGO.VSERIE_OR);
    q.bind("VCOUNTED", Carried::COUNTED);
    // For a payment collected on the 10th, every row of the 9th counts, and those of the 10th only
    // if recorded before VFECHA_MOV. The strict comparison is what keeps this payment out of its
    // own history.
    q.bind("VDIA", PAGO.VFECHA_PAGO.date()).bind("VFECHA_MOV", PAGO.VFECHA_MOV);
    q.open();
    // With no earlier instalment the count is 0 and this payment is number 1.
    d.VNUM_PARCIALIDAD = static_cast<qint16>(q.field("NUM").asInt() + 1);
    // Starts from the sale's total, not from CARTERA, whose PAGADO may already include this
    // payment and later ones.
    d.VIMP_SAL_ANT = d.VIMPORTE_FAC - q.field("PAGADO").asDouble();
    d.vImpSaldoInsoluto = d.VIMP_SAL_ANT - d.VMONTO_PAGO;
    return d;
}

// Binds the parameters that MOVEMENTS_FROM names, so the text passed in must contain that clause.
// The query is left unopened, which lets callers bind a further parameter of their own first.
void TCTAXCOB::prepareMovements(db::Query& q, const QString& sql, int VDOC, int VFOL, const QString& VALM,
                                const QString& VSERIE)
{
    // The query may still be open from an earlier call, as the object's own one is between calls
    // to GET_PAGOS.
    q.close();
    q.setSQL(sql);
    q.bind("VCIA", VCIA_RUN_).bind("VDOC", VDOC).bind("VSERIE", VSERIE).bind("VFOL", VFOL).bind("VALM", VALM);
}

// Returns the object's own query, already open. The next call replaces its rows, so read them
// before calling again, and do not keep the reference longer than the object.
db::Query& TCTAXCOB::GET_PAGOS(int VDOC, int VFOL, const QString& VALM, const QString& VSERIE)
{
    GET_PAGOS_ON_QUERY(VDOC, VFOL, VALM, VSERIE, IBQ);
    return IBQ;
}

// For callers that need a result of their own beside the shared one. The query must already be
// tied to a connection, since only its text and parameters are set here.
void TCTAXCOB::GET_PAGOS_ON_QUERY(int VDOC, int VFOL, const QString& VALM, const QString& VSERIE, db::Query& VIBQ)
{
    prepareMovements(VIBQ, "SELECT " + MOVEMENT_COLUMNS + MOVEMENTS_FROM + " ORDER BY P.FECHA", VDOC, VFOL, VALM,
                     VSERIE);
    VIBQ.open();
}

// TM picks the movement kind: 1 for a charge, 2 for a payment. No order is asked for, so when
// several match, which one comes back is up to the database.
std::optional<TMapString> TCTAXCOB::GET_1_PAGO(int VDOC, int VFOL, int TM, const QString& VALM, const QString& VSERIE)
{
    db::Query q;
    CONN.SET_PROPERTIES(q);
    prepareMovements(q, "SELECT FIRST 1 " + MOVEMENT_COLUMNS + MOVEMENTS_FROM + " AND P.TIPO_MOV=:VTM", VDOC, VFOL,
                     VALM, VSERIE);
    q.bind("VTM", TM);
    q.open();
    const TListMapString rows = TIBQ_CONV::IBQTOLIST(q);
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

// Returns a copy of the rows, oldest first, so it does not disturb a result still being read from
// GET_PAGOS.
TListMapString TCTAXCOB::GET_ONLY_PAGOS(int VDOC, int VFOL, const QString& VALM, const QString& VSERIE)
{
    db::Query q;
    CONN.SET_PROPERTIES(q);
    prepareMovements(q, "SELECT " + PAYMENT_COLUMNS + MOVEMENTS_FROM + " AND P.TIPO_MOV=2 ORDER BY P.FECHA", VDOC, VFOL,
                     VALM, VSERIE);
    q.open();
    return TIBQ_CONV::IBQTOLIST(q);
}

// VFECHA must match the movement's recorded instant exactly; a day alone finds only movements
// stamped at that very moment.
TListMapString TCTAXCOB::GET_ONLY_PAGOSXFECHA(int VDOC, int VFOL, const QString& VALM, const QString& VSERIE,
                                              const QDateTime& VFECHA)
{
    db::Query q;
    CONN.SET_PROPERTIES(q);
    prepareMovements(q, "SELECT " + PAYMENT_COLUMNS + MOVEMENTS_FROM + " AND P.TIPO_MOV=2 AND P.FECHA=:VFECHA", VDOC,
                     VFOL, VALM, VSERIE);
    q.bind("VFECHA", VFECHA);
    q.open();
    return TIBQ_CONV::IBQTOLIST(q);
}

// Adds no condition on TIPO_MOV, so charges are counted along with payments.
int TCTAXCOB::GET_NUM_ONLY_PAGOS(int VDOC, int VFOL, const QString& VALM, const QString& VSERIE)
{
    db::Query q;
    CONN.SET_PROPERTIES(q);
    prepareMovements(q, "SELECT COUNT(*) AS NUM" + MOVEMENTS_FROM, VDOC, VFOL, VALM, VSERIE);
    q.open();
    return q.field("NUM").asInt();
}

// Counts an invoice's payments that already have a FOLIO_PAGO. The kind is fixed to 1 in the
// query, so VTD_OR is not consulted.
int TCTAXCOB::NUM_PAGOS_CON_FOLIO(const TPAGOS& VPAGOS, TCON_DB& VCONN)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    q.setSQL("SELECT COUNT(*) AS NUM FROM PAGOS WHERE CIA=:VCIA AND TIPO_DOC=1 AND SERIE=:VSERIE AND FOLIO=:VFOLIO "
             "AND FAC_ALM=:VALM AND TIPO_MOV=2 AND FOLIO_PAGO IS NOT NULL");
    q.bind("VCIA", VPAGOS.VCIA).bind("VSERIE", VPAGOS.VSERIE_OR).bind("VFOLIO", VPAGOS.VFOLIO_OR);
    q.bind("VALM", VPAGOS.VALMACEN);
    q.open();
    return q.field("NUM").asInt();
}

// Lists one kind of document with its customer and fiscal UUID, through the caller's query and the
// connection held in DATOS, which must be set. The left joins keep a document whose customer or
// electronic data is missing; its UUID is then an empty text. Only statuses 0 and 5 get a letter;
// others show null.
void TCTAXCOB::GET_ALL_FAC(db::Query& VIBQ, const TDATA_GEN& DATOS)
{
    VIBQ.close();
    DATOS.CONN->SET_PROPERTIES(VIBQ);
    QString sql = "SELECT COALESCE(F.UUID,'') AS UUID,C.CLIENTE,CL.NOMBRE AS NOM_CLI,C.FECHA,"
                  "TRIM(C.SERIE)||C.FOLIO AS FAC,C.IMPORTE,C.PAGADO,C.IMPORTE-C.PAGADO AS SALDO,"
                  "CASE C.STATUS WHEN 0 THEN 'A' WHEN 5 THEN 'C' END AS STATUS_FAC "
                  "FROM CARTERA C LEFT JOIN CLIENTES CL ON CL.CIA=C.CIA AND CL.CLAVE=C.CLIENTE "
                  "LEFT JOIN FAC_ELEC_DATOS F ON F.TIPO_CFDI=C.TIPO_DOC AND F.FOLIO_CFDI=C.FOLIO "
                  "AND F.SERIE_FOLIO_REMISION=C.SERIE "
                  "WHERE C.CIA=:VCIA AND C.TIPO_DOC=:VTIPO_DOC AND C.FECHA>=:VFEC_INI AND C.FECHA<:VFEC_FIN";
    // -1 asks for every status. The parameter exists only when the condition is added, so the same
    // test is repeated before binding it.
    if (DATOS.STATUS != -1)
        sql += " AND C.STATUS=:VSTATUS";
    VIBQ.setSQL(sql);
    VIBQ.bind("VCIA", DATOS.VCIA).bind("VTIPO_DOC", DATOS.TIPO_DOC);
    // Both days are included whatever the hour: from 1 to 31 March the range runs from 1 March
    // 00:00 up to, but not including, 1 April 00:00.
    VIBQ.bind("VFEC_INI", DATOS.FEC_INI.startOfDay()).bind("VFEC_FIN", DATOS.FEC_FIN.addDays(1).startOfDay());
    if (DATOS.STATUS != -1)
        VIBQ.bind("VSTATUS", DATOS.STATUS);
    VIBQ.open();
}

// Lists the purchase lines received between two days, latest first. Unlike GET_ALL_FAC it does not
// attach the query to a connection, so the caller must have done so.
void TCTAXCOB::get_entrada_mat(db::Query& vibq, const TDATA_GEN& DATOS)
{
    // Without parameters the listing covers all products; with them, CVE_MAT must name the one
    // wanted.
    const bool oneProduct = DATOS.PARAMS_R != nullptr;
    // A product is matched by barcode and unit together, so a line whose pair is not in MATERIA is
    // left out. A missing supplier or unit description only leaves its column null.
    QString sql = "SELECT DE.ID_PROV, DE.FECHA, DE.FACTURA, DC.CANTIDAD, DC.PRECIO, P.NOMBRE CLI_NOMBRE, "
                  "M.NOMBRE PROD_NOMBRE, U.DESCRIPCION UNI_DESC "
                  "FROM DEUDAS DE JOIN DET_COMPRA DC ON DC.CIA=DE.CIA AND DC.PROV=DE.ID_PROV AND DC.FACTURA=DE.FACTURA "
                  "JOIN MATERIA M ON M.CB=DC.CB AND M.UNIDAD=DC.UNIDAD "
                  "LEFT JOIN PROVEEDOR P ON P.CVE_PROV=DE.ID_PROV LEFT JOIN UNIDAD U ON U.CVE_UNIDAD=DC.UNIDAD "
                  "WHERE DE.FECHA>=:VF_INI AND DE.FECHA<:VF_FIN";
    if (oneProduct)
        sql += " AND M.MATERIAL=:VMAT";
    vibq.close();
    vibq.setSQL(sql + " ORDER BY DE.FECHA DESC");
    vibq.bind("VF_INI", DATOS.FEC_INI.startOfDay()).bind("VF_FIN", DATOS.FEC_FIN.addDays(1).startOfDay());
    if (oneProduct)
        vibq.bind("VMAT", DATOS.PARAMS_R->value("CVE_MAT"));
    vibq.open();
}
