/*
 * Reads users and their permissions, and decides who may change user types and which users may be
 * deleted. The SQL here only selects. Methods that take VIBQ close it, load it and leave it open
 * for the caller; the map versions run the same query on a local one and return its rows as a
 * list.
 */
#include "core/data/tusuario.h"
#include "core/base/TCON_DB.h"
#include "core/base/TIBQ_CONV.h"
#include "core/base/TPARAMSBUSS.h"
#include "platform/base/AppError.h"

void tusuario::GET_DATA_USER(int VID, TCON_DB& VCONN, db::Query& VIBQ)
{
    VIBQ.close();
    VCONN.SET_PROPERTIES(VIBQ);
    VIBQ.setSQL("SELECT * FROM USUARIOS WHERE ID_USER = :VID_USER");
    VIBQ.bind("VID_USER", VID);
    VIBQ.open();
}

TListMapVariant tusuario::GET_DATA_USER_TO_MAP(int VID, TCON_DB& VCONN)
{
    db::Query q;
    GET_DATA_USER(VID, VCONN, q);
    return TIBQ_CONV::IBQTOLIST_VARIANT(q);
}

void tusuario::GET_DATA_USER_PERMISO_TO_QRY(int VID, const QString& MODUL, TCON_DB& VCONN, db::Query& VIBQ)
{
    VIBQ.close();
    VCONN.SET_PROPERTIES(VIBQ);
    // FORMA is compared as given, so MODUL has to be spelled as it is stored;
    // UserPermissions::load instead converts the names to upper case.
    VIBQ.setSQL("SELECT * FROM PERMISOS WHERE ID_USER = :VID_USER AND FORMA=:VFORMA AND CIA = :VCIA");
    VIBQ.bind("VID_USER", VID).bind("VFORMA", MODUL).bind("VCIA", 1);
    VIBQ.open();
}

TListMapString tusuario::GET_DATA_USER_PERMISO_TO_MAP(int VID, const QString& MODUL, TCON_DB& VCONN)
{
    db::Query q;
    GET_DATA_USER_PERMISO_TO_QRY(VID, MODUL, VCONN, q);
    return TIBQ_CONV::IBQTOLIST(q);
}

void tusuario::GET_DATA_USERwithoutAdmin(TCON_DB& VCONN, db::Query& VIBQ)
{
    VIBQ.close();
    VCONN.SET_PROPERTIES(VIBQ);
    VIBQ.setSQL("SELECT * FROM USUARIOS WHERE TIPO <> 1 order by ID_USER");
    VIBQ.open();
}

QList<QPair<QString, int>> tusuario::GET_LOGINS(TCON_DB& VCONN)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    q.setSQL("SELECT LOGIN, ID_USER FROM USUARIOS ORDER BY LOGIN");
    QList<QPair<QString, int>> logins;
    for (q.open(); !q.eof(); q.next())
        logins.append({q.field("LOGIN").asString().trimmed(), q.field("ID_USER").asInt()});
    return logins;
}

TMapVariant tusuario::FIND_LOGIN(TCON_DB& VCONN, int VCIA, const QString& VLOGIN, const QString& VPASS_CIFRADO)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    // The password is compared in its enciphered form, so the caller must encipher it exactly as
    // the stored one was. An unknown login and a wrong password both give the same empty map.
    q.setSQL("SELECT * FROM USUARIOS WHERE CIA=:VCIA AND LOGIN=:VLOGIN AND PASSWD=:VPASS");
    q.bind("VCIA", VCIA).bind("VLOGIN", VLOGIN).bind("VPASS", VPASS_CIFRADO);
    q.open();
    const TListMapVariant rows = TIBQ_CONV::IBQTOLIST_VARIANT(q);
    return rows.isEmpty() ? TMapVariant() : rows.first();
}

bool TusuarioBuss::getIsAnAdminAllowed(const QString& user, TCON_DB& VCONN)
{
    const QString allowed = TPARAMSBUSS::getValueDecryp(VCONN, "ADMINALLOWED", "Tfuser");
    // Without the parameter nobody is allowed; the empty test keeps an empty user from equalling
    // an empty setting. The comparison is case-sensitive.
    return !allowed.isEmpty() && allowed == user;
}

void TusuarioBuss::checkDelete(int idUser, int loggedInUser, TCON_DB& VCONN)
{
    if (idUser == loggedInUser)
        throw AppError("NO SE PUEDE ELIMINAR EL USUARIO CON EL QUE SE INICIO LA SESION");
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    // The outer row exists only if the user is of TIPO 1, so for others the query is empty and
    // deletion is allowed. With administrators 1 and 4 in a company, deleting 4 finds OTHERS = 1
    // and passes; deleting 1 afterwards finds 0 and is refused.
    q.setSQL("SELECT (SELECT COUNT(*) FROM USUARIOS A WHERE A.CIA = U.CIA AND A.TIPO = 1 AND A.ID_USER <> U.ID_USER) "
             "AS OTHERS FROM USUARIOS U WHERE U.ID_USER = :VID_USER AND U.TIPO = 1");
    q.bind("VID_USER", idUser);
    q.open();
    if (!q.eof() && q.field("OTHERS").asInt() == 0)
        throw AppError("NO SE PUEDE ELIMINAR EL ULTIMO USUARIO ADMINISTRADOR DE LA EMPRESA");
}
