#pragma once
#include "sales/data/SaleLineFigures.h"
#include "sales/records/TVENTAGRAL.h"
#include <QList>

// A document's amounts as its lines make them, the one rule the sale's save states them by and a
// stored document's corrections state them again by: each line's figures at cents
// (SaleLineFigures, its discount on the footing its document shows the IEPS on), their sums the
// document's subtotal (the lines' totals less their VAT), VAT, IEPS and discount, the retained
// taxes off its total, and a discount with taxes on the finished total spread over the lines at
// their rates (TVENTAGRAL::APLY_DESC).
class DocumentAmounts {
public:
    // One line's figures, with its VAT and IEPS rates in percent.
    void add(const SaleLineFigures& line, double porcIva, double porcIeps);
    // The lines' totals with taxes that a discount on the finished total spreads over.
    double spreadOver() const;
    // Sets the header's vSUBTOTAL, VTOT_IVA, VTOT_IEPS, vdescuento and vtotal, given its kind,
    // its retained taxes (vTotISR, vTotIvaRet) and its VDESC_CON_IMPUESTOS. A transfer states no
    // amounts and keeps its discount.
    void settle(TVENTAGRAL& v) const;

private:
    double totals_ = 0, vat_ = 0, ieps_ = 0, discount_ = 0;
    QList<TVENTAGRAL::LineTotal> lineTotals_;
};
