#pragma once
#include "core/records/TTAXES.h"
#include "sales/data/LinesLeftToCredit.h"
#include "sales/records/TVENTADETAILBEAN.h"
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class TCON_DB;

// The lines of a document copied from stored document lines (a credit note's lines of the invoice
// it credits), figured once, at cents, as the invoice's concepts are (TicketConcept): each line
// takes of its document line the money it asks for (its quantity at its price), with that line's
// tax flags and rates, the several rates of its tax rows included, in proportion. A credit note's
// line credits at most what its document line sold less what the credit notes in force took of it
// (LinesLeftToCredit), at no more than the price it was sold at: its share of the line's money and
// of each of its tax rows never passes what those notes left, each lies within the bounds the SAT
// takes for its base and leaves what is left within them, so the line that asks for what is left
// takes exactly that; and so do their sums over the document. A line that asks for more is figured
// as it asks, for the screen to show, and refused by the save. The sale screen's totals and the
// save figure copied lines through this one class: the save stores the unit figures (each amount of
// the line over its quantity, which the quantity gives back at cents) and the tax rows figured
// here, and the CFDI reads them.
class CopiedLineTaxes {
public:
    using Row = LinesLeftToCredit::Row;
    using Money = LinesLeftToCredit::Money;

    // A line as the screen holds it: the document line it copies, its quantity, its price with
    // taxes after its discount and that discount with taxes, per unit.
    struct Line {
        TVENTADETAILBEAN::DocLine from;
        double quantity = 0, price = 0, discount = 0;
    };
    // What a credit note's line asks for beyond what its document line has left: a quantity past
    // what is left of it, a price past the one it was sold at, or money of which no part the SAT's
    // bounds take is left (Bounds: what is left of the document line, as a cancelled note can leave
    // it, or the part asked of it, has a tax outside the bounds of its base).
    struct Excess {
        enum Kind { Quantity, Price, Bounds } kind = Quantity;
        double asked = 0, left = 0;  // the quantity, the price with taxes after the discount, or the money
    };
    // A discount per unit with taxes and its percentage.
    struct Discount {
        double perUnit = 0, percent = 0;
    };
    // A line figured: the quantity it stores (at the six decimals its CFDI writes), one unit of it
    // (P_TOTAL its amount over that quantity; DESCUENTOS_SIN_IMPUESTOS its discount without taxes),
    // the discount of its document line when it goes at the price and discount sold (none: the
    // discount typed), and the transferred tax rows it stores (none when its document line's
    // document stores none).
    struct Figured {
        double quantity = 0;
        TTAXES unit;
        std::optional<Discount> soldDiscount;
        QList<Row> rows;
        // Whether it carries money at cents: a line left nothing (its document line credited
        // whole before) is no line of the document.
        bool carriesMoney = false;
        std::optional<Excess> excess;
        // Of a line that takes all the quantity its document line has left at the price it was
        // sold at: the money earlier notes left of that line below its price (a part credited at
        // a lower price or with a discount), which has no quantity left to go with, so no copied
        // line credits it; it stays with the document.
        double leftWithoutQuantity = 0;
    };

    // creditNote: the lines are a credit note's, which take no more than the live notes left.
    CopiedLineTaxes(int cia, bool creditNote, TCON_DB& conn)
            : creditNote_(creditNote), documents_(cia, creditNote, conn)
    {
    }

    // The lines of one document, in its order, as that document stores them with its IEPS apart or
    // not. A document line that is not there is refused.
    QList<Figured> figure(const QList<Line>& lines, bool iepsApart);
    // The same for the lines of a document as its save holds them: one per line, none for a line
    // entered (taxed from its product).
    QList<std::optional<Figured>> figure(const QList<TVENTADETAILBEAN>& lines, bool iepsApart);
    // The same for the save to store: a line that asks for more than its document line has left is
    // refused, named by the row of the screen's grid that shows it, with what is left of it.
    QList<std::optional<Figured>> figureToStore(const QList<TVENTADETAILBEAN>& lines, bool iepsApart);
    // What the screen says before the save of the copied lines that leave their document line
    // money without quantity (Figured::leftWithoutQuantity), each named by its row, with the ways
    // that still take that money of its document (waysOf: "CON ...", empty when none); empty when
    // none.
    using WaysOf = std::function<QString(const TVENTADETAILBEAN::DocLine& from)>;
    static QString leftWithoutQuantityNotice(const QList<TVENTADETAILBEAN>& lines,
                                             const QList<std::optional<Figured>>& figured, const WaysOf& waysOf);
    // Whether a credit note can still credit some of the document line: what the notes in force
    // left of it holds money a line for the rest takes within the SAT's bounds.
    bool leftToCredit(const TVENTADETAILBEAN::DocLine& from, bool iepsApart);

private:
    const LinesLeftToCredit::Line& source(const TVENTADETAILBEAN::DocLine& from);

    bool creditNote_;
    LinesLeftToCredit documents_;
};
