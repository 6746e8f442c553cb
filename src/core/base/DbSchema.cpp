#include "core/base/DbSchema.h"
#include "core/base/DbScripts.h"
#include "core/base/TCON_DB.h"
#include "platform/base/AppError.h"

void DbSchema::createCompanyDatabase(const QString& name, const QString& password, bool demo, bool forcedWrites)
{
    db::Database::create(name, "SYSDBA", password, forcedWrites);
    TCON_DB conn(name, USER_LINE, "password=" + password);
    for (const DbScript& script : embeddedDbScripts()) {
        const QString name = script.name;
        if (name != "sat" && (name != "demo" || demo))
            applyScript(conn, name);
    }
    TCON_DB::COMMIT(&conn, true);
}

void DbSchema::createSatDatabase(const QString& name, const QString& password, bool forcedWrites)
{
    db::Database::create(name, "SYSDBA", password, forcedWrites);
    TCON_DB conn(name, USER_LINE, "password=" + password);
    applyScript(conn, "sat");
    TCON_DB::COMMIT(&conn, true);
}

void DbSchema::applyScript(TCON_DB& conn, const QString& scriptName)
{
    for (const DbScript& script : embeddedDbScripts()) {
        if (scriptName == script.name) {
            try {
                conn.script().execute(QString::fromUtf8(script.text));
            } catch (const std::exception& e) {
                throw AppError("Error al aplicar el script " + scriptName + ".sql: " + errorText(e));
            }
            return;
        }
    }
    throw AppError("No existe el script " + scriptName + ".sql");
}
