#pragma once
#include "core/base/RowTypes.h"
#include <QDateTime>
#include <QString>

class TCON_DB;
class TPLANTILLA_DETBEAN;

// Services on products inside the caller's transaction (the caller commits or rolls back):
// the first line of a new pre-sale for an invoice template, the rebuild of a product's monthly
// history and stock, and the move of a presentation to another general product.
class TPRODUCTOSERVICE {
public:
    // The exit folio of the new pre-sale, or 0 with the reason in resultado ("OK" otherwise).
    // data must hold "IVA" and "ID_ALMACEN"; "LOGIN" names who made it. A barcode of no active
    // presentation is refused before a folio is taken.
    static int find_productoEinsertSalam(int idcliente, const QDateTime& fechahora, const QString& ED_COD_BAR,
                                         const TPLANTILLA_DETBEAN& plantilla, const TMapString& data,
                                         TCON_DB& VCONNSAVE, QString& resultado);
    // Rebuilds the monthly history of the barcode's product from 2001 to tomorrow and its stock.
    static void FIX_HISTORY(const QString& VPROD, const QString& VCB, TCON_DB& VCONN);
    // With UPDATE_ID the presentation VCB moves to PRODUCTONEW; the history of the barcode and
    // the stock of both keys are rebuilt. Past movements stay under the key they were posted with.
    static void CHANGE_IDMATERIA_TO_NEWIDMATERIA(bool UPDATE_ID, const QString& PRODUCTONEW, const QString& PRODUCTOOLD,
                                                 const QString& VCB, TCON_DB& VCONNSAVE);
};
