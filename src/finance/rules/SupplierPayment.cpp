/*
 * Feeds the supplier payment screen its lists, turns typed amount and rate into checked numbers,
 * and saves the payment. rateFor marks a rate that was not stored, and record later uses that mark
 * to store it along with the payment. save checks the values, then lets SupplierMovements::save
 * run record, possibly more than once, so record works only from the payment given and changes no
 * member. The last paid invoice is remembered after the commit.
 */
#include "finance/rules/SupplierPayment.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TUTILS_DB.h"
#include "core/data/TCATALOGOSDAO.h"
#include "finance/data/TCOMPRA_DAO.h"
#include "finance/data/TCTAXPAG.h"
#include "finance/rules/TCTAXCOB.h"

namespace {

const QString OVERPAYMENT = "EL ABONO ES MAYOR AL SALDO DE LA FACTURA FAVOR DE VERIFICARLO";
constexpr double TOLERANCE = 0.01;
// The stored invoice counts as paid below this balance.
constexpr double PAID_BELOW = 0.10;
constexpr int INVOICE = 1;
constexpr int PAYMENT = 2;
constexpr int CANCELLED = 5;

TListMapString rows(TCON_DB& conn, const QString& sql)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL(sql);
    q.open();
    return TIBQ_CONV::IBQTOLIST(q);
}

}  // namespace

SupplierPayment::SupplierPayment(SupplierMovements::Connect connect, int cia) : connect_(std::move(connect)), cia_(cia)
{
}

TLIST_DATOS_CVE SupplierPayment::suppliers(TCON_DB& conn)
{
    return TCATALOGOSDAO(conn).GET_CATALOGO("CVE_PROV", "NOMBRE", "PROVEEDOR", "NOMBRE");
}

TListMapString SupplierPayment::banks(TCON_DB& conn) { return rows(conn, "select * from BANCOS"); }

TListMapString SupplierPayment::paymentTypes(TCON_DB& conn)
{
    return rows(conn, "SELECT * FROM TIPO_PAGOS_PROV WHERE ID_TIPO_PAGO < 20 ORDER BY ID_TIPO_PAGO");
}

TListMapString SupplierPayment::invoices(TCON_DB& conn, const QString& prov)
{
    TCTAXPAG dao(conn);
    return TIBQ_CONV::IBQTOLIST(dao.FIND_FACS(prov));
}

TListMapString SupplierPayment::movements(TCON_DB& conn, const QString& folio, const QString& prov)
{
    TCTAXPAG dao(conn);
    db::Query q;
    dao.GET_PAGOS(q, folio, prov);
    return TIBQ_CONV::IBQTOLIST(q);
}

QColor SupplierPayment::rowColour(int dias)
{
    // Three bands: -3 and lower, -2 to 0, and 1 upward.
    if (dias < -2)
        return QColor(224, 241, 239);
    if (dias <= 0)
        return QColor(244, 253, 227);
    return QColor(250, 134, 105);
}

SupplierPayment::Rate SupplierPayment::rateFor(TCON_DB& conn, int currency, const QDate& day, const QString& typed)
{
    if (currency == 0)
        return {};
    // GET_TC answers -1 when the day has no rate for the currency; only then does the typed text
    // count. Text that is not a number becomes 0, which save refuses for a foreign currency.
    const double stored = TCTAXPAG(conn).GET_TC(day, currency);
    if (stored != -1)
        return {stored, false};
    return {sysfmt::toFloat(typed.trimmed()).value_or(0), true};
}

double SupplierPayment::readAmount(const QString& text, double balance)
{
    if (text.trimmed().isEmpty())
        throw AppError("ERROR EL IMPORTE NO EXISTE");
    const double amount = sysfmt::toFloatOrRaise(text.trimmed());
    TCTAXCOB::requireAmount(amount);
    // The tolerance absorbs rounding: against a balance of 100.00, 100.005 passes and 100.02 is
    // refused.
    if (balance - amount < -TOLERANCE)
        throw AppError(OVERPAYMENT);
    return amount;
}

double SupplierPayment::readRate(const QString& text, int currency)
{
    // The text is converted before the currency is looked at, so an unreadable rate raises even
    // for currency 0, whose result is 1 whatever was typed.
    const double rate = sysfmt::toFloatOrRaise(text.trimmed());
    if (currency > 0 && rate <= 1)
        throw AppError("Error: Tipo cambio ");
    return currency > 0 ? rate : 1;
}

void SupplierPayment::record(TCON_DB& conn, const Payment& p) const
{
    TCTAXPAG dao(conn);
    // The invoice is read again inside the transaction because it may have changed since it was
    // listed. The refusals use Refusal so that their text reaches the user without the
    // unexpected-error prefix.
    dao.FIND_FAC(dao.IBQ, p.prov, p.folio);
    if (dao.IBQ.eof())
        throw SupplierMovements::Refusal("Error NO EXISTE FACTURA FAVOR DE VERIFICAR ... " + p.folio);
    if (dao.IBQ.field("STATUS").asInt() == CANCELLED)
        throw SupplierMovements::Refusal("Error FACTURA CANCELADA ");
    // With 1000.00 invoiced and 999.95 paid, the remaining 0.05 counts as paid and takes no
    // further payment.
    if (dao.IBQ.field("IMPORTE").asDouble() - dao.IBQ.field("PAGADO").asDouble() < PAID_BELOW)
        throw SupplierMovements::Refusal("Error FACTURA YA PAGADA ");
    dao.IBQ.close();

    const double rate = p.currency > 0 ? p.rate.value : 1;
    TCOMPRA_DAO::INS_PAGO_PROV(cia_, INVOICE, p.folio, p.paymentType, p.bank.isNull() ? 0 : p.bank.toInt(),
                               TUTILS_DB::SERVER_DATETIME(conn), p.date, p.cheque, p.amount, rate, PAYMENT, 0, p.prov,
                               p.reference, conn);
    // The sum is raised first and checked afterwards. If 100 is owed and two workstations pay 80
    // each, the later one finds 20 - 80 = -60 and is refused, and its payment row is rolled back.
    SupplierMovements::addPaid(conn, cia_, p.prov, p.folio, p.amount);
    // The payable's row is ours until the commit: what it holds now includes every payment
    // another workstation committed since the list was read.
    if (SupplierMovements::storedBalance(conn, cia_, p.prov, p.folio) < -TOLERANCE)
        throw SupplierMovements::Refusal(OVERPAYMENT);
    // A rate found in the table is never rewritten, and a refused payment leaves no new rate
    // behind, since this runs last in the same transaction.
    if (p.currency > 0 && p.rate.unstored)
        dao.SET_TC(p.date, p.currency, rate);
}

void SupplierPayment::save(const Payment& payment)
{
    TCTAXCOB::requireAmount(payment.amount);
    if (payment.currency > 0 && payment.rate.value <= 1)
        throw AppError("Error: Tipo cambio ");
    // Cleared before the attempt so that a failed save leaves the folio empty instead of naming
    // the previous invoice. The supplier keeps its earlier value then, so the folio is the one to
    // test.
    lastFolio_.clear();
    SupplierMovements::save(connect_, [&](TCON_DB& conn) { record(conn, payment); });
    lastFolio_ = payment.folio;
    lastProv_ = payment.prov;
}
