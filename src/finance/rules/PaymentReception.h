#pragma once
#include "core/base/RowTypes.h"
#include "finance/records/ReceivableFilter.h"
#include <QColor>
#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class TCON_DB;

// A cashier takes a customer's payment against one open credit document: the lists the
// screen shows, the checks of the amount, and the save, which raises the document's PAGADO,
// spreads the money over the tickets of an invoice made from them and records the payment
// row, all in one transaction of a connection of its own. After the commit the payment
// ticket prints unless setting "TRECPAG" is "N".
class PaymentReception {
public:
    using Connect = std::function<std::unique_ptr<TCON_DB>()>;

    // The document a payment went to, the one the payment ticket prints.
    struct Document {
        int kind = 0;
        QString serie;
        int folio = 0;
    };
    using PrintTicket = std::function<void(const Document&)>;

    struct Session {
        int cia = 1;
        QString warehouse;  // the run's default warehouse
        QString login;
        QString pcfc;  // "N": every payment goes to the lowest folio
        TMapString settings;
    };

    PaymentReception(Connect connect, Session session, PrintTicket printTicket);

    // Lists, on the screen's connection.
    TListMapString paymentForms(TCON_DB& conn) const;
    TListMapString banks(TCON_DB& conn) const;
    TListMapString customers(TCON_DB& conn) const;
    // The customer's open documents (what he owes) of the run's warehouse and that origin ("N"
    // or "T"), by folio, with DOC, DIF (balance) and DIAS (days past the due date, server date).
    TListMapString documents(TCON_DB& conn, int customer, const QString& origin) const;
    // The customer's balance printout ("General"): what he owes in every warehouse.
    ReceivableFilter statement(int customer) const;
    static double totalBalance(const TListMapString& documents);
    // Background of a listed document by its DIAS.
    static QColor rowColour(int dias);
    // The row a payment goes to: the first one when PCFC is "N", else the selected one.
    int payingRow(int selected) const;
    bool canPickDocument() const { return session_.pcfc != "N"; }

    // The amount as typed, checked against the document's balance as listed.
    static double readAmount(const QString& text, double balance);
    // What the document owes as the lists show it (ADEUDOS); none when it is not a document a
    // payment goes to (not on credit, cancelled, a ticket owed through its invoice).
    static std::optional<double> owed(TCON_DB& conn, int cia, int kind, const QString& serie, int folio);
    // Whether a payment of the amount goes on a document owing that balance: one listed as open
    // that the amount does not pass.
    static bool takes(double balance, double amount);

    struct Payment {
        TMapString document;  // the row of documents() it goes to
        int paymentForm = 0;
        QVariant bank;
        QDate date;  // collection date
        QString cheque;
        QString reference;
        double amount = 0;
    };
    // Records the payment and commits it, then prints its ticket (unless "TRECPAG" is "N") and
    // runs refresh. A failure before the commit leaves nothing and raises "ERROR INESPERADO : "
    // + what a user reads of it (db::retold; the stored balance no longer covering the amount
    // raises the overpayment message); one after it raises "Pago guardado; error al imprimir: "
    // and the same.
    void save(const Payment& payment, const std::function<void()>& refresh);

    // The payment ticket of the last paid document; nothing before a payment on this screen.
    void printLastPayment() const;
    // The payment ticket of another document ("Detalle"); nothing before a payment either.
    void printDocument(const TMapString& row);
    bool paymentRecorded() const { return lastPaidFolio_ != 0; }

private:
    void record(TCON_DB& conn, const Payment& payment) const;

    Connect connect_;
    Session session_;
    PrintTicket printTicket_;
    Document lastPaid_;
    int lastPaidFolio_ = 0;
};
