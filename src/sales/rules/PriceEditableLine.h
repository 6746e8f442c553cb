#pragma once
#include <QString>

class TCON_DB;

// A line the cashier changed on the price-editable sale, recomputed before it is written: the
// price with taxes and the one without follow each other through the product's taxes, and the
// discount amount and percentage follow each other.
class PriceEditableLine {
public:
    struct Line {
        QString iva, ieps;  // "1": the product carries the tax
        double porcIva = 0, porcIeps = 0, grados = 0;
        double pVenta = 0;       // P_VENTA: unit price without taxes
        double precioV = 0;      // PRECIOV: unit price with taxes
        double porcDesc = 0;     // PORC_DESC_UNI
        double importeDesc = 0;  // IMPORTE_DESC_UNI
    };

    // With unitPriceWithoutTaxes ("USAR_PU_SI") PRECIOV becomes P_VENTA with its taxes,
    // otherwise P_VENTA becomes PRECIOV without them. percentageEdited: the percentage gives the
    // discount amount; otherwise the amount gives the percentage (0 on a price of 0). The amount,
    // a unit's, is held at cents: under half a cent it is no discount.
    static void ACTUALIZAR_REGISTRO(Line& line, bool unitPriceWithoutTaxes, bool percentageEdited, TCON_DB& conn);
    // A row of the grid as it is posted (typed), against the row as it was written: recomputed as
    // above, but that a row copied from a document line of which the cashier typed neither a price
    // nor a discount (only its quantity) keeps that line's price and discount exactly, as sold.
    static void posted(Line& typed, const Line& written, bool copied, bool unitPriceWithoutTaxes, bool percentageEdited,
                       TCON_DB& conn);
};
