#pragma once
#include <QString>

// One value of a SAT catalog as looked up: code, description and the catalog's second column.
struct TPROD_SATBEAN {
    QString ID_CAT_SAT;
    QString DESC_CAT_SAT;
    QString DESC_VALOR2;
    QString DESC_VALOR3;  // never filled by the lookups
};
