#include "einvoice_admin/rules/TicketIepsRates.h"
#include "core/base/TCON_DB.h"
#include "core/base/TaxRate.h"
#include "core/data/TprodDao.h"
#include "platform/base/AppError.h"
#include <algorithm>

namespace {

bool satHolds(double percent)
{
    return taxrate::satHolds("003", "Tasa", taxrate::Way::Transferred, taxrate::fractionOfPercent(percent));
}

// A rate as the lines keep it: the percentage's text.
QString percentText(double percent) { return QString::number(percent, 'g', 15); }

}  // namespace

TicketIepsRates::TicketIepsRates(int cia, bool iepsApart, TCON_DB& conn) : cia_(cia), iepsApart_(iepsApart), conn_(conn)
{
}

const TicketIepsRates::Product& TicketIepsRates::product(const QString& cb)
{
    const QString key = cb.trimmed();
    auto found = products_.constFind(key);
    if (found != products_.cend())
        return *found;
    db::Query q;
    conn_.SET_PROPERTIES(q);
    q.setSQL("SELECT NOMBRE,IEPS,PORC_IEPS,GRADOS FROM MATERIA WHERE CIA=:VCIA AND CB=:VCB");
    q.bind("VCIA", cia_).bind("VCB", key);
    q.open();
    Product p;
    if (!q.eof()) {
        p.name = q.field("NOMBRE").asString().trimmed() + " (" + key + ")";
        const QString ieps = q.field("IEPS").asString().trimmed();
        const double porc = q.field("PORC_IEPS").asDouble(), grados = q.field("GRADOS").asDouble();
        q.close();
        p.rate = TprodDao::IEPS_RATE(ieps, porc, grados, conn_);
    } else {
        p.name = key;
    }
    return *products_.insert(key, p);
}

void TicketIepsRates::correct(CopiedTicketLine& line, const QString& cb, const QString& serie, int folio)
{
    if (line.rates.bIeps != "1")
        return;
    const double sold = taxrate::fractionOfPercent(line.rates.porcIeps) * 100;
    if (satHolds(sold))
        return;
    const Product& p = product(cb);
    if (p.rate && satHolds(*p.rate)) {
        const double rate = *p.rate / 100;
        line.rates.bIeps = rate > 0 ? "1" : "0";
        line.rates.porcIeps = percentText(*p.rate);
        line.ieps = line.precio * rate / (1 + rate);
        return;
    }
    const std::pair<QString, int> ticket{serie.trimmed(), folio};
    const QString rate = line.rates.porcIeps;
    auto u = std::find_if(unlisted_.begin(), unlisted_.end(),
                          [&](const Unlisted& x) { return x.product == p.name && x.rate == rate; });
    if (u == unlisted_.end())
        u = unlisted_.insert(unlisted_.end(), {p.name, rate, {}});
    if (!u->tickets.contains(ticket))
        u->tickets << ticket;
}

void TicketIepsRates::refuseUnlisted() const
{
    if (!iepsApart_ || unlisted_.isEmpty())
        return;
    QStringList goods;
    for (const Unlisted& u : unlisted_) {
        QList<std::pair<QString, int>> sorted = u.tickets;
        std::sort(sorted.begin(), sorted.end());
        QStringList tickets;
        for (const auto& [serie, folio] : sorted)
            tickets << (serie.isEmpty() || serie == "0" ? QString() : serie + "-") + QString::number(folio);
        goods << u.product + " AL " + u.rate + " % " + (tickets.size() == 1 ? "EN EL TICKET " : "EN LOS TICKETS ")
                     + tickets.join(", ");
    }
    throw AppError("Error: EL SAT NO TIENE EN SU CATALOGO c_TasaOCuota EL IEPS DE " + goods.join("; ")
                   + ". EL IEPS POR TASA SOLO PUEDE SER "
                   + taxrate::satRatesText("003", "Tasa", taxrate::Way::Transferred, true)
                   + " %: CORRIJA EL % IEPS DEL PRODUCTO Y LOS TICKETS SE FACTURARAN CON EL CORREGIDO, O FACTURELOS "
                     "SIN DESGLOSAR IEPS");
}
