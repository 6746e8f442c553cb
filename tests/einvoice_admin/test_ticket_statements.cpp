#include "TicketFixture.h"
#include "einvoice_admin/data/TFAC_TICKETS.h"
#include "einvoice_admin/data/tclientesAFacturar.h"
#include "platform/base/AppError.h"

namespace {

TTIPO_SELECCION range(int from, int to, const QString& alm = "01")
{
    TTIPO_SELECCION s;
    s.typeSelec = selec_rango;
    s.TICK_INI = from;
    s.TICK_FIN = to;
    s.VALM = alm;
    return s;
}

TTIPO_SELECCION list(const QStringList& folios, const QString& alm = "01")
{
    TTIPO_SELECCION s;
    s.typeSelec = selec_list;
    s.LISTA_S = folios;
    s.VALM = alm;
    return s;
}

class TicketStatementsTest : public TicketFixture {
protected:
    void SetUp() override
    {
        TicketFixture::SetUp();
        shop();
    }
    // SUBTOTAL and IMPORTE of the pre-invoice.
    std::pair<double, double> preInvoice(const TTIPO_SELECCION& s, const QString& excluded = QString())
    {
        db::Query q;
        TFAC_TICKETS::GET_IMPORTE_PREFACTURA(*conn, q, excluded, QDate(), false, "0", s, 1, s.typeSelec);
        return {q.field("SUBTOTAL").value().toDouble(), q.field("IMPORTE").value().toDouble()};
    }
};

}  // namespace

TEST_F(TicketStatementsTest, PreInvoiceSumsTheTicketsOfTheMarkedWarehouseOnly)
{
    const struct {
        TTIPO_SELECCION sel;
        QString excluded;
        double subtotal, importe;
    } cases[] = {
        {range(1001, 1004), "", 800, 928},
        {range(1001, 1004), "1004", 600, 696},
        {range(1001, 1004), "1002, 1004", 500, 580},
        {range(1001, 1004, "02"), "", 50, 58},
        {list({"1001", "1002"}), "", 600, 696},
        {list({}), "", 0, 0},  // an empty list selects no ticket
    };
    for (const auto& c : cases) {
        const auto [subtotal, importe] = preInvoice(c.sel, c.excluded);
        EXPECT_DOUBLE_EQ(subtotal, c.subtotal) << c.sel.VALM.toStdString() << " " << c.excluded.toStdString();
        EXPECT_DOUBLE_EQ(importe, c.importe) << c.sel.VALM.toStdString() << " " << c.excluded.toStdString();
    }
}

TEST_F(TicketStatementsTest, PaymentMethodChecksAndFolioTotals)
{
    EXPECT_EQ(TFAC_TICKETS::VALIDARTICKETS_A_CRED_SALDO(*conn, 1, "0", range(1001, 1004), 1, 0), "1004");
    EXPECT_EQ(TFAC_TICKETS::VALIDARTICKETS_A_CRED(*conn, "0", range(1001, 1004), 1, 0), "1001,1002,1003");
    db::Query q;
    EXPECT_EQ(TFAC_TICKETS::GET_FOLIOS_E_IMPORTES(q, *conn, "0", list({"1001", "1002"}), 1, 1),
              "1001: $ 580.00 ,1002: $ 116.00 ");
    // An empty ticket series finds only tickets without series.
    EXPECT_EQ(TFAC_TICKETS::GET_FOLIOS_E_IMPORTES(q, *conn, "", list({"1001", "1002"}), 1, 1), "");
    // The other statements take every non-empty series then.
    EXPECT_EQ(TFAC_TICKETS::VALIDARTICKETS_A_CRED(*conn, "", range(1001, 1004), 1, 0), "1001,1002,1003");
}

TEST_F(TicketStatementsTest, AFolioThatIsNotAWholeNumberRunsNothing)
{
    auto sel = list({"1001", "12a"});
    sel.VNEWFAC = 77;
    sel.VSERIE = "A";
    db::Query q;
    const auto message = [](auto&& call) {
        try {
            call();
        } catch (const AppError& e) {
            return e.message();
        }
        return QString("(nada)");
    };
    EXPECT_EQ(message([&] { TFAC_TICKETS::GET_FOLIOS_E_IMPORTES(q, *conn, "0", sel, 1, 1); }),
              "Error: FOLIO DE TICKET INVALIDO: 12a");
    EXPECT_EQ(message([&] { TFAC_TICKETS::VALIDARTICKETS_A_CRED(*conn, "0", sel, 1, 1); }),
              "Error: FOLIO DE TICKET INVALIDO: 12a");
    EXPECT_EQ(message([&] { TFAC_TICKETS::UPDATE_CARTERAYVENTAS(*conn, 1, "", QDate(), false, "0", sel, 1); }),
              "Error: FOLIO DE TICKET INVALIDO: 12a");
    EXPECT_EQ(message([&] {
                  TFAC_TICKETS::UPDATE_CARTERAYVENTAS(*conn, 0, "1004) OR (1=1", QDate(), false, "0",
                                                      range(1001, 1004), 1);
              }),
              "Error: FOLIO DE TICKET INVALIDO: 1004) OR (1=1");
    EXPECT_EQ(count("SELECT COUNT(*) FROM VENTA WHERE FACTURA IS NOT NULL"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CARTERA WHERE HABILI=0"), 0);
}

TEST_F(TicketStatementsTest, MarkingAbsorbsTheListedTicketsIntoTheInvoice)
{
    auto sel = list({"1001", "1002"});
    sel.VNEWFAC = 77;
    sel.VSERIE = "A";
    EXPECT_EQ(TFAC_TICKETS::UPDATE_CARTERAYVENTAS(*conn, 1, "", QDate(), false, "0", sel, 1), "");
    EXPECT_EQ(count("SELECT COUNT(*) FROM CARTERA WHERE FACTURA=77 AND HABILI=0 AND FOLIO IN (1001,1002)"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM VENTA WHERE FACTURA=77 AND FACTURA_SERIE='A' AND FOLIO IN (1001,1002)"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM VENTA WHERE FACTURA IS NOT NULL"), 2);

    // A statement that fails comes back as text.
    sel = list({"1004"});
    sel.VNEWFAC = 78;
    sel.VSERIE = QString(40, 'X');  // longer than the column
    const QString failure = TFAC_TICKETS::UPDATE_CARTERAYVENTAS(*conn, 1, "", QDate(), false, "0", sel, 1);
    EXPECT_TRUE(failure.startsWith("ERROR EN UPDATE VENTAS Y CARTERA ")) << failure.toStdString();
}

TEST_F(TicketStatementsTest, PairsOfCustomersToInvoice)
{
    tclientesAFacturar::ADD_IDCLIENTETOFAC(5, 9, *conn);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CLIENTESAFACTURAR WHERE ID_CLIENTE=5 AND ID_CLIENTEAFACTURAR=9"), 1);
    EXPECT_THROW(
            {
                try {
                    tclientesAFacturar::ADD_IDCLIENTETOFAC(5, 9, *conn);
                } catch (const AppError& e) {
                    EXPECT_EQ(e.message(), "EL CLIENTE YA ESTA ASIGNADO");
                    throw;
                }
            },
            AppError);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CLIENTESAFACTURAR"), 1);
    tclientesAFacturar::DEL_IDCLIENTETOFAC(5, 9, *conn);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CLIENTESAFACTURAR"), 0);
}
