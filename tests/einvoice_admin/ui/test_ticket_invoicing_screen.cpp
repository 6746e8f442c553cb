/*
 * Drives the ticket invoicing form through its widgets on a fresh database copy, and checks both
 * what the form shows and the rows it writes. SetUp seeds tickets, customers, series and counter,
 * puts the session into a TDMod and registers the forms; a test then opens the form from its
 * TFMAIN menu action, picks tickets by range or one by one, and clicks BBGEN. Message texts gather
 * in `messages`, while recorders take the place of the monitor, the invoice layout and the print
 * outlet. The first two recorders keep static lists, which have to be cleared before a test relies
 * on them.
 */
#include "core/base/TCON_DB.h"
#include "core/base/TUTILS_DB.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFMAIN.h"
#include "core/ui/TFormRegistry.h"
#include "core/ui/TGridModel.h"
#include "einvoice_admin/ui/TFFAC_ELEC_EXTRADATA.h"
#include "einvoice_admin/ui/TFFAC_TICKETS.h"
#include "PaymentWarnings.h"
#include <QHeaderView>
#include <QTableView>
#include <QTextEdit>
#include "core/records/TDATA_GEN.h"
#include "platform/report/ReportOutput.h"
#include "platform/ui/ReportPrinting.h"
#include "reports/print/ReportForm.h"
#include "sales/rules/SaleFollowUps.h"
#include "support/PrintTo.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include "support/TestUi.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The jobs are static because SetUp hands the instance itself to SaleFollowUps, which leaves the
// tests no pointer to ask.
class RecordingMonitor : public CfdiMonitor {
public:
    void run(TCON_DB&, const CfdiMonitorJob& job) override { jobs << job; }
    static inline QList<CfdiMonitorJob> jobs;
};

// The invoice layout of "REPORT": what it was filled with, and how it was shown.
class RecordingInvoice : public ReportForm {
public:
    RecordingInvoice() { addReport("FACTURA"); }
    void PRINT_RPT(TDATA_GEN& d) override
    {
        // Gives for instance "1 A-77 customer 5": document type, series, folio and customer of the
        // record being printed, the text the tests compare with.
        filled << QString("%1 %2-%3 customer %4").arg(d.TIPO_DOC).arg(d.SERIE).arg(d.FOL).arg(d.ID_CLI);
    }
    // Static because the registered factory makes a new object for each request, so the result has
    // to outlive it. Tests clear it just before they click.
    static inline QStringList filled;
};

// Counts instead of rendering, with separate counters so that a test can tell a preview from a
// print on paper.
class RecordingOutlet : public rpt::PrintOutlet {
public:
    void preview(rpt::Report&) override { ++previewed; }
    void print(rpt::Report&) override { ++printed; }
    int previewed = 0, printed = 0;
};

// Cash tickets T-2001 (116.00) and T-2002 (58.00) of warehouse "01", T-2003 (11.60) sold 40
// days ago, the general product, invoice series "A" at 76, customers 1 and 5.
class TicketInvoicingScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = TestDb::freshCopy("ticket_invoicing_screen");
        // Two days back lies within the 30-day limit seeded below, and the 40 days of ticket 2003
        // lie beyond it.
        const QDateTime recent = QDateTime::currentDateTime().addDays(-2);
        for (const auto& [folio, price, when] : {std::tuple{2001, 100.0, recent}, std::tuple{2002, 50.0, recent},
                                                 std::tuple{2003, 10.0, QDateTime::currentDateTime().addDays(-40)}}) {
            // Price 100 gives tax 16 and total 116. The same map feeds the three inserts of a
            // ticket.
            QVariantMap p{{"F", folio}, {"P", price}, {"I", price * 0.16}, {"T", price * 1.16}, {"D", when}};
            execCommitted(path,
                          "INSERT INTO VENTA (CIA,TIPO_DOC,SERIE,FOLIO,SUBTOTAL,IVA,TOTAL,FECHA,CLIENTE,STATUS,FAC_ALM,"
                          "FORMA_PAGO,FOLIO_SAL,ORIGEN) VALUES (1,2,'0',:F,:P,:I,:T,:D,1,0,'01',0,0,'N')",
                          p);
            // The receivable's SQL has no :P or :I, so both leave the map; it holds just the names
            // the next statement uses.
            p.remove("P");
            p.remove("I");
            execCommitted(path,
                          "INSERT INTO CARTERA (CIA,TIPO_DOC,SERIE,FOLIO,FAC_ALM,CLIENTE,HABILI,FECHA,IMPORTE,PAGADO,"
                          "STATUS) VALUES (1,2,'0',:F,'01',1,1,:D,:T,:T,0)",
                          p);
            // The detail row needs price and tax again but has no :D.
            p.remove("D");
            p.insert("P", price);
            p.insert("I", price * 0.16);
            execCommitted(path,
                          "INSERT INTO FAC_DET (CIA,TIPO_DOC,SERIE,FOLIO,CTRL,PRODUCTO,NOMBRE,CANTIDAD,PRECIO,IVA,"
                          "PORC_IVA,TOTALMIVA,FAC_ALM,B_IVA,B_IEPS) VALUES (1,2,'0',:F,1,'P1','PRODUCTO',1,:P,:I,16,"
                          ":T,'01','1','0')",
                          p);
        }
        for (const char* sql : {
                 "INSERT INTO FOLIOS_FAC_SERIES (ID_SERIE,NOM_SERIE) VALUES (1,'A')",
                 "INSERT INTO TIPO_PAGOS (ID_TIPO_PAGO,DESC_TIPO_PAGO,ID_TP_SAT,DESC_METODOPAGO_SAT,ORDERBY,B_STATUS) "
                 "VALUES (0,'EFECTIVO','01','Efectivo',1,1)",
                 "INSERT INTO CLIENTES (CIA,CLAVE,NOMBRE,RFC) VALUES (1,1,'PUBLICO EN GENERAL','XAXX010101000')",
                 "INSERT INTO CLIENTES (CIA,CLAVE,NOMBRE,RFC,USO_CFDI_DEFAULT,ID_REG_FISCAL) "
                 "VALUES (1,5,'ABARROTES CINCO','ABC010101AB1','G03','601')",
                 "INSERT INTO MATERIA (CIA,MATERIAL,CB,NOMBRE,FACTOR_CONV,UNIDAD,IVA,PORC_IVA,IEPS,PORC_IEPS,GRADOS,"
                 "STATUS) VALUES (1,'PGEN','PRODGENSINCOD','PRODUCTO GENERAL',1,1,'0',0,'0',0,0,1)",
                 "INSERT INTO PARAMS_SYSTEM (ID_PARAM,MODULO,VALOR) VALUES ('NUM_MAXIMO_DIAS_ALL','TFFAC_TICKETS','30')",
             })
            execCommitted(path, sql);
        {
            // The block ends this connection before any form is opened on the same file.
            TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
            // Adding 0 reads the counter, so the difference brings it to 76 whatever the copy
            // held: from 70 it would add 6. The next invoice is then 77.
            TUTILS_DB::GET_FOLIO_FAC(1, 76 - TUTILS_DB::GET_FOLIO_FAC(1, 0, conn), conn);
            // Without the commit, the form's own connection would not see the new counter.
            TCON_DB::COMMIT(&conn, true);
        }
        dmod = std::make_unique<TDMod>(TestDb::runDir());
        dmod->DBZUVA.databaseName = path;
        dmod->DBZUVA.params = {TestDb::USER_LINE, TestDb::PASSWORD_LINE};
        dmod->LOGIN = "ADMIN";
        dmod->ID_USER = 1;
        dmod->ALMACEN.valm = "01";
        dmod->PARAMS.insert("DB_SAT", TestDb::satCopy("ticket_invoicing_screen"));
        dmod->PARAMS.insert("CN", "CAJA1");
        dmod->PARAMS.insert("VERSION_CFDI", "4.0");
        // The key is the same text open() gives to menuAction(). The form gets its owner as an
        // argument, so Qt's parent ownership can delete it.
        TFormRegistry::registerForm("TFFAC_TICKETS", [](QWidget* owner) { return new TFFAC_TICKETS(owner); });
        TFormRegistry::registerForm("TFFAC_ELEC_EXTRADATA",
                                    [](QWidget* owner) { return new TFFAC_ELEC_EXTRADATA(owner); });
        // The list is static, so jobs recorded by an earlier test would still be in it.
        RecordingMonitor::jobs.clear();
        SaleFollowUps::setMonitor(std::make_unique<RecordingMonitor>());
    }
    // Undoes the process-wide settings. A test passes the address of a local RecordingOutlet,
    // which no longer exists here, so widget printing is installed again before another test can
    // print.
    void TearDown() override
    {
        SaleFollowUps::setMonitor(nullptr);
        rpt::installWidgetPrinting();
    }

    // Opens the form as a user would, by its menu action, and checks on the way that its controls
    // can be reached in a 1024x768 window. Returns null when there isn't exactly one child window
    // or its widget is of another class, so callers assert on the result before using it. The form
    // lives inside `main`, which must outlast the pointer.
    TFFAC_TICKETS* open(TFMAIN& main)
    {
        main.resize(1024, 768);
        main.show();
        main.menuAction("TFFAC_TICKETS")->trigger();
        if (main.openChildCount() != 1)
            return nullptr;
        QMdiSubWindow* window = main.childWindows().first();
        QStringList unreachable = unreachableControls(window);
        // Grid headers and corner buttons are parts of the table widgets, so they are taken out
        // before the list is compared with an empty one.
        unreachable.removeIf(
            [](const QString& c) { return c.startsWith("QHeaderView:") || c.startsWith("QTableCornerButton:"); });
        EXPECT_EQ(unreachable, QStringList());
        return qobject_cast<TFFAC_TICKETS*>(window->widget());
    }
    // Fills in the range on the first tab but does not press BCONTINUAR, so a test can also go
    // straight to BBGEN with a range that was never totalled.
    static void range(TFFAC_TICKETS& s, const QString& from, const QString& to)
    {
        s.pctickets->setCurrentIndex(0);
        s.Ed_ticket1->setText(from);
        s.Ed_ticket2->setText(to);
    }
    // A combo box emits activated() only for a user's choice, not for setCurrentIndex(), so the
    // form's handling of a new customer is called by hand. A name that isn't listed gives index -1
    // and clears the selection.
    static void customer(TFFAC_TICKETS& s, const QString& name)
    {
        s.CBCLI->setCurrentIndex(s.CBCLI->findText(name));
        s.VALIDATE_CHANGE_CUSTOMER();
    }
    // Reads committed data through the path, not through the form's connection, so rows the form
    // left uncommitted don't count.
    int count(const QString& sql) { return readCommitted(path, sql).toInt(); }

    QString path;
    std::unique_ptr<TDMod> dmod;
    QStringList messages;
    // Declared after `messages`, which it refers to: members are built in order of declaration and
    // destroyed in reverse, so the list exists for as long as the capture does.
    CapturedUi captured{messages};
};

}  // namespace

TEST_F(TicketInvoicingScreen, OpensFromItsMenuTotalsTheRangeAndSavesTheInvoice)
{
    execCommitted(path, "INSERT INTO PARAMS_SYSTEM (ID_PARAM,MODULO,VALOR) VALUES ('TIMBRAR_AFTER_SAVE','TFFAC_TICKETS',"
                        "'true')");
    TFMAIN main(*dmod);
    TFFAC_TICKETS* s = open(main);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->windowTitle(), "FACTURACIÓN DE TICKETS");
    // Counter 76 plus one. The form only announces this folio here; it is taken when the invoice
    // is saved.
    EXPECT_EQ(s->LFOL->text(), "77");
    EXPECT_EQ(s->ED_IDTP->text(), "01");
    EXPECT_EQ(s->NUM_MAX_DIAS_X_FAC, 30);
    // Saving stays disabled until a selection has been totalled; the click on BCONTINUAR below
    // enables it.
    EXPECT_FALSE(s->BBGEN->isEnabled());

    // The search lists 2003 as well: the day limit acts when the range is totalled, not on this
    // list.
    s->ED_TICKETFINDINI->setText("2001");
    s->ED_TICKETFINDFIN->setText("2003");
    s->BBUSCAR->click();
    EXPECT_EQ(s->tickets->rowCount(), 3);
    // Emitting the header's signal stands for a mouse click on the column. Sorted by amount, 11.60
    // comes before 58.00 and 116.00, so 2003 moves to the first row.
    s->DBGrid1->horizontalHeader()->sectionClicked(6);  // "IMPORTE"
    EXPECT_EQ(s->orderby, "IMPORTE");
    EXPECT_EQ(s->tickets->value(0, "FOLIO"), "2003");

    // The range's ticket over the day limit is left out and named; a ticket paid with two payment
    // rows is pointed out and stays in.
    execCommitted(path, "INSERT INTO PAGOS (CIA,TIPO_DOC,SERIE,FOLIO,FAC_ALM,TIPO_PAGO,FECHA,IMPORTE,TIPO_MOV) "
                        "SELECT 1,2,'0',2001,'01',0,CURRENT_TIMESTAMP,58,2 FROM RDB$DATABASE UNION ALL "
                        "SELECT 1,2,'0',2001,'01',0,CURRENT_TIMESTAMP,58,2 FROM RDB$DATABASE");
    QString warned;
    // Has to be armed before the click, because a modal dialog holds the click until it is closed.
    onNextModal<TFPagosDiferentes>([&warned](TFPagosDiferentes* d) { warned = d->REText->toPlainText(); });
    range(*s, "2001", "2003");
    s->BCONTINUAR->click();
    EXPECT_TRUE(warned.startsWith("Folio:2001 Pagos:")) << warned.toStdString();
    // 116.00 + 58.00; the 11.60 of ticket 2003 is left out.
    EXPECT_EQ(s->LIMPORTE->text(), "174.00");
    EXPECT_EQ(messages, QStringList{"TICKETS NO INCLUIDOS POR LIMITE DE DIAS: 2003"});
    EXPECT_TRUE(s->BBGEN->isEnabled());

    customer(*s, "ABARROTES CINCO");
    EXPECT_EQ(s->EDID_USOCFDI->text(), "G03");
    messages.clear();
    s->BBGEN->click();
    // The day limit is reported a second time, between the question and the closing message, so
    // the save goes through the range again and doesn't rely on the earlier total.
    EXPECT_EQ(messages, (QStringList{"¿Estas seguro de guardar la factura con estos datos?",
                                     "TICKETS NO INCLUIDOS POR LIMITE DE DIAS: 2003", "Proceso terminado "}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=1 AND SERIE='A' AND FOLIO=77 AND CLIENTE=5"), 1);
    // The box keeps the folio just used, not 78, while the amount goes back to zero and printing
    // becomes available.
    EXPECT_EQ(s->LFOL->text(), "77");
    EXPECT_EQ(s->LIMPORTE->text(), "0.00");
    EXPECT_TRUE(s->BBPRINT->isEnabled());
    // Asserted, not just expected, because the next lines index the list.
    ASSERT_EQ(RecordingMonitor::jobs.size(), 1);
    EXPECT_EQ(RecordingMonitor::jobs[0].folio, 77);
    EXPECT_EQ(RecordingMonitor::jobs[0].serie, "A");

    // The preview goes through the company's layout of "REPORT", on screen, for the saved
    // invoice's customer even when the box shows another one by then.
    dmod->PARAMS.insert("REPORT", "TREVO");
    // With REPORT at "TREVO" the preview asks for the class of this name, so registering the
    // recorder under it captures the record being printed.
    ReportClasses::registerClass("TQRFAC_YUX2", [] { return std::make_unique<RecordingInvoice>(); });
    RecordingOutlet outlet;
    rpt::setPrintOutlet(&outlet);
    RecordingInvoice::filled.clear();
    customer(*s, "PUBLICO EN GENERAL");
    s->BBPRINT->click();
    EXPECT_EQ(RecordingInvoice::filled, QStringList{"1 A-77 customer 5"}) << messages.join('|').toStdString();
    EXPECT_EQ(outlet.previewed, 1);
    EXPECT_EQ(outlet.printed, 0);
    main.childWindows().first()->close();
}

// Once an invoice is saved the folio box shows the folio it took; choosing the tickets of the next
// one shows again the folio that one will take (while the counter moves on elsewhere too), and the
// preview still shows the invoice saved.
TEST_F(TicketInvoicingScreen, ChoosingTheNextInvoicesTicketsShowsTheFolioItWillTake)
{
    TFMAIN main(*dmod);
    TFFAC_TICKETS* s = open(main);
    ASSERT_NE(s, nullptr);
    // Chosen before the save so that the invoice belongs to customer 5, which the preview further
    // down must still show.
    customer(*s, "ABARROTES CINCO");
    // The second tab adds tickets one at a time, each by its folio.
    s->pctickets->setCurrentIndex(1);
    s->EdTICKET->setText("2001");
    s->BADDTICKET->click();
    EXPECT_EQ(s->LFOL->text(), "77");
    s->BBGEN->click();
    ASSERT_EQ(count("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=1 AND SERIE='A' AND FOLIO=77"), 1)
        << messages.join('|').toStdString();
    EXPECT_EQ(s->LFOL->text(), "77");

    s->EdTICKET->setText("2002");
    s->BADDTICKET->click();
    // 77 was used by the save, so adding a ticket for the next invoice changes the box to 78.
    EXPECT_EQ(s->LFOL->text(), "78");
    {
        TCON_DB other(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);  // another workstation's invoice
        // Takes 78 on a separate connection; once committed, the next free folio is 79.
        TUTILS_DB::GET_FOLIO_FAC(1, 1, other);
        TCON_DB::COMMIT(&other, true);
    }
    s->pctickets->setCurrentIndex(0);
    range(*s, "2002", "2002");
    s->BCONTINUAR->click();
    // The counter is read again when the range is totalled. A folio remembered from the previous
    // step would still say 78.
    EXPECT_EQ(s->LFOL->text(), "79");

    dmod->PARAMS.insert("REPORT", "TREVO");
    ReportClasses::registerClass("TQRFAC_YUX2", [] { return std::make_unique<RecordingInvoice>(); });
    RecordingOutlet outlet;
    rpt::setPrintOutlet(&outlet);
    RecordingInvoice::filled.clear();
    s->BBPRINT->click();
    // The preview follows the last invoice saved, 77, although the box already announces 79.
    EXPECT_EQ(RecordingInvoice::filled, QStringList{"1 A-77 customer 5"}) << messages.join('|').toStdString();

    s->BBGEN->click();
    // The folio announced is the one written: 79, with 78 left to the other connection.
    EXPECT_EQ(count("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=1 AND SERIE='A' AND FOLIO=79"), 1)
        << messages.join('|').toStdString();
    EXPECT_EQ(s->LFOL->text(), "79");
    main.childWindows().first()->close();
}

// A long customer name reads from its first letter, chosen from the list or set by "GLOBAL", and
// the list is wide enough for every name.
TEST_F(TicketInvoicingScreen, TheCustomerBoxShowsLongNamesFromTheirStart)
{
    // A customer with an alias is listed as name, dash and alias, so the texts looked up below
    // carry both parts. The rows are written before the form opens and fills its list.
    execCommitted(path, "UPDATE CLIENTES SET ALIAS_CLIENTE='MOSTRADOR' WHERE CLAVE=1");
    execCommitted(path, "INSERT INTO CLIENTES (CIA,CLAVE,NOMBRE,ALIAS_CLIENTE,RFC) VALUES (1,7,'LACTEOS Y ABARROTES "
                        "DEL NORTE SA DE CV','CONORTE','LAN010101AB1')");
    TFMAIN main(*dmod);
    TFFAC_TICKETS* s = open(main);
    ASSERT_NE(s, nullptr);
    const int chosen = s->CBCLI->findText("LACTEOS Y ABARROTES DEL NORTE SA DE CV - CONORTE");
    ASSERT_GE(chosen, 0);
    s->CBCLI->setCurrentIndex(chosen);
    // setCurrentIndex() doesn't emit this signal, so it is sent by hand to run what a user's
    // choice would run.
    emit s->CBCLI->activated(chosen);
    // A line edit scrolls to keep its cursor visible, so position 0 means the first letter is in
    // view.
    EXPECT_EQ(s->CBCLI->lineEdit()->cursorPosition(), 0);

    s->CHBGLOBAL->setChecked(true);
    EXPECT_EQ(s->CBCLI->currentText(), "PUBLICO EN GENERAL - MOSTRADOR");
    EXPECT_EQ(s->CBCLI->lineEdit()->cursorPosition(), 0);

    QAbstractItemView* list = s->CBCLI->view();
    // The list has to be shown before it is measured, as its width is settled when it pops up.
    s->CBCLI->showPopup();
    EXPECT_GE(list->viewport()->width(), list->sizeHintForColumn(0));
    s->CBCLI->hidePopup();
    main.childWindows().first()->close();
}

// Goes through three refusals in one form, then a save that breaks halfway. The messages are
// compared as one list, so their order is that of the clicks, and the absence of the confirmation
// question shows that each refusal comes before it.
TEST_F(TicketInvoicingScreen, RefusalsStopBeforeAnythingIsWrittenAndAFailedSaveSaysSo)
{
    TFMAIN main(*dmod);
    TFFAC_TICKETS* s = open(main);
    ASSERT_NE(s, nullptr);
    customer(*s, "ABARROTES CINCO");
    s->pctickets->setCurrentIndex(1);
    // Enabled by hand, since nothing has been totalled, to reach the checks made by the save
    // itself.
    s->BBGEN->setEnabled(true);
    s->BBGEN->click();
    // "a" is no folio number, which leads to the second message.
    range(*s, "a", "5");
    s->BBGEN->click();
    s->pctickets->setCurrentIndex(1);
    // Sold 40 days ago against a limit of 30, so the ticket is refused and the list stays empty.
    s->EdTICKET->setText("2003");
    s->BADDTICKET->click();
    EXPECT_EQ(messages, (QStringList{"Error NO EXISTEN TICKETS A FACTURAR ...",
                                     "Error EN DATOS DE RANGO DE LOS TICKETS VERIFICAR ...",
                                     "EXCEDES EL NUMERO DE DÍAS PERMITIDOS PARA FACTURAR :30"}));
    EXPECT_EQ(s->LBtickets->count(), 0);

    // Dividing by zero raises an error on the second detail row of an invoice, after the first row
    // has been let through. The save therefore fails with work already done, and the counts below
    // show that it was rolled back.
    execCommitted(path, "CREATE TRIGGER COPIA_FALLA FOR FAC_DET BEFORE INSERT AS BEGIN "
                        "IF (NEW.TIPO_DOC = 1 AND NEW.CTRL = 2) THEN NEW.FOLIO = 1 / 0; END");
    messages.clear();
    range(*s, "2001", "2002");
    s->BBGEN->click();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[1].startsWith("Se ha generado un error los datos no han sido guardados. "))
        << messages[1].toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=1"), 0);
    // The tickets were seeded with HABILI 1; a 0 here would mean that part of the failed save had
    // stayed.
    EXPECT_EQ(count("SELECT COUNT(*) FROM CARTERA WHERE TIPO_DOC=2 AND HABILI=0"), 0);
    EXPECT_EQ(s->LFOL->text(), "77");  // the folio taken stays taken
    main.childWindows().first()->close();
}

// With no series listed the invoice has no series to be numbered by: it is refused, never
// numbered by counter "F" with an empty series.
TEST_F(TicketInvoicingScreen, AnInvoiceWithoutASeriesIsRefused)
{
    // Done before opening, so the series box has nothing to select and stays at -1.
    execCommitted(path, "DELETE FROM FOLIOS_FAC_SERIES");
    TFMAIN main(*dmod);
    TFFAC_TICKETS* s = open(main);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->CBSERIES->currentIndex(), -1);
    customer(*s, "ABARROTES CINCO");
    range(*s, "2001", "2002");
    // Forces the button on, so the refusal has to come from the save and not from a disabled
    // button.
    s->BBGEN->setEnabled(true);
    messages.clear();
    s->BBGEN->click();
    // A single message: the confirmation question is never reached.
    EXPECT_EQ(messages, QStringList{"No existe SERIE seleccionado"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=1"), 0);
    main.childWindows().first()->close();
}

// A cancelled credit note leaves its payment row on the ticket at 0: no payment. Adding a ticket
// shows the warning once, and a ticket added twice is listed once.
TEST_F(TicketInvoicingScreen, AddingATicketWarnsOnceOfItsPaymentsWithMoney)
{
    // Ticket 2001 gets 116 in cash and a row at 0, so one payment counts. Ticket 2002 gets 30 in
    // cash and 28 by card, its full 58, so two count and a warning is due.
    for (const char* sql : {
             "INSERT INTO TIPO_PAGOS (ID_TIPO_PAGO,DESC_TIPO_PAGO,ID_TP_SAT,ORDERBY,B_STATUS) "
             "VALUES (2,'TARJETA','04',2,1)",
             "INSERT INTO PAGOS (CIA,TIPO_DOC,SERIE,FOLIO,FAC_ALM,TIPO_PAGO,FECHA,IMPORTE,TIPO_MOV) "
             "VALUES (1,2,'0',2001,'01',0,'2026-01-05 10:00:00',116,2)",
             "INSERT INTO PAGOS (CIA,TIPO_DOC,SERIE,FOLIO,FAC_ALM,TIPO_PAGO,FECHA,IMPORTE,TIPO_MOV,TD_REL,FOLIO_PAGO,"
             "SERIE_FOLIO_PAGOS,REFERENCIA) VALUES (1,2,'0',2001,'01',3,'2026-01-05 11:00:00',0,2,3,4,'NC',"
             "'NOTA DE CREDITO')",
             "INSERT INTO PAGOS (CIA,TIPO_DOC,SERIE,FOLIO,FAC_ALM,TIPO_PAGO,FECHA,IMPORTE,TIPO_MOV) "
             "VALUES (1,2,'0',2002,'01',0,'2026-01-05 10:00:00',30,2)",
             "INSERT INTO PAGOS (CIA,TIPO_DOC,SERIE,FOLIO,FAC_ALM,TIPO_PAGO,FECHA,IMPORTE,TIPO_MOV) "
             "VALUES (1,2,'0',2002,'01',2,'2026-01-05 10:01:00',28,2)",
         })
        execCommitted(path, sql);
    TFMAIN main(*dmod);
    TFFAC_TICKETS* s = open(main);
    ASSERT_NE(s, nullptr);
    s->pctickets->setCurrentIndex(1);
    // The exact text for one ticket: a line for each payment, amounts without decimals, then the
    // blank lines that end the entry.
    const QString twoPayments = "Folio:2002 Pagos:\nForma de pago:EFECTIVO $30\nForma de pago:TARJETA $28\n\n\n";
    const struct {
        QString folio;
        QStringList warned;
    } adds[] = {{"2001", {}}, {"2002", {twoPayments}}, {"2002", {twoPayments}}};
    // The third pass adds 2002 again: the warning is shown once more, though the ticket is not
    // listed twice.
    for (const auto& add : adds) {
        // Created anew for each pass and before the click, so `shown` holds only the warnings of
        // this one ticket.
        PaymentWarnings warnings;
        s->EdTICKET->setText(add.folio);
        s->BADDTICKET->click();
        EXPECT_EQ(warnings.shown.join('|'), add.warned.join('|')) << add.folio.toStdString();
    }
    // 116.00 + 58.00. Had the repeated 2002 been counted, it would read 232.00.
    EXPECT_EQ(s->LIMPORTE->text(), "174.00");
    main.childWindows().first()->close();
}
