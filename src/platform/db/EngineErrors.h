#pragma once
#include "platform/base/AppError.h"
#include <QString>
#include <exception>
#include <functional>

namespace db {

// What a user reads for an engine error the system has no words of its own for.
inline const QString kEngineFault = "ERROR EN LA BASE DE DATOS";

// What a user reads for a failure, wherever it is told (a screen, a rules class's message, a
// warning returned as text): the common engine errors (a required column left empty, a text too
// long or a number too big for its column or for the engine's whole-number arithmetic, a value
// that does not convert, a repeated key, a missing or still used reference, a row locked by
// another workstation, a database file that cannot be opened, is no database or refuses the
// user, a table or column the database lacks) in Spanish; an exception the company database
// raises (its procedures' and triggers' own texts) by its text alone; any other engine error as
// kEngineFault. A server that cannot be reached reads as the database layer says it (kNoServer,
// noServer, the silent server's text); an attachment the embedded engine ended reads
// kEngineEnded. A database failure already told in the system's words (its engine words kept as
// its detail) and any other failure read as their own text. The engine's own words and any detail
// a failure carries (AppError::detail) are never part of it: they are for the error log.
QString describeError(const std::exception& e);

// The words of a failure that describeError leaves out (the engine's own, the failure's detail),
// joined by " | "; empty when it is told whole.
QString wordsLeftOut(const std::exception& failure);

// Where the words of a failure that describeError leaves out are kept, with the name of the
// class that told it. The program installs the writer of its error log; with none installed
// those words are dropped.
using FailureLog = std::function<void(const std::exception& failure, const QString& teller)>;
void setFailureLog(FailureLog log);
// What a user reads for a failure told as text rather than raised again (describeError); the
// words it leaves out go to the failure log under teller. A failure met while logging one is not
// logged in turn.
QString toldAndLogged(const std::exception& failure, const QString& teller);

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
