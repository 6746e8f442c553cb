#pragma once
#include "cfdi/records/tcomplemento_pago.h"
#include <QList>
#include <QString>

// What the SAT refuses of the payments of a payment document (its Pagos 2.0 or 1.0 complement),
// read from the texts as the complement writes them: TipoCambioDR holds the paid document's
// EquivalenciaDR (Pagos 2.0) or TipoCambioDR (Pagos 1.0), units of its currency for one of the
// payment's. Each check gives the "Error: ..." that names what is missing or wrong, or an empty
// text when the SAT takes it.
namespace paymentrefusal {

// The first refusal of: a payment document without payments, or a payment without the documents it
// pays (the schema requires a Pago and, in Pagos 2.0, its DoctoRelacionado); a figure missing
// (missingFigure); a payment whose Monto is not above 0 (CRP20218; Pagos 1.0 CRP207); a paid
// document in another currency than its payment's without a rate above 0 (EquivalenciaDR CRP20237,
// TipoCambioDR CRP218); a paid document whose ImpPagado is not above 0 (CRP20241, CRP223) or is
// above its ImpSaldoAnt, whose ImpSaldoInsoluto is below 0, or is not, at the decimals written, its
// ImpSaldoAnt less its ImpPagado (CRP20244, CRP226); a payment whose Monto is below what its
// documents were paid, in its currency. In one currency the SAT compares the sum of ImpPagado as
// written (CRP20217); across currencies it takes a Monto down to the sum of each ImpPagado's lower
// limit, which allows for the rounding of ImpPagado and of the rate to their written decimals, cut
// to the Monto's decimals (CRP20276). Each refusal names the payment (by its number) or the
// document (by its series and folio, else its UUID) it is about. version is the CFDI's: "4.0"
// carries Pagos 2.0, "3.3" Pagos 1.0.
QString refusal(const QList<tcomplemento_pago>& pagos, const QString& version);
// The first payment without its Monto, or paid document without a figure its version requires:
// in Pagos 2.0 its ImpSaldoAnt, ImpPagado and ImpSaldoInsoluto; in Pagos 1.0 its MetodoDePagoDR
// (the schema requires it: the method the document was issued with), its ImpSaldoAnt and
// ImpSaldoInsoluto when it is paid in parts or deferred (MetodoDePagoDR "PPD"), its ImpPagado when
// the payment pays several documents or it has its TipoCambioDR. Empty when none is missing.
QString missingFigure(const QList<tcomplemento_pago>& pagos, const QString& version);
// Raises the refusal, when there is one.
void refuse(const QList<tcomplemento_pago>& pagos, const QString& version);

}  // namespace paymentrefusal
