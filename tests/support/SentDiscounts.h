#pragma once
// The Descuento attributes a CFDI was written with.
#include <QByteArray>
#include <QRegularExpression>
#include <QStringList>

namespace cfdichecker {

// The Comprobante's Descuento and each concept's, in order; empty where there is none.
struct SentDiscounts {
    QString document;
    QStringList concepts;
};

inline SentDiscounts sentDiscounts(const QByteArray& xml)
{
    SentDiscounts sent;
    static const QRegularExpression tag("<(?:cfdi:)?(Comprobante|Concepto) [^>]*>");
    static const QRegularExpression discount(" Descuento=\"([^\"]*)\"");
    for (auto it = tag.globalMatch(QString::fromUtf8(xml)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString value = discount.match(m.captured(0)).captured(1);
        if (m.captured(1) == "Comprobante")
            sent.document = value;
        else
            sent.concepts << value;
    }
    return sent;
}

}  // namespace cfdichecker
