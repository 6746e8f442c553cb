#pragma once
#include "cfdi/records/CfdiNamespaces.h"
#include "cfdi/records/TCOMPLEMENTOS.h"
#include "cfdi/records/TConceptos.h"
#include "cfdi/records/TDATOS.h"
#include "cfdi/records/tcomplemento_pago.h"
#include "cfdi/rules/CfdiLayoutValues.h"
#include "cfdi/rules/CfdiTexts.h"
#include "cfdi/rules/ICFDI.h"
#include "cfdi/rules/TUTILERIAS_CFDI_3_3.h"
#include "core/base/Rounding.h"
#include "platform/base/AppError.h"
#include "platform/db/EngineErrors.h"
#include "sales/data/StoredSaleCorrections.h"
#include "sales/records/TIMPUESTOS_X_VENTA_BEAN.h"
#include "sales/records/TVENTAGRAL.h"
#include <cmath>
#include <utility>

class TCON_DB;
class TFAC_ELECDAO;
class TMONEDADAO;
class TVENTA_;
class TXMLDocument;

// The steps the CFDI 3.3 and 4.0 builders take alike when they build a note's document; the
// templates serve either version's Comprobante, whose elements share their names.
namespace cfdibuild {

// The kinds of CFDI the SAT restricts most (TipoDeComprobante).
inline const QString kCOMPROBANTE_PAGO = QStringLiteral("P");
inline const QString kCOMPROBANTE_TRASLADO = QStringLiteral("T");

// The SAT forbids the payment terms (FormaPago, CondicionesDePago, Descuento, MetodoPago) on payment
// documents and transfers.
inline bool withoutPaymentTerms(const QString& tipoDeComprobante)
{
    return tipoDeComprobante == kCOMPROBANTE_PAGO || tipoDeComprobante == kCOMPROBANTE_TRASLADO;
}
// A payment document's amounts go in no currency, whatever the layout holds.
inline const QString kMONEDA_PAGO = QStringLiteral("XXX");
// The TipoCambio as the Comprobante writes it.
inline QString tipoCambioText(const QString& rate) { return cfditext::rateText(rate, cfditext::kTipoCambioDecimals); }

// The schema location pair a CFDI declares for the namespace.
inline QString schemaPair(const cfdins::Schema& schema)
{
    return QString::fromLatin1(schema.uri) + ' ' + schema.location;
}

// The keys of the job map a build reads; one that is not a whole number raises.
struct Job {
    QString serie;
    int folio = 0;
    int tipoDoc = 0;
    int valLastNot = 0;
    int cia = 0;
};
Job jobOf(const TWHERE& WHERE);

// The header of the note the job names, with its currency read into moneda. Raises when the job
// asks for the notes in order (VAL_LAST_NOT 1) and an earlier one since FECHA_INICIO_CFDI still
// waits for its stamp, or when the note was cancelled.
TVENTAGRAL loadNote(const Job& job, const TMapString& PARAMS_SYSTEM, TMONEDADAO& moneda, TCON_DB& conn);

// The layout category of the version: 4 for 4.0, else 3.
int layoutCategory(TTypeCFDI typeCFDI);
// The layout nodes of the category; raises when the concept node is not among them.
QList<TLAYOUT> layoutNodes(TFAC_ELECDAO& engine, int categoria, int conceptNode);
// The fields of one layout node filled from the note and resolved.
TLIST_DATOS nodeFields(TFAC_ELECDAO& engine, int categoria, const TLAYOUT& node, int decimales, const TVENTA_& venta,
                       const TWHERE& WHERE, const TMapString& VVAR);
// The decimals the SAT gives the currency; raises when they are not a number.
int currencyDecimals(const TMONEDADAO& moneda);
// Writes the document built as PRUEBA.XML in the shared folder.
void traceBuilt(const TMapString& PARAMS_SYSTEM, const TXMLDocument& document);

// The INE complement handed in for the exit folio, when it has its document; else none.
std::shared_ptr<TCOMP_INE> ineOfNote(const TCOMPLEMENTOS* COMPLEMENTOS, int folioSalida);
// Writes the INE complement's document as COMP_INE2.XML in the working folder.
void traceIne(const TCOMP_INE& ine);

// The Comprobante's attributes from the COMPROBANTE node, inside the node's run. Unless
// discounts are shown the discount is folded into the subtotal first.
template <class Comprobante>
void fillComprobante(cfdilayout::NodeValues& node, TLIST_DATOS& datos, bool mostrarDescuentos, TCON_DB* conn,
                     Comprobante& c)
{
    node.setAlias("DESCUENTO");
    TUTILERIAS_CFDI_3_3::VAL_DESCUENTOS(datos, mostrarDescuentos, conn);
    // A payment document's amounts are zero, whatever the layout holds.
    const QString tipo = node.value("TIPODECOMPROBANTE");
    const bool pago = tipo == kCOMPROBANTE_PAGO;
    const bool sinCondiciones = withoutPaymentTerms(tipo);
    const auto unlessForbidden = [&](bool forbidden, const QString& alias, auto set) {
        if (!forbidden)
            node.whenPresent(alias, set);
    };
    node.whenPresent("VERSION", [&](const QString& v) { c.Set_Version(v); });
    node.whenPresent("SERIE", [&](const QString& v) { c.Set_Serie(v); });
    node.whenPresent("FOLIO", [&](const QString& v) { c.Set_Folio(v); });
    node.whenPresent("FECHA", [&](const QString& v) { c.Set_Fecha(v); });
    node.whenPresent("SELLO", [&](const QString& v) { c.Set_Sello(v); });
    unlessForbidden(sinCondiciones, "FORMA_PAGO", [&](const QString& v) { c.Set_FormaPago(v); });
    unlessForbidden(sinCondiciones, "CONDCIONESDEPAGO", [&](const QString& v) { c.Set_CondicionesDePago(v); });
    if (pago)
        c.Set_SubTotal("0");
    else
        node.whenPresent("SUBTOTAL", [&](const QString& v) { c.Set_SubTotal(v); });
    unlessForbidden(sinCondiciones, "DESCUENTO", [&](const QString& v) { c.Set_Descuento(v); });
    if (pago)
        c.Set_Moneda(kMONEDA_PAGO);
    else
        node.whenPresent("MONEDA", [&](const QString& v) { c.Set_Moneda(v); });
    unlessForbidden(pago, "TIPOCAMBIO", [&](const QString& v) { c.Set_TipoCambio(tipoCambioText(v)); });
    if (pago)
        c.Set_Total("0");
    else
        node.whenPresent("TOTAL", [&](const QString& v) { c.Set_Total(v); });
    node.whenPresent("TIPODECOMPROBANTE", [&](const QString& v) { c.Set_TipoDeComprobante(v); });
    unlessForbidden(sinCondiciones, "METODODEPAGO", [&](const QString& v) { c.Set_MetodoPago(v); });
    node.whenPresent("LUGARDEEXPEDICION", [&](const QString& v) { c.Set_LugarExpedicion(v); });
}

// The emitter's RFC, name and first tax regime from the EMISOR node.
template <class Comprobante>
void fillEmisor(const TLIST_DATOS& datos, Comprobante& c)
{
    cfdilayout::NodeValues node(datos, "EMISOR");
    node.run([&] {
        node.whenPresent("RFC_EMISOR", [&](const QString& v) { c.Get_Emisor().Set_Rfc(v); });
        node.whenPresent("NOMBRE_EMISOR", [&](const QString& v) { c.Get_Emisor().Set_Nombre(v); });
        const QStringList regimen = node.values("REGIMEN_FISCAL");
        if (!regimen.isEmpty())
            c.Get_Emisor().Set_RegimenFiscal(regimen.first());
    });
}

// The document's retained taxes from its merged rows: their sum goes to TOTIMPRET and, when
// above zero, to the Impuestos element with one Retencion per named tax.
template <class Comprobante>
void writeRetenciones(Comprobante& c, const QList<TIMPUESTOS_X_VENTA_BEAN>& rows, TConceptos& partes)
{
    if (rows.isEmpty())
        return;
    double total = 0;
    for (const TIMPUESTOS_X_VENTA_BEAN& row : rows)
        total += row.CIMPORTE;
    partes.TOTIMPRET = total;
    if (total <= 0)
        return;
    auto impuestos = c.Get_Impuestos();
    impuestos.Set_TotalImpuestosRetenidos(cfditext::money(total, 2));
    for (const TIMPUESTOS_X_VENTA_BEAN& row : rows) {
        if (row.CID_IMP.isEmpty())
            continue;
        auto retencion = impuestos.Get_Retenciones().Add();
        const QString codigo = cfdilayout::retainedTaxCode(row.CID_IMP);
        if (!codigo.isEmpty())
            retencion.Set_Impuesto(codigo);
        retencion.Set_Importe(cfditext::money(row.CIMPORTE, 2));
    }
}

// Where the note's amounts are corrected when the document's are.
struct NoteKey {
    int cia = 0;
    QString serie;
    int folio = 0;
    int tipoDoc = 0;
};

constexpr int kCreditNoteKind = 3;
// %1 what the credit note's concepts add to, %2 the total it states and credits its document.
inline const QString kCreditNoteOffConcepts = QStringLiteral(
    "Error: LOS CONCEPTOS DE LA NOTA DE CREDITO SUMAN %1 Y LA NOTA DICE Y ACREDITA %2: UNA NOTA DE CREDITO NO SE "
    "AJUSTA AL TIMBRAR");

// Total and SubTotal follow the concepts when the total written differs from theirs by at most
// 0.1, and so does the stored note. A credit note is refused instead: what it credits its
// document was measured against what that document could take when it was saved, and it never
// states one figure while crediting another.
template <class Comprobante>
void followConceptTotals(Comprobante& c, double total, const TConceptos& partes, int decimales, const NoteKey& note,
                         TCON_DB& conn)
{
    const double retenido = partes.TOTIMPRET > 0 ? partes.TOTIMPRET : 0;
    // Compared as money, so that the binary noise of the sums never counts as a difference.
    const double esperado =
        roundHalfAwayFromZero(partes.TOTALSUBTOTAL - partes.TOTDESCUENTO + partes.TOTALIMPTRAS - retenido, decimales);
    // The difference is money too: 1000.10 - 1000 is a hair above 0.1 as doubles.
    const double diferencia = roundHalfAwayFromZero(std::abs(total - esperado), decimales);
    if (diferencia <= 0 || diferencia > 0.1)
        return;
    if (note.tipoDoc == kCreditNoteKind)
        throw AppError(
            kCreditNoteOffConcepts.arg(cfditext::money(esperado, decimales), cfditext::money(total, decimales)));
    const double subtotal = roundHalfAwayFromZero(partes.TOTALSUBTOTAL, decimales);
    c.Set_Total(cfditext::money(esperado, decimales));
    c.Set_SubTotal(cfditext::money(subtotal, decimales));
    StoredSaleCorrections::fix_montos(note.cia, esperado, subtotal, note.serie, note.folio, note.tipoDoc, conn);
}

// Empties the seal when the job says OMITIR_SELLOCFDI.
template <class Comprobante>
void omitSealWhenAsked(const TWHERE& WHERE, Comprobante& c)
{
    if (!WHERE.contains("OMITIR_SELLOCFDI"))
        return;
    try {
        c.Set_Sello(QString());
    } catch (const std::exception& e) {
        throw db::retold(e, "Error Datos certificado: ");
    }
}

// The fields a payment carries alike in Pagos 1.0 and 2.0, each set when it is not empty.
template <class Pago>
void writePagoFields(Pago& pago, const tcomplemento_pago& p)
{
    const std::pair<const QString&, void (Pago::*)(const QString&)> fields[] = {
        {p.FormaDePagoP, &Pago::Set_FormaDePagoP},
        {p.MonedaP, &Pago::Set_MonedaP},
        {p.TipoCambioP, &Pago::Set_TipoCambioP},
        {p.Monto, &Pago::Set_Monto},
        {p.NumOperacion, &Pago::Set_NumOperacion},
        {p.RfcEmisorCtaOrd, &Pago::Set_RfcEmisorCtaOrd},
        {p.NomBancoOrdExt, &Pago::Set_NomBancoOrdExt},
        {p.CtaOrdenante, &Pago::Set_CtaOrdenante},
        {p.RfcEmisorCtaBen, &Pago::Set_RfcEmisorCtaBen},
        {p.CtaBeneficiario, &Pago::Set_CtaBeneficiario},
        {p.TipoCadPago, &Pago::Set_TipoCadPago},
        {p.CertPago, &Pago::Set_CertPago},
        {p.CadPago, &Pago::Set_CadPago},
        {p.SelloPago, &Pago::Set_SelloPago}};
    for (const auto& [value, setter] : fields)
        if (!value.isEmpty())
            (pago.*setter)(value);
}

// A paid document's installment number and balances, each balance when it is not empty.
template <class Docto>
void writeDoctoBalance(Docto& docto, const tpago_docto_rel& pagado)
{
    docto.Set_NumParcialidad(pagado.NumParcialidad.value_or(0));
    const std::pair<const QString&, void (Docto::*)(const QString&)> balance[] = {
        {pagado.ImpSaldoAnt, &Docto::Set_ImpSaldoAnt},
        {pagado.ImpPagado, &Docto::Set_ImpPagado},
        {pagado.ImpSaldoInsoluto, &Docto::Set_ImpSaldoInsoluto}};
    for (const auto& [value, setter] : balance)
        if (!value.isEmpty())
            (docto.*setter)(value);
}

// The payments' exchange rates at the decimals the complement takes, so that every figure
// computed from them uses the rate as written: TipoCambioP at 6, each paid document's
// TipoCambioDR at doctoDecimals (6 in Pagos 1.0, 10 as the EquivalenciaDR of Pagos 2.0).
void writtenRates(QList<tcomplemento_pago>& pagos, int doctoDecimals);

// A payment's date as the SAT wants it, at noon; raises when the stored text is no date.
QString fechaPago(const QString& stored);

}  // namespace cfdibuild
