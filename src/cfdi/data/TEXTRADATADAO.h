#pragma once
#include "cfdi/records/TEXTRADATABEAN.h"

class TCON_DB;

// The CFDI extra data of documents (FAC_ELEC_EXTRADATA), on the caller's connection; nothing
// is committed.
class TEXTRADATADAO {
public:
    // Writes every column of the document's row, making it when missing.
    static void insertUpdate(const TEXTRADATABEAN& dataBean, TCON_DB& conn);
    // The document's row; the keys come from the arguments and the texts stay empty when the
    // document has no row.
    static TEXTRADATABEAN getDataBean(int cia, int td, int folio, const QString& serie, TCON_DB& conn);
};
