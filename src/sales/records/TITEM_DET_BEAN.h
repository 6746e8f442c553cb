#pragma once
#include <QString>

// The free-text description of one line, of an exit folio (VFOL_SAL_ALM, VID_CAJA) or of a
// document (VTIPO_DOC, VSERIE, VFOLIO, VCTRL).
class TITEM_DET_BEAN {
public:
    int VCIA = 0;
    QString VSERIE;
    int VFOL_SAL_ALM = 0;
    int VID_CAJA = 0;
    int VCTRL = 0;
    int VTIPO_DOC = 0;
    int VFOLIO = 0;
    QString VDESC_ITEM;
};
