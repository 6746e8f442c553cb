#pragma once
#include "finance/records/TPAGOS.h"
#include "sales/records/CollectionResult.h"
#include <QList>

class TDATA_PAGO;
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

    // Whether a document of that kind collects anything: a transfer is stored at total 0 and
    // collects nothing, whatever its lines are worth on the screen.
    static bool collects(int tipoDoc);

    // The collection dialog a save opens: with "COBRO_EFECTIVO" the cash dialog for a cash sale
    // of payment type 0; without it the payment-lines dialog for invoices and tickets.
    enum class Dialog { None, Cash, PaymentLines };
    static Dialog dialogFor(bool cobroEfectivo, int saleKind, int paymentType, int tipoDoc);

    // The payment-lines dialog's collection: one row per line, at the part it applied.
    static void fromPaymentLines(const QList<TDATA_PAGO>& lines, double exchangeRate, TVENTAGRAL& venta);

    // A save without a dialog: with "COBRO_EFECTIVO" a cash sale pays the whole total in its
    // payment type; any other sale collects nothing now.
    static void withoutDialog(bool cobroEfectivo, int saleKind, int paymentType, double saleTotal, double exchangeRate,
                              TVENTAGRAL& venta);

    // A cash sale that needs no dialog: one row of its payment type for the whole amount.
    static void withoutDialog(int paymentType, double saleTotal, double exchangeRate, TVENTAGRAL& venta);
};
