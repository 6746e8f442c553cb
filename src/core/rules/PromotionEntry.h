#pragma once
#include "core/data/tPromoDao.h"
#include <QString>

class TCON_DB;

// The promotions screen's rules: the discount percentage from a discount amount, and adding or
// deleting a promotion as one committed unit (a failure rolls back all of it).
class PromotionEntry {
public:
    struct Validation {
        bool inRange = false;
        QString percent;   // "% DESCUENTO" when in range
        QString newPrice;  // "PRECIO NUEVO" when price and discount are above 0, else empty
        QString message;   // "PROMOCION FUERA DE RANGOS..." + the percentage when out of range
    };
    // "VALIDAR": price and discount as typed.
    static Validation validate(const QString& price, const QString& discount);

    // The percentage of a "% DESCUENTO" text: refused with "NO EXISTE % DE DESCUENTO VERIFICAR"
    // when empty, with "PROMOCION FUERA DE RANGOS..." + the text when not a number above 0 and
    // below 100.
    static double percentOf(const QString& typed);
    // Stores the promotion (its PORC_DESC from percentText), attaches it to its barcode when it has
    // one, and commits. Returns the new key.
    static int add(TCON_DB& conn, tPromoDao& promo, const QString& percentText);
    // Deletes the promotion and its references, and commits.
    static void remove(TCON_DB& conn, int id);
};
