#pragma once
#include "sales/rules/DirectSaleSave.h"
#include "sales/rules/SaleLinesView.h"
#include <QDateTime>
#include <QString>

// The warehouse exit for sale of an exit folio: the goods of its lines leave the warehouse
// before, and without, a sale document. The folio's pre-sale row is marked as a warehouse exit
// by an update only an open folio not yet out passes, so its goods leave once: a second exit is
// refused and the later sale of the folio moves no stock. Everything runs on a connection of its
// own in one transaction, with the record of its cost-layer work, committed once (a conflict
// with another workstation runs it again); the layers are posted after the commit.
class WarehouseExit {
public:
    static constexpr int ATTEMPTS = 5;

    struct Request {
        SaleLinesView::Sale lines;  // the exit folio's grouped lines as the screen reads them
        QString warehouse;          // the run's default warehouse
        QDateTime time;             // the save's server time
        int userId = 0;
    };
    static QString alreadyOut(int folio)
    {
        return "LA SALIDA DEL FOLIO " + QString::number(folio) + " YA FUE REGISTRADA";
    }

    // Posts the exit. Returns empty text, or the warning of an exit whose layers could not be
    // posted yet (they stay recorded for a later pass): TINV_PEPS::storedWarning, the document
    // named "DE SALIDA FOLIO " + the exit folio. Raises the failure's text, posting
    // nothing: alreadyOut for a folio already out or sold, the poster's failure for a product.
    static QString post(const Request& request, const DirectSaleSave::Database& database);
};
