#pragma once
#include <QString>

// One tax row of a document line.
class TIMPUESTOS_X_VENTA_BEAN {
public:
    QString CID_IMP;       // "ISR", "IVA", ...
    qint16 CTIPO_IMP = 0;  // 1 transferred, 2 retained
    QString CPORCENTAJE;
    qint16 CTIPO_DOC = 0;
    QString CSERIE;
    int CFOLIO = 0;
    qint16 CCTRL = 0;  // document line
    double CIMPORTE = 0;
    double CBASE = 0;
};
