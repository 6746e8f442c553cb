#include "sync/rules/PurchaseDownload.h"
#include "platform/base/AppError.h"

namespace {

class NotAvailable : public PurchaseDownload {
public:
    QStringList LOAD_PROCESS_UPDATE_COMPRAS(TCON_DB&, int, const QString&, const QDateTime&, const QString&, int,
                                            const QString&, int) override
    {
        throw AppError(PurchaseDownloads::kNotAvailable);
    }
};

std::unique_ptr<PurchaseDownload>& slot()
{
    static std::unique_ptr<PurchaseDownload> current = std::make_unique<NotAvailable>();
    return current;
}

}  // namespace

namespace PurchaseDownloads {

PurchaseDownload& current() { return *slot(); }

void set(std::unique_ptr<PurchaseDownload> download)
{
    slot() = download ? std::move(download) : std::make_unique<NotAvailable>();
}

}  // namespace PurchaseDownloads
