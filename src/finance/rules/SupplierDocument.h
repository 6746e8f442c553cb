#pragma once
#include "core/base/RowTypes.h"
#include "finance/rules/SupplierMovements.h"
#include <QList>
#include <QString>

class TCON_DB;

// A document a supplier issues against one of its invoices, a credit note: it lowers what is
// owed on the invoice and, line by line, the unit purchase price at which the invoice's
// products entered stock, in the movement ledger and in the cost layer alike. The document
// row, the balance and the prices are written in one transaction of a connection of its own.
class SupplierDocument {
public:
    SupplierDocument(SupplierMovements::Connect connect, int cia);

    // CVE_PROV and NOMBRE of the company's suppliers, by name.
    static TListMapString suppliers(TCON_DB& conn, int cia);
    // The company's supplier invoices, most overdue first: only the open ones unless paidToo,
    // of one supplier when prov is not empty.
    static TListMapString invoices(TCON_DB& conn, int cia, bool paidToo, const QString& prov);

    // A product row of the document.
    struct Line {
        QString material;
        QString quantity;
        QString price;
        QString amount;  // quantity × price, written by validate
    };
    // Writes each line's amount and returns their sum; a quantity or price that is not a
    // number raises the conversion message, leaving the lines before it computed.
    static double validate(QList<Line>& lines);

    struct Document {
        QString folio;      // the invoice's
        QString prov;       // the invoice's supplier
        QString warehouse;  // the invoice's warehouse
        QString amount;     // as typed
        QString number;     // the document's folio, as typed
        QString concepto;
        bool products = true;  // the product lines lower the purchase prices
        QList<Line> lines;
    };
    // Records the document and commits it. An amount below 0.01 raises the amount message;
    // any other failure raises "ERROR INESPERADO : " + its text. Nothing stays when it fails.
    void save(const Document& document);

private:
    void record(TCON_DB& conn, const Document& document, double amount, int number) const;

    SupplierMovements::Connect connect_;
    int cia_;
};
