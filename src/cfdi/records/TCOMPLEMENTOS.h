#pragma once
#include "cfdi/records/TCOMP_INE.h"
#include <QMap>
#include <QString>
#include <memory>

// The complements of the run that every stamp hands to its build, by name; "COMP_INE" carries
// the INE complement its editor left.
using TCOMPLEMENTOS = QMap<QString, std::shared_ptr<TCOMP_INE>>;
inline constexpr char kCOMP_INE[] = "COMP_INE";
