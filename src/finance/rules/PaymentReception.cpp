/*
 * Receives a customer's payment on an invoice or ticket. The screen lists what is owed,
 * readAmount() checks the typed amount against the listed balance, and save() books it through
 * record(), which checks again against the stored row. Each try runs on a fresh connection in one
 * transaction, and a conflict with another workstation is tried again. Only after the commit does
 * save() remember the document, print its ticket and refresh the screen, so a failure in those
 * steps leaves the payment stored.
 */
#include "finance/rules/PaymentReception.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TIBQ_CONV.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TUTILS_DB.h"
#include "core/data/tclientes.h"
#include "finance/data/ReceivableConditions.h"
#include "finance/data/ReceivableRows.h"
#include "finance/rules/TCTAXCOB.h"
#include "platform/base/AppError.h"
#include "platform/db/DbError.h"
#include "platform/db/EngineErrors.h"
#include <QVariantMap>

namespace {

const QString OVERPAYMENT = "EL ABONO ES MAYOR AL SALDO DE LA CUENTA FAVOR DE VERIFICARLO";
// Also the point below which takes() regards a document as settled.
constexpr double TOLERANCE = 0.01;
constexpr int PAYMENT = 2;
constexpr int CANCELLED = 5;
constexpr int ATTEMPTS = 3;

// A refusal shown as it is, not as an unexpected failure.
class Refusal : public AppError {
public:
    using AppError::AppError;
};

// Whether a payment fits the balance, an overpayment of up to a cent accepted.
bool fits(double balance, double amount) { return balance - amount >= -TOLERANCE; }

// The result is copied into a list before the local query goes away, so callers hold plain rows
// and no open cursor.
TListMapString rows(TCON_DB& conn, const QString& sql, const QVariantMap& params = {})
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.bind(it.key(), it.value());
    q.open();
    return TIBQ_CONV::IBQTOLIST(q);
}

}  // namespace

PaymentReception::PaymentReception(Connect connect, Session session, PrintTicket printTicket)
        : connect_(std::move(connect)), session_(std::move(session)), printTicket_(std::move(printTicket))
{
}

TListMapString PaymentReception::paymentForms(TCON_DB& conn) const
{
    // Leaves out form 3, which credit notes use, and negative forms such as the -1 of an invoice's
    // opening charge; neither is money received here.
    return rows(conn, "SELECT * FROM TIPO_PAGOS WHERE ID_TIPO_PAGO >=0 AND ID_TIPO_PAGO <> 3 order by ID_TIPO_PAGO");
}

TListMapString PaymentReception::banks(TCON_DB& conn) const { return rows(conn, "select * from BANCOS"); }

TListMapString PaymentReception::customers(TCON_DB& conn) const
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    tclientes(conn, session_.login).GET_ALL_CLI(q, session_.cia);
    return TIBQ_CONV::IBQTOLIST(q);
}

TListMapString PaymentReception::documents(TCON_DB& conn, int customer, const QString& origin) const
{
    ReceivableFilter filter = statement(customer);
    filter.warehouse = session_.warehouse;
    filter.origin = origin;
    QVariantMap params;
    // owedDocuments() gives the FROM part and also fills params with the values it needs, so it
    // has to run before the statement is put together.
    const QString from = owedDocuments(filter, params);
    return rows(conn,
                "SELECT C.TIPO_DOC,C.SERIE,C.FOLIO,C.FAC_ALM,C.FECHA,C.FECHA_VCTO,C.IMPORTE,C.PAGADO,C.ORIGEN,"
                "CASE C.TIPO_DOC WHEN 1 THEN 'FACTURA' WHEN 2 THEN 'TICKET' END AS DOC,C.SALDO AS DIF,"
                "CURRENT_DATE-CAST(C.FECHA_VCTO AS DATE) AS DIAS"
                    + from + " ORDER BY C.FOLIO",
                params);
}

// Covers the customer across the company; documents() narrows it further by warehouse and origin.
ReceivableFilter PaymentReception::statement(int customer) const
{
    ReceivableFilter filter;
    filter.cia = session_.cia;
    filter.customer = customer;
    return filter;
}

double PaymentReception::totalBalance(const TListMapString& documents)
{
    double total = 0;
    for (const TMapString& row : documents)
        total += row.value("DIF").toDouble();
    return total;
}

QColor PaymentReception::rowColour(int dias)
{
    // DIAS counts from the due date to today: due on the 10th, the 7th gives -3 and the first
    // colour, the 8th to the 10th give the second, and the 11th gives 1, overdue.
    if (dias < -2)
        return QColor("#E0F1EF");
    if (dias <= 0)
        return QColor("#F4FDE3");
    return QColor("#FA8669");
}

// When the user may not choose, the payment goes to the first row of the list, which documents()
// orders by folio.
int PaymentReception::payingRow(int selected) const { return canPickDocument() ? selected : 0; }

double PaymentReception::readAmount(const QString& text, double balance)
{
    if (text.trimmed().isEmpty())
        throw AppError("ERROR EL IMPORTE NO EXISTE");
    const double amount = sysfmt::toFloatOrRaise(text.trimmed());
    TCTAXCOB::requireAmount(amount);
    // Against a balance of 100, an amount of 100.005 passes and 100.02 is refused. The balance is
    // the listed one and may have changed since, which is why record() tests the stored row.
    if (!fits(balance, amount))
        throw AppError(OVERPAYMENT);
    return amount;
}

std::optional<double> PaymentReception::owed(TCON_DB& conn, int cia, int kind, const QString& serie, int folio)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("SELECT SALDO FROM ADEUDOS WHERE CIA=:VCIA AND TIPO_DOC=:VTD AND SERIE=:VSERIE AND FOLIO=:VFOLIO");
    q.bind("VCIA", cia).bind("VTD", kind).bind("VSERIE", serie).bind("VFOLIO", folio);
    q.open();
    // No row means nothing is known to be owed, which is kept apart from a balance of 0.
    if (q.eof())
        return std::nullopt;
    return q.field("SALDO").asDouble();
}

// The first test matters because fits() alone would accept half a cent on a document that owes
// nothing.
bool PaymentReception::takes(double balance, double amount) { return balance > TOLERANCE && fits(balance, amount); }

// Runs inside the transaction opened by save(). The refusals below come after the update and rely
// on that rollback to take it back.
void PaymentReception::record(TCON_DB& conn, const Payment& payment) const
{
    const TMapString& doc = payment.document;
    const int kind = doc.value("TIPO_DOC").toInt();
    const QString serie = doc.value("SERIE");
    const int folio = doc.value("FOLIO").toInt();
    const QString pointOfSale = TMANAGER_LIST::FIND_IN_LIST(session_.settings, "CN", true);
    const QDateTime now = TUTILS_DB::SERVER_DATETIME(conn);

    db::Query q;
    conn.SET_PROPERTIES(q);
    // Updating before reading is deliberate: it locks the row first, so two workstations paying
    // the same document cannot both pass on the same old balance.
    q.setSQL("UPDATE CARTERA SET PAGADO=PAGADO+:VIMP WHERE CIA=:VCIA AND TIPO_DOC=:VTD AND SERIE=:VSERIE "
             "AND FOLIO=:VFOLIO");
    q.bind("VIMP", payment.amount).bind("VCIA", session_.cia).bind("VTD", kind).bind("VSERIE", serie);
    q.bind("VFOLIO", folio);
    q.exec();
    // The row is now ours until the commit: its stored balance tells whether another
    // workstation paid it meanwhile.
    q.close();
    q.setSQL("SELECT IMPORTE-PAGADO,STATUS,FACTURA FROM CARTERA WHERE CIA=:VCIA AND TIPO_DOC=:VTD AND SERIE=:VSERIE "
             "AND FOLIO=:VFOLIO");
    q.bind("VCIA", session_.cia).bind("VTD", kind).bind("VSERIE", serie).bind("VFOLIO", folio);
    q.open();
    // A key that matches no row lets the update pass without an error, so the absence shows up
    // only here.
    if (q.eof())
        throw AppError("Error: VENTA NO ENCONTRADA " + serie + "-" + QString::number(folio));
    // Cancelled since it was listed: the money would leave every balance.
    if (q.field(1).asInt() == CANCELLED)
        throw AppError("Error: VENTA CANCELADA " + serie + "-" + QString::number(folio));
    // Invoiced since it was listed: its money goes through the invoice, which would owe more than its tickets.
    if (!q.field(2).isNull())
        throw Refusal("Error: TICKET " + serie + "-" + QString::number(folio) + " FACTURADO EN LA FACTURA "
                      + q.field(2).asString().trimmed() + ", ABONE A SU FACTURA");
    // The balance read already includes this payment. With 500 charged and 300 paid, 200 leaves 0
    // and passes, while 250 leaves -50 and is refused.
    if (q.field(0).asDouble() < -TOLERANCE)
        throw Refusal(OVERPAYMENT);
    q.close();

    QVariant cashCut;
    // An invoice built from tickets passes its payment on to them on the same connection, so both
    // sides commit together. For other documents the cash cut stays null.
    if (doc.value("ORIGEN").trimmed() == "T") {
        TCTAXCOB::appply_pagoFactura_to_ticketsOrigen(
            session_.cia, kind, folio, serie, conn, payment.amount, payment.paymentForm, payment.bank, payment.cheque,
            payment.reference, pointOfSale, session_.warehouse, now, payment.date);
        cashCut = -1;  // the tickets carry the money into the cash cut
    }

    PagoRow row;
    row.CIA = session_.cia;
    row.TIPO_DOC = kind;
    row.SERIE = serie;
    row.FOLIO = folio;
    row.TIPO_PAGO = payment.paymentForm;
    row.ID_BANCO = payment.bank.toInt();
    // FECHA is the server's time of booking, while FECHA_COB is the date given with the payment;
    // the two can differ.
    row.FECHA = now;
    row.FECHA_COB = payment.date;
    row.NO_CHEQUE = payment.cheque;
    row.REFERENCIA = payment.reference;
    row.PUNTO_VENTA = pointOfSale;
    row.IMPORTE = payment.amount;
    row.TIPO_MOV = PAYMENT;
    row.N_CORTE = cashCut;
    row.FAC_ALM = session_.warehouse;
    ReceivableRows::insertPago(q, row);
}

void PaymentReception::save(const Payment& payment, const std::function<void()>& refresh)
{
    // Outside the try block, so a bad amount is raised with its own message and without the
    // unexpected-error prefix.
    TCTAXCOB::requireAmount(payment.amount);
    bool printAfter = true;
    try {
        // Read before anything is booked. A value other than "N", including none, leaves printing
        // on.
        printAfter = TMANAGER_LIST::FIND_IN_LIST(session_.settings, "TRECPAG", true) != "N";
        for (int attempt = 1;; ++attempt) {
            // A new connection for each try, so nothing of the failed transaction carries over.
            // The rollback has removed its PAGADO increase, and the amount is not added twice.
            auto conn = connect_();
            try {
                inTransaction(*conn, true, [&] { record(*conn, payment); });
                break;
            } catch (const std::exception& e) {
                // Only conflicts are tried again, at most three times in all. The bare throw keeps
                // the exception's type, which lets a Refusal reach its own handler below.
                if (!db::isConflict(e) || attempt == ATTEMPTS)
                    throw;
            }
        }
    } catch (const Refusal&) {
        // This handler must stay ahead of the general one, which would also catch a Refusal and
        // prefix it as an unexpected failure.
        throw;
    } catch (const std::exception& e) {
        throw db::retold(e, "ERROR INESPERADO : ");
    }

    // Reached only once the payment is committed, so a failed save leaves the previous document as
    // the last one paid.
    lastPaid_ = {payment.document.value("TIPO_DOC").toInt(), payment.document.value("SERIE"),
                 payment.document.value("FOLIO").toInt()};
    lastPaidFolio_ = lastPaid_.folio;
    try {
        if (printAfter)
            printLastPayment();
        if (refresh)
            refresh();
    } catch (const std::exception& e) {
        // The message opens by saying the payment was stored, so the user does not enter it again
        // because of a printer or refresh error.
        throw db::retold(e, "Pago guardado; error al imprimir: ");
    }
}

void PaymentReception::printLastPayment() const
{
    // An empty print function is allowed and simply prints nothing.
    if (paymentRecorded() && printTicket_)
        printTicket_(lastPaid_);
}

void PaymentReception::printDocument(const TMapString& row)
{
    // Replaces the remembered document, so a later printLastPayment() refers to this one too,
    // while lastPaidFolio_ keeps the folio of the last payment saved.
    lastPaid_ = {row.value("TIPO_DOC").toInt(), row.value("SERIE"), row.value("FOLIO").toInt()};
    printLastPayment();
}
