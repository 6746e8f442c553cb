#pragma once
#include "cfdi/records/TADENDABEAN.h"
#include <optional>

class TCON_DB;

// The buyers' addenda (FAC_ELEC_ADENDA) by document kind, folio and series, on the caller's
// connection; nothing is committed.
class TADENDADAO {
public:
    // The stored row of the bean's keys; none when there is no such row.
    static std::optional<TADENDABEAN> GET_ADENDA(const TADENDABEAN& keys, TCON_DB& conn);
    static void INSERT_ADENDA(const TADENDABEAN& bean, TCON_DB& conn);
    // Sets ADENDA_XML and ID_ADENDA of the keyed row.
    static void UPDATE_ADENDA(const TADENDABEAN& bean, TCON_DB& conn);
    static void DELETE_ADENDA(const TADENDABEAN& keys, TCON_DB& conn);
    static void INSERT_OR_UPDATE(const TADENDABEAN& bean, TCON_DB& conn);
};
