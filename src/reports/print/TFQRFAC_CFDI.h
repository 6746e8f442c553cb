#pragma once
#include "reports/print/Cfdi32Form.h"

// The printed CFDI 3.2 invoice on letter paper (report QRFAC_CFDI): issuer, receiver and stamp,
// the concept lines in the normal or the discount layout, the taxes, the checked totals with the
// amount in words and the QR, the promissory note of a credit sale, the seals and the chain.
// Everything about the document comes from the stamped XML stored for the sale; the sale adds the
// agent, purchase order, observations, layout, currency and credit terms.
class TFQRFAC_CFDI : public Cfdi32Form {
public:
    TFQRFAC_CFDI();
    // Whether the concept lines were taken from the stored sale.
    bool LOAD_PARTES_FROM_VENTAS = false;

private:
    void build();
    void buildHeader();
    void buildLines();
    void buildTotals();
    void buildPromissoryNote();

    void stages(TDATA_GEN& DATOS) override;
    void fillPaymentMethod();
    void fillRetentions(double& retained);
    void fillPromissoryNote();

    // The band handlers: the concept at the band's index.
    void QRStringsBand1BeforePrint(int index);
    void QRSB_DET_CDBeforePrint(int index);
    // The line's height for its description: the measured height + 40, or 15 for one short line.
    double lineHeight(const rpt::Label& description) const;
};
