#pragma once
#include "core/base/RowTypes.h"
#include "inventory/records/TRUTADETBEAN.h"
#include <QList>

class TCON_DB;

// The state logic of delivery routes over TRUTADAO. Every operation works on the connection
// given; only DEL_VENTA_ON_RUTA commits (or rolls back) it.
class TRUTASERVICE {
public:
    // The vehicle's latest route (empty when it has none).
    static TListMapString OBTENER_LAST_RUTA_BY_UNIDAD_ON_QRY(int VIDUNIDAD, TCON_DB& VCONN);
    static TListMapString OBTENER_RUTA_DETALLE_ON_LIST(int ID_RUTA, TCON_DB& VCONN);
    // 6 when a recorded line of a document still on the route (not cancelled) carries a
    // delivery error, else 0.
    static int OBTENER_STATUS_APARTIR_DEL_DETALLE(int ID_RUTA, TCON_DB& VCONN);
    // Adds the documents (state 0), sets their sale's route and delivery by route (1).
    static void INSERT_LIST_VENTAS_TO_RUTA(const QList<TRUTADETBEAN>& VENTAS, int ID_RUTA, TCON_DB& VCONN);
    // Takes a document off a route: its line results, its route row and its sale's route; commits.
    // A failure rolls back and raises.
    static void DEL_VENTA_ON_RUTA(int VIDRUTA, int VFOLIO, int VTD, const QString& VSERIE, TCON_DB& VCONN);
    // Below 5: started now; otherwise finished now, and every document neither in error nor
    // cancelled becomes delivered (5). Raises "Error AL ACTUALIZAR RUTA" + the reason.
    static void CAMBIAR_ESTATUS_RUTA(int ID_RUTA, int STATUS, TCON_DB& VCONN);
    // A cancelled sale: on each route where its document is still below 5 it becomes -1.
    static void CANCEL_VENTA_ON_RUTAS(int VFOLIO, int VTD, const QString& SERIE, TCON_DB& VCONN);
};
