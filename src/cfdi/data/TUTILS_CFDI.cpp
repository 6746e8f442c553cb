/*
 * Turns checked layout values into the text a CFDI carries. GET_VAL_DATO must run first, since it
 * fills VALOR_FINAL from VALOR; GET_VAL then reads only VALOR_FINAL, so a field not yet converted
 * yields no values. The methods are static and keep their results in the field or the returned
 * record.
 */
#include "cfdi/data/TUTILS_CFDI.h"
#include "cfdi/data/NumberText.h"
#include "core/base/Rounding.h"
#include "core/base/SystemFormat.h"
#include "core/base/TextTrim.h"
#include "platform/base/AppError.h"
#include <QRegularExpression>

namespace {

// "############0." followed by as many "0" as decimals, rounded half away from zero.
QString decimalsText(double value, int decimals)
{
    return numbertext::fixed(roundHalfAwayFromZero(value, decimals), decimals);
}

QString converted(const TDATOS& dato, const QString& value)
{
    const auto failed = [&](const QString& what = QString()) { return AppError("ERROR: AL VALIDAR " + what + value); };
    const QString& kind = dato.TIPO;
    if (kind == "D") {
        const auto date = sysfmt::toDateTime(value);
        if (!date)
            throw failed();
        return TUTILS_CFDI::FechaHora(*date);
    }
    if (kind == "F" || kind == "L" || kind == "N") {
        const auto number = numbertext::parse(value);
        if (!number)
            throw failed(kind == "F" ? dato.ALIAS_CAMPO + ": " : QString());
        if (kind == "F")
            return numbertext::fixed(roundBankers(*number, 6), 6);
        if (kind == "L")
            return numbertext::fixed(roundBankers(*number, 4), 4);
        // Without FORMATO the rounding is half to even, with it half away from zero: 0.125 gives
        // "0.12" when FORMATO is empty and "0.13" when it is "2". A FORMATO that is no whole
        // number, such as "MND", makes an N value fail.
        const QString format = trimBlanks(dato.FORMATO);
        if (format.isEmpty())
            return numbertext::fixed(roundBankers(*number, 2), 2);
        const auto decimals = sysfmt::toInt(format);
        if (!decimals || *decimals < 0)
            throw failed();
        return decimalsText(*number, *decimals);
    }
    return TUTILS_CFDI::ValidaCampo(value);
}

}  // namespace

void TUTILS_CFDI::GET_VAL_DATO(TDATOS& VDATO)
{
    // Results are appended, so a second call on the same field would double its values.
    for (const QString& value : VDATO.VALOR)
        VDATO.VALOR_FINAL << converted(VDATO, value);
}

TRESUL TUTILS_CFDI::GET_VAL(const TLIST_DATOS& LIST_DATOS, const QString& VVAL)
{
    TRESUL result;
    const auto field =
        std::find_if(LIST_DATOS.cbegin(), LIST_DATOS.cend(), [&](const TDATOS& d) { return d.ALIAS_CAMPO == VVAL; });
    if (field == LIST_DATOS.cend())
        return result;
    result.IN_CAD_OR = field->CAD_OR;
    for (const QString& value : field->VALOR_FINAL) {
        const QString text = trimBlanks(value);
        // An empty amount stays empty and keeps its place in the list. With two currency decimals,
        // "0.125000" becomes "0.13".
        if (field->FORMATO == "MND" && !text.isEmpty())
            result.VALOR_F << decimalsText(sysfmt::toFloatOrRaise(text), field->DECIMALES_MONEDA);
        else
            result.VALOR_F << text;
    }
    return result;
}

QString TUTILS_CFDI::ValidaCampo(const QString& sTexto)
{
    static const QRegularExpression blanks(QStringLiteral(" {2,}"));
    QString text = sTexto;
    // The pipe separates the values in a CFDI's original string, so no value may hold one. It goes
    // before blanks are collapsed: "A | B" first becomes "A", two blanks and "B", then "A B".
    text.remove('|');
    for (const QChar c : {QChar('\r'), QChar('\n'), QChar('\t')})
        text.replace(c, ' ');
    text = trimBlanks(text);
    // Most values hold no run of blanks; the expression is kept for those that do.
    return text.contains(QLatin1String("  ")) ? text.replace(blanks, QStringLiteral(" ")) : text;
}

// Milliseconds and any time zone offset are left out.
QString TUTILS_CFDI::FechaHora(const QDateTime& dtFecha) { return dtFecha.toString("yyyy-MM-dd'T'HH:mm:ss"); }

QString TUTILS_CFDI::FechaHoraSEPARATE(const QDateTime& dtFecha, const QDateTime& HORA)
{
    return dtFecha.date().toString("yyyy-MM-dd") + "T" + HORA.time().toString("HH:mm:ss");
}
