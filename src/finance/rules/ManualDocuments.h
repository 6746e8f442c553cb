#pragma once
#include "core/base/RowTypes.h"
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class TCON_DB;

// Customer documents added by hand in the office: a credit invoice (its sale header, charge
// and receivable) or a credit note applied to an invoice's balance (a payment of form 3 and the
// invoice's PAGADO). Each document is written on a connection of its own and committed whole,
// or rolled back whole.
class ManualDocuments {
public:
    using Connect = std::function<std::unique_ptr<TCON_DB>()>;
    // connect opens a new connection to the company database; cia is the company of the run.
    ManualDocuments(Connect connect, int cia);

    // The company's customers but the general one (CLAVE, NOMBRE), by name.
    TListMapString customers(TCON_DB& conn) const;
    // The customer's documents but tickets, by folio, with what was paid of each invoice and
    // DOCTO, the kind's name.
    TListMapString documents(TCON_DB& conn, int customer) const;
    // The last credit-note number taken.
    static int currentCreditNote(TCON_DB& conn);

    // The folio and amount as typed: both required, whole number and number, at least a cent.
    struct Entry {
        int folio = 0;
        double amount = 0;
    };
    static Entry readEntry(const QString& folio, const QString& amount);

    struct Invoice {
        int folio = 0;
        double amount = 0;
        int customer = 0;
        QDateTime date;
        QDateTime due;
        QString warehouse;
    };
    // Refuses a folio a manual invoice of the company already has (in any warehouse).
    void addInvoice(const Invoice& invoice) const;

    // A document of the list (its row from documents()).
    struct Document {
        int cia = 0;
        int kind = 0;
        QString serie;
        int folio = 0;
        QString warehouse;
    };
    static Document documentOf(const TMapString& row);
    // Raises unless the document is an invoice whose balance covers the amount and that takes a
    // credit note of the customer (CreditNoteRoom: not cancelled, nor its CFDI, the customer's).
    void checkCreditNote(const std::optional<Document>& invoice, double amount, int customer) const;
    // Whether the office takes a credit note of the amount on the document for its own customer:
    // one it lists, on an invoice that checkCreditNote passes.
    static bool takesCreditNote(TCON_DB& conn, const Document& invoice, double amount);
    // Takes the next credit-note number (kept even when the note fails) and applies the customer's
    // note to the invoice at the server's time; returns the number.
    int applyCreditNote(const Document& invoice, double amount, int customer, const QString& pointOfSale) const;

private:
    Connect connect_;
    int cia_;
};
