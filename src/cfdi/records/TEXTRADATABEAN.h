#pragma once
#include <QString>

// The CFDI 4.0 header data of one document that the sale rows lack.
class TEXTRADATABEAN {
public:
    int cia = 0;
    int tipoDoc = 0;
    int folio = 0;
    QString serie;
    QString exportacion;
    QString periodicidad;  // global invoice: periodicity, months and year
    QString meses;
    QString anio;
    QString version;  // CFDI version the document was issued with
};
