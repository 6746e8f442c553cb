#pragma once
#include "core/base/TIBQ_CONV.h"
#include <QString>

class TCON_DB;

// Which document a sale-entry screen produces, decided by its class name and, on ordinary
// screens, by the print kind (0 "FACTURA", 1 "TICKET", 2 and above "DEVOLUCION").
struct SaleDocumentKind {
    int TIPO_DOC = 2;
    QString title;        // caption of the folio
    QString counter;      // folio counter letter
    int fixedSeries = 0;  // series id of the CFDI document screens; 0: the "SERIE_FOLIO" setting
    bool showSeries = true;

    // selectedSeries is the id of the series chosen on the screen (the invoice counter).
    static SaleDocumentKind of(const QString& className, int printIndex, int selectedSeries);
    // The direct and price-editable sales list only invoice series (ids below 10).
    static bool listsInvoiceSeriesOnly(const QString& className);

    // The entry of series to select: the fixed series of a CFDI screen (missing: an error
    // naming it), else the setting (0 or below reads as 1; a missing id selects the first).
    int seriesIndex(const TLIST_DATOS_CVE& series, int serieFolioSetting) const;
    // The folio the next document will take; reads the counter without moving it.
    int nextFolio(TCON_DB& conn) const;
};
