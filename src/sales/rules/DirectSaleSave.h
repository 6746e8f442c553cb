#pragma once
#include "sales/records/TVENTAEXTRADATABEAN.h"
#include "sales/rules/SaleHeaderGathering.h"
#include "sales/rules/SaleLinesBuilder.h"
#include "sales/rules/SaleSave.h"
#include <QString>
#include <QStringList>
#include <optional>

// The store of a direct sale: on a connection of its own, the pre-sale settled, the lines read
// from the exit folio, the folio taken from the document's counter and the document stored with
// its extra data; the connection is committed and kept open for the next sale (IdleConnections).
class DirectSaleSave {
public:
    static inline const QString kConfirm = "¿ESTAS SEGURO DE GUARDAR LA INFORMACION?";

    struct Database {
        QString name;
        QStringList params;  // the user and password lines
    };

    struct Request {
        SaleLinesView::Sale lines;  // the exit folio's lines as the screen prices them
        SaleLinesBuilder::Options options;
        QString counter;  // the folio counter letter of the document
        int movAlm = 1;
        std::optional<TVENTAEXTRADATABEAN> extra;  // the run's sale extra data, if any
        SaleSave::BeforeCommit documentRows;       // kind 8: the consignment rows
    };

    // Stores the sale; its header gets the folio. Returns the warning of a stored sale whose cost
    // layers could not be posted (empty when none). A failure is in LOGS_ERRORS (module
    // "VENTASD", with its trail) and raised as it came, for the screen to show; nothing of the
    // document stays.
    static QString store(GatheredSale& sale, const Request& request, const Database& database);

    // Before the sale is collected: raises what store would refuse of it as it stands, its CFDI's
    // trial included, logged as store logs it; nothing stored, no folio taken (DirectSaleStore::tryOut).
    static void tryOut(GatheredSale& sale, const Request& request, const Database& database);
};
