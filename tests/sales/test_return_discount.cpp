#include "ReturnedTickets.h"
#include "core/base/Rounding.h"
#include <random>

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
        const int returned = giveBack(original, c.goods).folio;
        sell(keptSale, c.goods, [](const Sold& s) { return s.quantity - s.back; });
        sell(returnedSale, c.goods, [](const Sold& s) { return s.back; });

        EXPECT_DOUBLE_EQ(discount(original), c.kept);
        EXPECT_EQ(amounts(2, original), amounts(2, keptSale));
        EXPECT_EQ(amounts(5, returned), amounts(2, returnedSale));
    }
}

// Seeded tickets of goods of every tax shape, priced and discounted as the screen rounds them,
// their IEPS apart or in the price, part of their lines given back: each ticket keeps what a sale
// of the goods kept stores, and its return what a sale of the goods given back stores.
TEST_F(ReturnedTickets, SeededReturnsLeaveTheAmountsSalesOfTheGoodsStore)
{
    std::mt19937 random(178005);
    const auto below = [&random](int n) { return int(random() % unsigned(n)); };
    const double vatRates[] = {0, 16}, iepsRates[] = {0, 8, 26.5, 53, 304};
    QList<Good> goods;
    for (int i = 0; i < 10; ++i) {
        goods << Good{QString("RND%1").arg(i, 3, 10, QChar('0')), vatRates[i % 2], iepsRates[i % 5], 1, 0};
        addGood(goods.last());
    }
    TCON_DB::COMMIT(conn.get(), false);
    for (int n = 0, folio = 500; n < 12; ++n) {
        QList<Sold> sold;
        for (int lines = 1 + below(4); sold.size() < lines;) {
            Good g = goods[below(int(goods.size()))];
            const double price = (100 + below(20000)) / 100.0;
            const double off = below(3) == 0 ? 0 : price * below(400) / 1000.0;
            g.price = roundBankers(price - off, 4);
            g.discount = roundBankers(off, 2);
            const int thousandths = 1 + below(20000);
            sold << Sold{g, thousandths / 1000.0, below(thousandths + 1) / 1000.0};
        }
        sold.first().back = std::max(sold.first().back, 0.001);
        const bool iepsApart = below(2) == 1;
        SCOPED_TRACE(testing::Message() << "ticket " << n << (iepsApart ? " IEPS apart" : ""));
        const int original = ++folio, keptSale = ++folio, returnedSale = ++folio;
        sell(original, sold, [](const Sold& s) { return s.quantity; }, {.iepsApart = iepsApart});
        const int returned = giveBack(original, sold).folio;
        sell(keptSale, sold, [](const Sold& s) { return s.quantity - s.back; }, {.iepsApart = iepsApart});
        sell(returnedSale, sold, [](const Sold& s) { return s.back; }, {.iepsApart = iepsApart});
        EXPECT_EQ(amounts(2, original), amounts(2, keptSale));
        EXPECT_EQ(amounts(5, returned), amounts(2, returnedSale));
    }
}
