#pragma once
#include "core/base/RowTypes.h"
#include <QString>
#include <memory>

class TCON_DB;

// The notification store and the notice mail, which the synchronization and mail parts of the
// system provide. Until one is plugged in, every operation raises kNotConfigured, so a caller
// never reports a notice that was not recorded.
class SaleNotices {
public:
    virtual ~SaleNotices() = default;
    // One NOTIFICATION row from a map keyed by its column names, in the connection's transaction.
    virtual void insert(const TMapString& row, TCON_DB& conn) = 0;
    // The notification's notice went out (ENVIADO 1), in the connection's transaction.
    virtual void markMailed(int id, TCON_DB& conn) = 0;
    // Sends a plain-text notice through the mail profile "TMAILAVISOSNOTIFI": to its own
    // recipients, or to `to` when it is not empty. A failure raises.
    virtual void mail(TCON_DB& conn, const QString& to, const QString& subject, const QString& body) = 0;
};

namespace SaleNoticesSlot {
inline const QString kNotConfigured = "NOTIFICACIONES NO CONFIGURADAS";
SaleNotices& notices();
// Plugs in the real store (or a test's); nullptr puts the default back.
void set(std::unique_ptr<SaleNotices> notices);
}  // namespace SaleNoticesSlot
