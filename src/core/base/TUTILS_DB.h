#pragma once
#include "core/base/RowTypes.h"
#include <QDateTime>
#include <QStringList>

class TCON_DB;

// Stateless services every subsystem needs from the database and the file system. Every
// operation works on the connection the caller hands in.
class TUTILS_DB {
public:
    // The default folder of backups and of report exports.
    static QString DEFAULT_FOLDER();

    // The server's date ("FECHA", as "dd/mm/yyyy") or date and time ("FECHAHORA", as
    // "dd/mm/yyyy hh:mm:ss"), from stored procedure GET_DATE; the kind is upper-cased.
    static QString FECHAHORA(const QString& FECHA, TCON_DB& CONN);
    // The server's date and time as a value.
    static QDateTime SERVER_DATETIME(TCON_DB& CONN);
    static void GET_DB_DECODEDATE(TCON_DB& CONN, int& AYear, int& AMonth, int& ADay);
    static void GET_DB_DECODEDATETIME(TCON_DB& CONN, int& AYear, int& AMonth, int& ADay, int& AHour, int& AMinute,
                                      int& ASecond, int& AMilliSecond);
    static int GET_YEAR(TCON_DB& CONN);

    // Folio counters (SP_GEN_FOL by letter, SP_FOL_SAL for exit folios): VINC 1 takes the next
    // number, 0 reads the current one, any other amount moves the counter by that much. The
    // counters move outside the connection's transaction.
    static int GET_FOLIO(const QString& VTIP, int VINC, TCON_DB& CONN);
    // The folio letter of an invoice series: 1 "F", 2 "G", 3 "M", 4 "L", any other "F".
    static QString FOLIO_LETTER_FAC(int VSERIE);
    static int GET_FOLIO_FAC(int VSERIE, int VINC, TCON_DB& CONN);
    static int GET_FOLIO_SALIDA(int VINC, TCON_DB& CONN);

    // Runs a script on the connection's transaction: statements end with ";" (or the terminator
    // of "SET TERM"); data-definition statements are committed when they end, the rest is left
    // for the caller to commit. Answers "OK", or rolls back and answers "ERROR:" + the message.
    static QString DO_EXEC_SCRIPT(const QString& SCRIPT, TCON_DB& VCONN);
    // Whether a statement defines the schema (CREATE, ALTER, DROP, ..., SET GENERATOR).
    static bool IS_DATA_DEFINITION(const QString& statement);

    // The server part of a database name ("host:" or "host/port:"), empty for a local path,
    // and in db the database path on that server (the name itself when local).
    static QString GET_NAME_SERVER(const QString& DBPATH, QString& db);
    // The SAT catalog database's name: on the company database's server (beside the company
    // database when PATH_DB_SAT is a bare file name), or, when the company database is a local
    // file, the SAT database's file beside it.
    static QString GET_STR_CONN_TO_DBSAT(const QString& STR_CONN_DBSYS, const QString& PATH_DB_SAT);

    // Backs up the database (its name as the program opens it) into VPATH (the default folder
    // when empty) as "BACKUP_DB_<date and time>.FBK", through the engine's service manager:
    // the embedded one for a local file, the server's for "host:path". The folder is created
    // when the backup is written on this computer. Waits for the end and raises when the
    // backup failed ("NO SE PUDO RESPALDAR LA BASE DE DATOS EN " + file, the engine's words as
    // detail).
    static void DO_BACKUP(const QString& NAME_DB, const QString& VCAD1, const QString& VCAD2, const QString& VPATH);

    // "PATH_COMPARTIDOS" + "DIR_CFDI" when that folder exists, else "PATH_APP" + "DIR_CFDI".
    static QString GET_PATH_SAVE_CFDI(const TMapString& PARAMS_SYSTEM);
    // "PATH_COMPARTIDOS" + "REPORTES" when that folder exists, else the default folder + "REPORTES".
    static QString GET_PATH_SAVE_REPORTS(const TMapString& PARAMS_SYSTEM);

    // The lines joined with "," for an SQL IN list; every line must be a whole number.
    static QString GET_IN_FROM_LIST_S(const QStringList& LIST_S);

    // The unlock code of the point-of-sale lock: (semilla + "CODIGO_SUMA") x "CODIGO_MULTI".
    static double getCodeFromSeed(const QString& vuser, int semilla, TCON_DB& VCONN);
};
