#pragma once
#include <QString>

// The states of routes, of their documents and of their document lines.
namespace RouteState {
constexpr int Cancelled = -1;  // the document's sale was cancelled
constexpr int Pending = 0;     // route to start, document added, line pending
constexpr int OnRoad = 1;
constexpr int Finished = 5;    // route finished, document or line delivered
constexpr int Error = 6;       // delivery error

// The text of a state, as every route query shows it: a CASE over column, named alias.
inline QString caseText(const QString& column, const QString& alias)
{
    return QString("CAST(CASE %1 WHEN 0 THEN 'X INICIAR' WHEN 1 THEN 'EN RUTA' WHEN 5 THEN 'FINALIZADO' "
                   "WHEN 6 THEN 'ERROR ENTREGA' ELSE '' END AS VARCHAR(15)) %2")
            .arg(column, alias);
}
}  // namespace RouteState
