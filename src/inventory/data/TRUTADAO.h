#pragma once
#include "core/base/RowTypes.h"
#include "inventory/records/TRUTABEAN.h"
#include <QDate>

class TCON_DB;
namespace db {
class Query;
}

// The delivery routes' tables: route headers, their documents and the delivery result of each
// document line, and the route columns of the sales tables. Every operation works on the
// connection given and commits nothing; ..._ON_QRY fill the caller's query bound to it.
class TRUTADAO {
public:
    // The highest route number; 0 with no routes.
    static int GET_MAX_ID_RUTA(TCON_DB& VCONN);
    // Inserts the route under RUTABEAN.ID_RUTA. When another workstation stored that number
    // meanwhile, the route takes the highest number + 1 again (written back to the record).
    static void INSERT_RUTA(TRUTABEAN& RUTABEAN, TCON_DB& VCONN);
    // Description, crew, vehicle and remarks.
    static void UPDATE_RUTA(const TRUTABEAN& RUTABEAN, TCON_DB& VCONN);
    // Updates the route when it exists, inserts it otherwise.
    static void SAVE_UPDATE_RUTA(TRUTABEAN& RUTABEAN, TCON_DB& VCONN);
    static void UPDATE_KM_FIN_RUTA(const TRUTABEAN& RUTABEAN, TCON_DB& VCONN);
    // Sets one of STATUS_RUTA, FECHA_INI_RUTA, FECHA_FIN_RUTA; any other column is refused.
    static void UPDATE_RUTA_DINAMICO(const QVariant& DATA, const QString& CAMPO, int ID, TCON_DB& VCONN);

    // The route with its vehicle's ALIAS_UNIDAD and DESC_ESTATUS (not found without its vehicle).
    static void OBTENER_RUTA_ON_QRY(int IDRUTA, db::Query& IBQ, TCON_DB& VCONN);
    // Fills the record for its ID_RUTA; ID_RUTA becomes 0 when the route is not found.
    static void OBTENER_RUTA_ON_BEAN(TRUTABEAN& RUTABEAN, TCON_DB& VCONN);
    // The vehicle's latest route.
    static void OBTENER_LAST_RUTA_BY_UNIDAD_ON_QRY(int VIDUNIDAD, db::Query& IBQ, TCON_DB& VCONN);
    // Routes created after VFECINI and before VFECFIN (both excluded).
    static void GET_RUTAS_BY_FECHA(const QDateTime& VFECINI, const QDateTime& VFECFIN, db::Query& VIBQ,
                                   TCON_DB& VCONN);
    // The routes query: per route its driver's ALIAS_EMP, odometer, total and numfolios; ids of 1
    // or more filter on driver, vehicle and assistant.
    static void GET_RUTAS_BY_FECHA_AND_PARAMS(const QDateTime& VFECINI, const QDateTime& VFECFIN, int ID_CHOFER,
                                              int ID_VEHICULO, int ID_AYUDANTE, db::Query& VIBQ, TCON_DB& VCONN);
    // The routes that hold a document, each with the document's STATUS_RD (also a route
    // without its vehicle row).
    static void OBTENER_RUTA_BY_VENTA(int VFOLIO, int VTD, const QString& SERIE, db::Query& IBQ, TCON_DB& VCONN);

    static void INSERT_VENTA_ON_RUTA(int VIDRUTA, int VSTATUS_RD, int VFOLIO, int VTD, const QString& VSERIE,
                                     TCON_DB& VCONN);
    static void DEL_VENTA_RUTA_DETALLE(int VIDRUTA, int VFOLIO, int VTD, const QString& VSERIE, TCON_DB& VCONN);
    static void DEL_ALL_VENTA_ON_RUTA_DET_DET(int VIDRUTA, int VFOLIO, int VTD, const QString& VSERIE,
                                              TCON_DB& VCONN);
    static void UPDATE_STATUS_ON_RUTADET(int VSTATUS, int VIDRUTA, int VFOLIO, int VTD, const QString& VSERIE,
                                         TCON_DB& VCONN);
    // Every document of the route not in error (6) takes VSTATUS; cancelled ones (-1) stay so.
    static void UPDATE_STATUS_ON_RUTADET_ALL_EXCEPT_ERROR(int VSTATUS, int VIDRUTA, TCON_DB& VCONN);
    // The route's documents not cancelled, with total, date, customer and DESC_ESTATUS_RD.
    static void OBTENER_RUTA_DETALLE_ON_QRY(int IDRUTA, db::Query& IBQ, TCON_DB& VCONN);
    // The recorded lines of a document on a route with their line's columns (FAC_DET), TOTAL,
    // DESC_ESTATUS_DET_DET and DESC_DET_ALL.
    static void OBTENER_RUTA_DETALLE_ALL_DET(int VIDRUTA, int VFOLIO, int VTD, const QString& VSERIE,
                                             db::Query& IBQR, TCON_DB& VCONN);
    static void OBTENER_RUTA_DETALLE_BY_CTRL(int VIDRUTA, int VFOLIO, int VTD, int VCTRL, const QString& VSERIE,
                                             db::Query& IBQR, TCON_DB& VCONN);
    static void INS_UPDATE_RUTA_DET_DET(int VIDRUTA, int VSTATUS_RD, int VFOLIO, int VTD, int VCTRL,
                                        const QString& VSERIE, const QString& VOBSERVA, TCON_DB& VCONN);
    static void UPDATE_RUTA_ON_VENTA(int VIDRUTA, int VFOLIO, int VTD, const QString& VSERIE, TCON_DB& VCONN);
    static void DEL_RUTA_ON_VENTA(int VFOLIO, int VTD, const QString& VSERIE, TCON_DB& VCONN);
    static void UPDATE_TIPO_ENTREGA_ON_VENTA(int VTE, int VFOLIO, int VTD, const QString& VSERIE, TCON_DB& VCONN);
    // The route's documents not cancelled, with customer, total and date.
    static TListMapString OBTENER_VENTAS_FROM_RUTA_ON_LIST(int IDRUTA, TCON_DB& VCONN);
    // Every line of the route's documents not cancelled, by barcode, with SAT product and unit
    // keys and the conversion factor: the goods a transfer or a Carta Porte carries.
    static TListMapString OBTENER_PRODUCTOS_FROM_RUTA_ON_LIST(int IDRUTA, TCON_DB& VCONN);
};
