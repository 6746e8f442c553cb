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

}  // namespace sysfmt

namespace sysfmt {

// The same conversions raising the system's conversion messages:
// "'x' no es un valor entero válido", "'x' no es un valor de punto flotante válido".
int toIntOrRaise(const QString& text);
double toFloatOrRaise(const QString& text);

}  // namespace sysfmt
