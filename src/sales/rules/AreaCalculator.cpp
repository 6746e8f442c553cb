/*
 * Turns typed pieces, base and height into a line quantity and keeps such lines under an exit
 * folio drawn once, when the object is built. The Area from compute, which touches no database, is
 * what addLine stores: its quantity on the line and its text in a separate description row. Rows
 * read through openLines pass through addressOf to become the address that replaceProduct and
 * deleteLine work on.
 */
#include "sales/rules/AreaCalculator.h"
#include "core/base/Rounding.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCONVERS_.h"
#include "core/base/TUTILS_DB.h"
#include "core/records/TMATERIA.h"
#include "platform/base/AppError.h"
#include "platform/db/Query.h"
#include "sales/data/ExitFolioPricing.h"
#include "sales/data/TITEM_DET_DAO.h"
#include <algorithm>

namespace {

// The message is thrown as given, so each caller names the field that could not be read.
double number(const QString& text, const char* message)
{
    const std::optional<double> value = sysfmt::toFloat(text.trimmed());
    if (!value)
        throw AppError(message);
    return *value;
}

// Both the warehouse and the material key must be filled. Callers check this before their first
// write, so a refused product leaves no line behind.
void requireProduct(const TMATERIA& product)
{
    if (product.CVE_ALM.trimmed().isEmpty() || product.MATERIAL.trimmed().isEmpty())
        throw AppError("Error SELECCIONE UN PRODUCTO...");
}

}  // namespace

AreaCalculator::Area AreaCalculator::compute(const QString& pieces, const QString& base, const QString& height)
{
    Area area;
    const std::optional<double> count = sysfmt::toFloat(pieces.trimmed());
    // Unreadable pieces keep the default of 1 and only leave a warning, whereas an unreadable base
    // or height stops the calculation.
    if (count)
        area.pieces = *count;
    else
        area.warning = "No se puede validar la cantidad ...";
    area.base = number(base, "No se puede calcular area, revisar dato de base...");
    area.height = number(height, "No se puede calcular area, revisar dato de altura...");
    if (area.base * area.height == 0)
        throw AppError("Error NO SE PUEDE CALCULAR EL AREA EN CM2, REVISAR DATOS...");
    // The area is kept in thousands of square centimetres, as the lines have always been priced.
    area.areaPerPiece = roundHalfAwayFromZero(area.base * area.height / 1000, 2);
    // Rounding comes before the multiplication: 10 pieces of 33 x 47 give 1551 / 1000 = 1.551,
    // kept as 1.55, so the quantity is 15.5 and not 15.51.
    area.quantity = area.areaPerPiece * area.pieces;
    area.text = "PZAS( " + TCONVERS_::FLOATTOSTR_(area.pieces) + " )   BASE: " + TCONVERS_::FLOATTOSTR_(area.base)
                + " cm " + " X ALTURA:" + TCONVERS_::FLOATTOSTR_(area.height) + " cm ";
    return area;
}

AreaCalculator::AreaCalculator(TCON_DB& conn, int cia, int saleLines)
        : conn_(conn), cia_(cia), folio_(TUTILS_DB::GET_FOLIO_SALIDA(1, conn)), saleLines_(saleLines)
{
}

void AreaCalculator::addLine(const TMATERIA& product, const Area& area)
{
    requireProduct(product);
    // Numbered after the sale's lines even once the calculator's own lines are all deleted, so
    // that the copy into the sale never repeats a line number.
    const int line = std::max(ExitFolioLines::GET_MAX_CTRL_SAL_VENTA(cia_, folio_, conn_), saleLines_) + 1;
    // With saleLines 4 and a folio maximum of 5 the new line is 6; if the maximum falls below 4
    // after deletions, it is 5 again.
    ExitFolioLines::ins_DETALLE_PREVENTA(qint16(cia_), conn_, TUTILS_DB::SERVER_DATETIME(conn_), folio_, line,
                                         area.quantity, 0, product);
    TITEM_DET_BEAN text;
    text.VCIA = cia_;
    text.VFOL_SAL_ALM = folio_;
    // The description is tied to its line by this number, the same one deleteLine looks it up by.
    text.VID_CAJA = line;
    text.VDESC_ITEM = area.text;
    TITEM_DET_DAO::INSERT(text, conn_);
}

void AreaCalculator::replaceProduct(const ExitFolioLines::Line& line, const TMATERIA& product)
{
    requireProduct(product);
    ExitFolioLines::UPDATE_ITEM_SAL_ALMACEN(line, product, conn_);
}

void AreaCalculator::deleteLine(const ExitFolioLines::Line& line)
{
    ExitFolioLines::DEL_ITEM_SAL_ALMACEN(line, conn_);
    // Line numbers can be used again after a deletion, so the description has to go too, or a
    // later line could meet the old text.
    TITEM_DET_BEAN text;
    text.VCIA = cia_;
    text.VFOL_SAL_ALM = folio_;
    text.VID_CAJA = line.idCaja;
    TITEM_DET_DAO::DELETE_SAL_ALM(text, conn_);
}

void AreaCalculator::openLines(db::Query& query)
{
    ExitFolioPricing::EXEC_VENTA_CON_PRECIO(query, conn_, cia_, folio_, 0);
}

double AreaCalculator::total()
{
    db::Query q;
    ExitFolioPricing::EXEC_VENTA_CON_PRECIO_GLOBAL(q, conn_, cia_, folio_, ExitFolioPricing::ANY_STATUS);
    return q.field("TOTAL").asDouble();
}

// Company and folio come from the calculator and not from the row, so the address stays within its
// own folio.
ExitFolioLines::Line AreaCalculator::addressOf(const TMapString& row) const
{
    ExitFolioLines::Line a;
    a.cia = cia_;
    a.folio = folio_;
    a.producto = row.value("PRODUCTO");
    a.idCaja = TCONVERS_::STRTOINT_(row.value("ID_CAJA"));
    a.fecha = TCONVERS_::STRTOINT_(row.value("FECHA"));
    a.unidad = TCONVERS_::STRTOINT_(row.value("CVE_UNIDAD"));
    a.cb = row.value("CB");
    return a;
}
