#pragma once
#include <QString>

// The per-unit tax breakdown of one product price: IEPS is charged on the price without
// taxes, VAT on the price that already includes IEPS.
class TTAXES {
public:
    QString B_IVA;
    QString B_IEPS;
    double IVA = 0;
    double PORC_IVA = 0;
    double IEPS = 0;
    double PORC_IEPS = 0;
    double P_SIN_IMPUESTOS = 0;
    double P_SIN_IVA = 0;
    double P_TOTAL = 0;
    double DESCUENTOS_SIN_IMPUESTOS = 0;

    // The breakdown with the IEPS rate already known (percent; 0 when none applies).
    // A VAT rate below 1 is a fraction (0.16), else a percent (16). With VPSINIMPUESTOS not 0
    // the taxes are added to it; otherwise a total above 0 or below -1 is broken down.
    static TTAXES compute(const QString& VIVA, const QString& VIEPS, double VPORC_IVA, double VPORC_IEPS,
                          double VPSINIMPUESTOS, double VPTOTAL);
};

// Small tax arithmetic shared by the document screens.
class TIMPUESTOS_TOOLS {
public:
    // VPRECIO / (1 + VIVA), VIVA a fraction such as 0.16; 6 decimals.
    static double DESGLOSA_IMPUESTO(double VPRECIO, double VIVA);
};
