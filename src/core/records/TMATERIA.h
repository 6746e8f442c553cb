#pragma once
#include <QString>

// The product bean: one presentation as a document line carries it. An empty CVE_ALM stands
// for no product.
class TMATERIA {
public:
    QString CVE_ALM;
    QString ALMACEN;
    QString MATERIAL;
    int CVE_COL = 0;
    QString COLOR;
    double PRECIO1 = 0;  // counter price (P_V_MOST)
    double PRECIO2 = 0;  // credit price (P_V_CRED)
    double PRECIO3 = 0;  // special price (P_V_ESP)
    double EXIS = 0;
    double EXISTENCIA_FISICA = 0;
    qint16 TIPO_MOV = 0;  // count adjustment: 0 entry, 1 exit
    QString NOMBRE;
    QString DET_DESC;
    int CVE_UNIDAD = 0;
    QString COD_BAR;
    QString UNIDAD;
    QString IVA;
    QString IEPS;
    double POR_IEPS = 0;
    double POR_IVA = 0;
    double IMPORTE_IVA = 0;
    double IMPORTE_IEPS = 0;
    double IMPORTE_SIN_IMIPUESTOS = 0;
    double GRADOS = 0;
    int CIA = 0;
    qint16 CTRL = 0;
    double CANTIDAD = 0;
    QString PROV;
    QString PROV_NOMBRE;
    QString FACTURA;
    QString FECHA_FAC;
    double PRECIO_COMPRA = 0;
    qint16 CAJAS = 0;
    double CANTIDAD_TOT = 0;
    double FAC_CONV = 0;
    double SALIDAS = 0;
    double TOTAL = 0;
    double PORC_DESC = 0;
    bool APPLY_PROMO = false;
    double PUCOMPRA = 0;
    double PU1 = 0;
    double PU2 = 0;
    double PU3 = 0;
    QString IDPRODSERVSAT;
    QString IDUNIDADSAT;

    // Fills the bean. Callers pass the credit price as VPRE1 and the counter price as VPRE2,
    // so PRECIO1 ends up the counter price. Raises when VPORC_IVA is neither empty nor a number.
    void INS_MAT(const QString& VCVE_ALM, const QString& VALM, const QString& VMAT, const QString& VNOM,
                 const QString& VCOLOR, const QString& VUNI, const QString& CODBAR, const QString& VPORC_IVA,
                 double VPRE1, double VPRE2, double VPRE3, double VPRE_COMP, double VEXIS, int VCVE_COL, int VCVEUNI,
                 double VFAC_CONV, qint16 VIVA, qint16 VIEPS, double VPOR_IEPS, double VGRADOS, double VPORC_DESC,
                 bool VAPPLY_PROMO, const QString& VIDPRODSERVSAT, const QString& VIDUNIDADSAT);
    // Every text empty, every number 0: CIA 1 and no product.
    void CLEAR_MATERIA();
    void SET_EXISTENCIA_EN_SISTEMA(double VCAN);
    // The adjustment of a count on VMATERIA (not on this bean): direction and quantity from
    // the counted and the system stock.
    static void GET_CANTIDAD_A_INSERTAR(TMATERIA& VMATERIA);
};
