#pragma once
#include <QDateTime>
#include <QString>

// The consignment picked on the consignment screen (one shared instance for the run).
class TCONSIGBEAN {
public:
    qint16 TIPO_DOC_CON = 0;
    int FOLIO_CON = -1;  // -1: none
    QString SERIE_CON;
    QDateTime FECHA_CON;
    qint16 ESTATUS = 0;
    qint16 TIPO_DOC_V = 0;
    int FOLIO_V = 0;
    QString SERIE_V;
    QDateTime FECHA_V;
    int IDCLIENTE = 0;  // customer key (any customer, not only the first 32767)
};
