#pragma once
#include "sales/records/TVENTAEXTRADATABEAN.h"
#include "sales/rules/DirectSaleSave.h"
#include <QString>
#include <optional>

// The store of a pre-sale: on a connection of its own, the extra data the dialog gave (if any)
// and the folio's pre-sale row, committed once. Saving a folio again updates its one row.
class PreSaleSave {
public:
    static inline const QString kFailure = "Error: PREVENTA.SAVE ";

    struct Request {
        int folio = 0;
        int customer = 0;
        int profile = 0;  // discount profile
        QString login;
        QString computerName;  // setting "CN"
        std::optional<TVENTAEXTRADATABEAN> extra;
    };

    // The row is a pre-sale (TIPO_MOV 1) of the customer and profile, open, without a document,
    // FORMA_VENTA 0 and no promotion. A failure rolls everything back, writes a LOGS_ERRORS row
    // (module "PREVENTA", the reason + "|FOL SAL:" + folio + "|") and raises the reason, kFailure in its trail.
    static void save(const Request& request, const DirectSaleSave::Database& database);
};
