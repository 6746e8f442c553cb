#pragma once
#include "core/base/RowTypes.h"
#include "sales/rules/SaleNotices.h"
#include <QString>

class TCON_DB;

// The notification store: rows of NOTIFICATION written from a map keyed by their column names,
// read back into one, marked as mailed, and the notice mail of profile "TMAILAVISOSNOTIFI".
// Nothing here commits: the statements run in the caller's transaction.
class TNOTIFIC {
public:
    // "ID_NOTIFI", "ID_USER" and "FECHA_MOV" are required ("NO SE ENCONTRO PARAMETRO DEL
    // SISTEMA:" + the key); a missing optional key stores empty text or 0, as does a number
    // that is not one. "FECHA_MOV" is "dd/mm/yyyy hh:nn:ss" ("Error CONVERSION FECHA " + text).
    static void INSERT_NOTIFI(const TMapString* MAPA, TCON_DB& VCON);
    // Fills MAPA from the row vid_trx; leaves it as it was when there is none.
    static void get_notification(int vid_trx, TMapString& MAPA, TCON_DB& VCON);
    static void update_enviado_mail(int vID_NOTIFI, TCON_DB& VCON);
    // The notice to the profile's recipients, or to VTO when it is not empty.
    static void SEND_MAIL(TCON_DB& VCON, const QString& VSUBJECT, const QString& VTEXT, const QString& VTO = {});
};

// The sales subsystem's notices through the store above.
class NotificationNotices : public SaleNotices {
public:
    void insert(const TMapString& row, TCON_DB& conn) override { TNOTIFIC::INSERT_NOTIFI(&row, conn); }
    void markMailed(int id, TCON_DB& conn) override { TNOTIFIC::update_enviado_mail(id, conn); }
    void mail(TCON_DB& conn, const QString& to, const QString& subject, const QString& body) override
    {
        TNOTIFIC::SEND_MAIL(conn, subject, body, to);
    }
};
