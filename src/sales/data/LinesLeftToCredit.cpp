/*
 * Reads a document's lines with the taxes they carry and what the credit notes in force have taken
 * of each, so that the rest can be found by subtraction. The path starts in of(), which loads the
 * lines and tax rows, turns them into Money through moneyOf, shares the header's discount and,
 * where notes are wanted, has readCredited add up the note lines. Note lines pass through the same
 * lineOf and moneyOf as the document's own, so both sides of Money::less are worked out alike.
 * Results are kept by document in documents_, and amounts are rounded to cents at each sum.
 */
#include "sales/data/LinesLeftToCredit.h"
#include "core/base/Rounding.h"
#include "core/base/TCON_DB.h"
#include "core/base/TaxRate.h"
#include "sales/data/MoneyBases.h"
#include "sales/data/SaleLineFigures.h"
#include <algorithm>
#include <cmath>

namespace {

using Row = LinesLeftToCredit::Row;
using Money = LinesLeftToCredit::Money;
using Line = LinesLeftToCredit::Line;

constexpr int kTrasladado = 1;  // IMPUESTOS.TIPO_IMP of a transferred tax
constexpr int kCreditNote = 3;
// VENTA.STATUS that keeps a note out of the credited sums, so what it took counts as left again.
constexpr int kCancelled = 5;

double cents(double value) { return roundHalfAwayFromZero(value, 2); }

// A stored line's figures (FAC_DET D), as lineOf reads them.
const QString kFigures =
    "D.CANTIDAD,D.PRECIO,D.IVA,D.IEPS,D.PORC_IVA,D.PORC_IEPS,D.TOTALMIVA,D.PU_SD,D.IMPORTE_DESC_UNI,D.PORC_DESC_UNI,"
    "D.B_IVA,D.B_IEPS";

// Reads by column name, so a query passed here has to select kFigures, with FAC_DET under the
// alias D.
Line lineOf(const db::Query& q)
{
    Line s;
    s.cantidad = q.field("CANTIDAD").asDouble();
    s.precio = q.field("PRECIO").asDouble();
    s.iva = q.field("IVA").asDouble();
    s.ieps = q.field("IEPS").asDouble();
    s.porcIva = q.field("PORC_IVA").asDouble();
    s.porcIeps = q.field("PORC_IEPS").asDouble();
    s.totalMIva = q.field("TOTALMIVA").asDouble();
    s.puSd = q.field("PU_SD").asDouble();
    s.importeDesc = q.field("IMPORTE_DESC_UNI").asDouble();
    s.porcDesc = q.field("PORC_DESC_UNI").asDouble();
    s.bIva = q.field("B_IVA").asString();
    s.bIeps = q.field("B_IEPS").asString();
    return s;
}

// A stored line's discount at cents, as its document's header sums it (SaleLineFigures).
double discountOf(const Line& line, bool iepsApart)
{
    return SaleLineFigures::of({line.cantidad, line.precio, line.iva, line.ieps, line.porcIeps, line.puSd,
                                line.importeDesc},
                               iepsApart)
        .discount;
}

// Id and rate are trimmed because ids are compared as exact text ("IVA", "IEPS") and rows are
// matched by key, where padding would split one tax in two. The row belongs to no base yet:
// moneybases::withIepsPlaced deals with that for the document's lines.
Row rowOf(const db::Query& q)
{
    return Row{q.field("ID_IMP").asString().trimmed(), q.field("PORCENTAJE").asString().trimmed(),
               q.field("BASE").asDouble(), q.field("IMPORTE").asDouble(), std::nullopt};
}

}  // namespace

// Rows of one key are summed into one, rounded at each step so that floating-point error does not
// build up. The first base set in within stays: a later row with another base adds its money but
// does not move the row.
void Money::addRow(const Row& row)
{
    Row& kept = rows[row.key()];
    kept.id = row.id;
    kept.rate = row.rate;
    kept.base = cents(kept.base + row.base);
    kept.importe = cents(kept.importe + row.importe);
    if (!kept.within)
        kept.within = row.within;
}

void Money::add(const Money& m)
{
    total = cents(total + m.total);
    ieps = cents(ieps + m.ieps);
    for (const Row& row : m.rows)
        addRow(row);
}

// Starts from a copy, so the rest keeps this money's rows, even those that fall to zero, and the
// base each lies within. A row that only taken has is ignored, and nothing is clamped: taking more
// than there is gives negative amounts, which the caller has to expect.
Money Money::less(const Money& taken) const
{
    Money m = *this;
    m.total = cents(m.total - taken.total);
    m.ieps = cents(m.ieps - taken.ieps);
    for (Row& row : m.rows) {
        const Row took = taken.rows.value(row.key());
        row.base = cents(row.base - took.base);
        row.importe = cents(row.importe - took.importe);
    }
    return m;
}

// With the IEPS in the price only its rows go; the ieps amount, the total and the VAT row's base
// stay as they were.
Money Money::asDocumentShowsIt(bool iepsApart) const
{
    Money m = *this;
    if (!iepsApart)
        m.rows.removeIf([](const auto& row) { return row.value().id == "IEPS"; });
    return m;
}

// The total and the IEPS amount come from the line's quantity, price and unit taxes even where tax
// rows are stored; the stored rows only supply the rows. rowsOfFlags allows rows to be built from
// the line's flags, and has an effect only when rows is empty.
Money LinesLeftToCredit::moneyOf(const Line& line, const QList<Row>& rows, bool rowsOfFlags)
{
    const SaleLineFigures f =
        SaleLineFigures::of(line.cantidad, line.precio, line.iva, line.ieps, taxrate::fractionOfPercent(line.porcIeps));
    Money m{f.total, f.ieps, {}};
    for (const Row& row : rows)
        m.addRow({row.id, row.rate, cents(row.base), cents(row.importe), std::nullopt});
    if (rowsOfFlags && rows.isEmpty()) {
        // VAT needs a net amount above 0 but not a tax above 0, so a flagged line at 0 % still
        // gets its row; the IEPS row below needs an amount of tax.
        if (line.bIva == "1" && cents(f.net) > 0)
            m.addRow({"IVA", taxrate::fractionTextOfPercent(line.porcIva), f.net, f.vat, std::nullopt});
        if (line.bIeps == "1" && f.ieps > 0)
            m.addRow({"IEPS", taxrate::fractionTextOfPercent(line.porcIeps), f.base, f.ieps, std::nullopt});
    }
    return m;
}

const QHash<int, Line>& LinesLeftToCredit::of(const Document& document)
{
    // A document already read is answered from documents_ without a query, so notes stored since
    // then are not in the answer.
    auto found = documents_.find(document);
    if (found != documents_.end())
        return *found;
    const auto& [kind, serie, folio] = document;
    db::Query q;
    conn_.SET_PROPERTIES(q);
    q.setSQL("SELECT D.CTRL," + kFigures
             + " FROM FAC_DET D WHERE D.CIA=:VCIA AND D.TIPO_DOC=:VTIPO_DOC AND D.SERIE=:VSERIE AND D.FOLIO=:VFOLIO");
    q.bind("VCIA", cia_).bind("VTIPO_DOC", kind).bind("VSERIE", serie).bind("VFOLIO", folio);
    QHash<int, Line> lines;
    for (q.open(); !q.eof(); q.next())
        lines.insert(q.field("CTRL").asInt(), lineOf(q));
    q.close();
    q.setSQL("SELECT CTRL,ID_IMP,PORCENTAJE,BASE,IMPORTE FROM IMPUESTOS WHERE TIPO_DOC=:VTIPO_DOC AND "
             "SERIE=:VSERIE AND FOLIO=:VFOLIO AND TIPO_IMP=:VTIPO_IMP");
    q.bind("VTIPO_DOC", kind).bind("VSERIE", serie).bind("VFOLIO", folio).bind("VTIPO_IMP", kTrasladado);
    QHash<int, QList<Row>> rows;
    for (q.open(); !q.eof(); q.next())
        rows[q.field("CTRL").asInt()] << rowOf(q);
    for (auto line = lines.begin(); line != lines.end(); ++line) {
        // Decided for the whole document: once any of its lines has a stored row, a line without
        // rows is taken to bear no taxes, and its flags are not used. readCredited reads this too,
        // so it has to be set before that call.
        line->rowsStored = !rows.isEmpty();
        // Where each IEPS row lies is read once, of all the line carries, so every note's part of
        // it, and what they leave, keep each row within the same base.
        line->carries = moneybases::withIepsPlaced(moneyOf(*line, rows.value(line.key()), !line->rowsStored));
    }
    shareDiscount(document, lines);
    if (withNotes_)
        readCredited(document, lines);
    return *documents_.insert(document, lines);
}

// The document's DESCUENTO shared at cents among its discounted lines that store no price before
// their discount, by their discounts with taxes (the cents the shares round down going to the
// largest remainders), when those are all its discounted lines.
void LinesLeftToCredit::shareDiscount(const Document& document, QHash<int, Line>& lines)
{
    QList<int> sharing;
    double weights = 0;
    for (auto line = lines.cbegin(); line != lines.cend(); ++line) {
        if (line->importeDesc <= 0)
            continue;
        // One such line ends the sharing for the whole document, before any line has been given a
        // sharedDiscount.
        if (line->puSd > 0)
            return;
        sharing << line.key();
        weights += line->importeDesc * line->cantidad;
    }
    if (sharing.isEmpty() || weights <= 0)
        return;
    const auto& [kind, serie, folio] = document;
    db::Query q;
    conn_.SET_PROPERTIES(q);
    q.setSQL("SELECT DESCUENTO FROM VENTA WHERE CIA=:VCIA AND TIPO_DOC=:VTIPO_DOC AND SERIE=:VSERIE AND FOLIO=:VFOLIO");
    q.bind("VCIA", cia_).bind("VTIPO_DOC", kind).bind("VSERIE", serie).bind("VFOLIO", folio);
    q.open();
    // A missing header or a negative discount shares out 0, so the lines still get a
    // sharedDiscount, of zero.
    const double discount = q.eof() ? 0 : cents(q.field("DESCUENTO").asDouble());
    q.close();
    // The hash gives its lines in no fixed order; sorting by CTRL makes ties between equal
    // remainders go to the lowest CTRL each time.
    std::sort(sharing.begin(), sharing.end());
    QList<std::pair<double, int>> remainders;
    int centsGiven = 0;
    for (const int ctrl : sharing) {
        Line& line = lines[ctrl];
        // A discount of 10.00 over three lines of equal weight gives 333.33 cents each, cut to
        // 333; 999 are given and the loop below adds the last cent to the lowest CTRL: 3.34, 3.33
        // and 3.33. The 1e-6 keeps a share just under a whole cent through floating-point error
        // from losing it.
        const double raw = std::max(discount, 0.0) * 100 * line.importeDesc * line.cantidad / weights;
        const int whole = int(std::floor(raw + 1e-6));
        line.sharedDiscount = whole / 100.0;
        centsGiven += whole;
        remainders << std::pair{raw - whole, ctrl};
    }
    std::stable_sort(remainders.begin(), remainders.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (int cent = int(std::lround(std::max(discount, 0.0) * 100)) - centsGiven, k = 0; cent > 0 && !remainders.isEmpty();
         --cent, ++k) {
        Line& line = lines[remainders[k % remainders.size()].second];
        line.sharedDiscount = cents(*line.sharedDiscount + 0.01);
    }
}

// What the lines of the live credit notes copied from the document took of each of its lines: the
// quantities, amounts and tax rows those note lines store, read from the note lines (each with its
// rows).
void LinesLeftToCredit::readCredited(const Document& document, QHash<int, Line>& lines)
{
    struct NoteLine {
        int docCtrl = 0;
        Line figures;
        bool iepsApart = false;
        QList<Row> rows;
    };
    // The query returns a note line once for each of its tax rows. The key gathers those records
    // into one NoteLine, so its quantity and amounts count once while its rows pile up.
    QMap<std::tuple<QString, int, int>, NoteLine> noteLines;  // by the note's series, folio and CTRL
    db::Query q;
    conn_.SET_PROPERTIES(q);
    q.setSQL("SELECT D.SERIE,D.FOLIO,D.CTRL,D.DOC_CTRL,V.TIPO_IMPRESION," + kFigures
             + ",I.ID_IMP,I.PORCENTAJE,I.BASE,I.IMPORTE FROM FAC_DET D JOIN VENTA V ON V.CIA=D.CIA AND "
               "V.TIPO_DOC=D.TIPO_DOC AND V.SERIE=D.SERIE AND V.FOLIO=D.FOLIO LEFT JOIN IMPUESTOS I ON "
               "I.TIPO_DOC=D.TIPO_DOC AND I.SERIE=D.SERIE AND I.FOLIO=D.FOLIO AND I.CTRL=D.CTRL AND "
               "I.TIPO_IMP=:VTIPO_IMP WHERE D.DOC_FOLIO=:VFOLIO AND D.DOC_TIPO=:VTIPO_DOC AND D.DOC_SERIE=:VSERIE "
               "AND D.CIA=:VCIA AND D.TIPO_DOC=:VNOTA AND V.STATUS<>:VCANCELADA");
    q.bind("VCIA", cia_).bind("VNOTA", kCreditNote).bind("VCANCELADA", kCancelled).bind("VTIPO_IMP", kTrasladado);
    q.bind("VTIPO_DOC", std::get<0>(document)).bind("VSERIE", std::get<1>(document));
    q.bind("VFOLIO", std::get<2>(document));
    for (q.open(); !q.eof(); q.next()) {
        NoteLine& line = noteLines[{q.field("SERIE").asString(), q.field("FOLIO").asInt(), q.field("CTRL").asInt()}];
        line.docCtrl = q.field("DOC_CTRL").asInt();
        line.figures = lineOf(q);
        line.iepsApart = q.field("TIPO_IMPRESION").asInt() != 0;
        // The left join keeps note lines without a transferred tax, with null tax columns; they
        // still count for their quantity and total.
        if (!q.field("ID_IMP").isNull())
            line.rows << rowOf(q);
    }
    q.close();
    for (const NoteLine& noteLine : noteLines) {
        // A note line pointing to a CTRL the document does not have is left out of the sums.
        const auto line = lines.find(noteLine.docCtrl);
        if (line == lines.end())
            continue;
        // A note of a document that stores no rows stores none either: its lines' flags give them.
        line->credited.add(moneyOf(noteLine.figures, noteLine.rows, !line->rowsStored));
        // Note lines are counted one by one, so two lines of the same note that credit the same
        // document line add both their quantities and raise creditedLines by two.
        line->creditedQuantity += noteLine.figures.cantidad;
        line->creditedDiscount = cents(line->creditedDiscount + discountOf(noteLine.figures, noteLine.iepsApart));
        ++line->creditedLines;
    }
}
