#pragma once
#include "core/records/TTAXES.h"
#include "sales/data/CopiedLineTaxes.h"
#include "sales/records/TVENTADETAILBEAN.h"
#include "sales/records/TVENTAGRAL.h"

class TCON_DB;

// Writes the lines of a document (FAC_DET) and their free-text descriptions (FAC_DET_DESC) on
// the caller's connection; nothing is committed.
class SaleLineWriter {
public:
    // What INSERT_DET_FAC stores of one unit of a line: the breakdown of its price with taxes (or,
    // with usarPuSi, of its own price without taxes), with the discount without taxes of one unit;
    // PU_SD, its price without taxes before the discount; and that price as worked out.
    struct Breakdown {
        TTAXES unit;
        double puSd = 0;
        double undiscounted = 0;
    };
    static Breakdown BREAKDOWN_DET_FAC(bool usarPuSi, const TVENTADETAILBEAN& line, TCON_DB& conn);
    // One line with its taxes worked out from its price with taxes (or, with the header's
    // VUSAR_PU_SI, from its own price without taxes). A line with a discount stores its price
    // without taxes before the discount in PU_SD (worked out, it also goes into the line's
    // VPU_SD); the line's VSUBTOTAL_ITEM gets its price without taxes after the discount.
    // Returns the breakdown of one unit, with the discount without taxes of one unit.
    // givingBack: each unit figure (its price with taxes among them) is one whose quantity gives
    // back the line's amount of it at cents by every rounding (SaleLineFigures::unitGivingBack), so
    // the lines add up to the header by the database's ROUND too; the line's vPRECIOMIVA follows.
    static TTAXES INSERT_DET_FAC(const TVENTAGRAL& VENTA, TVENTADETAILBEAN& ITEM_VENTA, TCON_DB& CON_DB,
                                 bool givingBack = false);
    // One line copied from a stored document line, as CopiedLineTaxes figured it: its unit figures
    // (its price with taxes the line's amount over its quantity) and its transferred tax rows; it
    // names the document line it copies. Returns the breakdown of one unit as INSERT_DET_FAC does.
    static TTAXES INSERT_DET_COPIADA(const TVENTAGRAL& VENTA, TVENTADETAILBEAN& ITEM_VENTA,
                                     const CopiedLineTaxes::Figured& FIGURED, TCON_DB& CON_DB);
    // The transferred tax rows of a line taxed from its product, from the breakdown of one unit
    // INSERT_DET_FAC gave: its VAT and, when the header shows the IEPS apart, its IEPS; neither
    // with a base of 0 at cents, which the SAT does not take.
    static void INSERT_IMPUESTOS_TRASLADADOS(const TVENTAGRAL& VENTA, const TVENTADETAILBEAN& ITEM_VENTA,
                                             const TTAXES& unit, TCON_DB& CON_DB);
    // One line with the prices and taxes it carries, unchanged.
    static void INSERT_DET_VENTA(const TVENTAGRAL& VENTA, const TVENTADETAILBEAN& ITEM_VENTA, TCON_DB& CON_DB);
    // The line's description, when its trimmed text is not empty.
    static void INSERT_DET_ITEM(const TVENTAGRAL& VENTA, const TVENTADETAILBEAN& ITEM_VENTA, TCON_DB& CON_DB);
};
