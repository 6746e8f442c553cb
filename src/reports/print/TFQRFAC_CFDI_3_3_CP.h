#pragma once
#include "cfdi/records/TCARTA_PORTE.h"
#include "reports/print/CartaPorteBands.h"
#include "reports/print/TFQRFAC_CFDI_3_3.h"
#include <memory>

// The printed CFDI 3.3 with the Carta Porte complement on letter paper (report QRFAC_CFDI3_3): the
// upper part of the credit note without related CFDI, payments, promissory note or customer note
// (the customer's address prints for a customer with a note), the concepts with their tax rows,
// and below the totals the Carta Porte section. A document without the complement prints without
// that section.
class TFQRFAC_CFDI_3_3_CP : public TFQRFAC_CFDI_3_3 {
public:
    TFQRFAC_CFDI_3_3_CP();

    // The complement read back from the document; none when it has none.
    std::unique_ptr<TCARTA_PORTE> CP_DTO;

protected:
    void fillReceiver(const TXMLNode& root) override;
    void fillPayments(const TXMLNode&) override {}
    QString documentRate(const QString& tasaOCuota) const override { return tasaOCuota; }
    // A transfer is titled "TRASLADO (" + type + ")".
    QString documentTitle(int kind, const QString& type) const override;
    void fillComplementSections(const TXMLNode& root) override;

private:
    CartaPorteBands cartaPorte_;
};
