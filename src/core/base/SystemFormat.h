#pragma once
#include <QDateTime>
#include <QString>
#include <optional>

// The machine's format settings of the system, fixed to the Mexican Spanish ones:
// "." as decimal point, "," as thousands separator, dates "dd/mm/yyyy", times "hh:nn:ss".
namespace sysfmt {

// A whole decimal number with an optional sign; no blanks, no thousands separators.
std::optional<int> toInt(const QString& text);
// A number with "." as decimal point and an optional exponent; no blanks, no separators.
std::optional<double> toFloat(const QString& text);
// A date "d/m/yyyy", optionally followed by a blank and a time "h:n" or "h:n:s".
std::optional<QDateTime> toDateTime(const QString& text);
// "dd/mm/yyyy hh:nn:ss".
QString fromDateTime(const QDateTime& value);
// A stamp written with every digit, "dd/mm/yyyy hh:nn:ss" or "dd/mm/yyyy hh:nn:ss.zzz", read by
// hand: the general readers cost tens of microseconds a call, and uploads read one per row.
// None for any other text, and for a day or time that does not exist as written.
std::optional<QDateTime> fixedDateTime(QStringView text);

}  // namespace sysfmt

namespace sysfmt {

// The same conversions raising the system's conversion messages:
// "'x' no es un valor entero válido", "'x' no es un valor de punto flotante válido".
int toIntOrRaise(const QString& text);
double toFloatOrRaise(const QString& text);

}  // namespace sysfmt
