/*
 * Drives the direct movement screen and the stock count screen through their real controls and
 * then reads the committed tables to see what was stored. The fixture gives each test its own
 * database copy, a TDMod pointing at it and an opening entry of product A, so both tests start
 * from 10 pieces. A test builds TFMAIN on that TDMod, opens the screen by the name registered in
 * SetUp, types, clicks, and compares the captured messages with the state of the controls.
 * Quantities are kept in pieces whatever packing was scanned, which is what most of the expected
 * figures rest on.
 */
#include "core/base/TCON_DB.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFMAIN.h"
#include "core/ui/TFormRegistry.h"
#include "core/ui/TGridModel.h"
#include "inventory/rules/DirectMovement.h"
#include "inventory/rules/StockCount.h"
#include "inventory/ui/TFMOVTOS.h"
#include "inventory/ui/TFMOV_DIR.h"
#include "inventory/ui/TFMOV_DIR_MATCH_CLA.h"
#include "inventory/ui/TFROMANEOFIND.h"
#include "support/PrintTo.h"
#include "support/TestDb.h"
#include "support/TestErrors.h"
#include "support/TestSql.h"
#include "support/TestUi.h"
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Product A in pieces ("CB-A") and boxes of 12 ("CB-A12") with 10 pieces in ALM1.
class CountScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = TestDb::freshCopy("conteos_ui");
        dmod = std::make_unique<TDMod>(TestDb::runDir());
        dmod->DBZUVA.databaseName = path;
        dmod->DBZUVA.params = {TestDb::USER_LINE, TestDb::PASSWORD_LINE};
        dmod->LOGIN = "ALMACENISTA";
        dmod->ALMACEN.valm = "ALM1";
        dmod->PARAMS.insert("CN", "CAJA1");
        for (const char* sql :
             {"INSERT INTO UNIDAD (CVE_UNIDAD, DESCRIPCION) VALUES (1, 'PIEZA')",
              "INSERT INTO UNIDAD (CVE_UNIDAD, DESCRIPCION) VALUES (2, 'CAJA')",
              "INSERT INTO PRODUCTO_GRAL (CIA, MATERIAL, NOMBRE) VALUES (1, 'A', 'PRODUCTO A')",
              "INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD, STATUS, P_V_MOST) VALUES "
              "(1, 'A', 'CB-A', 'PRODUCTO A', 1, 1, 1, 10)",
              "INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD, STATUS, P_V_MOST) VALUES "
              "(1, 'A', 'CB-A12', 'CAJA A', 12, 2, 1, 120)"})
            execCommitted(path, sql);
        // The opening stock goes through the same rule class that the first test exercises from
        // the screen. The lookup comes first because save also takes the product record it
        // returns. If the save fails, the ASSERT ends SetUp and the test body does not run.
        DirectMovement opening({path, TestDb::USER_LINE, TestDb::PASSWORD_LINE, 1, 1, "ALM1", "", dmod->PARAMS});
        TMATERIA a = opening.lookup("CB-A").product;
        ASSERT_TRUE(opening.save({DirectMovement::ENTRADA, "ALM1", "A", "10", "5"}, a).saved);
        TFormRegistry::registerForm("TFMOVTOS", [](QWidget* owner) { return new TFMOVTOS(owner); });
        TFormRegistry::registerForm("TFMOV_DIR", [](QWidget* owner) { return new TFMOV_DIR(owner); });
    }

    // Opens the screen from its menu item in a 1024x768 main window; every control reachable.
    template <class Screen>
    Screen* open(TFMAIN& main, const QString& item)
    {
        main.LLAMAR_FORM(item);
        EXPECT_EQ(main.openChildCount(), 1);
        QMdiSubWindow* window = main.childWindows().last();
        QStringList unreachable = unreachableControls(window);
        // Header views and corner buttons belong to the table views themselves, so they are
        // dropped before the list is compared with an empty one.
        unreachable.removeIf(
            [](const QString& c) { return c.startsWith("QHeaderView:") || c.startsWith("QTableCornerButton:"); });
        EXPECT_EQ(unreachable, QStringList()) << item.toStdString();
        // The cast gives null when the window holds another class of widget, so callers check the
        // result before using it.
        return qobject_cast<Screen*>(window->widget());
    }
    // Setting the text from code does not emit returnPressed; the key click does, and the screens
    // act on a scanned code at that point.
    static void enter(QLineEdit* edit, const QString& text)
    {
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    QString path;
    std::unique_ptr<TDMod> dmod;
    QStringList messages;
    // Built from messages, so it has to stay declared after it.
    CapturedUi captured{messages};
};

}  // namespace

TEST_F(CountScreens, DirectMovementScreenShowsTheTotalsAndSaves)
{
    TFMAIN main(*dmod);
    main.resize(1024, 768);
    main.show();
    auto* s = open<TFMOVTOS>(main, "TFMOVTOS");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->windowTitle(), "MOVIMIENTOS DIRECTOS DE ALMACEN");
    EXPECT_FALSE(s->Edit2->isEnabled());

    // A save on the untouched form must be refused with exactly one message.
    s->BitBtn1->click();
    EXPECT_EQ(messages, QStringList{DirectMovement::MSG_SIN_MOVIMIENTO});
    s->ComboBox1->setCurrentIndex(1);
    s->DBLookupComboBox1->setCurrentIndex(s->DBLookupComboBox1->findData("ALM1"));
    EXPECT_EQ(s->DBText1->text(), "ALMACEN GENERAL");
    enter(s->EDCODBAR, "CB-A12");
    EXPECT_EQ(s->EdMAT->text(), "A");
    EXPECT_EQ(s->STFAC_CONV->text(), "12");
    EXPECT_EQ(s->EDCODBAR->text(), "");
    // Three boxes of 12 make a subtotal of 36 pieces, and with the 10 already in stock the total
    // is 46.
    s->EdCANTI->setText("3");
    EXPECT_EQ(s->STSUBTOTAL->text(), "36");
    EXPECT_EQ(s->EDTOTAL->text(), "46.00");

    messages.clear();
    s->ED_PC->setText("24.00");
    s->BitBtn1->click();
    EXPECT_EQ(messages, QStringList{DirectMovement::MSG_GUARDADO});
    EXPECT_EQ(s->STEXIS->text(), "46.00");
    EXPECT_EQ(s->EdCANTI->text(), "0");
    EXPECT_EQ(s->ED_PC->text(), "0");
    // The movement is looked up by 36, so it must have been stored in pieces and not as the 3
    // boxes typed.
    EXPECT_EQ(readCommitted(path, "SELECT CANTIDAD FROM MOVALM WHERE STATUS=2 AND CANTIDAD=36").toDouble(), 36);
}

TEST_F(CountScreens, CountScreenCapturesProcessesAndBecomesReadOnly)
{
    TFMAIN main(*dmod);
    main.resize(1024, 768);
    main.show();
    auto* s = open<TFMOV_DIR>(main, "TFMOV_DIR");
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->Button3->isEnabled());
    s->CBALMACEN->setCurrentIndex(s->CBALMACEN->findData("ALM1"));
    s->Button1->click();
    EXPECT_EQ(s->EDALMAC->text(), "ALM1");
    EXPECT_FALSE(s->EDFOL_TRANS->text().isEmpty());
    EXPECT_TRUE(s->Button3->isEnabled());
    EXPECT_TRUE(s->BTNPROCESAR->isEnabled());

    // The physical quantity is typed before the code because Return on the code adds the line.
    // With 7 counted against 10 in stock the line becomes a "SALIDA", and the quantity field goes
    // back to 0.
    s->EDCAN_FIS->setText("7");
    enter(s->EDCB, "CB-A");
    ASSERT_EQ(s->lines()->rowCount(), 1);
    EXPECT_EQ(s->lines()->value(0, "DESCRIPCION_MOV"), "SALIDA");
    EXPECT_EQ(s->EDCAN_FIS->text(), "0");
    EXPECT_EQ(s->lines()->data(s->lines()->index(0, 1), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    // A repeated code adds no second line; the message names it and the grid is left on the
    // existing row.
    enter(s->EDCB, "CB-A");
    EXPECT_EQ(messages, QStringList{"PRODUCTO YA EXISTE EN CAPTURA:CB-A"});
    EXPECT_EQ(s->lines()->rowCount(), 1);
    EXPECT_EQ(s->DBGrid1->currentIndex().row(), 0);

    // "FISICO" edited on the grid: the rule runs again against "SISTEMA".
    ASSERT_TRUE(s->lines()->setData(s->lines()->index(0, 5), "11", Qt::EditRole));
    QApplication::processEvents();
    EXPECT_EQ(s->lines()->value(0, "CANTIDAD").toDouble(), 1);
    EXPECT_EQ(s->lines()->value(0, "DESCRIPCION_MOV"), "ENTRADA");
    // Back to 7, which is the value the final stock check at the end of the test depends on.
    ASSERT_TRUE(s->lines()->setData(s->lines()->index(0, 5), "7", Qt::EditRole));
    QApplication::processEvents();
    s->DBGrid1->setFocus();
    QTest::keyClick(s->DBGrid1, Qt::Key_Return);
    EXPECT_EQ(s->lines()->value(0, "DESCRIPCION_MOV"), "SALIDA");
    EXPECT_TRUE(s->EDCB->hasFocus());

    // The packing-list search closed without a choice.
    messages.clear();
    // The handler is set before the click, because the modal dialog opens and closes while the
    // click is still being handled.
    onNextModal<TFROMANEOFIND>([](TFROMANEOFIND* find) { EXPECT_EQ(find->windowTitle(), "BUSCAR INVENTARIO"); });
    s->Button3->click();
    EXPECT_EQ(messages, QStringList{"SIN SELECCION..."});

    // The catalog match refuses to run without a classification.
    onNextModal<TFMOV_DIR_MATCH_CLA>([](TFMOV_DIR_MATCH_CLA* match) {
        EXPECT_EQ(match->windowTitle(), "CONSULTA COINCIDENCIAS CON CATALOGOS");
        EXPECT_EQ(errorOf([&] { match->FILTRAR(); }), "Error No existe clasificación");
    });
    s->BitBtn1->click();

    messages.clear();
    // Processing fills in the folio and locks the scan field, the partial save and the process
    // button, so the same count cannot be processed again from here.
    s->BTNPROCESAR->click();
    EXPECT_EQ(messages, QStringList{StockCount::MSG_GUARDADO});
    EXPECT_EQ(s->edfol->text(), QString::number(s->count().folio()));
    EXPECT_FALSE(s->BTNPROCESAR->isEnabled());
    EXPECT_FALSE(s->EDCB->isEnabled());
    EXPECT_FALSE(s->bbsaveparcial->isEnabled());
    EXPECT_EQ(s->lines()->data(s->lines()->index(0, 0), Qt::BackgroundRole).value<QColor>(), QColor(224, 244, 221));
    // The 10 opening pieces less the "SALIDA" of 3 leave the 7 that were counted.
    EXPECT_EQ(readCommitted(path, "SELECT FINAL FROM EXISTENCIA WHERE ALMACEN='ALM1' AND MATERIAL='A'").toDouble(), 7);
}
