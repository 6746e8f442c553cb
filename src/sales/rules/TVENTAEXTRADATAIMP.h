#pragma once
#include "core/base/TIBQ_CONV.h"
#include "sales/records/TVENTAEXTRADATABEAN.h"
#include <optional>

class TCON_DB;

// A sale's extra data as the extra-data dialog stores and reads it (VENTA_EXTRADATA, one row
// per company and exit folio). On the caller's connection; nothing is committed.
class TVENTAEXTRADATAIMP {
public:
    static void insertUpdate(const TVENTAEXTRADATABEAN& bean, TCON_DB& conn);
    // The invoicing columns only: document keys, invoice customer and flag, sale mode.
    static void insertUpdateOnlyFac(TCON_DB& conn, const TVENTAEXTRADATABEAN& bean);
    static std::optional<TVENTAEXTRADATABEAN> getDataBean(int cia, int folSal, TCON_DB& conn);

    // What a new sale's extra data starts with: company 1, the exit folio, no invoice required
    // and no invoice customer (-1).
    static TVENTAEXTRADATABEAN newBean(int folSal);
    // The customers the sale's customer may be invoiced to, with "PUBLICO EN GENERAL" (key 1)
    // first when it is not among them.
    static TLIST_DATOS_CVE invoiceCustomers(int saleCustomer, TCON_DB& conn);
};
