#pragma once
#include <QString>

// Statements a test waits to see other connections to a database run.
struct OtherStatements {
    QString text;         // a part of the statement's text; empty for any statement
    int connections = 1;  // connections running one at the same time
    // Row or key locks held by other transactions that each of those connections has met, the
    // one its statement waits on now included; 0 when the statement need only be running.
    int lockWaits = 1;
};

// Reads the database's monitoring tables until they show what is asked (by default, a statement
// of another connection waiting on a lock); false when they do not within the time given, which
// is generous enough for a busy machine.
bool waitForStatements(const QString& database, const OtherStatements& statements = {}, int milliseconds = 120000);
