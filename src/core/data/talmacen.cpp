/*
 * Looks up the company's default warehouse and holds its data for the getters. INI_DATA has to
 * succeed first: until then the text fields are empty and vubi is 0.
 */
#include "core/data/talmacen.h"
#include "core/base/TCON_DB.h"
#include "platform/base/AppError.h"

void talmacen::INI_DATA(TCON_DB& CONDBT, int VCIA)
{
    db::Query q;
    CONDBT.SET_PROPERTIES(q);
    q.setSQL("SELECT ALMACEN_DEFAULT FROM EMPRESA WHERE CIA=:VCIA");
    q.bind("VCIA", VCIA);
    q.open();
    const QString wanted = q.field("ALMACEN_DEFAULT").asString().trimmed();

    // Any local warehouse of the company may be the default, whatever order the rows come in.
    q.setSQL("SELECT CLAVE, DESCRIPCION, UBICACION, TIPO, ID_KEY FROM ALMACEN "
             "WHERE UBICACION=1 AND CIA=:VCIA ORDER BY CLAVE");
    q.bind("VCIA", VCIA);
    q.open();
    for (; !q.eof(); q.next()) {
        // Both keys are compared without surrounding blanks, so a padded "A1  " matches "A1". An
        // empty setting matches no row and ends in the error below.
        if (wanted.isEmpty() || q.field("CLAVE").asString().trimmed() != wanted)
            continue;
        valm = q.field("CLAVE").asString();
        vubi = q.field("UBICACION").asInt();
        vtipo = q.field("TIPO").asString();
        vnom = q.field("DESCRIPCION").asString();
        vkeyid = q.field("ID_KEY").asString().trimmed();
        return;
    }
    throw AppError("Error EN ALMACEN DEFAULT");
}

QString talmacen::GET_ALM() const
{
    // Leading blanks stay: " A1 " becomes " A1".
    QString key = valm;
    while (!key.isEmpty() && key.back().isSpace())
        key.chop(1);
    return key;
}
