/*
 * Extracts the fiscal stamp from a provider's answer, either as the element's own text or as the
 * UUID and date kept with the result. Both uses go through readStamp, which gives empty values
 * instead of raising when the text cannot be read.
 */
#include "cfdi/rules/TResultadoTimbre.h"
#include "cfdi/rules/TTIMBRES.h"
#include "platform/xml/TXMLDocument.h"

namespace {

// The stamp of a stamped CFDI text, read by namespace under its Complemento; empty when the
// text is not XML or carries no stamp.
TTIMBRES readStamp(const QString& text, QString* markup = nullptr)
{
    TTIMBRES stamp;
    try {
        TXMLDocument doc;
        doc.LoadFromXML(text.toUtf8());
        const TXMLNode root = doc.DocumentElement();
        // The text may be the bare stamp element or a whole CFDI, so the root is tested before
        // searching under Complemento.
        const bool isStamp = root.LocalName() == "TimbreFiscalDigital" && root.NamespaceURI() == kTimbreFiscalDigitalNS;
        const TXMLNode element = isStamp ? root : TTIMBRES::FIND_TIMBRE(root.FindChild("Complemento"));
        if (!element)
            return stamp;
        if (markup)
            *markup = QString::fromUtf8(element.XML());
        stamp.LOAD_FROM_TIMBRE(element);
    } catch (const std::exception&) {
    }
    return stamp;
}

}  // namespace

QString stampElement(const QString& text)
{
    QString markup;
    readStamp(text, &markup);
    return markup;
}

// The items are picked by position, and value() gives an empty text for a position the list lacks,
// so a short reply does not fail.
TResultadoTimbre::TResultadoTimbre(const QStringList& items)
        : _cadenaTimbre(items.value(5)), _descripcion(items.value(2)), _numeroError(items.value(1)),
          _tipoExcepcion(items.value(0)), _xml(items.value(3)), codigoBidimensional(items.value(4))
{
    const TTIMBRES stamp = readStamp(_xml);
    FolioUUID = stamp.UUID;
    FechaCertificacion = stamp.FECHA_TIMBRE;
}
