#pragma once
#include "core/base/RowTypes.h"
#include <QStringList>
#include <memory>
#include <optional>

class TCON_DB;

// The central-service upload of a suggested order, provided by the synchronization subsystem.
// It reads the order through TPED_SUG_BUSINESS, sends it, applies the service's answer and
// commits; it returns its progress lines, or nothing when the point of sale has no central id.
class PedSugSend {
public:
    virtual ~PedSugSend() = default;
    virtual std::optional<QStringList> LAUNCH_SRV_SEND_PRECOMPRA(int folioPS, TCON_DB& VCONN, const TMapString& PS,
                                                                 const QString& ID_ALMACEN) = 0;
};

namespace PedSugUpload {
inline const QString kNotConfigured = "Error: ENVIO DE PEDIDO SUGERIDO NO CONFIGURADO";
// Until one is plugged in, the upload raises kNotConfigured.
void setSender(std::unique_ptr<PedSugSend> sender);
PedSugSend& sender();
}  // namespace PedSugUpload
