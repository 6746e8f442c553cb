#include "SalesFixture.h"
#include "sales/rules/SaleHeaderGathering.h"
#include "sales/rules/SaleLinesBuilder.h"

namespace {

const QDateTime SAVE_TIME{QDate(2026, 12, 12), QTime(10, 15)};

SaleHeaderInput ticketInput()
{
    SaleHeaderInput in;
    in.cia = 1;
    in.className = "TFVENTADIRECTA";
    in.printIndex = 1;
    in.seriesId = 1;
    in.seriesText = "A";
    in.customer = 2;
    in.folSal = 901;
    in.login = "CAJERO";
    in.computerName = "CAJA1";
    in.commission = "2";
    in.pepsOnSale = true;
    in.version = "4.0";
    in.creditDays = "";
    in.remarks = "ENTREGA RAPIDA";
    in.warehouse = "ALM1";
    in.satPaymentForm = "01";
    in.paymentTypeText = "EFECTIVO";
    in.conditions = "  CONTADO  ";
    in.ivaOnTickets = true;
    in.ieps = false;
    in.contact = " ANA ";
    in.purchaseOrder = " OC-7 ";
    in.received = "500";
    in.change = "210.00";
    return in;
}

class SaleHeaderGatheringTest : public SalesFixture {
protected:
    int errors(const QString& text) const
    {
        return readCommitted(path, "SELECT COUNT(*) FROM LOGS_ERRORS WHERE MODULO='VENTASD' AND ERROR_DESC=:E",
                             {{"E", text}})
            .toInt();
    }
};

}  // namespace

TEST_F(SaleHeaderGatheringTest, TheHeaderTakesTheScreensValuesByDocumentKind)
{
    const GatheredSale ticket = SaleHeaderGathering::gather(ticketInput(), 290, SAVE_TIME, *conn);
    const TVENTAGRAL& t = ticket.venta;
    EXPECT_EQ(t.vtipo_doc, 2);
    EXPECT_EQ(t.VSERIE, "0");
    EXPECT_EQ(t.VFOL_SAL, 901);
    EXPECT_EQ(t.vorigen, "N");
    EXPECT_EQ(t.VFEHAMOV, SAVE_TIME);
    EXPECT_EQ(t.VDIAS_CRED, 0);
    EXPECT_DOUBLE_EQ(t.VPORC_COM, 2);
    EXPECT_EQ(t.VDESC_TIPO_PAGO, "01");
    EXPECT_EQ(t.VDESC_LIM_CRED, "CONTADO");
    EXPECT_EQ(t.VFORMA_PAGO, "PUE");
    EXPECT_EQ(t.VCONTACTO, "ANA");
    EXPECT_EQ(t.VORDENCOMPRA, "OC-7");
    EXPECT_TRUE(t.VDESGLOSAR_IEPS);  // a ticket breaks down as "DESGLOSAR IVA EN TICKETS" says
    EXPECT_DOUBLE_EQ(t.VRECIBO, 500);
    EXPECT_DOUBLE_EQ(t.VCAMBIO, 210);
    EXPECT_EQ(t.VPUNTO_VENTA, "CAJA1");
    EXPECT_TRUE(t.VBAN_EXE_PEPS);
    EXPECT_DOUBLE_EQ(ticket.exchangeRate, 1);
    EXPECT_FALSE(ticket.extra);

    SaleHeaderInput in = ticketInput();
    in.printIndex = 0;
    in.satPaymentForm.clear();
    in.deferredPayment = true;
    in.invoiceWithDiscounts = true;
    in.creditDays = "30";
    in.currency = 2;
    in.exchangeRate = "17.25";
    in.globalReceiver = true;
    in.periodicity = "04";
    const GatheredSale invoice = SaleHeaderGathering::gather(in, 290, SAVE_TIME, *conn);
    EXPECT_EQ(invoice.venta.vtipo_doc, 1);
    EXPECT_EQ(invoice.venta.VSERIE, "A");
    EXPECT_EQ(invoice.venta.VDESC_TIPO_PAGO, "EFECTIVO");
    EXPECT_EQ(invoice.venta.VFORMA_PAGO, "PPD");
    EXPECT_EQ(invoice.venta.VTIPO_FAC, 2);
    EXPECT_EQ(invoice.venta.VDIAS_CRED, 30);
    EXPECT_FALSE(invoice.venta.VDESGLOSAR_IEPS);
    EXPECT_DOUBLE_EQ(invoice.exchangeRate, 17.25);
    ASSERT_TRUE(invoice.extra);
    EXPECT_EQ(invoice.extra->periodicidad, "04");
    EXPECT_EQ(invoice.extra->version, "4.0");
    GatheredSale copy = invoice;
    EXPECT_EQ(copy.linked().EXTRADATABEAN, &*copy.extra);

    // A payment document carries no payment form, method, conditions or exchange rate.
    in.className = "TFPAGOS_CFDI_2";
    const GatheredSale payment = SaleHeaderGathering::gather(in, 290, SAVE_TIME, *conn);
    EXPECT_EQ(payment.venta.vtipo_doc, 10);
    EXPECT_TRUE(payment.venta.VDESC_TIPO_PAGO.isEmpty());
    EXPECT_TRUE(payment.venta.VFORMA_PAGO.isEmpty());
    EXPECT_TRUE(payment.venta.VDESC_LIM_CRED.isEmpty());
    EXPECT_DOUBLE_EQ(payment.exchangeRate, 0);
    EXPECT_TRUE(payment.extra);
}

// Every document that gets a CFDI to the general public keeps the global information gathered,
// which its CFDI carries; one to another receiver keeps none of the run's values, nor does a ticket.
TEST_F(SaleHeaderGatheringTest, EveryCfdiDocumentToTheGeneralPublicKeepsTheGlobalInformation)
{
    const struct {
        const char* className;
        int printIndex;
        bool globalReceiver, extra;
        const char* kept;
    } cases[] = {
        {"TFVENTADIRECTA", 0, true, true, "01|12|2026"},    {"TFNOTA_CREDITO_CFDI", 0, true, true, "01|12|2026"},
        {"TFNOTA_CARGO_CFDI", 0, true, true, "01|12|2026"}, {"TFANTICIPOS_CFDI", 0, true, true, "01|12|2026"},
        {"TFPAGOS_CFDI_2", 0, true, true, "01|12|2026"},    {"TFTRASLADOS", 0, true, true, "01|12|2026"},
        {"TFVENTADIRECTA", 0, false, true, "||"},           {"TFNOTA_CREDITO_CFDI", 0, false, true, "||"},
        {"TFPAGOS_CFDI_2", 0, false, true, "||"},           {"TFVENTADIRECTA", 1, true, false, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1 %2 %3").arg(c.className).arg(c.printIndex).arg(c.globalReceiver).toStdString());
        SaleHeaderInput in = ticketInput();
        in.className = c.className;
        in.printIndex = c.printIndex;
        in.globalReceiver = c.globalReceiver;
        in.periodicity = "01";
        in.months = "12";
        in.year = "2026";
        const GatheredSale sale = SaleHeaderGathering::gather(in, 290, SAVE_TIME, *conn);
        ASSERT_EQ(bool(sale.extra), c.extra);
        if (c.extra) {
            EXPECT_EQ(sale.extra->periodicidad + "|" + sale.extra->meses + "|" + sale.extra->anio, c.kept);
        }
    }
}

TEST_F(SaleHeaderGatheringTest, ARefusedHeaderIsLoggedWithItsExitFolio)
{
    const struct {
        const char* what;
        std::function<void(SaleHeaderInput&)> change;
        QString reason;
    } cases[] = {
        {"sin tipo de entrega", [](SaleHeaderInput& in) { in.deliveryKind = -1; },
         "Error ELEGIR UN TIPO DE ENTREGA CORRECTO ..."},
        {"tipo de cambio",
         [](SaleHeaderInput& in) {
             in.currency = 2;
             in.exchangeRate = "DIECISIETE";
         },
         "Error al tratar de obtener el tipo de cambio"},
        {"tipo de cambio 0",
         [](SaleHeaderInput& in) {
             in.currency = 2;
             in.exchangeRate = "0";
         },
         "Error al tratar de obtener el tipo de cambio"},
        {"tipo de cambio negativo",
         [](SaleHeaderInput& in) {
             in.currency = 2;
             in.exchangeRate = "-17.5";
         },
         "Error al tratar de obtener el tipo de cambio"},
    };
    for (const auto& c : cases) {
        SaleHeaderInput in = ticketInput();
        c.change(in);
        const int logged = errors(c.reason + "|FOL SAL:901|");
        try {
            SaleHeaderGathering::gather(in, 290, SAVE_TIME, *conn);
            ADD_FAILURE() << c.what;
        } catch (const HeaderRefused& refused) {
            EXPECT_EQ(refused.reason(), c.reason) << c.what;
            EXPECT_EQ(refused.message(), c.reason) << c.what;
            EXPECT_EQ(refused.trail(), "Error: C_TFVENTAS_GRAL.SAVE ") << c.what;
        }
        EXPECT_EQ(errors(c.reason + "|FOL SAL:901|"), logged + 1) << c.what;
    }
}

TEST(SaleLinesBuilder, DetailAndGroupedRowsRoundByTheirOwnRules)
{
    const TMapString row{{"PRODUCTO", "REF"},
                         {"NOMBRE", " REFRESCO "},
                         {"DESC_DET", ""},
                         {"CANTIDAD", "2.5625"},
                         {"IVA", "1"},
                         {"IEPS", "0"},
                         {"PORC_IVA", "16"},
                         {"PORC_IEPS", "0"},
                         {"GRADOS", "0"},
                         {"PRECIOV_CD", "10.03125"},
                         {"IMPORTE_DESC_UNI", "0.125"},
                         {"P_VENTA", "8.65625"},
                         {"PORC_DESC_UNI", "1.125"},
                         {"N_CAJAS", "1"},
                         {"CVE_UNIDAD", "1"},
                         {"DES_UNIDAD", "PIEZA "},
                         {"CB", "750001"},
                         {"FACTOR_CONV", "1"}};
    SaleLinesBuilder::Options detail;
    detail.byDetail = true;
    detail.quantityFormat = "###,##0.000";
    detail.warehouse = "ALM1";
    const TVENTADETAILBEAN d = SaleLinesBuilder::fromRows({row, row}, detail).last();
    EXPECT_EQ(d.Vctrl, 2);
    EXPECT_EQ(d.VDESC_PROD, "REFRESCO");
    EXPECT_EQ(d.VDESC_UNIDAD, "PIEZA");
    EXPECT_DOUBLE_EQ(d.vcantidad, 2.563);  // half away from zero to the format's three decimals
    EXPECT_DOUBLE_EQ(d.vPRECIOMIVA, 10.03125);
    EXPECT_DOUBLE_EQ(d.VPU_SD, 8.65625);
    EXPECT_DOUBLE_EQ(d.VIMPORTE_DESC, 0.13);
    EXPECT_DOUBLE_EQ(d.VPORC_DESC, 1.13);
    EXPECT_EQ(d.VSTATUS_MOVALM, 21);
    EXPECT_EQ(d.VALM, "ALM1");

    SaleLinesBuilder::Options grouped;
    grouped.consignment = true;
    const TVENTADETAILBEAN g = SaleLinesBuilder::fromRows({row}, grouped).first();
    EXPECT_DOUBLE_EQ(g.vcantidad, 2.5625);     // as read
    EXPECT_DOUBLE_EQ(g.vPRECIOMIVA, 10.0312);  // ties to even at four decimals
    EXPECT_DOUBLE_EQ(g.VPU_SD, 8.6562);
    EXPECT_DOUBLE_EQ(g.VIMPORTE_DESC, 0.12);
    EXPECT_DOUBLE_EQ(g.VPORC_DESC, 1.12);
    EXPECT_EQ(g.VSTATUS_MOVALM, 28);
    EXPECT_EQ(g.VSTATUS_INVPEPS, 28);
    EXPECT_EQ(SaleLinesBuilder::quantityDecimals(""), 2);
}
