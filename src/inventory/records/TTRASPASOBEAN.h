#pragma once
#include <QDateTime>
#include <QString>

// The header of a transfer between two warehouses (one ENT_CAJAS row).
struct TTRASPASOBEAN {
    QDateTime FECHA_MOV;
    int FOLIO = 0;
    int TIPO_ING = 3;
    QString ALM_OR;
    QString ALM_DET;  // destination
    int CIA = 1;
    qint64 FOLIO_WEB = 0;  // the central service's folio
    int STATUS = 0;
};
