#pragma once
// Access to the Firebird client's OO API shared by the database layer (not for use outside it).
#include "platform/db/DbError.h"
#include <firebird/Interface.h>

namespace db::fb {

Firebird::IMaster* master();
Firebird::IUtil* util();

// A status object for one call sequence; converts the client's exception into DbError.
class Status {
public:
    Status();
    ~Status();
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;
    Firebird::ThrowStatusWrapper* operator&() { return &wrapper_; }

private:
    Firebird::IStatus* status_;
    Firebird::ThrowStatusWrapper wrapper_;
};

// Rethrows the client exception being handled as DbError with the formatted text.
[[noreturn]] void raise(const Firebird::FbException& e);

}  // namespace db::fb
