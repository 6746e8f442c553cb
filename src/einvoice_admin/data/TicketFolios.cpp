/*
 * Turns folios entered as text into the contents of an SQL IN list, stopping at the first bad
 * entry.
 */
#include "einvoice_admin/data/TicketFolios.h"
#include "platform/base/AppError.h"
#include <QRegularExpression>

namespace TicketFolios {

QString inList(const QStringList& entries)
{
    // Nine digits at most, so that toInt cannot overflow an int.
    static const QRegularExpression wholeNumber(R"(^\d{1,9}$)");
    QStringList tokens;
    for (const QString& entry : entries) {
        const QString token = entry.trimmed();
        if (token.isEmpty())
            continue;
        if (!wholeNumber.match(token).hasMatch())
            throw AppError("Error: FOLIO DE TICKET INVALIDO: " + entry);
        // Rewritten from the number, so "007" becomes 7.
        tokens << QString::number(token.toInt());
    }
    return tokens.join(',');
}

QString inListFromText(const QString& text) { return inList(text.split(',')); }

}  // namespace TicketFolios
