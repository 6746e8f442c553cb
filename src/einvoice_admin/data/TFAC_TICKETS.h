#pragma once
#include "einvoice_admin/records/TTIPO_SELECCION.h"
#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

class TCON_DB;
namespace db {
class Query;
}

// The statements both ticket invoicing screens share: which selected tickets a payment method
// excludes, their pre-invoice sums, their folios with totals, and their marking as absorbed by
// an invoice. Selection kind 0 takes the folio range, kinds 1 and 2 the folio list (an empty
// list takes no ticket). Folio lists are checked to be whole numbers before anything runs.
// Everything runs on the caller's connection; nothing is committed.
class TFAC_TICKETS {
public:
    // Marks the selected tickets of the selection's warehouse as absorbed by invoice VNEWFAC of
    // series VSERIE; returns "" or "ERROR EN UPDATE VENTAS Y CARTERA " + the failure. A conflict
    // with another transaction marking the same rows is raised (db::DbError).
    static QString UPDATE_CARTERAYVENTAS(TCON_DB& VCONN, int VTIPO, const QString& VEXCLUIR, const QDate& VFECHA_LIM,
                                         bool VBAN_FECHA, const QString& VSERIE_TICKET, const TTIPO_SELECCION& SEL,
                                         int VCIA);
    // Opens FOLIO, TOTAL of the selected tickets of exactly that series in VIBQ; returns
    // "folio: $ total " items joined with ",", "" when none.
    static QString GET_FOLIOS_E_IMPORTES(db::Query& VIBQ, TCON_DB& VCONN, const QString& VSERIE_TICKET,
                                         const TTIPO_SELECCION& SEL, int VCIA, int VTIPO);
    // Folios of the selected tickets of payment kind VFORMA_PAGO that owe more than 0.1 at cents.
    static QString VALIDARTICKETS_A_CRED_SALDO(TCON_DB& VCONN, int VFORMA_PAGO, const QString& VSERIE_TICKET,
                                               const TTIPO_SELECCION& SEL, int VCIA, int VTIPO);
    // Folios of the selected cash tickets.
    static QString VALIDARTICKETS_A_CRED(TCON_DB& VCONN, const QString& VSERIE_TICKET, const TTIPO_SELECCION& SEL,
                                         int VCIA, int VTIPO);
    // Series and folio of each ticket the marking takes (those GET_IMPORTE_PREFACTURA sums), by
    // series and folio.
    static QList<QPair<QString, int>> ticketsToMark(TCON_DB& VCONN, const QString& VEXCLUIR, const QDate& VFECHA_LIM,
                                                    bool VBAN_FECHA, const QString& VSERIE_TICKET,
                                                    const TTIPO_SELECCION& SEL, int VCIA, int VTIPO);
    // Opens one row of SUBTOTAL, DESCUENTO, IVA, IMPORTE and TIEPS over the selected tickets of
    // the selection's warehouse (the same tickets the marking takes).
    static void GET_IMPORTE_PREFACTURA(TCON_DB& VCONN, db::Query& VIBQ, const QString& VEXCLUIR,
                                       const QDate& VFECHA_LIM, bool VBAN_FECHA, const QString& VSERIE_TICKET,
                                       const TTIPO_SELECCION& SEL, int VCIA, int VTIPO);
};
