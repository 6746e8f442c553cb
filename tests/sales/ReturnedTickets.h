#pragma once
// Tickets sold through the sale's save, some of their goods given back through the returns'
// data access, and sales of what was kept or given back to measure them by.
#include "SaleDocuments.h"
#include "core/base/Rounding.h"
#include "sales/data/TCOR_CAJADAO.h"
#include "sales/rules/TDEVDAO.h"

// A good as the sale screen prices it: its price with taxes and its discount per unit with taxes.
struct Good {
    QString key;
    double porcIva, porcIeps, price, discount;
};

// Goods at VAT 16 % but the milk: one whose IEPS a download stored at 304 % (30.4 % mistyped),
// 45.53 at 12.5 % off as the screen rounds it; biscuits at IEPS 8 % at 0.50 or 10 % off.
inline const Good kIeps304{"TAB304", 16, 304, 39.8388, 5.69};
inline const Good kBiscuits{"GAL008", 16, 8, 18, 0.5};
inline const Good kBiscuitsTenOff{"GAL008", 16, 8, 40.5, 4.5};
inline const Good kSoda{"REF016", 16, 0, 19, 0};
inline const Good kSoap{"JAB016", 16, 0, 18.5, 0};
inline const Good kMilk{"LEC000", 0, 0, 28.5, 0};

struct Sold {
    Good good;
    double quantity, back;
};

// How a ticket is sold: its IEPS apart or in the price, on credit, its lines' prices before their
// discounts without taxes (PU_SD) handed by the screen as the price-editable sale hands them, from
// a warehouse.
struct SaleWay {
    bool iepsApart = false;
    bool credit = false;
    bool pricesWithoutTaxes = false;
    QString warehouse = "ALM1";
};

// How a ticket is paid: in cash, by card and cash, on credit, or on credit with a payment.
enum class Payment { Cash, CardAndCash, Credit, CreditPartlyPaid };
inline bool onCredit(Payment p) { return p == Payment::Credit || p == Payment::CreditPartlyPaid; }

// A ticket of the goods, each of its quantity, and the goods given back; the discount its sale
// stores, and what a sale of the goods kept stores.
struct ReturnedTicket {
    const char* name;
    QList<Sold> goods;
    double sold, kept;
};
inline const QList<ReturnedTicket> kReturnedTickets{
    {"IEPS 304 %", {{kIeps304, 12.5, 4.25}, {kSoda, 3, 0}, {kSoap, 2, 0}, {kMilk, 1.5, 0}}, 61.31, 40.46},
    {"dos piezas", {{kBiscuits, 2, 1}}, 0.87, 0.43},
    {"leche", {{kBiscuitsTenOff, 10, 0}, {kMilk, 1.25, 0.002}}, 38.79, 38.79},
};

class ReturnedTickets : public SaleDocuments {
protected:
    void SetUp() override
    {
        SaleDocuments::SetUp();
        for (const Good& g : {kIeps304, kBiscuits, kSoda, kSoap, kMilk})
            addGood(g);
        execSql(*conn, "INSERT INTO FOLIOS_FAC_SERIES (ID_SERIE, NOM_SERIE) VALUES (15, 'DEV')");
        TCON_DB::COMMIT(conn.get(), false);
    }

    void addGood(const Good& g)
    {
        execSql(*conn,
                "INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD, P_V_MOST, IVA, PORC_IVA, "
                "IEPS, PORC_IEPS, STATUS) VALUES (1, :K, :K, :K, 1, 1, :P, :I, :PI, :E, :PE, 1)",
                {{"K", g.key},
                 {"P", g.price + g.discount},
                 {"I", g.porcIva > 0 ? "1" : "0"},
                 {"PI", g.porcIva},
                 {"E", g.porcIeps > 0 ? "1" : "0"},
                 {"PE", g.porcIeps}});
    }

    // A ticket of the goods, each of the quantity quantityOf gives it, sold as way says: by default
    // in cash from ALM1, its IEPS in its price. Its pre-sale is folio + 1000.
    void sell(int folio, const QList<Sold>& goods, const std::function<double(const Sold&)>& quantityOf,
              const SaleWay& way = {})
    {
        preventa(folio + 1000);
        QList<TVENTADETAILBEAN> lines;
        for (const Sold& s : goods) {
            if (quantityOf(s) <= 0)
                continue;
            const Good& g = s.good;
            TVENTADETAILBEAN l =
                line(int(lines.size()) + 1, g.key, g.key, quantityOf(s), g.price, g.discount, g.porcIva);
            l.vban_ieps = g.porcIeps > 0 ? "1" : "0";
            l.VPORC_IEPS = g.porcIeps;
            l.VPORC_DESC = g.discount > 0 ? g.discount / (g.price + g.discount) * 100 : 0;
            l.VALM = way.warehouse;
            if (way.pricesWithoutTaxes)
                l.VPU_SD =
                    roundHalfAwayFromZero((g.price + g.discount) / (1 + g.porcIva / 100) / (1 + g.porcIeps / 100), 6);
            lines << l;
        }
        TVENTAGRAL v = ticket(folio, folio + 1000, 0);
        v.VALM_MOV = way.warehouse;
        v.VDESGLOSAR_IEPS = way.iepsApart;
        v.VUSAR_PU_SI = way.pricesWithoutTaxes;
        v.VID_CRED_O_CONTADO = way.credit ? 1 : 0;
        ASSERT_EQ(TVENTAD::SAVE_VENTA(1, v, lines, *conn), "");
    }

    // A return of goods from a ticket: its document's folio, the amount the returns screen showed
    // once the quantities were typed, and what the return says it handed back.
    struct GivenBack {
        int folio;
        double shown, refund;
    };
    // The goods given back from the ticket at till CAJA1, as the returns screen takes them.
    GivenBack giveBack(int folio, const QList<Sold>& goods)
    {
        const int trx = TDEVDAO::START_DEV(folio, "0", 1, *conn);
        for (int i = 0; i < goods.size(); ++i)
            TDEVDAO::UPDATE_X_DEV(trx, i + 1, goods[i].back, *conn);
        TCON_DB::COMMIT(conn.get(), false);
        const double shown = TDEVDAO::GET_IMPORTE_TO_DEV(trx, *conn);
        TCON_DB::COMMIT(conn.get(), false);
        const TDEVDAO::Returned made = TDEVDAO::DO_DEVOLUCION(
            {{"CN", "CAJA1"}, {"LOGIN", "ADMIN"}}, trx, {path, {TestDb::USER_LINE, TestDb::PASSWORD_LINE}}, 1, "0",
            folio, 2);
        return {made.document.vfolio, shown, made.refund};
    }

    // The ticket's payments as till CAJA1 takes them: its total in cash, a third by card and the
    // rest in cash, nothing, or `part` of it paid on its credit; returns what was paid on credit.
    double collect(int folio, Payment payment, double part = 0)
    {
        const double total = committedNumber("SELECT TOTAL FROM VENTA WHERE TIPO_DOC=2 AND FOLIO=:F", {{"F", folio}});
        const auto pay = [&](int type, double money) {
            execSql(*conn,
                    "INSERT INTO PAGOS (CIA,TIPO_DOC,SERIE,FOLIO,FAC_ALM,TIPO_PAGO,ID_BANCO,FECHA,IMPORTE,TIPO_MOV,"
                    "PUNTO_VENTA) VALUES (1,2,'0',:F,'ALM1',:T,0,:D,:I,2,'CAJA1')",
                    {{"F", folio}, {"T", type}, {"D", SALE_TIME}, {"I", money}});
        };
        const double card = roundHalfAwayFromZero(total / 3, 2);
        double paidOnCredit = 0;
        switch (payment) {
        case Payment::Cash:
            pay(0, total);
            break;
        case Payment::CardAndCash:
            pay(2, card);
            pay(0, roundHalfAwayFromZero(total - card, 2));
            break;
        case Payment::Credit:
            break;
        case Payment::CreditPartlyPaid:
            paidOnCredit = roundHalfAwayFromZero(total * part, 2);
            pay(0, paidOnCredit);
            execSql(*conn, "UPDATE CARTERA SET PAGADO=:P WHERE TIPO_DOC=2 AND FOLIO=:F",
                    {{"P", paidOnCredit}, {"F", folio}});
            break;
        }
        TCON_DB::COMMIT(conn.get(), false);
        return paidOnCredit;
    }

    // The receivable's amount and the charge rows follow the ticket's total; a cash ticket stays
    // paid in full, a credit one keeps what was paid on it.
    void expectReceivableFollows(int folio, bool credit, double paidOnCredit) const
    {
        const QVariantMap f{{"F", folio}};
        const double total = committedNumber("SELECT TOTAL FROM VENTA WHERE TIPO_DOC=2 AND FOLIO=:F", f);
        EXPECT_NEAR(committedNumber("SELECT IMPORTE FROM CARTERA WHERE TIPO_DOC=2 AND FOLIO=:F", f), total, 1e-9);
        const QString rows = "SELECT SUM(IMPORTE) FROM PAGOS WHERE TIPO_DOC=2 AND FOLIO=:F AND TIPO_MOV=%1";
        EXPECT_NEAR(committedNumber(rows.arg(1), f), total, 1e-6);
        EXPECT_NEAR(committedNumber("SELECT PAGADO FROM CARTERA WHERE TIPO_DOC=2 AND FOLIO=:F", f),
                    credit ? paidOnCredit : total, 1e-9);
        EXPECT_NEAR(committedNumber(rows.arg(2), f), credit ? paidOnCredit : total, 1e-6);
    }

    // What the books hold of a ticket and till CAJA1: the ticket's total, its charge (TIPO_MOV 1)
    // and payment (2) rows, and the open cut's money received and credit charged.
    struct Books {
        double total, charged, paid, cutReceived, cutCharged;
    };
    Books books(int folio)
    {
        const QVariantMap f{{"F", folio}};
        const QString rows = "SELECT SUM(IMPORTE) FROM PAGOS WHERE TIPO_DOC=2 AND FOLIO=:F AND TIPO_MOV=%1";
        Books b{committedNumber("SELECT TOTAL FROM VENTA WHERE TIPO_DOC=2 AND FOLIO=:F", f),
                committedNumber(rows.arg(1), f), committedNumber(rows.arg(2), f),
                TCOR_CAJADAO::CREATE_CC_GLOBAL(*conn, 1, 0, 1, "ALM1", "CAJA1", ""),
                TCOR_CAJADAO::CREATE_CC_GLOBAL(*conn, 1, 0, 2, "ALM1", "CAJA1", "")};
        TCON_DB::COMMIT(conn.get(), false);
        return b;
    }

    // The money a return hands back is one amount wherever it shows: what the screen showed and
    // the return reports are what the ticket lost (its total before less after), the charge
    // rows give it up, and a cash ticket's refund rows and the cut's money received fall by it
    // (a credit ticket's credit charged in the cut).
    void expectOneRefund(const Books& before, const GivenBack& given, int folio, bool credit)
    {
        const Books after = books(folio);
        const double lost = roundHalfAwayFromZero(before.total - after.total, 2);
        const auto fell = [](double from, double to) { return roundHalfAwayFromZero(from - to, 2); };
        EXPECT_NEAR(given.shown, lost, 1e-9);
        EXPECT_NEAR(given.refund, lost, 1e-9);
        EXPECT_NEAR(fell(before.charged, after.charged), lost, 1e-9);
        EXPECT_NEAR(fell(before.paid, after.paid), credit ? 0 : lost, 1e-9);
        EXPECT_NEAR(fell(before.cutReceived, after.cutReceived), credit ? 0 : lost, 1e-9);
        EXPECT_NEAR(fell(before.cutCharged, after.cutCharged), credit ? lost : 0, 1e-9);
    }

    QString amounts(int kind, int folio) const
    {
        return committed("SELECT SUBTOTAL||' '||IVA||' '||IEPS||' '||DESCUENTO||' '||TOTAL FROM VENTA "
                         "WHERE TIPO_DOC=:K AND FOLIO=:F",
                         {{"K", kind}, {"F", folio}});
    }
    double discount(int folio) const
    {
        return committedNumber("SELECT DESCUENTO FROM VENTA WHERE TIPO_DOC=2 AND FOLIO=:F", {{"F", folio}});
    }
};
