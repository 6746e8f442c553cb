#include "sales/rules/SalePayments.h"
#include "core/base/Rounding.h"
#include "core/records/TCAMBIO.h"
#include "sales/records/TVENTAGRAL.h"

double SalePayments::amountToCollect(double saleTotal) { return roundHalfAwayFromZero(saleTotal, 2); }

void SalePayments::fromCashDialog(const CollectionResult& collection, double exchangeRate, TVENTAGRAL& venta)
{
    venta.VLIST_FORMASPAGO.clear();
    if (collection.cashPart > 0)
        venta.VLIST_FORMASPAGO << TPAGOS_MONTO{0, roundHalfAwayFromZero(collection.cashPart, 2), exchangeRate};
    venta.VPAGO_VALES = collection.vouchers;
}

void SalePayments::withoutDialog(int paymentType, double saleTotal, double exchangeRate, TVENTAGRAL& venta)
{
    venta.VLIST_FORMASPAGO = {TPAGOS_MONTO{paymentType, amountToCollect(saleTotal), exchangeRate}};
    venta.VPAGO_VALES = 0;
}

bool SalePayments::collects(int tipoDoc)
{
    constexpr int TRANSFER = 6;
    return tipoDoc != TRANSFER;
}

SalePayments::Dialog SalePayments::dialogFor(bool cobroEfectivo, int saleKind, int paymentType, int tipoDoc)
{
    if (cobroEfectivo)
        return saleKind == 0 && paymentType == 0 ? Dialog::Cash : Dialog::None;
    return tipoDoc == 1 || tipoDoc == 2 ? Dialog::PaymentLines : Dialog::None;
}

void SalePayments::fromPaymentLines(const QList<TDATA_PAGO>& lines, double exchangeRate, TVENTAGRAL& venta)
{
    venta.VLIST_FORMASPAGO.clear();
    for (const TDATA_PAGO& line : lines)
        venta.VLIST_FORMASPAGO << TPAGOS_MONTO{line.ID_PAGO, line.IMPORTE_REAL, exchangeRate};
    venta.VPAGO_VALES = 0;
}

void SalePayments::withoutDialog(bool cobroEfectivo, int saleKind, int paymentType, double saleTotal,
                                 double exchangeRate, TVENTAGRAL& venta)
{
    if (cobroEfectivo && saleKind == 0) {
        withoutDialog(paymentType, saleTotal, exchangeRate, venta);
        return;
    }
    venta.VLIST_FORMASPAGO.clear();
    venta.VPAGO_VALES = 0;
}
