#pragma once
#include <QString>

// The text of a number under a display mask, as the printouts show it.
QString formatMask(double value, const QString& mask);
