#pragma once
#include "core/base/RowTypes.h"
#include "inventory/records/TOBJ_INV_PEPS.h"
#include "sales/records/TVENTADETAILBEAN.h"
#include "sales/records/TVENTAGRAL.h"
#include <QList>
#include <QStringList>

class TCON_DB;
namespace db {
class Query;
}

// Returns of ticket items. The working rows of a return transaction live in DEVOLUCION, one
// per ticket line; DO_DEVOLUCION makes the return on a connection of its own, as one unit:
// the ticket's lines reduced, the return document (kind 5) with the lines returned, their
// stock entries (movement 8) and the layer work giving their layers back, and both documents'
// amounts brought in line with their lines, each priced as a sale of what it holds. The money
// handed back is what the ticket loses, which its receivable's rows give back; the return
// document keeps the goods' own amount, a cent or two apart where the ticket's rounding to cents
// falls otherwise. Every other operation works in the transaction of the connection handed to it
// and commits nothing.
class TDEVDAO {
public:
    static inline const QString kFailure = "Error SAVE_DEV:";
    static inline const QString kOverReturn = "Error:CANTIDAD A DEVOLVER MAYOR A LA DISPONIBLE";
    static inline const QString kNothing = "Error:NO HAY CANTIDAD A DEVOLVER";
    static inline const QString kBadQuantity = "Cantidad no válida, favor de verificar ...";

    struct Database {
        QString name;
        QStringList params;  // the user and password lines
    };

    // The checks of a ticket before a return: active, not invoiced and, when paid in cash, its
    // charge not yet in a cash cut. Raises "E: Venta status ", "E: Venta TICKET con factura " or
    // "E: VENTA CON CORTE DE CAJA ..." + the cut's number.
    static void CHECK_TICKET(const TVENTAGRAL& ticket, TCON_DB& conn);

    // Loads the ticket for a return: checked as above, a new transaction number from the
    // exit-folio counter and one row per line; returns the number. Nothing is committed.
    static int START_DEV(int folio, const QString& serie, int cia, TCON_DB& conn);

    static void INSERT_DATA_TO_DEV(int trx, const TVENTAGRAL& ticket, TCON_DB& conn,
                                   const QList<TVENTADETAILBEAN>& lines);
    static void INSERT_ITEM_TO_DEV(const TVENTAGRAL& ticket, int trx, TCON_DB& conn, const TVENTADETAILBEAN& line);
    // Opens the grid rows of a transaction: TRX, CTRL, PRODUCTO, DESC_PRODUCTO, DESC_UNIDAD,
    // TOTALMIVA, CANTIDAD_OR, DEVOLUCION, CANTIDAD_X_DEV and IMPORTETODEV.
    static void LOAD_DEV(int td, int folio, db::Query& query, TCON_DB& conn, int trx, const QString& serie, int cia);
    // The quantity to return of one row.
    static void UPDATE_X_DEV(int trx, int ctrl, double quantity, TCON_DB& conn);
    // The quantity typed for a row, at the stock's precision: rounded to 3 decimals as the
    // movement poster rounds (0 leaves the row out), checked and stored; returns what was
    // stored. Text that is no finite number, or a negative one, raises kBadQuantity; more than
    // the ticket line still holds raises kOverReturn. Nothing is stored then.
    static double TYPED_X_DEV(int trx, int ctrl, const QString& typed, TCON_DB& conn);
    // What goes back to the customer for the rows of transaction trx, before they are returned:
    // what the ticket will lose, its total less the total its lines state without the rows'
    // quantities, at cents.
    static double GET_IMPORTE_TO_DEV(int trx, TCON_DB& conn);

    struct Returned {
        TVENTAGRAL document;  // the return document's header
        double refund = 0;    // what the ticket lost: the money its refund and charge rows give back
    };
    // Makes the return of the rows of transaction trx ("CN" and "LOGIN" from the settings;
    // "CN" is also the till whose drawer pays back). A conflict with another workstation runs
    // the whole unit again; any other failure leaves nothing and raises the cause, kFailure in
    // its trail. The layer work is recorded in the unit and posted after the commit (or by the
    // start-up pass).
    static Returned DO_DEVOLUCION(const TMapString& settings, int trx, const Database& database, int cia,
                                  const QString& serie, int folio, int td);

    // The return document's header (kind 5, folio from counter "H" given), inserted as a header only.
    static TVENTAGRAL DEVOLUCION_VENTA_GRAL(int trx, const TVENTAGRAL& ticket, TCON_DB& conn, const QString& pv,
                                            const QString& login, int folio, const QDateTime& when);
    // Moves the quantity from the ticket line to the return document, with its stock entry;
    // raises kOverReturn when the line no longer holds it.
    static void DEVOLUCION_ITEM(const TVENTAGRAL& ret, const TVENTAGRAL& ticket, TCON_DB& conn,
                                const TVENTADETAILBEAN& line, double quantity);
    // The layer row that gives back what line ctrl of exit folio vale took of the product.
    static TOBJ_INV_PEPS devolucion_PEPS(int cia, const QString& vale, double quantity, const QString& product,
                                         const QString& warehouse, int ctrl, double factor, const QDateTime& when);
};
