#include "sync/rules/TNOTIFIC.h"
#include "cfdi/rules/TMAIL.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TMANAGER_LIST.h"
#include "platform/db/Query.h"

namespace {

int number(const QString& text) { return sysfmt::toInt(text.trimmed()).value_or(0); }

}  // namespace

void TNOTIFIC::INSERT_NOTIFI(const TMapString* MAPA, TCON_DB& VCON)
{
    if (!MAPA)
        return;
    const TMapString& m = *MAPA;
    const int id = number(TMANAGER_LIST::FIND_IN_LIST(m, "ID_NOTIFI", true));
    const int user = number(TMANAGER_LIST::FIND_IN_LIST(m, "ID_USER", true));
    const QDateTime fecha = TMANAGER_LIST::FIND_IN_LIST_TO_DATETIME(m, "FECHA_MOV", true);
    db::Query q;
    VCON.SET_PROPERTIES(q);
    q.setSQL("INSERT INTO NOTIFICATION (ID_NOTIFI,MODULO,ID_USER, FECHA_MOV,ACTION,REASON,DESCRIPTION,VALE,SERIE,"
             "ENVIADO,ENVIAR)  VALUES (:VID_NOTIFI,:VMODULO,:VID_USER, :VFECHA_MOV,:VACTION,:VREASON,:VDESCRIPTION,"
             ":VVALE,:VSERIE,:VENVIADO,:VENVIAR)");
    q.bind("VID_NOTIFI", id).bind("VMODULO", m.value("MODULO")).bind("VID_USER", user).bind("VFECHA_MOV", fecha);
    q.bind("VACTION", m.value("ACTION")).bind("VREASON", m.value("REASON"));
    q.bind("VDESCRIPTION", m.value("DESCRIPTION")).bind("VVALE", number(m.value("VALE")));
    q.bind("VSERIE", m.value("SERIE")).bind("VENVIADO", number(m.value("ENVIADO")));
    q.bind("VENVIAR", number(m.value("ENVIAR")));
    q.exec();
}

void TNOTIFIC::get_notification(int vid_trx, TMapString& MAPA, TCON_DB& VCON)
{
    db::Query q;
    VCON.SET_PROPERTIES(q);
    q.setSQL("SELECT ID_NOTIFI,MODULO,ID_USER, FECHA_MOV,ACTION,REASON,DESCRIPTION,VALE,SERIE,ENVIADO,ENVIAR "
             "FROM NOTIFICATION   WHERE ID_NOTIFI=:VID_NOTIFI");
    q.bind("VID_NOTIFI", vid_trx);
    q.open();
    if (q.eof())
        return;
    MAPA.insert("ID_NOTIFI", QString::number(vid_trx));
    for (const char* key : {"MODULO", "ACTION", "REASON", "DESCRIPTION", "SERIE"})
        MAPA.insert(key, q.field(key).asString().trimmed());
    for (const char* key : {"ID_USER", "VALE", "ENVIADO", "ENVIAR"})
        MAPA.insert(key, QString::number(q.field(key).asInt()));
    MAPA.insert("FECHA_MOV", sysfmt::fromDateTime(q.field("FECHA_MOV").asDateTime()));
}

void TNOTIFIC::update_enviado_mail(int vID_NOTIFI, TCON_DB& VCON)
{
    db::Query q;
    VCON.SET_PROPERTIES(q);
    q.setSQL("update NOTIFICATION set ENVIADO=1 where ID_NOTIFI=:vid");
    q.bind("vid", vID_NOTIFI);
    q.exec();
}

void TNOTIFIC::SEND_MAIL(TCON_DB& VCON, const QString& VSUBJECT, const QString& VTEXT, const QString& VTO)
{
    TMAIL mail(VCON, "TMAILAVISOSNOTIFI");
    if (!VTO.isEmpty())
        mail.To_mail = VTO;
    mail.SubjectMail = VSUBJECT;
    mail.SEND_MAILWITHOUTATTACHED(VTEXT);
}
