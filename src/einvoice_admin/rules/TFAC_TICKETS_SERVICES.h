#pragma once
#include "core/base/RowTypes.h"
#include "einvoice_admin/records/GlobalInvoiceValues.h"
#include "einvoice_admin/records/TTIPO_SELECCION.h"
#include <QList>
#include <QString>

class TCON_DB;
class TVENTAGRAL;
namespace db {
class Query;
}

// Invoices made of tickets: one line per absorbed ticket, one invoice of one paid ticket, the
// tickets of the automatic invoicing screen. Works on the connection it is handed; only
// facturarTicket rolls it back, on failure.
class TFAC_TICKETS_SERVICES {
public:
    // settings: the run's settings ("VERSION_CFDI"); global: what invoices to the general
    // public carry.
    TFAC_TICKETS_SERVICES(const TMapString& settings, const GlobalInvoiceValues& global);

    // Why a ticket of the total cannot be invoiced, on its own or among others: a ticket of 0.00
    // carries no money the SAT takes as a concept. Empty when it can.
    static QString ticketWithoutMoney(int folio, double total);
    // One line of the general product per ticket absorbed by the invoice and tax shape of its goods
    // worth something at cents (TicketInvoiceLines), with its tax rows (no IEPS rows unless
    // VDESGLOSAR_IEPS); returns the number of lines.
    static int INS_FAC_DET_GLOBAL_x_ITEM_TICKET(int VCIA, TCON_DB& VCONN, const QString& VALM,
                                                const QString& CB_PROD_GRAL, const QString& VSERIE, int VFOLIO,
                                                bool VDESGLOSAR_IEPS);
    // A cash "PUE" invoice of series id VIDSERIE made of the one ticket, the ticket marked as
    // absorbed, its lines worth nothing at cents left out; returns the invoice folio. A ticket of
    // 0.00 is refused (ticketWithoutMoney), and so is one that credit notes in force credit
    // (TicketInvoiceSave::refuseCashInvoiceOfCreditedTickets). A CFDI 4.0 invoice to the general
    // public (customer 1) is refused when the global values are missing or the SAT refuses them.
    // Any failure rolls VCONN back and is raised with one "Error:" in front (refusalText).
    // LIST_TP: the payment types with their SAT data.
    QString facturarTicket(int VCIA, int VTD, TCON_DB& VCONN, int VIDSERIE, const TListMapString& LIST_TP,
                           const QString& VSERIE_TICKET, int VFOLIO) const;
    // Takes the tickets out of automatic invoicing, keeping their invoice customer (VCLIENTE).
    static void deshabilitarTicketsToFac(const QList<TVENTAGRAL>& tickets, TCON_DB& VCONN);

private:
    TMapString settings_;
    GlobalInvoiceValues global_;
};
