#include "reports/print/TFQRFAC_CFDI_4_0.h"
#include "cfdi/rules/TUTILERIAS_CFDI_4_0.h"
#include "platform/report/Report.h"

TFQRFAC_CFDI_4_0::TFQRFAC_CFDI_4_0() { build(); }

void TFQRFAC_CFDI_4_0::bind(TXMLDocument& document) { comprobante_ = cfdv40::GetComprobante40(document); }

void TFQRFAC_CFDI_4_0::loadParts(QStringList& trail)
{
    TUTILERIAS_CFDI_4_0::LOAD_PARTES_FROM_XML_(PARTES, comprobante_, trail);
}

void TFQRFAC_CFDI_4_0::fillVersion(const TXMLNode& root)
{
    label("QRLVERSION").caption = root.Attribute("Version");
    label("QRLEXP").caption = root.Attribute("Exportacion");
}

void TFQRFAC_CFDI_4_0::fillReceiver(const TXMLNode& root)
{
    const TXMLNode receiver = root.FindChild("Receptor");
    QString name = receiver.Attribute("Nombre");
    if (receiver.HasAttribute("NumRegIdTrib"))
        name += " ID TRIBUTARIO:" + receiver.Attribute("NumRegIdTrib");
    if (receiver.HasAttribute("ResidenciaFiscal"))
        name += " RESIDENCIA:" + receiver.Attribute("ResidenciaFiscal");
    label("QRLNOMCLI").caption = name;
    label("QRLCPRECEPTOR").caption = receiver.Attribute("DomicilioFiscalReceptor");
    label("QRLREGIMENRECEPTOR").caption = catalogText("c_RegimenFiscal", receiver.Attribute("RegimenFiscalReceptor"));
}

void TFQRFAC_CFDI_4_0::fillGlobal(const TXMLNode& root)
{
    const TXMLNode global = root.FindChild("InformacionGlobal");
    auto& band = static_cast<rpt::StringsBand&>(*report().findBand("QRSBDATOSGLOBALES"));
    band.items = QStringList();
    if (!global)
        return;
    band.items << QString();
    label("QRLPERIODICIDAD").caption = catalogText("c_Periodicidad", global.Attribute("Periodicidad"));
    label("QRLMESES").caption = catalogText("c_Meses", global.Attribute("Meses"));
    label("QRLANIO").caption = "(" + global.Attribute("Año") + ")";
}
