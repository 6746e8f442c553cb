#include "sales/rules/SaleLinesView.h"
#include "core/base/Rounding.h"
#include "core/base/TCON_DB.h"
#include "core/base/TIBQ_CONV.h"
#include "finance/rules/CreditNoteRoom.h"
#include "finance/rules/CreditWays.h"
#include "sales/data/CopiedLineTaxes.h"
#include "sales/data/ExitFolioPricing.h"
#include "sales/data/SaleLineWriter.h"
#include "sales/rules/SaleLinesBuilder.h"

namespace {

constexpr int kPendingLines = 0;
// Where the notice sends a typed line: the note it is told on is being saved.
const QString kAnotherNote = "OTRA NOTA DE CREDITO";

// Where what the copied lines leave of their document without quantity still goes once the note of
// noteTotal is saved: the ways that take all of it of that document together.
QString waysOfLeft(const TVENTADETAILBEAN::DocLine& document, const QList<TVENTADETAILBEAN>& lines,
                   const QList<std::optional<CopiedLineTaxes::Figured>>& copies, double noteTotal, int cia,
                   TCON_DB& conn)
{
    double left = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const TVENTADETAILBEAN::DocLine& from = lines[i].VCOPIA_DE;
        if (copies[i] && from.tipoDoc == document.tipoDoc && from.serie.trimmed() == document.serie.trimmed()
            && from.folio == document.folio)
            left += copies[i]->leftWithoutQuantity;
    }
    const CreditNoteRoom room = CreditNoteRoom::of({cia, document.tipoDoc, document.serie, document.folio, {}}, conn);
    return CreditWays::of(room, roundHalfAwayFromZero(left, 2), noteTotal, conn).said(kAnotherNote);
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
    TListMapString rows;
    int detailLines = 0;
    if (sale.savedByDetail || sale.priceMode != 1) {
        db::Query query;
        if (sale.savedByDetail)
            openDetail(query, sale, conn);
        else
            ExitFolioPricing::EXEC_VENTA_CON_PRECIO(query, conn, sale.cia, sale.folio, ExitFolioPricing::ANY_STATUS);
        rows = TIBQ_CONV::IBQTOLIST(query);
        detailLines = int(rows.size());
    }
    if (!sale.savedByDetail)
        rows = sale.priceMode == 1 ? groupedRows : grouped(sale, kPendingLines, conn);

    SaleLinesBuilder::Options options;
    options.byDetail = sale.savedByDetail;
    options.quantityFormat = sale.quantityFormat;
    const QList<TVENTADETAILBEAN> built = SaleLinesBuilder::fromRows(rows, options);
    const QList<std::optional<CopiedLineTaxes::Figured>> copies =
        CopiedLineTaxes(sale.cia, sale.creditNote, conn).figure(built, sale.iepsApart);
    QList<SaleTotals::Line> lines;
    for (qsizetype i = 0; i < built.size(); ++i) {
        const TVENTADETAILBEAN& line = built[i];
        const double quantity = copies[i] ? copies[i]->quantity : line.vcantidad, price = line.vPRECIOMIVA;
        const TTAXES unit = copies[i] ? copies[i]->unit
                                      : SaleLineWriter::BREAKDOWN_DET_FAC(sale.unitPriceWithoutTaxes, line, conn).unit;
        const SaleLineFigures figures = SaleLineFigures::of(unit, quantity, sale.iepsApart);
        lines << SaleTotals::Line{figures, quantity * (price + line.VIMPORTE_DESC), price,
                                  LineRetentions::of(unit, figures, sale.iepsApart)};
    }
    SaleTotals t = SaleTotals::ofLines(lines, sale.priceMode == 1);
    t.lines = sale.priceMode == 1 ? int(groupedRows.size()) : detailLines;
    t.copiedLinesNotice =
        CopiedLineTaxes::leftWithoutQuantityNotice(built, copies, [&](const TVENTADETAILBEAN::DocLine& document) {
            return waysOfLeft(document, built, copies, t.total, sale.cia, conn);
        });
    return t;
}
