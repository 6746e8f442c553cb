#include "cfdi/rules/TTIMBRES.h"
#include "platform/base/AppError.h"

TXMLNode TTIMBRES::FIND_TIMBRE(const TXMLNode& complemento)
{
    if (!complemento)
        return {};
    return complemento.FindChild("TimbreFiscalDigital", kTimbreFiscalDigitalNS);
}

void TTIMBRES::LOAD_TIMBRE_FROM_XMLDOC(const TXMLNode& NODE1)
{
    const TXMLNode stamp = FIND_TIMBRE(NODE1);
    if (!stamp)
        throw AppError("Error no se encontro el timbrado en el xml");
    LOAD_FROM_TIMBRE(stamp);
}

void TTIMBRES::LOAD_FROM_TIMBRE(const TXMLNode& stamp)
{
    VERSION = stamp.Attribute("Version");
    UUID = stamp.Attribute("UUID");
    FECHA_TIMBRE = stamp.Attribute("FechaTimbrado");
    selloCFD = stamp.Attribute("SelloCFD");
    noCertificadoSAT = stamp.Attribute("NoCertificadoSAT");
    selloSAT = stamp.Attribute("SelloSAT");
    RFC_PROV_CERTIF = stamp.Attribute("RfcProvCertif");
    LEYENDA = stamp.Attribute("Leyenda");
}

QString TTIMBRES::GET_CAD_OR_SAT() const
{
    QString chain = "||" + VERSION + "|" + UUID + "|" + FECHA_TIMBRE + "|";
    // The SAT's chain of a 1.1 stamp carries the provider's RFC and, when present, the legend.
    if (VERSION == "1.1") {
        chain += RFC_PROV_CERTIF + "|";
        if (!LEYENDA.isEmpty())
            chain += LEYENDA + "|";
    }
    return chain + selloCFD + "|" + noCertificadoSAT + "||";
}
