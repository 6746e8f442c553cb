#pragma once
#include "sales/data/LinesLeftToCredit.h"
#include <QHash>
#include <QList>
#include <QString>

// The parts of what is left of document lines that the lines of one credit note take, at cents:
// a line's money shared among its bases as what is left of each (a VAT base with its VAT, the
// money bearing no VAT), and each tax row's part with its tax near its share, within the bounds the
// SAT takes for its base and leaving what is left of the row within those of its own, never above
// what is left; so the line that later asks for what is left takes exactly that. The parts steer
// the note's sum of each tax and rate toward what is left's, so that the note's sums, and what they
// leave of each document, lie within their bounds; where one does not, a cent moves in a part while
// every sum and row that held still holds.
class CreditedParts {
public:
    using Row = LinesLeftToCredit::Row;
    using Money = LinesLeftToCredit::Money;

    // A line of the note as its money is figured: what its document line carries and had left
    // before it (each IEPS row naming the base it lies within), what it takes, whether its rows may
    // still move a cent (a part; what is left of a line, or a line that asks too much, is taken as
    // it is), and the money its quantity and price ask for.
    struct Taking {
        const LinesLeftToCredit::Line* from = nullptr;
        LinesLeftToCredit::Document document;
        Money whole, left, taken;
        bool movable = false;
        double asked = 0;
    };

    CreditedParts(LinesLeftToCredit& documents, bool iepsApart) : documents_(documents), iepsApart_(iepsApart) {}

    // As the note's lines are figured, in order: the document each credits (before its part), and
    // what each takes.
    void credits(const LinesLeftToCredit::Document& document);
    void takes(const Money& taken);
    // The part of what is left of the line (left, its IEPS rows placed) for total, below what is
    // left; a base that finds no part within the bounds moves a cent or a few to a base after it or
    // to the line's money. Where what is left lies outside the bounds already, the part need not
    // leave it within them.
    Money partOf(const Money& left, double total, const LinesLeftToCredit::Line& line) const;
    // What is left of the line as a line that asks for the rest takes it (linerest::largestPart).
    static Money restOf(const Money& left);
    // Once every line took its part: where a sum of the note, or of what is left of a document,
    // lies outside the bounds the SAT takes for its base, cents move in the parts of the movable
    // takings, one at a time, each bringing it nearer while every sum that held still holds.
    void keepSumsWithinSatBounds(QList<Taking>& takings);

private:
    // How far a row's part takes the note's deviation of its tax from its rate (tax less base times
    // rate) from what is left's, held within the half cent of tax either way that any base's
    // bounds take: of the parts that hold, the one that costs least is taken.
    double cost(const Row& part) const;

    LinesLeftToCredit& documents_;
    bool iepsApart_;
    QList<LinesLeftToCredit::Document> credited_;
    QHash<QString, double> note_, left_;  // deviations by tax and rate
};
