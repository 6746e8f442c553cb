/*
 * Checks the cash and vouchers typed in the dialog against the sale's amount and turns them into
 * the run's record and the save's result. The typed texts are kept as they are and read again
 * through readAmount at each use. In accept every check comes before the first write to the
 * record.
 */
#include "sales/rules/CashCollection.h"
#include "core/base/FormatFloat.h"
#include "core/base/TCONVERS_.h"
#include "core/records/TCAMBIO.h"
#include "platform/base/AppError.h"
#include <algorithm>
#include <cmath>

const char* const CashCollection::kVouchersAboveTotal =
    "Error : No puede ser mayor la cantidad en vales que el total a pagar";

namespace {
bool blankOrZero(const QString& text) { return text.trimmed().isEmpty() || text.trimmed() == "0"; }
}  // namespace

double CashCollection::readAmount(const QString& text)
{
    // Money is received, never given back through these boxes: a negative amount counts as none,
    // and so does one no till takes.
    const double value = TCONVERS_::STRTOFLOAT_(text.trimmed());
    // The finite test also turns away NaN and infinity.
    return std::isfinite(value) && value > 0 && value <= kMaxAmount ? value : 0;
}

QString CashCollection::format(double value) { return formatFloat("###,###,###.00", value); }

CollectionResult CashCollection::accept(bool checkReceived, TCAMBIO& record) const
{
    if (checkReceived && blankOrZero(received_) && blankOrZero(vouchers_))
        throw AppError("Error FAVOR DE INGRESAR LA CANTIDAD RECIBIDA DEL CLIENTE ");
    if (vouchersExceedTotal())
        throw AppError(kVouchersAboveTotal);
    // Change is checked only when cash was typed, so vouchers alone may cover part of the amount.
    // For an amount of 100 with 60 in vouchers, cash of 50 gives change of 10, while cash of 30
    // gives -10 and is refused.
    const bool cashGiven = !blankOrZero(received_);
    if (cashGiven && change() < 0)
        throw AppError("ERROR EL CAMBIO ES NEGATIVO");
    const double vouchers = readAmount(vouchers_);
    record.VCAMBIO = cashGiven ? format(change()) : "0";
    record.VRECIBO = TCONVERS_::FLOATTOSTR_(readAmount(cashGiven ? received_ : "0") + vouchers);
    record.VVALES = vouchers_;
    CollectionResult result;
    result.goAhead = true;
    result.vouchers = vouchers;
    result.voucherCommission = commission();
    result.cashPart = std::max(0.0, amount_ - vouchers);
    return result;
}
