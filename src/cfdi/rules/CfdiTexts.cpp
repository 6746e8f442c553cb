#include "cfdi/rules/CfdiTexts.h"
#include "core/base/FormatFloat.h"
#include "core/base/Rounding.h"
#include "core/base/SystemFormat.h"
#include <QLocale>

namespace cfditext {

QString money(double value, int decimals)
{
    return formatFloat("############0." + QString(decimals, '0'), roundHalfAwayFromZero(value, decimals));
}

QString shortest(double value) { return QString::number(value, 'f', QLocale::FloatingPointShortest); }

QString rate(double value) { return formatFloat("#######0.000000", roundHalfAwayFromZero(value, 6)); }

QString unitValue(double value) { return formatFloat("##########0.000000", roundHalfAwayFromZero(value, 6)); }

QString whole(double value) { return formatFloat("##############0", roundHalfAwayFromZero(value, 0)); }

double number(const QString& text) { return sysfmt::toFloatOrRaise(text); }

}  // namespace cfditext
