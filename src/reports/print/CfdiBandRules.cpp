#include "reports/print/CfdiBandRules.h"
#include "cfdi/records/TConceptos.h"
#include "core/base/SystemFormat.h"
#include "core/base/TFFunctions.h"
#include "core/data/TCFDI3_3_CAT.h"
#include "platform/report/Report.h"
#include "platform/xml/TXMLNode.h"
#include <cmath>

namespace CfdiBandRules {

namespace {

rpt::Label& pairLabel(rpt::Band& band, const QString& prefix, int k)
{
    auto* label = dynamic_cast<rpt::Label*>(band.findItem(prefix + QString::number(k)));
    if (!label)
        throw std::logic_error(("the tax band has no label " + prefix + QString::number(k)).toStdString());
    return *label;
}

rpt::Label& label(rpt::Band& band, const char* name)
{
    auto* found = dynamic_cast<rpt::Label*>(band.findItem(name));
    if (!found)
        throw std::logic_error(std::string("the item line has no label ") + name);
    return *found;
}

}  // namespace

int getheightCalculado(const QString& cadena, int numCaracteresXRenglon, int vheightDefualt)
{
    const int n = int(cadena.size());
    const int rows = std::max(1, (n + numCaracteresXRenglon - 1) / numCaracteresXRenglon);
    return rows * vheightDefualt;
}

QString get_fromato_fechahora(const QString& vfechahr, const QString& vformatdate)
{
    QString date = vfechahr.left(10);
    const QString time = vfechahr.mid(11);
    if (!vformatdate.isEmpty())
        date = date.mid(8, 2) + "/" + date.mid(5, 2) + "/" + date.left(4);
    return date + " " + time;
}

int get_height_from_cad(const QString& vcad, int vWidth, const QFont& font)
{
    return int(std::ceil(rpt::textHeight(vcad, font, vWidth)));
}

QString money(const QString& amount, int decimals)
{
    return TFFunctions::FORMAT_STRING_TO_MONEY_FLOAT("###,###,##0.", amount, decimals);
}

QString ratePercent(const QString& tasaOCuota)
{
    const QString text = tasaOCuota.trimmed();
    if (text.isEmpty())
        return {};
    sysfmt::toFloatOrRaise(text);  // the same message as any other number read
    QString sign;
    QString digits = text;
    if (digits.startsWith('-') || digits.startsWith('+')) {
        sign = digits.startsWith('-') ? "-" : "";
        digits.remove(0, 1);
    }
    qsizetype point = digits.indexOf('.');
    if (point < 0) {
        point = digits.size();
        digits += '.';
    }
    QString whole = digits.left(point);
    QString fraction = digits.mid(point + 1).leftJustified(2, '0');
    whole += fraction.left(2);
    fraction = fraction.mid(2);
    while (whole.size() > 1 && whole.startsWith('0'))
        whole.remove(0, 1);
    while (fraction.endsWith('0'))
        fraction.chop(1);
    const QString result = fraction.isEmpty() ? whole : whole + "." + fraction;
    return result == "0" ? result : sign + result;
}

QList<TXMLNode> children(const TXMLNode& parent, const QString& localName)
{
    QList<TXMLNode> found;
    if (!parent)
        return found;
    for (const TXMLNode& child : parent.ChildNodes())
        if (child.LocalName() == localName)
            found << child;
    return found;
}

QString taxName(const QString& impuesto) { return TCFDI3_3_CAT::GET_IMPUESTO(impuesto).DESC_CAT_SAT; }

void CLEAN_ETIQUETAS_IMPUESTOS_PRODUCTOS(rpt::Band& taxBand, int pairs)
{
    for (int k = 1; k <= pairs; ++k) {
        rpt::Label& amount = pairLabel(taxBand, "QRLIMPIMP", k);
        rpt::Label& caption = pairLabel(taxBand, "QRLIMP", k);
        amount.enabled = false;
        caption.enabled = false;
        amount.caption.clear();
        caption.caption.clear();
    }
}

int fillTaxPairs(rpt::Band& taxBand, int firstPair, int lastPair, const QList<TaxPair>& taxes, double rowHeight)
{
    const int perRow = lastPair - firstPair + 1;
    const int rows = (int(taxes.size()) + perRow - 1) / perRow;
    for (int i = 0; i < taxes.size(); ++i) {
        const int k = firstPair + i % perRow;
        rpt::Label& caption = pairLabel(taxBand, "QRLIMP", k);
        rpt::Label& amount = pairLabel(taxBand, "QRLIMPIMP", k);
        const bool firstRow = i < perRow;
        caption.caption = firstRow ? taxes[i].caption : caption.caption + "\n" + taxes[i].caption;
        amount.caption = firstRow ? taxes[i].amount : amount.caption + "\n" + taxes[i].amount;
        for (rpt::Label* l : {&caption, &amount}) {
            l->enabled = true;
            l->wordWrap = false;
            l->rect.setHeight(rows * rowHeight);
        }
    }
    return rows;
}

ConceptLine::ConceptLine(rpt::Band& line, TConceptos& partes, const int& decimals)
        : line_(line), partes_(partes), decimals_(decimals)
{
    if (!line.child())
        throw std::logic_error("the item line has no tax band");
}

void ConceptLine::print(int index)
{
    TConceptos_Concepto& item = partes_.Get_Concepto(index);
    label(line_, "QRLCANT_").caption = TFFunctions::ROUND_TO_2_DECIMALS(item.Get_Cantidad());
    label(line_, "QRLUNI_").caption = item.Get_Unidad() + "(" + item.Get_ClaveUnidad() + ")";
    rpt::Label& description = label(line_, "QRLDESC_");
    description.caption = item.Get_Descripcion();
    label(line_, "QRLPRECIO_").caption = money(item.Get_ValorUnitario(), decimals_);
    label(line_, "QRLTOT_").caption = money(item.Get_Importe(), decimals_);
    label(line_, "QRLCODIGO").caption = item.Get_ClaveProdServ();
    label(line_, "QRLID").caption = item.Get_NoIdentificacion();
    label(line_, "QRLIMPORTE_DESC").caption =
        item.Get_Descuento().isEmpty() ? QString() : money(item.Get_Descuento(), decimals_);

    const int height = getheightCalculado(description.caption, 70, 16);
    line_.height = height;
    description.rect.setHeight(height);

    rpt::Band& taxes = *line_.child();
    CLEAN_ETIQUETAS_IMPUESTOS_PRODUCTOS(taxes, kPairs);
    taxes.height = 0;
    const auto& transferred = item.Get_Impuestos().Get_Traslados().Traslados;
    if (transferred.isEmpty())
        return;
    QList<TaxPair> pairs;
    for (const auto& tax : transferred)
        pairs.append(
            {"%" + ratePercent(tax.Get_TasaOCuota()) + "-" + taxName(tax.Get_Impuesto()), "$" + tax.Get_Importe()});
    const int rows = fillTaxPairs(taxes, 1, kPairs - 1, pairs, kTaxRowHeight);
    taxes.height = rows * kTaxRowHeight;
    fillTaxPairs(taxes, kPairs, kPairs, {{"OBJ. IMP.:", item.OBJETOIMPUESTO.trimmed()}}, kTaxRowHeight);
}

}  // namespace CfdiBandRules
