#pragma once
#include "core/base/RowTypes.h"
#include <QStringList>
#include <memory>

class TCON_DB;

// The central-service exchanges of transfers, provided by the synchronization subsystem. Each
// runs on the connection it is given and commits its own work.
class TransferSend {
public:
    virtual ~TransferSend() = default;
    // Sends the transfers without web folio and stores the web folio of each one accepted.
    virtual QStringList LAUNCH_SRV_SEND_TRASPASOS(TCON_DB& VCONN, const TMapString& PS, const QString& ID_ALMACEN) = 0;
    // Sends a verification (status 4 or 5); when accepted, stores it on the local folio of
    // FOLIO_WEB with the service's date-time and commits; a rejection raises.
    virtual QStringList LAUNCH_SRV_VERIFY_TRASPASO(TCON_DB& VCONN, const TMapString& PS, const QString& OBSERVACIONES,
                                                   int STATUS, qint64 FOLIO_WEB, const QString& ID_ALMACEN_DEST) = 0;
};

namespace TransferUpload {
inline const QString kNotConfigured = "Error: ENVIO DE TRASPASOS NO CONFIGURADO";
// Until one is plugged in, both exchanges raise kNotConfigured.
void setSender(std::unique_ptr<TransferSend> sender);
TransferSend& sender();
}  // namespace TransferUpload
