#pragma once
#include <QString>

// The display masks (formatFloat) of figures whose mask no screen sets otherwise.
namespace masks {
inline const QString MONEY = QStringLiteral("###,###,##0.00");
inline const QString QUANTITY = QStringLiteral("###,###,##0.###");  // up to three decimals, no trailing zeros
inline const QString PERCENT = QStringLiteral("##0.00");
}  // namespace masks
