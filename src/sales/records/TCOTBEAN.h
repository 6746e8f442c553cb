#pragma once
#include <QString>

// One quotation: its exit folio ID_COT, date, customer and the user who saved it.
class TCOTBEAN {
public:
    QString FECHA;
    QString USER;
    int ID_COT = 0;
    int ID_CLI = 0;
};
