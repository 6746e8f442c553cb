#pragma once
#include "core/base/RowTypes.h"
#include "inventory/records/TINVENTARIO_BEAN.h"
#include <QList>
#include <QString>
#include <vector>

class TCON_DB;

// The stock valued at first-in-first-out layer cost and at sale price, its export, and the
// products a physical count did not touch.
class TINV_BUSS {
public:
    // One open layer: stock left and its purchase price.
    struct Capa {
        double existencia = 0;
        double precio = 0;
    };
    // Cost of Q units from the layers, newest first; a shortfall takes the oldest layer's
    // price (0 without layers).
    static double costoDeCapas(double Q, const std::vector<Capa>& capasNuevasPrimero);

    // Cost of EXIS_TOTAL units of a product from its open layers in the warehouses VALMACENES.
    static double GET_PRECIO_COMPRA_PEPS(double EXIS_TOTAL, const QString& VALMACENES, const QString& IDMATERIA,
                                         TCON_DB& VCONN);
    // The warehouses valued: parameter "PARAM_IDS_ALMACENES_EXISTENCIAS", else the default
    // warehouse (trimmed) between double quotes.
    static QString ALMACENES_VALUADOS(const QString& ALMACEN_DEFAULT, TCON_DB& VCONN);
    // Every product whose summed stock in the valued warehouses is above 0, by name. Reads
    // the stock and all open layers in one query each.
    static QList<TINVENTARIO_BEAN> PROCESAR_INVENTARIO(TCON_DB& VCONN, const QString& ALMACEN_DEFAULT);
    // Writes the valuation to the reports folder ("INVENTATIO_" + date and time + ".TXT");
    // returns the file's path.
    static QString EXPORTAR_DATA(const TMapString& PARAMS_SYSTEM, const QList<TINVENTARIO_BEAN>& LISTBEAN);
    static QStringList LINEAS_EXPORTACION(const QList<TINVENTARIO_BEAN>& LISTBEAN);
    // Products of warehouse IDALMACEN (line ID_CLAS: "-1" all, "-2" none) with stock above
    // 0.5 or below -0.5 and no posted count line from transaction INITRX on, by name: rows
    // MATERIAL, DESCPROD, EXISTENCIA. FINTRX is not used.
    static TListMapString OBTENER_PRODUCTOS_SIN_INVENTARIAR(int INITRX, int FINTRX, const QString& IDALMACEN,
                                                            const QString& ID_CLAS, TCON_DB& VCONN);

    static inline const QString MASK = "###,###,###.0";
};
