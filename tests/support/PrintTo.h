#pragma once
#include <QString>
#include <ostream>

// GoogleTest prints QString values in failure messages through this.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
