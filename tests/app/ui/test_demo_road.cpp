#include "DemoRoad.h"
#include "cfdi/ui/TFAC_ELEC_MONITOR_PROC.h"
#include "core/base/TCON_DB.h"
#include "core/ui/grid/EditGridModel.h"
#include "core/ui/TGridModel.h"
#include "finance/ui/TFCAP_FAC.h"
#include "finance/ui/TFRECEP_PAGO.h"
#include "sales/ui/TFCOBROVENTA.h"
#include "sales/ui/TFVENTADIRECTA.h"
#include "support/PrintTo.h"
#include <QComboBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <functional>

using namespace demo_road;

namespace {

double money(const QString& text) { return QString(text).remove(',').toDouble(); }

}  // namespace

// A new user's first hour on the demo company that scripts/run makes, through the screens:
// a cash ticket with change, a credit ticket and a payment of part of it, a supplier invoice
// and an invoice with no stamping provider; stock, ledger and layers agree at the end.
TEST(DemoRoad, TheMainRoadWorksOnTheDemoCompany)
{
    DemoSession demo;
    ASSERT_TRUE(demo.dmod->LOGUEADO) << demo.messages.join('|').toStdString();
    TFMAIN& main = *demo.main;
    const auto said = [&demo] { return demo.messages.join('|').toStdString(); };

    // A cash ticket of three products paid with 600.00: change, and the ticket previewed.
    QToolButton* saleButton = main.toolButton("BTFVENTADIRECTA");
    ASSERT_NE(saleButton, nullptr);
    EXPECT_EQ(saleButton->text(), "VENTAS");
    saleButton->click();
    ASSERT_EQ(main.openChildCount(), 1) << said();
    auto* sale = qobject_cast<TFVENTADIRECTA*>(main.childWindows().value(0)->widget());
    ASSERT_NE(sale, nullptr);
    sell(*sale, {"7501000000012", "7501000000036", "7501000000043"});
    const double total = money(sale->LTOT->text());
    ASSERT_GT(total, 0) << said();
    ASSERT_LT(total, 600);
    whenModal<TFCOBROVENTA>([](TFCOBROVENTA* pay) {
        // The cursor waits in the amount: typed digits go there.
        QWidget* cursor = pay->focusWidget();
        EXPECT_EQ(cursor, pay->EDIMPORTE);
        if (!cursor)
            return;
        QTest::keyClicks(cursor, "600");
        QTest::keyClick(cursor, Qt::Key_Return);
        QTest::keyClick(pay, Qt::Key_F3);
    });
    QTest::keyClick(sale->ED_COD_BAR, Qt::Key_F12);
    const QString cashTicket = "SELECT %1 FROM VENTA WHERE TIPO_DOC=2 AND CLIENTE=1";
    ASSERT_EQ(demo.number(cashTicket.arg("COUNT(*)")), 1) << said();
    EXPECT_DOUBLE_EQ(demo.number(cashTicket.arg("RECIBO")), 600);
    EXPECT_NEAR(demo.number(cashTicket.arg("CAMBIO")), 600 - total, 0.001);
    // No bank was chosen: its payment is stored without one (the demo's only bank is 1).
    EXPECT_EQ(demo.number("SELECT COUNT(*) FROM PAGOS WHERE TIPO_MOV=2 AND ID_BANCO=0"), 1) << said();
    EXPECT_EQ(demo.number("SELECT COUNT(*) FROM PAGOS WHERE ID_BANCO<>0"), 0) << said();
    ASSERT_EQ(demo.outlet.printouts.size(), 1) << said();
    const PdfOutlet::Printout ticket = demo.outlet.printouts[0];
    EXPECT_EQ(ticket.how, "preview");
    // Its preview is named for the ticket, not for "TOTAL $", the text it prints largest.
    EXPECT_EQ(ticket.title, "TICKET NO. " + QString::number(int(demo.number(cashTicket.arg("FOLIO")))));
    for (double amount : {total, 600.0, 600 - total})
        EXPECT_TRUE(ticket.text.contains(QString::number(amount, 'f', 2))) << amount << ticket.text.toStdString();

    // A credit ticket to customer 2, then part of it paid on "RECEPCION PAGO": the payment
    // ticket prints and the balance falls by the payment.
    sell(*sale, {"7501000000050", "7501000000081"});
    toCustomer2OnCredit(*sale);
    const double credit = money(sale->LTOT->text());
    QTest::keyClick(sale->ED_COD_BAR, Qt::Key_F12);
    const QString balance = "SELECT SUM(IMPORTE-PAGADO) FROM CARTERA WHERE CLIENTE=2 AND TIPO_PAGO=1";
    ASSERT_NEAR(demo.number(balance), credit, 0.001) << said();

    auto* reception = screen<TFRECEP_PAGO>(main, "TFRECEP_PAGO");
    ASSERT_NE(reception, nullptr) << said();
    reception->CBCLIENTE->setCurrentIndex(reception->CBCLIENTE->findText("COMERCIALIZADORA", Qt::MatchStartsWith));
    reception->BitBtn1->click();
    ASSERT_EQ(reception->documents()->rowCount(), 1) << said();
    reception->DBGrid2->selectRow(0);
    reception->showPaymentPage();
    reception->EdIMP->setText("50");
    const int printed = int(demo.outlet.printouts.size());
    reception->BBSAVE->click();
    EXPECT_NEAR(demo.number(balance), credit - 50, 0.001) << said();
    ASSERT_EQ(demo.outlet.printouts.size(), printed + 1) << said();
    EXPECT_EQ(demo.outlet.printouts.last().how, "print");
    EXPECT_TRUE(demo.outlet.printouts.last().text.contains("50.00")) << demo.outlet.printouts.last().text.toStdString();

    // A supplier invoice of 10 pieces raises the stock by 10.
    const QString stock = "SELECT SUM(FINAL) FROM EXISTENCIA WHERE MATERIAL='REF001'";
    const double before = demo.number(stock);
    auto* capture = screen<TFCAP_FAC>(main, "TFCAP_FAC");
    ASSERT_NE(capture, nullptr) << said();
    capture->EDFAC->setText("F-100");
    capture->EDSERIE->setText("A");
    capture->BitBtn2->click();
    capture->EDCB->setText("7501000000067");
    QTest::keyClick(capture->EDCB, Qt::Key_Return);
    EditGridModel* lines = capture->lines();
    ASSERT_EQ(lines->recordCount(), 1) << said();
    lines->setValue("CANTIDAD", 10);
    lines->setValue("PRECIO_SD", 12.8);
    lines->post();
    capture->BBSAVE->click();
    EXPECT_TRUE(demo.messages.contains("Datos Guardados correctamente")) << said();
    EXPECT_DOUBLE_EQ(demo.number(stock), before + 10);

    // An invoice to customer 2 with no stamping provider: as soon as the monitor shows (before
    // its one-second tick) its log holds the stamping failure, one red line; the steps that need
    // the stamp do not run and the invoice stays unstamped.
    sell(*sale, {"7501000000012"});
    toCustomer2OnCredit(*sale);
    sale->RB_FACTURA->setChecked(true);
    QString log, html;
    whenModal<TFAC_ELEC_MONITOR_PROC>([&](TFAC_ELEC_MONITOR_PROC* monitor) {
        for (int i = 0; i < 50 && monitor->RichEdresult->toPlainText().isEmpty(); ++i)
            QApplication::processEvents();
        log = monitor->RichEdresult->toPlainText();
        html = monitor->RichEdresult->toHtml();
        monitor->reject();
    });
    const int printouts = int(demo.outlet.printouts.size());
    QTest::keyClick(sale->ED_COD_BAR, Qt::Key_F12);
    ASSERT_EQ(demo.number("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=1 AND CLIENTE=2"), 1) << said();
    EXPECT_EQ(log, "ERROR EN EL TIMBRADO DEL XMLError: NO SE ECONTRO CONFIGURACION DE WS ") << log.toStdString();
    EXPECT_TRUE(html.contains("#ff0000")) << html.toStdString();
    EXPECT_EQ(demo.outlet.printouts.size(), printouts);
    EXPECT_EQ(demo.number("SELECT COUNT(*) FROM FAC_ELEC_DATOS"), 0);

    for (const QString& message : demo.messages)
        EXPECT_FALSE(message.contains("NO SE ENCONTRO PARAMETRO DEL SISTEMA")) << message.toStdString();
    EXPECT_FALSE(log.contains("NO SE ENCONTRO PARAMETRO DEL SISTEMA")) << log.toStdString();

    // Stock = ledger = open layers for every product touched, in both warehouses.
    for (const char* product : {"LEC001", "AZU001", "ACE001", "GAL001", "JAB001", "REF001"})
        for (const char* warehouse : {"ALM1", "ALM2"}) {
            const QVariantMap key{{"M", product}, {"A", warehouse}};
            const double final =
                demo.number("SELECT COALESCE(SUM(FINAL),0) FROM EXISTENCIA WHERE CIA=1 AND MATERIAL=:M AND ALMACEN=:A",
                            key);
            const double ledger = demo.number("SELECT COALESCE(SUM(IIF(STATUS<20,CANTIDAD,-CANTIDAD)),0) FROM MOVALM "
                                              "WHERE CIA=1 AND MATERIAL=:M AND ALMACEN=:A",
                                              key);
            const double layers = demo.number("SELECT COALESCE(SUM(CANTIDAD_ENT-CANTIDAD_SAL),0) FROM DET_INV_PEPS "
                                              "WHERE CIA=1 AND PRODUCTO=:M AND ALMACEN=:A",
                                              key);
            EXPECT_NEAR(final, ledger, 1e-9) << product << " " << warehouse;
            EXPECT_NEAR(layers, final, 1e-9) << product << " " << warehouse;
        }
    for (QMdiSubWindow* window : main.childWindows())
        window->close();
    QApplication::processEvents();
}
