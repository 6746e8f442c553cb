/*
 * Stores the lines of a sale document, each as a FAC_DET row followed by its free-text description
 * when it has one. New lines have their unit amounts worked out from the price and the tax flags.
 * Copied lines take amounts figured beforehand, which are first written into the line record so
 * that it can be stored as it stands. Both ways end in the same insert. Tax rows go in with a
 * copied line, while for a new line the caller writes them afterwards from the breakdown it gets
 * back.
 */
#include "sales/data/SaleLineWriter.h"
#include "core/base/Rounding.h"
#include "core/base/TCON_DB.h"
#include "core/base/TaxRate.h"
#include "core/data/TprodDao.h"
#include "sales/data/SaleLineFigures.h"
#include "sales/data/TIMPUESTOS_X_VENTA_DAO.h"
#include "sales/data/TITEM_DET_DAO.h"

namespace {

constexpr qint16 kTrasladado = 1;  // IMPUESTOS.TIPO_IMP of a transferred tax

// The per-unit amounts a FAC_DET row stores.
struct StoredUnit {
    double precio = 0;  // without VAT (IEPS included)
    double iva = 0;
    double ieps = 0;
    // Both rates are percentages, not fractions; the tax rows hold the same rates turned into
    // fraction text.
    double porcIva = 0;
    double porcIeps = 0;
    double puSd = 0;  // without taxes, before the discount
};

// The unit amounts come apart from the line because INSERT_DET_FAC does not write them all back
// into the record. Quantity, price with taxes and discount are still read from the line, so these
// must be final before the call.
void insertRow(const TVENTAGRAL& v, const TVENTADETAILBEAN& line, const StoredUnit& unit, TCON_DB& conn)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("INSERT INTO FAC_DET (CIA,TIPO_DOC,SERIE,FOLIO,CTRL,PRODUCTO,NOMBRE,CANTIDAD,N_CAJAS,PRECIO,IVA,IEPS,"
             "PORC_IVA,PORC_IEPS,TOTALMIVA,PU_SD,IMPORTE_DESC_UNI,PORC_DESC_UNI,TIPO_PRE,FAC_ALM,CVE_UNIDAD,"
             "DESC_UNIDAD,CB,FACTOR_CONV,B_IVA,B_IEPS,DOC_TIPO,DOC_SERIE,DOC_FOLIO,DOC_CTRL) VALUES (:VCIA,:VTIPO_DOC,"
             ":VSERIE,:VFOLIO,:VCTRL,:VPRODUCTO,:VNOMBRE,:VCANTIDAD,:VN_CAJAS,:VPRECIO,:VIVA,:VIEPS,:VPORC_IVA,"
             ":VPORC_IEPS,:VTOTALMIVA,:VPU_SD,:VIMPORTE_DESC,:VPORC_DESC,0,:VFAC_ALM,:VCVE_UNIDAD,:VDESC_UNIDAD,:VCB,"
             ":VFACTOR_CONV,:VB_IVA,:VB_IEPS,:VDOC_TIPO,:VDOC_SERIE,:VDOC_FOLIO,:VDOC_CTRL)");
    q.bind("VCIA", v.vcia).bind("VTIPO_DOC", v.vtipo_doc).bind("VSERIE", v.VSERIE).bind("VFOLIO", v.vfolio);
    q.bind("VCTRL", line.Vctrl).bind("VPRODUCTO", line.vproducto).bind("VNOMBRE", line.VDESC_PROD);
    q.bind("VCANTIDAD", line.vcantidad).bind("VN_CAJAS", line.VCAJAS);
    q.bind("VPRECIO", unit.precio).bind("VIVA", unit.iva).bind("VIEPS", unit.ieps);
    q.bind("VPORC_IVA", unit.porcIva).bind("VPORC_IEPS", unit.porcIeps).bind("VTOTALMIVA", line.vPRECIOMIVA);
    q.bind("VPU_SD", unit.puSd).bind("VIMPORTE_DESC", line.VIMPORTE_DESC).bind("VPORC_DESC", line.VPORC_DESC);
    q.bind("VFAC_ALM", line.VALM).bind("VCVE_UNIDAD", line.VCVE_UNIDAD).bind("VDESC_UNIDAD", line.VDESC_UNIDAD);
    q.bind("VCB", line.VCB).bind("VFACTOR_CONV", line.VFC).bind("VB_IVA", line.vban_iva);
    q.bind("VB_IEPS", line.vban_ieps);
    // A line copied from a document line names it, so what the notes of that line took is read back.
    const TVENTADETAILBEAN::DocLine& from = line.VCOPIA_DE;
    // Kind 0 marks a line that copies nothing. All four DOC_ columns are then null together, so a
    // row never holds half a reference.
    const bool copied = from.tipoDoc != 0;
    q.bind("VDOC_TIPO", copied ? QVariant(from.tipoDoc) : QVariant());
    q.bind("VDOC_SERIE", copied ? QVariant(from.serie) : QVariant());
    q.bind("VDOC_FOLIO", copied ? QVariant(from.folio) : QVariant());
    q.bind("VDOC_CTRL", copied ? QVariant(from.ctrl) : QVariant());
    q.exec();
}

// The unit figures of the line whose quantity gives back its amounts at cents by every rounding:
// each its own where it does, else its amount over the quantity; the discount of one unit still
// the price before it (PU_SD) less the price without taxes, which a line without one follows.
void giveBack(SaleLineWriter::Breakdown& b, TVENTADETAILBEAN& line, bool iepsApart)
{
    TTAXES& u = b.unit;
    const double quantity = line.vcantidad;
    // The amounts to give back are taken before the unit figures below are overwritten; figuring
    // them later would aim at values already adjusted.
    const SaleLineFigures f = SaleLineFigures::of(u, quantity, iepsApart);
    u.P_SIN_IVA = SaleLineFigures::unitGivingBack(quantity, u.P_SIN_IVA, f.net);
    u.IVA = SaleLineFigures::unitGivingBack(quantity, u.IVA, f.vat);
    u.IEPS = SaleLineFigures::unitGivingBack(quantity, u.IEPS, f.ieps);
    // Derived from the two figures just set rather than adjusted on its own, so price without
    // taxes plus IEPS still equals the price without VAT.
    u.P_SIN_IMPUESTOS = u.P_SIN_IVA - u.IEPS;
    line.vPRECIOMIVA = SaleLineFigures::unitGivingBack(quantity, line.vPRECIOMIVA, f.total);
    u.P_TOTAL = line.vPRECIOMIVA;
    if (line.VIMPORTE_DESC > 0)
        u.DESCUENTOS_SIN_IMPUESTOS = SaleLineFigures::unitDiscount(u.P_SIN_IVA, u.IEPS, b.puSd);
    else
        b.puSd = u.P_SIN_IMPUESTOS;
}

}  // namespace

// There are three cases. Without a discount, PU_SD is the price without taxes. With one, it is
// worked out from the price plus the discount, or with usarPuSi taken from the line. For example,
// at 16% VAT without IEPS, a price of 104.40 with a discount of 11.60 was 116 before it: PU_SD is
// 100, the price without taxes 90 and the discount without taxes 10.
SaleLineWriter::Breakdown SaleLineWriter::BREAKDOWN_DET_FAC(bool usarPuSi, const TVENTADETAILBEAN& line, TCON_DB& conn)
{
    TprodDao products;
    auto breakdown = [&](double priceWithoutTaxes, double priceWithTaxes) {
        return products.GET_TAXES(line.vban_iva, line.vban_ieps, line.VPORC_IVA, line.VPORC_IEPS, line.vgrados,
                                  priceWithoutTaxes, priceWithTaxes, conn);
    };
    const bool discounted = line.VIMPORTE_DESC > 0;
    double given = 0;
    // On a discounted line VPU_SD is the price before the discount, so it cannot serve as the
    // price being taxed. That one is first derived from the price with taxes by an extra
    // breakdown.
    if (usarPuSi)
        given = discounted ? breakdown(0, line.vPRECIOMIVA).P_SIN_IMPUESTOS : line.VPU_SD;
    // The last member starts as the line's own VPU_SD, so the cases that do not work it out hand
    // the same value back to INSERT_DET_FAC.
    Breakdown b{breakdown(given, line.vPRECIOMIVA), 0, line.VPU_SD};
    TTAXES& taxes = b.unit;
    b.puSd = taxes.P_SIN_IMPUESTOS;
    if (discounted && !usarPuSi) {
        // VIMPORTE_DESC is an amount of one unit with taxes included, which is why it is added to
        // the price with taxes before the taxes are taken out.
        b.undiscounted = breakdown(0, line.vPRECIOMIVA + line.VIMPORTE_DESC).P_SIN_IMPUESTOS;
        // The discount reaches the price before it as the line stores it (PU_SD).
        b.puSd = roundHalfAwayFromZero(b.undiscounted, 6);
        taxes.DESCUENTOS_SIN_IMPUESTOS = SaleLineFigures::unitDiscount(taxes.P_SIN_IVA, taxes.IEPS, b.puSd);
    } else if (discounted) {
        b.puSd = line.VPU_SD;
        taxes.DESCUENTOS_SIN_IMPUESTOS = SaleLineFigures::unitDiscount(taxes.P_SIN_IVA, taxes.IEPS, b.puSd);
    } else {
        taxes.DESCUENTOS_SIN_IMPUESTOS = 0;
    }
    return b;
}

// The breakdown reads the line's VPU_SD, so it has to run before that field is replaced. The
// adjustment of giveBack comes before the stored unit is built, or the row would keep the
// unadjusted figures.
TTAXES SaleLineWriter::INSERT_DET_FAC(const TVENTAGRAL& VENTA, TVENTADETAILBEAN& ITEM_VENTA, TCON_DB& CON_DB,
                                      bool givingBack)
{
    Breakdown b = BREAKDOWN_DET_FAC(VENTA.VUSAR_PU_SI, ITEM_VENTA, CON_DB);
    if (givingBack)
        giveBack(b, ITEM_VENTA, VENTA.VDESGLOSAR_IEPS);
    const TTAXES& taxes = b.unit;
    // The record gets the price before the discount as worked out, while the row stores b.puSd,
    // which is rounded to 6 decimals when it was worked out.
    ITEM_VENTA.VPU_SD = b.undiscounted;
    ITEM_VENTA.VSUBTOTAL_ITEM = taxes.P_SIN_IMPUESTOS;
    // The members are filled by position and are all doubles, so a swapped pair would compile and
    // store wrong amounts.
    const StoredUnit unit{taxes.P_SIN_IVA, taxes.IVA, taxes.IEPS, taxes.PORC_IVA, taxes.PORC_IEPS, b.puSd};
    insertRow(VENTA, ITEM_VENTA, unit, CON_DB);
    INSERT_DET_ITEM(VENTA, ITEM_VENTA, CON_DB);
    return taxes;
}

// The caller sets the line number and VCOPIA_DE beforehand; quantity, flags, rates and prices are
// overwritten here. Calling INSERT_IMPUESTOS_TRASLADADOS for the same line would insert its taxes
// again.
TTAXES SaleLineWriter::INSERT_DET_COPIADA(const TVENTAGRAL& VENTA, TVENTADETAILBEAN& ITEM_VENTA,
                                          const CopiedLineTaxes::Figured& FIGURED, TCON_DB& CON_DB)
{
    TVENTADETAILBEAN& line = ITEM_VENTA;
    const TTAXES& unit = FIGURED.unit;
    line.vcantidad = FIGURED.quantity;
    line.vban_iva = unit.B_IVA;
    line.vban_ieps = unit.B_IEPS;
    line.VPORC_IVA = unit.PORC_IVA;
    line.VPORC_IEPS = unit.PORC_IEPS;
    line.vPRECIOMIVA = unit.P_TOTAL;
    line.VPRECIOSINIVA = unit.P_SIN_IVA;
    line.VIVA = unit.IVA;
    line.VPRECIOIEPS = unit.IEPS;
    line.VSUBTOTAL_ITEM = unit.P_SIN_IMPUESTOS;
    // The price before the discount is rebuilt by adding the discount back: 90 plus 10 gives 100.
    line.VPU_SD = roundHalfAwayFromZero(unit.P_SIN_IMPUESTOS + unit.DESCUENTOS_SIN_IMPUESTOS, 6);
    // When no discount was figured, the line keeps the discount amount and percentage it came
    // with.
    if (FIGURED.soldDiscount) {
        line.VIMPORTE_DESC = FIGURED.soldDiscount->perUnit;
        line.VPORC_DESC = FIGURED.soldDiscount->percent;
    }
    INSERT_DET_VENTA(VENTA, line, CON_DB);
    // Base and amount are stored as figured, neither multiplied by the quantity nor checked for a
    // base of 0.
    for (const CopiedLineTaxes::Row& r : FIGURED.rows) {
        TIMPUESTOS_X_VENTA_BEAN row;
        row.CID_IMP = r.id;
        row.CTIPO_IMP = kTrasladado;
        row.CPORCENTAJE = r.rate;
        row.CTIPO_DOC = static_cast<qint16>(VENTA.vtipo_doc);
        row.CSERIE = VENTA.VSERIE;
        row.CFOLIO = VENTA.vfolio;
        row.CCTRL = static_cast<qint16>(line.Vctrl);
        row.CIMPORTE = r.importe;
        row.CBASE = r.base;
        TIMPUESTOS_X_VENTA_DAO::INSERT_IMPUESTO(row, CON_DB);
    }
    return unit;
}

void SaleLineWriter::INSERT_IMPUESTOS_TRASLADADOS(const TVENTAGRAL& VENTA, const TVENTADETAILBEAN& ITEM_VENTA,
                                                  const TTAXES& unit, TCON_DB& CON_DB)
{
    // One record serves both taxes. The document key is set once, and each branch must set name,
    // rate, base and amount before inserting, or the VAT row would keep values of the IEPS.
    TIMPUESTOS_X_VENTA_BEAN row;
    row.CTIPO_IMP = kTrasladado;
    row.CTIPO_DOC = static_cast<qint16>(VENTA.vtipo_doc);
    row.CSERIE = VENTA.VSERIE;
    row.CFOLIO = VENTA.vfolio;
    row.CCTRL = static_cast<qint16>(ITEM_VENTA.Vctrl);
    const double cantidad = ITEM_VENTA.vcantidad;
    // A line worth nothing carries no tax: the SAT takes none of base 0.
    const auto insert = [&] {
        // The base is compared at cents: 0.004 rounds to 0.00 and is skipped, 0.006 rounds to 0.01
        // and is stored.
        if (roundHalfAwayFromZero(row.CBASE, 2) > 0)
            TIMPUESTOS_X_VENTA_DAO::INSERT_IMPUESTO(row, CON_DB);
    };
    // The VAT base includes the IEPS. With 100 without taxes, an IEPS of 8 and a quantity of 2,
    // the IEPS row has base 200 and amount 16, and the VAT row at 16% has base 216 and amount
    // 34.56.
    if (VENTA.VDESGLOSAR_IEPS && unit.IEPS > 0) {
        row.CID_IMP = "IEPS";
        row.CPORCENTAJE = taxrate::fractionTextOfPercent(unit.PORC_IEPS);
        row.CBASE = unit.P_SIN_IMPUESTOS * cantidad;
        row.CIMPORTE = unit.IEPS * cantidad;
        insert();
    }
    // The flag decides here, not the amount, so a line taxed at 0% still gets a VAT row with
    // amount 0.
    if (ITEM_VENTA.vban_iva == "1") {
        row.CID_IMP = "IVA";
        row.CPORCENTAJE = taxrate::fractionTextOfPercent(unit.PORC_IVA);
        row.CBASE = unit.P_SIN_IVA * cantidad;
        row.CIMPORTE = unit.IVA * cantidad;
        insert();
    }
}

// Nothing is worked out, so the record must already hold consistent unit figures, with the IEPS
// included in VPRECIOSINIVA.
void SaleLineWriter::INSERT_DET_VENTA(const TVENTAGRAL& VENTA, const TVENTADETAILBEAN& ITEM_VENTA, TCON_DB& CON_DB)
{
    const StoredUnit unit{ITEM_VENTA.VPRECIOSINIVA, ITEM_VENTA.VIVA,       ITEM_VENTA.VPRECIOIEPS,
                          ITEM_VENTA.VPORC_IVA,     ITEM_VENTA.VPORC_IEPS, ITEM_VENTA.VPU_SD};
    insertRow(VENTA, ITEM_VENTA, unit, CON_DB);
    INSERT_DET_ITEM(VENTA, ITEM_VENTA, CON_DB);
}

void SaleLineWriter::INSERT_DET_ITEM(const TVENTAGRAL& VENTA, const TVENTADETAILBEAN& ITEM_VENTA, TCON_DB& CON_DB)
{
    // Trimming serves only this test; the description is stored with its blanks.
    if (ITEM_VENTA.VDETALLE_PROD.trimmed().isEmpty())
        return;
    TITEM_DET_BEAN item;
    item.VCIA = VENTA.vcia;
    item.VTIPO_DOC = VENTA.vtipo_doc;
    item.VSERIE = VENTA.VSERIE;
    item.VFOLIO = VENTA.vfolio;
    item.VCTRL = ITEM_VENTA.Vctrl;
    item.VFOL_SAL_ALM = VENTA.VFOL_SAL;
    item.VDESC_ITEM = ITEM_VENTA.VDETALLE_PROD;
    TITEM_DET_FAC_DAO::INSERT(item, CON_DB);
}
