#pragma once
#include "cfdi/rules/ICFDI.h"
#include "core/base/RowTypes.h"
#include <QString>

class TCON_DB;
class TraceFile;

// The cancellation of one listed document's CFDI, on the administration screen's shared
// connection. An invoice's SAT status is asked first: one the SAT already shows cancelled is only
// recorded, one requested but not cancellable goes back to active, any other is sent to the
// provider. A credit note or payment document is also undone in the sales tables, in the same
// transaction as the provider's request, so that step is committed only with a request the
// provider accepted (and then even when the status query or the recording that follow fail); a
// never-stamped one is undone in the sales tables alone. Any document never stamped ends as
// "CANCELACION SOLO EN SISTEMA", "CANCELACION EXITOSA", without a provider call.
class CfdiCancellation {
public:
    // The list row the cancellation works on.
    struct Documento {
        int cia = 1;
        int tipoDoc = 0;
        int folio = 0;
        QString serie;
        QString uuid;
        int statCfdi = 0;  // of the stored CFDI: 0 active, 1 requested, 5 cancelled
    };
    // What the reason dialog gathered.
    struct Solicitud {
        QString observaciones;
        QString motivo;
        QString uuidSustituye;
    };
    // What the screen shows: nothing (the stored CFDI was restored), or the memo and label, and
    // whether the list is read again.
    struct Resultado {
        bool mostrar = false;
        bool correcto = false;
        QString memo;
        QString etiqueta;
        bool refrescar = false;
    };

    static inline const QString kEXITO = "CANCELACION EXITOSA";
    static inline const QString kERROR = "ERROR AL CANCELAR CFDI ";
    static inline const QString kERROR_ESTATUS = "ERROR AL LLAMAR AL ESTATUS CFDI ";
    static inline const QString kSOLO_SISTEMA = "CANCELACION SOLO EN SISTEMA";
    static inline const QString kREACTIVA = "SE REACTIVA FOLIO";
    static inline const QString kNO_TIMBRADA = "Error LA NOTA REMISION NO HA SIDO TIMBRADA ";
    static inline const QString kERROR_VENTAS = "Error :ventad.cancelar_documento:";
    // %1: the document as the messages name it ("EL DOCUMENTO X-8"); %2: the UUID of its CFDI.
    static inline const QString kTIMBRADO =
        "Error: %1 YA ESTA TIMBRADO (UUID: %2). CONSULTE DE NUEVO LA LISTA ANTES DE CANCELARLO";

    // params: the run's settings ("RFC_CIA" required, "VERSION_CFDI").
    CfdiCancellation(TCON_DB& conn, const TMapString& params, TCFDIProgress& progress);

    // The refusal before anything is asked: an invoice without a stamp; empty when none.
    static QString refusal(const Documento& doc);
    // The question asked first of a document whose CFDI is cancelled already; empty for others.
    static QString reCancelQuestion(const Documento& doc);
    static QString question(const Documento& doc);

    // Runs the cancellation after the dialog was accepted, tracing its steps. Raises the
    // builder's failures and the sales step's, with nothing of this click left uncommitted.
    Resultado cancelar(const Documento& doc, const Solicitud& solicitud, TraceFile& trace);

    // The builder the last cancellation used.
    const ICFDIPtr& builder() const { return builder_; }

private:
    Resultado invoiceStatusFirst(const Documento& doc, const Solicitud& solicitud, TraceFile& trace, bool& goOn);
    Resultado atProvider(const Documento& doc, const Solicitud& solicitud, TraceFile& trace);
    // The sales-side step of a credit note or payment document, on a document still active only;
    // the document's row stays locked until the caller's transaction ends.
    void undoSale(const Documento& doc);
    // A credit note or payment document the list shows unstamped: undone in the sales tables
    // alone, unless a CFDI of it in force is stored by now (kTIMBRADO, nothing changed).
    Resultado salesOnly(const Documento& doc);
    // The UUID of the document's stored CFDI that is not cancelled; empty when none.
    QString uuidInForce(const Documento& doc);
    ICFDIPtr builderOfSettings();

    TCON_DB& conn_;
    TMapString params_;
    TCFDIProgress& progress_;
    ICFDIPtr builder_;
};
