#include "core/base/TPARAMS_DAO.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCONVERS_.h"
#include "core/base/TCON_DB.h"
#include "core/base/TERRORSDAO.h"
#include "core/base/TFFunctions.h"
#include "core/base/TIBQ_CONV.h"
#include "core/base/TUTILS_DB.h"
#include "platform/base/AppError.h"
#include "platform/base/HostName.h"

namespace {

const QString kBackup = "BACKUP";

}  // namespace

QString TPARAMS_DAO::GET_PARAM_TO_STRING(TCON_DB& CONN, const QString& VKEY, const QString& VMODULO)
{
    db::Query q;
    CONN.SET_PROPERTIES(q);
    q.setSQL("SELECT VALOR FROM PARAMS_SYSTEM WHERE ID_PARAM=:VID AND MODULO=:VMODULO");
    q.bind("VID", VKEY).bind("VMODULO", VMODULO.toUpper());
    q.open();
    return q.eof() ? QString() : q.field("VALOR").asString().trimmed();
}

bool TPARAMS_DAO::GET_PARAM_TO_BOOLEAN(TCON_DB& CONN, const QString& VKEY, const QString& VMODULO)
{
    return TCONVERS_::CHARTOBOOLEAN(GET_PARAM_TO_STRING(CONN, VKEY, VMODULO));
}

int TPARAMS_DAO::GET_PARAM_TO_INT(TCON_DB& CONN, const QString& VKEY, const QString& VMODULO)
{
    return sysfmt::toInt(GET_PARAM_TO_STRING(CONN, VKEY, VMODULO)).value_or(0);
}

double TPARAMS_DAO::GET_PARAM_TO_REAL(TCON_DB& CONN, const QString& VKEY, const QString& VMODULO)
{
    return sysfmt::toFloat(GET_PARAM_TO_STRING(CONN, VKEY, VMODULO)).value_or(0.0);
}

bool TPARAMS_DAO::EXIST_PARAM(TCON_DB& CONN, const QString& VKEY, const QString& VMODULO)
{
    db::Query q;
    CONN.SET_PROPERTIES(q);
    q.setSQL("SELECT ID_PARAM FROM PARAMS_SYSTEM WHERE ID_PARAM=:VID AND MODULO=:VMODULO");
    q.bind("VID", VKEY).bind("VMODULO", VMODULO.toUpper());
    q.open();
    return !q.eof();
}

void TPARAMS_DAO::GET_PARAM_TO_LISTSTR(TCON_DB& CONN, const QString& VKEY, const QString& VMODULO,
                                       QStringList& ListOfStrings)
{
    const QString text = GET_PARAM_TO_STRING(CONN, VKEY, VMODULO);
    if (!text.isEmpty())
        Split(',', text, ListOfStrings);
}

TListMapString TPARAMS_DAO::GET_PARAMS_OF_ALL_LIKE(TCON_DB& VCONN, const QString& VLIKE, const QString& VMODULO)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    q.setSQL("SELECT ID_PARAM,VALOR FROM PARAMS_SYSTEM WHERE MODULO = :VMODULO AND ID_PARAM STARTING WITH :VLIKE");
    q.bind("VMODULO", VMODULO).bind("VLIKE", VLIKE);
    q.open();
    return TIBQ_CONV::IBQTOLIST(q);
}

std::optional<TMapString> TPARAMS_DAO::GET_PARAMS_OF_ALL_MODULE(TCON_DB& VCONN, const QString& VMODULO)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    q.setSQL("SELECT ID_PARAM,VALOR FROM PARAMS_SYSTEM WHERE MODULO = :VMODULO");
    q.bind("VMODULO", VMODULO);
    q.open();
    if (q.eof())
        return std::nullopt;
    TMapString params;
    for (; !q.eof(); q.next())
        params.insert(q.field("ID_PARAM").asString().trimmed(), q.field("VALOR").asString().trimmed());
    return params;
}

void TPARAMS_DAO::PARAM_UP_TO_PARAMS_SYSTEM(TCON_DB& VCONN, const QString& VKEY, const QString& VMODULO,
                                            TMapString& PARAMS)
{
    const QString value = GET_PARAM_TO_STRING(VCONN, VKEY, VMODULO);
    if (!value.isEmpty())
        PARAMS.insert(VKEY, value);
}

void TPARAMS_DAO::UPDATE_VALUE_PARAM(TCON_DB& VCONN, const QString& VKEY, const QString& VMODUL, const QString& VVAL)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    q.setSQL("UPDATE PARAMS_SYSTEM SET VALOR=:VVAL WHERE ID_PARAM=:VIDPARAM AND MODULO=:VMODULO");
    q.bind("VVAL", VVAL).bind("VIDPARAM", VKEY).bind("VMODULO", VMODUL);
    q.exec();
}

void TPARAMS_DAO::SAVE_VALUE_PARAM(TCON_DB& VCONN, const QString& VKEY, const QString& VMODUL, const QString& VVAL)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    q.setSQL("UPDATE OR INSERT INTO PARAMS_SYSTEM (ID_PARAM,MODULO,VALOR) VALUES (:VIDPARAM,:VMODULO,:VVAL) "
             "MATCHING (ID_PARAM,MODULO)");
    q.bind("VIDPARAM", VKEY).bind("VMODULO", VMODUL).bind("VVAL", VVAL);
    q.exec();
}

void TPARAMS_DAO::Split(QChar Delimiter, const QString& Str, QStringList& ListOfStrings)
{
    TFFunctions::Split(Delimiter, Str, ListOfStrings);
}

QString TPARAMS_DAO::userKey(TCON_DB& CONN, const QString& VKEY, const QString& VMODULO, const QString& VUSER)
{
    const QString key = VKEY + "USER_" + VUSER;
    return EXIST_PARAM(CONN, key, VMODULO) ? key : VKEY + "ALL";
}

QString TPARAMS_DAO::GET_PARAM_TO_STRING_MAYOR_A_MENOR_JERARQUIA(TCON_DB& CONN, const QString& VKEY,
                                                                 const QString& VMODULO, const QString& VUSER)
{
    return GET_PARAM_TO_STRING(CONN, userKey(CONN, VKEY, VMODULO, VUSER), VMODULO);
}

bool TPARAMS_DAO::GET_PARAM_TO_BOOLEAN_MAYOR_A_MENOR_JERARQUIA(TCON_DB& CONN, const QString& VKEY,
                                                               const QString& VMODULO, const QString& VUSER)
{
    return GET_PARAM_TO_BOOLEAN(CONN, userKey(CONN, VKEY, VMODULO, VUSER), VMODULO);
}

int TPARAMS_DAO::GET_PARAM_TO_INT_MAYOR_A_MENOR_JERARQUIA(TCON_DB& CONN, const QString& VKEY, const QString& VMODULO,
                                                          const QString& VUSER)
{
    return GET_PARAM_TO_INT(CONN, userKey(CONN, VKEY, VMODULO, VUSER), VMODULO);
}

int TPARAMS_DAO::GET_PARAM_TO_BOOLEAN_MAYOR_A_MENOR_JERARQUIA_TO_INT(TCON_DB& CONN, const QString& VKEY,
                                                                     const QString& VMODULO, const QString& VUSER)
{
    return GET_PARAM_TO_INT_MAYOR_A_MENOR_JERARQUIA(CONN, VKEY, VMODULO, VUSER);
}

void TPARAMS_DAO::DO_BAKCUP_PROGRAMED(TCON_DB& VCON)
{
    const QString path = GET_PARAM_TO_STRING(VCON, "BACKUP_PATH", kBackup);
    if (path.isEmpty())
        return;
    const int hours = GET_PARAM_TO_INT(VCON, "BACKUP_TO_DO_HRS", kBackup);
    if (hours <= 0)
        return;
    const auto last = sysfmt::toDateTime(GET_PARAM_TO_STRING(VCON, "BACKUP_LAST_DOIT", kBackup));
    const QString nowText = TUTILS_DB::FECHAHORA("FECHAHORA", VCON);
    const auto now = sysfmt::toDateTime(nowText);
    // An empty or unreadable stamp means the backup was never made.
    if (now && last && qAbs(last->secsTo(*now)) / 3600 < hours)
        return;

    const QString name = VCON.DB_->databaseName;
    const QString user = VCON.DB_->params.value(0);
    const QString password = VCON.DB_->params.value(1);
    try {
        TUTILS_DB::DO_BACKUP(name, user, password, path);
    } catch (const std::exception& e) {
        const auto* failure = dynamic_cast<const AppError*>(&e);
        const QString detail = failure && !failure->detail().isEmpty() ? ": " + failure->detail() : QString();
        const TERROR_BEAN error{now.value_or(QDateTime::currentDateTime()), hostname::computerName(), kBackup,
                                errorText(e) + detail};
        TERRORSDAO::INSERT_ERROR(error, name, user, password);
        throw;
    }
    // The stamp row is created when missing: without it every hourly check would back up again.
    SAVE_VALUE_PARAM(VCON, "BACKUP_LAST_DOIT", kBackup, nowText);
    TCON_DB::COMMIT(&VCON, false);
}
