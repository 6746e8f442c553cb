#include "core/base/SystemFormat.h"
#include "platform/base/AppError.h"
#include <QLocale>
#include <QRegularExpression>

namespace sysfmt {

std::optional<int> toInt(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^[+-]?[0-9]+$"));
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || !re.match(text).hasMatch())
        return std::nullopt;
    return value;
}

std::optional<double> toFloat(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    if (!re.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<QDateTime> toDateTime(const QString& text)
{
    static const QRegularExpression re(
        QStringLiteral("^([0-9]{1,2})/([0-9]{1,2})/([0-9]{4})(?: ([0-9]{1,2}):([0-9]{1,2})(?::([0-9]{1,2}))?)?$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    const QTime time =
        m.capturedLength(4) ? QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt()) : QTime(0, 0);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

QString fromDateTime(const QDateTime& value) { return value.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")); }

std::optional<QDateTime> fixedDateTime(QStringView text)
{
    static constexpr char kPattern[] = "99/99/9999 99:99:99.999";
    if (text.size() != 19 && text.size() != 23)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (kPattern[i] == '9' ? c < u'0' || c > u'9' : c != char16_t(kPattern[i]))
            return std::nullopt;
    }
    const auto number = [&](qsizetype from, qsizetype length) {
        int value = 0;
        for (qsizetype i = from; i < from + length; ++i)
            value = value * 10 + (text[i].unicode() - u'0');
        return value;
    };
    const QDate date(number(6, 4), number(3, 2), number(0, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2), text.size() == 23 ? number(20, 3) : 0);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QDateTime stamp(date, time);
    if (stamp.date() != date || stamp.time() != time)
        return std::nullopt;
    return stamp;
}

}  // namespace sysfmt

namespace sysfmt {

int toIntOrRaise(const QString& text)
{
    if (const auto v = toInt(text))
        return *v;
    throw AppError("'" + text + "' no es un valor entero válido");
}

double toFloatOrRaise(const QString& text)
{
    if (const auto v = toFloat(text))
        return *v;
    throw AppError("'" + text + "' no es un valor de punto flotante válido");
}

}  // namespace sysfmt
