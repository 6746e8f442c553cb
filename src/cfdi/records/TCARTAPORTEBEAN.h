#pragma once
#include <QDateTime>
#include <QString>

// One stored complement (FAC_ELEC_CARTAPORTE).
class TCARTAPORTEBEAN {
public:
    qint32 TRX_CP = 0;
    QDateTime FECHAMOD;
    qint16 USUARIO = 0;
    qint16 TIPO_DOC = 0;
    QString SERIE;
    qint32 FOLIO = 0;
    qint32 FOLIOSALIDA = 0;  // exit folio of the document the complement belongs to
    QString XML;
    qint16 typeComple = 0;  // 1 Carta Porte, 2 Comercio Exterior
};
