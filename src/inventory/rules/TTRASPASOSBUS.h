#pragma once
#include "core/base/RowTypes.h"
#include "core/records/TMATERIA.h"
#include "inventory/records/TCAJA.h"
#include "inventory/records/TOBJ_INV_PEPS.h"
#include "inventory/records/TTRASPASOBEAN.h"
#include <QDateTime>
#include <QList>

class TCON_DB;

// The business of transfers between warehouses over TTRASPASODAO. Every operation works in the
// caller's transaction and commits nothing, except RECIBIR_TRASPASOS, which stores each
// downloaded transfer in a transaction of its own.
class TTRASPASOSBUS {
public:
    // Layer work recorded with a document (PendingLayers) and still to be posted after its commit.
    struct PendingPeps {
        qint64 lote = 0;  // 0: nothing recorded
        TLIST_INV_PEPS rows;
    };

    static int getTrxParcial(TCON_DB& VCONN, int idTrxParcial);
    static int getLastTrxParcial(TCON_DB& VCONN);
    static void INS_CAJA(TCAJA& D_CAJA, const QString& VPROV, int tipo_ing, TCON_DB& VCONN, int FOL_ENT);

    static TListMapString GET_HEAD_TRASPASO_TO_LIST(int ID_TRASPASO, TCON_DB& VCONN);
    static TListMapString GET_DETAIL_TRASPASO_BY_FOLIO(int ID_TRASPASO, TCON_DB& VCONN);
    static TListMapString GET_TRASPASO_HEAD_BY_TRXWEB(qint64 ID_TRASPASO_WEB, TCON_DB& VCONN);
    // SP_FOL_ENT: 0 reads the last box folio issued, 1 issues the next.
    static int GET_LAST_FOLIO(int VTIPO, TCON_DB& VCONN);

    // The lines of quotation ID_COT as box rows (kind 6) of capture TRX on folio FOL_ENT, at the
    // transfer's origin ALMACEN: the exit lands where the layers are taken from.
    static void SAVE_DETALLE_TRASPASO_FROM_COTIZACION(int TRX, int ID_COT, int FOL_ENT, const QString& ALMACEN,
                                                      TCON_DB& VCONN);

    // Records, in VCONN's transaction, the layer work of saved transfer ID_TRASPASO: each line
    // moves the origin's oldest layers to the destination. The caller posts it after its commit
    // (POST_PEPS); what stays unposted the start-up and one-minute recovery post.
    static PendingPeps INSERT_PEPS_TRASPASOS(int CIA, int ID_TRASPASO, TCON_DB& VCONN);
    // Posts recorded layer work on a connection of its own; a failure stays recorded and logged,
    // and its text is returned (empty when posted).
    static QString POST_PEPS(TCON_DB& VCONN, const PendingPeps& pending);

    // Stores a downloaded transfer on folio VNEWFOLALM: header, box rows, the movement pair of
    // each product and the layer work moving the origin's layers to the destination.
    static PendingPeps INS_TRASPSO(int VNEWFOLALM, const QDateTime& VFECHAMOV, TTRASPASOBEAN& TRASPASOBEAN,
                                   int tipo_ing, QList<TMATERIA>& LISTMATBEAN, TCON_DB& VCONN);
    // Entry 3 at the destination and exit 23 at the origin for each product.
    static void INS_MOVALM_TRASPASO(const QDateTime& FECHAMOV, const TTRASPASOBEAN& TRASPASOBEAN,
                                    QList<TMATERIA>& LISTMATBEAN, TCON_DB& VCONN);

    // The downloaded header rows as beans; CAM_OR, CAM_DEST, FECHA and FOLIO_WEB must be present.
    static QList<TTRASPASOBEAN> GET_LIST_TRASPASOBEAN_FROM_DICTIONARY_TO_LISTBEAN(const TListMapString& LISTTRASPASOS);
    // The downloaded lines of web folio VTRX as products; raises "ERROR:  NO SE ENCUENTRA CVE
    // MATERIAL CB:" + barcode for a barcode of no product.
    static QList<TMATERIA> GET_ITEMS_TRASPASO_FROM_LIST(TCON_DB& VCONDB, qint64 VTRX, const TListMapString& ListItems);

    // Stores the transfers of a download not stored yet, each in a transaction of its own with
    // its layers posted after its commit. A failing transfer is rolled back and raises; the ones
    // stored before it stay. Returns how many were stored.
    static int RECIBIR_TRASPASOS(TCON_DB& VCONN, const TListMapString& headers, const TListMapString& lines);
};
