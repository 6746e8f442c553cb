#pragma once
#include <QString>

class TCON_DB;

// Parameters of PARAMS_SYSTEM kept enciphered with the string cipher and its fixed key.
class TPARAMSBUSS {
public:
    static QString getValueString(TCON_DB& vconn, const QString& vID_PARAM, const QString& vMODULO);
    static void updateValorparam(TCON_DB& vconn, const QString& vID_PARAM, const QString& vMODULO,
                                 const QString& vValue);
    // Stores vValue enciphered, creating the row when missing; an empty value changes nothing.
    static void saveValueEncrypted(TCON_DB& vconn, const QString& vID_PARAM, const QString& vMODULO,
                                   const QString& vValue);
    // The stored value deciphered; empty when it cannot be deciphered.
    static QString getValueDecryp(TCON_DB& vconn, const QString& vID_PARAM, const QString& vMODULO);
};
