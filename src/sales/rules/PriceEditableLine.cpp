/*
 * Keeps the prices with and without taxes and the discount of an edited line in step. posted
 * compares the typed line with the written one to decide whether ACTUALIZAR_REGISTRO must derive
 * the figures again.
 */
#include "sales/rules/PriceEditableLine.h"
#include "core/base/Rounding.h"
#include "core/base/TFFunctions.h"
#include "core/data/TprodDao.h"
#include <cmath>

void PriceEditableLine::ACTUALIZAR_REGISTRO(Line& line, bool unitPriceWithoutTaxes, bool percentageEdited,
                                            TCON_DB& conn)
{
    const TTAXES taxes = TprodDao().GET_TAXES(line.iva, line.ieps, line.porcIva, line.porcIeps, line.grados,
                                              unitPriceWithoutTaxes ? line.pVenta : 0, line.precioV, conn);
    // precioV has to be settled before the discount, since both branches below work from it.
    if (unitPriceWithoutTaxes)
        line.precioV = roundBankers(taxes.P_TOTAL, 4);
    else
        line.pVenta = taxes.P_SIN_IMPUESTOS;
    // The discount of a unit is held at cents, as the save stores it and takes it off the price.
    if (percentageEdited) {
        line.importeDesc =
            roundHalfAwayFromZero(TFFunctions::GET_CANTIDAD_DE_PORCENTAJE(line.precioV, line.porcDesc), 2);
    } else {
        // The percentage is taken from the rounded amount: a typed discount of 3.336 becomes 3.34,
        // and porcDesc follows from 3.34.
        line.importeDesc = roundHalfAwayFromZero(line.importeDesc, 2);
        line.porcDesc = TFFunctions::GET_PORC_DE_CANTIDAD(line.precioV, line.importeDesc);
    }
}

void PriceEditableLine::posted(Line& typed, const Line& written, bool copied, bool unitPriceWithoutTaxes,
                               bool percentageEdited, TCON_DB& conn)
{
    // The tolerance keeps floating-point noise from counting as an edit.
    const auto same = [](double a, double b) { return std::abs(a - b) < 1e-9; };
    const bool priceTyped = percentageEdited || !same(typed.pVenta, written.pVenta)
                            || !same(typed.precioV, written.precioV) || !same(typed.porcDesc, written.porcDesc)
                            || !same(typed.importeDesc, written.importeDesc);
    // A copied line whose prices were not touched keeps its figures as they are, since deriving
    // them again could shift them by rounding.
    if (copied && !priceTyped)
        return;
    ACTUALIZAR_REGISTRO(typed, unitPriceWithoutTaxes, percentageEdited, conn);
}
