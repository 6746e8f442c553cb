#include "ReturnedTickets.h"

// A ticket given back in part keeps the amounts a sale of what was kept stores, its discount with
// the IEPS in it as its IEPS goes in the price; the return holds what a sale of the goods given
// back stores.
TEST_F(ReturnedTickets, ATicketReturnedInPartKeepsTheDiscountASaleOfWhatWasKeptStores)
{
    int folio = 100;
    for (const ReturnedTicket& c : kReturnedTickets) {
        SCOPED_TRACE(c.name);
        const int original = ++folio, keptSale = ++folio, returnedSale = ++folio;
        sell(original, c.goods, [](const Sold& s) { return s.quantity; });
        EXPECT_DOUBLE_EQ(discount(original), c.sold);
        const int returned = giveBack(original, c.goods);
        sell(keptSale, c.goods, [](const Sold& s) { return s.quantity - s.back; });
        sell(returnedSale, c.goods, [](const Sold& s) { return s.back; });

        EXPECT_DOUBLE_EQ(discount(original), c.kept);
        EXPECT_EQ(amounts(2, original), amounts(2, keptSale));
        EXPECT_EQ(amounts(5, returned), amounts(2, returnedSale));
    }
}
