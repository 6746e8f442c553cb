/*
 * Turns a stamped CFDI 4.0 back into the program's records. The Pagos path finds the payments
 * element, has readTotales collect the sums over all payments, then builds one record per payment
 * through readPago, which draws on documentTaxes and paymentTaxes. The taxes of an invoice being
 * paid come from two places: transfers from the Comprobante's own summary, withholdings from its
 * concepts through ProcesarConceptos. Work common to other CFDI versions is left to inherited
 * routines, which receive the 4.0 parser as an argument.
 */
#include "cfdi/rules/TUTILERIAS_CFDI_4_0.h"
#include "cfdi/records/pagos20.h"
#include "cfdi/rules/CfdiTexts.h"
#include "cfdi/rules/CfdiTrial.h"
#include "cfdi/rules/PagoFields.h"
#include "cfdi/rules/TCartaPorteService.h"
#include "core/base/SystemFormat.h"
#include "core/base/TFile.h"
#include "platform/base/AppError.h"
#include "platform/xml/TXMLDocument.h"

namespace {

constexpr const char* kPagos20Namespace = Pagos20::TargetNamespace;
constexpr char kSinPagos[] = "Error no se encontro los datos de pago del xml";

// Text that toFloat cannot turn into a number counts as 0, so such an amount adds nothing to a sum
// instead of stopping the read.
double numberOrZero(const QString& text) { return sysfmt::toFloat(text).value_or(0); }

// The tax is fixed at 002, the SAT key for IVA, because the transferred totals read here are all
// IVA and differ only in rate.
TTRASLADO totalTraslado(const QString& tasa, const QString& base, const QString& importe)
{
    TTRASLADO t;
    t.Set_Impuesto("002");
    t.Set_Tasa(tasa);
    t.Base = base;
    t.Set_Importe(importe);
    return t;
}

TRETENCION totalRetencion(const QString& impuesto, const QString& importe)
{
    TRETENCION r;
    r.Set_Impuesto(impuesto);
    r.Set_Importe(importe);
    return r;
}

// A total gives a row when its amount text is not empty. The test is on the text and not on the
// value, so IVA at 0 % with an amount of "0.00" still gives its row. The element carries no rate
// of its own, so each rate is supplied here, spelled with six decimals as a CFDI writes
// TasaOCuota.
void readTotales(const Pagos20::TXMLPagos_Totales& totales, TLIST_TRASLADOS& traslados, TLIST_TRETENCION& retenciones)
{
    if (!totales.Get_TotalTrasladosImpuestoIVA0().isEmpty())
        traslados.ADD_TRASLADO(
            totalTraslado("0.000000", totales.Get_TotalTrasladosBaseIVA0(), totales.Get_TotalTrasladosImpuestoIVA0()));
    if (!totales.Get_TotalTrasladosImpuestoIVA8().isEmpty())
        traslados.ADD_TRASLADO(
            totalTraslado("0.080000", totales.Get_TotalTrasladosBaseIVA8(), totales.Get_TotalTrasladosImpuestoIVA8()));
    if (!totales.Get_TotalTrasladosImpuestoIVA16().isEmpty())
        traslados.ADD_TRASLADO(totalTraslado("0.160000", totales.Get_TotalTrasladosBaseIVA16(),
                                             totales.Get_TotalTrasladosImpuestoIVA16()));
    if (!totales.Get_TotalRetencionesIVA().isEmpty())
        retenciones.ADD_RETEN(totalRetencion("002", totales.Get_TotalRetencionesIVA()));
    if (!totales.Get_TotalRetencionesISR().isEmpty())
        retenciones.ADD_RETEN(totalRetencion("001", totales.Get_TotalRetencionesISR()));
    if (!totales.Get_TotalRetencionesIEPS().isEmpty())
        retenciones.ADD_RETEN(totalRetencion("003", totales.Get_TotalRetencionesIEPS()));
}

// Amounts, bases and rates are carried over as text, so nothing is rounded or reformatted on the
// way.
TImpuestosCP_bean documentTaxes(const Pagos20::TXMLPagos_Pago_DoctoRelacionado& doc)
{
    TImpuestosCP_bean bean;
    const auto impuestos = doc.Find_ImpuestosDR();
    const auto traslados = impuestos.Find_TrasladosDR();
    for (int i = 0; i < traslados.Count(); ++i) {
        const auto t = traslados.Get_TrasladoDR(i);
        TTRASLADO item;
        item.Set_Impuesto(t.Get_ImpuestoDR());
        item.Set_Tasa(t.Get_TasaOCuotaDR());
        item.Set_TipoFactor(t.Get_TipoFactorDR());
        item.Set_Importe(t.Get_ImporteDR());
        item.Base = t.Get_BaseDR();
        bean.impuestos.Traslados.ADD_TRASLADO(item);
    }
    const auto retenciones = impuestos.Find_RetencionesDR();
    for (int i = 0; i < retenciones.Count(); ++i) {
        const auto r = retenciones.Get_RetencionDR(i);
        TRETENCION item;
        item.Set_Impuesto(r.Get_ImpuestoDR());
        item.Set_Tasa(r.Get_TasaOCuotaDR());
        item.Set_TipoFactor(r.Get_TipoFactorDR());
        item.Set_Importe(r.Get_ImporteDR());
        item.Set_Base(r.Get_BaseDR());
        bean.impuestos.Retenciones.ADD_RETEN(item);
    }
    return bean;
}

// Base and amount go to newBase and newImporte, not to the Base and Importe that documentTaxes
// fills, so code that reads payment-level rows must use those fields. A withholding at this level
// gets only its tax and amount; its rate and base stay unset.
void paymentTaxes(const Pagos20::TXMLPagos_Pago& pago, TImpuestosCP_ALL_DR& all)
{
    const auto impuestos = pago.Find_ImpuestosP();
    const auto traslados = impuestos.Find_TrasladosP();
    for (int i = 0; i < traslados.Count(); ++i) {
        const auto t = traslados.Get_TrasladoP(i);
        TTRASLADO item;
        item.Set_Impuesto(t.Get_ImpuestoP());
        item.newBase = t.Get_BaseP();
        item.Set_TipoFactor(t.Get_TipoFactorP());
        item.Set_Tasa(t.Get_TasaOCuotaP());
        item.newImporte = t.Get_ImporteP();
        all.LIST_IMP_TRASLADO_GLOBAL.ADD_TRASLADO(item);
    }
    const auto retenciones = impuestos.Find_RetencionesP();
    for (int i = 0; i < retenciones.Count(); ++i) {
        const auto r = retenciones.Get_RetencionP(i);
        TRETENCION item;
        item.Set_Impuesto(r.Get_ImpuestoP());
        item.newImporte = r.Get_ImporteP();
        all.list_imp_retenidos_global.ADD_RETEN(item);
    }
}

// The shared reader takes the payment and its related documents; the lambda adds what this version
// needs for each document. EquivalenciaDR lands in TipoCambioDR, so that field holds the
// equivalence here.
tcomplemento_pago readPago(const Pagos20::TXMLPagos_Pago& p)
{
    tcomplemento_pago pago = readPagoAndDoctos(p, [](const auto& d, tpago_docto_rel& doc) {
        doc.TipoCambioDR = d.Get_EquivalenciaDR();
        doc.objetoImpuesto = d.Get_ObjetoImpDR();
        doc.ImpuestosCP_ByCfdi = documentTaxes(d);
    });
    paymentTaxes(p, pago.impuestosPago_ALL_DR);
    return pago;
}

// The prefix is part of the comparison and letter case is not: "CFDI:concepto" matches
// "cfdi:Concepto", while a bare "Concepto" does not.
bool named(const TXMLNode& node, const QString& name)
{
    return node.NodeName().compare(name, Qt::CaseInsensitive) == 0;
}

}  // namespace

void TUTILERIAS_CFDI_4_0::LOAD_PARTES_FROM_XML_(TConceptos& PARTES_, const cfdv40::TXMLComprobante& fXmlComprobante,
                                                QStringList& SL)
{
    loadConcepts(PARTES_, fXmlComprobante.Find_Conceptos(), SL, true);
}

TMapString TUTILERIAS_CFDI_4_0::LOAD_COMPLEMENTO_INE_FROM_XML(const TXMLNode& NODE1)
{
    if (NODE1.ChildCount() == 0)
        throw AppError(kSinPagos);
    TXMLNode ine;
    // The loop condition ends the search at the first match, so a later child with TipoComite is
    // not looked at.
    for (int i = 0; i < NODE1.ChildCount() && !ine; ++i) {
        if (NODE1.ChildNode(i).HasAttribute("TipoComite"))
            ine = NODE1.ChildNode(i);
    }
    TMapString values;
    // Here the map has no keys at all, which lets a caller tell a missing complement from one
    // whose values are empty.
    if (!ine)
        return values;
    const TXMLNode entidad = childNamed(ine, "Entidad");
    const QString contabilidad = childNamed(entidad, "Contabilidad").Attribute("IdContabilidad");
    values["TipoProceso"] = ine.Attribute("TipoProceso");
    values["TipoComite"] = ine.Attribute("TipoComite");
    // The key is spelled "CveEnditad" in the map, and lookups have to use the same spelling.
    values["CveEnditad"] = entidad.Attribute("ClaveEntidad");
    values["Ambito"] = entidad.Attribute("Ambito");
    // The id passes through an integer, which drops leading zeros: "000123" becomes "123". An
    // empty id skips the conversion, since toIntOrRaise is meant for text that must be a number.
    values["IdContabilidad"] = contabilidad.isEmpty() ? QString() : QString::number(sysfmt::toIntOrRaise(contabilidad));
    return values;
}

QList<tcomplemento_pago> TUTILERIAS_CFDI_4_0::LOAD_COMP_PAGOS_FROM_XML(const TXMLNode& NODE1,
                                                                       TLIST_TRASLADOS& LIST_IMP_TRASLADO_GLOBAL,
                                                                       TLIST_TRETENCION& LIST_IMP_retencion_GLOBAL,
                                                                       QString& totalPagos)
{
    // Both lists are emptied before the element is looked for, so a call that raises does not
    // leave totals of an earlier document in them. totalPagos is not touched until the element has
    // been found.
    LIST_IMP_TRASLADO_GLOBAL = TLIST_TRASLADOS();
    LIST_IMP_retencion_GLOBAL = TLIST_TRETENCION();
    // A null node takes the same way out as a Complemento without payments: both end in the error
    // below.
    const TXMLNode found = NODE1 ? NODE1.FindChild("Pagos", kPagos20Namespace) : TXMLNode();
    if (!found)
        throw AppError(kSinPagos);
    const Pagos20::TXMLPagos pagos(found);
    const auto totales = pagos.Find_Totales();
    totalPagos = totales.Get_MontoTotalPagos();
    readTotales(totales, LIST_IMP_TRASLADO_GLOBAL, LIST_IMP_retencion_GLOBAL);

    QList<tcomplemento_pago> result;
    const auto list = pagos.Get_Pago();
    for (int i = 0; i < list.Count(); ++i)
        result << readPago(list.Get_Item(i));
    return result;
}

TImpuestosCP_bean TUTILERIAS_CFDI_4_0::get_Impuestos_to_complementoPagos(const std::optional<TFCDI_BEAN>& CFDI_BEAN,
                                                                         int, int, int FOLIO, const QString& SERIE,
                                                                         TCON_DB*)
{
    const auto read = [](const cfdv40::TXMLComprobante& comprobante, TImpuestosCP_bean& bean) {
        // The declaration doubles as the test, so a document without Conceptos keeps an empty list
        // of withholdings.
        if (const TXMLNode conceptos = comprobante.Find_Conceptos())
            bean.impuestos.Retenciones.LIST_TRETENCION = ProcesarConceptos(conceptos);
        // The document-level transfers already come grouped by tax and rate and are taken as they
        // stand. Document-level withholdings in a CFDI 4.0 state no rate, which is why those are
        // summed from the concepts above.
        const auto traslados = comprobante.Find_Impuestos().Find_Traslados();
        for (int i = 0; i < traslados.Count(); ++i) {
            const auto t = traslados.Get_Traslado(i);
            bean.impuestos.Traslados.ADD_TRASLADO(trasladoOf(t, t.Get_Base()));
        }
    };
    return paidDocumentTaxes(CFDI_BEAN, FOLIO, SERIE, &cfdv40::GetComprobante40, read);
}

// Two concepts withholding tax 002 at "0.100000", with bases 100 and 52.5 and amounts 10 and 5.25,
// give one row with base 152.5 and amount 15.25. Rows keep the order in which their tax and rate
// first appear.
QList<TRETENCION> TUTILERIAS_CFDI_4_0::ProcesarConceptos(const TXMLNode& ConceptosNode)
{
    QList<TRETENCION> sums;
    QStringList trail{ConceptosNode.NodeName()};
    const QList<TXMLNode> conceptos = ConceptosNode.ChildNodes();
    for (const TXMLNode& concepto : conceptos) {
        // The name is noted before the filter, so the trail also shows children that are then
        // skipped.
        trail << concepto.NodeName();
        if (!named(concepto, "cfdi:Concepto"))
            continue;
        const TXMLNode retenciones = concepto.FindChild("cfdi:Impuestos").FindChild("cfdi:Retenciones");
        for (const TXMLNode& r : retenciones.ChildNodes()) {
            if (!named(r, "cfdi:Retencion"))
                continue;
            const QString impuesto = r.Attribute("Impuesto");
            const QString tasa = r.Attribute("TasaOCuota");
            const double base = numberOrZero(r.Attribute("Base"));
            const double importe = numberOrZero(r.Attribute("Importe"));
            // Rates are compared as text: "0.10" and "0.100000" would give two rows.
            auto same = std::find_if(sums.begin(), sums.end(), [&](const TRETENCION& s) {
                return s.Get_Impuesto() == impuesto && s.Get_Tasa() == tasa;
            });
            if (same != sums.end()) {
                // The running sums live in the row as text, so each addition parses them, adds,
                // and writes them back.
                same->Set_Base(cfditext::shortest(numberOrZero(same->Get_Base()) + base));
                same->Set_Importe(cfditext::shortest(numberOrZero(same->Get_Importe()) + importe));
            } else {
                TRETENCION item;
                item.Set_Impuesto(impuesto);
                item.Set_Tasa(tasa);
                item.Set_Base(cfditext::shortest(base));
                item.Set_Importe(cfditext::shortest(importe));
                // TipoFactor is not part of the match; the row keeps that of its first
                // withholding.
                item.Set_TipoFactor(r.Attribute("TipoFactor"));
                sums << item;
            }
        }
    }
    if (!conceptos.isEmpty() && !cfditrial::running())
        TFile::create_file2("loglast.txt", trail);
    return sums;
}

std::unique_ptr<TCARTA_PORTE> TUTILERIAS_CFDI_4_0::LOAD_COMP_cartaporte_FROM_XML(const TXMLNode& NODE1)
{
    // The first child with TranspInternac decides the outcome: when its name or namespace is
    // another, the search ends there and later children are not tried.
    for (const TXMLNode& child : NODE1.ChildNodes()) {
        if (!child.HasAttribute("TranspInternac"))
            continue;
        // Read in place: the prefix may be declared on the Comprobante rather than on the element.
        if (child.LocalName() != QLatin1String(CartaPorte30::RootTag)
            || child.NamespaceURI() != QLatin1String(CartaPorte30::TargetNamespace))
            return nullptr;
        return TCartaPorteService::GET_CP_DTO_FROM_NODE(CartaPorte30::TXMLCartaPorte(child));
    }
    return nullptr;
}

void TUTILERIAS_CFDI_4_0::getFolioYTotal4_0(const QString& xml, QString& folio, QString& importe)
{
    // Passing the 4.0 parser is what ties the shared routine to this version; the same holds for
    // the insert below.
    readFolioAndTotal(xml, &cfdv40::GetComprobante40, folio, importe);
}

QString TUTILERIAS_CFDI_4_0::LOAD_INSERT_XML_FROM_FILE(const TMapString& PS, TCON_DB& condb, const QString& xml,
                                                        int INDX)
{
    return attachStampedText(PS, condb, xml, INDX, &cfdv40::GetComprobante40);
}
