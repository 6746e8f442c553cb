#pragma once
#include <QList>
#include <QString>

// The money of one concept of an invoice of tickets at cents, by tax group (VAT and IEPS flags
// and rates) of the tickets' lines it carries: each line at the cents its ticket kept (base, VAT
// and IEPS each rounded per line, the base with its IEPS in it); a line worth nothing at cents
// carries nothing. Where a transferred tax of the concept (VAT per rate; the IEPS per rate when it
// goes apart) would lie outside the bounds the SAT takes for its base, or leave that base at 0,
// the concept's money at that rate is split again between base and tax at cents: the concept
// keeps its total, and its lines, tax rows and CFDI read these figures.
class TicketConcept {
public:
    struct Group {
        QString bIva, bIeps, porcIva, porcIeps;  // the rates as the lines keep them: percentages
        double base = 0, iva = 0, ieps = 0;
    };
    enum class Tax { Iva, Ieps };

    // The taxes a good carries as a concept of its own: VAT (at whatever rate, 0 % included), or,
    // free of VAT, an IEPS at its rate, or no tax at all. A concept carries goods of one shape, so
    // it carries the taxes each of its goods carries: a good free of VAT never shares a concept
    // whose VAT would take it in.
    struct Shape {
        bool vat = true;
        QString ieps;  // free of VAT: the rate of its IEPS, empty when it bears none
        bool operator==(const Shape&) const = default;
    };
    static Shape shapeOf(const Group& rates);

    TicketConcept() = default;
    TicketConcept(Shape shape, int source);
    const Shape& shape() const { return shape_; }
    // Which of the lists of lines given to ticketConcepts it carries lines of.
    int source() const { return source_; }

    // Adds one line's quantity at its unit figures, each rounded at cents as its ticket did.
    void addLine(const Group& rates, double cantidad, double precio, double iva, double ieps);
    // Splits the money of a rate again where its tax lies outside its bounds or its base is not
    // above 0; the IEPS is checked only when it goes apart.
    void keepWithinSatBounds(bool iepsApart);
    // Whether the SAT takes its concept: each of its taxes at a rate above 0 (the IEPS only when it
    // goes apart) on a base above 0 within the bounds for that base, and its amount above 0.
    bool withinSatBounds(bool iepsApart) const;

    // The concept's transferred tax at a rate (its base, without the IEPS when that is the tax),
    // and the rates it bears the tax at.
    struct Row {
        double base = 0, importe = 0;
    };
    Row row(Tax tax, const QString& rate) const;
    QStringList rates(Tax tax) const;
    // Moves a cent of the tax at the rate from the base (up) or to it (down) when every row of the
    // concept the cent touches (the VAT and, when it goes apart, the IEPS of the group it moves in,
    // whose bases move together) stays within its bounds with its base and the concept's amount
    // above 0; says whether it moved.
    bool moveCent(Tax tax, const QString& rate, bool up, bool iepsApart);

    const QList<Group>& groups() const { return groups_; }
    // Whether any line carried money: a concept that carries none is no concept of the CFDI.
    bool carriesMoney() const { return !groups_.isEmpty(); }
    double base() const;
    double iva() const;
    double ieps() const;
    double total() const { return base() + iva(); }

    // The unit figures a line of the quantity stores for this money: each amount over the quantity,
    // so that the quantity times each gives it back at cents.
    struct Unit {
        double precio = 0, iva = 0, ieps = 0, totalMiva = 0;
    };
    Unit unit(double cantidad) const;

private:
    QList<Group*> bearing(Tax tax, const QString& rate);
    // Moves amount of the tax at the rate from the base into the tax, in the group.
    static void move(Group& g, Tax tax, double amount);
    // Whether the concept's rows that bear the group's money hold as moveCent wants them.
    bool holdsRowsOf(const Group& g, bool iepsApart) const;

    Shape shape_;
    int source_ = 0;
    QList<Group> groups_;
};

// One ticket line: its tax group and quantity at its unit figures.
struct CopiedTicketLine {
    TicketConcept::Group rates;
    double cantidad = 0, precio = 0, iva = 0, ieps = 0;
};

// The concepts of an invoice of tickets: those of each list of lines given, one per tax shape of
// its lines (in the order they first come), each carrying its lines at the cents their tickets
// kept, split again where one of its taxes would lie outside the SAT's bounds; then the
// document's transferred taxes, the sums of its concepts' at each rate, are brought within the
// bounds the SAT takes for the summed base where cents can move, one at a time, in concepts whose
// own rows stay within theirs (moveCent). A concept none of whose lines carry money (a list without
// lines gives one) is kept in its place, and carries no money.
QList<TicketConcept> ticketConcepts(const QList<QList<CopiedTicketLine>>& linesOfConcepts, bool iepsApart);
// Each line copied whole a concept of its own (ticketConcepts), in the lines' order.
QList<TicketConcept> copiedLineConcepts(const QList<CopiedTicketLine>& lines, bool iepsApart);
// The document's transferred taxes are the sums of its concepts' at each rate: where such a sum
// lies outside the bounds the SAT takes for the summed base, cents move between base and tax,
// one at a time, in concepts that keep their own rows within bounds, until it lies within them.
void keepDocumentWithinSatBounds(QList<TicketConcept>& concepts, bool iepsApart);
