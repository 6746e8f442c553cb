#include "SaleUiFixture.h"
#include "core/base/IdleConnections.h"
#include "core/base/TUTILS_DB.h"
#include "core/records/TDATA_GEN.h"
#include "inventory/rules/TINV_PEPS.h"
#include "platform/base/AppError.h"
#include "platform/db/DbError.h"
#include "platform/report/ReportOutput.h"
#include "platform/ui/ReportPrinting.h"
#include "reports/print/ReportForm.h"
#include "sales/SaleHeaderData.h"
#include "sales/rules/DirectSaleSave.h"
#include "sales/rules/SaleExitFolio.h"
#include "sales/rules/SaleFollowUps.h"
#include "sales/ui/TFCAMBIO.h"
#include "sales/ui/TFCOBROVENTA.h"
#include "sales/ui/TFVENTADIRECTA.h"
#include "sales/ui/TFVENTA_EXTRADATA.h"
#include "support/TestServer.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace {

// What the doubles saw: printouts filled, printed and previewed, monitor jobs and web sends.
struct Seen {
    QStringList printouts;
    int printed = 0;
    int previewed = 0;
    QList<CfdiMonitorJob> jobs;
    QList<WebSaleKey> sends;
    QString sendFailure;  // a send raises this when set
};

Seen& seen()
{
    static Seen s;
    return s;
}

class RecordingTicket : public ReportForm {
public:
    RecordingTicket() { addReport("TICKET"); }
    void PRINT_RPT(TDATA_GEN& d) override
    {
        seen().printouts << QString("%1 %2-%3 %4/%5").arg(d.TIPO_DOC).arg(d.SERIE).arg(d.FOL).arg(d.CAN_REC, d.CAN_CAM);
    }
};

class RecordingPrinter : public rpt::PrintOutlet {
public:
    void preview(rpt::Report&) override { ++seen().previewed; }
    void print(rpt::Report&) override { ++seen().printed; }
};

class RecordingMonitor : public CfdiMonitor {
public:
    void run(TCON_DB&, const CfdiMonitorJob& job) override { seen().jobs << job; }
};

class RecordingUploader : public SaleWebSend {
public:
    QStringList send(TCON_DB&, const WebSaleKey& sale) override
    {
        seen().sends << sale;
        if (!seen().sendFailure.isEmpty())
            throw AppError(seen().sendFailure);
        return {"0", "ENVIADA", "LOG"};
    }
};

// A direct sale on a company with three products, the ticket counter at 41 and the exit-folio
// counter at 900; tickets print through the recording layout of key "TREVO".
class DirectSaleSaveTest : public SaleUiFixture {
protected:
    void SetUp() override
    {
        SaleUiFixture::SetUp();
        seen() = Seen();
        dmod->PARAMS.insert("DB_SAT", TestDb::satCopy("direct_save"));
        dmod->PARAMS.insert("TIPO_VENTA_PRECIOS", "2");
        dmod->PARAMS.insert("IVA", "16");
        dmod->PARAMS.insert("COMISION", "0");
        dmod->PARAMS.insert("EJEC_INV_PEPS_EN_VENTAS", "1");
        dmod->PARAMS.insert("COBRO_EFECTIVO", "1");
        dmod->PARAMS.insert("REPORT", "TREVO");
        dmod->PARAMS.insert("IMP_TICKET", "1");
        insertSaleHeaderData(path);
        exec("INSERT INTO UNIDAD (CVE_UNIDAD, DESCRIPCION) VALUES (1, 'PIEZA')");
        exec("INSERT INTO TIPO_PAGOS (ID_TIPO_PAGO, DESC_TIPO_PAGO, ID_TP_SAT, DESC_METODOPAGO_SAT, ORDERBY) "
             "VALUES (4, 'TARJETA', '04', 'Tarjeta', 4)");
        product("REF", "750001", "REFRESCO", 116);
        product("JUG", "750003", "JUGO", 116);
        product("GAL", "750002", "GALLETAS", 58);
        TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        TUTILS_DB::GET_FOLIO_SALIDA(900 - TUTILS_DB::GET_FOLIO_SALIDA(0, conn), conn);
        TUTILS_DB::GET_FOLIO("T", 41 - TUTILS_DB::GET_FOLIO("T", 0, conn), conn);
        TCON_DB::COMMIT(&conn, true);
        ReportClasses::registerClass("TQRTICKET_VTA", [] { return std::make_unique<RecordingTicket>(); });
        rpt::setPrintOutlet(&printer);
        SaleFollowUps::setMonitor(std::make_unique<RecordingMonitor>());
        SaleFollowUps::setWebSend(std::make_unique<RecordingUploader>());
    }
    void TearDown() override
    {
        dmod->CONN_BUSQ = nullptr;
        rpt::installWidgetPrinting();
        SaleFollowUps::setMonitor(nullptr);
        SaleFollowUps::setWebSend(nullptr);
        TINV_PEPS::beforePendingCommit = nullptr;
    }

    void exec(const QString& sql, const QVariantMap& params = {}) { execCommitted(path, sql, params); }
    QVariant read(const QString& sql, const QVariantMap& params = {}) { return readCommitted(path, sql, params); }
    int count(const QString& sql, const QVariantMap& params = {}) { return read(sql, params).toInt(); }
    void param(const QString& key, const QString& module, const QString& value = "1")
    {
        exec("INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES (:K, :M, :V)",
             {{"K", key}, {"M", module}, {"V", value}});
    }
    void product(const QString& key, const QString& cb, const QString& name, double price)
    {
        exec("INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD, P_V_MOST, P_V_CRED, P_V_ESP, IVA, "
             "PORC_IVA, IEPS, PORC_IEPS, STATUS) VALUES (1, :K, :CB, :N, 1, 1, :P, :P, :P, '1', 16, '0', 0, 1)",
             {{"K", key}, {"CB", cb}, {"N", name}, {"P", price}});
    }
    std::unique_ptr<TFVENTADIRECTA> open()
    {
        auto screen = std::make_unique<TFVENTADIRECTA>();
        screen->setAttribute(Qt::WA_DeleteOnClose, false);
        screen->resize(1000, 700);
        return screen;
    }
    // A new sale of the three products (folio 901): 290.00.
    static void ticketOfThree(TFVENTADIRECTA& s)
    {
        QTest::keyClick(s.EDFOLSAL, Qt::Key_F6);
        for (const char* cb : {"750001", "750003", "750002"}) {
            QTest::keyClicks(s.ED_COD_BAR, cb);
            QTest::keyClick(s.ED_COD_BAR, Qt::Key_Return);
        }
    }
    // Answers the cash dialog the save opens: received and vouchers, or Escape; meanwhile runs
    // while the dialog is open.
    static void payCash(const QString& received, const QString& vouchers = QString(),
                        const std::function<void()>& meanwhile = {})
    {
        QTimer::singleShot(0, [=] {
            auto* dialog = qobject_cast<TFCAMBIO*>(QApplication::activeModalWidget());
            if (!dialog)
                return payCash(received, vouchers, meanwhile);
            if (meanwhile)
                meanwhile();
            if (received == "ESC")
                return QTest::keyClick(dialog, Qt::Key_Escape);
            dialog->EDRECIBO->setText(received);
            dialog->EDVALES->setText(vouchers);
            dialog->ACEPTAR();
        });
    }
    // Answers the payment-lines dialog: its whole debt (with the commission) in the type chosen.
    static void payLines()
    {
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<TFCOBROVENTA*>(QApplication::activeModalWidget());
            if (!dialog)
                return payLines();
            dialog->VALIDAR_COMISIONXCOBRO();
            dialog->EDIMPORTE->setText(QString::number(dialog->payments().debt(), 'f', 2));
            dialog->ACTION_ADD();
            dialog->ACTION_ACEPTAR();
        });
    }
    static void save(TFVENTADIRECTA& s) { QTest::keyClick(s.ED_COD_BAR, Qt::Key_F12); }
    double number(const QString& sql) { return read(sql).toDouble(); }
    int stored() { return count("SELECT COUNT(*) FROM VENTA"); }
    int errors(const QString& like)
    {
        return count("SELECT COUNT(*) FROM LOGS_ERRORS WHERE MODULO='VENTASD' AND ERROR_DESC LIKE :E", {{"E", like}});
    }

    RecordingPrinter printer;
};

}  // namespace

TEST_F(DirectSaleSaveTest, CashTicketIsStoredWholePrintedAndTheNextSaleStarts)
{
    dmod->PARAMS.insert("IMP_AUTO_TICKET_AL_SALVAR", "1");
    param("NUM_IMPRESIONES", "TFVENTADIRECTA", "0");
    auto s = open();
    showAndWait(*s);
    ticketOfThree(*s);
    ASSERT_EQ(s->LTOT->text(), "290.00") << messages.join("|").toStdString();
    payCash("500");
    save(*s);
    ASSERT_EQ(stored(), 1) << messages.join("|").toStdString();

    const QString header = "SELECT %1 FROM VENTA WHERE TIPO_DOC=2 AND SERIE='0' AND FOLIO=42";
    EXPECT_EQ(count(header.arg("COUNT(*)")), 1);
    EXPECT_DOUBLE_EQ(number(header.arg("TOTAL")), 290);
    EXPECT_DOUBLE_EQ(number(header.arg("RECIBO")), 500);
    EXPECT_DOUBLE_EQ(number(header.arg("CAMBIO")), 210);
    EXPECT_EQ(count(header.arg("FOLIO_SAL")), 901);
    EXPECT_EQ(count("SELECT COUNT(*) FROM FAC_DET WHERE TIPO_DOC=2 AND FOLIO=42"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVALM WHERE STATUS=21 AND VALE='901'"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PAGOS WHERE FOLIO=42 AND TIPO_MOV=2 AND TIPO_PAGO=0 AND IMPORTE=290"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PAGOS WHERE FOLIO=42 AND TIPO_MOV=1 AND TIPO_PAGO=-3 AND IMPORTE=290"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CARTERA WHERE FOLIO=42 AND IMPORTE=290 AND PAGADO=290"), 1);
    EXPECT_EQ(count("SELECT STATUS FROM PREVENTA WHERE ID_PREVENTA=901"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM DET_INV_PEPS_SAL WHERE DOC_TIPO=2 AND DOC_FOLIO=42"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PEPS_PENDIENTE"), 0);

    // One printout (NUM_IMPRESIONES 0 prints once), of the stored ticket with what was received.
    EXPECT_EQ(seen().printouts, QStringList{"2 0-42 500.00/210.00"});
    EXPECT_EQ(seen().printed, 1);
    EXPECT_TRUE(seen().jobs.isEmpty());   // tickets are not CFDI
    EXPECT_TRUE(seen().sends.isEmpty());  // no "SAVE_VENTA_WS"

    // The screen is ready for the next sale.
    EXPECT_EQ(s->LFOLIO->text(), "42");
    EXPECT_FALSE(s->BBSAVE->isEnabled());
    EXPECT_TRUE(s->BBPRINT->isEnabled());
    EXPECT_TRUE(s->newFolioMode());
    EXPECT_EQ(s->selectedCustomer(), 1);
    EXPECT_TRUE(s->RB_CONTADO->isChecked());
    EXPECT_TRUE(s->RB_TICKET->isChecked());
    EXPECT_EQ(dmod->CAMBIO.DATA_PAGOS.size(), 0);

    // Three printouts with "NUM_IMPRESIONES" 3.
    exec("UPDATE PARAMS_SYSTEM SET VALOR='3' WHERE ID_PARAM='NUM_IMPRESIONES'");
    auto again = open();
    seen().printouts.clear();
    ticketOfThree(*again);
    payCash("300");
    save(*again);
    EXPECT_EQ(count("SELECT COUNT(*) FROM VENTA WHERE FOLIO=43"), 1);
    EXPECT_EQ(seen().printouts.size(), 3);
}

TEST_F(DirectSaleSaveTest, WhatIsCollectedIsTheTotalToTheCentInItsPaymentRows)
{
    // Cash and vouchers: the cash row is the cash part.
    {
        auto s = open();
        ticketOfThree(*s);
        payCash("200", "100");
        save(*s);
        ASSERT_EQ(stored(), 1) << messages.join("|").toStdString();
        EXPECT_DOUBLE_EQ(number("SELECT IMPORTE FROM PAGOS WHERE FOLIO=42 AND TIPO_MOV=2 AND TIPO_PAGO=0"), 190);
        EXPECT_DOUBLE_EQ(number("SELECT IMPORTE FROM PAGOS WHERE FOLIO=42 AND TIPO_MOV=2 AND TIPO_PAGO=9"), 100);
        EXPECT_DOUBLE_EQ(number("SELECT IMPORTE FROM PAGOS WHERE FOLIO=42 AND TIPO_MOV=1"), 290);
    }
    // Another payment type with "COBRO_EFECTIVO": no dialog, one row of that type for the whole.
    {
        auto s = open();
        ticketOfThree(*s);
        s->CBTIPO_PAGO->setCurrentIndex(s->CBTIPO_PAGO->findText("TARJETA"));
        save(*s);  // a dialog would wait here forever
        EXPECT_EQ(count("SELECT COUNT(*) FROM PAGOS WHERE FOLIO=43 AND TIPO_MOV=2"), 1);
        EXPECT_DOUBLE_EQ(number("SELECT IMPORTE FROM PAGOS WHERE FOLIO=43 AND TIPO_MOV=2 AND TIPO_PAGO=4"), 290);
    }
    // Price mode 1 shows one decimal, but 99.95 is collected.
    {
        dmod->PARAMS.insert("TIPO_VENTA_PRECIOS", "1");
        product("MED", "750099", "MEDIO", 99.95);
        auto s = open();
        QTest::keyClick(s->EDFOLSAL, Qt::Key_F6);
        QTest::keyClicks(s->ED_COD_BAR, "750099");
        QTest::keyClick(s->ED_COD_BAR, Qt::Key_Return);
        payCash("100");
        save(*s);
        EXPECT_DOUBLE_EQ(number("SELECT TOTAL FROM VENTA WHERE FOLIO=44"), 99.95) << messages.join("|").toStdString();
        EXPECT_DOUBLE_EQ(number("SELECT IMPORTE FROM PAGOS WHERE FOLIO=44 AND TIPO_MOV=2 AND TIPO_PAGO=0"), 99.95);
    }
}

TEST_F(DirectSaleSaveTest, RefusedSavesStoreNothingAndKeepTheSaleOpen)
{
    auto s = open();
    ticketOfThree(*s);

    // Escape in the cash dialog.
    payCash("ESC");
    save(*s);
    EXPECT_EQ(stored(), 0);
    EXPECT_TRUE(s->BBSAVE->isEnabled());
    EXPECT_EQ(count("SELECT COUNT(*) FROM SAL_PROD WHERE FOLIO=901"), 3);

    // A pre-sale of another customer: refused before the cash dialog opens.
    exec("UPDATE PREVENTA SET ID_CLIENTE=2 WHERE ID_PREVENTA=901");
    messages.clear();
    bool collected = false;
    QTimer::singleShot(0, [&collected] {
        if (auto* dialog = qobject_cast<TFCAMBIO*>(QApplication::activeModalWidget())) {
            collected = true;
            QTest::keyClick(dialog, Qt::Key_Escape);
        }
    });
    save(*s);
    EXPECT_FALSE(collected);
    EXPECT_EQ(stored(), 0);
    EXPECT_TRUE(messages.contains("Error No coincide el cliente original con el actual "))
        << messages.join("|").toStdString();
    EXPECT_EQ(errors("%|FOL SAL:901|"), 1);
    EXPECT_TRUE(s->BBSAVE->isEnabled());
    exec("UPDATE PREVENTA SET ID_CLIENTE=1 WHERE ID_PREVENTA=901");

    // A card commission without the commission product.
    dmod->PARAMS.insert("COBRO_EFECTIVO", "0");
    dmod->PARAMS.insert("ALLOW_ADD_PORC_COBRO_BY_TP", "1");
    dmod->PARAMS.insert("COMISION_COBRO_TP_4", "0.03");
    s->CBTIPO_PAGO->setCurrentIndex(s->CBTIPO_PAGO->findText("TARJETA"));
    messages.clear();
    payLines();
    save(*s);
    EXPECT_EQ(stored(), 0);
    EXPECT_TRUE(messages.contains("Error: NO EXISTE EL PRODUCTO COMISION (COMISION_TDCTDB)"))
        << messages.join("|").toStdString();
    EXPECT_TRUE(s->BBSAVE->isEnabled());
}

// Under CFDI 4.0 "P01" only holds the place of a use not chosen yet: an invoice with it is
// refused before anything is stored; a ticket does not carry the use and is saved.
TEST_F(DirectSaleSaveTest, AnInvoiceWhoseUseIsToBeDefinedIsRefusedBeforeAnythingIsStored)
{
    dmod->PARAMS.insert("VERSION", "4.0");
    auto s = open();
    ticketOfThree(*s);
    s->RB_FACTURA->setChecked(true);
    s->EDID_USOCFDI->setText("P01");
    messages.clear();
    save(*s);
    EXPECT_EQ(messages, QStringList{"Error: ELIJA EL USO DEL CFDI DEL CLIENTE"});
    EXPECT_EQ(stored(), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LOGS_ERRORS"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM SAL_PROD WHERE FOLIO=901"), 3);
    EXPECT_TRUE(s->BBSAVE->isEnabled());

    // The general public takes S01 only: the invoice goes to a customer whose regime takes G03.
    s->CBCLI->setCurrentIndex(s->CBCLI->findText("COMERCIALIZADORA", Qt::MatchStartsWith));
    s->CBCLIExit();
    s->EDID_USOCFDI->setText("G03");
    payCash("300");
    save(*s);
    EXPECT_EQ(count("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=1 AND USOCFDI='G03'"), 1)
        << messages.join("|").toStdString();

    auto ticket = open();
    ticketOfThree(*ticket);
    ticket->EDID_USOCFDI->setText("P01");
    payCash("300");
    save(*ticket);
    EXPECT_EQ(count("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=2"), 1) << messages.join("|").toStdString();
}

// The card commission belongs to the save whose payment dialog charged it: a save tried again
// after one that did not store charges it once, on the sale without the earlier commission.
TEST_F(DirectSaleSaveTest, ACardCommissionIsChargedOnceWhenTheSaveIsTriedAgain)
{
    product("COM", "COMISION_TDCTDB", "COMISION TARJETA", 0);
    dmod->PARAMS.insert("COBRO_EFECTIVO", "0");
    dmod->PARAMS.insert("ALLOW_ADD_PORC_COBRO_BY_TP", "1");
    dmod->PARAMS.insert("COMISION_COBRO_TP_4", "0.03");
    auto s = open();
    ticketOfThree(*s);
    s->CBTIPO_PAGO->setCurrentIndex(s->CBTIPO_PAGO->findText("TARJETA"));

    exec("UPDATE PREVENTA SET ID_CLIENTE=2 WHERE ID_PREVENTA=901");
    payLines();
    save(*s);
    ASSERT_EQ(stored(), 0);
    exec("UPDATE PREVENTA SET ID_CLIENTE=1 WHERE ID_PREVENTA=901");
    messages.clear();
    payLines();
    save(*s);
    ASSERT_EQ(stored(), 1) << messages.join("|").toStdString();

    // 3% of 290.00 is 8.70.
    EXPECT_EQ(count("SELECT COUNT(*) FROM FAC_DET WHERE FOLIO=42 AND PRODUCTO='COM'"), 1);
    EXPECT_DOUBLE_EQ(number("SELECT TOTAL FROM VENTA WHERE FOLIO=42"), 298.7);
    EXPECT_DOUBLE_EQ(number("SELECT IMPORTE FROM PAGOS WHERE FOLIO=42 AND TIPO_MOV=2 AND TIPO_PAGO=4"), 298.7);
}

// What a save that did not store collected is not the next attempt's: a card sale saved after a
// cash save refused once the cash was taken (another workstation gave the exit folio's pre-sale to
// another customer meanwhile) shows and stores nothing received and no change.
TEST_F(DirectSaleSaveTest, ASaveThatDidNotStoreLeavesNoCashReceivedToTheNextAttempt)
{
    auto s = open();
    ticketOfThree(*s);
    payCash("500", {}, [this] { exec("UPDATE PREVENTA SET ID_CLIENTE=2 WHERE ID_PREVENTA=901"); });
    save(*s);
    ASSERT_EQ(stored(), 0) << messages.join("|").toStdString();

    exec("UPDATE PREVENTA SET ID_CLIENTE=1 WHERE ID_PREVENTA=901");
    s->CBTIPO_PAGO->setCurrentIndex(s->CBTIPO_PAGO->findText("TARJETA"));
    messages.clear();
    save(*s);  // "COBRO_EFECTIVO" with a card: no dialog
    ASSERT_EQ(stored(), 1) << messages.join("|").toStdString();
    EXPECT_DOUBLE_EQ(number("SELECT RECIBO FROM VENTA WHERE FOLIO=42"), 0);
    EXPECT_DOUBLE_EQ(number("SELECT CAMBIO FROM VENTA WHERE FOLIO=42"), 0);
    EXPECT_DOUBLE_EQ(number("SELECT IMPORTE FROM PAGOS WHERE FOLIO=42 AND TIPO_MOV=2 AND TIPO_PAGO=4"), 290);
}

TEST_F(DirectSaleSaveTest, ACreditSalePastTheLimitIsRefusedAndLogged)
{
    exec("UPDATE CLIENTES SET LIM_IMPORTE_CREDITO=1000 WHERE CLAVE=2");
    exec("INSERT INTO CARTERA (CIA, TIPO_DOC, SERIE, FOLIO, CLIENTE, IMPORTE, PAGADO, TIPO_PAGO, STATUS) "
         "VALUES (1, 2, 'A', 900, 2, 800, 0, 1, 0)");
    exec("INSERT INTO TIPO_PAGOS (ID_TIPO_PAGO, DESC_TIPO_PAGO, ID_TP_SAT, DESC_METODOPAGO_SAT, ORDERBY) "
         "VALUES (99, 'POR DEFINIR', '99', 'Por definir', 9)");
    product("TRES", "750300", "TRESCIENTOS", 300);
    auto s = open();
    QTest::keyClick(s->EDFOLSAL, Qt::Key_F6);
    s->CBCLI->setCurrentIndex(s->CBCLI->findText("COMERCIALIZADORA", Qt::MatchStartsWith));
    s->CBCLIExit();
    s->RB_CREDITO->setChecked(true);
    QTest::keyClicks(s->ED_COD_BAR, "750300");
    QTest::keyClick(s->ED_COD_BAR, Qt::Key_Return);
    ASSERT_EQ(s->LTOT->text(), "300.00");
    messages.clear();
    save(*s);
    EXPECT_EQ(stored(), 0);
    EXPECT_EQ(messages, QStringList{"Error: NO SE PUEDE REALIZAR VENTA POR EL LIMITE DE CREDITO:1000"});
    EXPECT_EQ(errors("Error: NO SE PUEDE REALIZAR VENTA POR EL LIMITE DE CREDITO:1000|FOL SAL:901|"), 1);
    EXPECT_TRUE(s->BBSAVE->isEnabled());
}

TEST_F(DirectSaleSaveTest, AfterTheStoreTheMonitorAndTheWebSendRunAndTheirFailuresLeaveTheSaleStored)
{
    param("TIMBRAR", "FAC_ELEC_PROC", "1");
    param("CAJA1", "SAVE_VENTA_WS", "CLAVE-CIFRADA");
    param("CAJA1", "PV_WSVR", "3");
    dmod->PARAMS.insert("IMP_AUTO_TICKET_AL_SALVAR", "1");

    // An invoice: sent once with its saved keys, then handed to the monitor.
    auto s = open();
    ticketOfThree(*s);
    s->RB_FACTURA->setChecked(true);
    s->EDID_USOCFDI->setText("S01");
    payCash("300");
    save(*s);
    ASSERT_EQ(count("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=1 AND SERIE='A'"), 1)
        << messages.join("|").toStdString();
    const int folio = count("SELECT FOLIO FROM VENTA WHERE TIPO_DOC=1");
    ASSERT_EQ(seen().sends.size(), 1);
    EXPECT_EQ(seen().sends[0].folio, folio);
    EXPECT_EQ(seen().sends[0].serie, "A");
    EXPECT_EQ(seen().sends[0].tipoDoc, 1);
    EXPECT_EQ(s->LMSG->text(), "0\nENVIADA\nLOG");
    ASSERT_EQ(seen().jobs.size(), 1);
    const CfdiMonitorJob& job = seen().jobs[0];
    EXPECT_EQ(QList<int>({job.cia, job.tipoDoc, job.folio, job.cliente, job.folSal}),
              QList<int>({1, 1, folio, 1, 901}));
    EXPECT_EQ(job.serie, "A");
    EXPECT_TRUE(job.switches.contains(qMakePair(QString("TIMBRAR"), QString("1"))));
    EXPECT_TRUE(seen().printouts.isEmpty());  // invoices print through the monitor

    // A send that fails: told and logged; the monitor and the printout (an invoice previewed)
    // still run.
    seen().sendFailure = "SIN RED";
    param("PREVISUALIZAR_VENTA_ALL", "TFVENTASGRAL");
    ReportClasses::registerClass("TQRFAC_YUX2", [] { return std::make_unique<RecordingTicket>(); });
    auto failing = open();
    ticketOfThree(*failing);
    failing->RB_FACTURA->setChecked(true);
    failing->EDID_USOCFDI->setText("S01");
    payCash("300");
    save(*failing);
    EXPECT_EQ(count("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=1"), 2);
    EXPECT_EQ(failing->LMSG->text(), "NO SE INSERTÓ VENTA WEB SIN RED");
    EXPECT_EQ(errors("NO SE INSERTÓ VENTA WEB SIN RED%"), 1);
    EXPECT_EQ(seen().jobs.size(), 2);
    EXPECT_EQ(seen().printouts, QStringList{QString("1 A-%1 300.00/10.00").arg(folio + 1)});
    EXPECT_EQ(seen().previewed, 1);
    exec("DELETE FROM PARAMS_SYSTEM WHERE ID_PARAM='PREVISUALIZAR_VENTA_ALL'");

    // Without a monitor plugged in the invoice is stored and the screen says so.
    SaleFollowUps::setMonitor(nullptr);
    exec("DELETE FROM PARAMS_SYSTEM WHERE MODULO='SAVE_VENTA_WS'");
    seen().sends.clear();
    auto invoice = open();
    ticketOfThree(*invoice);
    invoice->RB_FACTURA->setChecked(true);
    invoice->EDID_USOCFDI->setText("S01");
    payCash("300");
    messages.clear();
    save(*invoice);
    EXPECT_EQ(count("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=1"), 3);
    EXPECT_TRUE(messages.contains(SaleFollowUps::kMonitorNotConfigured)) << messages.join("|").toStdString();
    EXPECT_TRUE(seen().sends.isEmpty());  // an empty "SAVE_VENTA_WS" sends nothing
}

TEST_F(DirectSaleSaveTest, AFailureBeforeTheCommitLeavesNothingAndOneAfterItLeavesTheWholeTicket)
{
    const QString stock = "SELECT SUM(FINAL) FROM EXISTENCIA WHERE ALMACEN='ALM1'";
    const double before = number(stock);
    // The record of the layer work is the save's last statement before its commit.
    exec("CREATE TRIGGER FALLA_ANTES_DEL_COMMIT FOR PEPS_PENDIENTE ACTIVE BEFORE INSERT AS "
         "BEGIN NEW.DOC_FOLIO = 1 / 0; END");
    auto s = open();
    ticketOfThree(*s);
    payCash("500");
    messages.clear();
    save(*s);
    for (const char* table : {"VENTA", "FAC_DET", "PAGOS", "CARTERA"})
        EXPECT_EQ(count(QString("SELECT COUNT(*) FROM %1").arg(table)), 0) << table;
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVALM WHERE VALE='901'"), 0);
    EXPECT_DOUBLE_EQ(number(stock), before);
    EXPECT_EQ(count("SELECT STATUS FROM PREVENTA WHERE ID_PREVENTA=901"), 0);
    EXPECT_TRUE(s->BBSAVE->isEnabled());
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_FALSE(messages.first().contains("C_TFVENTADIRECTA.SAVE")) << messages.join("|").toStdString();
    EXPECT_EQ(errors("%|FOLIO:42|FOL SAL:901|"), 1);
    exec("DROP TRIGGER FALLA_ANTES_DEL_COMMIT");

    // The layers fail after the commit: the ticket stays whole and the warning is shown.
    TINV_PEPS::beforePendingCommit = [] { throw AppError("CAPA FORZADA"); };
    messages.clear();
    payCash("500");
    save(*s);
    EXPECT_EQ(count("SELECT COUNT(*) FROM VENTA WHERE FOLIO=43"), 1) << messages.join("|").toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM FAC_DET WHERE FOLIO=43"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVALM WHERE VALE='901'"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CARTERA WHERE FOLIO=43"), 1);
    EXPECT_EQ(count("SELECT STATUS FROM PREVENTA WHERE ID_PREVENTA=901"), 1);
    EXPECT_TRUE(messages.contains("EN EL INV PEPS EXISTIO UN PROBLEMA: CAPA FORZADA. EL DOCUMENTO SERIE 0 FOLIO 43 "
                                  "QUEDO GUARDADO; SUS COSTOS SE APLICARAN DESPUES"))
        << messages.join("|").toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM LOGS_ERRORS WHERE ERROR_DESC LIKE '%CAPA FORZADA%'"), 1);
    EXPECT_FALSE(s->BBSAVE->isEnabled());
}

TEST_F(DirectSaleSaveTest, PrintoutsGoThroughTheRegistryWithLabelsAndItsOwnErrors)
{
    static QStringList labels;
    labels.clear();
    class RecordingLabel : public ReportForm {
    public:
        RecordingLabel() { addReport("ETIQUETA"); }
        void PRINT_RPT(TDATA_GEN& d) override { labels << QString("%1 %2").arg(d.CTRL).arg(d.PRODUCTO); }
    };
    ReportClasses::registerClass("TFQRETI", [] { return std::make_unique<RecordingLabel>(); });
    dmod->PARAMS.insert("IMP_TICKET", "0");

    // A ticket without "IMP_TICKET" is previewed; a line with a description gets its label.
    auto s = open();
    ticketOfThree(*s);
    exec("INSERT INTO FAC_DET_SAL_ALM (CIA, FOL_SAL_ALM, ID_CAJA, DESC_DET) VALUES (1, 901, 2, 'SABOR UVA')");
    s->CHB_ETIQ->setChecked(true);
    payCash("300");
    save(*s);
    ASSERT_EQ(stored(), 1) << messages.join("|").toStdString();
    QTest::keyClick(s->ED_COD_BAR, Qt::Key_F11);
    EXPECT_EQ(seen().printouts.size(), 1) << messages.join("|").toStdString();
    EXPECT_EQ(seen().printed, 0);
    EXPECT_EQ(seen().previewed, 2);  // the ticket and its one label
    EXPECT_EQ(labels, QStringList{"2 JUGO"});

    // A layout whose form is not registered says so in the registry's words.
    dmod->PARAMS.insert("REPORT", "SARBI");
    messages.clear();
    s->BBPRINT->click();
    EXPECT_TRUE(messages.contains("No se encontró la clase TQRTICKET_VTASARBI")) << messages.join("|").toStdString();

    // "COTIZACION" prints the open sale as a quotation, stored under its exit folio.
    for (const char* key : {"NOM_SYS", "RFC_CIA", "NOMBRE"})
        dmod->PARAMS.insert(key, "EMPRESA");
    auto quotation = open();
    ticketOfThree(*quotation);
    quotation->CHB_COT->click();
    ASSERT_TRUE(quotation->BBPRINT->isEnabled());
    const int previews = seen().previewed;
    messages.clear();
    quotation->BBPRINT->click();
    EXPECT_EQ(seen().previewed, previews + 1) << messages.join("|").toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM COTIZACIONES WHERE ID_COT=902"), 1);
    EXPECT_FALSE(quotation->BBSAVE->isEnabled());
    EXPECT_EQ(count("SELECT COUNT(*) FROM VENTA WHERE FOLIO_SAL=902"), 0);
}

TEST_F(DirectSaleSaveTest, AnyHeaderFailureIsShownLoggedAndStopsTheSave)
{
    dmod->PARAMS.remove("COMISION");
    auto s = open();
    ticketOfThree(*s);
    messages.clear();
    save(*s);
    EXPECT_EQ(stored(), 0);
    EXPECT_EQ(messages, QStringList{"Error al guardar : NO SE ENCONTRO PARAMETRO DEL SISTEMA:COMISION"});
    EXPECT_EQ(errors("NO SE ENCONTRO PARAMETRO DEL SISTEMA:COMISION|FOL SAL:901|"), 1);
    EXPECT_TRUE(s->BBSAVE->isEnabled());
}

TEST_F(DirectSaleSaveTest, TheSaleExtraDataAskedAtTheSaveIsStoredWithTheDocument)
{
    param("SHOW_VENTAEXTRADATA", "TFVENTADIRECTA");
    exec("DELETE FROM CATALOGOS_DET WHERE IDCATALOGOSYS IN (1, 2)");
    for (const auto& [catalog, id, text] : {std::tuple{1, 1, "MAYOREO"}, std::tuple{1, 2, "MENUDEO"},
                                            std::tuple{2, 1, "MOSTRADOR"}, std::tuple{2, 2, "TELEFONO"}})
        exec("INSERT INTO CATALOGOS_DET (IDCATALOGOSYS, IDCATALOGODET, VALOR_1) VALUES (:C, :I, :T)",
             {{"C", catalog}, {"I", id}, {"T", text}});
    auto s = open();
    ticketOfThree(*s);
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<TFVENTA_EXTRADATA*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        dialog->CBSEGMENTOS->setCurrentIndex(dialog->CBSEGMENTOS->findText("MENUDEO"));
        dialog->CBTIPOVENTA->setCurrentIndex(dialog->CBTIPOVENTA->findText("TELEFONO"));
        dialog->RE_OBSERV_INT->setPlainText("LLAMAR ANTES");
        dialog->guardar();
        payCash("300");
    });
    save(*s);
    ASSERT_EQ(stored(), 1) << messages.join("|").toStdString();
    const QString extra = "SELECT %1 FROM VENTA_EXTRADATA WHERE CIA=1 AND FOL_SAL=901";
    EXPECT_EQ(count(extra.arg("FOLIO")), 42);
    EXPECT_EQ(count(extra.arg("TIPO_DOC")), 2);
    EXPECT_EQ(count(extra.arg("ID_SEGMENTO")), 2);
    EXPECT_EQ(count(extra.arg("MODOVENTA")), 2);
    EXPECT_EQ(read(extra.arg("OBSERVACIONES_INT")).toString(), "LLAMAR ANTES");
}

TEST_F(DirectSaleSaveTest, ACreditSaleNeedsNoDialogAndTellsTheBalanceItFound)
{
    param("SHOW_MSG_VENTACREDITO", "TFVENTADIRECTA", "SALDO PENDIENTE DEL CLIENTE:");
    exec("INSERT INTO CARTERA (CIA, TIPO_DOC, SERIE, FOLIO, CLIENTE, IMPORTE, PAGADO, TIPO_PAGO, STATUS) "
         "VALUES (1, 2, 'A', 900, 2, 800, 0, 1, 0)");
    exec("INSERT INTO TIPO_PAGOS (ID_TIPO_PAGO, DESC_TIPO_PAGO, ID_TP_SAT, DESC_METODOPAGO_SAT, ORDERBY) "
         "VALUES (99, 'POR DEFINIR', '99', 'Por definir', 9)");
    auto s = open();
    QTest::keyClick(s->EDFOLSAL, Qt::Key_F6);
    s->CBCLI->setCurrentIndex(s->CBCLI->findText("COMERCIALIZADORA", Qt::MatchStartsWith));
    s->CBCLIExit();
    s->RB_CREDITO->setChecked(true);
    for (const char* cb : {"750001", "750003", "750002"}) {
        QTest::keyClicks(s->ED_COD_BAR, cb);
        QTest::keyClick(s->ED_COD_BAR, Qt::Key_Return);
    }
    messages.clear();
    save(*s);  // a dialog would wait here forever
    ASSERT_EQ(count("SELECT COUNT(*) FROM VENTA WHERE FOLIO=42 AND CLIENTE=2"), 1) << messages.join("|").toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM PAGOS WHERE FOLIO=42 AND TIPO_MOV=2"), 0);
    EXPECT_DOUBLE_EQ(number("SELECT IMPORTE - PAGADO FROM CARTERA WHERE FOLIO=42"), 290);
    EXPECT_TRUE(messages.contains("SALDO PENDIENTE DEL CLIENTE: 800")) << messages.join("|").toStdString();
}

// A CFDI 4.0 invoice on credit (PPD) carries the payment form 99 (to be defined): with another
// payment type it is refused before anything is stored, while the type can still be changed,
// naming type 99 when the catalog lists it and asking to add it otherwise; with type 99 it is
// saved. A credit ticket is no invoice and keeps its type. Back to cash, the sale keeps the type
// 99 that credit chose, which a cash invoice (PUE) may not carry: it is refused until the type it
// is paid with is chosen.
TEST_F(DirectSaleSaveTest, ACreditInvoiceIsSavedOnlyWithThePaymentFormToBeDefined)
{
    dmod->PARAMS.insert("VERSION", "4.0");
    const auto onCredit = [](TFVENTADIRECTA& s, bool invoice) {
        QTest::keyClick(s.EDFOLSAL, Qt::Key_F6);
        s.CBCLI->setCurrentIndex(s.CBCLI->findText("COMERCIALIZADORA", Qt::MatchStartsWith));
        s.CBCLIExit();
        s.RB_CREDITO->setChecked(true);
        (invoice ? s.RB_FACTURA : s.RB_TICKET)->setChecked(true);
        s.EDID_USOCFDI->setText("G03");
        QTest::keyClicks(s.ED_COD_BAR, "750001");
        QTest::keyClick(s.ED_COD_BAR, Qt::Key_Return);
    };
    const QString refused = "Error: UNA FACTURA A CREDITO (PPD) LLEVA LA FORMA DE PAGO 99 (POR DEFINIR): ";
    auto s = open();
    onCredit(*s, true);
    ASSERT_EQ(s->EDTP->text(), "01");
    messages.clear();
    save(*s);
    EXPECT_EQ(messages, QStringList{refused + "AGREGUE AL CATALOGO DE TIPOS DE PAGO EL TIPO 99 CON CLAVE SAT 99"});
    EXPECT_EQ(stored(), 0);
    EXPECT_TRUE(s->BBSAVE->isEnabled());

    exec("INSERT INTO TIPO_PAGOS (ID_TIPO_PAGO, DESC_TIPO_PAGO, ID_TP_SAT, DESC_METODOPAGO_SAT, ORDERBY) "
         "VALUES (99, 'POR DEFINIR', '99', 'Por definir', 9)");
    auto invoice = open();
    onCredit(*invoice, true);
    ASSERT_EQ(invoice->EDTP->text(), "99");
    invoice->CBTIPO_PAGO->setCurrentIndex(invoice->CBTIPO_PAGO->findText("EFECTIVO"));
    messages.clear();
    save(*invoice);
    EXPECT_EQ(messages, QStringList{refused + "ELIJA EL TIPO DE PAGO 99"});
    EXPECT_EQ(stored(), 0);
    invoice->CBTIPO_PAGO->setCurrentIndex(invoice->CBTIPO_PAGO->findText("POR DEFINIR"));
    messages.clear();
    save(*invoice);
    EXPECT_EQ(count("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=1 AND FORMA_PAGO_CFDI='PPD' AND DESC_TIPO_PAGO='99'"), 1)
        << messages.join("|").toStdString();

    auto ticket = open();
    onCredit(*ticket, false);
    ticket->CBTIPO_PAGO->setCurrentIndex(ticket->CBTIPO_PAGO->findText("EFECTIVO"));
    messages.clear();
    save(*ticket);
    EXPECT_EQ(count("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=2 AND DESC_TIPO_PAGO='01'"), 1)
        << messages.join("|").toStdString();

    auto cash = open();
    onCredit(*cash, true);
    cash->RB_CONTADO->setChecked(true);
    ASSERT_EQ(cash->cbformaPago->currentIndex(), 0);
    ASSERT_EQ(cash->EDTP->text(), "99");
    messages.clear();
    save(*cash);
    EXPECT_EQ(messages, QStringList{"Error: UNA FACTURA DE CONTADO (PUE) NO LLEVA LA FORMA DE PAGO 99 (POR DEFINIR): "
                                    "ELIJA EL TIPO DE PAGO CON QUE SE PAGA, O HAGALA A CREDITO (PPD)"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=1"), 1);
    EXPECT_TRUE(cash->BBSAVE->isEnabled());
    cash->CBTIPO_PAGO->setCurrentIndex(cash->CBTIPO_PAGO->findText("TARJETA"));
    messages.clear();
    save(*cash);
    EXPECT_EQ(count("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=1 AND FORMA_PAGO_CFDI='PUE' AND DESC_TIPO_PAGO='04'"), 1)
        << messages.join("|").toStdString();
}

// A dollar sale takes the day's rate; a day whose rate row was saved with the rate empty or 0 has
// none, and the sale is refused with nothing stored, as it is with the rate typed 0. With the
// day's rate stored it is saved.
TEST_F(DirectSaleSaveTest, ADollarSaleNeedsARateAboveZero)
{
    exec("INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION, VALOR) VALUES (2, 'DOLAR', 1)");
    const auto inDollars = [this] {
        auto s = open();
        ticketOfThree(*s);
        s->CBTIPO_PAGO->setCurrentIndex(s->CBTIPO_PAGO->findText("TARJETA"));  // no cash dialog
        s->CB_MONEDA->setCurrentIndex(s->CB_MONEDA->findText("DOLAR"));
        return s;
    };
    const QString refused = "Error al tratar de obtener el tipo de cambio";
    for (const QVariant& rate : {QVariant(), QVariant(0)}) {
        SCOPED_TRACE(rate.isNull() ? "NULL" : "0");
        exec("UPDATE OR INSERT INTO TIPO_CAMBIO (FECHA, MONEDA, TIPO_CAMBIO) VALUES (CURRENT_DATE, 2, :TC) "
             "MATCHING (FECHA, MONEDA)",
             {{"TC", rate}});
        auto s = inDollars();
        EXPECT_EQ(s->EDTCAMBIO->text(), "");
        messages.clear();
        save(*s);
        EXPECT_EQ(messages, QStringList{refused});
        s->EDTCAMBIO->setText("0");
        messages.clear();
        save(*s);
        EXPECT_EQ(messages, QStringList{refused});
        EXPECT_EQ(stored(), 0);
        EXPECT_TRUE(s->BBSAVE->isEnabled());
    }

    exec("UPDATE TIPO_CAMBIO SET TIPO_CAMBIO=17.5");
    auto s = inDollars();
    EXPECT_EQ(s->EDTCAMBIO->text(), "17.5");
    messages.clear();
    save(*s);
    EXPECT_EQ(count("SELECT COUNT(*) FROM VENTA WHERE ID_MONEDA=2"), 1) << messages.join("|").toStdString();
}

namespace {

// A company whose lists lack what a new sale starts on; what the user then does, and what the
// save must give: its refusal, or the bank stored on the payment rows.
struct UnchosenBox {
    const char* name;
    QStringList catalogChange;
    std::function<void(TFVENTADIRECTA&)> choose;
    QString refusal;  // empty: the sale is stored
    int bank = 0;
};

void PrintTo(const UnchosenBox& box, std::ostream* os) { *os << box.name; }

void card(TFVENTADIRECTA& s) { s.CBTIPO_PAGO->setCurrentIndex(s.CBTIPO_PAGO->findText("TARJETA")); }

class UnchosenBoxTest : public DirectSaleSaveTest, public ::testing::WithParamInterface<UnchosenBox> {};

}  // namespace

// Boxes start on the entry their screen names, or on none: never on whatever entry is first.
TEST_P(UnchosenBoxTest, TheSaveStoresOnlyWhatWasChosen)
{
    const UnchosenBox& box = GetParam();
    for (const QString& sql : box.catalogChange)
        exec(sql);
    auto s = open();
    messages.clear();
    ticketOfThree(*s);
    box.choose(*s);
    save(*s);
    const std::string said = messages.join("|").toStdString();
    if (!box.refusal.isEmpty()) {
        EXPECT_EQ(stored(), 0) << said;
        EXPECT_TRUE(messages.join("|").contains(box.refusal)) << said;
        return;
    }
    ASSERT_EQ(stored(), 1) << said;
    EXPECT_EQ(count("SELECT COUNT(*) FROM PAGOS WHERE TIPO_MOV=2"), 1);
    EXPECT_EQ(count("SELECT MAX(ID_BANCO) FROM PAGOS WHERE TIPO_MOV=2"), box.bank);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, UnchosenBoxTest,
    ::testing::Values(
        UnchosenBox{"CustomerOneNotListed", {"DELETE FROM CLIENTES WHERE CLAVE=1"}, card, SaleExitFolio::kNoCustomer},
        UnchosenBox{"CashNotListed",
                    {"DELETE FROM TIPO_PAGOS WHERE ID_TIPO_PAGO=0"},
                    [](TFVENTADIRECTA&) {},
                    "No existe TIPO PAGO seleccionado"},
        UnchosenBox{"NoInvoiceSeries",
                    {"DELETE FROM FOLIOS_FAC_SERIES WHERE ID_SERIE=1"},
                    [](TFVENTADIRECTA& s) {
                        s.CBCLI->setCurrentIndex(s.CBCLI->findText("COMERCIALIZADORA", Qt::MatchStartsWith));
                        s.CBCLIExit();
                        s.RB_FACTURA->setChecked(true);
                        s.EDID_USOCFDI->setText("G03");
                        card(s);
                    },
                    "No existe SERIE seleccionado"},
        UnchosenBox{
            "NoBankChosen", {"INSERT INTO BANCOS (ID_BANCO, DESCRIPCION) VALUES (1, 'BANCO DEMO')"}, card, {}, 0},
        UnchosenBox{"BankChosen",
                    {"INSERT INTO BANCOS (ID_BANCO, DESCRIPCION) VALUES (1, 'BANCO DEMO')"},
                    [](TFVENTADIRECTA& s) {
                        s.CBBANCO->setCurrentIndex(0);
                        card(s);
                    },
                    {},
                    1}),
    [](const ::testing::TestParamInfo<UnchosenBox>& info) { return std::string(info.param.name); });

// Customer 1 left out of the list: no customer is selected, the sale waits until one is chosen
// and goes to that one; a customer text cleared before the save is refused there.
TEST_F(DirectSaleSaveTest, ASaleWithoutItsCustomerGoesToTheOneThenChosen)
{
    exec("DELETE FROM CLIENTES WHERE CLAVE=1");
    auto s = open();
    EXPECT_EQ(s->CBCLI->currentIndex(), -1);
    EXPECT_TRUE(s->CBCLI->currentText().isEmpty());
    messages.clear();
    QTest::keyClick(s->EDFOLSAL, Qt::Key_F6);
    EXPECT_EQ(messages.value(0), SaleExitFolio::kNoCustomer);
    s->CBCLI->setCurrentIndex(s->CBCLI->findText("COMERCIALIZADORA", Qt::MatchStartsWith));
    s->CBCLIExit();
    ticketOfThree(*s);
    card(*s);
    s->CBCLI->setEditText("");
    messages.clear();
    save(*s);
    EXPECT_TRUE(messages.join("|").contains("No existe CLIENTE seleccionado")) << messages.join("|").toStdString();
    ASSERT_EQ(stored(), 0);
    s->CBCLI->setEditText("COMERCIALIZADORA DEL NORTE SA DE CV");
    save(*s);
    EXPECT_EQ(count("SELECT COUNT(*) FROM VENTA WHERE CLIENTE=2"), 1) << messages.join("|").toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM CARTERA WHERE CLIENTE=2"), 1);
    // The next sale starts on no customer again.
    EXPECT_EQ(s->CBCLI->currentIndex(), -1);
}

// The ticket's next number is already stored (by another workstation, or a counter set back):
// the save says so in Spanish, stores nothing of the sale and logs the engine's words; the next
// F12 stores the sale under the next number.
TEST_F(DirectSaleSaveTest, ATakenNumberIsSaidInSpanishAndTheNextSaveTakesTheNextOne)
{
    exec("INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, FOLIO_SAL) VALUES (1, 2, '0', 42, 0)");
    auto s = open();
    ticketOfThree(*s);
    payCash("500");
    messages.clear();
    save(*s);
    EXPECT_EQ(messages,
              QStringList{"YA EXISTE UN REGISTRO CON ESA CLAVE (CIA = 1, TIPO_DOC = 2, SERIE = '0', FOLIO = 42)"});
    EXPECT_EQ(stored(), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM FAC_DET"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVALM WHERE VALE='901'"), 0);
    EXPECT_EQ(count("SELECT STATUS FROM PREVENTA WHERE ID_PREVENTA=901"), 0);
    EXPECT_EQ(errors("%violation of PRIMARY or UNIQUE KEY constraint%on table \"VENTA\"%|FOLIO:42|FOL SAL:901|"), 1);
    EXPECT_TRUE(s->BBSAVE->isEnabled());

    payCash("500");
    save(*s);
    EXPECT_EQ(count("SELECT COUNT(*) FROM VENTA WHERE FOLIO=43 AND FOLIO_SAL=901"), 1)
        << messages.join("|").toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM FAC_DET WHERE FOLIO=43"), 3);
}

namespace {

// The direct sale of a workstation whose company is on the private server.
class DirectSaleSaveOnServer : public DirectSaleSaveTest {
protected:
    void SetUp() override
    {
        if (!TestServer::installed())
            GTEST_SKIP() << "sin servidor Firebird";
        server = std::make_unique<TestServer>();
        DirectSaleSaveTest::SetUp();
    }
    void TearDown() override
    {
        DirectSaleSaveTest::TearDown();
        IdleConnections::closeAll();
        dmod.reset();  // before the server stops
    }
    QString freshDatabase() override { return server->freshCompany("venta_sin_servidor"); }

    // Every attachment of the company ends, as a restart of the server ends them.
    void endAttachments() { server->endAttachments(path); }

    std::unique_ptr<TestServer> server;
};

}  // namespace

// The server ends every attachment between two saves of one screen: the next F12 stores. The
// server down at F12: it says so in Spanish and nothing of the sale is stored; the server back,
// the next F12 stores.
TEST_F(DirectSaleSaveOnServer, ASaleScreenTakesUpItsConnectionAgainAfterTheServerEndedIt)
{
    auto s = open();
    ticketOfThree(*s);
    payCash("500");
    save(*s);
    ASSERT_EQ(stored(), 1) << messages.join("|").toStdString();

    ticketOfThree(*s);
    endAttachments();
    payCash("500");
    save(*s);
    EXPECT_EQ(count("SELECT COUNT(*) FROM VENTA WHERE FOLIO=43"), 1) << messages.join("|").toStdString();

    ticketOfThree(*s);
    server->stop();
    messages.clear();
    save(*s);
    EXPECT_EQ(messages, QStringList{db::kNoServer});
    server->start();
    EXPECT_EQ(stored(), 2);
    payCash("500");
    save(*s);
    EXPECT_EQ(count("SELECT COUNT(*) FROM VENTA WHERE FOLIO=44"), 1) << messages.join("|").toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM FAC_DET WHERE FOLIO=44"), 3);
}
