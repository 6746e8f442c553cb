#pragma once
#include "core/records/TTAXES.h"
#include <QList>
#include <QString>

// The totals of a sale in progress as the sale-entry screen shows and collects them: the
// document's amounts, the retained income tax and VAT, and the texts of the total labels.
// Every amount is rounded half away from zero to 2 decimals when computed, so what is shown,
// collected and stored agree.
class SaleTotals {
public:
    static constexpr double kRetainedVatRate = 0.106666;
    static inline const QString kRetainedVatRateText = "0.106666";
    static inline const QString kNoPrice = "AVISAR A ADMINISTRACION UNO DE LOS PRODUCTOS NO TIENE PRECIO";

    // One row of the grouped view priced from the catalog: its total with taxes and the
    // product's tax flags and rates, which split it into amount before taxes and VAT.
    struct GroupedRow {
        double total = 0;
        double priceAfterDiscount = 0;  // PRECIOV_CD
        QString iva, ieps;
        double porcIva = 0, porcIeps = 0;
    };

    struct Retentions {
        bool apply = false;  // "APLICAR IMPUESTOS RETENIDOS"
        bool isr = false;
        bool retainedVat = false;
        double isrAmount = 0;  // from the lines (CALC_ISR_FROM_ITEMS_VENTA)
        double isrBase = 0;
    };

    // Price mode 2: the sums of the folio's lines at their stored prices.
    static SaleTotals fromStoredPrices(double total, double totalBeforeDiscounts, double subtotal, double vat,
                                       int lines);
    // Price mode 1: the grouped rows; subtotal and VAT are each row's total broken down by its
    // own rates (the breakdown of TprodDao::GET_TAXES); a row priced 0 is noted.
    static SaleTotals fromGroupedRows(const QList<GroupedRow>& rows);

    // What the save stores of one line from the breakdown of one unit: its amount with taxes, its
    // VAT, its IEPS and its discount without taxes, each at cents.
    struct StoredLine {
        double total = 0;
        double vat = 0;
        double ieps = 0;
        double discount = 0;
        static StoredLine of(const TTAXES& unit, double quantity);
    };
    // Counts one more line as the save stores it; beforeDiscount is its amount with taxes before
    // its discount.
    void add(const StoredLine& line, double beforeDiscount);

    // Applies the retained taxes; unchecked boxes leave their amounts 0 and their labels empty.
    void retain(const Retentions& r);

    double total = 0;  // the sale total (LTOT), what the cashier collects
    double totalBeforeDiscounts = 0;
    double subtotal = 0;
    double vat = 0;
    int lines = 0;
    bool rowWithoutPrice = false;
    bool catalogPrices = false;  // price mode 1
    double isrAmount = 0, isrBase = 0;
    double retainedVatAmount = 0, retainedVatBase = 0;
    bool isrShown = false, retainedVatShown = false;

    // The label texts, "###,###,###.00"; the total of price mode 1 "###,###,###.0".
    QString totalText() const;
    QString totalBeforeDiscountsText() const;
    QString subtotalText() const;
    QString vatText() const;
    QString isrText() const;  // empty when not retained
    QString retainedVatText() const;

    // The line limit: true when another line may be added.
    static bool belowLimit(int lines, int limit) { return lines < limit; }
};
