#pragma once
#include <QString>

// A database backup made by a Firebird service manager, in the non-transportable format with
// transactions in limbo ignored.
class TBACKUP_SERVICE {
public:
    // The service manager that reaches a database name: "service_mgr" (the embedded engine)
    // for a local file, "host:service_mgr" for "host:path"; dbPath gets the path on that side.
    static QString SERVICE_MGR_NAME(const QString& NAME_DB, QString& dbPath);

    // Runs the backup and reads the service's output until it ends; raises the service's
    // error when the backup failed. VCAD1 and VCAD2 are the connection's parameter lines
    // ("user_name=..." and "password=...").
    static void BACKUP(const QString& NAME_DB, const QString& VCAD1, const QString& VCAD2, const QString& FILE);
};
