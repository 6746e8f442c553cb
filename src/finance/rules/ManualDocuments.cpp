/*
 * Writes credit invoices and credit notes by hand into the sale, payment and receivable tables. A
 * typed folio and amount go through readEntry(); an invoice is then stored by addInvoice(), while
 * a note is checked against the invoice picked from documents() and stored by applyCreditNote().
 * Both writers, and checkCreditNote(), open their own connection and run in one transaction on it,
 * so an exception leaves no partial document. The listing methods and takesCreditNote() use the
 * caller's connection instead. requireBalance() is the rule shared by the check and the write.
 */
#include "finance/rules/ManualDocuments.h"
#include "core/base/Rounding.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TIBQ_CONV.h"
#include "core/base/TUTILS_DB.h"
#include "finance/data/ReceivableRows.h"
#include "finance/rules/CreditNoteRoom.h"
#include "finance/rules/TCTAXCOB.h"
#include "platform/base/AppError.h"

namespace {

// The statements below spell this kind as a literal TIPO_DOC=1, so the two must change together.
constexpr int INVOICE = 1;
constexpr int CREDIT_NOTE_PAYMENT = 3;
// The general public buys at the counter: the office keeps no documents of it.
constexpr int GENERAL_PUBLIC = 1;
// Manual documents carry the series their credit notes use.
const QString MANUAL_SERIE = "A";

const QString NO_INVOICE = "ERROR: NO EXISTE UNA FACTURA CON ESTE FOLIO PARA APLICAR UNA NOTA DE CREDITO";

// A step of 0 reads the last number without moving the counter, and a step of 1 takes the next
// one. Either way the number is the procedure's first output.
int creditNoteCounter(TCON_DB& conn, int step)
{
    db::StoredProc sp = conn.storedProc("SP_GEN_NC");
    sp.query().setStoresNothing(true);  // a counter moves outside any transaction
    sp.bind("VTIPO", step);
    sp.execProc();
    return sp.output(0).asInt();
}

// What the invoice still owes, its total less what its receivable has paid, at cents; none when
// the invoice or its receivable is missing.
std::optional<double> invoiceBalance(TCON_DB& conn, const ManualDocuments::Document& invoice)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    // The inner join gives no row when either side is missing, which becomes nullopt instead of a
    // zero balance, so callers can tell "no such invoice" from "fully paid".
    q.setSQL("SELECT V.TOTAL-C.PAGADO AS SALDO FROM VENTA V JOIN CARTERA C ON C.CIA=V.CIA AND C.TIPO_DOC=V.TIPO_DOC "
             "AND C.SERIE=V.SERIE AND C.FOLIO=V.FOLIO WHERE V.CIA=:VCIA AND V.TIPO_DOC=1 AND V.SERIE=:VSERIE "
             "AND V.FOLIO=:VFOLIO");
    q.bind("VCIA", invoice.cia).bind("VSERIE", invoice.serie).bind("VFOLIO", invoice.folio);
    q.open();
    if (q.eof())
        return std::nullopt;
    return roundHalfAwayFromZero(q.field("SALDO").asDouble(), 2);
}

// The difference is rounded again because two cent amounts held as doubles can differ by a tiny
// fraction. A balance of 100.00 covers 100.00, while 100.01 leaves -0.01 and is refused.
bool covers(double balance, double amount) { return roundHalfAwayFromZero(balance - amount, 2) >= 0; }

// The note takes no more than the invoice owes, and the invoice takes it as every credit note
// (CreditNoteRoom: in force, its CFDI too, of the note's customer, its notes never past what it
// carries); its receivable row stays held until the transaction ends.
void requireBalance(TCON_DB& conn, const ManualDocuments::Document& invoice, double amount, int customer)
{
    const std::optional<double> balance = invoiceBalance(conn, invoice);
    if (!balance)
        throw AppError(NO_INVOICE);
    // The final true asks for the invoice's row to be held, unlike the plain look in
    // takesCreditNote(), so this must run inside the transaction that depends on the answer.
    const CreditNoteRoom room =
        CreditNoteRoom::of({invoice.cia, INVOICE, invoice.serie, invoice.folio, {}}, conn, true);
    if (const QString why = room.refusal(); !why.isEmpty())
        throw AppError(why);
    // A note can be within what the invoice carries and still exceed what is left to pay: on a
    // total of 1000 with 900 paid, a note of 150 stops here.
    if (!covers(*balance, amount))
        throw AppError("Error: La nota de credito rebasa el saldo de esta factura");
    room.require(amount, room.currency, customer, conn);
}

}  // namespace

ManualDocuments::ManualDocuments(Connect connect, int cia) : connect_(std::move(connect)), cia_(cia) {}

TListMapString ManualDocuments::customers(TCON_DB& conn) const
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    // Keys up to 1 are left out, so the general public never reaches the list.
    q.setSQL("SELECT CL.CLAVE,CL.NOMBRE FROM CLIENTES CL WHERE CL.CIA=:VCIA AND CL.CLAVE>:VPUBLIC ORDER BY NOMBRE");
    q.bind("VCIA", cia_).bind("VPUBLIC", GENERAL_PUBLIC);
    q.open();
    return TIBQ_CONV::IBQTOLIST(q);
}

TListMapString ManualDocuments::documents(TCON_DB& conn, int customer) const
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    // The test for kind 1 sits in the join and not in the WHERE, so credit notes stay in the list
    // with a null PAGADO. Invoices without a receivable stay too.
    q.setSQL("SELECT V.*,C.PAGADO,CASE WHEN V.TIPO_DOC=1 THEN 'FACTURA' WHEN V.TIPO_DOC=3 THEN 'N. CRED.' END AS DOCTO "
             "FROM VENTA V LEFT JOIN CARTERA C ON V.FOLIO=C.FOLIO AND V.SERIE=C.SERIE AND V.FAC_ALM=C.FAC_ALM "
             "AND V.TIPO_DOC=1 AND C.TIPO_DOC=1 AND V.CIA=C.CIA "
             "WHERE V.CIA=:VCIA AND V.TIPO_DOC<>2 AND V.CLIENTE=:VCLI ORDER BY V.FOLIO");
    q.bind("VCIA", cia_).bind("VCLI", customer);
    q.open();
    return TIBQ_CONV::IBQTOLIST(q);
}

int ManualDocuments::currentCreditNote(TCON_DB& conn) { return creditNoteCounter(conn, 0); }

ManualDocuments::Entry ManualDocuments::readEntry(const QString& folio, const QString& amount)
{
    if (folio.trimmed().isEmpty() || amount.trimmed().isEmpty())
        throw AppError("ERROR: FALTA EL FOLIO O EL IMPORTE FAVOR DE VERIFICARLO");
    Entry entry;
    entry.folio = sysfmt::toIntOrRaise(folio);
    // Money is booked at cents: a typed 99.995 is 100.00 on the receivable and on its note.
    entry.amount = roundHalfAwayFromZero(sysfmt::toFloatOrRaise(amount), 2);
    // Checked after rounding, so a typed 0.004 is judged as the 0.00 that would be booked.
    TCTAXCOB::requireAmount(entry.amount);
    return entry;
}

void ManualDocuments::addInvoice(const Invoice& invoice) const
{
    auto conn = connect_();
    inTransaction(*conn, true, [&] {
        db::Query q;
        conn->SET_PROPERTIES(q);
        // The warehouse is not part of this search: a folio used in one warehouse is refused in
        // the others too.
        q.setSQL("SELECT COUNT(*) FROM VENTA WHERE CIA=:VCIA AND TIPO_DOC=1 AND SERIE=:VSERIE AND FOLIO=:VFOLIO");
        q.bind("VCIA", cia_).bind("VSERIE", MANUAL_SERIE).bind("VFOLIO", invoice.folio);
        q.open();
        if (q.field(0).asInt() > 0)
            throw AppError("ERROR: YA EXISTE UNA FACTURA CON ESTE FOLIO");

        q.close();
        // The typed amount is stored as both subtotal and total, with discount and tax at zero.
        // VTOTAL appears twice in the statement but is bound once, by name.
        q.setSQL("INSERT INTO VENTA (CIA,TIPO_DOC,SERIE,FOLIO,SUBTOTAL,DESCUENTO,IVA,TOTAL,FECHA,CLIENTE,STATUS,"
                 "FOLIO_SAL,ORIGEN,FAC_ALM) VALUES (:VCIA,1,:VSERIE,:VFOLIO,:VTOTAL,0,0,:VTOTAL,:VFECHA,:VCLIENTE,0,0,"
                 "'',:VALM)");
        q.bind("VCIA", cia_).bind("VSERIE", MANUAL_SERIE).bind("VFOLIO", invoice.folio);
        q.bind("VTOTAL", invoice.amount).bind("VFECHA", invoice.date).bind("VCLIENTE", invoice.customer);
        q.bind("VALM", invoice.warehouse);
        q.exec();

        // The charge is the opening movement of the account: TIPO_MOV 1, where applyCreditNote()
        // writes its payment with 2. It carries the same company, kind, series and folio as the
        // sale and the receivable, the key by which later statements find them.
        PagoRow charge;
        charge.CIA = cia_;
        charge.TIPO_DOC = INVOICE;
        charge.SERIE = MANUAL_SERIE;
        charge.FOLIO = invoice.folio;
        charge.TIPO_PAGO = -1;
        charge.FECHA = invoice.date;
        charge.IMPORTE = invoice.amount;
        charge.TIPO_MOV = 1;
        charge.FAC_ALM = invoice.warehouse;
        ReceivableRows::insertPago(q, charge);

        CarteraRow receivable;
        receivable.CIA = cia_;
        receivable.TIPO_DOC = INVOICE;
        receivable.SERIE = MANUAL_SERIE;
        receivable.FOLIO = invoice.folio;
        receivable.CLIENTE = invoice.customer;
        receivable.TIPO_PAGO = 1;
        // The receivable keeps whole days, so both dates are cut to midnight, while the sale and
        // the charge keep the time given.
        receivable.FECHA = invoice.date.date().startOfDay();
        receivable.FECHA_VCTO = invoice.due.date().startOfDay();
        receivable.ORIGEN = "N";
        receivable.IMPORTE = invoice.amount;
        receivable.FAC_ALM = invoice.warehouse;
        ReceivableRows::insertCartera(q, receivable);
    });
}

ManualDocuments::Document ManualDocuments::documentOf(const TMapString& row)
{
    // A column absent from the row reads as 0 or as empty text. A row without TIPO_DOC therefore
    // has kind 0 and is refused as not being an invoice.
    Document d;
    d.cia = row.value("CIA").toInt();
    d.kind = row.value("TIPO_DOC").toInt();
    d.serie = row.value("SERIE");
    d.folio = row.value("FOLIO").toInt();
    d.warehouse = row.value("FAC_ALM");
    return d;
}

void ManualDocuments::checkCreditNote(const std::optional<Document>& invoice, double amount, int customer) const
{
    if (!invoice || invoice->kind != INVOICE)
        throw AppError(NO_INVOICE);
    auto conn = connect_();
    // Nothing is written here. The held row is released when this transaction ends, so the answer
    // can be out of date by the time the note is applied; applyCreditNote() repeats the check for
    // that reason.
    inTransaction(*conn, true, [&] { requireBalance(*conn, *invoice, amount, customer); });
}

// The quiet counterpart of checkCreditNote(): it answers false where that one raises, and does not
// ask for the row to be held, which suits marking or filtering a list.
bool ManualDocuments::takesCreditNote(TCON_DB& conn, const Document& invoice, double amount)
{
    if (invoice.kind != INVOICE)
        return false;
    const std::optional<double> balance = invoiceBalance(conn, invoice);
    if (!balance)
        return false;
    const CreditNoteRoom room = CreditNoteRoom::of({invoice.cia, INVOICE, invoice.serie, invoice.folio, {}}, conn);
    // The customer is taken from the invoice itself, since no customer is passed in. One with key
    // 1 or lower is turned down because customers() does not list it.
    return room.customer > GENERAL_PUBLIC && covers(*balance, amount) && room.takes(amount);
}

int ManualDocuments::applyCreditNote(const Document& invoice, double amount, int customer,
                                     const QString& pointOfSale) const
{
    if (invoice.kind != INVOICE)
        throw AppError(NO_INVOICE);
    auto conn = connect_();
    return inTransaction(*conn, true, [&] {
        // The counter moves outside the transaction, so a refusal further down rolls back the note
        // but not the number, leaving a gap in the sequence.
        const int number = creditNoteCounter(*conn, 1);
        const QDateTime now = TUTILS_DB::SERVER_DATETIME(*conn);
        // Must come before the writes: it holds the receivable's row until the commit, so the
        // balance just read is still true when PAGADO is raised below.
        requireBalance(*conn, invoice, amount, customer);

        PagoRow payment;
        payment.CIA = invoice.cia;
        payment.TIPO_DOC = INVOICE;
        payment.SERIE = invoice.serie;
        payment.FOLIO = invoice.folio;
        payment.TIPO_PAGO = CREDIT_NOTE_PAYMENT;
        payment.FECHA = now;
        // This text is the link between the payment and its note number, and the same text goes to
        // the tickets through VREF.
        payment.REFERENCIA = "NOTA CREDITO " + QString::number(number);
        payment.PUNTO_VENTA = pointOfSale;
        payment.IMPORTE = amount;
        payment.TIPO_MOV = 2;
        payment.N_CORTE = 0;
        payment.FAC_ALM = invoice.warehouse;
        db::Query q;
        conn->SET_PROPERTIES(q);
        ReceivableRows::insertPago(q, payment);

        // Added to the stored value, not set from one read earlier. With a total of 1000 and 300
        // paid, a note of 200 makes PAGADO 500 and the next balance 500.
        q.setSQL("UPDATE CARTERA SET PAGADO=PAGADO+:VTOTAL WHERE CIA=:VCIA AND TIPO_DOC=1 AND SERIE=:VSERIE "
                 "AND FOLIO=:VFOLIO");
        q.bind("VTOTAL", amount).bind("VCIA", invoice.cia).bind("VSERIE", invoice.serie);
        q.bind("VFOLIO", invoice.folio);
        q.exec();

        TPAGOS note;
        note.VCIA = invoice.cia;
        note.VTD_OR = INVOICE;
        note.VSERIE_OR = invoice.serie;
        note.VFOLIO_OR = invoice.folio;
        note.VALMACEN = invoice.warehouse;
        note.VTIPO_PAGO = CREDIT_NOTE_PAYMENT;
        note.VFECHA_PAGO = now;
        note.VREF = payment.REFERENCIA.toString();
        note.VPV = pointOfSale;
        note.VMONTO_ABONO = amount;
        // Passes the note on to the tickets behind the invoice on the same connection, so a
        // failure there also undoes the payment and the raised PAGADO.
        TCTAXCOB::apply_notaCredito_to_ticketsOrigen(note, *conn);
        return number;
    });
}
