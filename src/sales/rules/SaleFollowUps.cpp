#include "sales/rules/SaleFollowUps.h"
#include "platform/base/AppError.h"

namespace {

class UnconfiguredMonitor : public CfdiMonitor {
public:
    void run(TCON_DB&, const CfdiMonitorJob&) override { throw AppError(SaleFollowUps::kMonitorNotConfigured); }
};

class UnconfiguredWebSend : public SaleWebSend {
public:
    QStringList send(TCON_DB&, const WebSaleKey&) override { throw AppError(SaleFollowUps::kWebSendNotConfigured); }
};

std::unique_ptr<CfdiMonitor>& monitorSlot()
{
    static std::unique_ptr<CfdiMonitor> slot = std::make_unique<UnconfiguredMonitor>();
    return slot;
}

std::unique_ptr<SaleWebSend>& webSendSlot()
{
    static std::unique_ptr<SaleWebSend> slot = std::make_unique<UnconfiguredWebSend>();
    return slot;
}

}  // namespace

namespace SaleFollowUps {

CfdiMonitor& monitor() { return *monitorSlot(); }
SaleWebSend& webSend() { return *webSendSlot(); }

void setMonitor(std::unique_ptr<CfdiMonitor> monitor)
{
    monitorSlot() = monitor ? std::move(monitor) : std::make_unique<UnconfiguredMonitor>();
}

void setWebSend(std::unique_ptr<SaleWebSend> send)
{
    webSendSlot() = send ? std::move(send) : std::make_unique<UnconfiguredWebSend>();
}

}  // namespace SaleFollowUps
