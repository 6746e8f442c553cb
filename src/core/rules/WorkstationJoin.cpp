#include "core/rules/WorkstationJoin.h"
#include "core/base/TCON_DB.h"
#include "core/base/TENCRYP_DECRYPT.h"
#include "core/base/TFFunctions.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/WorkstationSettings.h"
#include "core/rules/TDMod.h"
#include "platform/base/AppError.h"
#include "platform/base/Cp1252.h"
#include "platform/db/EngineErrors.h"
#include <QDir>
#include <QFile>

namespace {

QString keyOf(const QString& line)
{
    const int bar = line.indexOf('|');
    return bar < 0 ? QString() : line.left(bar);
}

}  // namespace

QStringList WorkstationJoin::settingsLines(const QStringList& current, const QString& home, const QString& database,
                                           const QString& password)
{
    const QStringList server{"SERVERDB|" + TENCRYP_DECRYPT::Cifrar(database, CLAVE_CIFRADO) + "|",
                             "PASSDB|" + TENCRYP_DECRYPT::Cifrar(password, CLAVE_CIFRADO) + "|"};
    QStringList lines = current;
    const auto put = [&lines](const QString& line, bool replaced) {
        bool found = false;
        for (QString& old : lines) {
            if (keyOf(old) == keyOf(line)) {
                found = true;
                if (replaced)
                    old = line;
            }
        }
        if (!found)
            lines << line;
    };
    for (const QString& line : server)
        put(line, true);
    for (const QString& line : WorkstationSettings::lines(home))
        put(line, false);
    return lines;
}

void WorkstationJoin::connect(const QString& home, const QString& database, const QString& password)
{
    if (db::Database::serverOf(database).isEmpty())
        throw AppError("La base de datos de un servidor se indica como SERVIDOR:RUTA o SERVIDOR/PUERTO:RUTA");
    TDMod dmod(home);
    const QString file = dmod.PATH_APP + "conf.ini";
    const QStringList current = QFile::exists(file) ? cp1252::readLines(file) : QStringList();
    try {
        const int year = TMANAGER_LIST::FIND_IN_LIST_TO_INT(TFFunctions::load_params(current), "BD_X_YAER");
        std::unique_ptr<TCON_DB> conn = dmod.INI_CONNECTION(database, year, password);
        dmod.ALMACEN.INI_DATA(*conn, dmod.CIA);
        WorkstationSettings::nameTicketPrinter(*conn);
        TCON_DB::COMMIT(conn.get(), true);
    } catch (const std::exception& e) {
        throw StartupError(db::describeError(e));
    }
    QDir().mkpath(dmod.PATH_APP + "CFDI");
    cp1252::writeLines(file, settingsLines(current, dmod.PATH_APP, database, password));
}
