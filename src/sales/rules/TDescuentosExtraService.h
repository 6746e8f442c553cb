#pragma once
#include "core/base/RowTypes.h"
#include "sales/records/TVENTADETAILBEAN.h"
#include "sales/records/TVENTA_.h"
#include <QList>
#include <QString>

class TCON_DB;

// An extra discount on a stored credit ticket: a percentage added to every line's discount.
class TDescuentosExtraService {
public:
    static inline const QString kClassName = "TDescuentosExtraService";
    static inline const QString kFailure = "Error SAVE_DEV:";

    // The ticket (kind 2, series "0") with its lines, once it is active ("E: Venta status "),
    // not invoiced ("E: Venta TICKET con factura ") and on credit ("E: Venta de contado ").
    static TVENTA_ loadTicket(int folio, TCON_DB& conn, int cia);
    // A line's unit price with taxes before any discount: its price plus its unit discount.
    static double undiscountedPrice(const TVENTADETAILBEAN& line);
    // The line's percent with the extra one; never below 0.
    static double newPercent(const TVENTADETAILBEAN& line, double extra);
    // The document's total once the extra percent is applied to the lines.
    static double previewTotal(const QList<TVENTADETAILBEAN>& lines, double extra);

    // Rewrites every line's discount, price and taxes and the header's amounts (FIX_DATA_V at
    // the document's point of sale, warehouse and date), commits, then records the notification
    // (best effort). Refuses an invoiced document ("Error folio con factura") or one not active
    // ("Error folio con estatus erroneo"); a line taken above 100 % ("EL DESCUENTO DE LA
    // PARTIDA " + line + " REBASA EL 100%") or any other failure rolls back and raises
    // the cause, kFailure in its trail. Settings: "IDUSER".
    static void addDescuentoExtraVenta(const TMapString& settings, const QString& serie, TCON_DB& conn, double extra,
                                       int tipoDoc, int folio, int cia);
};
