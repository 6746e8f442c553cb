#include "sales/rules/SalePayments.h"
#include "core/base/Rounding.h"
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
