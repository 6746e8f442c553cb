#pragma once
#include <QString>

class TCON_DB;

// The supervisor's code that allows removing a product from a sale: parameter
// "CODEDELPRODUCTXQR" of module "TFVENTASGRAL", kept enciphered, printed as an authorisation
// card (TFFunctions::getCadAllowDelProdToQR) and read back by a scanner.
class ProductRemovalCode {
public:
    // True when the card's code, deciphered, equals the stored code, deciphered. An empty or
    // unreadable code on either side, or any failure, gives false.
    static bool isCorrect(const QString& code, TCON_DB& VCONN);
    // The stored code deciphered; empty when it cannot be deciphered.
    static QString stored(TCON_DB& VCONN);
};
