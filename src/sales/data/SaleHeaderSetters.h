#pragma once
#include "core/base/RowTypes.h"
#include <QDateTime>
#include <QString>
#include <QVariant>

class TCON_DB;

// The few columns of a stored document that change after it was saved, and the reads the
// central service's synchronization makes of sales; on the caller's connection, nothing is
// committed.
class SaleHeaderSetters {
public:
    static void UPDATE_CONDICIONES_PAGO(const QString& value, const QString& SERIE, int IDVENTA, int NDOC, int VCIA,
                                        TCON_DB& CONN);
    static void UPDATE_METODOPAGO(const QString& value, const QString& SERIE, int IDVENTA, int NDOC, int VCIA,
                                  TCON_DB& CONN);
    static void UPDATE_MONEDA(int value, const QString& SERIE, int IDVENTA, int NDOC, int VCIA, TCON_DB& CONN);
    static void UPDATE_IDRELCFDI(const QString& value, const QString& SERIE, int IDVENTA, int NDOC, int VCIA,
                                 TCON_DB& CONN);
    static void UPDATE_IDUSOCFDI(const QString& value, const QString& SERIE, int IDVENTA, int NDOC, int VCIA,
                                 TCON_DB& CONN);

    // The central service's folio of a sale, written only while the sale has none.
    static void UPDATE_FOLIOWEB_ON_VENTAS(int VCIA, int TD, const QString& SERIE, int FOLIO, int FOLIOWEB,
                                          TCON_DB& VCONN);
    // FECHA_MOD, TIPO_DOC, FOLIO, SERIE of the company's direct invoices and tickets of the
    // warehouse that were cancelled at or after VFECHA or that the central service has not
    // numbered, oldest first. An empty warehouse raises "Error EN IDS ALMACENES ES VACIO...".
    static TListMapString GET_CURRENTLY_CHANGES_VENTA(int VCIA, const QString& VID_ALMACEN, const QDateTime& VFECHA,
                                                      TCON_DB& VCONN);
    // The same columns of those cancelled and not numbered by the central service.
    static TListMapString GET_VENTAS_CANCELADAS(int VCIA, const QString& VID_ALMACEN, TCON_DB& VCONN);
};
