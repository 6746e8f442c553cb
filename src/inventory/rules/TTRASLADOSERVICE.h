#pragma once
#include "inventory/records/TCAJA.h"
#include <QList>
#include <QStringList>
#include <memory>

class TCON_DB;

// The Carta Porte complement of an exit folio filled from a delivery route, provided by the
// electronic-invoicing subsystem: it finds or creates the folio's complement of the type given,
// fills its goods from the route and writes its XML, on the caller's connection.
class RouteCartaPorte {
public:
    virtual ~RouteCartaPorte() = default;
    virtual void FILL_AND_SAVE_FROM_RUTA(int VID_RUTA, int FOL_SAL, qint16 typeComplemento, TCON_DB& VCON) = 0;
};

// Fills transfer documents: the boxes of a transfer capture from packing lists, and the lines of
// a warehouse exit folio from a delivery route (with its Carta Porte) or from a sale. Nothing is
// committed: the caller commits or rolls back.
class TTRASLADOSERVICE {
public:
    struct Cajas {
        QList<TCAJA> cajas;
        QStringList sinProducto;  // barcodes of list lines that match no product
    };

    // One box per line of the packing lists IDSROMANEO (numbers separated by ","), of capture
    // folio, at warehouse IDALMACEN. A line whose barcode matches no product is left out and named.
    static Cajas romaneo2Cajas(int folio, const QString& IDALMACEN, const QString& IDSROMANEO, TCON_DB& VCON);
    // The same boxes stored as pending rows of the capture (kind 6, no box folio yet).
    static Cajas loadDataFromRomaneo(int folio, const QString& IDALMACEN, const QString& IDSROMANEO, TCON_DB& VCON);

    // The goods of route VID_RUTA with quantity above 0 as lines of exit folio FOL_SAL_ALM_DESTINO,
    // numbered after its highest line, at the run's default warehouse ALMACEN.
    static void ADD_PRODUCTOS_FROM_RUTA_TO_TRASLADO(int VID_RUTA, int FOL_SAL_ALM_DESTINO, const QString& ALMACEN,
                                                    TCON_DB& VCON);
    // The route's lines and then its Carta Porte complement (type 1).
    static void FILL_TRASLADO_Y_CARTAPORTE_FROM_RUTA(int VID_RUTA, int FOL_SAL_ALM_DESTINO, const QString& ALMACEN,
                                                     TCON_DB& VCON);
    // The lines of sale document VTIPODOC, VSERIE, VFOL with quantity above 0 as lines of the exit folio.
    static void ADDVENTA_TO_TRASLADO(const QString& VALM, int VTIPODOC, int VFOL, const QString& VSERIE,
                                     int VFOL_SAL_ALM_DESTINO, TCON_DB& VCON);

    static inline const QString kCartaPorteNoDisponible = "Error: CARTA PORTE NO DISPONIBLE";
    // Until one is plugged in, the Carta Porte step raises kCartaPorteNoDisponible.
    static void setCartaPorte(std::unique_ptr<RouteCartaPorte> cartaPorte);
};
