/*
 * Edits a CFDI as plain text, with searches and insertions rather than an XML parser, to seal it,
 * stamp it and print the stamp's chain. Order matters: stamped() copies the document's Sello into
 * the stamp as SelloCFD, so a document that lacks one has to go through sealed() first.
 */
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
    // The stamp goes in as the last child of the first Complemento; if there is none, one is made
    // before the closing root tag, and a text without that tag comes back unchanged.
    const qsizetype complement = document.indexOf("</" + prefix + "Complemento>");
    if (complement >= 0)
        return document.insert(complement, tfd);
    const qsizetype end = document.lastIndexOf("</" + prefix + "Comprobante>");
    return end < 0 ? document
                   : document.insert(end, "<" + prefix + "Complemento>" + tfd + "</" + prefix + "Complemento>");
}

QString sealed(const QString& cfdi)
{
    static const QRegularExpression root(R"(<(cfdi:)?Comprobante\s[^>]*>)");
    const QRegularExpressionMatch start = root.match(cfdi);
    if (!start.hasMatch())
        return cfdi;
    QString tag = start.captured(0);
    const std::pair<const char*, const QString&> values[] = {
        {"Sello", sello}, {"NoCertificado", noCertificado}, {"Certificado", certificado}};
    for (const auto& [name, value] : values) {
        // The leading whitespace keeps Certificado from matching inside NoCertificado. An
        // attribute that is missing is added, an empty one filled, and one with a value left
        // alone.
        const QRegularExpression attribute(QString(R"re(\s%1="([^"]*)")re").arg(name));
        const QRegularExpressionMatch found = attribute.match(tag);
        if (!found.hasMatch())
            tag.insert(tag.indexOf(' '), QString(" %1=\"%2\"").arg(name, value));
        else if (found.captured(1).isEmpty())
            tag.replace(found.capturedStart(0), found.capturedLength(0), QString(" %1=\"%2\"").arg(name, value));
    }
    return QString(cfdi).replace(start.capturedStart(0), start.capturedLength(0), tag);
}

// Takes date, provider and certificate number from the same constants as element(), so both agree
// when given the same UUID and seal.
QString chain(const QString& uuid, const QString& selloCfd)
{
    return "||1.1|" + uuid + "|" + fecha + "|" + rfcProvCertif + "|" + selloCfd + "|" + noCertificadoSat + "||";
}

}  // namespace stamp
