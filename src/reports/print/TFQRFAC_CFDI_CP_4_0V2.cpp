/*
 * Adds the Carta Porte section to the printed CFDI 4.0: the constructor lays out its bands before
 * finishDesign, and the fill step loads the complement into CP_DTO and passes it to cartaPorte_.
 */
#include "reports/print/TFQRFAC_CFDI_CP_4_0V2.h"
#include "cfdi/rules/TUTILERIAS_CFDI_4_0.h"

TFQRFAC_CFDI_CP_4_0V2::TFQRFAC_CFDI_CP_4_0V2() : Cfdi40ComplementForm("QRFAC_CFDI_CP_4_0", "QRLVERSIONCFDI")
{
    cartaPorte_.build(report(), CartaPorteBands::Labels::Cfdi40);
    finishDesign();
}

void TFQRFAC_CFDI_CP_4_0V2::fillVersion(const TXMLNode& root)
{
    label("QRLVERSIONCFDI").caption = root.Attribute("Version");
    label("QRLEXP").caption = root.Attribute("Exportacion");
}

void TFQRFAC_CFDI_CP_4_0V2::fillComplementSections(const TXMLNode& root)
{
    CP_DTO = TUTILERIAS_CFDI_4_0::LOAD_COMP_cartaporte_FROM_XML(root.FindChild("Complemento"));
    cartaPorte_.fill(CP_DTO.get(), *CON_SAT_G);
}
