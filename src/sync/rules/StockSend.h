#pragma once
#include "core/base/RowTypes.h"
#include <QStringList>
#include <memory>

class TCON_DB;

// The upload of changed stock that follows a sale the central service accepted. Until the
// stock launcher is plugged in, the default does nothing and returns no lines.
class StockSend {
public:
    virtual ~StockSend() = default;
    // PS: the settings dictionary of the run; ID_ALMACEN: the default warehouse key.
    virtual QStringList send(TCON_DB& VCONN, const TMapString& PS, const QString& ID_ALMACEN) = 0;
};

// The stock launcher, on a new launcher of the run's settings.
class LaunchedStockSend : public StockSend {
public:
    QStringList send(TCON_DB& VCONN, const TMapString& PS, const QString& ID_ALMACEN) override;
};

namespace StockSends {
StockSend& current();
// Plugs in the stock launcher (or a test's stub); nullptr puts the default back.
void set(std::unique_ptr<StockSend> send);
}  // namespace StockSends
