#pragma once
#include "sales/records/TVENTAEXTRADATABEAN.h"
#include <optional>

class TCON_DB;

// A sale's extra data (VENTA_EXTRADATA), one row per company and exit folio, on the caller's
// connection; nothing is committed.
class TVENTAEXTRADATADAO {
public:
    // Writes every column of the row of the bean's company and exit folio, making it when missing.
    static void insertUpdate(const TVENTAEXTRADATABEAN& dataBean, TCON_DB& conn);
    // The same, for the document's keys, the invoice customer and flag and the sale mode only.
    static void insertUpdateonlyFac(const TVENTAEXTRADATABEAN& dataBean, TCON_DB& conn);
    static std::optional<TVENTAEXTRADATABEAN> getDataBean(int cia, int fol_SAL, TCON_DB& conn);
    static std::optional<TVENTAEXTRADATABEAN> getDataBeanByKey(int vcia, int vtipodoc, int vfolio,
                                                               const QString& vserie, TCON_DB& conn);
};
