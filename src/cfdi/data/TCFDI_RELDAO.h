#pragma once
#include "cfdi/records/TCFDI_RELBEAN.h"
#include <memory>

class TCON_DB;
namespace db {
class Query;
}

// The CFDI a document relates to (FAC_ELEC_CFDI_REL), by its exit folio or by the document,
// on the caller's connection; nothing is committed.
class TCFDI_RELDAO {
public:
    // A new query, open on the relations of the exit folio: every relation column with the
    // stored CFDI it names (TIPO_CFDI, SERIE_CFDI, FOLIO_CFDI, UUID, TOTAL) and that CFDI's sale
    // customer (CLIENTE, NOMBRE, ALIAS_CLIENTE); a UUID that is not stored gives empty columns.
    // The relations come in the order they are stored (the order they were made).
    static std::unique_ptr<db::Query> GET_FOLIOS_REL_BY_FOLSAL(TCON_DB& VCONN, int FOLIO_SAL);
    // Every relation of the record's exit folio takes its company, kind, series and folio.
    static void update_docto_on_rel_cfdi(const TCFDI_RELBEAN& REL_CFDI, TCON_DB& VCONN);
};
