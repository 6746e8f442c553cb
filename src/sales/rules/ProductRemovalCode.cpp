/*
 * Deciphers both the scanned card and the stored parameter and compares the plain texts; a
 * standard exception on the way counts as a refusal.
 */
#include "sales/rules/ProductRemovalCode.h"
#include "core/base/TENCRYP_DECRYPT.h"
#include "core/base/TFFunctions.h"
#include "core/base/TPARAMSBUSS.h"

namespace {
const char* const kParam = "CODEDELPRODUCTXQR";
const char* const kModule = "TFVENTASGRAL";
}  // namespace

bool ProductRemovalCode::isCorrect(const QString& code, TCON_DB& VCONN)
{
    try {
        const QString scanned = TENCRYP_DECRYPT::Descifrar(TFFunctions::splitCodeEncryp(code), CLAVE_CIFRADO);
        // Two empty texts compare equal, so an empty scan is turned down before the comparison.
        return !scanned.isEmpty() && scanned == stored(VCONN);
    } catch (const std::exception&) {
        return false;
    }
}

QString ProductRemovalCode::stored(TCON_DB& VCONN) { return TPARAMSBUSS::getValueDecryp(VCONN, kParam, kModule); }
