/*
 * Drives the addenda screen over a fresh database holding one invoice. The fixture stores the
 * invoice, gives the screen its key and loads it; the test then checks the grid and presses
 * delete, process and save in turn. Those steps form one sequence, each relying on what the
 * previous one left stored or enabled, and the captured messages are compared and cleared between
 * them.
 */
#include "cfdi/ui/TFADENDA.h"
#include "core/base/TCON_DB.h"
#include "core/rules/TDMod.h"
#include "support/PrintTo.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include "support/TestUi.h"
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

// Invoice A-12 of two lines for purchase order "OC-77", opened on the addenda screen as the
// stamping administration opens it.
class AddendaScreen : public ::testing::Test {
protected:
    // The screen is handed no connection, so the data module is pointed at the fresh database
    // before the screen is made, and the rows are stored before find_venta looks for them.
    void SetUp() override
    {
        dmod->DBZUVA.databaseName = path;
        dmod->DBZUVA.params = {TestDb::USER_LINE, TestDb::PASSWORD_LINE};
        execCommitted(path,
                      "INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, TOTAL, FECHA, CLIENTE, STATUS, FAC_ALM, ORIGEN, "
                      "ID_MONEDA, FORMA_PAGO, ORDEN_COMPRA) VALUES (1, 1, 'A', 12, 174, CURRENT_TIMESTAMP, 1, 0, "
                      "'ALM1', 'N', 0, 0, 'OC-77')");
        // Quantities are 3 and 6 at a price of 12.5, so the two rows have different amounts.
        for (int ctrl : {1, 2})
            execCommitted(path,
                          "INSERT INTO FAC_DET (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, PRODUCTO, NOMBRE, CANTIDAD, PRECIO, "
                          "IVA, PORC_IVA, TOTALMIVA, PU_SD, CVE_UNIDAD, DESC_UNIDAD, B_IVA) VALUES (1, 1, 'A', 12, :C, "
                          "'P', 'TORNILLO', :Q, 12.5, 16, 16, 14.5, 12.5, 1, 'PIEZA', '1')",
                          {{"C", ctrl}, {"Q", ctrl * 3}});
        screen = std::make_unique<TFADENDA>();
        // The unique_ptr owns the screen; if Qt also deleted it on closing, it would be freed
        // twice.
        screen->setAttribute(Qt::WA_DeleteOnClose, false);
        // The four parts of the invoice's key have to be in place before find_venta is called.
        screen->SET_VCIA(1);
        screen->SET_VSERIE("A");
        screen->SET_VFOLIO(12);
        screen->SET_VTIPODOC(1);
        screen->find_venta();
    }

    // Order matters among these members: captured refers to messages, so it comes after it, and
    // screen comes last so that it is destroyed first, while the data module still exists.
    QString path = TestDb::freshCopy("addenda_screen");
    std::unique_ptr<TDMod> dmod = std::make_unique<TDMod>(TestDb::runDir());
    QStringList messages;
    CapturedUi captured{messages};
    std::unique_ptr<TFADENDA> screen;
};

}  // namespace

TEST_F(AddendaScreen, ShowsTheLinesAndKeepsOnlyWellFormedAddenda)
{
    EXPECT_EQ(screen->STORDCOMPRA->text(), "OC-77");
    ASSERT_EQ(screen->SG_DET->rowCount(), 2);
    EXPECT_EQ(screen->SG_DET->horizontalHeaderItem(1)->text(), "NUM_OC ");
    EXPECT_EQ(screen->SG_DET->item(1, 1)->text(), "OC-77");
    // Second line: 6 pieces at 12.5 make 75.
    EXPECT_EQ(screen->SG_DET->item(1, 6)->text(), "75");
    EXPECT_TRUE(screen->SG_DET->item(0, 0)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(screen->SG_DET->item(0, 4)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(screen->RICHRESULT->isEnabled());
    EXPECT_LE(screen->width(), 1024);
    EXPECT_LE(screen->height(), 768);

    // Nothing is stored for this invoice yet, so deleting must report an error.
    screen->BitBtn1->click();
    EXPECT_EQ(messages, QStringList{"ERROR AL ELIMINAR "});

    messages.clear();
    screen->BBPROC->click();
    EXPECT_EQ(messages, QStringList{"Error: NO EXISTE LAYOUT DE ADENDA"});

    messages.clear();
    // Ticking the box enables the text field, the way to enter an addenda by hand when there is no
    // layout.
    screen->CHBEDIT->setChecked(true);
    EXPECT_TRUE(screen->RICHRESULT->isEnabled());
    // IDFactura is never closed, so the text is not well formed. The save is refused and its
    // button stays enabled for another try.
    screen->RICHRESULT->setPlainText("<AddendaZF><IDFactura>12</AddendaZF>");
    screen->BBSAVE->click();
    EXPECT_EQ(messages, QStringList{"Error: LA ADENDA NO ES UN XML VALIDO"});
    EXPECT_TRUE(screen->BBSAVE->isEnabled());

    messages.clear();
    screen->RICHRESULT->setPlainText("<AddendaZF><IDFactura>12</IDFactura></AddendaZF>");
    screen->BBSAVE->click();
    EXPECT_FALSE(screen->BBSAVE->isEnabled());
    // An addenda typed by hand, without a layout, is stored under ID_ADENDA 100.
    EXPECT_EQ(readCommitted(path, "SELECT ID_ADENDA FROM FAC_ELEC_ADENDA WHERE FOLIO_CFDI=12").toInt(), 100);
    // The same button that failed at the start now finds a row, removes it and says nothing.
    screen->BitBtn1->click();
    EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM FAC_ELEC_ADENDA").toInt(), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}
