#pragma once
#include <QString>
#include <chrono>
#include <functional>

class TCON_DB;

// The program's schema runner: builds a company database from the scripts of db/.
class DbSchema {
public:
    static constexpr const char* USER_LINE = "user_name=SYSDBA";

    // Creates the database file or server database and applies every company script in order;
    // with demo, the demo company's rows too.
    static void createCompanyDatabase(const QString& name, const QString& password, bool demo,
                                      bool forcedWrites = true);
    // A new company at name (a file, or "host[/port]:path" on a server): the schema, company 1
    // with its local default warehouse and the administrator, and its SAT catalogs "SAT.FDB"
    // beside it unless that database exists already.
    static void createCompany(const QString& name, const QString& password);
    // How long a start waits on a DEMO.lock that nothing renews before it takes it over.
    static inline std::chrono::milliseconds demoLockUnrenewed = std::chrono::minutes(2);
    // The demo company in folder home (with its trailing separator), each file made when
    // missing: DEMO.FDB (the demo rows and what the demo holds for trying the program), its
    // SAT catalogs SAT.FDB and conf.ini. Two starts at once on one home make it once, even from
    // two computers sharing the folder: the second one is told what it waits for (tell), and
    // takes over a lock that its holder stopped renewing for demoLockUnrenewed.
    static void createDemo(const QString& home, const QString& password = "masterkey",
                           const std::function<void(const QString&)>& tell = {});
    // Creates the SAT catalog database (CAT_SAT, CATALOGS_NAME and the shipped codes).
    static void createSatDatabase(const QString& name, const QString& password, bool forcedWrites = true);
    // Whether createCompanyDatabase applies the embedded script of that name.
    static bool inCompanyDatabase(const QString& scriptName, bool demo);
    // Applies one embedded script by name ("core", "inventory", ..., "demo").
    static void applyScript(TCON_DB& conn, const QString& scriptName);
};
