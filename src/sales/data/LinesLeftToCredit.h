#pragma once
#include <QHash>
#include <QMap>
#include <QString>
#include <optional>
#include <tuple>

class TCON_DB;

// What the lines of a stored document have left to credit: each line as FAC_DET keeps it (per
// unit), what it carries at cents (its money, its IEPS and its transferred tax rows) and what the
// lines of the credit notes in force that name it took of it (their quantity, money and rows), so a
// cancelled note gives back what it took. The credit note screen's figures and the save's check
// before the folio read it through CopiedLineTaxes; the document as a whole is measured by the
// receivable (TCTAXCOB).
class LinesLeftToCredit {
public:
    // A transferred tax: "IVA" or "IEPS", its rate as a tax row and the CFDI write it (a fraction
    // at six decimals), its base and amount; an IEPS row may name the VAT row whose base bears it
    // (within; empty: the money bearing no VAT; "*": what all the bases leave together, as
    // moneybases::kAllBases; unset: wherever it fits).
    struct Row {
        QString id, rate;
        double base = 0, importe = 0;
        std::optional<QString> within;
        QString key() const { return id + " " + rate; }
    };
    // Money at cents: its amount with taxes, its IEPS and its transferred taxes by tax and rate
    // (its IEPS among them only while the document shows it apart).
    struct Money {
        double total = 0, ieps = 0;
        QMap<QString, Row> rows;
        void add(const Money& m);
        void addRow(const Row& row);
        Money less(const Money& taken) const;
        // As a document with its IEPS apart or not carries it: an IEPS kept within the price has no
        // row of its own.
        Money asDocumentShowsIt(bool iepsApart) const;
    };
    // A stored document line.
    struct Line {
        double cantidad = 0;
        double precio = 0;  // without VAT, IEPS included
        double iva = 0;
        double ieps = 0;
        double porcIva = 0;
        double porcIeps = 0;
        double totalMIva = 0;                  // with taxes, after its discount
        double puSd = 0;                       // without taxes, before its discount
        double importeDesc = 0, porcDesc = 0;  // its discount per unit with taxes, and its percentage
        QString bIva, bIeps;
        // Whether its document stores tax rows; without them its CFDI figures its taxes from its
        // lines, and so does a copy's.
        bool rowsStored = false;
        Money carries;
        Money credited;
        // A line that stores no price before its discount (a concept of tickets, whose discount
        // goes with taxes) has as its discount at cents its share of its document's DESCUENTO;
        // the other lines' discounts come of their own figures. What the notes in force took of it.
        std::optional<double> sharedDiscount;
        double creditedDiscount = 0;
        double creditedQuantity = 0;
        int creditedLines = 0;  // the note lines that took some of it

        double quantityLeft() const { return cantidad - creditedQuantity; }
    };
    using Document = std::tuple<int, QString, int>;  // kind, series, folio

    // withNotes: what the credit notes in force took is read (else nothing was taken).
    LinesLeftToCredit(int cia, bool withNotes, TCON_DB& conn) : cia_(cia), withNotes_(withNotes), conn_(conn) {}

    // The lines of the document by CTRL, read the first time it is asked for.
    const QHash<int, Line>& of(const Document& document);

    // What a line's figures carry at cents (SaleLineFigures) with its stored rows; a line of a
    // document that stores no rows carries the rows its flags give those amounts.
    static Money moneyOf(const Line& line, const QList<Row>& rows, bool rowsOfFlags);

private:
    void readCredited(const Document& document, QHash<int, Line>& lines);
    void shareDiscount(const Document& document, QHash<int, Line>& lines);

    int cia_;
    bool withNotes_;
    TCON_DB& conn_;
    QMap<Document, QHash<int, Line>> documents_;
};
