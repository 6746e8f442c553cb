#pragma once
#include <QString>

namespace cfdi40 {

// The text logged and sent to the providers: the serializer's unprefixed CFDI 4.0 text with
// the "cfdi:" prefix on the CFDI's elements (its default namespace declaration taken off), the
// Comercio Exterior block moved first under Complemento as "cce11:", and the "pago20:", "ine:"
// and "cartaporte30:" prefixes on the complements. Plain case-sensitive replacements: a text
// that already carries the prefixes comes back unchanged.
QString prefixed(const QString& xml);

}  // namespace cfdi40
