#pragma once
#include "core/base/RowTypes.h"
#include <QStringList>
#include <optional>

class TCON_DB;

// Reads and updates the named parameters of PARAMS_SYSTEM on the caller's connection.
// A parameter is the pair (ID_PARAM, MODULO); a missing row is never an error.
class TPARAMS_DAO {
public:
    // VALOR trimmed, empty without a row; the scope is upper-cased, the key taken as given.
    static QString GET_PARAM_TO_STRING(TCON_DB& CONN, const QString& VKEY, const QString& VMODULO);
    static bool GET_PARAM_TO_BOOLEAN(TCON_DB& CONN, const QString& VKEY, const QString& VMODULO);
    static int GET_PARAM_TO_INT(TCON_DB& CONN, const QString& VKEY, const QString& VMODULO);
    static double GET_PARAM_TO_REAL(TCON_DB& CONN, const QString& VKEY, const QString& VMODULO);
    // True when the row exists, even with an empty value.
    static bool EXIST_PARAM(TCON_DB& CONN, const QString& VKEY, const QString& VMODULO);
    // The value split at ","; the list is left alone when the value is empty.
    static void GET_PARAM_TO_LISTSTR(TCON_DB& CONN, const QString& VKEY, const QString& VMODULO,
                                     QStringList& ListOfStrings);

    // Rows ("ID_PARAM", "VALOR") of the scope (as given) whose ID_PARAM begins with VLIKE.
    static TListMapString GET_PARAMS_OF_ALL_LIKE(TCON_DB& VCONN, const QString& VLIKE, const QString& VMODULO);
    // Every ID_PARAM to VALOR of the scope (as given); none when the scope has no rows.
    static std::optional<TMapString> GET_PARAMS_OF_ALL_MODULE(TCON_DB& VCONN, const QString& VMODULO);
    // Copies a non-blank value into PARAMS under VKEY.
    static void PARAM_UP_TO_PARAMS_SYSTEM(TCON_DB& VCONN, const QString& VKEY, const QString& VMODULO,
                                          TMapString& PARAMS);
    // Updates an existing row (scope as given); a missing row is not created.
    static void UPDATE_VALUE_PARAM(TCON_DB& VCONN, const QString& VKEY, const QString& VMODUL, const QString& VVAL);
    // Stores the value (scope as given), creating the row when it is missing.
    static void SAVE_VALUE_PARAM(TCON_DB& VCONN, const QString& VKEY, const QString& VMODUL, const QString& VVAL);

    static void Split(QChar Delimiter, const QString& Str, QStringList& ListOfStrings);

    // Per-user values: the row VKEY + "USER_" + VUSER when it exists (even empty), else VKEY + "ALL".
    static QString GET_PARAM_TO_STRING_MAYOR_A_MENOR_JERARQUIA(TCON_DB& CONN, const QString& VKEY,
                                                               const QString& VMODULO, const QString& VUSER);
    static bool GET_PARAM_TO_BOOLEAN_MAYOR_A_MENOR_JERARQUIA(TCON_DB& CONN, const QString& VKEY, const QString& VMODULO,
                                                             const QString& VUSER);
    static int GET_PARAM_TO_INT_MAYOR_A_MENOR_JERARQUIA(TCON_DB& CONN, const QString& VKEY, const QString& VMODULO,
                                                        const QString& VUSER);
    static int GET_PARAM_TO_BOOLEAN_MAYOR_A_MENOR_JERARQUIA_TO_INT(TCON_DB& CONN, const QString& VKEY,
                                                                   const QString& VMODULO, const QString& VUSER);

    // The scheduled backup (scope "BACKUP"): runs when "BACKUP_TO_DO_HRS" hours have passed
    // since "BACKUP_LAST_DOIT", then stores the server time there and commits VCON.
    static void DO_BAKCUP_PROGRAMED(TCON_DB& VCON);

private:
    static QString userKey(TCON_DB& CONN, const QString& VKEY, const QString& VMODULO, const QString& VUSER);
};
