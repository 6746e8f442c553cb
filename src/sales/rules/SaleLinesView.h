#pragma once
#include "core/base/RowTypes.h"
#include "sales/rules/SaleTotals.h"
#include <QString>
#include <QVariantMap>

class TCON_DB;
namespace db {
class Query;
}

// What the sale-entry screen shows of the lines of its exit folio, by price mode: mode 1 prices
// them from the catalog by customer and sale kind, mode 2 at the prices stored with each line.
// Reads on the screen's connection and commits nothing.
class SaleLinesView {
public:
    struct Sale {
        int cia = 0;
        int folio = 0;
        int customer = 0;
        int priceMode = 2;  // setting "TIPO_VENTA_PRECIOS"
        int saleKind = 0;   // 0 cash, 1 credit, -1 none
        bool specialCustomer = false;
        // How the save stores the lines: one per detail row (parameter "SAVE_VENTA_X_DETAIL") or
        // one per group, each quantity rounded to the grid's format, and each price taxed from
        // its own price without taxes ("USAR_PU_SI").
        bool savedByDetail = false;
        QString quantityFormat;
        bool unitPriceWithoutTaxes = false;
        // How the save figures the lines copied from a document's lines (CopiedLineTaxes): a
        // credit note's; and with the IEPS apart or not, which also decides what a line withholds
        // its income tax on (LineRetentions).
        bool creditNote = false;
        bool iepsApart = false;
    };

    // The catalog price kinds of mode 1: the detail charges the counter price on cash and the
    // credit price on credit; the grouped view first looks for the special customer's own price.
    static int detailKind(int saleKind);
    static int groupedKind(bool specialCustomer, int saleKind);

    // One row per line (ID_SAL_PROD first): the statement and its parameters, for a grid that
    // reads it itself, and the same opened on a query.
    struct Statement {
        QString sql;
        QVariantMap params;
    };
    static Statement detail(const Sale& sale);
    static void openDetail(db::Query& query, const Sale& sale, TCON_DB& conn);

    // The lines grouped by product. In mode 2 status 0 keeps the pending lines, -1 takes all.
    static TListMapString grouped(const Sale& sale, int status, TCON_DB& conn);

    // The totals of the lines the save stores, each figured as the save figures it: taxed from its
    // product or, copied from a document line, from that line (CopiedLineTaxes). Those lines are
    // the detail rows or the grouped rows, in mode 1 groupedRows as shown. Mode 1 counts those
    // grouped rows, mode 2 the folio's detail lines.
    static SaleTotals totals(const Sale& sale, const TListMapString& groupedRows, TCON_DB& conn);
};
