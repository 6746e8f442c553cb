#pragma once
#include "cfdi/records/TDATOS.h"
#include <QDateTime>

// The last steps of a layout field's values: their conversion to the CFDI's text, the lookup
// by alias, the cleaning of texts and the CFDI's date-time form.
class TUTILS_CFDI {
public:
    // Fills VALOR_FINAL from VALOR by the field's kind: "D" in the CFDI date-time form, "F" with
    // 6 decimals, "L" with 4, "N" with FORMATO decimals (2 when it is empty), texts cleaned.
    // A value that does not convert raises "ERROR: AL VALIDAR " + the value.
    static void GET_VAL_DATO(TDATOS& VDATO);
    // The final values of the first field with the alias, trimmed, amounts ("MND") in the
    // currency's decimals; an alias no field has gives no values.
    static TRESUL GET_VAL(const TLIST_DATOS& LIST_DATOS, const QString& VVAL);
    // Without "|", line breaks and tabs as blanks, runs of blanks as one, no blank at either end.
    static QString ValidaCampo(const QString& sTexto);
    // "yyyy-mm-ddThh:nn:ss".
    static QString FechaHora(const QDateTime& dtFecha);
    // The date of dtFecha and the time of HORA, as FechaHora writes them.
    static QString FechaHoraSEPARATE(const QDateTime& dtFecha, const QDateTime& HORA);
};
