#include "ReturnedTickets.h"
#include <random>

namespace {

// Goods at VAT 16 % weighed at 28.50, 19.90 and 61.90 a kilo.
const Good kCheese{"QUE016", 16, 0, 28.5, 0};
const Good kHam{"JAM016", 16, 0, 19.9, 0};
const Good kBeef{"RES016", 16, 0, 61.9, 0};

class ReturnRefunds : public ReturnedTickets {
protected:
    void SetUp() override
    {
        ReturnedTickets::SetUp();
        for (const Good& g : {kCheese, kHam, kBeef})
            addGood(g);
        TCON_DB::COMMIT(conn.get(), false);
    }

    double total(int kind, int folio) const
    {
        return committedNumber("SELECT TOTAL FROM VENTA WHERE TIPO_DOC=:K AND FOLIO=:F", {{"K", kind}, {"F", folio}});
    }
};

}  // namespace

// The ticket and the goods given back are each priced as a sale of them, so the return document
// may say a cent or two more or less than the ticket loses; the money handed back is what the
// ticket loses, on the screen, in the refund and charge rows and in the cut, and a cash ticket
// stays paid while a credit one owes its new total less what was paid on it.
TEST_F(ReturnRefunds, AReturnHandsBackWhatTheTicketLosesToTheCent)
{
    const struct {
        const char* name;
        QList<Sold> goods;
        Payment payment;
        double paid;  // on credit
        double sold, kept, document, refund;
    } cases[] = {
        {"1.25 kg a 28.50, 0.5 de vuelta", {{kCheese, 1.25, 0.5}}, Payment::Cash, 0, 35.62, 21.38, 14.25, 14.24},
        {"dos renglones, dos centavos",
         {{kCheese, 1.25, 0.5}, {kHam, 1.25, 0.5}},
         Payment::CardAndCash,
         0,
         60.49,
         36.31,
         24.20,
         24.18},
        {"a credito con un abono", {{kCheese, 1.25, 0.5}}, Payment::CreditPartlyPaid, 10, 35.62, 21.38, 14.25, 14.24},
        {"a credito, dos centavos de mas",
         {{kBeef, 1, 0.75}, {kCheese, 0.75, 0.5}},
         Payment::Credit,
         0,
         83.28,
         22.59,
         60.67,
         60.69},
    };
    int folio = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool credit = onCredit(c.payment);
        sell(++folio, c.goods, [](const Sold& s) { return s.quantity; }, {.credit = credit});
        const double paid = collect(folio, c.payment, c.paid / c.sold);
        ASSERT_DOUBLE_EQ(total(2, folio), c.sold);
        ASSERT_DOUBLE_EQ(paid, c.paid);
        const Books before = books(folio);
        const GivenBack given = giveBack(folio, c.goods);

        EXPECT_DOUBLE_EQ(given.shown, c.refund);
        EXPECT_DOUBLE_EQ(total(2, folio), c.kept);
        EXPECT_DOUBLE_EQ(total(5, given.folio), c.document);
        expectOneRefund(before, given, folio, credit);
        expectReceivableFollows(folio, credit, paid);
    }
}

// Seeded tickets of goods of every tax shape, weighed or counted, some discounted, their IEPS
// apart or in the price, paid in cash, by card and cash or on credit with or without a payment,
// given back in part once to three times and now and then wholly: every return hands back what
// the ticket loses, wherever the money shows, and the ticket stays paid or owes what is left.
TEST_F(ReturnRefunds, SeededReturnsHandBackWhatTheTicketLoses)
{
    std::mt19937 random(178105);
    const auto below = [&random](int n) { return int(random() % unsigned(n)); };
    const double vatRates[] = {0, 16}, iepsRates[] = {0, 8, 26.5, 53, 304};
    QList<Good> goods;
    for (int i = 0; i < 10; ++i) {
        goods << Good{QString("RFD%1").arg(i, 3, 10, QChar('0')), vatRates[i % 2], iepsRates[i % 5], 1, 0};
        addGood(goods.last());
    }
    TCON_DB::COMMIT(conn.get(), false);
    int returns = 0, parted = 0;
    for (int folio = 301; folio <= 330; ++folio) {
        QList<Sold> sold;
        for (int lines = 1 + below(4); sold.size() < lines;) {
            Good g = goods[below(int(goods.size()))];
            const double price = (100 + below(20000)) / 100.0;
            const double off = below(3) == 0 ? price * below(300) / 1000.0 : 0;
            g.price = roundBankers(price - off, 4);
            g.discount = roundBankers(off, 2);
            sold << Sold{g, below(2) == 0 ? (1 + below(20000)) / 1000.0 : double(1 + below(10)), 0};
        }
        const Payment payment = Payment(below(4));
        const bool credit = onCredit(payment);
        SCOPED_TRACE(testing::Message() << "ticket " << folio);
        sell(folio, sold, [](const Sold& s) { return s.quantity; }, {.iepsApart = below(2) == 1, .credit = credit});
        const double paid = collect(folio, payment, below(100) / 100.0);

        QList<double> kept;
        for (const Sold& s : sold)
            kept << s.quantity;
        for (int r = 1 + below(3); r > 0; --r) {
            const bool whole = r == 1 && below(6) == 0;
            for (int i = 0; i < sold.size(); ++i) {
                const int thousandths = int(std::lround(kept[i] * 1000));
                sold[i].back = whole ? kept[i] : below(2) == 0 ? below(thousandths + 1) / 1000.0 : 0;
            }
            if (std::none_of(sold.cbegin(), sold.cend(), [](const Sold& s) { return s.back > 0; }))
                continue;
            SCOPED_TRACE(testing::Message() << "return " << r);
            const Books before = books(folio);
            const GivenBack given = giveBack(folio, sold);
            for (int i = 0; i < sold.size(); ++i)
                kept[i] = roundHalfAwayFromZero(kept[i] - sold[i].back, 3);
            expectOneRefund(before, given, folio, credit);
            expectReceivableFollows(folio, credit, paid);
            ++returns;
            parted += roundHalfAwayFromZero(total(5, given.folio) - given.refund, 2) != 0;
        }
    }
    EXPECT_GE(returns, 40);
    EXPECT_GE(parted, 5);  // returns whose document and money part by a cent or more
}
