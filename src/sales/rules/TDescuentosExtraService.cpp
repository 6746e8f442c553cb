/*
 * Raises the discount on the lines of a stored ticket by an extra percentage and brings the
 * document's amounts back in line. loadTicket and previewTotal only read, so the effect can be
 * shown first; addDescuentoExtraVenta loads the document again and writes. Both start from the
 * price before discount, so the extra is added to the old percent and not compounded on it. The
 * discount is committed before the notice is tried.
 */
#include "sales/rules/TDescuentosExtraService.h"
#include "core/base/Rounding.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TUTILS_DB.h"
#include "platform/base/AppError.h"
#include "sales/data/tDescuendoExtraDao.h"
#include "sales/rules/SaleNotices.h"
#include "sales/rules/TVENTAD.h"
#include <algorithm>

namespace {

constexpr double WHOLE = 100;

double round6(double value) { return roundHalfAwayFromZero(value, 6); }

// Needs the discount already committed: it commits or rolls back on the same connection, so a
// failure here is swallowed and loses only the notice.
void recordNotice(const TMapString& settings, const QString& serie, TCON_DB& conn, double extra, int folio)
{
    try {
        const int id = TUTILS_DB::GET_FOLIO("N", 1, conn);
        SaleNoticesSlot::notices().insert({{"ID_NOTIFI", QString::number(id)},
                                           {"MODULO", TDescuentosExtraService::kClassName},
                                           {"ID_USER", settings.value("IDUSER")},
                                           {"FECHA_MOV", sysfmt::fromDateTime(TUTILS_DB::SERVER_DATETIME(conn))},
                                           {"ACTION", "DESCUENTOS_EXTRAS"},
                                           {"REASON", "PORCENTAJE EXTRA:" + QString::number(extra)},
                                           {"DESCRIPTION", ""},
                                           {"VALE", QString::number(folio)},
                                           {"SERIE", serie},
                                           {"ENVIADO", "0"}},
                                          conn);
        TCON_DB::COMMIT(&conn, false);
    } catch (const std::exception&) {
        TCON_DB::ROLLBACK(&conn);
    }
}

}  // namespace

TVENTA_ TDescuentosExtraService::loadTicket(int folio, TCON_DB& conn, int cia)
{
    TVENTA_ venta = TVENTAD::LOAD_VENTA("0", folio, 2, cia, conn);
    if (venta.VENTAG.VSTATUS != 0)
        throw AppError("E: Venta status ");
    if (!venta.VENTAG.VFACTURA.trimmed().isEmpty())
        throw AppError("E: Venta TICKET con factura ");
    if (venta.VENTAG.VID_CRED_O_CONTADO == 0)
        throw AppError("E: Venta de contado ");
    return venta;
}

double TDescuentosExtraService::undiscountedPrice(const TVENTADETAILBEAN& line)
{
    return line.vPRECIOMIVA + line.VIMPORTE_DESC;
}

// A negative extra lowers the discount: 10 with -15 gives 0, so the price never rises above the
// undiscounted one.
double TDescuentosExtraService::newPercent(const TVENTADETAILBEAN& line, double extra)
{
    return std::max(0.0, line.VPORC_DESC + extra);
}

double TDescuentosExtraService::previewTotal(const QList<TVENTADETAILBEAN>& lines, double extra)
{
    double total = 0;
    for (const TVENTADETAILBEAN& line : lines) {
        // Price 90 with discount 10 has base 100; at 10 % plus an extra 5, the unit counts as 85.
        // Nothing is rounded or refused above 100 % here, unlike in the save.
        const double base = undiscountedPrice(line);
        total += (base - base * newPercent(line, extra) / WHOLE) * line.vcantidad;
    }
    return total;
}

void TDescuentosExtraService::addDescuentoExtraVenta(const TMapString& settings, const QString& serie, TCON_DB& conn,
                                                     double extra, int tipoDoc, int folio, int cia)
{
    const TVENTA_ venta = TVENTAD::LOAD_VENTA(serie, folio, tipoDoc, cia, conn);
    if (!venta.VENTAG.VFACTURA.trimmed().isEmpty())
        throw AppError("Error folio con factura");
    if (venta.VENTAG.VSTATUS != 0)
        throw AppError("Error folio con estatus erroneo");
    // Without lines it ends quietly: no write, commit or notice.
    if (venta.LIST_V.isEmpty())
        return;
    try {
        for (const TVENTADETAILBEAN& line : venta.LIST_V) {
            const double percent = newPercent(line, extra);
            if (percent > WHOLE)
                throw AppError("EL DESCUENTO DE LA PARTIDA " + QString::number(line.Vctrl) + " REBASA EL 100%");
            const double base = undiscountedPrice(line);
            // Price and discount are stored so that their sum gives the base again: 85 and 15 lead
            // back to 100 on the next run.
            const double discount = round6(percent / WHOLE * base);
            tDescuendoExtraDao::updateDescuentoExtra(cia, serie, folio, conn, round6(base - discount), discount,
                                                     percent, line.Vctrl, tipoDoc);
        }
        // Taxes follow the rewritten lines, and the header comes last because its amounts depend
        // on both.
        tDescuendoExtraDao::fixImpuestos(cia, tipoDoc, folio, conn, serie);
        const TVENTAGRAL& v = venta.VENTAG;
        TVENTAD::FIX_DATA_V(cia, tipoDoc, folio, v.VALM_MOV, serie, v.VPUNTO_VENTA, v.VFEHAMOV, conn);
        TCON_DB::COMMIT(&conn, false);
    } catch (const std::exception&) {
        TCON_DB::ROLLBACK(&conn);
        rethrowWithin(kFailure);
    }
    recordNotice(settings, serie, conn, extra, folio);
}
