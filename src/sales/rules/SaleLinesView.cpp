#include "sales/rules/SaleLinesView.h"
#include "core/base/TCONVERS_.h"
#include "core/base/TCON_DB.h"
#include "core/base/TIBQ_CONV.h"
#include "sales/data/CopiedLineTaxes.h"
#include "sales/data/ExitFolioPricing.h"
#include "sales/rules/SaleLinesBuilder.h"
#include "sales/rules/TVENTAD.h"
#include <optional>

namespace {

constexpr int kPendingLines = 0;

double number(const TMapString& row, const char* field) { return TCONVERS_::STRTOFLOAT_(row.value(field)); }

// A row copied from a document line as the save will store it.
struct CopiedRow {
    SaleTotals::StoredLine stored;
    double beforeDiscount = 0;  // its amount before its discount
    double price = 0;           // with taxes, after its discount
};

std::optional<CopiedRow> copiedRow(const TMapString& row, CopiedLineTaxes& copies)
{
    const TVENTADETAILBEAN line = SaleLinesBuilder::fromRows({row}, {}).first();
    if (line.VCOPIA_DE.tipoDoc == 0)
        return std::nullopt;
    const TTAXES unit =
        CopiedLineTaxes::unit(copies.source(line.VCOPIA_DE), line.vcantidad, line.vPRECIOMIVA, line.VIMPORTE_DESC);
    return CopiedRow{SaleTotals::StoredLine::of(unit, line.vcantidad),
                     line.vcantidad * (line.vPRECIOMIVA + line.VIMPORTE_DESC), line.vPRECIOMIVA};
}

// Price mode 1: the grouped rows, each broken down by its product's rates.
SaleTotals fromGroupedRows(const TListMapString& rows)
{
    QList<SaleTotals::GroupedRow> grouped;
    for (const TMapString& row : rows)
        grouped.append({number(row, "TOTAL"), number(row, "PRECIOV_CD"), row.value("IVA"), row.value("IEPS"),
                        number(row, "PORC_IVA"), number(row, "PORC_IEPS")});
    return SaleTotals::fromGroupedRows(grouped);
}

// Price mode 2: the lines at their stored prices, the price without taxes in the proportion the
// discount leaves of the price, the rest VAT.
SaleTotals fromStoredPrices(const TListMapString& lines)
{
    double total = 0, beforeDiscounts = 0, subtotal = 0;
    for (const TMapString& line : lines) {
        total += number(line, "TOTAL");
        beforeDiscounts += number(line, "PRECIOV") * number(line, "CANTIDAD");
        subtotal += number(line, "TOTAL_SIN_IVA");
    }
    return SaleTotals::fromStoredPrices(total, beforeDiscounts, subtotal, total - subtotal, int(lines.size()));
}

}  // namespace

int SaleLinesView::detailKind(int saleKind)
{
    switch (saleKind) {
    case 0:
        return ExitFolioPricing::MOSTRADOR;
    case 1:
        return ExitFolioPricing::CREDITO;
    default:
        return 0;
    }
}

int SaleLinesView::groupedKind(bool specialCustomer, int saleKind)
{
    if (saleKind != 0 && saleKind != 1)
        return 0;
    if (specialCustomer)
        return saleKind == 0 ? ExitFolioPricing::CLIENTE_O_MOSTRADOR : ExitFolioPricing::CLIENTE_O_CREDITO;
    return detailKind(saleKind);
}

SaleLinesView::Statement SaleLinesView::detail(const Sale& sale)
{
    if (sale.priceMode == 1)
        return {ExitFolioPricing::EXEC_VENTA_SQL(detailKind(sale.saleKind)),
                {{"VCIA", sale.cia}, {"VFOL", sale.folio}, {"VCLI", sale.customer}}};
    return {ExitFolioPricing::EXEC_VENTA_CON_PRECIO_SQL(),
            {{"VCIA", sale.cia}, {"VFOL", sale.folio}, {"VSTAT_SAL", kPendingLines}}};
}

void SaleLinesView::openDetail(db::Query& query, const Sale& sale, TCON_DB& conn)
{
    if (sale.priceMode == 1)
        ExitFolioPricing::EXEC_VENTA(query, conn, detailKind(sale.saleKind), sale.cia, sale.folio, sale.customer);
    else
        ExitFolioPricing::EXEC_VENTA_CON_PRECIO(query, conn, sale.cia, sale.folio, kPendingLines);
}

TListMapString SaleLinesView::grouped(const Sale& sale, int status, TCON_DB& conn)
{
    db::Query query;
    if (sale.priceMode == 1)
        ExitFolioPricing::EXEC_VENTAGRP_PARA_VENTA(query, conn, groupedKind(sale.specialCustomer, sale.saleKind),
                                                   sale.cia, sale.folio, sale.customer);
    else
        ExitFolioPricing::EXEC_VENTAGRP_CON_PRECIO_VENTA(query, conn, sale.cia, sale.folio, status);
    return TIBQ_CONV::IBQTOLIST(query);
}

SaleTotals SaleLinesView::totals(const Sale& sale, const TListMapString& groupedRows, TCON_DB& conn)
{
    TListMapString rows = groupedRows;
    if (sale.priceMode != 1) {
        db::Query query;
        ExitFolioPricing::EXEC_VENTA_CON_PRECIO(query, conn, sale.cia, sale.folio, ExitFolioPricing::ANY_STATUS);
        rows = TIBQ_CONV::IBQTOLIST(query);
    }
    // The rows copied from document lines count as the save will store them.
    CopiedLineTaxes copies(sale.cia, conn);
    TListMapString entered;
    QList<CopiedRow> copied;
    for (const TMapString& row : rows) {
        if (const std::optional<CopiedRow> c = copiedRow(row, copies))
            copied << *c;
        else
            entered << row;
    }
    SaleTotals t = sale.priceMode == 1 ? fromGroupedRows(entered) : fromStoredPrices(entered);
    for (const CopiedRow& c : copied) {
        t.add(c.stored, c.beforeDiscount);
        t.rowWithoutPrice = t.rowWithoutPrice || (t.catalogPrices && c.price == 0);
    }
    return t;
}

void SaleLinesView::retainedIsr(const Sale& sale, double rate, TCON_DB& conn, double& amount, double& base)
{
    db::Query query;
    openDetail(query, sale, conn);
    TVENTAD::CALC_ISR_FROM_ITEMS_VENTA(false, rate, &query, conn, amount, base);
}
