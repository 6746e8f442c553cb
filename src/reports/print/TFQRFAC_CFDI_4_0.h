#pragma once
#include "cfdi/records/cfdv40.h"
#include "platform/report/Report.h"
#include "reports/print/CfdiLetterForm.h"

// The printed CFDI 4.0 on letter paper (report QRFAC_CFDI4_0): emitter, receiver and stamp,
// related CFDI, global information, concepts with their taxes, totals with the amount in words
// and the QR, the payment complement with its related documents and taxes, the promissory note
// of a credit invoice, the INE complement and the seals.
class TFQRFAC_CFDI_4_0 : public CfdiLetterForm {
public:
    TFQRFAC_CFDI_4_0();

    bool showretencion = false;

protected:
    // For the forms that compose their own design from the pieces below.
    struct OwnDesign {};
    explicit TFQRFAC_CFDI_4_0(OwnDesign) {}

    // The report on letter paper in Arial, margins 5 mm at top and bottom and 2 mm at the sides.
    rpt::Report& startReport(const QString& name);
    // The title band with the version under that label's name, the related CFDI and the global data.
    void buildHeader(const QString& versionLabel = "QRLVERSION");
    void buildTotals();
    // The concept titles and the concept line band QRSB_DET_CD of that height; the price and
    // discount titles start disabled under those names.
    rpt::StringsBand& conceptBands(double lineHeight, const QString& priceTitle, const QString& discountTitle);
    void buildPromissoryNote();

    QString agent() const override { return {}; }
    void bind(TXMLDocument& document) override;
    void loadParts(QStringList& trail) override;
    void fillVersion(const TXMLNode& root) override;
    void fillReceiver(const TXMLNode& root) override;
    void fillGlobal(const TXMLNode& root) override;
    QStringList conceptTitles() const override { return {"QRLT_PU", "QRLT_DESC"}; }
    bool taxBase() const override { return true; }
    void fillPayments(const TXMLNode& root) override;

private:
    void build();
    void buildConcepts();
    void buildPayments();

    void printConcept(int index);
    void printPayment(int index);
    void printRelatedDocument(int payment, int document);

    cfdv40::TXMLComprobante comprobante_;
};
