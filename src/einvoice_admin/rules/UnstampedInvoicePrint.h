#pragma once
#include "core/base/RowTypes.h"
#include "core/records/TDATA_GEN.h"
#include <QString>

class TCON_DB;

// The plain invoice layout of a cancelled invoice that was never stamped: what the registry
// previews for it. A stamped invoice prints from the stamping screen; an active one must be
// cancelled first.
class UnstampedInvoicePrint {
public:
    struct Impresion {
        QString layout;   // the setting "REPORT"
        qint16 mode = 0;  // preview
        TDATA_GEN datos;
    };
    static inline const QString kTIMBRADA = "Error: FACTURA TIMBRADA, IMPRIMIR DESDE MODULO TIMBRAR";
    static inline const QString kACTIVA = "Error:LA FACTURA AUN ESTA ACTIVA, NECESITAN CANCELAR :";

    // params must outlive the result (it is handed to the printout).
    static Impresion prepare(const QString& serie, int folio, int cia, const QString& almacen, TMapString& params,
                             TCON_DB& conn);
};
