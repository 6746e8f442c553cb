#pragma once
#include "reports/print/TQRFac.h"
#include <QList>
#include <utility>

// The printed purchase: a supplier invoice of the company logged in, with its lines, totals,
// amount in words and internal folio, on the boxes of the pre-printed invoice form.
class TQRDET_COM : public TQRFac {
public:
    TQRDET_COM();
    void PRINT_COMPRA(const QString& VFAC, const QString& VPROV);
    // One PDF per invoice (folio, supplier) in the folder, named as the payables query names
    // them; the paths written.
    static QStringList EXPORT_EACH(const QList<std::pair<QString, QString>>& invoices, const QString& folder);
};
