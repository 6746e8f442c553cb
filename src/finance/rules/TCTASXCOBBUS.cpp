/*
 * Applies one line of a payment batch to its receivable and works out how much a line may pay.
 * applyPagoYUpdateStatus opens the transaction, claims the line and hands it to applyPay, which
 * locks the receivable, checks the amount, raises what is paid, spreads an invoice's payment over
 * its tickets and writes the PAGOS row. The lock has to come first, because the balance check and
 * the payment's instant rely on nobody else changing the document meanwhile. validarPago gives the
 * editor its limits beforehand, but applyPay checks the amount again under the lock.
 */
#include "finance/rules/TCTASXCOBBUS.h"
#include "core/base/Rounding.h"
#include "core/base/TCON_DB.h"
#include "core/base/TUTILS_DB.h"
#include "finance/data/ReceivableRows.h"
#include "finance/data/TPREPAGODAO.h"
#include "finance/rules/TCTAXCOB.h"
#include "platform/base/AppError.h"
#include "platform/db/DbError.h"
#include "platform/db/EngineErrors.h"
#include "platform/db/Query.h"

namespace {

constexpr int CIA = 1;
// The TIPO_MOV of a payment, as opposed to a charge.
constexpr int PAYMENT = 2;
// Counts the first run too: a line is tried five times at most.
constexpr int ATTEMPTS = 5;

// Amounts are compared in cents, so that the tiny remainders of binary fractions do not refuse a
// payment of the exact balance.
double cents(double value) { return roundHalfAwayFromZero(value, 2); }

// The document's balance, its receivable row locked until the transaction ends: another
// workstation paying it waits, then finds the balance this one leaves.
double lockedBalance(const TPAGOS& p, TCON_DB& conn)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    // WITH LOCK is Firebird's explicit row lock, which lasts as long as the transaction; this
    // therefore has to run inside the one applyPagoYUpdateStatus opens.
    q.setSQL("SELECT IMPORTE-PAGADO AS SALDO FROM CARTERA WHERE CIA=:VCIA AND TIPO_DOC=:VTD AND SERIE=:VSERIE "
             "AND FOLIO=:VFOLIO AND STATUS<>5 WITH LOCK");
    q.bind("VCIA", CIA).bind("VTD", p.VTD_OR).bind("VSERIE", p.VSERIE_OR.trimmed()).bind("VFOLIO", p.VFOLIO_OR);
    q.open();
    // A missing or cancelled document counts as owing 0, so any payment of a cent or more is then
    // refused as greater than the balance.
    return q.eof() ? 0 : q.field("SALDO").asDouble();
}

// The server's instant, after every payment already recorded on the document: two payments of
// one document never share their FECHA, which a payment CFDI links them by.
QDateTime paymentInstant(const TPAGOS& p, TCON_DB& conn)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    // RDB$DATABASE holds a single row, so the query returns one even when the document has no
    // payment yet; ULTIMO is then null.
    q.setSQL("SELECT CURRENT_TIMESTAMP AS AHORA,(SELECT MAX(FECHA) FROM PAGOS WHERE CIA=:VCIA AND TIPO_DOC=:VTD "
             "AND SERIE=:VSERIE AND FOLIO=:VFOLIO) AS ULTIMO FROM RDB$DATABASE");
    q.bind("VCIA", CIA).bind("VTD", p.VTD_OR).bind("VSERIE", p.VSERIE_OR.trimmed()).bind("VFOLIO", p.VFOLIO_OR);
    q.open();
    const QDateTime now = q.field("AHORA").value().toDateTime();
    const QVariant last = q.field("ULTIMO").value();
    // With a last payment at 10:00:00.500 and a server time of 10:00:00.200, or of the same .500,
    // this one gets 10:00:00.501.
    if (!last.isNull() && last.toDateTime() >= now)
        return last.toDateTime().addMSecs(1);
    return now;
}

}  // namespace

// Does no commit or rollback of its own. Each refusal is thrown, so that the transaction around it
// also undoes the claim of the line.
void TCTASXCOBBUS::applyPay(const TPAGOS& VPAGOS, TCON_DB& VCONN)
{
    const double balance = lockedBalance(VPAGOS, VCONN);
    // Invoiced since the line was made: its money goes through the invoice, which would owe more than its tickets.
    if (const auto invoice =
            TCTAXCOB::invoiceOfTicket(CIA, VPAGOS.VTD_OR, VPAGOS.VFOLIO_OR, VPAGOS.VSERIE_OR.trimmed(), VCONN))
        throw AppError("Error: TICKET " + VPAGOS.VSERIE_OR.trimmed() + "-" + QString::number(VPAGOS.VFOLIO_OR)
                       + " FACTURADO EN LA FACTURA " + invoice->name() + ", ABONE A SU FACTURA");
    if (cents(VPAGOS.VMONTO_ABONO) > cents(balance))
        throw AppError("Error Monto abono, mayor al saldo ...");
    // Works on a copy, because apply_pagoCartera takes the company from the payment itself.
    TPAGOS pago = VPAGOS;
    pago.VCIA = CIA;
    TCTAXCOB::apply_pagoCartera(pago.VTD_OR, pago, VCONN);
    // Read while the receivable is still locked. The same instant goes on the invoice's row and on
    // the rows of its tickets.
    const QDateTime instant = paymentInstant(pago, VCONN);
    const bool ofTickets =
        TCTAXCOB::isInvoiceOfTickets(CIA, pago.VTD_OR, pago.VFOLIO_OR, pago.VSERIE_OR.trimmed(), VCONN);
    if (ofTickets)
        TCTAXCOB::appply_pagoFactura_to_ticketsOrigen(
            CIA, pago.VTD_OR, pago.VFOLIO_OR, pago.VSERIE_OR.trimmed(), VCONN, pago.VMONTO_ABONO, pago.VTIPO_PAGO,
            pago.VID_BANCO, pago.VNO_CHEQUE, pago.VREF, pago.VPV, pago.VALMACEN, instant, pago.VFECHA_PAGO.date());
    PagoRow row;
    row.CIA = CIA;
    row.TIPO_DOC = pago.VTD_OR;
    row.SERIE = pago.VSERIE_OR.trimmed();
    row.FOLIO = pago.VFOLIO_OR;
    row.FAC_ALM = pago.VALMACEN;
    row.TIPO_PAGO = pago.VTIPO_PAGO;
    row.ID_BANCO = pago.VID_BANCO;
    row.FECHA = instant;
    row.FECHA_COB = pago.VFECHA_PAGO.date();
    row.NO_CHEQUE = pago.VNO_CHEQUE;
    row.REFERENCIA = pago.VREF;
    row.IMPORTE = pago.VMONTO_ABONO;
    row.TIPO_MOV = PAYMENT;
    row.PUNTO_VENTA = pago.VPV;
    if (ofTickets)
        row.N_CORTE = -1;  // the tickets carry the money into the cash cut
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    ReceivableRows::insertPago(q, row);
}

QStringList TCTASXCOBBUS::applyPagoYUpdateStatus(const QString& pv, int idUser, const QDateTime& idFecha, int vctrl,
                                                 int vstatus, const TPAGOS& VPAGOS, TCON_DB& VCONN)
{
    // Leaves by one of the returns: success, an error that is no conflict, or a conflict on the
    // fifth run. Conflicts on runs one to four start over with a new transaction.
    for (int attempt = 1;; ++attempt) {
        try {
            // Claim and payment share the transaction: if the payment fails, the line goes back to
            // waiting. When the claim is not won nothing is applied, and the result is still the
            // empty list.
            inTransaction(VCONN, false, [&] {
                // Claimed first: a line another processing of the batch holds or applied is left alone.
                if (TPREPAGODAO::claimStatus(pv, idUser, idFecha, vctrl, TPREPAGOBEAN::WAITING, vstatus, VCONN))
                    applyPay(VPAGOS, VCONN);
            });
            return {};
        } catch (const std::exception& e) {
            if (!db::isConflict(e) || attempt == ATTEMPTS)
                return {"ERROR", "Error al aplicar el pago a la nota:" + QString::number(VPAGOS.VFOLIO_OR) + ":"
                                     + db::toldAndLogged(e, "TCTASXCOBBUS")};
        }
    }
}

// The commit also takes in other work pending in the connection's transaction, so do not call this
// in the middle of a unit that must be undone whole.
void TCTASXCOBBUS::updateStatusPrepago(const QString& pv, int idUser, const QDateTime& idFecha, int vctrl, int status,
                                       TCON_DB& vconn)
{
    TPREPAGODAO::updatStatusPago(pv, idUser, idFecha, vctrl, status, vconn);
    TCON_DB::COMMIT(&vconn, false);
}

// Issues no commit itself, unlike updateStatusPrepago.
void TCTASXCOBBUS::updatePregadoDet(const TPREPAGOBEAN& prePagoBean, TCON_DB& conDB)
{
    TPREPAGODAO::updateDataPrePago(prePagoBean, conDB);
}

void TCTASXCOBBUS::validarPago(const QString& pv, int idUser, const QDateTime& idFecha, int vctrl, int VFOL_, int VTD_,
                               const QString& VSERIE_, TCON_DB& VCONN_, double& vcargo, double& vabono, double& vsaldo,
                               double& vxpagar)
{
    TCTAXCOB(VCONN_, CIA).GET_SALDO_VTA(CIA, VTD_, VFOL_, VSERIE_, vcargo, vabono, vsaldo);
    const double pending = TPREPAGODAO::getPagosInPrepago(pv, idUser, idFecha, vctrl, VFOL_, VTD_, VSERIE_, VCONN_);
    // With a balance of 500 and 200 on other waiting lines, this one may pay 300. The minimum
    // matters when the pending sum is negative: -50 would otherwise allow 550. The result falls
    // below zero when the other lines already exceed the balance.
    vxpagar = std::min(vsaldo - pending, vsaldo);
}
