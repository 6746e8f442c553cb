#pragma once
#include <QString>
#include <exception>

namespace ui {

// What a screen shows for a failure: a Spanish text and, apart from it, the detail (the
// database engine's own words when the failure came from it).
struct ErrorMessage {
    QString text;
    QString detail;
};

// The common engine errors (a required column left empty, a text too long or a number too
// big for its column, a value that does not convert, a repeated key, a missing or still used
// reference, a row locked by another workstation, a server that cannot be reached) in Spanish
// with the engine's text as detail; any other failure with its own text and detail. A server
// that cannot be reached reads as the database layer says it (db::kNoServer, db::noServer, the
// silent server's text) with no detail: the engine's words and the database file stay in the log.
// An attachment the embedded engine ended reads db::kEngineEnded with the engine's words as detail.
ErrorMessage describeError(const std::exception& e);

}  // namespace ui
