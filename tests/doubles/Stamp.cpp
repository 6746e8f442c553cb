#include "Stamp.h"
#include <QRegularExpression>

namespace stamp {

QString element(const QString& uuid, const QString& selloCfd, const QString& extraAttributes)
{
    return "<tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xsi:schemaLocation=\"http://www.sat.gob.mx/TimbreFiscalDigital "
           "http://www.sat.gob.mx/sitio_internet/cfd/TimbreFiscalDigital/TimbreFiscalDigitalv11.xsd\" "
           "Version=\"1.1\" UUID=\""
           + uuid + "\" FechaTimbrado=\"" + fecha + "\" RfcProvCertif=\"" + rfcProvCertif + "\" SelloCFD=\"" + selloCfd
           + "\" NoCertificadoSAT=\"" + noCertificadoSat + "\" SelloSAT=\"" + selloSat + "\"" + extraAttributes + "/>";
}

QString stamped(const QString& cfdi, const QString& uuid)
{
    static const QRegularExpression seal(R"(\sSello="([^"]*)\")");
    const QString tfd = element(uuid, seal.match(cfdi).captured(1));
    QString document = cfdi;
    // The CFDI's elements carry "cfdi:", or none under the default namespace.
    const QString prefix = document.contains("</cfdi:Comprobante>") ? "cfdi:" : "";
    const qsizetype complement = document.indexOf("</" + prefix + "Complemento>");
    if (complement >= 0)
        return document.insert(complement, tfd);
    const qsizetype end = document.lastIndexOf("</" + prefix + "Comprobante>");
    return end < 0 ? document
                   : document.insert(end, "<" + prefix + "Complemento>" + tfd + "</" + prefix + "Complemento>");
}

QString chain(const QString& uuid, const QString& selloCfd)
{
    return "||1.1|" + uuid + "|" + fecha + "|" + rfcProvCertif + "|" + selloCfd + "|" + noCertificadoSat + "||";
}

}  // namespace stamp
