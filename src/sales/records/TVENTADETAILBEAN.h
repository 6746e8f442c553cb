#pragma once
#include <QString>

// One line of a sale-like document. Prices and taxes are per unit.
class TVENTADETAILBEAN {
public:
    // The stored document line a line was copied from; tipoDoc 0 for a line entered.
    struct DocLine {
        int tipoDoc = 0;
        QString serie;
        int folio = 0;
        int ctrl = 0;
    };

    QString vproducto;
    QString VDESC_PROD;
    QString VDETALLE_PROD;  // free-text line description
    double vcantidad = 0;
    QString vban_iva;  // "1" taxed, "0" not
    QString vban_ieps;
    double vgrados = 0;
    double vPRECIOMIVA = 0;    // with taxes, after the line discount
    double VIMPORTE_DESC = 0;  // discount with taxes
    double VPRECIOSINIVA = 0;
    double VSUBTOTAL_ITEM = 0;  // without taxes, after the line discount
    double VPU_SD = 0;  // without taxes, before the discount
    double VPORC_DESC = 0;
    double VIVA = 0;
    double VPRECIOIEPS = 0;
    double VPORC_IEPS = 0;
    double VPORC_IVA = 0;
    double VTOTAL = 0;
    int VTIPO_PRE = 0;
    int VCAJAS = 0;
    int Vctrl = 0;  // line number within the document
    int VFILA = 0;  // the row of the sale screen's line grid that shows it (its first line, grouped); 0 none
    QString VFAC_ALM;
    int VCVE_UNIDAD = 0;
    QString VDESC_UNIDAD;
    QString VCB;
    double VFC = 0;  // conversion factor of the unit
    double VP_COMPRA = 0;
    double VP_VENTA = 0;
    QString VALM;  // warehouse the line leaves from
    qint16 VID_CLAS = 0;
    int VFOLIO = 0;
    int VSTATUS_MOVALM = 0;
    int VSTATUS_INVPEPS = 0;
    double VDEVOLUCION = 0;
    QString VBAN_IMP_RET;
    double VIMP_RET = 0;
    // What the line withholds its income tax and its VAT on, as the save figured it (LineRetentions).
    double VBASE_RET_ISR = 0;
    double VBASE_RET_IVA = 0;
    DocLine VCOPIA_DE;  // the line whose taxes this one carries (a credit note's)
};
