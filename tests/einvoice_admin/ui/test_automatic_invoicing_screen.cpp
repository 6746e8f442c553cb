/*
 * Drives the ticket invoicing screen from its menu entry against a fresh copy of the test
 * database, and checks both what the screen shows and what it commits. The fixture seeds two paid
 * tickets, fills the data module and installs a monitor double; each test then opens the screen
 * through TFMAIN. One test goes from pasted folios to invoices handed to the monitor, the other
 * repeats searches and typed folios and compares the payment warnings. The rows and the form
 * registration must be in place before the menu action is triggered.
 */
#include "PaymentWarnings.h"
#include "cfdi/rules/CfdiProcessRun.h"
#include "core/base/TCON_DB.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFMAIN.h"
#include "core/ui/TFormRegistry.h"
#include "core/ui/TGridModel.h"
#include "einvoice_admin/ui/TFTICKETSTOFAC.h"
#include "sales/rules/SaleFollowUps.h"
#include "support/PrintTo.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include "support/TestUi.h"
#include <QCheckBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

// Stamps every invoice it is handed.
class StampingMonitor : public CfdiMonitor {
public:
    // Records the folio and raises the shared success flag but writes nothing to the database, so
    // the invoices stay without a UUID. The first test relies on that when it expects SBTIMBRAR to
    // be enabled at its end.
    void run(TCON_DB&, const CfdiMonitorJob& job) override
    {
        folios << job.folio;
        CfdiProcessRun::TIMBRADO_OK = true;
    }
    // Static because the monitor is handed over to SaleFollowUps and the test keeps no pointer to
    // it. The list therefore outlives a single test, and SetUp() has to empty it.
    static inline QList<int> folios;
};

class AutomaticInvoicingScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = TestDb::freshCopy("automatic_invoicing_screen");
        // 3002 is left out, so the range 3001 to 3003 searched in the second test spans a folio
        // that is not seeded here.
        for (int folio : {3001, 3003}) {
            // The exit folio is 9000 plus the ticket folio: 12001 for 3001 and 12003 for 3003, so
            // the two tickets do not share one.
            const QVariantMap p{{"F", folio}, {"S", 9000 + folio}};
            execCommitted(path,
                          "INSERT INTO VENTA (CIA,TIPO_DOC,SERIE,FOLIO,SUBTOTAL,IVA,TOTAL,FECHA,CLIENTE,STATUS,FAC_ALM,"
                          "FORMA_PAGO,FOLIO_SAL,ORIGEN) VALUES (1,2,'0',:F,100,16,116,CURRENT_TIMESTAMP,1,0,'01',0,:S,"
                          "'N')",
                          p);
            // IMPORTE and PAGADO are both 116, so the ticket owes nothing. The PAGOS row below
            // accounts for the same 116 with payment type 0, which the TIPO_PAGOS row further down
            // names EFECTIVO.
            execCommitted(path,
                          "INSERT INTO CARTERA (CIA,TIPO_DOC,SERIE,FOLIO,FAC_ALM,CLIENTE,HABILI,FECHA,IMPORTE,PAGADO,"
                          "STATUS) VALUES (1,2,'0',:F,'01',1,1,CURRENT_TIMESTAMP,116,116,0)",
                          {{"F", folio}});
            execCommitted(path,
                          "INSERT INTO PAGOS (CIA,TIPO_DOC,SERIE,FOLIO,FAC_ALM,TIPO_PAGO,FECHA,IMPORTE,TIPO_MOV) "
                          "VALUES (1,2,'0',:F,'01',0,CURRENT_TIMESTAMP,116,2)",
                          {{"F", folio}});
        }
        for (const char* sql : {
                 "INSERT INTO FOLIOS_FAC_SERIES (ID_SERIE,NOM_SERIE) VALUES (1,'A')",
                 "INSERT INTO TIPO_PAGOS (ID_TIPO_PAGO,DESC_TIPO_PAGO,ID_TP_SAT,DESC_METODOPAGO_SAT,ORDERBY,B_STATUS) "
                 "VALUES (0,'EFECTIVO','01','Efectivo',1,1)",
                 "INSERT INTO CLIENTES (CIA,CLAVE,NOMBRE,RFC) VALUES (1,1,'PUBLICO EN GENERAL','XAXX010101000')",
             })
            execCommitted(path, sql);
        dmod = std::make_unique<TDMod>(TestDb::runDir());
        dmod->DBZUVA.databaseName = path;
        dmod->DBZUVA.params = {TestDb::USER_LINE, TestDb::PASSWORD_LINE};
        dmod->LOGIN = "ADMIN";
        dmod->ID_USER = 1;
        dmod->ALMACEN.valm = "01";
        dmod->PARAMS.insert("DB_SAT", TestDb::satCopy("automatic_invoicing_screen"));
        dmod->PARAMS.insert("VERSION_CFDI", "4.0");
        // The menu action opens the form by this name, so it must match the text the tests pass to
        // menuAction().
        TFormRegistry::registerForm("TFTICKETSTOFAC", [](QWidget* owner) { return new TFTICKETSTOFAC(owner); });
        StampingMonitor::folios.clear();
        SaleFollowUps::setMonitor(std::make_unique<StampingMonitor>());
    }
    // The monitor is set on SaleFollowUps itself, not on the fixture, so it would stay installed
    // for later tests if it were not cleared here.
    void TearDown() override { SaleFollowUps::setMonitor(nullptr); }

    QString path;
    std::unique_ptr<TDMod> dmod;
    QStringList messages;
    // Must stay below messages: members are built in declaration order and destroyed in reverse,
    // so the list exists for as long as this object refers to it.
    CapturedUi captured{messages};
};

}  // namespace

TEST_F(AutomaticInvoicingScreen, PastedFoliosAreMarkedInvoicedAndStamped)
{
    TFMAIN main(*dmod);
    main.resize(1024, 768);
    main.show();
    main.menuAction("TFTICKETSTOFAC")->trigger();
    ASSERT_EQ(main.openChildCount(), 1);
    QMdiSubWindow* window = main.childWindows().first();
    QStringList unreachable = unreachableControls(window);
    // Header views and corner buttons are parts Qt adds to a table view, not controls of the
    // screen, so they do not count as unreachable.
    unreachable.removeIf(
        [](const QString& c) { return c.startsWith("QHeaderView:") || c.startsWith("QTableCornerButton:"); });
    EXPECT_EQ(unreachable, QStringList());
    auto* s = qobject_cast<TFTICKETSTOFAC*>(window->widget());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->windowTitle(), "TICKETS A FACTURAR");
    EXPECT_FALSE(s->SBCreate->isEnabled());

    s->pctickets->setCurrentIndex(2);
    // The middle line is not a number. It is logged and skipped while the folios around it are
    // still listed, so three lines give two rows and an amount of 2 x 116 = 232.
    s->RETICKETS->setPlainText("3001\n30x2\n3003");
    s->sbfind->click();
    EXPECT_TRUE(s->relogs->toPlainText().endsWith(":30x2")) << s->relogs->toPlainText().toStdString();
    ASSERT_EQ(s->tickets->rowCount(), 2);
    EXPECT_EQ(s->tickets->value(0, "FACTURAR"), "SI");
    EXPECT_EQ(s->LIMPORTEFACTURAR->text(), "232.0");
    EXPECT_TRUE(s->SBCreate->isEnabled());
    EXPECT_FALSE(s->SBTIMBRAR->isEnabled());

    // The global values "<<EXTRA DATOS>>" sets, which the invoices to the general public carry.
    const QDate today = QDate::currentDate();
    dmod->FAC_GLOBAL = {"04", today.toString("MM"), QString::number(today.year())};
    s->SBCreate->click();
    // One entry per invoice handed to the monitor, so 2 means each ticket got an invoice of its
    // own.
    EXPECT_EQ(StampingMonitor::folios.size(), 2) << messages.join('|').toStdString();
    EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=1 AND ORIGEN='T'").toInt(), 2);
    EXPECT_EQ(s->tickets->rowCount(), 0);  // invoiced, they leave the pending list

    // With everything shown, an invoice without UUID may be stamped; FIX is off for it.
    s->chbShowall->setChecked(true);
    s->sbfind->click();
    ASSERT_EQ(s->tickets->rowCount(), 2);
    s->DBG->setCurrentIndex(s->tickets->index(0, 0));
    EXPECT_FALSE(s->tickets->value(0, "FACTURA").isEmpty());
    EXPECT_TRUE(s->SBTIMBRAR->isEnabled());
    EXPECT_FALSE(s->SBFIX->isEnabled());
    window->close();
}

// A cancelled credit note leaves its payment row on ticket 3001 at 0: no payment. Ticket 3003,
// paid in cash and by card, is listed once in each warning however often its folio is given:
// one warning per search, per pasted set and per typed folio.
TEST_F(AutomaticInvoicingScreen, PaymentWarningsListEachTicketPaidTwiceWithMoneyOnce)
{
    // The statements run in this order for a reason: the UPDATE touches every TIPO_MOV=2 row of
    // 3003, so the card payment must be inserted after it or it would become 60 too. Cash 60 plus
    // card 56 still makes the ticket's 116.
    for (const char* sql : {
             "INSERT INTO TIPO_PAGOS (ID_TIPO_PAGO,DESC_TIPO_PAGO,ORDERBY,B_STATUS) VALUES (2,'TARJETA',2,1)",
             "INSERT INTO PAGOS (CIA,TIPO_DOC,SERIE,FOLIO,FAC_ALM,TIPO_PAGO,FECHA,IMPORTE,TIPO_MOV,TD_REL,FOLIO_PAGO,"
             "SERIE_FOLIO_PAGOS,REFERENCIA) VALUES (1,2,'0',3001,'01',3,CURRENT_TIMESTAMP,0,2,3,4,'NC',"
             "'NOTA DE CREDITO')",
             "UPDATE PAGOS SET IMPORTE=60 WHERE FOLIO=3003 AND TIPO_MOV=2",
             "INSERT INTO PAGOS (CIA,TIPO_DOC,SERIE,FOLIO,FAC_ALM,TIPO_PAGO,FECHA,IMPORTE,TIPO_MOV) "
             "VALUES (1,2,'0',3003,'01',2,CURRENT_TIMESTAMP,56,2)",
         })
        execCommitted(path, sql);
    TFMAIN main(*dmod);
    main.menuAction("TFTICKETSTOFAC")->trigger();
    ASSERT_EQ(main.openChildCount(), 1);
    auto* s = qobject_cast<TFTICKETSTOFAC*>(main.childWindows().first()->widget());
    ASSERT_NE(s, nullptr);
    const QString twoPayments = "Folio:3003 Pagos:\nForma de pago:EFECTIVO $60\nForma de pago:TARJETA $56\n\n\n";
    // The steps share one screen and run in order. The "3003" steps set no tab and depend on the
    // one chosen by "3001".
    const struct {
        const char* way;
        std::function<void()> give;
        QStringList warned;
    } steps[] = {
        {"pegados",
         [&] {
             s->pctickets->setCurrentIndex(2);
             s->RETICKETS->setPlainText("3001\n3003\n3003");
             s->sbfind->click();
         },
         {twoPayments}},
        {"rango",
         [&] {
             s->pctickets->setCurrentIndex(0);
             s->ED_TICKETFINDINI->setText("3001");
             s->ED_TICKETFINDFIN->setText("3003");
             s->sbfind->click();
         },
         {twoPayments}},
        {"3001",
         [&] {
             s->pctickets->setCurrentIndex(1);
             s->EdTICKET->setText("3001");
             s->BADDTICKET->click();
         },
         {}},
        {"3003",
         [&] {
             s->EdTICKET->setText("3003");
             s->BADDTICKET->click();
         },
         {twoPayments}},
        {"3003 otra vez",
         [&] {
             s->EdTICKET->setText("3003");
             s->BADDTICKET->click();
         },
         {twoPayments}},
    };
    for (const auto& step : steps) {
        // A new collector for each step, made before the step acts, so that a warning is counted
        // only for the step that raised it.
        PaymentWarnings warnings;
        step.give();
        EXPECT_EQ(warnings.shown.join('|'), step.warned.join('|')) << step.way;
    }
    // Giving 3003 again raised its warning again but added no row.
    EXPECT_EQ(s->tickets->rowCount(), 2);
    main.childWindows().first()->close();
}
