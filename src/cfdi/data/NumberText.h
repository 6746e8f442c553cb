#pragma once
#include <QString>
#include <optional>

// The number conversions the layout fields make for every value of every line, without the
// general parser's expression and the display formatter's mask: same answers, same texts.
namespace numbertext {

// What sysfmt::toFloat answers for the text.
std::optional<double> parse(const QString& text);
// What formatFloat writes for the value through "##########0." followed by `decimals` "0"
// (no point when there are none).
QString fixed(double value, int decimals);

}  // namespace numbertext
