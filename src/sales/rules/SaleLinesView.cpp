#include "sales/rules/SaleLinesView.h"
#include "core/base/TCONVERS_.h"
#include "core/base/TCON_DB.h"
#include "core/base/TIBQ_CONV.h"
#include "sales/data/ExitFolioPricing.h"
#include "sales/rules/TVENTAD.h"

namespace {

constexpr int kPendingLines = 0;

double number(const TMapString& row, const char* field) { return TCONVERS_::STRTOFLOAT_(row.value(field)); }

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
    if (sale.priceMode == 1) {
        QList<SaleTotals::GroupedRow> rows;
        for (const TMapString& row : groupedRows)
            rows.append({number(row, "TOTAL"), number(row, "PRECIOV_CD"), row.value("IVA"), row.value("IEPS"),
                         number(row, "PORC_IVA"), number(row, "PORC_IEPS")});
        return SaleTotals::fromGroupedRows(rows);
    }
    db::Query query;
    ExitFolioPricing::EXEC_VENTA_CON_PRECIO_GLOBAL(query, conn, sale.cia, sale.folio, ExitFolioPricing::ANY_STATUS);
    return SaleTotals::fromStoredPrices(query.field("TOTAL").asDouble(), query.field("TOTAL_SD").asDouble(),
                                        query.field("SUBTOTAL").asDouble(), query.field("TIVA").asDouble(),
                                        query.field("N_PROD").asInt());
}

void SaleLinesView::retainedIsr(const Sale& sale, double rate, TCON_DB& conn, double& amount, double& base)
{
    db::Query query;
    openDetail(query, sale, conn);
    TVENTAD::CALC_ISR_FROM_ITEMS_VENTA(false, rate, &query, conn, amount, base);
}
