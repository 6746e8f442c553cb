#include "core/data/UserPermissions.h"
#include "core/base/TCON_DB.h"

QSet<QString> UserPermissions::load(TCON_DB& conn, int cia, int idUser)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("SELECT forma FROM permisos   WHERE CIA=:VCIA AND permisos.id_user =:vuser  ");
    q.bind("VCIA", cia).bind("vuser", idUser);
    QSet<QString> names;
    for (q.open(); !q.eof(); q.next())
        names.insert(q.field("FORMA").asString().trimmed().toUpper());
    return names;
}

bool UserPermissions::granted(const QSet<QString>& permissions, const TMenuItemDef& item)
{
    return item.name.startsWith("TF", Qt::CaseInsensitive) && permissions.contains(item.name.toUpper());
}

void UserPermissions::save(TCON_DB& conn, int cia, int idUser, const QList<TMenuItemDef>& items,
                           const QStringList& checkedNames)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    // Rows are matched like the lookup matches them, without regard to letter case, so a row
    // written in other letters is removed too when its item is unchecked.
    q.setSQL("delete from permisos where cia=:vcia and id_user=:vuser and upper(forma)=upper(:vform)");
    for (const TMenuItemDef& item : items) {
        q.bind("vcia", cia).bind("vuser", idUser).bind("vform", item.name);
        q.exec();
    }
    q.setSQL("insert into permisos (cia,id_user,forma) values (:vcia,:vuser,:vform)");
    for (const QString& name : checkedNames) {
        q.bind("vcia", cia).bind("vuser", idUser).bind("vform", name);
        q.exec();
    }
}
