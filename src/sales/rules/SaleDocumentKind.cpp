/*
 * Turns a screen's class name into a document kind and picks the series and folio that go with it.
 * A table of CFDI screens is searched first, and the print index decides when the class is not in
 * it. The resulting object carries the fixed series and counter letter that seriesIndex and
 * nextFolio work from.
 */
#include "sales/rules/SaleDocumentKind.h"
#include "core/base/TUTILS_DB.h"
#include "platform/base/AppError.h"
#include <array>

namespace {

struct CfdiScreen {
    const char* className;
    int tipoDoc;
    const char* title;
    const char* counter;
    int series;
    const char* missingSeries;
};

// Checked in this order; the first class that matches decides.
constexpr std::array<CfdiScreen, 6> kScreens{{
    {"TFVCONSIGNACION", 8, "FOLIO CONSIGNACION", "C", 0, ""},
    {"TFTRASLADOS", 6, "FOLIO TRASLADO CFDI", "P", 13, "Error no se encontro SERIE DE TRASLADOS CFDI=13"},
    {"TFANTICIPOS_CFDI", 4, "FOLIO ANTICIPO CFDI", "A", 12, "Error no se encontro SERIE DE ANTICIPOS CFDI=12"},
    {"TFPAGOS_CFDI_2", 10, "FOLIO PAGO CFDI", "X", 10, "Error no se encontro SERIE DE FOLIOS PAGOS CFDI=10"},
    {"TFNOTA_CREDITO_CFDI", 3, "NOTA DE CREDITO CFDI", "Z", 11, "Error no se encontro SERIE DE CREDITO CFDI=11"},
    {"TFNOTA_CARGO_CFDI", 7, "NOTA DE CARGO CFDI", "S", 14, "Error no se encontro SERIE DE NOTAS DE CARGO CFDI=14"},
}};

// The whole name must match, case included; null means an ordinary screen, which the caller
// settles by print index.
const CfdiScreen* screenOf(const QString& className)
{
    for (const CfdiScreen& s : kScreens)
        if (className == QLatin1String(s.className))
            return &s;
    return nullptr;
}

}  // namespace

SaleDocumentKind SaleDocumentKind::of(const QString& className, int printIndex, int selectedSeries)
{
    if (const CfdiScreen* s = screenOf(className))
        return {s->tipoDoc, s->title, s->counter, s->series, true};
    if (printIndex == 0)
        return {1, "FOLIO FACTURA", TUTILS_DB::FOLIO_LETTER_FAC(selectedSeries), 0, true};
    if (printIndex == 1)
        return {2, "FOLIO TICKET", "T", 0, false};
    // Every other index ends here, negative ones included.
    return {5, "FOLIO DEVOLUCION", "H", 0, false};
}

bool SaleDocumentKind::listsInvoiceSeriesOnly(const QString& className)
{
    return className == "TFVENTADIRECTA" || className == "TFVENTADIR_MOD_PRE";
}

int SaleDocumentKind::seriesIndex(const TLIST_DATOS_CVE& series, int serieFolioSetting) const
{
    // Ids are compared as numbers, so " 13 " matches 13. Text that is no number reads as 0, which
    // matches nothing because the ids looked for are above 0.
    const auto indexOf = [&](int id) {
        for (int i = 0; i < series.LIST_CVE.size(); ++i)
            if (series.LIST_CVE[i].trimmed().toInt() == id)
                return i;
        return -1;
    };
    // TFVCONSIGNACION is in the table with series 0, so it skips this branch and follows the
    // setting.
    if (fixedSeries > 0) {
        const int index = indexOf(fixedSeries);
        if (index < 0) {
            for (const CfdiScreen& s : kScreens)
                if (s.series == fixedSeries)
                    throw AppError(s.missingSeries);
        }
        return index;
    }
    const int index = indexOf(serieFolioSetting > 0 ? serieFolioSetting : 1);
    // With ids 1 and 2 and a setting of 5 the search gives -1 and entry 0 is selected. An empty
    // list keeps the -1, since it has no first entry.
    return index >= 0 || series.LIST_CVE.isEmpty() ? index : 0;
}

int SaleDocumentKind::nextFolio(TCON_DB& conn) const { return TUTILS_DB::GET_FOLIO(counter, 0, conn) + 1; }
