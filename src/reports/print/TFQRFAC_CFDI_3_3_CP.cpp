#include "reports/print/TFQRFAC_CFDI_3_3_CP.h"
#include "cfdi/rules/TUTILERIAS_CFDI_3_3.h"
#include "core/data/tclientes.h"
#include "reports/print/CfdiDesign.h"

TFQRFAC_CFDI_3_3_CP::TFQRFAC_CFDI_3_3_CP() : TFQRFAC_CFDI_3_3(OwnDesign{})
{
    rpt::Report& r = startReport();
    // The bands are 801 wide, as on the invoice, so the left margin stays 2 mm for them to fit.
    r.page.bottomMm = 5;
    r.page.topMm = r.page.leftMm = r.page.rightMm = 2;
    buildHeader(kLayout, Header::Transfer);
    r.addDetail("DetailBand1", 1, nullptr);
    buildConcepts(kLayout, {false, "DESC TOT", true});
    CfdiDesign::totals(r, 160);
    cartaPorte_.build(r);
    CfdiDesign::seals(r);
    r.addPageFooter("PageFooterBand1", 18);
}

void TFQRFAC_CFDI_3_3_CP::fillReceiver(const TXMLNode& root)
{
    label("QRLNOMCLI").caption = root.FindChild("Receptor").Attribute("Nombre");
    const auto customer = tclientes(*CONN_G, {}).GET_PROD_DATOS_CLI(1, VENTA.VENTAG.VCLIENTE);
    const bool noted = customer && !customer->value("OBS_CLI").trimmed().isEmpty();
    label("QRLDIRCLI").enabled = noted;
    label("QRLDIRCLI").caption = noted ? customer->value("DATOS_DIR") : QString();
}

QString TFQRFAC_CFDI_3_3_CP::documentTitle(int kind, const QString& type) const
{
    return kind == 6 ? "TRASLADO (" + type + ")" : TFQRFAC_CFDI_3_3::documentTitle(kind, type);
}

void TFQRFAC_CFDI_3_3_CP::fillComplementSections(const TXMLNode& root)
{
    CP_DTO = TUTILERIAS_CFDI_3_3::LOAD_COMP_cartaporte_FROM_XML(root.FindChild("Complemento"));
    cartaPorte_.fill(CP_DTO.get(), *CON_SAT_G);
}
