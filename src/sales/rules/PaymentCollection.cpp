/*
 * Keeps the payment lines of a sale against its debt and works out what is owed and the change.
 * What a line really pays depends on the amounts before it, so removing a line or changing the
 * commission recomputes IMPORTE_REAL for the whole list in order. accept then copies the lines and
 * totals into the caller's record.
 */
#include "sales/rules/PaymentCollection.h"
#include "core/base/Rounding.h"
#include "platform/base/AppError.h"
#include <QSet>
#include <cmath>

namespace {
// Amounts are compared in cents, so that sums of typed amounts meet the debt exactly.
double cents(double value) { return roundHalfAwayFromZero(value, 2); }
}  // namespace

// Works from debtOr_, which must be set beforehand. A rate of 0.03 on 99.99 gives a commission of
// 3.0 and a debt of 103.0, since the sum 102.99 is itself rounded to one decimal.
void PaymentCollection::applyCommissionRate(double rate)
{
    if (rate <= 0) {
        debt_ = debtOr_;
        commission_ = 0;
        reapply();
        return;
    }
    commission_ = roundBankers(rate * debtOr_, 1);
    debt_ = roundBankers(commission_ + debtOr_, 1);
    reapply();
}

void PaymentCollection::add(qint16 typeId, const QString& typeText, double amount)
{
    // Tested first because comparisons with NaN are false, so the checks below would let it
    // through.
    if (!std::isfinite(amount))
        throw AppError(kNotAnAmount);
    const double given = paid();
    // This stands before the check for a paid debt, so a further card payment raises while further
    // cash is silently ignored.
    if (cents(given + amount) > cents(debt_) && typeId != kCash)
        throw AppError("Error NO SE PUEDE REBASAR EL IMPORTE CON OTRO TIPO DE PAGO...");
    if (amount <= 0 || cents(given) >= cents(debt_))
        return;
    TDATA_PAGO line;
    line.ID_PAGO = typeId;
    line.DESC_PAGO = typeText;
    line.importe = amount;
    line.IMPORTE_REAL = applied(given, amount);
    lines_.append(line);
}

double PaymentCollection::applied(double given, double amount) const
{
    if (cents(given) >= cents(debt_))
        return 0;
    // With a debt of 100 and 80 already given, 50 in cash applies 20; the other 30 is change.
    return cents(given + amount) > cents(debt_) ? cents(debt_ - given) : amount;
}

void PaymentCollection::reapply()
{
    double given = 0;
    for (TDATA_PAGO& line : lines_) {
        line.IMPORTE_REAL = applied(given, line.importe);
        // Adds the full amount given, not the applied part, as paid() does; once the debt is
        // covered, later lines apply 0.
        given += line.importe;
    }
}

void PaymentCollection::remove(int index)
{
    if (index < 0 || index >= lines_.size())
        return;
    lines_.removeAt(index);
    reapply();
}

double PaymentCollection::paid() const
{
    double sum = 0;
    for (const TDATA_PAGO& line : lines_)
        sum += line.importe;
    return sum;
}

double PaymentCollection::owed() const { return cents(paid()) >= cents(debt_) ? 0 : cents(debt_ - paid()); }

double PaymentCollection::change(double typed) const
{
    const double excess = cents(paid() + typed - debt_);
    return excess > 0 ? excess : 0;
}

bool PaymentCollection::canAccept() const { return credit() || cents(paid()) >= cents(debt_); }

CollectionResult PaymentCollection::accept(TCAMBIO& record) const
{
    QSet<qint16> types;
    for (const TDATA_PAGO& line : lines_) {
        if (types.contains(line.ID_PAGO))
            throw AppError("Validacion no puede haber dos o mas tipos de la misma forma de pago");
        types.insert(line.ID_PAGO);
    }
    record.DATA_PAGOS.clear();
    record.R_RECIBO = 0;
    record.R_CAMBIO = 0;
    if (!canAccept())
        throw AppError("NO ESTA COMPLETO EL PAGO, VERIFICAR ");
    record.DATA_PAGOS = lines_;
    // A credit sale may be accepted with less than the debt paid; the change is then 0, not
    // negative.
    record.R_CAMBIO = change();
    record.R_RECIBO = paid();
    CollectionResult result;
    result.goAhead = true;
    result.cardCommission = commission_ > 0 ? commission_ : 0;
    return result;
}
