#pragma once
#include "core/base/RowTypes.h"
#include "core/base/TIBQ_CONV.h"
#include "finance/rules/SupplierMovements.h"
#include <QColor>
#include <QDate>
#include <QString>
#include <QVariant>

class TCON_DB;

// The office pays one open supplier invoice: the lists the screen shows, the exchange rate of
// a foreign invoice, the checks of amount and rate, and the save, which records the payment
// row, raises the payable's PAGADO and stores a rate typed for a day that had none, all in one
// transaction of a connection of its own. The payment goes to the invoice picked in the list,
// of the supplier of the last search.
class SupplierPayment {
public:
    SupplierPayment(SupplierMovements::Connect connect, int cia);

    // Lists, on the screen's connection.
    static TLIST_DATOS_CVE suppliers(TCON_DB& conn);
    static TListMapString banks(TCON_DB& conn);
    // The payment types below 20 (20 is the invoice's own charge), lowest first.
    static TListMapString paymentTypes(TCON_DB& conn);
    // The supplier's open invoices, with SALDO, DIAS, MONEDA and DESC_MONEDA.
    static TListMapString invoices(TCON_DB& conn, const QString& prov);
    static TListMapString movements(TCON_DB& conn, const QString& folio, const QString& prov);
    // Background of a listed invoice by its DIAS.
    static QColor rowColour(int dias);

    struct Rate {
        double value = 1;
        bool unstored = false;  // a foreign currency without a rate stored for the day
    };
    // The rate a payment on that day takes: 1 for the national currency (0), else the stored
    // one, else the number typed (none when the text is not a number).
    static Rate rateFor(TCON_DB& conn, int currency, const QDate& day, const QString& typed);

    // The amount as typed, checked against the invoice's balance as listed.
    static double readAmount(const QString& text, double balance);
    // The rate as typed; a foreign currency needs one above 1.
    static double readRate(const QString& text, int currency);

    struct Payment {
        QString prov;   // the invoice's supplier (CVE_PROV of the list)
        QString folio;  // trailing blanks removed
        int currency = 0;
        int paymentType = 0;
        QVariant bank;  // null: no bank
        QDate date;     // payment date
        QString cheque;
        QString reference;
        double amount = 0;
        Rate rate;
    };
    // Records the payment and commits it. Refusals of the stored invoice (missing, cancelled,
    // paid, or its balance no longer covering the amount) raise their message and write
    // nothing; any other failure raises "ERROR INESPERADO : " + its text and writes nothing.
    void save(const Payment& payment);

    // The invoice of the last payment saved here (empty folio before the first).
    const QString& lastPaidFolio() const { return lastFolio_; }
    const QString& lastPaidSupplier() const { return lastProv_; }

private:
    void record(TCON_DB& conn, const Payment& payment) const;

    SupplierMovements::Connect connect_;
    int cia_;
    QString lastFolio_;
    QString lastProv_;
};
