#pragma once
#include "core/base/RowTypes.h"
#include "sales/data/ExitFolioLines.h"
#include <QList>
#include <QString>
#include <QVariant>

class TCON_DB;

// What "ELIMINAR" (F10, Delete) takes out of the sale in progress: the row the cashier picked on
// the page of lines shown. A row of the detailed page is one line; a row of the grouped page is
// every line of its group, and all of them go, each one a deletion as the till's delete
// permissions count them. A page that shows no lines (payments, origins) picks none.
class SaleLineDeletion {
public:
    enum class Page { Detail, Grouped, Other };

    // The ids (ID_SAL_PROD) of the lines picked on the page shown: the detail's current line
    // (detailLine, null when the detail has none) or every line of the grouped grid's current
    // row (groupedRow, empty when none).
    static QList<int> pickedIds(Page shown, const QVariant& detailLine, const TMapString& groupedRow);
    // Those lines of the company's exit folio, addressed as a deletion takes them.
    static QList<ExitFolioLines::Line> picked(int cia, int folio, Page shown, const QVariant& detailLine,
                                              const TMapString& groupedRow, TCON_DB& conn);
    // What the cashier is told when the till's delete permissions do not cover that many lines.
    static QString refused(int lines);
    // Each line and its text go, committed on the sale's connection as one unit: when one cannot
    // go, the transaction is rolled back, every line stays and the error is raised.
    static void remove(const QList<ExitFolioLines::Line>& lines, TCON_DB& conn);
};
