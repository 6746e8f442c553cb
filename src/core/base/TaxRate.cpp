#include "core/base/TaxRate.h"
#include "core/base/FormatFloat.h"
#include "core/base/Rounding.h"
#include "core/base/SystemFormat.h"

namespace taxrate {

double fractionOfPercent(double percent) { return percent / 100; }

double fractionOfPercent(const QString& percent)
{
    return fractionOfPercent(sysfmt::toFloat(percent.trimmed()).value_or(0));
}

QString fractionText(double fraction)
{
    return formatFloat("##########0.000000", roundHalfAwayFromZero(fraction, 6));
}

QString fractionTextOfPercent(double percent) { return fractionText(fractionOfPercent(percent)); }

QString storedFractionText(const QString& fraction) { return fractionText(sysfmt::toFloatOrRaise(fraction.trimmed())); }

double fractionOfVatSetting(const QString& setting)
{
    const double rate = sysfmt::toFloat(setting.trimmed()).value_or(0);
    return rate < 1 ? rate : fractionOfPercent(rate);
}

}  // namespace taxrate
