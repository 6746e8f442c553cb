/*
 * Fills a product bean from loose values, derives its prices without taxes through
 * TTAXES::compute, and works out stock count adjustments. INS_MAT sets the tax flags and rates
 * before it derives PU1 to PU3, since the breakdown reads them from the bean. CLEAR_MATERIA reuses
 * INS_MAT with blank values, and GET_CANTIDAD_A_INSERTAR needs the counted and the system stock
 * set on the bean beforehand.
 */
#include "core/records/TMATERIA.h"
#include "core/base/Rounding.h"
#include "core/records/TTAXES.h"
#include "platform/base/AppError.h"

void TMATERIA::INS_MAT(const QString& VCVE_ALM, const QString& VALM, const QString& VMAT, const QString& VNOM,
                       const QString& VCOLOR, const QString& VUNI, const QString& CODBAR, const QString& VPORC_IVA,
                       double VPRE1, double VPRE2, double VPRE3, double VPRE_COMP, double VEXIS, int VCVE_COL,
                       int VCVEUNI, double VFAC_CONV, qint16 VIVA, qint16 VIEPS, double VPOR_IEPS, double VGRADOS,
                       double VPORC_DESC, bool VAPPLY_PROMO, const QString& VIDPRODSERVSAT, const QString& VIDUNIDADSAT)
{
    // The rate is parsed before a field is assigned, so a refused text leaves the bean as it was;
    // blank text gives rate 0.
    double porcIva = 0;
    if (!VPORC_IVA.trimmed().isEmpty()) {
        bool ok = false;
        porcIva = VPORC_IVA.trimmed().toDouble(&ok);
        if (!ok)
            throw AppError("PORCENTAJE DE IVA NO VALIDO: " + VPORC_IVA);
    }
    CIA = 1;
    CVE_ALM = VCVE_ALM;
    ALMACEN = VALM;
    MATERIAL = VMAT;
    NOMBRE = VNOM;
    COLOR = VCOLOR;
    UNIDAD = VUNI;
    COD_BAR = CODBAR;
    CVE_COL = VCVE_COL;
    CVE_UNIDAD = VCVEUNI;
    FAC_CONV = VFAC_CONV;
    POR_IEPS = VPOR_IEPS;
    GRADOS = VGRADOS;
    PORC_DESC = VPORC_DESC;
    APPLY_PROMO = VAPPLY_PROMO;
    IDPRODSERVSAT = VIDPRODSERVSAT;
    IDUNIDADSAT = VIDUNIDADSAT;
    PRECIO1 = VPRE2;
    PRECIO2 = VPRE1;
    PRECIO3 = VPRE3;
    PRECIO_COMPRA = VPRE_COMP;
    SET_EXISTENCIA_EN_SISTEMA(VEXIS);
    IVA = QString::number(VIVA);
    IEPS = QString::number(VIEPS);
    POR_IVA = porcIva;
    // The rate may be stored as 16 or as 0.16: the tax breakdown reads both.
    const auto sinImpuestos = [&](double precio) {
        // The 0 selects the path that breaks a total down: a price of 116 with VAT at 16 and no
        // IEPS gives 100.
        return TTAXES::compute(IVA, IEPS, POR_IVA, POR_IEPS, 0, precio).P_SIN_IMPUESTOS;
    };
    if (IVA == "1" || IEPS == "1") {
        PU1 = sinImpuestos(PRECIO1);
        PU2 = sinImpuestos(PRECIO2);
        PU3 = sinImpuestos(PRECIO3);
    } else {
        PU1 = PRECIO1;
        PU2 = PRECIO2;
        PU3 = PRECIO3;
    }
}

void TMATERIA::CLEAR_MATERIA()
{
    // The tax flags become the text "0", not an empty text, and fields INS_MAT does not set, such
    // as CANTIDAD and EXISTENCIA_FISICA, keep their values.
    INS_MAT("", "", "", "", "", "", "", "", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, true, "", "");
}

void TMATERIA::SET_EXISTENCIA_EN_SISTEMA(double VCAN) { EXIS = roundBankers(VCAN, 3); }

void TMATERIA::GET_CANTIDAD_A_INSERTAR(TMATERIA& VMATERIA)
{
    // With 10 in the system and 7.5 counted, an exit of 2.5 results; 12 counted gives an entry of
    // 2.
    if (VMATERIA.EXISTENCIA_FISICA < VMATERIA.EXIS) {
        VMATERIA.TIPO_MOV = 1;
        VMATERIA.CANTIDAD = roundBankers(VMATERIA.EXIS - VMATERIA.EXISTENCIA_FISICA, 3);
    } else if (VMATERIA.EXISTENCIA_FISICA > VMATERIA.EXIS) {
        VMATERIA.TIPO_MOV = 0;
        VMATERIA.CANTIDAD = roundBankers(VMATERIA.EXISTENCIA_FISICA - VMATERIA.EXIS, 3);
    } else {
        VMATERIA.TIPO_MOV = 0;
        VMATERIA.CANTIDAD = 0;
    }
}
