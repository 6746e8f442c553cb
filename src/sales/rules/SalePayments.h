#pragma once
#include "finance/records/TPAGOS.h"
#include "sales/records/CollectionResult.h"
#include <QList>

class TVENTAGRAL;

// What a sale collects and the payment rows its header carries.
class SalePayments {
public:
    // The amount a collection asks for: the sale's computed total to the cent, whatever its label
    // shows.
    static double amountToCollect(double saleTotal);

    // The cash dialog's collection: a cash row of its cash part (the amount less the vouchers)
    // and the vouchers apart.
    static void fromCashDialog(const CollectionResult& collection, double exchangeRate, TVENTAGRAL& venta);

    // A cash sale that needs no dialog: one row of its payment type for the whole amount.
    static void withoutDialog(int paymentType, double saleTotal, double exchangeRate, TVENTAGRAL& venta);
};
