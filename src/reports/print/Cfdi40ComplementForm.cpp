#include "reports/print/Cfdi40ComplementForm.h"
#include "platform/report/Report.h"
#include "reports/print/CfdiDesign.h"

using namespace CfdiDesign;

Cfdi40ComplementForm::Cfdi40ComplementForm(const QString& reportName, const QString& versionLabel)
        : TFQRFAC_CFDI_4_0(OwnDesign{})
{
    rpt::Report& r = startReport(reportName);
    buildHeader(versionLabel);
    r.addDetail("DetailBand1", 1, nullptr);
    buildConceptLines();
    buildTotals();
}

void Cfdi40ComplementForm::finishDesign()
{
    rpt::Report& r = report();
    caption(seals(r), {420, 180, 381, 12}, "Representación impresa generada por el sistema")->alignment =
        Qt::AlignRight;
    r.addPageFooter("PageFooterBand1", 18);
}

void Cfdi40ComplementForm::buildConceptLines()
{
    rpt::StringsBand& line = conceptBands(15, "QRLTPU_SIN_DESC", "QRLT_PORC_DESC");

    rpt::Band& taxes = *line.addChild("QRCB_IMPUESTOSPROD", CfdiBandRules::ConceptLine::kTaxRowHeight);
    for (int k = 1; k <= CfdiBandRules::ConceptLine::kPairs; ++k) {
        const double x = 42 + (k - 1) * 94;
        disabled(value(taxes, "QRLIMP" + QString::number(k), {x, 0, 54, 12}));
        disabled(value(taxes, "QRLIMPIMP" + QString::number(k), {x + 54, 0, 40, 12}));
    }
    concepts_.emplace(line, PARTES, conceptDecimals_);
    line.beforePrint = [this](rpt::Band& band, bool&) {
        conceptDecimals_ = NUM_DECIMALES;
        concepts_->print(static_cast<rpt::StringsBand&>(band).index());
    };
}

void Cfdi40ComplementForm::fillReceiver(const TXMLNode& root)
{
    const TXMLNode receiver = root.FindChild("Receptor");
    label("QRLNOMCLI").caption = receiver.Attribute("Nombre");
    label("QRLCPRECEPTOR").caption = receiver.Attribute("DomicilioFiscalReceptor");
    label("QRLREGIMENRECEPTOR").caption = catalogText("c_RegimenFiscal", receiver.Attribute("RegimenFiscalReceptor"));
}

QString Cfdi40ComplementForm::documentTitle(int kind, const QString& type) const
{
    return kind == 10 ? QString() : TFQRFAC_CFDI_4_0::documentTitle(kind, type);
}

void Cfdi40ComplementForm::habilitarLabels(const QString& nameLabel, const QString& prefix,
                                           const TCP_ATRIBUTOS* datos) const
{
    if (!datos)
        return;
    const QString text = datos->value(nameLabel);
    if (text.isEmpty())
        return;
    if (auto* title = report().find<rpt::Label>(prefix + "T" + nameLabel))
        title->enabled = true;
    if (auto* shown = report().find<rpt::Label>(prefix + nameLabel)) {
        shown->enabled = true;
        shown->caption = text;
    }
}
