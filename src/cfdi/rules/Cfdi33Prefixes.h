#pragma once
#include <QString>

namespace cfdi33 {

// The CFDI 3.3 text sent to the providers: the serializer's text with the "ine:" prefix on the
// INE complement and, on a transfer, the "cartaporte20:" prefix on the Carta Porte elements.
// The CFDI's own elements stay in its default namespace. Plain case-sensitive replacements: a
// text that already carries the prefixes comes back unchanged.
QString prefixed(const QString& xml);

// The stamped CFDI 3.3 a provider that answers with the stamp alone gives for the text sent:
// that text with the stamp in a Complemento of its own and every CFDI element, opening and
// closing tag, in "cfdi:". Raises when the result does not read back as a stamped CFDI 3.3.
QString stamped(const QString& sent, const QString& stampElement);

// Whether the text is a CFDI 3.3 (its root Comprobante in the CFDI 3 namespace).
bool isCfdi33(const QString& xml);

}  // namespace cfdi33
