/*
 * Formats a number through a display mask in three stages: parseMask splits the mask into prefix,
 * suffix and digit counts, roundedDigits produces decimal digits as text, and formatFloat pads,
 * groups and trims them. Rounding works on the text, so no binary multiplication shifts a tie.
 */
#include "core/base/FormatFloat.h"
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace {

bool isMaskChar(QChar c) { return c == u'#' || c == u'0' || c == u'.' || c == u','; }

struct Mask {
    QString prefix, suffix;
    int minIntDigits = 0;  // placeholders from the first integer "0" to the point
    int decimals = 0;      // placeholders after the point
    int minDecimals = 0;   // up to the last "0" after the point
    bool thousands = false;
};

Mask parseMask(const QString& text)
{
    qsizetype first = 0, last = text.size() - 1;
    while (first < text.size() && !isMaskChar(text.at(first)))
        ++first;
    while (last >= first && !isMaskChar(text.at(last)))
        --last;
    Mask m;
    m.prefix = text.left(first);
    m.suffix = text.mid(last + 1);
    const QString core = text.mid(first, last - first + 1);
    for (QChar c : core)
        if (!isMaskChar(c))
            throw std::invalid_argument("formatFloat: unsupported mask " + text.toStdString());
    // One comma anywhere in the core turns on grouping by threes; its position does not matter.
    m.thousands = core.contains(u',');
    const qsizetype point = core.indexOf(u'.');
    const QString intPart = point < 0 ? core : core.left(point);
    const qsizetype firstZero = intPart.indexOf(u'0');
    // Commas are not counted: "###,##0" gives 1 and "0,000" gives 4.
    if (firstZero >= 0)
        for (QChar c : intPart.mid(firstZero))
            m.minIntDigits += c == u'0' || c == u'#';
    if (point >= 0)
        for (QChar c : core.mid(point + 1)) {
            if (c == u'0' || c == u'#')
                ++m.decimals;
            // Ends as the position of the last "0": ".0#" gives 2 decimals, of which 1 is always
            // shown.
            if (c == u'0')
                m.minDecimals = m.decimals;
        }
    return m;
}

// |value| rounded half away from zero to `decimals` places, as integer and decimal digits.
void roundedDigits(double value, int decimals, QString& intDigits, QString& decDigits)
{
    char buf[40];
    // 18 significant digits: one before the point and 17 after it. The "e" is at index 19, so the
    // exponent with its sign starts at 20.
    std::snprintf(buf, sizeof buf, "%.17e", std::fabs(value));  // d.ddddddddddddddddde+XX
    QString digits = QString::fromLatin1(buf, 1) + QString::fromLatin1(buf + 2, 17);
    int exp = std::atoi(buf + 20) + 1;  // digits = 0.ddd x 10^exp
    // Number of leading digits that survive: 9.996 to 2 decimals has exp 1 and keeps 3. Below
    // zero, the value is too small to reach even the rounding digit.
    const int keep = exp + decimals;
    if (keep < 0) {
        digits.clear();
    } else if (keep < digits.size()) {
        const bool up = digits.at(keep) >= u'5';
        digits.truncate(keep);
        if (up) {
            int i = keep - 1;
            while (i >= 0 && digits.at(i) == u'9')
                digits[i--] = u'0';
            if (i >= 0) {
                digits[i] = QChar(digits.at(i).unicode() + 1);
            } else {
                // The carry ran past the first digit: 9.996 leaves "999", which turns to "000" and
                // then "1000" with exp 2, that is 10.00.
                digits.prepend(u'1');
                ++exp;
            }
        }
    }
    if (exp < 0) {
        // Restores the zeros between the point and the first digit, as in 0.05, where exp is -1.
        digits = QString(-exp, u'0') + digits;
        exp = 0;
    }
    digits = digits.leftJustified(exp + decimals, u'0');
    intDigits = digits.left(exp);
    decDigits = digits.mid(exp, decimals);
    // A value below 1 ends with an empty integer part; the zero test in formatFloat relies on
    // this, and the mask alone decides whether a 0 is shown.
    while (intDigits.startsWith(u'0'))
        intDigits.remove(0, 1);
}

}  // namespace

QString formatFloat(const QString& mask, double value)
{
    // Answered before the mask is parsed, so an unsupported mask does not throw here.
    if (!std::isfinite(value))
        return std::isnan(value) ? QStringLiteral("NAN") : value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    const Mask m = parseMask(mask);
    QString intDigits, decDigits;
    roundedDigits(value, m.decimals, intDigits, decDigits);
    const bool zero = intDigits.isEmpty() && decDigits.count(u'0') == decDigits.size();

    intDigits = intDigits.rightJustified(m.minIntDigits, u'0');
    // Inserts from the right so earlier positions stay valid: 1234567 gets commas at 4 and then 1,
    // giving 1,234,567.
    if (m.thousands)
        for (qsizetype i = intDigits.size() - 3; i > 0; i -= 3)
            intDigits.insert(i, u',');
    while (decDigits.size() > m.minDecimals && decDigits.endsWith(u'0'))
        decDigits.chop(1);

    QString out;
    // The sign goes before the prefix, as in "-$5.00", and -0.001 with two decimals shows no sign.
    if (value < 0 && !zero)
        out += u'-';
    out += m.prefix + intDigits;
    if (!decDigits.isEmpty())
        out += u'.' + decDigits;
    return out + m.suffix;
}
