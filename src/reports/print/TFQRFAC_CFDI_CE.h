#pragma once
#include "cfdi/records/tComercioExterior.h"
#include "reports/print/Cfdi40ComplementForm.h"
#include <memory>

// The printed CFDI 4.0 with the Comercio Exterior complement on letter paper (report
// QRFAC_CFDI4_0): the 4.0 header, concepts and totals, the complement's head values, its issuer
// and receiver, one line per exported good with only the values it carries, and the promissory
// note of a credit invoice. A document without the complement prints without its three bands.
class TFQRFAC_CFDI_CE : public Cfdi40ComplementForm {
public:
    TFQRFAC_CFDI_CE();

    // The complement read back from the document; none when it has none.
    std::unique_ptr<cce::tComercioExterior> CP_DTO;

protected:
    // The complement is read in the closing stage, where a payment document reads its payments.
    void fillPayments(const TXMLNode& root) override;

private:
    void buildComplement();
    void printGood(rpt::Band& band, int index);
};
