#include "cfdi/rules/CfdiTexts.h"
#include "core/base/Rounding.h"
#include "core/base/SystemFormat.h"
#include <algorithm>
#include <charconv>

namespace {

// A number already rounded to the decimals, written with exactly that many: the text the masks
// "##...0." plus that many "0" give it (no thousands separator, "-" only before a value that is
// not zero).
QString fixed(double rounded, int decimals)
{
    char buf[64];
    const auto end =
        std::to_chars(buf, buf + sizeof buf, rounded == 0 ? 0.0 : rounded, std::chars_format::fixed, decimals).ptr;
    return QString::fromLatin1(buf, end - buf);
}

// Whether the text is a number as the system writes them: an optional sign, digits with an
// optional decimal point, an optional exponent.
bool isNumberText(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    const auto digits = [&] {
        const qsizetype start = i;
        while (i < n && text[i] >= u'0' && text[i] <= u'9')
            ++i;
        return i - start;
    };
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    qsizetype mantissa = digits();
    if (i < n && text[i] == u'.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    return i == n;
}

// The decimals of a plain decimal ("17", "17.50"; no sign, no exponent), or -1 for any other text.
int plainDecimals(QStringView text)
{
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    const qsizetype point = text.indexOf(u'.');
    const QStringView whole = point < 0 ? text : text.left(point);
    const QStringView fraction = point < 0 ? QStringView() : text.mid(point + 1);
    if (whole.isEmpty() || (point >= 0 && fraction.isEmpty()) || !std::all_of(whole.begin(), whole.end(), isDigit)
        || !std::all_of(fraction.begin(), fraction.end(), isDigit))
        return -1;
    return int(fraction.size());
}

}  // namespace

namespace cfditext {

QString money(double value, int decimals) { return fixed(roundHalfAwayFromZero(value, decimals), decimals); }

QString shortest(double value)
{
    char buf[64];
    const auto end = std::to_chars(buf, buf + sizeof buf, value == 0 ? 0.0 : value, std::chars_format::fixed).ptr;
    return QString::fromLatin1(buf, end - buf);
}

QString rate(double value) { return fixed(roundHalfAwayFromZero(value, 6), 6); }

QString unitValue(double value) { return fixed(roundHalfAwayFromZero(value, 6), 6); }

QString whole(double value) { return fixed(roundHalfAwayFromZero(value, 0), 0); }

QString rateText(const QString& text, int decimals)
{
    const QString trimmed = text.trimmed();
    const std::optional<double> value = sysfmt::toFloat(trimmed);
    if (!value)
        return text;
    const int written = plainDecimals(trimmed);
    if (written >= 0 && written <= decimals)
        return trimmed;
    return shortest(roundHalfAwayFromZero(*value, decimals));
}

double number(const QString& text)
{
    if (isNumberText(text)) {
        const QByteArray latin = text.toLatin1();
        double value = 0;
        const auto [end, error] = std::from_chars(latin.constData() + (latin.startsWith('+') ? 1 : 0),
                                                  latin.constData() + latin.size(), value);
        if (error == std::errc() && end == latin.constData() + latin.size())
            return value;
    }
    return sysfmt::toFloatOrRaise(text);
}

}  // namespace cfditext
