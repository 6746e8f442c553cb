#include "sales/data/CopiedLineTaxes.h"
#include "core/base/Rounding.h"
#include "core/base/TCON_DB.h"
#include "platform/base/AppError.h"
#include <cmath>

namespace {

double round6(double value) { return roundHalfAwayFromZero(value, 6); }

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
            lines.insert(q.field("CTRL").asInt(),
                         Source{q.field("CANTIDAD").asDouble(), q.field("PRECIO").asDouble(), q.field("IVA").asDouble(),
                                q.field("IEPS").asDouble(), q.field("PORC_IVA").asDouble(),
                                q.field("PORC_IEPS").asDouble(), q.field("TOTALMIVA").asDouble(),
                                q.field("B_IVA").asString(), q.field("B_IEPS").asString()});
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
    constexpr double kSame = 0.000001;
    if (std::abs(quantity - source.cantidad) < kSame && std::abs(price - source.totalMIva) < kSame) {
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
        unit.IVA = perUnit(source.iva);
        unit.IEPS = perUnit(source.ieps);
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
