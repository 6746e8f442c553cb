#pragma once
#include <QString>

// A sale document on a delivery route.
struct TRUTADETBEAN {
    int ID_RUTA = 0;
    int TIPO_DOC = 0;
    QString SERIE;
    int FOLIO = 0;
    int STATUS_RD = 0;
};
