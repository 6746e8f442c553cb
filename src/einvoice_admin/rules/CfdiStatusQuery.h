#pragma once
#include "cfdi/rules/ICFDI.h"
#include <QString>

class TCON_DB;

// The SAT status of a stamped document asked from the administration list: through the builder
// of the version the document was issued with (its extra data; "4.0", else 3.3).
class CfdiStatusQuery {
public:
    struct Documento {
        int cia = 1;
        int tipoDoc = 0;
        int folio = 0;
        QString serie;
        QString uuid;
    };
    // What the screen shows: the memo's text and the result label.
    struct Respuesta {
        bool correcto = false;
        QString memo;
        QString etiqueta;
    };

    static inline const QString kSIN_TIMBRE = "Validación:  NO ESTÁ TIMBRADA ÉSTA FACTURA, FAVOR DE REVISAR ";
    static inline const QString kEXITO = "LLAMADO ESTATUS EXITOSO";
    static inline const QString kERROR = "ERROR AL LLAMAR AL ESTATUS CFDI ";

    // Asks the status, tracing the call in "LOGBTN.TXT"; raises kSIN_TIMBRE without a UUID.
    // The builder used stays in `builder`.
    static Respuesta consultar(TCON_DB& conn, const Documento& doc, ICFDIPtr& builder);
};
