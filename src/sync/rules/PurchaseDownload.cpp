/*
 * Keeps one process-wide PurchaseDownload, built on first use, which callers reach through current
 * and replace through set. The default forwards its arguments unchanged to a temporary
 * TWEB_PROCCES. Replacing the object destroys the previous one, so a reference taken from current
 * must not be kept across a call to set.
 */
#include "sync/rules/PurchaseDownload.h"
#include "sync/rules/TWEB_PROCCES.h"

namespace {

// The download of TWEB_PROCCES, which the launcher runs unless another is plugged in.
class CentralPurchases : public PurchaseDownload {
public:
    QStringList LOAD_PROCESS_UPDATE_COMPRAS(TCON_DB& VCONN, int VCIA, const QString& VPASSCIA, const QDateTime& VFECHA,
                                            const QString& VID_ALMACEN, int VIDPV, const QString& VPASS,
                                            int TRX_LAST) override
    {
        return TWEB_PROCCES().LOAD_PROCESS_UPDATE_COMPRAS(VCONN, VCIA, VPASSCIA, VFECHA, VID_ALMACEN, VIDPV, VPASS,
                                                          TRX_LAST);
    }
};

std::unique_ptr<PurchaseDownload>& slot()
{
    static std::unique_ptr<PurchaseDownload> current = std::make_unique<CentralPurchases>();
    return current;
}

}  // namespace

namespace PurchaseDownloads {

PurchaseDownload& current() { return *slot(); }

void set(std::unique_ptr<PurchaseDownload> download)
{
    slot() = download ? std::move(download) : std::make_unique<CentralPurchases>();
}

}  // namespace PurchaseDownloads
