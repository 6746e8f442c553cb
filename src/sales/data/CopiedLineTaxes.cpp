#include "sales/data/CopiedLineTaxes.h"
#include "core/base/DisplayMasks.h"
#include "core/base/FormatFloat.h"
#include "core/base/Rounding.h"
#include "core/base/TaxRate.h"
#include "platform/base/AppError.h"
#include "sales/data/CreditedParts.h"
#include "sales/data/MoneyBases.h"
#include "sales/data/SaleLineFigures.h"
#include "sales/data/TicketConcept.h"
#include <QHash>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

using Row = CopiedLineTaxes::Row;
using Money = CopiedLineTaxes::Money;
using Source = LinesLeftToCredit::Line;
using Group = TicketConcept::Group;
using Tax = TicketConcept::Tax;
using Taking = CreditedParts::Taking;
using moneybases::Base;

constexpr double kSame = 0.000001;
// A copied line's price is read at four decimals when its lines are grouped; its discount at two.
constexpr double kPriceAsRead = 0.00005 + 1e-9;
constexpr double kDiscountAsRead = 0.005 + 1e-9;

double cents(double value) { return roundHalfAwayFromZero(value, 2); }
double round6(double value) { return roundHalfAwayFromZero(value, 6); }

// The rates of TicketConcept's groups are percentages as the lines keep them; a row's, a fraction.
QString percentText(double percent) { return QString::number(percent, 'g', 12); }
QString percentOf(const QString& fraction) { return percentText(fraction.toDouble() * 100); }

// share of each amount of whole at cents (a line copied by a document other than a credit note, or
// a credit note's line that asks for more than is left, figured as it asks).
Money part(const Money& whole, double share, double total)
{
    Money m{total, cents(whole.ieps * share), {}};
    for (const Row& row : whole.rows)
        m.rows.insert(row.key(), {row.id, row.rate, cents(row.base * share), cents(row.importe * share), row.within});
    return m;
}

// The money as TicketConcept's groups, each of one set of rates: its VAT rows as they are, each
// IEPS row within the VAT base (or the money bearing no VAT) placedIeps gives it, its VAT shared
// by base; an IEPS without rows in its largest group at the line's IEPS rate. What the rows leave
// of its amount, or take beyond it, goes to its largest group (to the document line's largest VAT
// rate when the money has no rows).
TicketConcept moneyAsConcept(const Money& m, const Source& line)
{
    QList<Base> bases = moneybases::basesOf(m);
    const QList<std::pair<QString, QString>> placed = moneybases::placedIeps(m, bases);
    QHash<QString, QList<Group>> groupsOf;
    for (Base& c : bases)
        c.left = c.base;
    const auto baseOf = [&](const QString& key) -> Base& {
        return *std::find_if(bases.begin(), bases.end(), [&](const Base& x) { return x.key == key; });
    };
    for (const auto& [rowKey, baseKey] : placed) {
        if (baseKey == moneybases::kAllBases)
            continue;
        const Row& row = m.rows[rowKey];
        Base& c = baseOf(baseKey);
        const double base = cents(std::min(row.base + row.importe, std::max(c.left, 0.0)));
        groupsOf[c.key] << Group{c.bIva, "1", c.porcIva, percentOf(row.rate), base, 0, row.importe};
        c.left = cents(c.left - base);
    }
    // A row within all the bases goes in pieces into what the others leave of each.
    for (const auto& [rowKey, baseKey] : placed)
        if (baseKey == moneybases::kAllBases)
            for (const auto& [pieceBase, piece] : moneybases::spreadOverBases(m.rows[rowKey], bases)) {
                const Base& c = baseOf(pieceBase);
                groupsOf[c.key] << Group{
                    c.bIva, "1", c.porcIva, percentOf(piece.rate), cents(piece.base + piece.importe), 0, piece.importe};
            }

    QList<Group> groups;
    for (Base& c : bases) {
        QList<Group>& inside = groupsOf[c.key];
        double vatLeft = c.iva;
        for (Group& g : inside) {
            g.iva = c.base > 0 ? cents(c.iva * g.base / c.base) : 0;
            vatLeft = cents(vatLeft - g.iva);
        }
        if (c.left > 0 || inside.isEmpty())
            inside << Group{c.bIva, "0", c.porcIva, "0", c.left, vatLeft, 0};
        else
            inside.first().iva = cents(inside.first().iva + vatLeft);
        groups << inside;
    }
    const auto largest = [&] {
        return std::max_element(groups.begin(), groups.end(),
                                [](const Group& a, const Group& b) { return a.base < b.base; });
    };
    // With IEPS rows the rows carry it all.
    const double within = placed.isEmpty() ? m.ieps : 0;
    if (within > 0 && !groups.isEmpty()) {
        Group& g = *largest();
        g.ieps = cents(g.ieps + within);
        if (g.bIeps != "1") {
            g.bIeps = "1";
            g.porcIeps = line.bIeps == "1" ? percentText(line.porcIeps) : "0";
        }
    }
    TicketConcept carried;
    for (const Group& g : groups)
        carried.addLine(g, 1, g.base, g.iva, g.ieps);
    const double rest = cents(m.total - carried.total());
    if (rest != 0) {
        Group rates{"0", "0", "0", "0"};
        if (!carried.groups().isEmpty()) {
            rates = *std::max_element(carried.groups().cbegin(), carried.groups().cend(),
                                      [](const Group& a, const Group& b) { return a.base < b.base; });
        } else {
            double largestBase = 0;
            for (const Row& row : line.carries.rows)
                if (row.id == "IVA" && row.base > largestBase) {
                    largestBase = row.base;
                    rates = {"1", "0", percentOf(row.rate), "0"};
                }
        }
        carried.addLine(rates, 1, rest, 0, 0);
    }
    return carried;
}

// The transferred tax rows of the money: its VAT by rate and, apart, its IEPS; none of base 0,
// nor an IEPS of no rate.
QList<Row> rowsOf(const TicketConcept& carried, bool iepsApart)
{
    QList<Row> rows;
    const auto add = [&](Tax tax, const char* id) {
        for (const QString& rate : carried.rates(tax)) {
            const TicketConcept::Row r = carried.row(tax, rate);
            if (cents(r.base) > 0 && (tax == Tax::Iva || taxrate::fractionOfPercent(rate) > 0))
                rows << Row{id, taxrate::fractionTextOfPercent(rate.toDouble()), r.base, r.importe, std::nullopt};
        }
    };
    add(Tax::Iva, "IVA");
    if (iepsApart)
        add(Tax::Ieps, "IEPS");
    return rows;
}

// Whether no row takes more base or tax than is left of it.
bool withinLeft(const QList<Row>& rows, const Money& left)
{
    return std::all_of(rows.cbegin(), rows.cend(), [&](const Row& row) {
        const Row l = left.rows.value(row.key());
        return row.base <= l.base + 1e-9 && row.importe <= l.importe + 1e-9;
    });
}

bool sameRows(const QList<Row>& rows, const Money& m)
{
    if (rows.size() != m.rows.size())
        return false;
    for (const Row& row : rows) {
        const Row other = m.rows.value(row.key());
        if (std::abs(other.base - row.base) > 0.005 || std::abs(other.importe - row.importe) > 0.005)
            return false;
    }
    return true;
}

// What a line's money can hold beyond its quantity left at the price it was sold at (price) when
// no part was credited below that price: its amount without VAT and its VAT each at cents (a cent
// from its quantity at its price at cents), and of each part taken before a half cent rounded, the
// cents CreditedParts moved (a few at most) and its quantity rounded to its sixth decimal.
double roundedByParts(int parts, double price)
{
    return 0.015 + parts * (0.035 + price * 0.0000005);
}

// A document line as a note's lines name it.
QString keyOf(const TVENTADETAILBEAN::DocLine& from)
{
    return QString("%1 %2 %3 %4").arg(from.tipoDoc).arg(from.serie).arg(from.folio).arg(from.ctrl);
}

// The discount without taxes of one unit that gives quantity units of the unit a discount of
// exactly discount at cents, as the header sums it (SaleLineFigures): the price before it is the
// amount at cents it is figured against (without taxes, or with the IEPS in the price) and the
// discount, over the quantity.
double unitDiscountGiving(double discount, const TTAXES& unit, double quantity, bool iepsApart)
{
    if (quantity <= 0)
        return 0;
    const SaleLineFigures plain = SaleLineFigures::of(unit, quantity, iepsApart);
    const double withoutTaxes = unit.P_SIN_IVA - unit.IEPS;
    if (!iepsApart && unit.IEPS > 0)
        return (plain.net + discount) / (quantity * (1 + unit.PORC_IEPS / 100)) - withoutTaxes;
    return (plain.base + discount) / quantity - withoutTaxes;
}

// A line's name as the screen's grid shows it.
QString nameOf(const TVENTADETAILBEAN& line)
{
    return line.VDESC_PROD.trimmed().isEmpty() ? line.vproducto.trimmed() : line.VDESC_PROD.trimmed();
}

// A quantity as a refusal says it: its decimals up to six, without the zeros after them.
QString quantityText(double quantity)
{
    QString text = QString::number(roundHalfAwayFromZero(quantity, 6), 'f', 6);
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    return text;
}
// A price as a refusal says it: at cents, or with its decimals up to six when it has more.
QString priceText(double price)
{
    const double kept = round6(price);
    return std::abs(kept - cents(kept)) < 1e-9 ? QString::number(kept, 'f', 2) : quantityText(kept);
}

}  // namespace

const Source& CopiedLineTaxes::source(const TVENTADETAILBEAN::DocLine& from)
{
    const QHash<int, Source>& lines = documents_.of({from.tipoDoc, from.serie, from.folio});
    const auto line = lines.constFind(from.ctrl);
    if (line == lines.cend())
        throw AppError(QString("Error: NO SE ENCONTRO LA PARTIDA %1 DEL DOCUMENTO %2-%3")
                           .arg(from.ctrl)
                           .arg(from.serie)
                           .arg(from.folio));
    return *line;
}

QList<CopiedLineTaxes::Figured> CopiedLineTaxes::figure(const QList<Line>& lines, bool iepsApart)
{
    CreditedParts parts(documents_, iepsApart);
    QList<Taking> takings;
    QList<std::optional<Excess>> excesses;
    QList<bool> entire, asSold, leftBelowPrice;
    // What the lines before took of each document line, when a note copies one more than once.
    QHash<QString, std::pair<Money, double>> takenBefore;
    for (const Line& line : lines) {
        const Source& from = source(line.from);
        const QString lineKey = keyOf(line.from);
        const auto [before, quantityBefore] = takenBefore.value(lineKey);
        Taking t;
        t.from = &from;
        t.document = {line.from.tipoDoc, line.from.serie, line.from.folio};
        parts.credits(t.document);
        t.whole = from.carries.asDocumentShowsIt(iepsApart);
        t.left = moneybases::withIepsPlaced(t.whole.less(from.credited.asDocumentShowsIt(iepsApart)).less(before));
        const double quantityLeft = from.quantityLeft() - quantityBefore;
        // The grid holds a unit's discount at cents: a line whose price before its discount and whose
        // discount are its document line's but for that rounding goes at the price it was sold at.
        const bool soldDiscount = std::abs(line.discount - from.importeDesc) <= kDiscountAsRead;
        const bool soldBeforeDiscount = std::abs(line.price + line.discount - (from.totalMIva + from.importeDesc))
                                        <= kPriceAsRead + kDiscountAsRead;
        const double price = std::abs(line.price - from.totalMIva) > kPriceAsRead && soldDiscount && soldBeforeDiscount
                                 ? from.totalMIva
                                 : line.price;
        const double amount = line.quantity * price;
        // A credit note's line that asks for something takes at least a cent of it, so every part
        // of a document line credited in parts is a line of its note.
        const double total = creditNote_ && amount > 0 ? std::max(cents(amount), 0.01) : cents(amount);
        const bool soldPrice = std::abs(price - from.totalMIva) <= kPriceAsRead;
        asSold << (soldPrice && soldDiscount);
        // Each quantity stored before, and this one, was rounded to its sixth decimal.
        const double quantityRounding = 0.0000005 * (from.creditedLines + int(quantityBefore != 0) + 1) + 1e-9;
        const bool allOfQuantity = std::abs(line.quantity - quantityLeft) <= quantityRounding;
        std::optional<Excess> excess;
        if (creditNote_ && line.quantity > quantityLeft + quantityRounding)
            excess = Excess{Excess::Quantity, line.quantity, quantityLeft};
        else if (creditNote_ && price > from.totalMIva + kPriceAsRead)
            excess = Excess{Excess::Price, price, from.totalMIva};
        // The line asks for what is left of its document line when it asks for all of its quantity
        // at the price it was sold at (each part taken before was rounded to a cent, so its money
        // may differ from what is left by a few), or for all of the money left at its own cent.
        // What earlier notes left below that price (belowPrice) has no quantity to go with: the
        // line then takes its quantity at its price, never above it.
        const int partsBefore = from.creditedLines + int(quantityBefore != 0);
        const bool belowPrice = creditNote_ && !excess && soldPrice && allOfQuantity
                                && t.left.total - cents(amount) > roundedByParts(partsBefore, from.totalMIva);
        const bool rest = creditNote_ ? !excess && ((soldPrice && allOfQuantity && !belowPrice)
                                                    || amount >= t.left.total - 0.005)
                                      : std::abs(total - t.whole.total) < 0.005;
        if (excess || !creditNote_)
            t.taken = rest ? t.whole : part(t.whole, t.whole.total != 0 ? total / t.whole.total : 0, total);
        else if (rest)
            t.taken = CreditedParts::restOf(t.left);
        else
            t.taken = parts.partOf(t.left, total, from);
        if (t.taken.total <= 0)
            t.taken = Money();
        t.movable = creditNote_ && !excess && !rest;
        t.asked = total;
        parts.takes(t.taken);
        entire << (rest && from.creditedLines == 0 && before.total == 0
                   && std::abs(line.quantity - from.cantidad) < kSame && std::abs(price - from.totalMIva) < kSame);
        excesses << excess;
        leftBelowPrice << belowPrice;
        Money taken = before;
        taken.add(t.taken);
        takenBefore.insert(lineKey, {taken, quantityBefore + line.quantity});
        takings << t;
    }
    // A note refused for a line that asks too much is only shown.
    if (creditNote_ && std::none_of(excesses.cbegin(), excesses.cend(), [](const auto& e) { return e.has_value(); }))
        parts.keepSumsWithinSatBounds(takings);
    QList<TicketConcept> carriedLines;
    for (qsizetype i = 0; i < takings.size(); ++i) {
        const Taking& t = takings[i];
        TicketConcept carried = moneyAsConcept(t.taken, *t.from);
        TicketConcept split = carried;
        split.keepWithinSatBounds(iepsApart);
        // A credit note's line never takes of a row more than is left of it: a part the bounds
        // cannot hold so goes as it is, and the save refuses it before the folio.
        if (!creditNote_ || excesses[i] || withinLeft(rowsOf(split, iepsApart), t.left))
            carried = split;
        // The tax rows the note stores are what its CFDI sends (a document storing none has its
        // CFDI figure its lines' taxes, and the save's checks hold those).
        if (creditNote_ && !excesses[i] && t.from->rowsStored && carried.carriesMoney()
            && !carried.withinSatBounds(iepsApart))
            excesses[i] = Excess{Excess::Bounds, t.taken.total, t.left.total};
        carriedLines << carried;
    }
    if (!creditNote_)
        keepDocumentWithinSatBounds(carriedLines, iepsApart);

    QList<Figured> figured;
    QHash<QString, double> discountBefore;  // what the lines before took of a shared discount
    for (int i = 0; i < lines.size(); ++i) {
        const Source& from = *takings[i].from;
        const TicketConcept& carried = carriedLines[i];
        Figured f;
        const QList<Row> rows = rowsOf(carried, iepsApart);
        if (from.rowsStored)
            f.rows = rows;
        f.carriesMoney = carried.carriesMoney();
        f.excess = excesses[i];
        if (leftBelowPrice[i])
            f.leftWithoutQuantity = cents(takings[i].left.total - takings[i].taken.total);
        TTAXES& unit = f.unit;
        unit.B_IVA = from.bIva;
        unit.B_IEPS = from.bIeps;
        unit.PORC_IVA = from.porcIva;
        unit.PORC_IEPS = from.porcIeps;
        // Credited whole, as it was stored, the line keeps its document line's own figures; at the
        // price it was sold at, so does a part whose amounts those figures give at its quantity.
        // A figure whose product with the quantity lands on half a cent gives its amount to some
        // readers and a cent more to others: the line stores its amount over its quantity instead.
        const Money& whole = takings[i].whole;
        const double quantity = roundBankers(lines[i].quantity, 6);
        const auto givesBack = SaleLineFigures::givesBack;
        const auto unitOf = SaleLineFigures::unitGivingBack;
        if (entire[i] && std::abs(carried.total() - whole.total) < 0.005
            && std::abs(carried.ieps() - whole.ieps) < 0.005 && sameRows(rows, whole)) {
            f.quantity = from.cantidad;
            // A weighed line's price at cents may not give back its amount, by a cent.
            unit.P_TOTAL = unitOf(f.quantity, from.totalMIva, carried.total());
            unit.IVA = unitOf(f.quantity, from.iva, carried.iva());
            unit.IEPS = unitOf(f.quantity, from.ieps, carried.ieps());
            unit.P_SIN_IVA = unitOf(f.quantity, from.precio, carried.base());
        } else if (asSold[i] && givesBack(quantity, from.precio, carried.base())
                   && givesBack(quantity, from.iva, carried.iva()) && givesBack(quantity, from.ieps, carried.ieps())
                   && givesBack(quantity, from.totalMIva, carried.total())) {
            f.quantity = quantity;
            unit.P_TOTAL = from.totalMIva;
            unit.IVA = from.iva;
            unit.IEPS = from.ieps;
            unit.P_SIN_IVA = from.precio;
        } else {
            f.quantity = quantity;
            const TicketConcept::Unit u = carried.unit(f.quantity);
            unit.P_TOTAL = u.totalMiva;
            unit.IVA = u.iva;
            unit.IEPS = u.ieps;
            unit.P_SIN_IVA = u.precio;
        }
        unit.P_SIN_IMPUESTOS = unit.P_SIN_IVA - unit.IEPS;
        // At the price and discount it was sold at, the line keeps its document line's discount and
        // its price before it; a price or discount changed on the screen goes as typed.
        if (asSold[i]) {
            f.soldDiscount = Discount{from.importeDesc, from.porcDesc};
            if (from.importeDesc > 0 && from.puSd > 0) {
                unit.DESCUENTOS_SIN_IMPUESTOS = std::max(from.puSd - unit.P_SIN_IMPUESTOS, 0.0);
                figured << f;
                continue;
            }
            // A line sharing its document's discount takes its part of what the notes left of that
            // share, as its part of the money left; all of that money, all of it.
            if (from.sharedDiscount) {
                const Taking& t = takings[i];
                double& before = discountBefore[keyOf(lines[i].from)];
                const double left = std::max(cents(*from.sharedDiscount - from.creditedDiscount - before), 0.0);
                const double part = t.taken.total >= t.left.total - 0.005 ? left
                                    : t.left.total > 0 ? std::min(cents(left * t.taken.total / t.left.total), left)
                                                       : 0;
                before = cents(before + part);
                unit.DESCUENTOS_SIN_IMPUESTOS = unitDiscountGiving(part, unit, f.quantity, iepsApart);
                figured << f;
                continue;
            }
        }
        const double discount = asSold[i] ? from.importeDesc : lines[i].discount;
        const double withoutTaxes = from.totalMIva != 0 ? (from.precio - from.ieps) / from.totalMIva : 1;
        unit.DESCUENTOS_SIN_IMPUESTOS = round6(discount * withoutTaxes);
        figured << f;
    }
    return figured;
}

QList<std::optional<CopiedLineTaxes::Figured>> CopiedLineTaxes::figure(const QList<TVENTADETAILBEAN>& lines,
                                                                       bool iepsApart)
{
    QList<Line> copied;
    for (const TVENTADETAILBEAN& line : lines)
        if (line.VCOPIA_DE.tipoDoc != 0)
            copied << Line{line.VCOPIA_DE, line.vcantidad, line.vPRECIOMIVA, line.VIMPORTE_DESC};
    const QList<Figured> figured = copied.isEmpty() ? QList<Figured>() : figure(copied, iepsApart);
    QList<std::optional<Figured>> all;
    qsizetype next = 0;
    for (const TVENTADETAILBEAN& line : lines)
        all << (line.VCOPIA_DE.tipoDoc != 0 ? std::optional<Figured>(figured[next++]) : std::nullopt);
    return all;
}

QString CopiedLineTaxes::leftWithoutQuantityNotice(const QList<TVENTADETAILBEAN>& lines,
                                                   const QList<std::optional<Figured>>& figured, const WaysOf& waysOf)
{
    QStringList said;
    for (qsizetype i = 0; i < lines.size() && i < figured.size(); ++i) {
        if (!figured[i] || figured[i]->leftWithoutQuantity < 0.005)
            continue;
        const TVENTADETAILBEAN& line = lines[i];
        const QString ways = waysOf(line.VCOPIA_DE);
        said << QString("EL CONCEPTO %1 (%2) ACREDITA TODA LA CANTIDAD QUE QUEDA DE SU PARTIDA %3 EN %4-%5 A SU PRECIO; "
                        "LOS %6 QUE UNA NOTA CON OTRO PRECIO O DESCUENTO DEJO DE ESA PARTIDA NO PUEDEN IR EN UNA "
                        "PARTIDA COPIADA: QUEDAN EN LA FACTURA%7")
                    .arg(line.VFILA > 0 ? line.VFILA : int(i) + 1)
                    .arg(nameOf(line))
                    .arg(line.VCOPIA_DE.ctrl)
                    .arg(line.VCOPIA_DE.serie.trimmed())
                    .arg(line.VCOPIA_DE.folio)
                    .arg(formatFloat(masks::MONEY, figured[i]->leftWithoutQuantity))
                    .arg(ways.isEmpty() ? QString() : " Y SE ACREDITAN " + ways);
    }
    return said.join("\n");
}

bool CopiedLineTaxes::leftToCredit(const TVENTADETAILBEAN::DocLine& from, bool iepsApart)
{
    const Source& line = source(from);
    const Money left = moneybases::withIepsPlaced(
        line.carries.asDocumentShowsIt(iepsApart).less(line.credited.asDocumentShowsIt(iepsApart)));
    if (cents(left.total) <= 0 || !line.rowsStored)
        return cents(left.total) > 0;
    const TicketConcept rest = moneyAsConcept(CreditedParts::restOf(left), line);
    return rest.carriesMoney() && rest.withinSatBounds(iepsApart);
}

QList<std::optional<CopiedLineTaxes::Figured>> CopiedLineTaxes::figureToStore(const QList<TVENTADETAILBEAN>& lines,
                                                                              bool iepsApart)
{
    const QList<std::optional<Figured>> figured = figure(lines, iepsApart);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!figured[i] || !figured[i]->excess)
            continue;
        const TVENTADETAILBEAN& line = lines[i];
        const Excess& e = *figured[i]->excess;
        const QString named =
            QString("Error: EL CONCEPTO %1 (%2)").arg(line.VFILA > 0 ? line.VFILA : int(i) + 1).arg(nameOf(line));
        const QString sold = QString("SU PARTIDA %1 EN %2-%3")
                                 .arg(line.VCOPIA_DE.ctrl)
                                 .arg(line.VCOPIA_DE.serie.trimmed())
                                 .arg(line.VCOPIA_DE.folio);
        switch (e.kind) {
        case Excess::Quantity:
            throw AppError(QString("%1 ACREDITA %2 Y DE %3 QUEDAN %4")
                               .arg(named, quantityText(e.asked), sold, quantityText(std::max(e.left, 0.0))));
        case Excess::Price:
            throw AppError(QString("%1 ACREDITA A %2 Y %3 SE VENDIO A %4")
                               .arg(named, priceText(e.asked), sold, priceText(e.left)));
        case Excess::Bounds:
            throw AppError(QString("%1 ACREDITA %2 DE LO QUE QUEDA DE %3 (%4) Y ESA PARTE NO CABE EN LOS LIMITES "
                                   "DEL SAT PARA SUS IMPUESTOS: CAMBIE SU CANTIDAD O QUITE LA PARTIDA")
                               .arg(named, priceText(e.asked), sold, priceText(e.left)));
        }
    }
    return figured;
}
