/*
 * Holds the single sender of suggested orders, created on first use, which raises kNotConfigured
 * until setSender replaces it.
 */
#include "inventory/rules/PedSugUpload.h"
#include "platform/base/AppError.h"

namespace {

class NotConfigured : public PedSugSend {
public:
    std::optional<QStringList> LAUNCH_SRV_SEND_PRECOMPRA(int, TCON_DB&, const TMapString&, const QString&) override
    {
        throw AppError(PedSugUpload::kNotConfigured);
    }
};

std::unique_ptr<PedSugSend>& current()
{
    static std::unique_ptr<PedSugSend> sender = std::make_unique<NotConfigured>();
    return sender;
}

}  // namespace

void PedSugUpload::setSender(std::unique_ptr<PedSugSend> sender)
{
    // A null sender brings the raising default back, so sender() can dereference without a check.
    current() = sender ? std::move(sender) : std::make_unique<NotConfigured>();
}

PedSugSend& PedSugUpload::sender() { return *current(); }
