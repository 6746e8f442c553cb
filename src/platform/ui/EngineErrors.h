#pragma once
#include <QString>
#include <exception>

namespace ui {

// What a screen shows for a failure: the common engine errors (a required column left empty, a
// text too long or a number too big for its column or for the engine's whole-number arithmetic,
// a value that does not convert, a repeated
// key, a missing or still used reference, a row locked by another workstation, a server that
// cannot be reached) in Spanish, any other failure with its own text. A server that cannot be
// reached reads as the database layer says it (db::kNoServer, db::noServer, the silent server's
// text); an attachment the embedded engine ended reads db::kEngineEnded. The engine's own words
// and any detail a failure carries (AppError::detail) are never shown: they are for the error log.
QString describeError(const std::exception& e);

}  // namespace ui
