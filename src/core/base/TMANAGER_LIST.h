#pragma once
#include "core/base/RowTypes.h"
#include <QDateTime>

// Stateless reader and writer of the settings dictionary and of row dictionaries.
class TMANAGER_LIST {
public:
    // The stored text, "" when absent; OBLIGATORIO makes an absent or empty value raise
    // "NO SE ENCONTRO PARAMETRO DEL SISTEMA:" + key. The converting readers pass it on.
    static QString FIND_IN_LIST(const TMapString& MAPA, const QString& VKEY, bool OBLIGATORIO = false);
    static int FIND_IN_LIST_TO_INT(const TMapString& MAPA, const QString& VKEY, bool OBLIGATORIO = false);
    static double FIND_IN_LIST_TO_FLOAT(const TMapString& MAPA, const QString& VKEY, bool OBLIGATORIO = false);
    // True only for "S", "s", "Y", "y" and "1" (trimmed).
    static bool FIND_IN_LIST_TO_BOOLEAN(const TMapString& MAPA, const QString& VKEY, bool OBLIGATORIO = false);
    // Raises "Error CONVERSION FECHA " + text when the trimmed text is no date-time.
    static QDateTime FIND_IN_LIST_TO_DATETIME(const TMapString& MAPA, const QString& VKEY, bool OBLIGATORIO = false);

    static QVariant FIND_IN_LISTVARIANT(const TMapVariant& MAPA, const QString& VKEY, bool OBLIGATORIO = false);
    static QString FIND_IN_LISTVARIANT_TO_STRING(const TMapVariant& MAPA, const QString& VKEY,
                                                 bool OBLIGATORIO = false);

    // True when the dictionary is empty or every value is empty (or null).
    static bool isEmptyMapa(const TMapString& mapa);
    static bool isEmptyMapa(const TMapVariant& mapa);

    // RWRITE false refuses a key already present.
    static void SET_VALUE_STRING(TMapString& MAPA, const QString& VKEY, const QString& VVALUE, bool RWRITE = true);
    static void SET_VALUE_INT(TMapString& MAPA, const QString& VKEY, int VVALUE, bool RWRITE = true);
    static void SET_VALUE_DATETIME(TMapString& MAPA, const QString& VKEY, const QDateTime& VVALUE, bool RWRITE = true);
    // Adds VALOR to the number stored under VKEY (or stores it), rounded to 6 decimals as
    // "##########0.000000".
    static void FIND_IN_LIST_AND_ADD_VALUE(TMapString& MAPA, const QString& VKEY, const QString& VALOR);
};
