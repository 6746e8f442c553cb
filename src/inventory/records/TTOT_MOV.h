#pragma once
#include "core/base/FormatFloat.h"
#include <QString>

// Value totals of a count capture: entries, exits and entries minus exits.
struct TTOT_MOV {
    double TOT_IN = 0;
    double TOT_OUT = 0;
    double TOT_SALDO = 0;

    QString GET_TOT_IN() const { return formatFloat(MASK, TOT_IN); }
    QString GET_TOT_OUT() const { return formatFloat(MASK, TOT_OUT); }
    QString GET_TOT_SALDO() const { return formatFloat(MASK, TOT_SALDO); }

    static inline const QString MASK = "###,###,##0.00";
};
