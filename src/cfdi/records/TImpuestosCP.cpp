/*
 * Groups the taxes of the documents paid by one payment into the payment's totals. Both FILL
 * methods walk impuestosDR, look each tax up in a local list, then add to the match or append a
 * new entry, and replace the member list at the end. The payment's shares must already be in
 * newImporte and newBase / NewBase. The two groupings do not depend on each other, and repeating
 * one does not count amounts twice.
 */
#include "cfdi/records/TImpuestosCP.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCONVERS_.h"
#include "platform/base/AppError.h"

namespace {

// Amounts are written with the system's decimal point whatever the locale of the workstation.
double amount(const TImpuestosCP_bean& document, const QString& text)
{
    if (const auto value = sysfmt::toFloat(text))
        return *value;
    throw AppError("Error: IMPORTE INVALIDO EN IMPUESTOS DEL DOCUMENTO " + document.cfdi + ": " + text);
}

// The parse of total needs no check: it is either a text that amount() accepted when the entry was
// made or the result of an earlier sum.
QString sum(const QString& total, double added) { return TCONVERS_::FLOATTOSTR_(*sysfmt::toFloat(total) + added); }

}  // namespace

void TImpuestosCP_ALL_DR::FILL_IMP_GLOBLAES_TRASPASO()
{
    TLIST_TRASLADOS grouped;
    for (const TImpuestosCP_bean& document : impuestosDR) {
        for (const TTRASLADO& t : document.impuestos.Traslados.LIST_TRASLADOS) {
            // Both amounts are parsed even for a first entry that only copies the texts, so a bad
            // one is reported with the document it came from.
            const double importe = amount(document, t.newImporte);
            const double base = amount(document, t.newBase);
            // Shares of 16 and 8 for the same tax at "0.160000" become one entry of 24; a rate
            // written "0.16" would start an entry of its own.
            if (TTRASLADO* g = GET_DATA_IMP_TASLADADO_BY_ID(t.Get_Impuesto(), t.Get_Tasa(), grouped)) {
                g->newImporte = sum(g->newImporte, importe);
                g->newBase = sum(g->newBase, base);
                continue;
            }
            TTRASLADO entry;
            entry.Set_Impuesto(t.Get_Impuesto());
            entry.Set_Tasa(t.Get_Tasa());
            entry.Set_TipoFactor(t.Get_TipoFactor());
            entry.newImporte = t.newImporte;
            entry.newBase = t.newBase;
            grouped.ADD_TRASLADO(entry);
        }
    }
    // Only the entries are replaced, so TOTALPAGOS in the member keeps its value.
    LIST_IMP_TRASLADO_GLOBAL.LIST_TRASLADOS = grouped.LIST_TRASLADOS;
}

void TImpuestosCP_ALL_DR::FILL_IMP_GLOBLAES_RETENCION()
{
    TLIST_TRETENCION grouped;
    for (const TImpuestosCP_bean& document : impuestosDR) {
        for (const TRETENCION& r : document.impuestos.Retenciones.LIST_TRETENCION) {
            const double importe = amount(document, r.newImporte);
            const double base = amount(document, r.NewBase);
            // The rate is not compared, so a merged entry keeps the rate and factor of the first
            // document that had the tax.
            if (TRETENCION* g = GET_DATA_IMP_RETENCION_BY_ID(r.Get_Impuesto(), grouped)) {
                g->newImporte = sum(g->newImporte, importe);
                g->NewBase = sum(g->NewBase, base);
                continue;
            }
            TRETENCION entry;
            entry.Set_Impuesto(r.Get_Impuesto());
            entry.newImporte = r.newImporte;
            entry.Set_Tasa(r.Get_Tasa());
            entry.Set_TipoFactor(r.Get_TipoFactor());
            entry.NewBase = r.NewBase;
            grouped.ADD_RETEN(entry);
        }
    }
    list_imp_retenidos_global = grouped;
}

TTRASLADO* TImpuestosCP_ALL_DR::GET_DATA_IMP_TASLADADO_BY_ID(const QString& impuesto, const QString& tasa,
                                                             TLIST_TRASLADOS& list)
{
    for (auto it = list.LIST_TRASLADOS.rbegin(); it != list.LIST_TRASLADOS.rend(); ++it) {
        if (it->Get_Impuesto() == impuesto && it->Get_Tasa() == tasa)
            return &*it;
    }
    return nullptr;
}

TRETENCION* TImpuestosCP_ALL_DR::GET_DATA_IMP_RETENCION_BY_ID(const QString& impuesto, TLIST_TRETENCION& list)
{
    for (auto it = list.LIST_TRETENCION.rbegin(); it != list.LIST_TRETENCION.rend(); ++it) {
        if (it->Get_Impuesto() == impuesto)
            return &*it;
    }
    return nullptr;
}
