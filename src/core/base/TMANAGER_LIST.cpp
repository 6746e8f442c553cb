/*
 * Reads and writes typed values in dictionaries keyed by name. The converting readers of text maps
 * go through FIND_IN_LIST, which decides whether a value is missing, and then parse the text it
 * returns. The writers turn their value into text and end in SET_VALUE_STRING, which holds the
 * rule on duplicates. No state is kept between calls; the caller owns the map.
 */
#include "core/base/TMANAGER_LIST.h"
#include "core/base/FormatFloat.h"
#include "core/base/SystemFormat.h"
#include "core/base/TextTrim.h"
#include "platform/base/AppError.h"

namespace {

[[noreturn]] void missing(const QString& key) { throw AppError("NO SE ENCONTRO PARAMETRO DEL SISTEMA:" + key); }

}  // namespace

QString TMANAGER_LIST::FIND_IN_LIST(const TMapString& MAPA, const QString& VKEY, bool OBLIGATORIO)
{
    const QString value = MAPA.value(VKEY);
    if (OBLIGATORIO && value.isEmpty())
        missing(VKEY);
    return value;
}

int TMANAGER_LIST::FIND_IN_LIST_TO_INT(const TMapString& MAPA, const QString& VKEY, bool OBLIGATORIO)
{
    // OBLIGATORIO guards against a missing value, not a malformed one: text that does not convert
    // still gives 0.
    return sysfmt::toInt(FIND_IN_LIST(MAPA, VKEY, OBLIGATORIO)).value_or(0);
}

double TMANAGER_LIST::FIND_IN_LIST_TO_FLOAT(const TMapString& MAPA, const QString& VKEY, bool OBLIGATORIO)
{
    return sysfmt::toFloat(FIND_IN_LIST(MAPA, VKEY, OBLIGATORIO)).value_or(0.0);
}

bool TMANAGER_LIST::FIND_IN_LIST_TO_BOOLEAN(const TMapString& MAPA, const QString& VKEY, bool OBLIGATORIO)
{
    const QString v = trimBlanks(FIND_IN_LIST(MAPA, VKEY, OBLIGATORIO));
    return v == u"S" || v == u"s" || v == u"Y" || v == u"y" || v == u"1";
}

QDateTime TMANAGER_LIST::FIND_IN_LIST_TO_DATETIME(const TMapString& MAPA, const QString& VKEY, bool OBLIGATORIO)
{
    const QString text = trimBlanks(FIND_IN_LIST(MAPA, VKEY, OBLIGATORIO));
    const auto value = sysfmt::toDateTime(text);
    // Unlike the number readers there is no default here, so text that does not convert raises
    // even when OBLIGATORIO is false.
    if (!value)
        throw AppError("Error CONVERSION FECHA " + text);
    return *value;
}

QVariant TMANAGER_LIST::FIND_IN_LISTVARIANT(const TMapVariant& MAPA, const QString& VKEY, bool OBLIGATORIO)
{
    const QVariant value = MAPA.value(VKEY);
    // Null is what counts as missing here; a stored empty text passes, where FIND_IN_LIST would
    // raise.
    if (OBLIGATORIO && value.isNull())
        missing(VKEY);
    return value;
}

QString TMANAGER_LIST::FIND_IN_LISTVARIANT_TO_STRING(const TMapVariant& MAPA, const QString& VKEY, bool OBLIGATORIO)
{
    const QVariant value = FIND_IN_LISTVARIANT(MAPA, VKEY, OBLIGATORIO);
    return value.isNull() ? QString() : value.toString();
}

bool TMANAGER_LIST::isEmptyMapa(const TMapString& mapa)
{
    for (const QString& v : mapa)
        if (!v.isEmpty())
            return false;
    return true;
}

bool TMANAGER_LIST::isEmptyMapa(const TMapVariant& mapa)
{
    for (const QVariant& v : mapa)
        if (!v.isNull() && !v.toString().isEmpty())
            return false;
    return true;
}

void TMANAGER_LIST::SET_VALUE_STRING(TMapString& MAPA, const QString& VKEY, const QString& VVALUE, bool RWRITE)
{
    // Checked before the insert, because insert replaces the value of an existing key.
    if (!RWRITE && MAPA.contains(VKEY))
        throw AppError("La lista no permite duplicados: " + VKEY);
    MAPA.insert(VKEY, VVALUE);
}

void TMANAGER_LIST::SET_VALUE_INT(TMapString& MAPA, const QString& VKEY, int VVALUE, bool RWRITE)
{
    SET_VALUE_STRING(MAPA, VKEY, QString::number(VVALUE), RWRITE);
}

void TMANAGER_LIST::SET_VALUE_DATETIME(TMapString& MAPA, const QString& VKEY, const QDateTime& VVALUE, bool RWRITE)
{
    if (!VVALUE.isValid())
        throw AppError("Error CONVERSION DE DATO ");
    SET_VALUE_STRING(MAPA, VKEY, sysfmt::fromDateTime(VVALUE), RWRITE);
}

void TMANAGER_LIST::FIND_IN_LIST_AND_ADD_VALUE(TMapString& MAPA, const QString& VKEY, const QString& VALOR)
{
    // Text that is no number counts as 0 on either side of the sum. With "2.5" stored and VALOR
    // "1.25" the entry becomes "3.750000"; the rounded text is what the next addition starts from.
    double sum = sysfmt::toFloat(VALOR).value_or(0.0);
    if (MAPA.contains(VKEY))
        sum += sysfmt::toFloat(MAPA.value(VKEY)).value_or(0.0);
    SET_VALUE_STRING(MAPA, VKEY, formatFloat(QStringLiteral("##########0.000000"), sum));
}
