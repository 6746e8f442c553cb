#pragma once
#include <QDateTime>
#include <QStringList>
#include <memory>

class TCON_DB;

// The download of the purchases the central service holds for the branch (process row 4),
// which the purchase launcher runs: TWEB_PROCCES's unless another is plugged in.
class PurchaseDownload {
public:
    virtual ~PurchaseDownload() = default;
    // Downloads the purchases after web transaction TRX_LAST; the caller owns the lines.
    virtual QStringList LOAD_PROCESS_UPDATE_COMPRAS(TCON_DB& VCONN, int VCIA, const QString& VPASSCIA,
                                                    const QDateTime& VFECHA, const QString& VID_ALMACEN, int VIDPV,
                                                    const QString& VPASS, int TRX_LAST) = 0;
};

namespace PurchaseDownloads {
PurchaseDownload& current();
// nullptr puts the default back.
void set(std::unique_ptr<PurchaseDownload> download);
}  // namespace PurchaseDownloads
