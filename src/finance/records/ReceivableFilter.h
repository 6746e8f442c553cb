#pragma once
#include <QDate>
#include <QList>
#include <QString>

// Which receivables a statement lists: the company's documents not cancelled, narrowed to one
// customer, warehouse and origin when they are given, and by the receivables query's choices.
struct ReceivableFilter {
    // Documents by their due date, today being the database server's date.
    enum class Age {
        Any,      // every document
        Overdue,  // due date passed
        DueSoon,  // due in 1 to dueDays + 1 days
    };

    int cia = 1;
    int customer = 0;       // 0: every customer (within allow and block)
    QString warehouse;      // empty: every warehouse
    QString origin;         // "N" direct documents, "T" invoices made from tickets; empty: both
    bool openOnly = true;   // only documents owing more than 0.01
    bool paidOnly = false;  // only documents owing 0.01 or less (openOnly is then ignored)
    // Credit documents only, leaving out the invoices made from tickets: their tickets carry
    // what is owed.
    bool creditOnly = false;
    // With creditOnly, the documents as a payment names them instead: an invoice made from tickets
    // (the document its payment CFDI relates, whose payment reaches its tickets), and not the
    // tickets it holds.
    bool asPaid = false;
    // With every customer: only the allowed keys (empty: all) and never the blocked ones.
    QList<int> allow, block;
    QDate from, to;  // dated from `from` 00:00 to the end of `to`; both invalid: any date
    Age age = Age::Any;
    int dueDays = 0;
};
