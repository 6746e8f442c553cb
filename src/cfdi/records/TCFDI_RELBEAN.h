#pragma once
#include <QString>

// A link from a document to a related CFDI (its UUID).
class TCFDI_RELBEAN {
public:
    int FOL_SAL = 0;
    int VCIA = 0;
    int TD = 0;
    int FOLIO = 0;
    QString SERIE;
    QString UUID_REL;
};
