#pragma once
#include "core/base/RowTypes.h"
#include "inventory/records/TOBJ_INV_PEPS.h"
#include "sales/records/TRESUL_PROCESO.h"
#include "sales/rules/DirectSaleSave.h"
#include <QDateTime>
#include <QString>

class TCON_DB;

// The settlement of a consignment: the consigned goods come back into stock. In one transaction
// of a connection of its own the consignment is marked settled (ESTATUS 1; a settled one is
// refused), every line's whole consigned quantity is entered (code 8, "ENTRADA X CAN CONSIG",
// the consignment's folio as voucher) and the layer work that gives back what the consignment
// document took is recorded; after the commit the layers are posted.
class TCONSIGBUSINESS {
public:
    static inline const QString kStarted = "INI PROCESO DEVOLUCION MATERIAL";
    static inline const QString kFinished = "PROCESO FINAL REGRESAR PRODUCTOS ";
    static inline const QString kSettled = "Error: LA CONSIGNACION YA FUE LIQUIDADA";
    static inline const QString kNoLines = "Error NO EXISTE DETALLE PARA GUARDAR";
    static inline const QString kNegative = "Error NO PUEDE SER NEGATIVO EL IMPORTE, REVISAR CANTIDADES ...";

    struct Consignment {
        int tipoDoc = 8;
        int folio = 0;
        QString serie;
    };

    // The outcome: FINISHED with kFinished (and, on a new line, the warning of layers that could
    // not be posted yet), or FAILED with "ERROR:" + the cause and nothing stored.
    static TRESUL_PROCESO SAVE_CONSIGNACION(int VCIA, const QString& VALMACEN, const DirectSaleSave::Database& database,
                                            const Consignment& consignment, const QDateTime& VFECHA, int userId = 0);

    // Why the settlement's lines (rows of the detail query) cannot be saved; empty when they can.
    static QString refusal(const TListMapString& lines);
    // The presentations a line may come back in: those of its product in company VCIA whose
    // factor is not above the consigned one, largest first (CB, NOMBRE, UNIDAD, FACTOR_CONV).
    static TListMapString returnPresentations(const QString& product, double factor, int VCIA, TCON_DB& conn);

    // Posts the stock entries of every line in the connection's transaction; the layer rows that
    // give the consignment's layers back are returned for the caller to record.
    static TLIST_INV_PEPS REGRESAR_PRODUCTOS(int VCIA, const QString& VALMACEN, TCON_DB& conn,
                                             const Consignment& consignment, const QDateTime& VFECHA, int userId);
};
