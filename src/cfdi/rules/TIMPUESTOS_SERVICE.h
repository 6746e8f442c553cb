#pragma once
#include "cfdi/records/TImpuestosCP.h"
#include "cfdi/records/tcomplemento_pago.h"
#include <QList>

class TCON_DB;

// The taxes of a payment complement: each paid document's taxes read from its stamped CFDI
// and taken in proportion to the amount paid, grouped per payment and summed over all payments.
// Works on the caller's connection; reads only.
class TIMPUESTOS_SERVICE {
public:
    // Fills every paid document's ImpuestosCP_ByCfdi (in the document's currency) and every
    // payment's impuestosPago_ALL_DR (in the payment's currency: each document's amounts divided
    // by its EquivalenciaDR); returns the transferred totals per tax and rate in pesos (each
    // payment's amounts, at cents, times its TipoCambioP; TOTALPAGOS the payments' Monto times
    // TipoCambioP) and leaves the retained totals per tax in pesos in retenciones. Paid documents
    // are invoices of company CIA.
    static TLIST_TRASLADOS loadImpuestosGlobales(QList<tcomplemento_pago>& pagos, int CIA, TCON_DB& conn,
                                                 TLIST_TRETENCION& retenciones);
    // The EquivalenciaDR of a paid document: "1" in the payment's own currency, else its stored
    // TipoCambioDR.
    static QString EQUIVALENCIA_DR(const tpago_docto_rel& docto, const QString& monedaP);
    // The taxes of the stamped document in proportion to importePagado of its sale's total.
    static TImpuestosCP_bean LOAD_EQUIVALENCIA_IMPUESTOS_BY_CFDI(int CIA, int tipoDoc, int folio, const QString& serie,
                                                                 double importePagado, TCON_DB& conn);
    // The taxes of the stamped document, read by the reader of the version it was issued with.
    static TImpuestosCP_bean LOAD_IMPUESTOS_CFDI_BY_KEY(int CIA, int tipoDoc, int folio, const QString& serie,
                                                        TCON_DB& conn);
    // Every tax's newBase (rounded to cents) and newImporte (the unrounded new base times the rate,
    // rounded to cents) for the percentage of its base.
    static void CALCULA_NUEVOS_PORCENTAJES_IMPUESTOS(TImpuestosCP_bean& bean, double porcentaje);
    // The payment's taxes grouped: transferred per tax and rate, retained per tax.
    static void CALCULA_IMPUESTOS_GLOBALES_ALL_CFDIS(TImpuestosCP_ALL_DR& impuestos);
    // Adds each entry's newImporte and newBase into the entry of the same tax (and rate) of
    // destino, or copies it there.
    static void SUMA_IMPUESTOS_TRASLADADOS_EN_LISTA(const TLIST_TRASLADOS& origen, TLIST_TRASLADOS& destino);
    static void SUMA_IMPUESTOS_RETENIDOS_EN_LISTA(const TLIST_TRETENCION& origen, TLIST_TRETENCION& destino);
};
