#pragma once
#include <QString>

// Which receivables a statement lists: the company's documents not cancelled, narrowed to one
// customer, warehouse and origin when they are given.
struct ReceivableFilter {
    int cia = 1;
    int customer = 0;      // 0: every customer
    QString warehouse;     // empty: every warehouse
    QString origin;        // "N" direct documents, "T" invoices made from tickets; empty: both
    bool openOnly = true;  // only documents owing more than 0.01
};
