#include "ReturnedTicketsInvoice.h"
#include "TicketShop.h"
#include "core/base/TUTILS_DB.h"
#include "einvoice_admin/rules/TFAC_TICKETS_SERVICES.h"
#include "sales/data/TCOR_CAJADAO.h"
#include "sales/rules/TDescuentosExtraService.h"
#include "support/CfdiChecker.h"
#include <random>

namespace {

struct DayTicket {
    int folio = 0;
    QList<Sold> goods;  // each with the quantity sold
    SaleWay way;
    Payment payment = Payment::Cash;
    double paidOnCredit = 0;
    QList<double> kept;  // of each line
};

// A shop day of seeded tickets given back in part: goods of every tax shape with stock in ALM1,
// the till's payment types, and sales in ALM2 of what a ticket holds to measure it by.
class ReturnedTicketsDay : public ReturnedTicketsInvoice {
protected:
    void SetUp() override
    {
        ReturnedTicketsInvoice::SetUp();
        execSql(*conn, "INSERT INTO ALMACEN (CIA,CLAVE,DESCRIPCION,UBICACION,TIPO,ID_KEY) "
                       "VALUES (1,'ALM2','BODEGA NORTE',1,'T','2')");
        execSql(*conn, "INSERT INTO TIPO_PAGOS (ID_TIPO_PAGO,DESC_TIPO_PAGO) VALUES (0,'EFECTIVO')");
        execSql(*conn, "INSERT INTO TIPO_PAGOS (ID_TIPO_PAGO,DESC_TIPO_PAGO) VALUES (2,'TARJETA')");
        for (double vat : {0.0, 16.0})
            for (double ieps : {0.0, 8.0, 26.5, 30.0, 53.0, 160.0, 304.0}) {
                goods << Good{QString("DIA%1").arg(goods.size(), 3, 10, QChar('0')), vat, ieps, 1, 0};
                addGood(goods.last());
            }
        TCON_DB::COMMIT(conn.get(), false);
        TCON_DB stock(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        TLIST_INV_PEPS layers;
        for (const Good& g : goods)
            layers << shop::movement(stock, "ALM1", g.key, MovCode::ENTRADA_DIRECTA, 100000, "INICIAL", 0, 0,
                                     SALE_TIME.addDays(-1));
        shop::post(path, stock, layers);
    }

    // What a sale in ALM2 of the ticket's goods at the quantities, as a cashier types them,
    // stores; nothing sold stores nothing.
    QString saleOf(const DayTicket& t, const QList<double>& quantities)
    {
        QList<Sold> typed;
        for (int i = 0; i < t.goods.size(); ++i)
            typed << Sold{t.goods[i].good, roundHalfAwayFromZero(quantities[i], 3), 0};
        if (std::none_of(typed.cbegin(), typed.cend(), [](const Sold& s) { return s.quantity > 0; }))
            return QStringList(5, "0.000000000000000").join(' ');
        SaleWay way = t.way;
        way.warehouse = "ALM2";
        sell(
            ++measure, typed, [](const Sold& s) { return s.quantity; }, way);
        return amounts(2, measure);
    }

    double amount(const QString& column, int kind, int folio) const
    {
        return committedNumber("SELECT " + column + " FROM VENTA WHERE TIPO_DOC=:K AND FOLIO=:F",
                               {{"K", kind}, {"F", folio}});
    }

    void expectStockLedgerAndLayersAgree(const DayTicket& t) const
    {
        for (const Sold& s : t.goods) {
            const shop::Ways w = shop::ways(path, s.good.key);
            EXPECT_NEAR(w.ledger, w.stock, 1e-6) << s.good.key.toStdString();
            EXPECT_NEAR(w.layers, w.stock, 1e-6) << s.good.key.toStdString();
        }
    }

    QList<Good> goods;
    int measure = 10000;  // the folios of the sales measured by
};

}  // namespace

// Seeded tickets of goods of every tax shape (VAT 0 or 16 %, IEPS 0 to 304 %, apart or in the
// price), with a percent or money off, weighed or counted, a product on several lines, their
// prices with taxes or before the discount without them, paid in cash, by card and cash, or on
// credit with and without a payment, given back in part once to three times and now and then
// wholly. After each return the ticket holds what a sale of what it kept holds and its return what
// a sale of what came back holds; its receivable and its charge and payment rows follow its total;
// the money handed back is what the ticket lost, on the screen, in its rows and in the cut;
// stock, ledger and layers agree. Then 5 % more off each credit ticket leaves what a sale at the
// lines' new prices holds, the till's open cut counts the money the tickets kept, and the day's
// tickets are invoiced grouped, globally, one by one with their lines and by the automatic
// invoicing, the invoices carrying the tickets' totals and discounts in CFDI the SAT takes.
TEST_F(ReturnedTicketsDay, SeededTicketsGivenBackInPartKeepWhatTheirSalesWouldHoldThroughTheDay)
{
    std::mt19937 random(178051);
    const auto below = [&random](int n) { return int(random() % unsigned(n)); };
    const double percents[] = {5, 10, 12.5, 15, 20, 33};
    QList<DayTicket> day;
    for (int folio = 101; folio <= 124; ++folio) {
        DayTicket t;
        t.folio = folio;
        for (int lines = 1 + below(5), i = 0; i < lines; ++i) {
            if (i > 0 && below(4) == 0) {  // a product already on the ticket
                t.goods << Sold{t.goods[below(i)].good, double(1 + below(5)), 0};
                continue;
            }
            Good g = goods[below(int(goods.size()))];
            const double price = (50 + below(50000)) / 100.0;
            const int off = below(3);
            const double discount = off == 0   ? 0
                                    : off == 1 ? price * percents[below(6)] / 100
                                               : below(int(price * 50)) / 100.0;
            g.price = roundBankers(price - discount, 4);
            g.discount = roundBankers(discount, 2);
            t.goods << Sold{g, below(2) == 0 ? (1 + below(20000)) / 1000.0 : double(1 + below(10)), 0};
        }
        t.payment = Payment(below(4));
        t.way = {.iepsApart = below(2) == 1,
                 .credit = onCredit(t.payment),
                 .pricesWithoutTaxes = below(3) == 0};
        SCOPED_TRACE(testing::Message() << "ticket " << folio);
        sell(
            folio, t.goods, [](const Sold& s) { return s.quantity; }, t.way);
        t.paidOnCredit = collect(folio, t.payment, below(100) / 100.0);
        for (const Sold& s : t.goods)
            t.kept << s.quantity;
        ASSERT_EQ(amounts(2, folio), saleOf(t, t.kept));

        for (int returns = 1 + below(3), r = 1; r <= returns; ++r) {
            SCOPED_TRACE(testing::Message() << "return " << r);
            const bool whole = r == returns && below(8) == 0;
            QList<Sold> back = t.goods;
            QList<double> returned;
            for (int i = 0; i < back.size(); ++i) {
                const bool weighed = t.goods[i].quantity != std::floor(t.goods[i].quantity);
                const double left = t.kept[i];
                back[i].back = whole                        ? left
                               : left <= 0 || below(3) != 0 ? 0
                               : weighed                    ? below(int(std::lround(left * 1000)) + 1) / 1000.0
                                                            : double(below(int(left) + 1));
            }
            if (std::none_of(back.cbegin(), back.cend(), [](const Sold& s) { return s.back > 0; })) {
                const auto line = std::find_if(t.kept.cbegin(), t.kept.cend(), [](double q) { return q > 0; });
                if (line == t.kept.cend())
                    break;
                back[line - t.kept.cbegin()].back = *line >= 2 ? std::floor(*line / 2) : std::min(*line, 0.001);
            }
            const Books before = books(folio);
            const GivenBack given = giveBack(folio, back);
            const int document = given.folio;
            for (int i = 0; i < back.size(); ++i) {
                returned << back[i].back;
                t.kept[i] = roundHalfAwayFromZero(t.kept[i] - back[i].back, 3);
            }
            EXPECT_EQ(amounts(2, folio), saleOf(t, t.kept));
            EXPECT_EQ(amounts(5, document), saleOf(t, returned));
            expectReceivableFollows(t.folio, t.way.credit, t.paidOnCredit);
            expectOneRefund(before, given, folio, t.way.credit);
            expectStockLedgerAndLayersAgree(t);
        }
        day << t;
    }

    for (const DayTicket& t : day) {
        if (!t.way.credit)
            continue;
        SCOPED_TRACE(testing::Message() << "extra discount on ticket " << t.folio);
        TDescuentosExtraService::addDescuentoExtraVenta({{"IDUSER", "1"}}, "0", *conn, 5, 2, t.folio, 1);
        // The lines' new prices; their taxes are stated from the price at 4 decimals.
        DayTicket now = t;
        for (int i = 0; i < now.goods.size(); ++i) {
            const QVariantMap line{{"F", t.folio}, {"C", i + 1}};
            const QString column = "SELECT %1 FROM FAC_DET WHERE TIPO_DOC=2 AND FOLIO=:F AND CTRL=:C";
            const double price = committedNumber(column.arg("TOTALMIVA"), line);
            Good& g = now.goods[i].good;
            g.price = roundBankers(price, 4);
            g.discount = price + committedNumber(column.arg("IMPORTE_DESC_UNI"), line) - g.price;
        }
        EXPECT_EQ(amounts(2, t.folio), saleOf(now, t.kept));
        expectReceivableFollows(t.folio, t.way.credit, t.paidOnCredit);
    }

    double received = 0, charged = 0;
    for (const DayTicket& t : day) {
        received += t.way.credit ? t.paidOnCredit : amount("TOTAL", 2, t.folio);
        charged += t.way.credit ? amount("TOTAL", 2, t.folio) : 0;
    }
    EXPECT_NEAR(TCOR_CAJADAO::CREATE_CC_GLOBAL(*conn, 1, 0, 1, "ALM1", "CAJA1", ""), roundHalfAwayFromZero(received, 2),
                1e-6);
    EXPECT_NEAR(TCOR_CAJADAO::CREATE_CC_GLOBAL(*conn, 1, 0, 2, "ALM1", "CAJA1", ""), roundHalfAwayFromZero(charged, 2),
                1e-6);
    TCON_DB::COMMIT(conn.get(), false);

    // The download's rates mended: 30.4 %. The credit tickets still owing are left out.
    execSql(*conn, "UPDATE MATERIA SET PORC_IEPS=30.4 WHERE PORC_IEPS=304");
    TUTILS_DB::GET_FOLIO_FAC(1, 76 - TUTILS_DB::GET_FOLIO_FAC(1, 0, *conn), *conn);
    TCON_DB::COMMIT(conn.get(), false);
    enum Way { Grouped, Global, Lines, Automatic };
    struct Invoicing {
        Way way;
        int from, to;
    };
    QList<Invoicing> invoicings{{Grouped, 101, 108}, {Global, 109, 116}};
    for (int folio = 117; folio <= 124; ++folio)
        invoicings << Invoicing{folio % 2 ? Lines : Automatic, folio, folio};
    int made = 0;
    for (const Invoicing& i : invoicings) {
        SCOPED_TRACE(testing::Message() << "tickets " << i.from << " to " << i.to << " way " << i.way);
        const int owing = int(committedNumber(
            "SELECT COUNT(*) FROM CARTERA WHERE TIPO_DOC=2 AND FOLIO BETWEEN :A AND :B AND IMPORTE-PAGADO>0.1",
            {{"A", i.from}, {"B", i.to}}));
        const int withMoney =
            int(committedNumber("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=2 AND FOLIO BETWEEN :A AND :B AND TOTAL>0",
                                {{"A", i.from}, {"B", i.to}}));
        if (withMoney - owing <= 0)
            continue;
        int folio = 0;
        if (i.way == Automatic) {
            TCON_DB own(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
            const QDate today = QDate::currentDate();
            folio = TFAC_TICKETS_SERVICES({{"VERSION_CFDI", "4.0"}},
                                          {"01", today.toString("MM"), QString::number(today.year())})
                        .facturarTicket(1, 2, own, 1,
                                        {{{"ID_TIPO_PAGO", "0"}, {"ID_TP_SAT", "01"}},
                                         {{"ID_TIPO_PAGO", "2"}, {"ID_TP_SAT", "04"}}},
                                        "0", i.from)
                        .toInt();
            TCON_DB::COMMIT(&own, false);
        } else {
            folio = invoice(i.from, i.to, i.way == Lines ? 5 : 1, i.way == Grouped, i.way == Lines);
        }
        ++made;
        const QVariantMap invoiced{{"F", folio}};
        const QString header = "SELECT %1 FROM VENTA WHERE TIPO_DOC=1 AND SERIE='A' AND FOLIO=:F";
        const QString ticketsOf = "SELECT SUM(%1) FROM VENTA WHERE TIPO_DOC=2 AND FACTURA=:F AND FACTURA_SERIE='A'";
        // A global invoice with the tickets' lines adds a line of 0.001 naming them.
        const double total = roundHalfAwayFromZero(committedNumber(header.arg("TOTAL"), invoiced), 2);
        EXPECT_NEAR(total, committedNumber(ticketsOf.arg("TOTAL"), invoiced), 1e-6);
        EXPECT_NEAR(committedNumber(header.arg("DESCUENTO"), invoiced),
                    committedNumber(ticketsOf.arg("DESCUENTO"), invoiced), 1e-6);
        const QByteArray xml = cfdi(folio, i.way == Lines ? 5 : 1);
        EXPECT_TRUE(cfdichecker::passes(xml));
        EXPECT_EQ(attributes(xml, "Comprobante", "Total"), QStringList{QString::number(total, 'f', 2)});
    }
    EXPECT_GE(made, 4);
}
