#pragma once
#include <QString>
#include <exception>

namespace db {

// What a user reads when another workstation holds or changed the rows a unit of work needs.
inline const QString kRowInUse = "EL REGISTRO ESTA SIENDO MODIFICADO EN OTRA ESTACION; INTENTE DE NUEVO";

// The text of a failure, a conflict's (DbError::isConflict) with kRowInUse in place of the
// engine's words, which end it after the texts of whatever wrapped it on the way.
QString conflictText(const std::exception& e);

// Inside the catch block that handles e: raises it again with routine before its trail
// (rethrowWithin); a conflict reads conflictText(e), keeping its codes and, as its detail
// (AppError::detail), the engine's own words it no longer shows, for the log.
[[noreturn]] void raiseInSpanish(const QString& routine, const std::exception& e);

}  // namespace db
