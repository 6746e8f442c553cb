#pragma once
#include <QString>

// The text of a number through a display mask such as "###,###,##0.00":
// "0" a digit always shown, "#" a digit shown when significant, "." the decimal point
// (left out when no decimal digit is shown), "," thousands separators throughout the
// integer part; characters before and after the digits (such as "$") are copied.
// Rounds half away from zero on the number's 18 significant digits; integer digits beyond
// the mask are all shown; a "-" leads a negative value that does not round to zero.
// So "###,###,###.00" gives ".00" for 0, "#.##" gives "" for 0.
QString formatFloat(const QString& mask, double value);
