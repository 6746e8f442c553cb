#pragma once
#include <QString>

class TCON_DB;

// Partners: the id stored with each purchase.
class TSOCIODAO {
public:
    // The partner with that RFC; -1 when none has it.
    static int GET_IDSOCIOFROMRFC(TCON_DB& CONN, const QString& RFC);
};
