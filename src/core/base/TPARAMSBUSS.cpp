/*
 * Passes parameter reads and writes on to TPARAMS_DAO, adding encipherment for the values that
 * need it. saveValueEncrypted and getValueDecryp are a pair sharing one key, while getValueString
 * and updateValorparam move the stored text as it is.
 */
#include "core/base/TPARAMSBUSS.h"
#include "core/base/TENCRYP_DECRYPT.h"
#include "core/base/TPARAMS_DAO.h"

QString TPARAMSBUSS::getValueString(TCON_DB& vconn, const QString& vID_PARAM, const QString& vMODULO)
{
    return TPARAMS_DAO::GET_PARAM_TO_STRING(vconn, vID_PARAM, vMODULO);
}

void TPARAMSBUSS::updateValorparam(TCON_DB& vconn, const QString& vID_PARAM, const QString& vMODULO,
                                   const QString& vValue)
{
    TPARAMS_DAO::UPDATE_VALUE_PARAM(vconn, vID_PARAM, vMODULO, vValue);
}

void TPARAMSBUSS::saveValueEncrypted(TCON_DB& vconn, const QString& vID_PARAM, const QString& vMODULO,
                                     const QString& vValue)
{
    // A missing row is created: the screens that save these report the value as stored.
    if (!vValue.isEmpty())
        TPARAMS_DAO::SAVE_VALUE_PARAM(vconn, vID_PARAM, vMODULO, TENCRYP_DECRYPT::Cifrar(vValue, CLAVE_CIFRADO));
}

QString TPARAMSBUSS::getValueDecryp(TCON_DB& vconn, const QString& vID_PARAM, const QString& vMODULO)
{
    try {
        return TENCRYP_DECRYPT::Descifrar(getValueString(vconn, vID_PARAM, vMODULO), CLAVE_CIFRADO);
    } catch (const ECipherException&) {
        // A value that cannot be deciphered looks the same to the caller as an empty one;
        // exceptions of unrelated types still pass through.
        return QString();
    }
}
