/*
 * Checks a typed promotion, then stores or deletes it. validate works from a price and a discount
 * amount and reports its outcome in a Validation, while percentOf reads a percentage and raises
 * when it is unusable; add depends on the latter.
 */
#include "core/rules/PromotionEntry.h"
#include "core/base/FormatFloat.h"
#include "core/base/TCON_DB.h"
#include "platform/base/AppError.h"

namespace {

const QString kOutOfRange = "PROMOCION FUERA DE RANGOS...";

double numberOf(const QString& text, bool* ok = nullptr)
{
    // Thousands separators are removed, so "1,250.50" reads as 1250.5; unreadable text yields 0.
    QString plain = text;
    plain.remove(',');
    return plain.trimmed().toDouble(ok);
}

}  // namespace

PromotionEntry::Validation PromotionEntry::validate(const QString& price, const QString& discount)
{
    const double p = numberOf(price);
    const double d = numberOf(discount);
    Validation v;
    double percent = 0;
    // Price 200 with discount 50 gives 25 percent and a new price of 150. Without both values
    // above 0, percent stays 0 and is refused below.
    if (p > 0 && d > 0) {
        percent = d * 100 / p;
        v.newPrice = formatFloat("###,###.00", p - d);
    }
    if (percent <= 0 || percent >= 50) {
        v.message = kOutOfRange + QString::number(percent);
        return v;
    }
    v.inRange = true;
    v.percent = formatFloat("###,###.0000", percent);
    return v;
}

double PromotionEntry::percentOf(const QString& typed)
{
    if (typed.trimmed().isEmpty())
        throw AppError("NO EXISTE % DE DESCUENTO VERIFICAR");
    bool ok = false;
    const double percent = numberOf(typed, &ok);
    // A percentage of 100 or more would make negative prices.
    if (!ok || percent <= 0 || percent >= 100)
        throw AppError(kOutOfRange + typed.trimmed());
    return percent;
}

int PromotionEntry::add(TCON_DB& conn, tPromoDao& promo, const QString& percentText)
{
    promo.PORC_DESC = percentOf(percentText);
    return inTransaction(conn, false, [&] {
        // The new id ties the promotion to the product rows, so the insert comes first and both
        // steps share one transaction.
        const int id = promo.insert_data(conn);
        tPromoDao::update_promo_in_materia_x_prod(conn, id, promo.CB);
        return id;
    });
}

void PromotionEntry::remove(TCON_DB& conn, int id)
{
    inTransaction(conn, false, [&] { tPromoDao::del_data(conn, id); });
}
