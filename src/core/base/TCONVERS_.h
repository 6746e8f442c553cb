#pragma once
#include <QDateTime>
#include <QString>

// Conversions between text, numbers, dates and booleans with fixed fallbacks; none raises
// except STRTODATETIME_conformato_.
class TCONVERS_ {
public:
    static bool INTTOBOOLEAN_(int VVAL);
    static int BOOLEANTOINT_(bool VVAL);
    static QString INTTTOSTR_(int VVAL);
    // General format, up to 15 significant digits: 0.1, 1234.5, 1E20, 1.5E-7.
    static QString FLOATTOSTR_(double VVAL);
    static int STRTOINT_(const QString& CANTSTR);
    static double STRTOFLOAT_(const QString& CANTSTR);
    // Thousands separators removed, then STRTOFLOAT_.
    static double unformatfloat(const QString& cad);
    // One character: "1", "S", "s", "Y", "y"; longer: "YES", "SI", "TRUE" in any case.
    static bool CHARTOBOOLEAN(const QString& VVAL);
    // "dd/mm/yyyy" with an optional time "hh:nn:ss"; the current date and time otherwise.
    static QDateTime STRTODATETIME_(const QString& S_DATE);
    // "yyyy-mm-dd" with an optional time "hh:mm" or "hh:mm:ss"; shortDateFormat is not used.
    // Raises "'x' no es una fecha y hora válida".
    static QDateTime STRTODATETIME_conformato_(const QString& S_DATE, const QString& shortDateFormat = {});
    // Long unbroken texts (seals, the stamp's chain) as lines of at most MAX_TAM characters
    // joined by CR LF, adding nothing to the text: without the line breaks it reads as given. A
    // field of a chain ("|" between fields) the width would cut starts the next line when it fits
    // there whole. CAD_INS and MAX_PART have no effect.
    static QString WORD_WRAP(const QString& VCAD, const QString& CAD_INS, int MAX_TAM, int MAX_PART);
};
