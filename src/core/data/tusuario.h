#pragma once
#include "core/base/RowTypes.h"
#include <QList>
#include <QPair>

class TCON_DB;
namespace db {
class Query;
}

// Users (USUARIOS) and their screen permissions (PERMISOS) on the connection given.
class tusuario {
public:
    static void GET_DATA_USER(int VID, TCON_DB& VCONN, db::Query& VIBQ);
    static TListMapVariant GET_DATA_USER_TO_MAP(int VID, TCON_DB& VCONN);
    // The permission row of a screen (company 1); open on VIBQ.
    static void GET_DATA_USER_PERMISO_TO_QRY(int VID, const QString& MODUL, TCON_DB& VCONN, db::Query& VIBQ);
    // Not empty when the user holds the permission.
    static TListMapString GET_DATA_USER_PERMISO_TO_MAP(int VID, const QString& MODUL, TCON_DB& VCONN);
    // Every user that is not an administrator (TIPO 1), by ID_USER.
    static void GET_DATA_USERwithoutAdmin(TCON_DB& VCONN, db::Query& VIBQ);
    // Every user's login (trimmed) and ID_USER, by login.
    static QList<QPair<QString, int>> GET_LOGINS(TCON_DB& VCONN);
    // The user row of a company with that login and enciphered password; empty when none.
    static TMapVariant FIND_LOGIN(TCON_DB& VCONN, int VCIA, const QString& VLOGIN, const QString& VPASS_CIFRADO);
};

class TusuarioBuss {
public:
    // Whether user is the one login allowed to change user types (parameter ADMINALLOWED of
    // "Tfuser", stored enciphered).
    static bool getIsAnAdminAllowed(const QString& user, TCON_DB& VCONN);
    // Refuses (AppError) deleting the user who is logged in and the last administrator (TIPO 1)
    // of the user's company, so that no company is left without a way to manage its users.
    static void checkDelete(int idUser, int loggedInUser, TCON_DB& VCONN);
};
