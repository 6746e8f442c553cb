#pragma once
#include "cfdi/records/TCARTA_PORTE.h"
#include "reports/print/CartaPorteBands.h"
#include "reports/print/Cfdi40ComplementForm.h"
#include <memory>

// The printed CFDI 4.0 with the Carta Porte complement on letter paper (report QRFAC_CFDI_CP_4_0):
// the 4.0 header, concepts and totals, then the Carta Porte section. A document without the
// complement prints without that section.
class TFQRFAC_CFDI_CP_4_0V2 : public Cfdi40ComplementForm {
public:
    TFQRFAC_CFDI_CP_4_0V2();

    // The complement read back from the document; none when it has none.
    std::unique_ptr<TCARTA_PORTE> CP_DTO;

protected:
    void fillVersion(const TXMLNode& root) override;
    void fillComplementSections(const TXMLNode& root) override;

private:
    CartaPorteBands cartaPorte_;
};
