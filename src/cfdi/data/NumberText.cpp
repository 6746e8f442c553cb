#include "cfdi/data/NumberText.h"
#include "core/base/FormatFloat.h"
#include "core/base/SystemFormat.h"
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace numbertext {

namespace {

constexpr int kShortText = 32;

// Copies a plain decimal ("-12.5", "0.25", "7"; no sign "+", no leading zero before a digit,
// no exponent) of at most kShortText characters into out; false for any other text, which
// the general parser reads.
bool plainDecimal(const QString& text, char* out)
{
    const qsizetype size = text.size();
    if (size == 0 || size > kShortText)
        return false;
    qsizetype i = 0;
    const auto isDigit = [&](qsizetype at) { return at < size && text.at(at) >= u'0' && text.at(at) <= u'9'; };
    if (text.at(0) == u'-')
        ++i;
    if (!isDigit(i) || (text.at(i) == u'0' && isDigit(i + 1)))
        return false;
    while (isDigit(i))
        ++i;
    if (i < size) {
        if (text.at(i) != u'.' || !isDigit(i + 1))
            return false;
        for (++i; isDigit(i);)
            ++i;
        if (i < size)
            return false;
    }
    for (qsizetype k = 0; k < size; ++k)
        out[k] = static_cast<char>(text.at(k).unicode());
    return true;
}

}  // namespace

std::optional<double> parse(const QString& text)
{
    char plain[kShortText];
    double value = 0;
    // Both readers give the double nearest to a plain decimal.
    if (plainDecimal(text, plain) && std::from_chars(plain, plain + text.size(), value).ec == std::errc())
        return value;
    return sysfmt::toFloat(text);
}

// formatFloat's steps for this mask, on characters: the 18 significant digits of printf's
// "%.17e", rounded half away from zero at the last decimal. Values too large or too small for
// the buffer go to formatFloat itself.
QString fixed(double value, int decimals)
{
    constexpr int kSignificant = 18;
    constexpr int kRange = 32;
    char sci[40];
    int exp = 0;  // the digits are 0.ddd x 10^exp
    bool plain = std::isfinite(value) && decimals >= 0 && decimals <= kRange;
    if (plain) {
        const auto written =
            std::to_chars(sci, sci + sizeof sci - 1, std::fabs(value), std::chars_format::scientific, kSignificant - 1);
        plain = written.ec == std::errc();
        if (plain) {
            *written.ptr = '\0';
            exp = std::atoi(sci + kSignificant + 2) + 1;
            plain = exp >= -kRange && exp <= kRange;
        }
    }
    if (!plain)
        return formatFloat(decimals > 0 ? "##########0." + QString(decimals, u'0') : QStringLiteral("##########0"),
                           value);

    char digits[4 * kRange + kSignificant];
    int count = kSignificant;
    digits[0] = sci[0];
    std::memcpy(digits + 1, sci + 2, kSignificant - 1);
    const int keep = exp + decimals;
    if (keep < 0) {
        count = 0;
    } else if (keep < count) {
        const bool up = digits[keep] >= '5';
        count = keep;
        if (up) {
            int i = keep - 1;
            while (i >= 0 && digits[i] == '9')
                digits[i--] = '0';
            if (i >= 0) {
                ++digits[i];
            } else {
                std::memmove(digits + 1, digits, count);
                digits[0] = '1';
                ++count;
                ++exp;
            }
        }
    }
    if (exp < 0) {
        std::memmove(digits - exp, digits, count);
        std::memset(digits, '0', -exp);
        count -= exp;
        exp = 0;
    }
    while (count < exp + decimals)
        digits[count++] = '0';

    int first = 0;  // integer digits without leading zeros
    while (first < exp && digits[first] == '0')
        ++first;
    const char* decimalDigits = digits + exp;
    const bool zero =
        first == exp && std::all_of(decimalDigits, decimalDigits + decimals, [](char c) { return c == '0'; });
    char out[sizeof digits + 3];
    int size = 0;
    if (value < 0 && !zero)
        out[size++] = '-';
    if (first == exp)
        out[size++] = '0';
    for (int i = first; i < exp; ++i)
        out[size++] = digits[i];
    if (decimals > 0) {
        out[size++] = '.';
        std::memcpy(out + size, decimalDigits, decimals);
        size += decimals;
    }
    return QString::fromLatin1(out, size);
}

}  // namespace numbertext
