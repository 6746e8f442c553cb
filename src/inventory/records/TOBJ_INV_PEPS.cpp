/*
 * Turns a line amount into a price per base unit: 120 for 2 of factor 12 gives 5.
 */
#include "inventory/records/TOBJ_INV_PEPS.h"
#include "core/base/Rounding.h"

double TOBJ_INV_PEPS::baseQuantity() const { return FAC_CONV > 0 ? C_CAN * FAC_CONV : C_CAN; }

double TOBJ_INV_PEPS::unitPrice(double amount) const
{
    const double quantity = baseQuantity();
    return quantity > 0 ? roundBankers(amount / quantity, 2) : amount;
}
