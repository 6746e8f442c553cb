#pragma once
#include <QString>

// The stored buyer's addenda of one document (FAC_ELEC_ADENDA).
class TADENDABEAN {
public:
    qint16 TIPO_CFDI = 0;
    int FOLIO_CFDI = 0;
    QString SERIE_CFDI;
    int ID_ADENDA = 0;
    QString ADENDA_XML;
};
