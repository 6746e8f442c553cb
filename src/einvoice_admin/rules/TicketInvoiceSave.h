#pragma once
#include "einvoice_admin/records/GlobalInvoiceValues.h"
#include "einvoice_admin/records/TTIPO_SELECCION.h"
#include "einvoice_admin/rules/TicketDayLimit.h"
#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

class TCON_DB;

// What the ticket invoicing screen saves: the tickets chosen, the customer, the payment and
// the shape of the invoice.
struct TicketInvoiceOrder {
    int cia = 1;
    QString almacen;  // the run's default warehouse
    QString login;
    QString puntoVenta;  // setting "CN"
    int cliente = 0;
    QString usoCfdi;
    int serieId = 1;
    QString serie;  // name of the invoice series
    int tipoPago = 0;
    QString descTipoPago;           // the SAT payment form, or the payment type's text without one
    bool creditTypeListed = false;  // the screen lists payment type 99 (to be defined)
    QString referencia;
    QString observaciones;
    QString serieTickets;
    int metodoPago = 0;  // 0 PUE, 1 PPD, -1 none chosen
    bool global = false;
    bool agrupado = false;
    bool desglosarIeps = false;
    bool conFechaLimite = false;
    QDate fechaLimite;
    TTIPO_SELECCION seleccion;  // kind, range or list
    QString exportacion;
    GlobalInvoiceValues valoresGlobales;
    QString versionCfdi;
};

// Saves one invoice made of tickets in one transaction of the save connection: receivable,
// charge and payment rows, header, CFDI extra data, the tickets marked, and the lines (copied
// from the tickets, or one per ticket or packed for a grouped invoice), each the money its
// tickets charged (TicketConcept). The header carries the tickets' total and the taxes its lines
// carry, so its CFDI sends what it stores. The folio is taken from the series' counter, which
// moves outside any transaction: a failed save leaves a gap.
class TicketInvoiceSave {
public:
    static inline const QString kGeneralProduct = "PRODGENSINCOD";
    static inline const QString kAlreadyInvoiced = "Error: ALGUNOS TICKETS YA FUERON FACTURADOS, VUELVA A CALCULAR EL IMPORTE";
    // %1: the tickets' folios; %2: the notes in force with what they credit the tickets.
    static inline const QString kNotesOnCashTickets = "Error: LOS TICKETS %1 TIENEN CREDITO DE NOTAS DE CREDITO "
                                                      "VIGENTES: %2. FACTURELOS A CREDITO (PPD) O CANCELE LAS NOTAS";

    // notice shows what the save leaves out and goes on; folioTaken tells the folio as soon as
    // it is taken.
    TicketInvoiceSave(TCON_DB& formConn, const TicketDayLimit& limit, std::function<void(const QString&)> notice,
                      std::function<void(int)> folioTaken = {});

    // Commits the save connection and returns the invoice folio; any failure rolls it back and
    // is raised.
    int save(const TicketInvoiceOrder& order, TCON_DB& saveConn);

    // The running total of the tickets chosen, as the screen shows it before saving.
    struct Total {
        double importe = 0;
        QString excluded;   // left out by the payment method (series "0")
        QString overLimit;  // tickets of the range over the day limit, also left out
        QList<int> folios;  // the tickets summed
    };
    static Total runningTotal(const TicketInvoiceOrder& order, const TicketDayLimit& limit, TCON_DB& conn);

    // The tickets of the selection that the payment method leaves out, folios joined with ",":
    // PUE the credit tickets still owing more than 0.1, otherwise the cash tickets.
    static QString excludedByMethod(const TicketInvoiceOrder& order, TCON_DB& conn);

    // Raises kNotesOnCashTickets, before a cash (PUE) invoice of the tickets (series, folio) takes
    // its folio, when credit notes in force credit any of them: the invoice would be paid in full
    // and the note's cancellation, giving its share back to the tickets, would leave it owed on
    // no invoice. On credit (PPD) the invoice carries the share naming its note.
    static void refuseCashInvoiceOfCreditedTickets(int cia, const QList<QPair<QString, int>>& tickets, TCON_DB& conn);

private:
    int write(const TicketInvoiceOrder& order, TCON_DB& conn);
    // The folios left out by the payment method and by the day limit, each kind shown.
    QString exclusions(const TicketInvoiceOrder& order, TCON_DB& conn);

    TCON_DB& formConn_;
    TicketDayLimit limit_;
    std::function<void(const QString&)> notice_;
    std::function<void(int)> folioTaken_;
};
