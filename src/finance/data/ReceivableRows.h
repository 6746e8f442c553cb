#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

class TPAGOS;
namespace db {
class Query;
}

// The receivable rows every writer of a document stores: its charge and payment movements
// (PAGOS) and its receivable (CARTERA). The sales data access and the data module's manual
// documents share these statements. Rows written without a series carry "A", the series the
// credit notes of manual documents use.

// What a PAGOS row carries (ACARREO).
namespace Carried {
// Money received on the document itself.
constexpr int NOTHING = 0;
// Money another row already counts, carried here for the balance only: no collection of its own.
constexpr int COUNTED = 1;
// The same, of money an invoice received: its tickets hold it once it is cancelled and carry it
// onto their next invoice, whose payment it is, for its payment CFDI to state (StatedPayments).
constexpr int INVOICE_PAYMENT = 2;
}  // namespace Carried

// One PAGOS row: a charge (TIPO_MOV 1) or a payment (TIPO_MOV 2) of a document.
struct PagoRow {
    int CIA = 0;
    int TIPO_DOC = 0;
    QString SERIE = "A";
    int FOLIO = 0;
    QVariant FAC_ALM;
    int TIPO_PAGO = 0;
    int ID_BANCO = 0;
    QDateTime FECHA;
    QDate FECHA_COB;  // invalid: null, but for money received (ReceivedMoney::collectionDate)
    QString NO_CHEQUE;
    QVariant REFERENCIA;
    double IMPORTE = 0;
    int TIPO_MOV = 0;
    QVariant N_CORTE;  // null: no cash cut has counted it yet
    QVariant PUNTO_VENTA;
    double TIPO_CAMBIO = 0;
    // The document that paid it (credit note, payment document, or the cash invoice that settled a
    // ticket); null when none.
    QVariant TD_REL;
    QVariant FOLIO_PAGO;
    QVariant SERIE_FOLIO_PAGOS;
    int ACARREO = Carried::NOTHING;
};

// Which PAGOS rows are money received, the one answer every reader of collections asks (the
// received-payments statement, its total and export, the monthly summary): the payments (TIPO_MOV
// 2) that carry no money another row counts (ACARREO 0). The database's summary (PAGOS_RESUMEN,
// RESUMEN_COBRO_DOC) keeps the same condition.
namespace ReceivedMoney {
// The condition on the PAGOS row of the statement's alias.
QString condition(const QString& alias);
bool isReceived(int tipoMov, int acarreo);
// The collection date a row is stored with: the one its writer gives; money received written
// without one (a cash service sale's payment, a voucher's) was collected the day it was recorded,
// so the statement and its summary find it where the cash cut does. A credit note applied by hand
// is no collection and keeps none, nor does a charge or carried money.
QDate collectionDate(const PagoRow& row);
// A payment row an invoice made from tickets is saved with: what its tickets received, no
// collection of its own and out of every cash cut, which counted it on the tickets; carried as
// given (Carried::COUNTED, or Carried::INVOICE_PAYMENT).
void carriedOntoInvoice(PagoRow& row, int carried = Carried::COUNTED);
}  // namespace ReceivedMoney

// Which PAGOS rows are the payments of a document that a payment CFDI states, the one answer of the
// payment-complement pickers and of the instalments a payment CFDI numbers: money (a payment,
// TIPO_MOV 2, worth a cent, no credit note, TIPO_PAGO 3) received on the document, or received on
// an invoice since cancelled and carried onto the next invoice of its tickets
// (Carried::INVOICE_PAYMENT), so that this one's payment CFDI states it. What tickets received
// before an invoice of theirs is no payment of it, nor are the shares tickets hold of their
// invoice's payments.
namespace StatedPayments {
// The condition on the PAGOS row of the statement's alias.
QString condition(const QString& alias);
// The same of a row read.
bool isStated(int tipoMov, int tipoPago, double importe, int acarreo);
}  // namespace StatedPayments

// One CARTERA row: what the document owes and what was paid of it.
struct CarteraRow {
    int CIA = 0;
    int TIPO_DOC = 0;
    QString SERIE = "A";
    int FOLIO = 0;
    int CLIENTE = 0;
    int HABILI = 1;
    QDateTime FECHA;
    QDateTime FECHA_VCTO;
    double IMPORTE = 0;
    double PAGADO = 0;
    QString ORIGEN;
    int TIPO_PAGO = 0;  // 0 cash, 1 credit
    QVariant FAC_ALM;
    int TIPO_FAC = 0;
};

// Each inserts one row through a query already bound to the caller's database and
// transaction; nothing is committed.
namespace ReceivableRows {
// The movement a payment record stands for, on the document it pays.
PagoRow pagoOf(const TPAGOS& pago);
void insertPago(db::Query& query, const PagoRow& row);
void insertCartera(db::Query& query, const CarteraRow& row);
}  // namespace ReceivableRows
