#pragma once
#include "core/base/RowTypes.h"
#include <QDateTime>
#include <QStringList>

class TCON_DB;
class TPROC_WEB_BEAN;
struct TCOMPRABEAN;

// Entry points of the synchronization processes with the central service. Each reads the
// installation's identity at the service, works out where its process continues and returns
// its progress lines; the process steps themselves are those of TWEB_PROCCES.
class TLAUNCH_SERVICES {
public:
    // Requires the setting "IDUSER".
    TLAUNCH_SERVICES(const TMapString& PS, TCON_DB& VCONN);

    // Downloads and runs the structure changes; does not commit.
    QStringList LAUNCH_SRV_SYS(TCON_DB& VCONN, const TMapString& PS, const QString& ID_ALMACEN);
    // Downloads the catalogs changed since the last successful run (process row 1).
    QStringList LAUNCH_SRV_CAT(TCON_DB& VCONN, const TMapString& PS, const QString& ID_ALMACEN);
    // Uploads the changed stock (process row 2).
    QStringList LAUNCH_SRV_SEND_EXISTENCIAS(TCON_DB& VCONN, const TMapString& PS, const QString& ID_ALMACEN);
    // Uploads the newest 500 sales to send (process row 3) and stores their web folios; commits.
    QStringList LAUNCH_SRV_SEND_VENTAS(TCON_DB& VCONN, const TMapString& PS, const QString& ID_ALMACEN);
    // Downloads the purchases (process row 4) after web transaction FOL_TRX_COMPRA when
    // FORZARINI, else after the highest one stored; does not commit.
    QStringList LAUNCH_SRV_GET_COMPRAS(TCON_DB& VCONN, const TMapString& PS, const QString& ID_ALMACEN, bool FORZARINI,
                                       int FOL_TRX_COMPRA);
    // The physical counts the central service holds for the warehouse, stored as packing lists.
    QStringList LAUNCH_SRV_INVENTARIOS(bool DUPLICAR, TCON_DB& VCONN, const TMapString& PS, const QString& ID_ALMACEN);
    // Downloads the transfers addressed to the warehouse (process row 6) after web transfer
    // FOLTRX, or after the highest one the warehouse holds when FOLTRX is empty. Nothing
    // raises: a failure is rolled back and answered with the trace lines and its message.
    QStringList LAUNCH_SRV_GET_TRASPASOS_DESTINO(TCON_DB& VCONN, const TMapString& PS, const QString& ID_ALMACEN,
                                                 const QString& FOLTRX);
    // Reports the physical status of the given purchase, or of every purchase marked changed,
    // and clears their marks when the service accepts; does not commit.
    QStringList LAUNCH_SRV_SEND_STATUSFISICO_COMPRA(TCON_DB& VCONN, const TMapString& PS, const QString& ID_ALMACEN,
                                                    const TCOMPRABEAN* COMPRABEAN);
    // Outgoing transfers without web folio (process row 5). Errors become the lines
    // "exception:" and the message, after rolling back; commits.
    QStringList LAUNCH_SRV_SEND_TRASPASOS(TCON_DB& VCONN, const TMapString& PS, const QString& ID_ALMACEN);
    // The verification of a received transfer; a rejection raises, an acceptance is recorded
    // on the local transfer of that web folio and committed.
    QStringList LAUNCH_SRV_VERIFY_TRASPASO(TCON_DB& VCONN, const TMapString& PS, const QString& OBSERVACIONES,
                                           int STATUS, qint64 FOLIO_WEB, const QString& ID_ALMACEN_DEST);
    // Uploads one suggested order as "jsonPS.json" and stores the service's id and status of
    // it when accepted. Empty when folioPS is 0 or unknown, or the point of sale sends nothing.
    QStringList LAUNCH_SRV_SEND_PRECOMPRA(int folioPS, TCON_DB& VCONN, const TMapString& PS, const QString& ID_ALMACEN);

    int ID_USER = 0;

private:
    // The installation's identity at the central service, read from the settings.
    struct Identity {
        int cia = 0;
        int pv = 0;
        QString ciaPass;  // deciphered
        QString cn;
    };
    // Raises when the company has no relation with the central service.
    static Identity identity(const TMapString& PS);
    static QString pointOfSalePassword(TCON_DB& VCONN, const Identity& id, const QString& setting);
    static TPROC_WEB_BEAN processRow(int process, TCON_DB& VCONN, const QString& missing);
    // The last-success date of a row, kept in the wire form "dd/MM/yyyy HH:mm:ss".
    static QDateTime lastSuccess(const TPROC_WEB_BEAN& row);
    static void storeSuccess(int process, const QString& fecha, const QString& text, TCON_DB& VCONN);
};
