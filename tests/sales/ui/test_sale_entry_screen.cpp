/*
 * Opens the direct-sale screen on a test database and checks what the cashier finds before any
 * product is entered: document kind, folio, series, rights, credit, taxes, currency, keyboard and
 * warnings. Settings reach the screen by two routes, entries of dmod->PARAMS held in memory and
 * committed rows of PARAMS_SYSTEM, and both are laid down before open() builds the screen. The
 * tests then change its widgets directly or send it keys, and read labels back. Message texts
 * gather in the shared messages list, which is cleared just before a step whose messages matter.
 */
#include "SaleUiFixture.h"
#include "core/base/TUTILS_DB.h"
#include "sales/SaleHeaderData.h"
#include "sales/ui/TFCAJACHICA.h"
#include "sales/ui/TFVENTADIRECTA.h"
#include "support/TestErrors.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace {

class SaleEntryScreenTest : public SaleUiFixture {
protected:
    // The base set-up goes first because the lines after it already use dmod and path. DB_SAT and
    // TIPO_VENTA_PRECIOS have to be present before a screen is built: without either one the
    // constructor throws, as the first test shows.
    void SetUp() override
    {
        SaleUiFixture::SetUp();
        dmod->PARAMS.insert("DB_SAT", TestDb::satCopy("sale_entry"));
        dmod->PARAMS.insert("TIPO_VENTA_PRECIOS", "1");
        dmod->ALMACEN.valm = "ALM1";
        insertSaleHeaderData(path);
    }
    // Most tests here destroy the screen without closing it, and a closed screen is what
    // KeyboardMapAndClosing sees leave CONN_BUSQ null, so the pointer is reset by hand.
    void TearDown() override { dmod->CONN_BUSQ = nullptr; }
    // Commits at once, since the screen reads through connections of its own and would not see
    // rows of an open transaction.
    void exec(const QString& sql, const QVariantMap& params = {}) { execCommitted(path, sql, params); }
    // Writes a stored setting, keyed by name and module. It is a different source from
    // dmod->PARAMS, so a test must use the one the checked rule reads.
    void param(const QString& key, const QString& module, const QString& value)
    {
        exec("INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES (:K, :M, :V)",
             {{"K", key}, {"M", module}, {"V", value}});
    }
    // The unique_ptr owns the screen. With WA_DeleteOnClose left on, close() would have Qt delete
    // it too, and the pointer would delete it a second time.
    std::unique_ptr<TFVENTADIRECTA> open()
    {
        auto screen = std::make_unique<TFVENTADIRECTA>();
        screen->setAttribute(Qt::WA_DeleteOnClose, false);
        screen->resize(1000, 700);
        return screen;
    }
    // Takes the first customer whose name starts with the text. Setting the index moves no focus,
    // so the handler for leaving the field is called by hand. A name that is not found gives index
    // -1, which clears the selection.
    static void selectCustomer(TFVENTASGRAL& s, const QString& name)
    {
        s.CBCLI->setCurrentIndex(s.CBCLI->findText(name, Qt::MatchStartsWith));
        s.CBCLIExit();
    }
    // The 30 stored in LIM_CRED is the credit term in days: the credit test reads it back as
    // "CREDITO 30 DIAS". No credit amount is stored, which the screen shows as "SIN LIMITE".
    void addCustomer(int id, const QString& name, const QString& rfc)
    {
        exec("INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE, RFC, LIM_CRED, CLIENTE_ESP) VALUES (1, :C, :N, :R, 30, 0)",
             {{"C", id}, {"N", name}, {"R", rfc}});
    }
};

}  // namespace

TEST_F(SaleEntryScreenTest, RequiredSettingsAndSeriesKeepTheScreenClosed)
{
    for (const char* key : {"DB_SAT", "TIPO_VENTA_PRECIOS"}) {
        // take() removes the entry and returns its value, which goes back at the end of the round;
        // the second round therefore lacks its own key and nothing else.
        const QString kept = dmod->PARAMS.take(key);
        EXPECT_EQ(errorOf([&] { open(); }), QString("NO SE ENCONTRO PARAMETRO DEL SISTEMA:") + key);
        dmod->PARAMS.insert(key, kept);
    }
    exec("DELETE FROM FOLIOS_FAC_SERIES WHERE ID_SERIE=10");
    EXPECT_EQ(errorOf([&] {
                  TFVENTASGRAL payments("TFPAGOS_CFDI_2");
                  payments.FormCreate();
              }),
              "Error no se encontro SERIE DE FOLIOS PAGOS CFDI=10");
    // A product limit of zero is not taken literally: the screen falls back to 500.
    dmod->PARAMS.insert("NUM_PROD", "0");
    EXPECT_EQ(open()->NUM_PROD, 500);
}

TEST_F(SaleEntryScreenTest, OpensOnATicketWithTheNextFolioUntaken)
{
    exec("INSERT INTO FOLIOS_FAC_SERIES (ID_SERIE, NOM_SERIE) VALUES (2, 'B')");
    {
        TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        // The inner call adds 0 and so just reads the counter; the outer one adds the difference.
        // From 7, for example, it adds 41 - 7 = 34, so the counter ends at 41 whatever it held
        // before.
        TUTILS_DB::GET_FOLIO("T", 41 - TUTILS_DB::GET_FOLIO("T", 0, conn), conn);
    }
    dmod->PARAMS.insert("SERIE_FOLIO", "0");
    auto s = open();
    EXPECT_EQ(s->VMOV_ALM, 1);
    EXPECT_TRUE(s->RB_TICKET->isChecked());
    EXPECT_EQ(s->TIPO_DOC, 2);
    EXPECT_EQ(s->L_TIT_FOLIO->text(), "FOLIO TICKET");
    EXPECT_EQ(s->LFOLIO->text(), "42");
    // Loading the folio again still shows 42 and the generator stays at 41: the label announces
    // the next folio without taking it.
    s->LOAD_FOLIO();
    EXPECT_EQ(s->LFOLIO->text(), "42");
    EXPECT_EQ(readCommitted(path, "SELECT GEN_ID(FOLIO_T, 0) FROM RDB$DATABASE").toInt(), 41);
    QStringList series;
    for (int i = 0; i < s->CBSERIES->count(); ++i)
        series << s->CBSERIES->itemText(i);
    EXPECT_EQ(series, QStringList({"A", "B"}));
    EXPECT_EQ(s->CBSERIES->currentText(), "A");
    // The screen is never shown in this test, so isVisible() would be false for every child;
    // isVisibleTo() asks whether the panel would appear along with its screen.
    EXPECT_FALSE(s->PAN_FIND->isVisibleTo(s.get()));
    EXPECT_FALSE(s->BBSAVE->isEnabled());
    EXPECT_EQ(s->EdExportacion->text(), "01");
    EXPECT_EQ(s->ED_DESC_c_Exportacion->text(), "No aplica");

    // The customer is added after the screen loaded its list, so the list has to be reloaded
    // before findText() can find the name.
    addCustomer(0, "VENTA MOSTRADOR", "");
    s->BBCLIClick();  // reload the list
    messages.clear();
    s->CBCLI->setCurrentIndex(s->CBCLI->findText("VENTA MOSTRADOR"));
    // Switching from ticket to invoice while the counter customer is selected is what raises the
    // question, so the customer is chosen first.
    s->RB_FACTURA->setChecked(true);
    EXPECT_EQ(s->L_TIT_FOLIO->text(), "FOLIO FACTURA");
    EXPECT_TRUE(messages.contains("¿ESTAS SEGURA DE HACER UNA FACTURA A NOMBRE DE \"VENTA MOSTRADOR\"?"));
}

// A user's own row wins over the row for everybody: ALLOW_CHANGE_ALM_ALL is 0, yet ANA may change
// the warehouse because her row says 1. LUIS has no row of his own and gets the 0. The ticket-only
// rule likewise binds ANA alone.
TEST_F(SaleEntryScreenTest, PerUserRestrictions)
{
    param("ALLOW_ONLY_NOTAREM_USER_ANA", "TFVENTASGRAL", "1");
    param("ALLOW_CHANGE_ALM_ALL", "TFVENTASGRAL", "0");
    param("ALLOW_CHANGE_ALM_USER_ANA", "TFVENTASGRAL", "1");
    dmod->LOGIN = "ANA";
    auto ana = open();
    EXPECT_TRUE(ana->RB_TICKET->isChecked());
    EXPECT_FALSE(ana->RGTIPO_IMP->isEnabled());
    EXPECT_TRUE(ana->CB_ALMACENES->isEnabled());
    ana.reset();
    // The first screen was destroyed without being closed, so the pointer is cleared before the
    // second one opens.
    dmod->CONN_BUSQ = nullptr;
    dmod->LOGIN = "LUIS";
    auto luis = open();
    EXPECT_TRUE(luis->RGTIPO_IMP->isEnabled());
    EXPECT_FALSE(luis->CB_ALMACENES->isEnabled());
}

TEST_F(SaleEntryScreenTest, CreditRulesOfTheCustomer)
{
    addCustomer(5, "FERRETERIA CINCO", "FCI010101AA1");
    exec("INSERT INTO TIPO_PAGOS (ID_TIPO_PAGO, DESC_TIPO_PAGO, ID_TP_SAT, DESC_METODOPAGO_SAT, ORDERBY) "
         "VALUES (99, 'POR DEFINIR', '99', 'Por definir', 9)");
    exec("UPDATE CLIENTES SET LIM_IMPORTE_CREDITO=1000 WHERE CLAVE=2");
    // Customer 2 owes 1200 with nothing paid, which is above the limit of 1000 set just before.
    exec("INSERT INTO CARTERA (CIA, TIPO_DOC, SERIE, FOLIO, CLIENTE, IMPORTE, PAGADO, TIPO_PAGO, STATUS) "
         "VALUES (1, 2, 'A', 900, 2, 1200, 0, 1, 0)");
    auto s = open();
    selectCustomer(*s, "FERRETERIA CINCO");
    ASSERT_EQ(s->selectedCustomer(), 5);
    s->RB_CREDITO->setChecked(true);
    EXPECT_EQ(s->CBTIPO_PAGO->currentText(), "POR DEFINIR");
    EXPECT_EQ(s->EDTP->text(), "99");
    EXPECT_EQ(s->edDesc_cond_pag->text(), "CREDITO 30 DIAS");
    EXPECT_EQ(s->cbformaPago->currentIndex(), 1);
    EXPECT_EQ(s->LLIMCRED->text(), "SIN LIMITE");

    messages.clear();
    // Credit is still ticked from the previous customer; choosing the general public must put the
    // sale back to cash and empty the credit terms.
    selectCustomer(*s, "PUBLICO EN GENERAL");
    EXPECT_TRUE(s->RB_CONTADO->isChecked());
    EXPECT_EQ(s->edDesc_cond_pag->text(), "");
    EXPECT_TRUE(messages.contains("NO PUEDES HACER VENTAS A CREDITO AL CLIENTE PUBLICO EN GENERAL"));

    selectCustomer(*s, "COMERCIALIZADORA");
    s->RB_CREDITO->setChecked(true);
    // selectCustomer() ran while the sale was in cash, so the customer's check is repeated now
    // that credit is chosen.
    s->CBCLIExit();
    EXPECT_EQ(s->LMSG->text(), "LIMITE DE CREDITO");
    EXPECT_EQ(s->LLIMCRED->text(), "1000.00");
}

TEST_F(SaleEntryScreenTest, ResicoPaymentFormCurrencyAndExportKey)
{
    dmod->PARAMS.insert("IDREGIMEN_FISCAL", "626");
    // ID_TP_SAT is left out, so choosing this payment form finds no SAT equivalent.
    exec("INSERT INTO TIPO_PAGOS (ID_TIPO_PAGO, DESC_TIPO_PAGO, ORDERBY) VALUES (7, 'VALES', 7)");
    exec("INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION, VALOR) VALUES (2, 'DOLAR', 1)");
    // The rate differs from the 1 stored in MONEDA, so the 17.5 expected later can come from no
    // other row than this one.
    exec("INSERT INTO TIPO_CAMBIO (FECHA, MONEDA, TIPO_CAMBIO) VALUES (CURRENT_DATE, 2, 17.5)");
    auto s = open();
    selectCustomer(*s, "COMERCIALIZADORA");
    s->RB_FACTURA->setChecked(true);
    EXPECT_EQ(s->ED_PORC_ISR->text(), "1.25");
    EXPECT_TRUE(s->CHBIMPUESTOSRET->isChecked());
    EXPECT_FALSE(s->CHBIVARET->isChecked());
    EXPECT_EQ(s->PCTOTALES->currentIndex(), 1);
    s->RB_TICKET->setChecked(true);
    EXPECT_FALSE(s->CHBIMPUESTOSRET->isChecked());
    EXPECT_EQ(s->PCTOTALES->currentIndex(), 0);

    messages.clear();
    s->CBTIPO_PAGO->setCurrentIndex(s->CBTIPO_PAGO->findText("VALES"));
    EXPECT_TRUE(messages.contains("NO SE ENCONTRO EL VALOR DE EQUIVALENCIA EN CATALOGO DEL SAT"));
    EXPECT_EQ(s->ST_DeScTP->text(), "SIN VALOR ENCONTRADO");

    s->CB_MONEDA->setCurrentIndex(s->CB_MONEDA->findText("DOLAR"));
    EXPECT_TRUE(s->EDTCAMBIO->isEnabled());
    EXPECT_EQ(s->EDTCAMBIO->text(), "17.5");
    exec("DELETE FROM TIPO_CAMBIO");
    // Setting the index a combo box already has emits no change signal. Going to the first
    // currency and back makes the screen look the rate up again, now without a row to find.
    s->CB_MONEDA->setCurrentIndex(0);
    EXPECT_FALSE(s->EDTCAMBIO->isEnabled());
    s->CB_MONEDA->setCurrentIndex(s->CB_MONEDA->findText("DOLAR"));
    EXPECT_EQ(s->EDTCAMBIO->text(), "");

    s->EdExportacion->setText("99");
    // The description is looked up on Enter; setText() just puts the key in place.
    QTest::keyClick(s->EdExportacion, Qt::Key_Return);
    EXPECT_EQ(s->ED_DESC_c_Exportacion->text(), "VALOR NO ENCONTRADO");
}

TEST_F(SaleEntryScreenTest, KeyboardMapAndClosing)
{
    auto s = open();
    // Focus can be followed only in a window that is shown and active.
    showAndWait(*s);
    QTest::keyClick(s->EDFOLSAL, Qt::Key_F2);
    EXPECT_TRUE(s->RGventa->isAncestorOf(s->focusWidget()));
    QTest::keyClick(s->focusWidget(), Qt::Key_F5);
    EXPECT_TRUE(s->RGTIPO_IMP->isAncestorOf(s->focusWidget()));
    QTest::keyClick(s->focusWidget(), Qt::Key_F4);
    EXPECT_TRUE(s->CPOBS->isExpanded());
    EXPECT_EQ(s->focusWidget(), s->ED_OBSERV);

    // From here F8 walks through the panels: customer, payment form, observations and back to the
    // customer. Each step opens the next panel, and those checked on leaving are collapsed.
    s->CBCLI->setFocus();
    QTest::keyClick(s->CBCLI, Qt::Key_F8);
    EXPECT_TRUE(s->CPDATOS_CLI->isExpanded());
    s->EDFOLSAL->setFocus();
    QTest::keyClick(s->EDFOLSAL, Qt::Key_F8);
    EXPECT_TRUE(s->CPDATOS_FP->isExpanded());
    EXPECT_FALSE(s->CPDATOS_CLI->isExpanded());
    EXPECT_EQ(s->focusWidget(), s->CBTIPO_PAGO);
    QTest::keyClick(s->CBTIPO_PAGO, Qt::Key_F8);
    EXPECT_TRUE(s->CPOBS->isExpanded());
    EXPECT_EQ(s->focusWidget(), s->ED_OBSERV);
    QTest::keyClick(s->ED_OBSERV, Qt::Key_F8);
    EXPECT_FALSE(s->CPOBS->isExpanded());
    // An editable combo box may pass its focus to the line edit inside it, so either one counts.
    EXPECT_TRUE(s->CBCLI->isAncestorOf(s->focusWidget()) || s->focusWidget() == s->CBCLI);

    messages.clear();
    bool pettyCash = false;
    // The handler is set before the key, because the modal dialog blocks keyClick() until it is
    // closed.
    onNextModal<TFCAJACHICA>([&](TFCAJACHICA* d) { pettyCash = d->windowTitle() == "GASTOS"; });
    QTest::keyClick(s->EDFOLSAL, Qt::Key_F1, Qt::ControlModifier);
    EXPECT_TRUE(pettyCash);
    EXPECT_EQ(messages, QStringList());
    messages.clear();
    s->Label5->click();
    EXPECT_EQ(messages, QStringList({"INICIA LA VENTA PARA PODER HACER UN COMPLEMENTO"}));

    EXPECT_TRUE(s->close());
    EXPECT_FALSE(s->connection()->DB_);
    EXPECT_FALSE(s->satConnection()->DB_);
    EXPECT_EQ(dmod->CONN_BUSQ, nullptr);
}

// With "VALIDAR_FECHA_CORTE" on, an open sale of this till from an earlier day is told at
// opening, with its date; the screen opens all the same. Today's open sales need no warning.
TEST_F(SaleEntryScreenTest, WarnsOfSalesNoCashCutTook)
{
    dmod->PARAMS.insert("VALIDAR_FECHA_CORTE", "1");
    QDateTime now;
    {
        TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        // The server's clock is used for the seeded dates, so that "today" means the same day to
        // the rows and to the database.
        now = TUTILS_DB::SERVER_DATETIME(conn);
    }
    // Writes the open sale together with its payment of the same amount, date and till, both under
    // one folio.
    const auto openSale = [&](int folio, const QDateTime& when, const QString& pv) {
        exec("INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, TOTAL, FECHA, STATUS, ORIGEN, FAC_ALM, PUNTO_VENTA) "
             "VALUES (1, 2, '0', :F, 116, :D, 0, 'N', 'ALM1', :PV)",
             {{"F", folio}, {"D", when}, {"PV", pv}});
        exec("INSERT INTO PAGOS (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, TIPO_PAGO, FECHA, IMPORTE, TIPO_MOV, "
             "PUNTO_VENTA) VALUES (1, 2, '0', :F, 'ALM1', -3, :D, 116, 1, :PV)",
             {{"F", folio}, {"D", when}, {"PV", pv}});
    };
    // Builds and drops a screen for each call, since the warning is given at opening, and keeps
    // just the messages about sales without a cash cut.
    const auto warnings = [&] {
        messages.clear();
        open();
        return messages.filter("EXISTEN VENTAS SIN CORTE");
    };
    openSale(900, now, "CAJA1");
    openSale(901, now.addDays(-3), "CAJA2");
    // Neither row qualifies: the first is from today, and the second, although three days old,
    // belongs to another till.
    EXPECT_TRUE(warnings().isEmpty());
    const QDateTime yesterday = now.addDays(-1);
    openSale(902, yesterday, "CAJA1");
    EXPECT_EQ(warnings(), QStringList{"EXISTEN VENTAS SIN CORTE DE CAJA DESDE EL " + yesterday.toString("dd/MM/yyyy")});
    dmod->PARAMS.insert("VALIDAR_FECHA_CORTE", "0");
    EXPECT_TRUE(warnings().isEmpty());
}
