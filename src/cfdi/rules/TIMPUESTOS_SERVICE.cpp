/*
 * Computes the taxes of payments from the invoices they pay. For each paid document it loads the
 * invoice's taxes, scales them to the share paid, converts them to the payment's currency and
 * groups them per payment; the groups are then converted to pesos and added to the running totals.
 * Amounts travel as text and become numbers only for each calculation, so the points where they
 * are rounded to cents decide the final figures.
 */
#include "cfdi/rules/TIMPUESTOS_SERVICE.h"
#include "cfdi/data/TCFDI_DAO.h"
#include "cfdi/data/TEXTRADATADAO.h"
#include "cfdi/rules/CfdiTexts.h"
#include "cfdi/rules/TUTILERIAS_CFDI_3_3.h"
#include "cfdi/rules/TUTILERIAS_CFDI_4_0.h"
#include "core/base/Rounding.h"
#include "core/base/SystemFormat.h"
#include "core/base/TFFunctions.h"
#include "platform/base/AppError.h"
#include "sales/data/SaleLoader.h"

namespace {

constexpr int kFACTURA = 1;

QString proportional(double base, double porcentaje, double tasa, QString& nuevaBase)
{
    // The tax is taken from the unrounded base: a new base of 3.0349 at rate 0.16 is stated as
    // 3.03, but its tax is 0.49 (from 0.485584), where starting from 3.03 would give 0.48.
    const double newBase = TFFunctions::GET_CANTIDAD_DE_PORCENTAJE(base, porcentaje);
    nuevaBase = cfditext::shortest(roundHalfAwayFromZero(newBase, 2));
    return cfditext::shortest(roundHalfAwayFromZero(newBase * tasa, 2));
}

QString added(const QString& total, const QString& value)
{
    return cfditext::shortest(cfditext::number(total) + cfditext::number(value));
}

// A factor that must be a positive number: an equivalence or an exchange rate; otherwise the
// message followed by the text found.
double factor(const QString& text, const QString& message)
{
    // The value later divides or multiplies amounts, so zero is refused along with negative and
    // unreadable texts.
    const std::optional<double> value = sysfmt::toFloat(text.trimmed());
    if (!value || *value <= 0)
        throw AppError(message + text);
    return *value;
}

// The document's shares, in the document's currency, taken into the payment's currency.
TImpuestosCP_bean inPaymentCurrency(TImpuestosCP_bean bean, double equivalencia)
{
    // bean is a copy, so the document's own ImpuestosCP_ByCfdi stays in its currency. Only the new
    // amounts are converted, and they are not rounded to cents here: that waits until the
    // documents have been grouped.
    const auto convert = [&](QString& amount) { amount = cfditext::shortest(cfditext::number(amount) / equivalencia); };
    for (TTRASLADO& t : bean.impuestos.Traslados.LIST_TRASLADOS) {
        convert(t.newBase);
        convert(t.newImporte);
    }
    for (TRETENCION& r : bean.impuestos.Retenciones.LIST_TRETENCION) {
        convert(r.NewBase);
        convert(r.newImporte);
    }
    return bean;
}

// The payment's amounts as its ImpuestosP states them (at cents), in pesos.
QString inPesos(const QString& amount, double tipoCambio)
{
    // Rounding comes before the multiplication: 10.006 at an exchange rate of 20 counts as 10.01
    // and gives 200.2, not 200.12. This keeps the peso totals consistent with the cents shown in
    // the payment.
    return cfditext::shortest(roundHalfAwayFromZero(cfditext::number(amount), 2) * tipoCambio);
}

}  // namespace

QString TIMPUESTOS_SERVICE::EQUIVALENCIA_DR(const tpago_docto_rel& docto, const QString& monedaP)
{
    // With equal currencies the stored TipoCambioDR is ignored, even when it is empty or different
    // from 1.
    return docto.MonedaDR == monedaP ? QStringLiteral("1") : docto.TipoCambioDR;
}

TLIST_TRASLADOS TIMPUESTOS_SERVICE::loadImpuestosGlobales(QList<tcomplemento_pago>& pagos, int CIA, TCON_DB& conn,
                                                          TLIST_TRETENCION& retenciones)
{
    TLIST_TRASLADOS traslados;
    double pagado = 0;
    for (tcomplemento_pago& pago : pagos) {
        TImpuestosCP_ALL_DR grupo;
        for (tpago_docto_rel& docto : pago.DoctosRelacionados) {
            const double importe = cfditext::number(docto.ImpPagado);
            // A Folio that is not a whole number raises here, which ends the whole calculation;
            // payments already processed keep what was filled in.
            docto.ImpuestosCP_ByCfdi = LOAD_EQUIVALENCIA_IMPUESTOS_BY_CFDI(
                CIA, kFACTURA, sysfmt::toIntOrRaise(docto.Folio), docto.Serie, importe, conn);
            const double equivalencia =
                factor(EQUIVALENCIA_DR(docto, pago.MonedaP),
                       "Error: EQUIVALENCIA INVALIDA DEL DOCUMENTO " + docto.Serie + "-" + docto.Folio + ": ");
            // The equivalence divides: 100 in the document's currency with an equivalence of 20 is
            // 5 in the payment's currency.
            grupo.impuestosDR.append(inPaymentCurrency(docto.ImpuestosCP_ByCfdi, equivalencia));
        }
        // Grouping works on the documents collected in impuestosDR, so it has to wait until the
        // last one has been appended.
        CALCULA_IMPUESTOS_GLOBALES_ALL_CFDIS(grupo);
        // The group is stored before the peso conversion below, which changes only the local copy.
        // Moving this line further down would leave pesos in the payment.
        pago.impuestosPago_ALL_DR = grupo;

        // Totales are in pesos, from what the payment states.
        const double tipoCambio = pago.TipoCambioP.trimmed().isEmpty()
                                      ? 1
                                      : factor(pago.TipoCambioP, "Error: TIPO DE CAMBIO INVALIDO DEL PAGO: ");
        // An empty TipoCambioP has counted as 1, so such a payment's amounts pass through as
        // pesos; a zero or unreadable one has raised.
        for (TTRASLADO& t : grupo.LIST_IMP_TRASLADO_GLOBAL.LIST_TRASLADOS) {
            t.newBase = inPesos(t.newBase, tipoCambio);
            t.newImporte = inPesos(t.newImporte, tipoCambio);
        }
        for (TRETENCION& r : grupo.list_imp_retenidos_global.LIST_TRETENCION) {
            r.NewBase = inPesos(r.NewBase, tipoCambio);
            r.newImporte = inPesos(r.newImporte, tipoCambio);
        }
        SUMA_IMPUESTOS_TRASLADADOS_EN_LISTA(grupo.LIST_IMP_TRASLADO_GLOBAL, traslados);
        // retenciones is added to without being cleared first, so entries the caller leaves in it
        // are included in the totals.
        SUMA_IMPUESTOS_RETENIDOS_EN_LISTA(grupo.list_imp_retenidos_global, retenciones);
        // Monto follows the same order as the taxes, cents first and then the exchange rate:
        // 100.004 at 17.5 adds 1750.
        pagado += roundHalfAwayFromZero(cfditext::number(pago.Monto), 2) * tipoCambio;
    }
    traslados.TOTALPAGOS = pagado;
    return traslados;
}

TImpuestosCP_bean TIMPUESTOS_SERVICE::LOAD_EQUIVALENCIA_IMPUESTOS_BY_CFDI(int CIA, int tipoDoc, int folio,
                                                                          const QString& serie, double importePagado,
                                                                          TCON_DB& conn)
{
    TImpuestosCP_bean bean = LOAD_IMPUESTOS_CFDI_BY_KEY(CIA, tipoDoc, folio, serie, conn);
    const TVENTAGRAL venta = SaleLoader::LOAD_VENTA_GRAL(serie, folio, tipoDoc, CIA, conn);
    // The share is measured against the sale's total, taxes included, and then applied to each tax
    // base: 580 paid of 1160 is 50 percent, so a base of 1000 becomes 500 and its tax at 0.16
    // becomes 80.
    CALCULA_NUEVOS_PORCENTAJES_IMPUESTOS(bean, TFFunctions::GET_PORC_DE_CANTIDAD(venta.vtotal, importePagado));
    return bean;
}

TImpuestosCP_bean TIMPUESTOS_SERVICE::LOAD_IMPUESTOS_CFDI_BY_KEY(int CIA, int tipoDoc, int folio, const QString& serie,
                                                                 TCON_DB& conn)
{
    const std::optional<TFCDI_BEAN> cfdi =
        TCFDI_DAO::GET_FAC_CFDI(tipoDoc, serie, QString::number(folio), TCFDI_DAO::BY_NOTE, conn);
    // The match is on the exact text "4.0"; any other version, an empty one included, goes to the
    // 3.3 reader.
    if (TEXTRADATADAO::getDataBean(CIA, tipoDoc, folio, serie, conn).version == "4.0")
        return TUTILERIAS_CFDI_4_0::get_Impuestos_to_complementoPagos(cfdi, CIA, tipoDoc, folio, serie, &conn);
    return TUTILERIAS_CFDI_3_3::get_Impuestos_to_complementoPagos(cfdi, CIA, tipoDoc, folio, serie, &conn);
}

void TIMPUESTOS_SERVICE::CALCULA_NUEVOS_PORCENTAJES_IMPUESTOS(TImpuestosCP_bean& bean, double porcentaje)
{
    // proportional returns the tax and writes the new base through its last argument. The original
    // Base is only read, so a second call with another percentage starts afresh instead of
    // compounding.
    for (TTRASLADO& t : bean.impuestos.Traslados.LIST_TRASLADOS)
        t.newImporte = proportional(cfditext::number(t.Base), porcentaje, cfditext::number(t.Get_Tasa()), t.newBase);
    for (TRETENCION& r : bean.impuestos.Retenciones.LIST_TRETENCION)
        r.newImporte =
            proportional(cfditext::number(r.Get_Base()), porcentaje, cfditext::number(r.Get_Tasa()), r.NewBase);
}

void TIMPUESTOS_SERVICE::CALCULA_IMPUESTOS_GLOBALES_ALL_CFDIS(TImpuestosCP_ALL_DR& impuestos)
{
    impuestos.FILL_IMP_GLOBLAES_TRASPASO();
    impuestos.FILL_IMP_GLOBLAES_RETENCION();
}

void TIMPUESTOS_SERVICE::SUMA_IMPUESTOS_TRASLADADOS_EN_LISTA(const TLIST_TRASLADOS& origen, TLIST_TRASLADOS& destino)
{
    for (const TTRASLADO& t : origen.LIST_TRASLADOS) {
        // Tax and rate together form the key, so the same tax at 0.16 and at 0.08 keeps two
        // separate totals.
        if (TTRASLADO* total =
                TImpuestosCP_ALL_DR::GET_DATA_IMP_TASLADADO_BY_ID(t.Get_Impuesto(), t.Get_Tasa(), destino)) {
            total->newImporte = added(total->newImporte, t.newImporte);
            total->newBase = added(total->newBase, t.newBase);
        } else {
            destino.ADD_TRASLADO(t);
        }
    }
}

void TIMPUESTOS_SERVICE::SUMA_IMPUESTOS_RETENIDOS_EN_LISTA(const TLIST_TRETENCION& origen, TLIST_TRETENCION& destino)
{
    for (const TRETENCION& r : origen.LIST_TRETENCION) {
        // The rate is not part of the key here: retentions of one tax at different rates merge
        // into one entry, which keeps the rate of the first one added.
        if (TRETENCION* total = TImpuestosCP_ALL_DR::GET_DATA_IMP_RETENCION_BY_ID(r.Get_Impuesto(), destino)) {
            total->newImporte = added(total->newImporte, r.newImporte);
            total->NewBase = added(total->NewBase, r.NewBase);
        } else {
            destino.ADD_RETEN(r);
        }
    }
}
