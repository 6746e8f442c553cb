#pragma once
#include "cfdi/records/TCARTA_PORTE.h"
#include "reports/print/CfdiBandRules.h"
#include "reports/print/TFQRFAC_CFDI_4_0.h"
#include <optional>

// The printed CFDI 4.0 forms on letter paper that print a complement in sections of their own
// (Carta Porte, Comercio Exterior): the stages and header of the 4.0 invoice, the receiver's name
// alone, concept lines with eight tax pairs, no payment complement, no INE, and titles by kind
// without the payment document's.
class Cfdi40ComplementForm : public TFQRFAC_CFDI_4_0 {
protected:
    // Starts the design: header, related CFDI, global data, concepts and totals.
    Cfdi40ComplementForm(const QString& reportName, const QString& versionLabel);
    // Ends the design: seals with the credit line and the page footer.
    void finishDesign();

    void fillReceiver(const TXMLNode& root) override;
    QStringList conceptTitles() const override { return {"QRLTPU_SIN_DESC", "QRLT_PORC_DESC"}; }
    void fillPayments(const TXMLNode&) override {}
    QString documentTitle(int kind, const QString& type) const override;

    // Shows value prefix + name (and enables title prefix + "T" + name) when the map holds a
    // non-empty value; names the form lacks are skipped.
    void habilitarLabels(const QString& nameLabel, const QString& prefix, const TCP_ATRIBUTOS* datos) const;

private:
    void buildConceptLines();

    std::optional<CfdiBandRules::ConceptLine> concepts_;
    int conceptDecimals_ = 2;
};
