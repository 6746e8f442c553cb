#pragma once
#include "core/RowTypes.h"

class TCON_DB;

// Movement-ledger data access: the movement names.
class TMOV_ALMDAO {
public:
    // Rows ID_DES, DESC_MOV of the entry codes (TIPO 1) or of the exit codes (any other TIPO),
    // in ascending code order. ORDERBY is accepted and not used.
    static TListMapString GET_CAT_MOV(int TIPO, const QString& ORDERBY, TCON_DB& VCON);
};
