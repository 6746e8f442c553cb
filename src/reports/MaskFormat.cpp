#include "reports/MaskFormat.h"
#include <QLocale>
#include <cmath>

// Stands in until the system's one mask formatter is available to the printouts: digits
// after the point from the mask, thousands separators when it has a ",", and a leading
// zero only when a "0" stands before the point.
QString formatMask(double value, const QString& mask)
{
    const qsizetype point = mask.indexOf('.');
    const int decimals = point < 0 ? 0 : int(mask.size() - point - 1);
    const QString integerMask = point < 0 ? mask : mask.left(point);
    QLocale c = QLocale::c();
    c.setNumberOptions(integerMask.contains(',') ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
    QString text = c.toString(value, 'f', decimals);
    const bool zeroInteger = std::fabs(value) < 1 && !integerMask.contains('0');
    if (zeroInteger && decimals > 0)
        text.remove(text.indexOf("0."), 1);
    return text;
}
