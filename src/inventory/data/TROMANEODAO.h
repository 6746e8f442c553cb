#pragma once
#include "core/base/RowTypes.h"
#include "inventory/records/TROMANEOBEAN.h"
#include "platform/db/Query.h"
#include <QDate>
#include <memory>
#include <optional>

class TCON_DB;

// Packing lists, their boxes and the producers' products. Every operation runs in the
// caller's transaction and none commits; those taking a query leave their rows in it.
class TROMANEODAO {
public:
    // The columns the products grid may be ordered by.
    static const QStringList& ORDER_COLUMNS();
    // The whole numbers of a list of packing-list numbers separated by ","; anything else
    // raises "LISTA DE ROMANEOS NO VALIDA: " + the text.
    static QList<int> PARSE_TRX_LIST(const QString& IDS_TRX);

    // Lists.
    void INSERT_ROMANEO(const TROMANEOBEAN& ROMBEAN, TCON_DB& CONDB);
    std::unique_ptr<db::Query> OBTENER_ROMANEO_BY_TRX(int TRX, TCON_DB& CONDB);
    std::unique_ptr<db::Query> OBTENER_ROMANEO_BY_TRX_WEB(int TRX, TCON_DB& CONDB);
    // Lists of one warehouse created from midnight of VFECINI to midnight of VFECFIN; VSTATUS -1: any.
    void OBTENER_ROMANEOS_BY_RANGE_FECHAS(const QString& VIDALMACEN, int VSTATUS, const QDate& VFECINI,
                                          const QDate& VFECFIN, TCON_DB& CONDB, db::Query& VIBQ);
    void ROMANEO_UPDATE_STATUS(int TRX, int STATUS, TCON_DB& CONDB);
    void ROMANEO_UPDATE_STATUS_SOME_TRX(const QString& IDS_TRX, int STATUS, TCON_DB& CONDB);
    void ROMANEO_UPDATE_FOLIOMOV(int TRX, int FOLIOMOV, TCON_DB& CONDB);
    void ROMANEO_UPDATE_TIPOMOV(int TRX, int TIPOMOV, TCON_DB& CONDB);

    // Boxes.
    int GET_MAX_CTRL(int TRX, TCON_DB& CONDB);
    void INSERT_CAJA(int CTRL, const TROMANEOBEAN& ROMBEAN, const TROMANEOCAJA& ROMCAJA, TCON_DB& CONDB);
    // The box number of a code in the list; -1 when there is none.
    int GET_BOX_BY_CB(int TRX, const QString& CB_BOX, TCON_DB& CONDB);
    std::optional<TROMANEOCAJA> GET_DATA_BOX_BY_TRX_Y_CTRL(int TRX, int CTRL, TCON_DB& CONDB);
    void GET_CB_SIN_ASIGNAR_PROD(db::Query& VIBQ, int TRX, TCON_DB& CONDB);
    void ELIMINAR_ROMANEO_CJX_X_PROCESAR(int TRX, TCON_DB& CONDB);
    void ASIGNAR_PRODUCTO_A_CAJA(int TRX, int CTRL, const QString& CB_PROD, const QString& IDPROD, double CANTIDAD,
                                 int STATUSBOX, TCON_DB& CONDB);
    void REGRESAR_BOX_ASIGNADA(int TRX, int CTRL, TCON_DB& CONDB);
    void UPDATE_CANTIDAD_PESO_CAJA_ASIGNADA(int TRX, int CTRL, double NEW_PESO, TCON_DB& CONDB);
    void GET_DETALLE_CONPESO(int TRX, const QString& CODBARPROD, db::Query& VIBQ, TCON_DB& CONDB);
    // The newest assigned box of that code in lists of kind 97, 98 or 99 (or of kind 1).
    TListMapString FIND_CAJA_BY_CODBARBOX_IN(const QString& CB, TCON_DB& CONDB);
    TListMapString FIND_CAJA_BY_CODBARBOX(const QString& CB, TCON_DB& CONDB);
    std::unique_ptr<db::Query> obtenerDetalleRomaneoByTrx(const QString& TRX, TCON_DB& CONDB);

    // Products of a list: boxes, total and, with VIEWEXISTENCIAS, stock and difference.
    void GET_GLOBAL_ROMANEO_CONPESO(bool SHOWONLYDIF, const QString& IDALMACEN, bool VIEWEXISTENCIAS, int TRX,
                                    db::Query& VIBQ, TCON_DB& CONDB, const QString& ORDERBY);
    void ROMANEO_PRODUCTOS_TICKET(const QString& IDALMACEN, int FOLIO, TCON_DB& VCONN, db::Query& VIBQ);

    // Producers.
    void GET_PRODUCTOS_BY_TAM_CB(int CB_SIZE, db::Query& VIBQ, TCON_DB& CONDB);
    void GET_PRODUCTO_MARCA(const QString& CB, db::Query& VIBQ, TCON_DB& CONDB);
};
