#include "core/base/DbSchema.h"
#include "core/base/DbScripts.h"
#include "core/base/TCON_DB.h"
#include "core/base/TENCRYP_DECRYPT.h"
#include "core/base/TPARAMS_DAO.h"
#include "core/base/TUTILS_DB.h"
#include "core/base/WorkstationSettings.h"
#include "platform/base/AppError.h"
#include "platform/base/Cp1252.h"
#include "platform/base/FileOut.h"
#include "platform/base/RenewedLock.h"
#include "platform/db/EngineErrors.h"
#include <QDir>
#include <QFile>
#include <functional>

namespace {

bool opens(const QString& name, const QString& password)
{
    try {
        TCON_DB conn(name, DbSchema::USER_LINE, "password=" + password);
        TCON_DB::COMMIT(&conn, true);
        return true;
    } catch (const AppError&) {
        return false;
    }
}

// Makes a database under a name of its own and gives it its name once whole: a creation that
// failed or was killed midway never leaves a file that a later start takes as made. While it is
// made nothing waits for the disk, page by page: a half-made file is never used. Once whole, its
// forced writes are switched on and everything written is on the disk before it takes its name.
void madeWhole(const QString& name, const QString& password,
               const std::function<void(const QString& building)>& make)
{
    const QString building = name + ".creando";
    QFile::remove(building);
    make(building);
    db::Database::setForcedWrites(building, "SYSDBA", password, true);
    fileout::renameWhole(building, name);
}

// "2 MINUTOS", "90 SEGUNDOS".
QString spoken(std::chrono::milliseconds time)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time).count();
    return seconds % 60 == 0 ? QString("%1 MINUTOS").arg(seconds / 60) : QString("%1 SEGUNDOS").arg(seconds);
}

}  // namespace

bool DbSchema::inCompanyDatabase(const QString& scriptName, bool demo)
{
    return scriptName != "sat" && scriptName != "demo_data" && (scriptName != "demo" || demo);
}

void DbSchema::createCompanyDatabase(const QString& name, const QString& password, bool demo, bool forcedWrites)
{
    db::Database::create(name, "SYSDBA", password, forcedWrites);
    TCON_DB conn(name, USER_LINE, "password=" + password);
    for (const DbScript& script : embeddedDbScripts()) {
        if (inCompanyDatabase(script.name, demo))
            applyScript(conn, script.name);
    }
    TCON_DB::COMMIT(&conn, true);
}

void DbSchema::createCompany(const QString& name, const QString& password)
{
    createCompanyDatabase(name, password, true);
    const QString sat = TUTILS_DB::GET_STR_CONN_TO_DBSAT(name, "SAT.FDB");
    if (db::Database::serverOf(sat).isEmpty() ? QFile::exists(sat) : opens(sat, password))
        return;
    createSatDatabase(sat, password);
}

void DbSchema::createDemo(const QString& home, const QString& password,
                          const std::function<void(const QString&)>& tell)
{
    QDir().mkpath(home);
    // A second start on the same home waits for the first one's databases instead of making
    // them again under it; a lock left by a program that ended is taken over, and so is one of
    // another computer (a home on a shared folder) that nothing renews any more.
    const QString lockFile = home + "DEMO.lock";
    const auto say = [&](const QString& text) {
        if (tell)
            tell(text);
    };
    RenewedLock making(lockFile, demoLockUnrenewed);
    const bool locked = making.lock(
        [&](const RenewedLock::Holder& holder) {
            say(QString("ESPERANDO A QUE EL EQUIPO %1 (PROCESO %2) TERMINE DE CREAR LA EMPRESA DE DEMOSTRACION "
                        "EN %3; SI DEJA DE RENOVAR %4 DURANTE %5, SE CREA AQUI")
                    .arg(holder.host)
                    .arg(holder.pid)
                    .arg(home, lockFile, spoken(demoLockUnrenewed)));
        },
        [&](const RenewedLock::Holder& holder) {
            say(QString("EL EQUIPO %1 NO RENOVO %2 EN %3: SE TOMA Y SE CREA AQUI LA EMPRESA DE DEMOSTRACION")
                    .arg(holder.host, lockFile, spoken(demoLockUnrenewed)));
        });
    if (!locked)
        throw AppError("No se pudo apartar la carpeta " + home + " para crear la empresa de demostración");
    const QString database = home + "DEMO.FDB";
    if (!QFile::exists(database))
        madeWhole(database, password, [&](const QString& building) {
            createCompanyDatabase(building, password, true, false);
            TCON_DB conn(building, USER_LINE, "password=" + password);
            applyScript(conn, "demo_data");
            WorkstationSettings::nameTicketPrinter(conn);
            TCON_DB::COMMIT(&conn, true);
        });
    if (!QFile::exists(home + "SAT.FDB"))
        madeWhole(home + "SAT.FDB", password,
                  [&](const QString& building) { createSatDatabase(building, password, false); });
    QDir().mkpath(home + "CFDI");
    if (QFile::exists(home + "conf.ini"))
        return;
    QStringList conf{"SERVERDB|" + TENCRYP_DECRYPT::Cifrar(database, CLAVE_CIFRADO) + "|",
                     "PASSDB|" + TENCRYP_DECRYPT::Cifrar(password, CLAVE_CIFRADO) + "|"};
    conf << WorkstationSettings::lines(home);
    cp1252::writeLines(home + "conf.ini", conf);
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
                throw db::retold(e, "Error al aplicar el script " + scriptName + ".sql: ");
            }
            return;
        }
    }
    throw AppError("No existe el script " + scriptName + ".sql");
}
