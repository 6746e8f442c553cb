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
