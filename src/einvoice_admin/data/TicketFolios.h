#pragma once
#include <QString>
#include <QStringList>

// Folio lists typed or pasted by users become SQL IN lists only through here: every entry must
// be a whole number, else "Error: FOLIO DE TICKET INVALIDO: " + the entry is raised.
namespace TicketFolios {
// The entries trimmed and checked, joined with ","; empty entries are skipped.
QString inList(const QStringList& entries);
// The same for one comma-separated text.
QString inListFromText(const QString& text);
}  // namespace TicketFolios
