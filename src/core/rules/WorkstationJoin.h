#pragma once
#include <QString>
#include <QStringList>

// Joins this workstation to a company database on a Firebird server: the database must open as
// it does at start-up, then conf.ini of the home folder names it.
class WorkstationJoin {
public:
    // database is "host:path" or "host/port:path". Opens it (with the per-year rule of an
    // existing conf.ini) and checks its default warehouse as start-up does; a failure raises
    // StartupError with start-up's message and leaves conf.ini as it was. Then writes conf.ini
    // with "SERVERDB" and "PASSDB" enciphered, keeping every other line of an existing file.
    static void connect(const QString& home, const QString& database, const QString& password);

    // The lines of conf.ini with "SERVERDB" and "PASSDB" set to the enciphered values, in place
    // when present; a file without "NUM_PROD" gets 500 and one without "ID_PV_WS" gets 0
    // (no point of sale of the central service).
    static QStringList settingsLines(const QStringList& current, const QString& database, const QString& password);
};
