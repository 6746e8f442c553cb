#pragma once
#include "einvoice_admin/records/TTIPO_SELECCION.h"
#include <QDateTime>
#include <QString>

class TCON_DB;

// How old a ticket may be to be invoiced: fewer whole days than the limit between its sale and
// now. A limit of 0 or less lets every ticket through. Tickets are looked up in series "0".
class TicketDayLimit {
public:
    TicketDayLimit(int maxDays, const QDateTime& now) : maxDays_(maxDays), now_(now) {}

    // The limit of a screen: integer parameter "NUM_MAXIMO_DIAS_" of the module, the user's own
    // row (+ "USER_" + login) when it exists, else the one for all (+ "ALL").
    static int read(TCON_DB& conn, const QString& module, const QString& login);

    int maxDays() const { return maxDays_; }
    bool passes(int cia, int folio, TCON_DB& conn) const;
    // The invoiceable tickets of a range that are over the limit, folios joined with ",".
    QString overLimit(int cia, const TTIPO_SELECCION& range, TCON_DB& conn) const;

    // "EXCEDES EL NUMERO DE DÍAS PERMITIDOS PARA FACTURAR :" + the limit.
    QString exceeded() const;
    static inline const QString kLeftOut = "TICKETS NO INCLUIDOS POR LIMITE DE DIAS: ";

private:
    int maxDays_;
    QDateTime now_;
};
