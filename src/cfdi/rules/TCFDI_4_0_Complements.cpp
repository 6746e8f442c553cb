// The complements of a CFDI 4.0: the Pagos 2.0 complement of a payment document, the INE
// complement handed in and the Carta Porte or Comercio Exterior complement stored for the
// document's exit folio.
#include "cfdi/data/TCOMPLEMENTOPAGODAO.h"
#include "cfdi/records/CfdiNamespaces.h"
#include "cfdi/rules/CfdiNoteBuild.h"
#include "cfdi/rules/CfdiTexts.h"
#include "cfdi/rules/PaymentRefusals.h"
#include "cfdi/rules/TCFDI_4_0.h"
#include "cfdi/rules/TCartaPorteService.h"
#include "cfdi/rules/TIMPUESTOS_SERVICE.h"
#include "platform/base/AppError.h"
#include "sales/records/TVENTAGRAL.h"

namespace {

// The same document type for which SET_ENCABEZADO declares the pago20 prefix and its schema; the
// two must change together.
constexpr int kPAGO = 10;

// The tax figures are kept as text: they are parsed and written back with two decimals, so "160"
// becomes "160.00".
QString money2(const QString& value) { return cfditext::money(cfditext::number(value), 2); }

// Writes the summary of the whole complement from the taxes gathered over its payments. A tax that
// is not found leaves its attributes out, while MontoTotalPagos is written in any case.
void writeTotales(Pagos20::TXMLPagos_Totales totales, TLIST_TRASLADOS& traslados, TLIST_TRETENCION& retenciones)
{
    using T = Pagos20::TXMLPagos_Totales;
    // Ties each IVA rate to its pair of setters. Rates are compared as text, so they must keep the
    // six decimals of the stored rate: "0.16" would not stand for "0.160000".
    const struct {
        const char* tasa;
        void (T::*base)(const QString&);
        void (T::*importe)(const QString&);
    } iva[] = {{"0.160000", &T::Set_TotalTrasladosBaseIVA16, &T::Set_TotalTrasladosImpuestoIVA16},
               {"0.080000", &T::Set_TotalTrasladosBaseIVA8, &T::Set_TotalTrasladosImpuestoIVA8},
               {"0.000000", &T::Set_TotalTrasladosBaseIVA0, &T::Set_TotalTrasladosImpuestoIVA0}};
    for (const auto& rate : iva) {
        // A null pointer means no payment carries that rate. With a base of 1000 and a tax of 160
        // at 0.160000, the IVA16 attributes get 1000.00 and 160.00; a zero rate that is found is
        // still written, with its base.
        if (const TTRASLADO* t = TImpuestosCP_ALL_DR::GET_DATA_IMP_TASLADADO_BY_ID("002", rate.tasa, traslados)) {
            (totales.*rate.base)(money2(t->newBase));
            (totales.*rate.importe)(money2(t->newImporte));
        }
    }
    // Withheld taxes are looked up by tax code alone, without a rate: 001 is ISR and 002 is IVA.
    if (const TRETENCION* isr = TImpuestosCP_ALL_DR::GET_DATA_IMP_RETENCION_BY_ID("001", retenciones))
        totales.Set_TotalRetencionesISR(money2(isr->newImporte));
    if (const TRETENCION* iva = TImpuestosCP_ALL_DR::GET_DATA_IMP_RETENCION_BY_ID("002", retenciones))
        totales.Set_TotalRetencionesIVA(money2(iva->newImporte));
    // TOTALPAGOS travels in the list of transferred taxes, so that list is needed even when it
    // holds no tax rows.
    totales.Set_MontoTotalPagos(cfditext::money(traslados.TOTALPAGOS, 2));
}

void writeDocto(Pagos20::TXMLPagos_Pago_DoctoRelacionado docto, const tpago_docto_rel& pagado, const QString& monedaP)
{
    // Empty identification fields are left out instead of being written as empty attributes.
    if (!pagado.IdDocumento.isEmpty())
        docto.Set_IdDocumento(pagado.IdDocumento);
    if (!pagado.Serie.isEmpty())
        docto.Set_Serie(pagado.Serie);
    if (!pagado.Folio.isEmpty())
        docto.Set_Folio(pagado.Folio);
    // The equivalence relates the document's currency to the payment's, so it is written only
    // together with MonedaDR.
    if (!pagado.MonedaDR.isEmpty()) {
        docto.Set_MonedaDR(pagado.MonedaDR);
        docto.Set_EquivalenciaDR(TIMPUESTOS_SERVICE::EQUIVALENCIA_DR(pagado, monedaP));
    }
    cfdibuild::writeDoctoBalance(docto, pagado);
    const TIMPUESTOS& impuestos = pagado.ImpuestosCP_ByCfdi.impuestos;
    // Becomes true with the first tax row of either kind and decides ObjetoImpDR at the end: "02"
    // for a document with taxes, "01" for one without.
    bool conImpuestos = false;
    for (const TRETENCION& r : impuestos.Retenciones.LIST_TRETENCION) {
        // ImpuestosDR is reached only from inside the two loops, so a document without tax rows
        // does not ask for it. Withheld taxes go before transferred ones, the order the schema
        // sets.
        auto retencion = docto.Get_ImpuestosDR().Get_RetencionesDR().Add();
        retencion.Set_BaseDR(money2(r.NewBase));
        retencion.Set_ImporteDR(money2(r.newImporte));
        retencion.Set_ImpuestoDR(r.Get_Impuesto());
        retencion.Set_TipoFactorDR(r.Get_TipoFactor());
        retencion.Set_TasaOCuotaDR(r.Get_Tasa());
        conImpuestos = true;
    }
    for (const TTRASLADO& t : impuestos.Traslados.LIST_TRASLADOS) {
        auto traslado = docto.Get_ImpuestosDR().Get_TrasladosDR().Add();
        traslado.Set_BaseDR(money2(t.newBase));
        traslado.Set_ImporteDR(money2(t.newImporte));
        traslado.Set_ImpuestoDR(t.Get_Impuesto());
        traslado.Set_TipoFactorDR(t.Get_TipoFactor());
        traslado.Set_TasaOCuotaDR(t.Get_Tasa());
        conImpuestos = true;
    }
    docto.Set_ObjetoImpDR(conImpuestos ? "02" : "01");
}

void writeImpuestosP(Pagos20::TXMLPagos_Pago_ImpuestosP impuestosP, const TImpuestosCP_ALL_DR& grupo)
{
    // These are the figures grouped for the whole payment, not those of one related document. A
    // withheld tax states just its code and amount here, whereas a transferred one also states its
    // base, factor and rate.
    for (const TRETENCION& r : grupo.list_imp_retenidos_global.LIST_TRETENCION) {
        auto retencion = impuestosP.Get_RetencionesP().Add();
        retencion.Set_ImpuestoP(r.Get_Impuesto());
        retencion.Set_ImporteP(money2(r.newImporte));
    }
    for (const TTRASLADO& t : grupo.LIST_IMP_TRASLADO_GLOBAL.LIST_TRASLADOS) {
        auto traslado = impuestosP.Get_TrasladosP().Add();
        traslado.Set_BaseP(money2(t.newBase));
        traslado.Set_ImpuestoP(t.Get_Impuesto());
        traslado.Set_TipoFactorP(t.Get_TipoFactor());
        traslado.Set_TasaOCuotaP(t.Get_Tasa());
        traslado.Set_ImporteP(money2(t.newImporte));
    }
}

}  // namespace

// Prepares the stored payments, figures their taxes and builds the complement in a document of its
// own, which is copied into the CFDI at the end. A refusal therefore leaves the CFDI without a
// partial complement.
void TCFDI_4_0::ASIGNAR_PAGOS(const TVENTAGRAL& venta)
{
    // GENERAR_CFD calls this for the payment node whatever the note's type, so other types are
    // turned away here.
    if (venta.vtipo_doc != kPAGO)
        return;
    QList<tcomplemento_pago> pagos = TCOMPLEMENTOPAGODAO::GET_FILL_COMP_PAGOS(venta.VFOL_SAL, *CON_DB);
    if (pagos.isEmpty())
        return;
    // No result is taken, so this acts on pagos itself. It has to come before the check, the taxes
    // and the nodes, which all read the same list.
    cfdibuild::writtenRates(pagos, cfditext::kEquivalenciaDRDecimals);
    // The taxes are figured from the payments' amounts: a payment without them is refused first.
    if (const QString missing = paymentrefusal::missingFigure(pagos, "4.0"); !missing.isEmpty())
        throw AppError(missing);
    // Filled by loadImpuestosGlobales as an output argument, while the transferred taxes are its
    // return value; writeTotales needs both.
    TLIST_TRETENCION retenciones;
    TLIST_TRASLADOS traslados = TIMPUESTOS_SERVICE::loadImpuestosGlobales(pagos, FCIA, *CON_DB, retenciones);

    fPAGOSXML = std::make_unique<TXMLDocument>();
    FXMLPAGOS = Pagos20::GetPagos20(*fPAGOSXML);
    FXMLPAGOS.Set_Version("2.0");
    writeTotales(FXMLPAGOS.Get_Totales(), traslados, retenciones);
    for (const tcomplemento_pago& p : pagos) {
        Pagos20::TXMLPagos_Pago pago = FXMLPAGOS.Get_Pago().Add();
        pago.Set_FechaPago(cfdibuild::fechaPago(p.FechaPago));
        cfdibuild::writePagoFields(pago, p);
        for (const tpago_docto_rel& pagado : p.DoctosRelacionados)
            writeDocto(pago.Get_DoctoRelacionado().Add(), pagado, p.MonedaP);
        writeImpuestosP(pago.Get_ImpuestosP(), p.impuestosPago_ALL_DR);
    }
    // Kept as the last step because a copy is appended: whatever is written to FXMLPAGOS
    // afterwards would not reach the CFDI.
    fXmlComprobante.Get_Complemento().AppendCopy(FXMLPAGOS);
}

void TCFDI_4_0::ASIGNAR_COMPLEMENTOS(const TVENTAGRAL& venta, const TCOMPLEMENTOS* COMPLEMENTOS)
{
    // Comes before the type check below, so an INE complement is added whatever the type of the
    // note, provided it was handed in for this exit folio.
    if (const std::shared_ptr<TCOMP_INE> ine = cfdibuild::ineOfNote(COMPLEMENTOS, venta.VFOL_SAL)) {
        fXmlComprobante.Get_Complemento().AppendCopy(ine->XML_INE);
        cfdibuild::traceIne(*ine);
    }
    if (venta.vtipo_doc != 1 && venta.vtipo_doc != 6)
        return;
    // A document may carry both its Carta Porte and its Comercio Exterior, kept by its exit folio.
    for (const qint16 type : {TCartaPorteService::kCARTA_PORTE, TCartaPorteService::kCOMERCIO_EXTERIOR}) {
        const auto stored = GET_COMPLEMENTO(venta.relationsExitFolio(), type, *CON_DB);
        // No stored row, or a row with empty XML, is not an error: the loop goes on to the next
        // type.
        if (!stored || stored->XML.isEmpty())
            continue;
        TXMLDocument complemento;
        // A Carta Porte passes through FOR_STAMPING unless stampGiven is set; a Comercio Exterior
        // is taken exactly as stored.
        complemento.LoadFromXML(type == TCartaPorteService::kCARTA_PORTE && !stampGiven
                                    ? TCartaPorteService::FOR_STAMPING(*stored, *CON_DB).toUtf8()
                                    : stored->XML.toUtf8());
        // The returned node is the copy inside the CFDI. The prefix must be declared on it, since
        // complemento is destroyed at the end of this pass.
        TXMLNode copy = fXmlComprobante.Get_Complemento().AppendCopy(complemento.DocumentElement());
        // The sending step prefixes the block "cce11:"; the prefix is declared on the root only
        // when the header was asked with the complements map.
        if (type == TCartaPorteService::kCOMERCIO_EXTERIOR && !fXmlComprobante.HasAttribute("xmlns:cce11"))
            copy.SetAttribute("xmlns:cce11", QString::fromLatin1(cfdins::ComercioExterior11.uri));
    }
}

std::optional<TCARTAPORTEBEAN> TCFDI_4_0::GET_COMPLEMENTO(int folioSalida, qint16 typeComplemento, TCON_DB& conn)
{
    // The bean serves as a search key: just the exit folio and the type are filled in. An empty
    // result means nothing is stored for that pair.
    TCARTAPORTEBEAN row;
    row.FOLIOSALIDA = folioSalida;
    row.typeComple = typeComplemento;
    return TCartaPorteService::FIND_CARTAPORTE(row, conn);
}
