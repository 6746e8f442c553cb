/*
 * Splits a unit price into net price, IEPS and VAT, in either direction. The rates are settled
 * first; then compute either builds the total up from a net price or takes the taxes out of a
 * total, undoing VAT before IEPS because VAT is charged on top of IEPS.
 */
#include "core/records/TTAXES.h"
#include "core/base/Rounding.h"

TTAXES TTAXES::compute(const QString& VIVA, const QString& VIEPS, double VPORC_IVA, double VPORC_IEPS,
                       double VPSINIMPUESTOS, double VPTOTAL)
{
    TTAXES t;
    t.B_IVA = VIVA;
    t.B_IEPS = VIEPS;
    const bool conIva = VIVA == "1";
    const bool conIeps = VIEPS == "1";
    if (conIva && VPORC_IVA != 0) {
        // A rate of 0.16 becomes 16 while 16 stays; exactly 1 counts as 1 percent.
        t.PORC_IVA = VPORC_IVA < 1 ? VPORC_IVA * 100 : VPORC_IVA;
    } else {
        t.P_SIN_IVA = t.P_SIN_IMPUESTOS = t.P_TOTAL = VPTOTAL;
    }
    if (conIeps && VPORC_IEPS > 0)
        t.PORC_IEPS = VPORC_IEPS;

    if (VPSINIMPUESTOS != 0) {
        t.P_SIN_IMPUESTOS = VPSINIMPUESTOS;
        // Net 100 with IEPS 8 and VAT 16 gives IEPS 8, price before VAT 108, VAT 17.28 and total
        // 125.28.
        t.IEPS = conIeps && t.PORC_IEPS > 0 ? roundBankers(t.PORC_IEPS / 100 * t.P_SIN_IMPUESTOS, 6) : 0;
        t.P_SIN_IVA = t.P_SIN_IMPUESTOS + t.IEPS;
        t.IVA = conIva && t.PORC_IVA > 0 ? roundBankers(t.PORC_IVA / 100 * t.P_SIN_IVA, 6) : 0;
        t.P_TOTAL = t.P_SIN_IVA + t.IVA;
    } else if (VPTOTAL > 0 || VPTOTAL < -1) {
        t.P_TOTAL = VPTOTAL;
        if (conIva && t.PORC_IVA > 0) {
            // Total 125.28 at VAT 16 gives 108 and VAT 17.28; IEPS at 8 then takes 108 down to
            // 100.
            t.P_SIN_IVA = roundBankers(t.P_TOTAL / (t.PORC_IVA / 100 + 1), 6);
            t.IVA = roundBankers(t.P_TOTAL - t.P_SIN_IVA, 6);
        } else {
            t.P_SIN_IVA = t.P_TOTAL;
            t.IVA = 0;
        }
        if (conIeps && t.PORC_IEPS > 0) {
            t.P_SIN_IMPUESTOS = roundBankers(t.P_SIN_IVA / (t.PORC_IEPS / 100 + 1), 6);
            t.IEPS = t.P_SIN_IVA - t.P_SIN_IMPUESTOS;
        } else {
            t.P_SIN_IMPUESTOS = t.P_SIN_IVA;
            t.IEPS = 0;
        }
    }
    return t;
}

double TIMPUESTOS_TOOLS::DESGLOSA_IMPUESTO(double VPRECIO, double VIVA)
{
    return roundBankers(VPRECIO / (1 + VIVA), 6);
}
