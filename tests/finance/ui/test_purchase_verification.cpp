/*
 * Drives the purchase verification screen as a user would, from its menu item in a main window,
 * against a fresh database copy. The fixture commits a supplier, three catalog texts and four
 * purchases; the test then selects grid rows, picks a status, clicks the fix button and reads the
 * outcome back from the database. Texts the screen reports land in messages in order, so the
 * checks address them by position. The last steps check that the changed purchase is listed for
 * the web and that a purchase the update cannot match is reported.
 */
#include "core/base/TCON_DB.h"
#include "core/records/MainMenu.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFMAIN.h"
#include "core/ui/TFormRegistry.h"
#include "core/ui/TGridModel.h"
#include "finance/rules/TCOMPRABUSSISNES.h"
#include "finance/ui/TFVERIFICACOMPRA.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include "support/TestUi.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

// Purchases of supplier S1 with their physical status, and catalog 3 without status 9.
class PurchaseVerificationScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = TestDb::freshCopy("purchase_verification");
        dmod = std::make_unique<TDMod>(TestDb::runDir());
        dmod->DBZUVA.databaseName = path;
        dmod->DBZUVA.params = {TestDb::USER_LINE, TestDb::PASSWORD_LINE};
        dmod->LOGIN = "ADMIN";
        dmod->CIA = 1;
        execCommitted(path, "INSERT INTO PROVEEDOR (CVE_PROV, CIA, NOMBRE) VALUES ('S1', 1, 'PROVEEDOR UNO')");
        for (const auto& [id, text] : {std::pair{1, "EN PROCESO ENTREGA"}, std::pair{2, "ENTREGADO"},
                                       std::pair{5, "CERRADO"}})
            execCommitted(path, "INSERT INTO CATALOGOS_DET (IDCATALOGOSYS, IDCATALOGODET, VALOR_1) VALUES (3, :I, :T)",
                          {{"I", id}, {"T", text}});
        purchase("F-100", 1, 3001);
        purchase("F-050", 5, 3002);
        purchase("F-070", 9, 3003);
        // Its invoice text is not the one the fix looks for.
        purchase(" F-040", 1, 3004);
        // LLAMAR_FORM opens a screen by name, so the name has to be registered before the test
        // asks for it.
        TFormRegistry::registerForm("TFVERIFICACOMPRA", [](QWidget* owner) { return new TFVERIFICACOMPRA(owner); });
    }

    void purchase(const QString& factura, int statusFisico, int trx)
    {
        // The test types no dates on the screen, so the purchases are dated today, at 09:00.
        const QDateTime dated(QDate::currentDate(), QTime(9, 0));
        // :T is bound once and fills both FOLIO_ENTRADA and TRX_WEB, which is how 3001 identifies
        // F-100 in the web list later.
        execCommitted(path,
                      "INSERT INTO DEUDAS (CIA, ID_PROV, FACTURA, FECHA, FECHA_FAC, IMPORTE, TOTAL, STATUS, SERIE, "
                      "FOLIO_ENTRADA, STATUS_FISICO, TRX_WEB) VALUES (1, 'S1', :F, :D, :DD, 100, 116, 0, 'A', :T, :SF, "
                      ":T)",
                      {{"F", factura}, {"D", dated}, {"DD", dated.date()}, {"SF", statusFisico}, {"T", trx}});
        execCommitted(path,
                      "INSERT INTO CARTERA_PROV (CIA, TIPO_DOC, CVE_PROV, FOLIO, FACTURA, FECHA, FECHA_DOCTO, "
                      "FECHA_VCTO, IMPORTE, PAGADO, TIPO_PAGO, STATUS) VALUES (1, 1, 'S1', :F, :F, :D, :D, :D, 116, "
                      "0, 1, 0)",
                      {{"F", factura}, {"D", dated}});
    }

    // Compares with the trimmed folio because the grid lists " F-040" without its leading blank.
    // With no match the selection stays where it was and the check on STFOLIO fails. That ASSERT
    // leaves this helper, not the calling test.
    static void select(TFVERIFICACOMPRA* s, const QString& folio)
    {
        for (int row = 0; row < s->GRID5->rowCount(); ++row)
            if (s->GRID5->value(row, "FOLIO") == folio.trimmed())
                s->DBGrid5->setCurrentIndex(s->GRID5->index(row, 0));
        ASSERT_EQ(s->STFOLIO->text(), folio.trimmed());
    }

    QString path;
    std::unique_ptr<TDMod> dmod;
    // Has to be declared before captured: members are built in declaration order, and captured is
    // handed this list.
    QStringList messages;
    CapturedUi captured{messages};
};

}  // namespace

TEST_F(PurchaseVerificationScreenTest, OnlyTheInvoicesShowAndTheStatusIsFixedAndMarkedForTheCentralService)
{
    const TMenuItemDef* item = findMenuItem("TFVERIFICACOMPRA");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->caption, "VERIFICAR COMPRA");
    TFMAIN main(*dmod);
    main.resize(1024, 768);
    main.show();
    main.LLAMAR_FORM("TFVERIFICACOMPRA");
    // Guards the first() below, which must not be called on an empty list.
    ASSERT_EQ(main.openChildCount(), 1);
    QMdiSubWindow* window = main.childWindows().first();
    QStringList unreachable = unreachableControls(window);
    unreachable.removeIf(
        [](const QString& c) { return c.startsWith("QHeaderView:") || c.startsWith("QTableCornerButton:"); });
    EXPECT_EQ(unreachable, QStringList());
    auto* s = qobject_cast<TFVERIFICACOMPRA*>(window->widget());
    ASSERT_NE(s, nullptr);

    EXPECT_FALSE(s->PAGES->isTabVisible(0));
    EXPECT_FALSE(s->PAGES->isTabVisible(1));
    EXPECT_EQ(s->PAGES->tabText(s->PAGES->currentIndex()), "FACTURAS");
    // Asking for a hidden page by index must leave FACTURAS in front.
    s->PAGES->setCurrentIndex(1);
    EXPECT_EQ(s->PAGES->tabText(s->PAGES->currentIndex()), "FACTURAS");
    EXPECT_FALSE(s->CHBEXPORT->isVisible());
    EXPECT_FALSE(s->BitBtn2->isVisible());
    QStringList statuses;
    for (int i = 0; i < s->CBSTATUSCOMPRA->count(); ++i)
        statuses << s->CBSTATUSCOMPRA->itemText(i);
    EXPECT_EQ(statuses, (QStringList{"EN PROCESO ENTREGA", "ENTREGADO", "CERRADO"}));
    ASSERT_EQ(s->GRID5->rowCount(), 4);

    // A closed purchase shows its status and cannot be fixed; a status outside the catalog
    // selects nothing.
    select(s, "F-050");
    EXPECT_FALSE(s->SBfixStatus->isEnabled());
    EXPECT_EQ(s->CBSTATUSCOMPRA->currentText(), "CERRADO");
    select(s, "F-070");
    EXPECT_TRUE(s->SBfixStatus->isEnabled());
    EXPECT_EQ(s->CBSTATUSCOMPRA->currentIndex(), -1);

    select(s, "F-100");
    EXPECT_EQ(s->CBSTATUSCOMPRA->currentText(), "EN PROCESO ENTREGA");
    s->CBSTATUSCOMPRA->setCurrentText("ENTREGADO");
    s->SBfixStatus->click();
    EXPECT_EQ(messages.value(0), "estatus actualizado ...");
    // Both columns come back as one text: 2 is the catalog id of ENTREGADO and 1 is the UPDATED
    // mark.
    EXPECT_EQ(readCommitted(path, "SELECT STATUS_FISICO || ',' || UPDATED FROM DEUDAS WHERE FACTURA='F-100'"), "2,1");
    TCON_DB check(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    // Purchases are separated by '|', each as transaction number and status, so F-100 has to
    // appear as "3001,2".
    EXPECT_TRUE(TCOMPRABUSSISNES::comprasToString(TCOMPRABUSSISNES::getComprasUpdatedToWeb(check))
                    .split('|')
                    .contains("3001,2"));
    TCON_DB::COMMIT(&check, true);

    select(s, " F-040");
    s->SBfixStatus->click();
    // Position 1 also proves that the selections since the first fix reported nothing.
    EXPECT_EQ(messages.value(1), "No se actualizo registro");
    window->close();
    QApplication::processEvents();
}
