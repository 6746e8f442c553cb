#pragma once
#include "core/records/MainMenu.h"
#include <QSet>
#include <QStringList>

class TCON_DB;

// The screens a user may open, as rows of PERMISOS keyed by the main menu's third-level items.
class UserPermissions {
public:
    // The user's permission names in upper case (company cia).
    static QSet<QString> load(TCON_DB& conn, int cia, int idUser);
    // Whether a menu item is granted: only screen names ("TF...") count; case is ignored.
    static bool granted(const QSet<QString>& permissions, const TMenuItemDef& item);
    // Replaces the rows of the given third-level items (any letter case) with the checked ones.
    static void save(TCON_DB& conn, int cia, int idUser, const QList<TMenuItemDef>& items,
                     const QStringList& checkedNames);
};
