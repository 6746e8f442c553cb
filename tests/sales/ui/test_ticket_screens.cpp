/*
 * Runs the cancellation, return and extra discount screens against tickets written straight into
 * the test database. A test stores a ticket with shop::ticket, loads it on the screen by its
 * folio, edits and saves, then compares the labels and messages with the committed rows. The
 * ticket has to be stored before the screen loads it, and messages is cleared between steps so
 * that each comparison sees only its own step. The first test opens the three screens from the
 * main window's menu instead.
 */
#include "../TicketShop.h"
#include "SaleUiFixture.h"
#include "core/ui/TFMAIN.h"
#include "core/ui/TFormRegistry.h"
#include "core/ui/TGridModel.h"
#include "sales/ui/TFCAN_TICKET.h"
#include "sales/ui/TFDESCUENTOSEXTRA.h"
#include "sales/ui/TFDEVOL.h"
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

class TicketScreensTest : public SaleUiFixture {
protected:
    void SetUp() override
    {
        // The user's id is kept twice, as a number in ID_USER and as text in PARAMS, and the two
        // have to agree.
        SaleUiFixture::SetUp();
        dmod->CIA = 1;
        dmod->ID_USER = 1;
        dmod->PARAMS.insert("IDUSER", "1");
        dmod->PARAMS.insert("NOM_SYS", "TIENDA CENTRO");
        shop::prepare(path);
    }
    // Reads committed data only, so a change that a screen left uncommitted would not count. A
    // null result reads as 0, so an expected 0 would not prove that the row exists.
    double value(const QString& sql) const { return readCommitted(path, sql).toDouble(); }
};

}  // namespace

TEST_F(TicketScreensTest, EachScreenOpensFromItsMenuItemAndFitsTheSmallestDisplay)
{
    // The menu items are found by these same names, so the names here and in the loop below must
    // match.
    TFormRegistry::registerForm("TFCAN_TICKET", [](QWidget* owner) { return new TFCAN_TICKET(owner); });
    TFormRegistry::registerForm("TFDEVOL", [](QWidget* owner) { return new TFDEVOL(owner); });
    TFormRegistry::registerForm("TFDESCUENTOSEXTRA", [](QWidget* owner) { return new TFDESCUENTOSEXTRA(owner); });
    TFMAIN main(*dmod);
    main.resize(1024, 768);
    main.show();
    for (const char* name : {"TFCAN_TICKET", "TFDEVOL", "TFDESCUENTOSEXTRA"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(main.menuAction(name), nullptr);
        main.menuAction(name)->trigger();
        // Stops the test when the screen did not open, since first() on an empty list is
        // undefined; the messages printed may tell why. Each window is closed before the next
        // opens, so the count stays at 1.
        ASSERT_EQ(main.openChildCount(), 1) << messages.join('|').toStdString();
        QMdiSubWindow* window = main.childWindows().first();
        EXPECT_EQ(unreachableControls(window), QStringList());
        window->close();
        QApplication::processEvents();
        EXPECT_EQ(main.openChildCount(), 0);
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

// A return typed on the grid: its amount, the save, the printout's answer while it does not
// exist, and the cell's refusal of more than the line holds and of what is no quantity.
TEST_F(TicketScreensTest, ReturnsScreen)
{
    // A line gives the product, the quantity and the unit price with tax, followed by the price
    // without tax, the tax and its rate: 100 + 16 = 116.
    shop::ticket(path, 15, 0, {{"ARROZ", 5, 116, 100, 16, 16}, {"AGUA", 2, 58, 58, 0, 0}});
    TFDEVOL screen;
    showAndWait(screen);
    // Opening with a given folio loads the ticket and locks the folio field; the second screen
    // below takes the other way, typing the folio and pressing BLOAD.
    screen.SET_FOLIO_VENTA_INI(15);
    EXPECT_FALSE(screen.EDFOL->isEnabled());
    EXPECT_FALSE(screen.BPRINT->isEnabled());
    EXPECT_EQ(screen.LTICKET->text(), "TICKET - 15");
    ASSERT_EQ(screen.GRID->rowCount(), 2);
    const int column = 6;  // "X DEV"
    ASSERT_EQ(screen.GRID->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(), "X DEV");
    ASSERT_TRUE(screen.GRID->setData(screen.GRID->index(0, column), "2", Qt::EditRole));
    QApplication::processEvents();
    // 2 x 116 = 232.
    EXPECT_EQ(screen.LIMPORTE->text(), "232.00");
    screen.BSAVE->click();
    EXPECT_EQ(messages, QStringList{"DEVOLUCION EXITOSA..."});
    // After the save the button is off, so the same return cannot be clicked in twice, and
    // printing becomes possible.
    EXPECT_FALSE(screen.BSAVE->isEnabled());
    EXPECT_TRUE(screen.BPRINT->isEnabled());
    EXPECT_DOUBLE_EQ(value("SELECT CANTIDAD FROM FAC_DET WHERE TIPO_DOC=2 AND FOLIO=15 AND CTRL=1"), 3);
    messages.clear();
    screen.BPRINT->click();
    EXPECT_EQ(messages, QStringList{"No se encontró la clase TFQRDEVOLUCION"});  // until the printout exists

    TFDEVOL again;
    showAndWait(again);
    again.EDFOL->setText("15");
    again.BLOAD->click();
    messages.clear();
    // The sale was of 5, but 2 have already gone back, so 4 is more than the 3 left. A refused
    // value leaves the cell at 0 and the amount at 0.00.
    for (const char* typed : {"4", "abc", "-1"})
        EXPECT_FALSE(again.GRID->setData(again.GRID->index(0, column), typed, Qt::EditRole)) << typed;
    QApplication::processEvents();
    EXPECT_EQ(messages, QStringList({"Error:CANTIDAD A DEVOLVER MAYOR A LA DISPONIBLE",
                                     "Cantidad no válida, favor de verificar ...",
                                     "Cantidad no válida, favor de verificar ..."}));
    EXPECT_EQ(again.GRID->value(0, "CANTIDAD_X_DEV").toDouble(), 0);
    EXPECT_EQ(again.LIMPORTE->text(), "0.00");
    EXPECT_TRUE(again.BSAVE->isEnabled());
}

// 1.25 kg at 28.50 sold for 35.62, 0.5 kg of it given back: the kept 0.75 kg is worth 21.38, so
// the screen asks the cashier to hand back 14.24, before and after the save, where the goods'
// own amount reads 14.25; the drawer's rows give back the same 14.24.
TEST_F(TicketScreensTest, TheReturnsScreenShowsTheMoneyTheTicketLoses)
{
    shop::ticket(path, 15, 0, {{"ARROZ", 1.25, 28.5, 24.569, 3.931, 16}});
    // As its sale stores it: at cents.
    for (const char* sql : {"UPDATE VENTA SET TOTAL=35.62 WHERE TIPO_DOC=2 AND FOLIO=15",
                            "UPDATE CARTERA SET IMPORTE=35.62,PAGADO=35.62 WHERE TIPO_DOC=2 AND FOLIO=15",
                            "UPDATE PAGOS SET IMPORTE=SIGN(IMPORTE)*35.62 WHERE TIPO_DOC=2 AND FOLIO=15"}) {
        // Each statement has its own short-lived connection and is committed before the screen
        // opens, as the screen would not see it otherwise. SIGN(IMPORTE) in the last one keeps
        // negative payments negative.
        TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        execSql(conn, sql);
        TCON_DB::COMMIT(&conn, false);
    }
    TFDEVOL screen;
    showAndWait(screen);
    screen.SET_FOLIO_VENTA_INI(15);
    ASSERT_TRUE(screen.GRID->setData(screen.GRID->index(0, 6), "0.5", Qt::EditRole));
    QApplication::processEvents();
    // 0.5 x 28.50 is 14.25, while the ticket drops from 35.62 to 21.38, which is 14.24. The grid
    // shows the first and the label the second.
    EXPECT_EQ(screen.GRID->value(0, "IMPORTETODEV").toDouble(), 14.25);
    EXPECT_EQ(screen.LIMPORTE->text(), "14.24");
    screen.BSAVE->click();
    EXPECT_EQ(messages, QStringList{"DEVOLUCION EXITOSA..."});
    EXPECT_EQ(screen.LIMPORTE->text(), "14.24");
    EXPECT_DOUBLE_EQ(value("SELECT TOTAL FROM VENTA WHERE TIPO_DOC=2 AND FOLIO=15"), 21.38);
    // Money handed back is stored as negative rows, so the sum is below zero.
    EXPECT_DOUBLE_EQ(value("SELECT ROUND(SUM(IMPORTE),2) FROM PAGOS WHERE TIPO_DOC=2 AND FOLIO=15 AND TIPO_MOV=2 "
                           "AND IMPORTE<0"),
                     -14.24);
}

TEST_F(TicketScreensTest, ExtraDiscountScreen)
{
    // The third argument makes ticket 20 a credit sale and 21 a cash one, which this screen
    // refuses. FRIJOL already has 10 % off: 116 - 11.60 = 104.40.
    shop::ticket(path, 20, 1, {{"ARROZ", 3, 116, 100, 16, 16}, {"FRIJOL", 2, 104.4, 90, 14.4, 16, 10, 11.6}});
    shop::ticket(path, 21, 0, {{"ARROZ", 1, 116, 100, 16, 16}});
    TFDESCUENTOSEXTRA screen;
    showAndWait(screen);
    screen.EDFOL->setText("21");
    screen.BLOAD->click();
    EXPECT_EQ(messages, QStringList{"E: Venta de contado "});
    EXPECT_FALSE(screen.BSAVE->isEnabled());
    messages.clear();
    screen.EDFOL->setText("20");
    screen.BLOAD->click();
    EXPECT_EQ(screen.LIMPORTE->text(), "556.80");
    screen.EDPORC->setText("10");
    // The extra 10 % is added to the line's own discount and taken from the full price, not from
    // the reduced one. ARROZ becomes 3 x 104.40 = 313.20 and FRIJOL, at 20 %, 2 x 92.80 = 185.60,
    // together 498.80; a tenth off the 556.80 total would give 501.12.
    EXPECT_EQ(screen.LNUEVO->text(), "498.80");
    screen.BSAVE->click();
    EXPECT_EQ(messages, QStringList{"Descuento agregado"});
    EXPECT_DOUBLE_EQ(value("SELECT TOTAL FROM VENTA WHERE TIPO_DOC=2 AND FOLIO=20"), 498.80);
}

TEST_F(TicketScreensTest, CancellationScreen)
{
    shop::ticket(path, 1234, 0, {{"ARROZ", 1, 116, 100, 16, 16}});
    TFCAN_TICKET screen;
    showAndWait(screen);
    screen.EDFOL->setText("1234");
    // Too short a reason is refused before the confirmation is asked, so the error is the only
    // message.
    screen.REMOTIVO->setPlainText("CORTO");
    screen.BitBtn1->click();
    EXPECT_EQ(messages, QStringList{"Error el mensaje es muy corto: ..."});
    messages.clear();
    screen.REMOTIVO->setPlainText(QString(250, 'X'));
    // The field itself cuts the text to kReasonSize, before anything is saved.
    EXPECT_EQ(screen.REMOTIVO->toPlainText().size(), TFCAN_TICKET::kReasonSize);
    screen.BitBtn1->click();
    EXPECT_EQ(messages, QStringList({"¿ESTAS SEGURO DE CANCELAR TICKET NO.1234  IMPORTE:116.00",
                                     "CANCELACION REALIZADA CON EXITO"}));
    // Cancelling keeps the sale's row and marks it through STATUS.
    EXPECT_DOUBLE_EQ(value("SELECT STATUS FROM VENTA WHERE TIPO_DOC=2 AND FOLIO=1234"), 5);
}
