// The band handlers of the printed CFDI 4.0 and the payment complement they print. The handlers
// read only what PRINT_RPT left in the form.
#include "cfdi/rules/TUTILERIAS_CFDI_4_0.h"
#include "core/base/FormatFloat.h"
#include "core/base/SystemFormat.h"
#include "core/base/TFFunctions.h"
#include "platform/report/Report.h"
#include "reports/print/CfdiBandRules.h"
#include "reports/print/TFQRFAC_CFDI_4_0.h"

namespace {

constexpr double kRow = 12;

rpt::Label& labelOf(rpt::Band& band, const QString& name)
{
    auto* found = dynamic_cast<rpt::Label*>(band.findItem(name));
    if (!found)
        throw std::logic_error(("band " + band.name + " has no label " + name).toStdString());
    return *found;
}

// Disables and empties the one-label tax slots <prefix>1..count.
void clearSlots(rpt::Band& band, const QString& prefix, int count)
{
    for (int k = 1; k <= count; ++k) {
        rpt::Label& slot = labelOf(band, prefix + QString::number(k));
        slot.enabled = false;
        slot.caption.clear();
    }
}

// Puts the texts into the slots <prefix>1..count on one row at `top`, taxes beyond the last
// slot continuing on added lines of the same slots; the row's title moves with it. Returns the
// rows used (at least 1).
int fillSlots(rpt::Band& band, const QString& title, const QString& prefix, int count, const QStringList& texts,
              double top, bool enabled)
{
    const int rows = std::max<int>(1, int((texts.size() + count - 1) / count));
    labelOf(band, title).rect.moveTop(top);
    labelOf(band, title).enabled = enabled;
    for (int k = 1; k <= count; ++k) {
        rpt::Label& slot = labelOf(band, prefix + QString::number(k));
        QStringList lines;
        for (qsizetype i = k - 1; i < texts.size(); i += count)
            lines << texts[i];
        slot.caption = lines.join('\n');
        slot.enabled = enabled && !lines.isEmpty();
        slot.rect = QRectF(slot.rect.x(), top, slot.rect.width(), rows * kRow);
    }
    return rows;
}

QString paymentTax(const QString& rate, const QString& tax, const QString& amount, int decimals)
{
    return "%" + CfdiBandRules::ratePercent(rate) + " " + CfdiBandRules::taxName(tax) + " $"
           + CfdiBandRules::money(amount, decimals);
}

}  // namespace

void TFQRFAC_CFDI_4_0::printConcept(int index)
{
    TConceptos_Concepto& item = PARTES.Get_Concepto(index);
    rpt::Band& line = *report().findBand("QRSB_DET_CD");
    label("QRLCANT_").caption = TFFunctions::ROUND_TO_CUSTOM_DECIMALS(sysfmt::toFloatOrRaise(item.Get_Cantidad()), 3);
    label("QRLUNI_").caption = item.Get_Unidad() + "(" + item.Get_ClaveUnidad() + ")";
    label("QRLDESC_").caption = item.Get_Descripcion();
    label("QRLCODIGO").caption = item.Get_ClaveProdServ();
    label("QRLID").caption = item.Get_NoIdentificacion();
    label("QRLPRECIO_").caption = money(item.Get_ValorUnitario());
    label("QRLTOT_").caption = money(item.Get_Importe());
    label("QRLIMPORTE_DESC").caption = item.Get_Descuento().isEmpty() ? QString() : money(item.Get_Descuento());
    line.height = CfdiBandRules::getheightCalculado(item.Get_Descripcion(), 70, 16);
    label("QRLDESC_").rect.setHeight(line.height);

    rpt::Band& taxes = *line.child();
    CfdiBandRules::CLEAN_ETIQUETAS_IMPUESTOS_PRODUCTOS(taxes, 7);
    label("QRLTIMPTRA").enabled = false;
    label("QRLTIMPRET").enabled = false;
    taxes.height = 0;

    QList<CfdiBandRules::TaxPair> transferred;
    for (const auto& tax : item.Get_Impuestos().Get_Traslados().Traslados)
        transferred.append(
            {"%" + CfdiBandRules::ratePercent(tax.Get_TasaOCuota()) + "-" + CfdiBandRules::taxName(tax.Get_Impuesto()),
             "$" + tax.Get_Importe()});
    QList<CfdiBandRules::TaxPair> retained;
    for (const auto& tax : item.Get_Impuestos().Get_Retenciones().Retenciones) {
        const QString percent = CfdiBandRules::ratePercent(tax.Get_TasaOCuota());
        retained.append({"%" + (percent.isEmpty() ? percent : formatFloat("###.##", percent.toDouble())) + "-"
                             + CfdiBandRules::taxName(tax.Get_Impuesto()),
                         "$" + tax.Get_Importe()});
    }
    label("QRLTIMPTRA").enabled = !transferred.isEmpty();
    label("QRLTIMPRET").enabled = !retained.isEmpty();
    // The first retained tax fills pair 5; the others pair 6, on the rows under it.
    CfdiBandRules::fillTaxPairs(taxes, 5, 5, retained.mid(0, 1), kRow);
    CfdiBandRules::fillTaxPairs(taxes, 6, 6, retained.mid(1), kRow);
    const int rows = std::max(CfdiBandRules::fillTaxPairs(taxes, 1, 4, transferred, kRow), int(retained.size()));
    taxes.height = rows * kRow;
    // The tax object shares the row of the taxes; a concept without taxes prints no row at all.
    if (rows > 0)
        CfdiBandRules::fillTaxPairs(taxes, 7, 7, {{"OBJ. IMP.:", item.OBJETOIMPUESTO.trimmed()}}, kRow);
}

void TFQRFAC_CFDI_4_0::fillPayments(const TXMLNode& root)
{
    showretencion = false;
    TLIST_TRASLADOS transferred;
    TLIST_TRETENCION retained;
    QString totalPaid;
    const QList<tcomplemento_pago> payments =
        VENTA.VENTAG.vtipo_doc == 10
            ? TUTILERIAS_CFDI_4_0::LOAD_COMP_PAGOS_FROM_XML(root.FindChild("Complemento"), transferred, retained,
                                                            totalPaid)
            : QList<tcomplemento_pago>();
    if (!startPayments(payments))
        return;

    // The six IVA values of the document's payment totals.
    for (const char* rate : {"16", "8", "0"})
        for (const char* suffix : {"IMPORTE", "BASE"}) {
            rpt::Label& l = label(QString("QRLTIVA") + rate + suffix);
            l.caption.clear();
            l.enabled = false;
        }
    label("QRLTOTALPAGOS").caption = money(totalPaid);
    const std::pair<const char*, const char*> rates[] = {{"0.160000", "16"}, {"0.080000", "8"}, {"0.000000", "0"}};
    for (const auto& [rate, name] : rates) {
        const TTRASLADO* entry = TImpuestosCP_ALL_DR::GET_DATA_IMP_TASLADADO_BY_ID("002", rate, transferred);
        if (!entry)
            continue;
        const QString n = QString("QRLTIVA") + name;
        label(n).enabled = true;
        label(n + "B").enabled = true;
        show(n + "IMPORTE", money(entry->Get_Importe()));
        show(n + "BASE", money(entry->Base));
    }
    showretencion = !retained.LIST_TRETENCION.isEmpty();
    const std::pair<const char*, const char*> retentions[] = {{"002", "IVA"}, {"001", "ISR"}};
    for (const auto& [tax, name] : retentions) {
        const TRETENCION* entry =
            showretencion ? TImpuestosCP_ALL_DR::GET_DATA_IMP_RETENCION_BY_ID(tax, retained) : nullptr;
        label(QString("QRLTRET") + name).enabled = entry;
        label(QString("QRLRETENCIONGLOBAL") + name).enabled = entry;
        label(QString("QRLRETENCIONGLOBAL") + name).caption = entry ? money(entry->Get_Importe()) : QString();
    }
    label("QRLTRETENCION").enabled = showretencion;
    report().findBand("QRSBTITCOMP_PAGOS")->height = showretencion ? 67 : 50;
}

void TFQRFAC_CFDI_4_0::printPayment(int index)
{
    const tcomplemento_pago& p = LISTPAGOS.at(index);
    rpt::Band& band = *report().findBand("QRSBPAGOS");
    fillPaymentFields(band, index);

    QStringList transferred, retained;
    for (const TTRASLADO& tax : p.impuestosPago_ALL_DR.LIST_IMP_TRASLADO_GLOBAL.LIST_TRASLADOS)
        transferred << paymentTax(tax.Get_Tasa(), tax.Get_Impuesto(), tax.newImporte, NUM_DECIMALES);
    for (const TRETENCION& tax : p.impuestosPago_ALL_DR.list_imp_retenidos_global.LIST_TRETENCION)
        retained << paymentTax(tax.Get_Tasa(), tax.Get_Impuesto(), tax.newImporte, NUM_DECIMALES);
    clearSlots(band, "QRLIMP_ALLPAGO_TASAIMP_", 4);
    clearSlots(band, "QRLIMP_RET_ALLPAGO_TASAIMP_", 3);
    const int rowsT = fillSlots(band, "QRLTIMP_ALLPAGO", "QRLIMP_ALLPAGO_TASAIMP_", 4, transferred, 92, true);
    const double extra = (rowsT - 1) * kRow;
    const int rowsR =
        fillSlots(band, "QRLTIMP_RET_ALLPAGO", "QRLIMP_RET_ALLPAGO_TASAIMP_", 3, retained, 108 + extra, showretencion);
    if (!transferred.isEmpty() || !retained.isEmpty())
        band.height = (showretencion ? 121 + (rowsR - 1) * kRow : 109) + extra;
}

void TFQRFAC_CFDI_4_0::printRelatedDocument(int payment, int document)
{
    const tpago_docto_rel& d = LISTPAGOS.at(payment).DoctosRelacionados.at(document);
    rpt::Band& band = *report().findBand("QRLoopBand1");
    const std::pair<const char*, QString> fields[] = {
        {"QRLDPIDDOCUMENTO", d.IdDocumento},
        {"QRLDPSERIE", d.Serie},
        {"QRLDPFOLIO", d.Folio},
        {"QRLDPMONEDA", d.MonedaDR},
        {"QRLDPTCAMBIO", d.TipoCambioDR},
        {"QRLDPNUMPAR", d.NumParcialidad ? QString::number(*d.NumParcialidad) : QString()},
        {"QRLDPOBJETOIMP", d.objetoImpuesto},
        {"QRLDPIMPSALANT", d.ImpSaldoAnt},
        {"QRLDPIMPPAGADO", d.ImpPagado},
        {"QRLDPIMPSALINS", d.ImpSaldoInsoluto}};
    for (const auto& [name, text] : fields)
        labelOf(band, name).caption = text;

    QStringList transferred, retained;
    const TIMPUESTOS& taxes = d.ImpuestosCP_ByCfdi.impuestos;
    for (const TTRASLADO& tax : taxes.Traslados.LIST_TRASLADOS)
        transferred << paymentTax(tax.Get_Tasa(), tax.Get_Impuesto(), tax.Get_Importe(), NUM_DECIMALES);
    for (const TRETENCION& tax : taxes.Retenciones.LIST_TRETENCION)
        retained << paymentTax(tax.Get_Tasa(), tax.Get_Impuesto(), tax.Get_Importe(), NUM_DECIMALES);
    clearSlots(band, "QRLIMP_DP_TASAIMP_", 4);
    clearSlots(band, "QRLIMP_DP_RET_TASAIMP_", 3);
    const int rowsT = fillSlots(band, "QRLTIMP_DP", "QRLIMP_DP_TASAIMP_", 4, transferred, 60, true);
    const double extra = (rowsT - 1) * kRow;
    const int rowsR =
        fillSlots(band, "QRLTIMP_DP_RET", "QRLIMP_DP_RET_TASAIMP_", 3, retained, 82 + extra, showretencion);
    const double retainedExtra = showretencion ? (rowsR - 1) * kRow : 0;
    band.height = (showretencion ? 98 : 85) + extra + retainedExtra;
    band.findItem("QRSlinefinal")->rect.moveTop((showretencion ? 95 : 81) + extra + retainedExtra);
}
