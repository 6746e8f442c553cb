#pragma once
#include "core/base/RowTypes.h"
#include "core/records/TMATERIA.h"
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

class TCON_DB;
struct TDATA_GEN;
namespace db {
class Query;
}

// One product of the purchase-price report: per supplier, its chosen purchase.
struct TPRODXPROV {
    QString ID_PROD;
    QString CB;
    QString DESC_PROD;
    QString DESC_UNIDAD;
    QMap<QString, TMATERIA> L_PRECIOS;  // supplier id -> its most recent purchase, the dearest of that day
};

// Report queries over the stock.
class TRPTS_ALM {
public:
    // Products with a minimum above 0 and a stock row below it in one of DATOS.ALMACENES,
    // filtered by INDICE_MARCA, INDICE_CALI, INDICE_CLAS (above 0) and INDICES_LINEAS (line ids
    // separated by commas, each a whole number: "LINEA NO VALIDA: " + id otherwise); one row
    // per product and warehouse: MATERIAL, NOMBRE, DESCPROD, CAN_MIN, ALMACEN, FINAL,
    // DESC_CLASIFICACION, DESC_MARCA, DESC_CALIFICACION.
    static void GET_RPT_MIN(db::Query& VIBQ, const TDATA_GEN& DATOS);
    static TListMapString GET_RPT_MIN_TO_LIST(const TDATA_GEN& DATOS);
    // The line ids of INDICES_LINEAS-like text ("3,5"), blanks skipped; raises "LINEA NO VALIDA: " + id
    // for one that is no whole number.
    static QList<int> LINEAS(const QString& idsLinea);

    // The graded products' stock in the warehouse against their maximums, most missing first;
    // brand and grade above 0 narrow it.
    static void MAXIMOS_SQL(db::Query& VIBQ, TCON_DB& VCONN, const QString& VALM, int VMARCA, int VCALI);

    // The quantity in the product's presentations, largest first: "2 CAJA | 6 PIEZA"; what no
    // presentation takes is written last as a plain number ("2 CAJA | 1 PAQUETE | 1").
    static QString GET_UNIDADES(TCON_DB& VCONN, const QString& VMAT, double VCANTIDAD);
    // How many of each presentation (factors largest first) the quantity makes, as printed.
    static QStringList PRESENTATION_COUNTS(const QList<double>& factors, double quantity);

    // The purchases of the product's barcode invoiced from DATOS.FEC_INI to DATOS.FEC_FIN
    // (whole days), newest first and the dearest first within a date; none when there are none.
    static std::optional<QList<TMATERIA>> GET_PRECIOS_PROD_COMPRAXPROV(const TMATERIA& VPROD, const TDATA_GEN& DATOS);
    // One record per product with purchases; SUPPLIERS gets every supplier met (id -> name).
    static QList<TPRODXPROV> PRODXPROVLIST(const QList<TMATERIA>& VPRODUCTOS, const TDATA_GEN& DATOS,
                                           TMapString& SUPPLIERS);
};
