#pragma once
#include "sales/data/LineRetentions.h"
#include "sales/data/SaleLineFigures.h"
#include <QList>
#include <QString>

// The totals of a sale in progress as the sale-entry screen shows and collects them: the
// document's amounts, the retained income tax and VAT, and the texts of the total labels.
// Every amount is rounded half away from zero to 2 decimals when computed, so what is shown,
// collected and stored agree.
class SaleTotals {
public:
    static constexpr double kRetainedVatRate = LineRetentions::kVatRate;
    static inline const QString kRetainedVatRateText = LineRetentions::kVatRateText;
    static inline const QString kNoPrice = "AVISAR A ADMINISTRACION UNO DE LOS PRODUCTOS NO TIENE PRECIO";

    // One line as the save stores it: its figures, its amount with taxes before its discount, its
    // price with taxes after it and what it withholds on.
    struct Line {
        SaleLineFigures figures;
        double beforeDiscount = 0;
        double price = 0;
        LineRetentions retains;
    };

    struct Retentions {
        bool apply = false;  // "APLICAR IMPUESTOS RETENIDOS"
        bool isr = false;
        bool retainedVat = false;
        double isrRate = 0;  // a fraction
    };

    // The totals of the lines, each counted by its figures: the total their totals, the subtotal
    // their amounts without VAT, the VAT theirs. In price mode 1 (catalogPrices) the total shows one
    // decimal and is its own total before discounts, and a line priced 0 is noted.
    static SaleTotals ofLines(const QList<Line>& lines, bool catalogPrices);

    // Applies the retained taxes, what the lines withhold (LineRetentions); unchecked boxes leave
    // their amounts 0 and their labels empty.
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
    // What a credit note's copied lines leave of their document lines that no copied line can
    // credit (CopiedLineTaxes::leftWithoutQuantityNotice); empty when nothing.
    QString copiedLinesNotice;

    // The label texts, "###,###,###.00"; the total of price mode 1 "###,###,###.0".
    QString totalText() const;
    QString totalBeforeDiscountsText() const;
    QString subtotalText() const;
    QString vatText() const;
    QString isrText() const;  // empty when not retained
    QString retainedVatText() const;

    // The line limit: true when another line may be added.
    static bool belowLimit(int lines, int limit) { return lines < limit; }

private:
    QList<LineRetentions> retains_;
};
