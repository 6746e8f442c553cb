#pragma once
#include "cfdi/records/Acuse2.h"
#include "core/base/RowTypes.h"
#include <QString>

// The SAT's status of a stamped CFDI, read from either kind of status reply into one status
// dictionary (keys "EstadoComprobante", "EstadoCancelacion", "EsCancelable").
class TCANCEL_CFDI {
public:
    TCANCEL_CFDI() = default;
    // The fields of the dictionary; a missing key reads as empty.
    explicit TCANCEL_CFDI(const TMapString& status);

    QString EdoCancel_cfdi;  // EstadoComprobante: "Vigente", "Cancelado", ...
    QString EdoCFDI;         // EstadoCancelacion: the state of the cancellation request
    QString EsCancelable;

    // "EstadoComprobante:…  EstadoCancelacion:…  EsCancelable:…", the result's CODIGO.
    QString CODIGO() const;

    // The dictionary of the SAT's own reply.
    static TMapString READ_RESULT_CONSULTA_CFDI_CONECTIA(const Acuse2& reply);
    // The dictionary of the SOAP provider's status XML; empty for an empty text. EsCancelable
    // "true" becomes "SI" and "false" "NO"; any other text stays. A text that is not XML or
    // lacks one of the elements raises.
    static TMapString READ_RESULT_CONSULTA_CFDI(const QString& reply);
};
