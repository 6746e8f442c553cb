/*
 * Gathers ticket lines into concepts, each holding its money in groups of equal tax flags and
 * rates, and shifts cents between base and tax where the SAT's bounds do not hold. ticketConcepts
 * drives it: lines enter through addLine, keepWithinSatBounds settles each concept alone, and
 * keepDocumentWithinSatBounds works last, on the sums, through moveCent. Both passes take VAT
 * before IEPS, because moving VAT changes the base of the IEPS, while moving IEPS leaves the VAT
 * rows as they were.
 */
#include "sales/data/TicketConcept.h"
#include "core/base/Rounding.h"
#include "core/base/SatTaxBounds.h"
#include "core/base/TaxRate.h"
#include <algorithm>

namespace {

double cents(double amount) { return roundHalfAwayFromZero(amount, 2); }

using Group = TicketConcept::Group;
using Tax = TicketConcept::Tax;

// Rates are compared as texts: "16" and "16.00" would be two rates, each with its own row.
bool bears(const Group& g, Tax tax, const QString& rate)
{
    return tax == Tax::Iva ? g.bIva == "1" && g.porcIva == rate : g.bIeps == "1" && g.porcIeps == rate;
}

bool holds(const TicketConcept::Row& row, const QString& rate)
{
    return satTaxBounds(row.base, taxrate::fractionOfPercent(rate)).holds(row.importe);
}

}  // namespace

TicketConcept::TicketConcept(Shape shape, int source) : shape_(std::move(shape)), source_(source) {}

// With VAT the IEPS is left out of the shape, so goods with and without it share a concept and
// differ by group only. Free of VAT, an IEPS flag at rate 0 gives the same shape as no tax.
TicketConcept::Shape TicketConcept::shapeOf(const Group& rates)
{
    if (rates.bIva == "1")
        return {};
    const bool ieps = rates.bIeps == "1" && taxrate::fractionOfPercent(rates.porcIeps) > 0;
    return {false, ieps ? rates.porcIeps : QString()};
}

void TicketConcept::addLine(const Group& rates, double cantidad, double precio, double iva, double ieps)
{
    const double base = cents(cantidad * precio), tax = cents(cantidad * iva), special = cents(cantidad * ieps);
    if (base == 0 && tax == 0 && special == 0)
        return;  // a line worth nothing at cents, as 0.001 kg at 0.99
    auto g = std::find_if(groups_.begin(), groups_.end(), [&](const Group& x) {
        return x.bIva == rates.bIva && x.bIeps == rates.bIeps && x.porcIva == rates.porcIva
               && x.porcIeps == rates.porcIeps;
    });
    if (g == groups_.end()) {
        Group added = rates;
        // The caller's rates may bring amounts of their own; clearing them leaves only what the
        // lines add.
        added.base = added.iva = added.ieps = 0;
        g = groups_.insert(groups_.end(), added);
    }
    g->base = cents(g->base + base);
    g->iva = cents(g->iva + tax);
    g->ieps = cents(g->ieps + special);
}

TicketConcept::Row TicketConcept::row(Tax tax, const QString& rate) const
{
    Row r;
    for (const Group& g : groups_)
        if (bears(g, tax, rate)) {
            // A group's base has its IEPS inside: with base 10.80 and IEPS 0.80, the VAT row
            // counts 10.80 and the IEPS row 10.00.
            r.base += tax == Tax::Iva ? g.base : g.base - g.ieps;
            r.importe += tax == Tax::Iva ? g.iva : g.ieps;
        }
    return {cents(r.base), cents(r.importe)};
}

QStringList TicketConcept::rates(Tax tax) const
{
    QStringList found;
    for (const Group& g : groups_) {
        const QString rate = tax == Tax::Iva ? g.porcIva : g.porcIeps;
        if (bears(g, tax, rate) && !found.contains(rate))
            found << rate;
    }
    return found;
}

QList<Group*> TicketConcept::bearing(Tax tax, const QString& rate)
{
    QList<Group*> found;
    for (Group& g : groups_)
        if (bears(g, tax, rate))
            found << &g;
    // The largest first: a cent moves most easily where the base is largest.
    std::stable_sort(found.begin(), found.end(), [](const Group* a, const Group* b) { return a->base > b->base; });
    return found;
}

void TicketConcept::move(Group& g, Tax tax, double amount)
{
    // The IEPS lies within the base that bears the VAT: it moves between that base's parts only.
    if (tax == Tax::Iva) {
        // Base and tax change by opposite amounts, so the total stays: 10.00 and 1.59 become 9.99
        // and 1.60.
        g.iva = cents(g.iva + amount);
        g.base = cents(g.base - amount);
    } else {
        // The IEPS row's base is the group's base less its IEPS, so it falls by what the tax gains
        // without the group's base changing.
        g.ieps = cents(g.ieps + amount);
    }
}

bool TicketConcept::holdsRowsOf(const Group& g, bool iepsApart) const
{
    // An IEPS equal to the base would leave nothing for the tax to be taken on, so equality fails
    // too.
    if (g.iva < 0 || g.ieps < 0 || g.ieps >= g.base)
        return false;
    const auto holdsAbove0 = [&](Tax tax, const QString& rate) {
        const Row r = row(tax, rate);
        return r.base > 0 && holds(r, rate);
    };
    if (g.bIva == "1" && !holdsAbove0(Tax::Iva, g.porcIva))
        return false;
    // Checked even after a VAT move, which changes the group's base and with it the base of its
    // IEPS.
    if (iepsApart && g.bIeps == "1" && !holdsAbove0(Tax::Ieps, g.porcIeps))
        return false;
    return cents(iepsApart ? base() - ieps() : base()) > 0;
}

void TicketConcept::keepWithinSatBounds(bool iepsApart)
{
    for (const Tax tax : {Tax::Iva, Tax::Ieps}) {
        if (tax == Tax::Ieps && !iepsApart)
            return;
        for (const QString& rate : rates(tax)) {
            const double f = taxrate::fractionOfPercent(rate);
            const Row r = row(tax, rate);
            if (f <= 0 || (r.base > 0 && holds(r, rate)))
                continue;
            // The money of the rate (its base and tax) split again at cents: the tax nearest its
            // share of the money that leaves its base above 0 and within the tax's bounds. At a
            // rate above 1 the nearest cents may lie outside them.
            const double share = cents((r.base + r.importe) * f / (1 + f));
            // The rate came from rates(), so at least one group bears it. The pointer stays good
            // because no group is added during the loop.
            Group* g = bearing(tax, rate).first();
            const Group kept = *g;
            // Tries the share itself, then 1 cent above, 1 below, 2 above, 2 below, up to 5 each
            // way. When none passes, the group keeps the figures it came with.
            for (int step = 0; step <= 10; ++step) {
                const double importe = cents(share + (step % 2 ? 1 : -1) * ((step + 1) / 2) * 0.01);
                // One group takes the whole difference of the row, which brings the row's tax to
                // exactly the amount being tried.
                move(*g, tax, cents(importe - r.importe));
                const Row split = row(tax, rate);
                if (importe >= 0 && split.base > 0 && holds(split, rate))
                    break;
                *g = kept;
            }
        }
    }
}

bool TicketConcept::withinSatBounds(bool iepsApart) const
{
    for (const Tax tax : {Tax::Iva, Tax::Ieps}) {
        if (tax == Tax::Ieps && !iepsApart)
            break;
        for (const QString& rate : rates(tax)) {
            const Row r = row(tax, rate);
            if (taxrate::fractionOfPercent(rate) > 0 && (r.base <= 0 || !holds(r, rate)))
                return false;
        }
    }
    // A concept without groups has a base of 0 and so fails here, though no rate was checked.
    return cents(iepsApart ? base() - ieps() : base()) > 0;
}

bool TicketConcept::moveCent(Tax tax, const QString& rate, bool up, bool iepsApart)
{
    const double cent = up ? 0.01 : -0.01;
    for (Group* g : bearing(tax, rate)) {
        const Group kept = *g;
        // The cent is moved first and judged afterwards, because the check adds up the rows over
        // all the groups; a refused move is undone before the next group is tried.
        move(*g, tax, cent);
        if (holdsRowsOf(*g, iepsApart))
            return true;
        *g = kept;
    }
    return false;
}
double TicketConcept::base() const
{
    double sum = 0;
    for (const Group& g : groups_)
        sum += g.base;
    return cents(sum);
}

double TicketConcept::iva() const
{
    double sum = 0;
    for (const Group& g : groups_)
        sum += g.iva;
    return cents(sum);
}

double TicketConcept::ieps() const
{
    double sum = 0;
    for (const Group& g : groups_)
        sum += g.ieps;
    return cents(sum);
}

TicketConcept::Unit TicketConcept::unit(double cantidad) const
{
    if (cantidad == 0)
        return {};
    // The quotients are not rounded: 10.00 over 3 must stay 3.3333... for 3 times it to give 10.00
    // again, where 3.33 would give 9.99.
    return {base() / cantidad, iva() / cantidad, ieps() / cantidad, total() / cantidad};
}

void keepDocumentWithinSatBounds(QList<TicketConcept>& concepts, bool iepsApart)
{
    for (const Tax tax : {Tax::Iva, Tax::Ieps}) {
        if (tax == Tax::Ieps && !iepsApart)
            return;
        QStringList rates;
        for (const TicketConcept& c : concepts)
            for (const QString& rate : c.rates(tax))
                if (!rates.contains(rate))
                    rates << rate;
        for (const QString& rate : rates) {
            if (taxrate::fractionOfPercent(rate) <= 0)
                continue;
            // Rounding adds up over concepts: ten with base 0.03 at 16 % each round 0.0048 to
            // 0.00, while the summed base of 0.30 bears 0.048. Each turn sums again, since a moved
            // cent changes the base and so the bounds.
            for (;;) {
                double base = 0, importe = 0;
                for (const TicketConcept& c : concepts) {
                    const TicketConcept::Row r = c.row(tax, rate);
                    base += r.base;
                    importe += r.importe;
                }
                const SatTaxBounds bounds = satTaxBounds(base, taxrate::fractionOfPercent(rate));
                if (bounds.holds(importe))
                    break;
                const bool up = cents(importe) < bounds.low;
                bool moved = false;
                // The search starts at the first concept every turn, so earlier concepts take
                // cents until their own rows refuse more.
                for (TicketConcept& c : concepts)
                    if ((moved = c.moveCent(tax, rate, up, iepsApart)))
                        break;
                if (!moved)
                    break;  // no concept can take a cent more within its own bounds
            }
        }
    }
}

QList<TicketConcept> ticketConcepts(const QList<QList<CopiedTicketLine>>& linesOfConcepts, bool iepsApart)
{
    QList<TicketConcept> concepts;
    for (int source = 0; source < linesOfConcepts.size(); ++source) {
        // A position, not an iterator, since inserting may move the list's storage. Searching from
        // it keeps lines of different sources in separate concepts, even when their shapes are
        // equal.
        const qsizetype first = concepts.size();
        for (const CopiedTicketLine& line : linesOfConcepts[source]) {
            const TicketConcept::Shape shape = TicketConcept::shapeOf(line.rates);
            auto c = std::find_if(concepts.begin() + first, concepts.end(),
                                  [&](const TicketConcept& x) { return x.shape() == shape; });
            // The concept is made before the line is added, so a line worth nothing at cents still
            // leaves a concept, one without groups.
            if (c == concepts.end())
                c = concepts.insert(concepts.end(), TicketConcept(shape, source));
            c->addLine(line.rates, line.cantidad, line.precio, line.iva, line.ieps);
        }
        if (concepts.size() == first)
            concepts << TicketConcept(TicketConcept::Shape(), source);
        for (auto c = concepts.begin() + first; c != concepts.end(); ++c)
            c->keepWithinSatBounds(iepsApart);
    }
    // Runs only once every concept is settled, as moveCent accepts a cent only if the rows it
    // touches hold afterwards.
    keepDocumentWithinSatBounds(concepts, iepsApart);
    return concepts;
}

QList<TicketConcept> copiedLineConcepts(const QList<CopiedTicketLine>& lines, bool iepsApart)
{
    // A list of one line gives exactly one concept, so the concept at a position, and its
    // source(), match the line at that position.
    QList<QList<CopiedTicketLine>> alone;
    for (const CopiedTicketLine& line : lines)
        alone << QList<CopiedTicketLine>{line};
    return ticketConcepts(alone, iepsApart);
}
