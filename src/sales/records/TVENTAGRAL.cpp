#include "sales/records/TVENTAGRAL.h"
#include "core/base/Rounding.h"

namespace {

double round2(double value) { return roundHalfAwayFromZero(value, 2); }

}  // namespace

void TVENTAGRAL::APLY_DESC(const QList<LineTotal>& lines)
{
    if (VDESC_CON_IMPUESTOS <= 0)
        return;
    const double discount = round2(VDESC_CON_IMPUESTOS);
    double sum = 0;
    qsizetype last = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].total > 0) {
            sum += lines[i].total;
            last = i;
        }
    }
    if (last < 0) {
        // No line carries an amount to take taxes from: the whole discount is base.
        vdescuento = round2(vdescuento + discount);
        vtotal = round2(vtotal - discount);
        return;
    }
    VDESC_DOC_TASA = discount / sum;
    double left = discount;
    for (qsizetype i = 0; i <= last; ++i) {
        const LineTotal& line = lines[i];
        if (line.total <= 0)
            continue;
        // The last line takes what the others left, so the shares add up to the discount.
        const double share = i == last ? round2(left) : round2(discount * line.total / sum);
        left -= share;
        const double base = round2(share / ((1 + line.porcIeps / 100) * (1 + line.porcIva / 100)));
        const double ieps = round2(base * line.porcIeps / 100);
        const double vat = round2(share - base - ieps);
        vdescuento += base;
        VTOT_IEPS -= ieps;
        VTOT_IVA -= vat;
    }
    vdescuento = round2(vdescuento);
    VTOT_IEPS = round2(VTOT_IEPS);
    VTOT_IVA = round2(VTOT_IVA);
    vtotal = round2(vtotal - discount);
}
