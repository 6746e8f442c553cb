#include "inventory/rules/TransferUpload.h"
#include "platform/base/AppError.h"

namespace {

class NotConfigured : public TransferSend {
public:
    QStringList LAUNCH_SRV_SEND_TRASPASOS(TCON_DB&, const TMapString&, const QString&) override
    {
        throw AppError(TransferUpload::kNotConfigured);
    }
    QStringList LAUNCH_SRV_VERIFY_TRASPASO(TCON_DB&, const TMapString&, const QString&, int, qint64,
                                           const QString&) override
    {
        throw AppError(TransferUpload::kNotConfigured);
    }
};

std::unique_ptr<TransferSend>& current()
{
    static std::unique_ptr<TransferSend> sender = std::make_unique<NotConfigured>();
    return sender;
}

}  // namespace

void TransferUpload::setSender(std::unique_ptr<TransferSend> sender)
{
    current() = sender ? std::move(sender) : std::make_unique<NotConfigured>();
}

TransferSend& TransferUpload::sender() { return *current(); }
