/*
 * Holds the process's one StockSend, created on first use as a sender that does nothing. Calling
 * set destroys the previous sender, so a reference from current must not be kept across it.
 */
#include "sync/rules/StockSend.h"
#include "sync/rules/TLAUNCH_SERVICES.h"

namespace {

class NoStockSend : public StockSend {
public:
    QStringList send(TCON_DB&, const TMapString&, const QString&) override { return {}; }
};

std::unique_ptr<StockSend>& slot()
{
    static std::unique_ptr<StockSend> current = std::make_unique<NoStockSend>();
    return current;
}

}  // namespace

QStringList LaunchedStockSend::send(TCON_DB& VCONN, const TMapString& PS, const QString& ID_ALMACEN)
{
    return TLAUNCH_SERVICES(PS, VCONN).LAUNCH_SRV_SEND_EXISTENCIAS(VCONN, PS, ID_ALMACEN);
}

namespace StockSends {

StockSend& current() { return *slot(); }

void set(std::unique_ptr<StockSend> send) { slot() = send ? std::move(send) : std::make_unique<NoStockSend>(); }

}  // namespace StockSends
