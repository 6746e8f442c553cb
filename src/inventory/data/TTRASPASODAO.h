#pragma once
#include "core/base/RowTypes.h"
#include "core/records/TMATERIA.h"
#include "inventory/records/TCAJA.h"
#include "inventory/records/TTRASPASOBEAN.h"
#include <QDate>
#include <QList>
#include <optional>

class TCON_DB;
namespace db {
class Query;
}

// The SQL of transfers between warehouses: box rows, headers, verification and web folios.
// Every operation works in the connection's transaction and commits nothing.
class TTRASPASODAO {
public:
    // The box folio of capture number idTrxParcial: -1 when the number was never used, 0 while
    // the capture is not saved.
    static int getTrxParcial(TCON_DB& VCONN, int idTrxParcial);
    // The highest capture number still unsaved, 0 when none.
    static int getLastTrxParcial(TCON_DB& VCONN);
    // Stores one box in state 1; a factor 0 becomes 1, in the record too. On a failure rolls
    // the connection back and raises "ERROR INESPERADO, APARTAR LA CAJA:" + the cause.
    static void INS_CAJA(TCAJA& D_CAJA, const QString& VPROV, int tipo_ing, TCON_DB& VCONN, int FOL_ENT);
    // The header of a transfer built from products or received from the central service. A web
    // transfer is recorded as received in the same transaction; receiving it twice raises.
    static void INS_TRASPASO(const TTRASPASOBEAN& TRASPASOBEAN, TCON_DB& VCONN);
    // One box row per product line, on the bean's folio.
    static void INS_DET_DOCTO(const TTRASPASOBEAN& TRASPASOBEAN, int tipo_ing, const QList<TMATERIA>& LISTMATBEAN,
                              TCON_DB& VCONN);
    // The highest web folio received for warehouse ID_ALM, 0 when none.
    static qint64 GET_LAST_TRXWEB_FROM_ALMACEN(const QString& ID_ALM, TCON_DB& VCONN);
    static void UPDATE_FOLIOWEB_ON_TRASPASOS(int FOLIO, qint64 FOLIOWEB, TCON_DB& VCONN);
    // Local verification, only of a transfer at status 0; returns whether it was.
    static bool VERIFICACION_TRASPASO(int VID_USER, int VID_TRAS, const QDateTime& VFECHA, double VCANTIDAD,
                                      const QString& VOBS, TCON_DB& VCONN);
    // The central service's answer (4 or 5), only on a transfer verified here (status 1).
    static bool VERIFICACION_TRASPASO_WS(int STATUS_TRAS, int VID_TRAS, const QDateTime& VFECHA_WS, TCON_DB& VCONN);

    // Queries opened on VIBQ; the date ranges cover VF_INI to the end of VF_FIN.
    static void GET_HEAD_ALL_TRASPASOS_FROM_DATE(const QDate& VF_INI, const QDate& VF_FIN, TCON_DB& VCONN,
                                                 db::Query& VIBQ);
    static void GET_HEAD_DETAIL_ALL_TRASPASOS_FROM_PROD(const QDate& VF_INI, const QDate& VF_FIN, const QString& VMAT,
                                                        TCON_DB& VCONN, db::Query& VIBQ);
    static void GET_HEAD_ALL_TRASPASOS_FROM_PROD(const QDate& VF_INI, const QDate& VF_FIN, const QString& VMAT,
                                                 TCON_DB& VCONN, db::Query& VIBQ);
    // Transfers to VALMDEST not yet accepted by the central service (status 0 or 1).
    static void GET_HEAD_ALL_TRASPASO_SIN_VER(const QString& VALMDEST, TCON_DB& VCONN, db::Query& VIBQ);
    static void GET_HEAD_TRASPASO(int ID_TRASPASO, TCON_DB& VCONN, db::Query& VIBQ);
    static void GET_HEAD_TRASPASO_BY_TRXWEB(qint64 ID_TRASPASO_WEB, TCON_DB& VCONN, db::Query& VIBQ);
    // The transfers not sent to the central service yet; none when every one was.
    static std::optional<TListMapString> GET_HEAD_TRASPASO_FROM_NULL_FOLIOWEB(TCON_DB& VCONN);
    // The box lines of a folio in box-number order, with product name and unit by barcode.
    static void GET_DETAIL_TRASPASO(int ID_TRASPASO, TCON_DB& VCONN, db::Query& VIBQ);
    static TListMapString GET_DETAIL_TRASPASO_TO_LIST(int ID_TRASPASO, TCON_DB& VCONN);
};
