/*
 * Runs the payment reception screen from menu to saved payment in one pass: open it in the main
 * window, list a customer's receivables, pay part of one and check the result. The fixture
 * supplies the receivables in a fresh database copy and captures the messages, with the
 * confirmation question answered yes. The steps build on one another, since the payment page works
 * on the row selected in the list.
 */
#include "core/rules/TDMod.h"
#include "core/ui/TFMAIN.h"
#include "core/ui/TFormRegistry.h"
#include "core/ui/TGridModel.h"
#include "finance/ui/TFRECEP_PAGO.h"
#include "support/PrintTo.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include "support/TestUi.h"
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class TFRECEP_PAGOTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = TestDb::freshCopy("tfrecep_pago");
        dmod = std::make_unique<TDMod>(TestDb::runDir());
        dmod->DBZUVA.databaseName = path;
        dmod->DBZUVA.params = {TestDb::USER_LINE, TestDb::PASSWORD_LINE};
        dmod->LOGIN = "CAJERO";
        dmod->PARAMS.insert("CN", "CAJA1");
        dmod->PARAMS.insert("TRECPAG", "N");
        dmod->ALMACEN.valm = "ALM1";
        execCommitted(path, "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE) VALUES (1, 8, 'ABARROTES LUNA')");
        // The folio is 10 minus the days, so due in 3 days gives folio 7, today gives 10 and
        // yesterday 11. Due dates are computed from the database's own current date, which keeps
        // the offsets right on whatever day the test runs.
        for (int days : {3, 0, -1})
            execCommitted(path,
                          "INSERT INTO CARTERA (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, CLIENTE, FECHA, FECHA_VCTO, "
                          "IMPORTE, PAGADO, ORIGEN, TIPO_PAGO, STATUS) VALUES (1, 1, 'F', :F, 'ALM1', 8, "
                          "CURRENT_DATE, DATEADD(:D DAY TO CURRENT_DATE), 250, 0, 'N', 1, 0)",
                          {{"F", 10 - days}, {"D", days}});
    }

    QString path;
    std::unique_ptr<TDMod> dmod;
    // Declared before captured, which refers to it: members are built in this order and destroyed
    // in reverse, so the list outlives the capture.
    QStringList messages;
    CapturedUi captured{messages};
};

}  // namespace

TEST_F(TFRECEP_PAGOTest, OpensFromItsMenuItemAndRecordsAPayment)
{
    TFormRegistry::registerForm("TFRECEP_PAGO", [](QWidget* owner) { return new TFRECEP_PAGO(owner); });
    TFMAIN main(*dmod);
    main.resize(1024, 768);
    main.show();
    main.LLAMAR_FORM("TFRECEP_PAGO");
    ASSERT_EQ(main.openChildCount(), 1);
    QMdiSubWindow* window = main.childWindows().first();
    // The grids' hidden row headers and corner buttons are no controls a user reaches.
    QStringList unreachable = unreachableControls(window);
    unreachable.removeIf(
        [](const QString& c) { return c.startsWith("QHeaderView:") || c.startsWith("QTableCornerButton:"); });
    EXPECT_EQ(unreachable, QStringList());
    auto* s = qobject_cast<TFRECEP_PAGO*>(window->widget());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->windowTitle(), "RECEPCION DE PAGO");

    s->CBCLIENTE->setCurrentIndex(s->CBCLIENTE->findText("ABARROTES LUNA"));
    s->BitBtn1->click();
    ASSERT_EQ(s->documents()->rowCount(), 3);
    EXPECT_EQ(s->LDIF->text(), "750.00");
    // Due in 3 days, today and 1 day ago.
    const QStringList colours{"#e0f1ef", "#f4fde3", "#fa8669"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(s->documents()->data(s->documents()->index(i, 0), Qt::BackgroundRole).value<QBrush>().color().name(),
                  colours[i])
            << i;

    // Row 0 is folio 7 with 250 unpaid. Entering 100 leaves 250 - 100 = 150, shown before saving
    // and found again in the grid afterwards.
    s->DBGrid2->selectRow(0);
    s->showPaymentPage();
    EXPECT_EQ(s->LSAL2->text(), "250.00");
    s->EdIMP->setText("100");
    EXPECT_EQ(s->LTOTAL->text(), "150.00");
    s->BBSAVE->click();
    EXPECT_EQ(messages, QStringList{"¿ESTAS SEGURO DE GUARDAR LOS DATOS?"});
    EXPECT_EQ(readCommitted(path, "SELECT PAGADO FROM CARTERA WHERE FOLIO=7").toDouble(), 100);
    EXPECT_EQ(s->documents()->value(0, "DIF").toDouble(), 150);
    // isHidden looks at the button's own flag, so the check doesn't depend on which tab page is in
    // front.
    EXPECT_FALSE(s->BBPRINT2->isHidden());
    window->close();
    QApplication::processEvents();
}
