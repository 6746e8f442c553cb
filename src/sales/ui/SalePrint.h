#pragma once
#include "core/base/RowTypes.h"
#include <QString>
#include <QStringList>

class QObject;
class TCON_DB;

// The printouts of the sale-entry screens through the report registry: the stored document
// (invoice preview, ticket), its warehouse exit sheets by class and its line labels, and the
// quotation of an exit folio. No window of its own: the registry previews and prints.
class SalePrint {
public:
    struct Document {
        int cia = 0;
        int tipoDoc = 0;
        int folio = 0;
        QString serie;
        QString warehouse;          // the default warehouse
        QString received, change;   // texts of the run's collection record
        QString dateTime;           // the printout's date and time text
        bool leyendaPagare = true;  // "LEYENDA PAGARE" as gathered at the last save
    };
    struct Switches {
        bool previewInvoice = false;  // "PREVISUALIZAR_VENTA_"
        bool printTicket = false;     // "IMP_TICKET": print, else preview
        bool taxesApart = false;      // "DESGLOSAR_IMPUESTOS_VENTA"
        bool exitSheets = false;      // "IMP_SALXCLAS_VENTAS"
        bool labels = false;          // "IMPRIMIR ETIQUETAS DETALLE"
    };

    // Prints the stored document and what goes with it. Returns the registry's answers that
    // were not "OK" (a layout key without a layout, for example) and the exit sheets that did
    // not print; a form that is not registered raises the registry's own error. A failure of the
    // exit sheets is told as the screens tell it, logged under the class name of screen.
    static QStringList printDocument(const Document& doc, const Switches& switches, const TMapString& settings,
                                     TCON_DB& conn, const QObject* screen = nullptr);

    // The label of every stored line with a detail text ("TFQRETI", preview).
    static QStringList printLabels(const Document& doc, const TMapString& settings, TCON_DB& conn);

    struct Quotation {
        int cia = 0;
        int folSal = 0;
        int customer = 0;
        QString dateTime;
        QString paymentType;
        QString remarks;
        QString warehouse;
        bool ticketLayout = false;  // "FORMATO TICKET COTIZACION"
        bool vatApart = false;      // "DESGLOSAR IVA COTIZACION"
    };
    // Stores and commits the exit folio's quotation, then previews it.
    static void printQuotation(const Quotation& q, const TMapString& settings, TCON_DB& conn);
};
