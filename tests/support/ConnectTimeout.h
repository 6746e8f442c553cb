#pragma once
#include "platform/db/Database.h"

// A busy machine makes the tests' private server slow, not silent: every test program gives a
// server this many seconds to answer a connection (db::Database::connectTimeout) instead of the
// program's own time-out, which stays for users.
constexpr int kTestConnectTimeout = 120;

// The connect time-out for the life of the object, for the tests of the time-out itself; the
// one before comes back at its end.
class ScopedConnectTimeout {
public:
    explicit ScopedConnectTimeout(int seconds) : saved_(db::Database::connectTimeout)
    {
        db::Database::connectTimeout = seconds;
    }
    ~ScopedConnectTimeout() { db::Database::connectTimeout = saved_; }
    ScopedConnectTimeout(const ScopedConnectTimeout&) = delete;
    ScopedConnectTimeout& operator=(const ScopedConnectTimeout&) = delete;

private:
    int saved_;
};
