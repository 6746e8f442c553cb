#include "sales/data/CopiedLineTaxes.h"
#include "core/base/Rounding.h"
#include "core/base/SatTaxBounds.h"
#include "core/base/TCON_DB.h"
#include "platform/base/AppError.h"
#include <algorithm>
#include <cmath>

namespace {

double round6(double value) { return roundHalfAwayFromZero(value, 6); }
double cents(double value) { return roundHalfAwayFromZero(value, 2); }

constexpr int kTrasladado = 1;  // IMPUESTOS.TIPO_IMP of a transferred tax

}  // namespace

const CopiedLineTaxes::Source& CopiedLineTaxes::source(const TVENTADETAILBEAN::DocLine& from)
{
    const Document key{from.tipoDoc, from.serie, from.folio};
    auto document = documents_.find(key);
    if (document == documents_.end()) {
        db::Query q;
        conn_.SET_PROPERTIES(q);
        q.setSQL("SELECT CTRL,CANTIDAD,PRECIO,IVA,IEPS,PORC_IVA,PORC_IEPS,TOTALMIVA,B_IVA,B_IEPS FROM FAC_DET "
                 "WHERE CIA=:VCIA AND TIPO_DOC=:VTIPO_DOC AND SERIE=:VSERIE AND FOLIO=:VFOLIO");
        q.bind("VCIA", cia_).bind("VTIPO_DOC", from.tipoDoc).bind("VSERIE", from.serie).bind("VFOLIO", from.folio);
        QHash<int, Source> lines;
        for (q.open(); !q.eof(); q.next())
            lines.insert(q.field("CTRL").asInt(), Source{q.field("CANTIDAD").asDouble(),
                                                         q.field("PRECIO").asDouble(),
                                                         q.field("IVA").asDouble(),
                                                         q.field("IEPS").asDouble(),
                                                         q.field("PORC_IVA").asDouble(),
                                                         q.field("PORC_IEPS").asDouble(),
                                                         q.field("TOTALMIVA").asDouble(),
                                                         q.field("B_IVA").asString(),
                                                         q.field("B_IEPS").asString(),
                                                         {}});
        q.close();
        q.setSQL("SELECT CTRL,ID_IMP,PORCENTAJE,BASE,IMPORTE FROM IMPUESTOS WHERE TIPO_DOC=:VTIPO_DOC AND "
                 "SERIE=:VSERIE AND FOLIO=:VFOLIO AND TIPO_IMP=:VTIPO_IMP ORDER BY ID_IMPUESTO");
        q.bind("VTIPO_DOC", from.tipoDoc).bind("VSERIE", from.serie).bind("VFOLIO", from.folio);
        q.bind("VTIPO_IMP", kTrasladado);
        for (q.open(); !q.eof(); q.next()) {
            const auto line = lines.find(q.field("CTRL").asInt());
            if (line != lines.end())
                line->rows << Row{q.field("ID_IMP").asString().trimmed(), q.field("PORCENTAJE").asString().trimmed(),
                                  q.field("BASE").asDouble(), q.field("IMPORTE").asDouble()};
        }
        document = documents_.insert(key, lines);
    }
    const auto line = document->constFind(from.ctrl);
    if (line == document->cend())
        throw AppError(QString("Error: NO SE ENCONTRO LA PARTIDA %1 DEL DOCUMENTO %2-%3")
                           .arg(from.ctrl)
                           .arg(from.serie)
                           .arg(from.folio));
    return *line;
}

TTAXES CopiedLineTaxes::unit(const Source& source, double quantity, double price, double discount)
{
    TTAXES unit;
    unit.B_IVA = source.bIva;
    unit.B_IEPS = source.bIeps;
    unit.PORC_IVA = source.porcIva;
    unit.PORC_IEPS = source.porcIeps;
    unit.P_TOTAL = price;
    if (whole(source, quantity, price)) {
        unit.IVA = source.iva;
        unit.IEPS = source.ieps;
        unit.P_SIN_IVA = source.precio;
    } else {
        // A document line worth nothing carries no tax to share.
        const double proportion = source.totalMIva != 0 ? price / source.totalMIva : 0;
        // Each tax of the line at cents, spread over its units: the line's amount with taxes stays
        // what it credits, whether its IEPS is shown apart or not.
        const auto perUnit = [&](double tax) {
            return quantity != 0 ? round6(roundHalfAwayFromZero(tax * proportion * quantity, 2) / quantity) : 0;
        };
        // A tax the document line has rows of is what those rows carry for this part of it, so the
        // line and the rows it gets agree.
        const double part = share(source, quantity, price);
        const auto ofRows = [&](const QString& id, double tax) {
            double sum = 0;
            bool found = false;
            for (const Row& row : source.rows) {
                const Row carried = scaled(row, part);
                if (row.id == id && carries(carried)) {
                    sum += cents(carried.importe);
                    found = true;
                }
            }
            return found && quantity != 0 ? round6(sum / quantity) : perUnit(tax);
        };
        unit.IVA = ofRows("IVA", source.iva);
        unit.IEPS = ofRows("IEPS", source.ieps);
        unit.P_SIN_IVA = round6(price - unit.IVA);
    }
    unit.P_SIN_IMPUESTOS = round6(unit.P_SIN_IVA - unit.IEPS);
    const double withoutTaxes = source.totalMIva != 0 ? (source.precio - source.ieps) / source.totalMIva : 1;
    unit.DESCUENTOS_SIN_IMPUESTOS = round6(discount * withoutTaxes);
    return unit;
}

double CopiedLineTaxes::share(const Source& source, double quantity, double price)
{
    const double amount = source.cantidad * source.totalMIva;
    return amount != 0 ? quantity * price / amount : 0;
}

bool CopiedLineTaxes::whole(const Source& source, double quantity, double price)
{
    constexpr double kSame = 0.000001;
    return std::abs(quantity - source.cantidad) < kSame && std::abs(price - source.totalMIva) < kSame;
}

CopiedLineTaxes::Row CopiedLineTaxes::scaled(const Row& row, double share)
{
    Row part = row;
    part.base = row.base * share;
    part.importe = row.importe * share;
    // A row's rate is a fraction of any size: an IEPS of 160 % is 1.6.
    const double rate = row.rate.toDouble();
    if (rate > 0) {
        const SatTaxBounds bounds = satTaxBounds(part.base, rate);
        if (!bounds.holds(part.importe))
            part.importe = std::clamp(cents(part.importe), bounds.low, bounds.high);
    }
    return part;
}

bool CopiedLineTaxes::carries(const Row& row) { return cents(row.base) > 0; }
