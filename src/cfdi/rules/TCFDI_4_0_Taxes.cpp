// The document-level taxes of a CFDI 4.0 and the check of its total against its concepts.
#include "cfdi/rules/CfdiConcepts.h"
#include "cfdi/rules/CfdiNoteBuild.h"
#include "cfdi/rules/TCFDI_4_0.h"
#include "core/base/Rounding.h"
#include "core/base/TMANAGER_LIST.h"
#include "sales/data/TIMPUESTOS_X_VENTA_DAO.h"

namespace {

constexpr int kTRASLADADO = 1;
constexpr int kRETENIDO = 2;

}  // namespace

void TCFDI_4_0::ASIGNAR_RETENCION(TConceptos& partes, int tipoDoc, const QString& serie, int folio, TCON_DB& conn)
{
    cfdibuild::writeRetenciones(fXmlComprobante,
                                TIMPUESTOS_X_VENTA_DAO::MERGE_IMPUESTOS_GLOBALES(
                                    IMPUESTOS_VENTA(tipoDoc, serie, folio, conn), kRETENIDO, -FNUM_DEC),
                                partes);
}

void TCFDI_4_0::ASIGNAR_TRASLADO(TConceptos& partes, int tipoDoc, int folio, const QString& serie)
{
    // The document's tax rows; without rows, the concepts'.
    TIMPUESTOS impuestos = LOAD_IMPUESTOS_TRASLADO_FROM_IMPUESTOS_GLOBALES(serie, tipoDoc, folio);
    if (impuestos.Traslados.LIST_TRASLADOS.isEmpty())
        impuestos = LOAD_IMPUESTOS_TRASLADO_FROM_PARTES(partes);
    const QList<TTRASLADO>& traslados = impuestos.Traslados.LIST_TRASLADOS;
    if (!traslados.isEmpty())
        fXmlComprobante.Get_Impuestos().Set_TotalImpuestosTrasladados(impuestos.Get_TotalImpuestosTrasladados());
    partes.TOTALIMPTRAS = cfditext::number(impuestos.Get_TotalImpuestosTrasladados());
    for (const TTRASLADO& t : traslados) {
        if (t.Get_Impuesto().isEmpty())
            continue;
        cfdv40::TXMLComprobante_Impuestos_Traslados_Traslado traslado =
            fXmlComprobante.Get_Impuestos().Get_Traslados().Add();
        traslado.Set_Impuesto(t.Get_Impuesto());
        if (!t.Get_Tasa().isEmpty())
            traslado.Set_TasaOCuota(t.Get_Tasa());
        traslado.Set_Importe(t.Get_Importe());
        if (!t.Get_TipoFactor().isEmpty())
            traslado.Set_TipoFactor(t.Get_TipoFactor());
        if (!t.Base.isEmpty())
            traslado.Set_Base(t.Base);
    }
}

TIMPUESTOS TCFDI_4_0::LOAD_IMPUESTOS_TRASLADO_FROM_PARTES(TConceptos& partes)
{
    // Amounts and bases summed per rate text.
    TMapString importeIva, importeIeps, baseIva, baseIeps;
    double total = 0;
    for (TConceptos_Concepto& parte : partes.Conceptos) {
        if (parte.B_IVA == "1")
            TMANAGER_LIST::FIND_IN_LIST_AND_ADD_VALUE(importeIva, parte.PORC_IVA, parte.TOT_IVA);
        if (Desglosar_Ieps && parte.PORC_IEPS != "0")
            TMANAGER_LIST::FIND_IN_LIST_AND_ADD_VALUE(importeIeps, parte.PORC_IEPS, parte.TOT_IEPS);
        for (const auto& t : parte.Get_Impuestos().Get_Traslados().Traslados) {
            if (t.Get_Impuesto() == "002")
                TMANAGER_LIST::FIND_IN_LIST_AND_ADD_VALUE(baseIva, t.Get_TasaOCuota(), t.Get_Base());
            else if (t.Get_Impuesto() == "003")
                TMANAGER_LIST::FIND_IN_LIST_AND_ADD_VALUE(baseIeps, t.Get_TasaOCuota(), t.Get_Base());
        }
        total += cfditext::number(parte.TOT_IVA);
        if (Desglosar_Ieps)
            total += cfditext::number(parte.TOT_IEPS);
    }
    TIMPUESTOS impuestos;
    impuestos.Set_TotalImpuestosTrasladados(cfditext::money(total, FNUM_DEC));
    const auto add = [&](const QString& impuesto, const QString& tasa, double importe, const TMapString& bases) {
        TTRASLADO t;
        t.Set_Impuesto(impuesto);
        t.Set_Tasa(tasa.isEmpty() ? tasa : cfditext::unitValue(cfditext::number(tasa)));
        t.Set_Importe(cfditext::money(importe, FNUM_DEC));
        t.Set_TipoFactor("Tasa");
        t.Base = cfditext::money(TMANAGER_LIST::FIND_IN_LIST_TO_FLOAT(bases, tasa, true), FNUM_DEC);
        impuestos.Traslados.ADD_TRASLADO(t);
    };
    for (auto it = importeIva.cbegin(); it != importeIva.cend(); ++it)
        add("002", it.key(), cfditext::number(it.value()), baseIva);
    for (auto it = importeIeps.cbegin(); it != importeIeps.cend(); ++it)
        if (cfditext::number(it.value()) > 0)
            add("003", it.key(), cfditext::number(it.value()), baseIeps);
    return impuestos;
}

TIMPUESTOS TCFDI_4_0::LOAD_IMPUESTOS_TRASLADO_FROM_IMPUESTOS_GLOBALES(const QString& serie, int tipoDoc, int folio)
{
    TIMPUESTOS impuestos;
    double total = 0;
    for (const TIMPUESTOS_X_VENTA_BEAN& row : TIMPUESTOS_X_VENTA_DAO::MERGE_IMPUESTOS_GLOBALES(
             IMPUESTOS_VENTA(tipoDoc, serie, folio, *CON_DB), kTRASLADADO, -FNUM_DEC)) {
        TTRASLADO t;
        t.Set_Impuesto(row.CID_IMP == "IVA" ? "002" : "003");
        t.Base = cfditext::money(row.CBASE, FNUM_DEC);
        t.Set_Tasa(row.CPORCENTAJE);
        t.Set_Importe(cfditext::money(row.CIMPORTE, FNUM_DEC));
        t.Set_TipoFactor("Tasa");
        impuestos.Traslados.ADD_TRASLADO(t);
        total += roundHalfAwayFromZero(row.CIMPORTE, 2);
    }
    impuestos.Set_TotalImpuestosTrasladados(cfditext::money(total, FNUM_DEC));
    return impuestos;
}

const QList<TIMPUESTOS_X_VENTA_BEAN>& TCFDI_4_0::IMPUESTOS_VENTA(int tipoDoc, const QString& serie, int folio,
                                                                 TCON_DB& conn)
{
    if (!FIMPUESTOS || FIMPUESTOS->tipoDoc != tipoDoc || FIMPUESTOS->serie != serie || FIMPUESTOS->folio != folio)
        FIMPUESTOS = TaxRows{tipoDoc, serie, folio,
                             TIMPUESTOS_X_VENTA_DAO::GET_ALL_IMPUESTOSXVENTA(tipoDoc, serie, folio, conn)};
    return FIMPUESTOS->rows;
}

void TCFDI_4_0::FIX_CANTIDADES(TConceptos& partes, const QString& serie, int folio, int tipoDoc)
{
    cfdiconcepts::discountOfConcepts(fXmlComprobante, partes, FNUM_DEC);
    // The amounts written must be numbers: an empty or malformed one fails the build here.
    const double total = cfditext::number(fXmlComprobante.Get_Total());
    cfditext::number(fXmlComprobante.Get_SubTotal());
    if (partes.TOTALIMPTRAS > 0)
        cfditext::number(fXmlComprobante.Find_Impuestos().Get_TotalImpuestosTrasladados());
    cfdibuild::followConceptTotals(fXmlComprobante, total, partes, FNUM_DEC, {FCIA, serie, folio, tipoDoc}, *CON_DB);
}
