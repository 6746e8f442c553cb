#pragma once
#include "core/base/RowTypes.h"
#include "einvoice_admin/records/GlobalInvoiceValues.h"
#include "einvoice_admin/rules/TicketDayLimit.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TCON_DB;

// Tickets invoiced one by one: marked for invoicing (typed or pasted folios, for the general
// public unless their extra data names another customer), each made an invoice of its own,
// then stamped in a batch through the monitor that stops after four failures in a row.
class AutomaticTicketInvoicing {
public:
    using NewConnection = std::function<std::unique_ptr<TCON_DB>()>;
    using Log = std::function<void(const QString&)>;

    AutomaticTicketInvoicing(int cia, const QString& almacen, const TicketDayLimit& limit)
        : cia_(cia), almacen_(almacen), limit_(limit)
    {
    }

    // Marks one ticket in its sale extra data; "OK" or why it was not marked. Nothing committed.
    QString pasarTicketParaFacturar(int folio, TCON_DB& conn) const;
    // Marks every pasted line; what is not marked is logged. Returns the folios processed
    // without error.
    QList<int> validarlistaTicketsParaFacturar(const QStringList& lines, TCON_DB& conn, const Log& log) const;

    // One invoice per shown row marked for invoicing, each committed on a connection of its own
    // or rolled back and logged; credit tickets still owing are skipped. Returns the new folios
    // in the order they were made. progress gets the number of rows walked.
    static QList<int> generarFacturas(const TListMapString& rows, int serieId, const TListMapString& tiposPagoSat,
                                      const TMapString& settings, const GlobalInvoiceValues& global, int cia,
                                      const NewConnection& newConnection, const Log& log,
                                      const std::function<void(int)>& progress = {});
    // Stamps the invoices of the folios, one monitor run each on a monitor connection, until
    // four runs in a row fail. A folio whose invoice is not found in the series is skipped.
    // Returns the number of monitor runs.
    static int timbrarfac(const QList<int>& folios, const QString& serie, TCON_DB& conn, int cia,
                          const NewConnection& newConnection);

    static inline const QString kCreditExcluded =
        "ESTOS TICKETS NO SERAN INCLUIDOS, YA QUE NO PUEDES INCLUIR TICKETS DE CREDITO SIN SALDAR A FACTURA (PUE):";

private:
    int cia_;
    QString almacen_;
    TicketDayLimit limit_;
};
