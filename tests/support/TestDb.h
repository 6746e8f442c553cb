#pragma once
#include <QString>

// Fresh company databases for the tests: the scripts of db/ (with the demo company) are
// applied once into a template file, which each suite copies.
class TestDb {
public:
    static constexpr const char* USER_LINE = "user_name=SYSDBA";
    static constexpr const char* PASSWORD_LINE = "password=masterkey";

    // Path of a new copy of the template database, named after the suite.
    static QString freshCopy(const QString& name);
    // Path of a new copy of the SAT catalog database (db/sat.sql), named after the suite.
    static QString satCopy(const QString& name);
    // A folder of this test run's own, removed when the run ends.
    static QString runDir();
};
