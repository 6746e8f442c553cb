#pragma once
#include "core/base/RowTypes.h"
#include <QStringList>

class TCON_DB;

// Entry points of the synchronization processes with the central web service. Each runs on
// the connection it is given; the caller commits.
class TLAUNCH_SERVICES {
public:
    // Requires the setting "IDUSER".
    TLAUNCH_SERVICES(const TMapString& PS, TCON_DB& VCONN);

    QStringList LAUNCH_SRV_SYS(TCON_DB& VCONN, const TMapString& PS, const QString& ID_ALMACEN);
    QStringList LAUNCH_SRV_CAT(TCON_DB& VCONN, const TMapString& PS, const QString& ID_ALMACEN);
    QStringList LAUNCH_SRV_SEND_EXISTENCIAS(TCON_DB& VCONN, const TMapString& PS, const QString& ID_ALMACEN);
    QStringList LAUNCH_SRV_SEND_VENTAS(TCON_DB& VCONN, const TMapString& PS, const QString& ID_ALMACEN);
    QStringList LAUNCH_SRV_GET_COMPRAS(TCON_DB& VCONN, const TMapString& PS, const QString& ID_ALMACEN, bool FORZARINI,
                                       int FOL_TRX_COMPRA);
    // The physical counts the central service holds for the warehouse, stored as packing lists.
    QStringList LAUNCH_SRV_INVENTARIOS(bool DUPLICAR, TCON_DB& VCONN, const QString& ID_ALMACEN, const TMapString& PS);
    // Outgoing transfers without web folio, and the verification of a received one.
    QStringList LAUNCH_SRV_SEND_TRASPASOS(TCON_DB& VCONN, const TMapString& PS, const QString& ID_ALMACEN);
    QStringList LAUNCH_SRV_VERIFY_TRASPASO(TCON_DB& VCONN, const TMapString& PS, const QString& OBSERVACIONES,
                                           int STATUS, qint64 FOLIO_WEB, const QString& ID_ALMACEN_DEST);

private:
    // The checks every launcher makes; false when the point of sale sends nothing ("ID_PV_WS" 0).
    static bool mustSend(const TMapString& PS);
    QStringList run(const TMapString& PS, const QString& process);
};
