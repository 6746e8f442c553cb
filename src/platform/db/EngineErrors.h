#pragma once
#include "platform/base/AppError.h"
#include <QString>
#include <exception>
#include <functional>

namespace db {

// What a user reads for a failure: the common engine errors (a required column left empty, a text
// too long or a number too big for its column or for the engine's whole-number arithmetic, a value
// that does not convert, a repeated key, a missing or still used reference, a row locked by another
// workstation, a server that cannot be reached) in Spanish, any other failure with its own text. A
// server that cannot be reached reads as the database layer says it (kNoServer, noServer, the
// silent server's text); an attachment the embedded engine ended reads kEngineEnded. The engine's
// own words and any detail a failure carries (AppError::detail) are never shown: they are for the
// error log.
QString describeError(const std::exception& e);

// The words of a failure that describeError leaves out (the engine's own, the failure's detail),
// joined by " | "; empty when it is told whole.
QString wordsLeftOut(const std::exception& failure);

// A failure raised again in the caller's words: say turns what a user reads for it (describeError)
// into the message; the words that leaves out go with it as its detail, so the error log still
// gets them once the failure is shown, and its trail stays.
AppError retold(const std::exception& failure, const std::function<QString(const QString& shown)>& say);
// The same with the caller's prefix before the text.
AppError retold(const std::exception& failure, const QString& prefix);

// Raises the failure again as retold with prefix. A database failure keeps its codes, so a
// conflict or a lost connection stays recognisable to whoever runs the work again.
[[noreturn]] void raiseAs(const QString& prefix, const std::exception& cause);

}  // namespace db
