/*
 * Drives the box screens through a real main window: a screen is opened from its menu item, codes
 * are typed as a scanner would send them, buttons are clicked, and the committed rows are then
 * read back over another connection. The fixture prepares a fresh database with one supplier, its
 * bar code layout and one product, and collects the messages the screens show. A second fixture
 * puts the same database on a private Firebird server, so that a screen can lose its connection
 * while it is open.
 */
#include "core/base/KeptWork.h"
#include "core/base/TCON_DB.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFMAIN.h"
#include "core/ui/TFormRegistry.h"
#include "core/ui/TGridModel.h"
#include "core/ui/grid/EditGridModel.h"
#include "inventory/records/MovementCodes.h"
#include "inventory/rules/BoxExitFolio.h"
#include "inventory/ui/TFCAP_CAJA.h"
#include "inventory/ui/TFCONFIGCB.h"
#include "inventory/ui/TFCSAL_ALM.h"
#include "inventory/ui/TFINV_ENTCAJAS.h"
#include "inventory/ui/TFSALVEN.h"
#include "platform/db/DbError.h"
#include "reports/print/EmptyPrint.h"
#include "support/PrintTo.h"
#include "support/TestDb.h"
#include "support/TestServer.h"
#include "support/TestSql.h"
#include "support/TestUi.h"
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Shared ground for the screen tests. The data module carries the user, the warehouse and the
// product limit the screens read, so a test changes it before opening a screen, as the one with
// NUM_PROD 0 does.
class BoxScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = freshDatabase();
        dmod = std::make_unique<TDMod>(TestDb::runDir());
        dmod->DBZUVA.databaseName = path;
        dmod->DBZUVA.params = {TestDb::USER_LINE, TestDb::PASSWORD_LINE};
        dmod->LOGIN = "ALMACENISTA";
        dmod->NUM_PROD = 18;
        dmod->ALMACEN.valm = "ALM1";
        // The layout cuts an 18-character code into pairs of start and length: material 1,4,
        // weight 5,6, date 11,4 and box 15,4. So ABCD00125024010007 is material ABCD, weight
        // 001250 (12.50 kg), date 2401 and box 0007. MAT_PROD then maps the supplier's ABCD to
        // product P.
        for (const char* sql :
             {"INSERT INTO UNIDAD (CVE_UNIDAD, DESCRIPCION) VALUES (3, 'KILOGRAMO')",
              "INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD) VALUES (1, 'P', 'CB-P', "
              "'PRODUCTO P', 1, 3)",
              "INSERT INTO CB_PROV (CIA, ID_PROV, TAM_CB, POS_INI_MAT, POS_FIN_MAT, POS_INI_PESO, POS_FIN_PESO, "
              "POS_INI_FEC, POS_FIN_FEC, POS_INI_CAJ, POS_FIN_CAJ, NOMBRE) VALUES (1, 'ABC', 18, 1, 4, 5, 6, 11, 4, "
              "15, 4, 'PROVEEDOR ABC')",
              "INSERT INTO MAT_PROD (PRODUCTOR, CVE_PRODUCTO, MATERIA, UNIDAD_CONS) VALUES ('ABC', 'ABCD', 'P', 0)"})
            execCommitted(path, sql);
        // The factory runs later, when a menu item is called. It keeps a copy of the pointer,
        // which stays valid because the names are string literals.
        for (const char* name : {"TFCONFIGCB", "TFINV_ENTCAJAS", "TFSALVEN", "TFCSAL_ALM"})
            TFormRegistry::registerForm(name, [name](QWidget* owner) -> QWidget* {
                const QString n = name;
                if (n == "TFCONFIGCB")
                    return new TFCONFIGCB(owner);
                if (n == "TFINV_ENTCAJAS")
                    return new TFINV_ENTCAJAS(owner);
                if (n == "TFSALVEN")
                    return new TFSALVEN(owner);
                return new TFCSAL_ALM(owner);
            });
    }

    // Opens the screen from its menu item in a 1024x768 main window; every control reachable.
    template <class Screen>
    Screen* open(TFMAIN& main, const QString& item)
    {
        // Expects exactly one open child, so a test has to close its previous screen before it
        // opens another.
        main.LLAMAR_FORM(item);
        EXPECT_EQ(main.openChildCount(), 1);
        QMdiSubWindow* window = main.childWindows().last();
        QStringList unreachable = unreachableControls(window);
        // Parts of the tables' own headers are left out of the check; the screen's other controls
        // must be reachable at this window size.
        unreachable.removeIf(
            [](const QString& c) { return c.startsWith("QHeaderView:") || c.startsWith("QTableCornerButton:"); });
        EXPECT_EQ(unreachable, QStringList()) << item.toStdString();
        // The cast gives null when the item opened some other class, which is why the callers
        // assert on the result before they use it.
        return qobject_cast<Screen*>(window->widget());
    }

    // The company every connection of the test opens.
    virtual QString freshDatabase() { return TestDb::freshCopy("cajas_ui"); }

    // Ends the code with Return, which is what makes the screen take it. Setting the text alone
    // would do nothing.
    void enter(TFSALVEN* s, const QString& code)
    {
        s->EDCB->setText(code);
        QTest::keyClick(s->EDCB, Qt::Key_Return);
    }

    QString path;
    std::unique_ptr<TDMod> dmod;
    QStringList messages;
    // Declared after messages, because it is built with a reference to that list.
    CapturedUi captured{messages};
};

}  // namespace

// Follows one folio from scan to query: two boxes are scanned and saved, and the query screen then
// has to show the folio next to others with a different sales state.
TEST_F(BoxScreens, ExitScreenScansSavesAndTheQueryShowsTheFolio)
{
    // Fixes the counter so that the folio number is known: the screen shows 901.
    execCommitted(path, "ALTER SEQUENCE FOLIO_SALIDA RESTART WITH 900");
    TFMAIN main(*dmod);
    main.resize(1024, 768);
    main.show();
    auto* s = open<TFSALVEN>(main, "TFSALVEN");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->windowTitle(), "SALIDA DE PRODUCTO PARA VENTA");
    EXPECT_EQ(s->LFOL->text(), "901");
    EXPECT_FALSE(s->BGUARDAR->isEnabled());
    enter(s, "ABCD00125024010007");
    // Only 16 characters where the layout asks for 18, so the code is refused with a message and
    // no line is added. The field is emptied all the same, ready for the next scan.
    enter(s, "ABCD001000240100");
    EXPECT_EQ(messages, QStringList{BoxExitFolio::CB_NO_COINCIDE});
    EXPECT_TRUE(s->EDCB->text().isEmpty());
    enter(s, "ABCD00100024010008");
    ASSERT_EQ(s->lines()->rowCount(), 2);
    EXPECT_EQ(s->lines()->value(0, "NOMBRE"), "PRODUCTO P");
    // Two boxes of the same product make two lines but one group; their weights add up to 12.50 +
    // 10.00 = 22.50.
    EXPECT_EQ(s->groups()->rowCount(), 1);
    EXPECT_EQ(s->LKGS->text(), "22.50");
    EXPECT_TRUE(s->BGUARDAR->isEnabled());
    s->BGUARDAR->click();
    // The save writes one exit movement for the product, with the folio as its voucher and the
    // weight of both boxes as its quantity.
    EXPECT_EQ(readCommitted(path, "SELECT CANTIDAD FROM MOVALM WHERE STATUS=21 AND VALE='901'").toDouble(), 22.5);
    // A saved folio can be printed but takes no more scans.
    EXPECT_TRUE(s->BIMPRIMIR->isEnabled());
    EXPECT_FALSE(s->EDCB->isEnabled());
    main.childWindows().last()->close();
    QApplication::processEvents();

    // A sold line and a cancelled one on other folios of the day.
    execCommitted(path, "INSERT INTO SAL_PROD (CIA, FOLIO, ID_MATERIAL, ID_CAJA, FECHA, KGS, FECHA_VENTA, ALMACEN, "
                        "PRODUCTO, VENTA) VALUES (1, 700, 'P', '1', 1, 3, CURRENT_DATE, 'ALM1', 'P', 1)");
    execCommitted(path, "INSERT INTO SAL_PROD (CIA, FOLIO, ID_MATERIAL, ID_CAJA, FECHA, KGS, FECHA_VENTA, ALMACEN, "
                        "PRODUCTO, VENTA) VALUES (1, 701, 'P', '1', 1, 3, CURRENT_DATE, 'ALM1', 'P', 5)");
    // Dated yesterday, so the search for today leaves it out: the three rows expected below are
    // 700, 701 and 901.
    execCommitted(path, "INSERT INTO SAL_PROD (CIA, FOLIO, ID_MATERIAL, ID_CAJA, FECHA, KGS, FECHA_VENTA, ALMACEN, "
                        "PRODUCTO, VENTA) VALUES (1, 702, 'P', '1', 1, 3, DATEADD(-1 DAY TO CURRENT_DATE), 'ALM1', "
                        "'P', 0)");
    auto* q = open<TFCSAL_ALM>(main, "TFCSAL_ALM");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->windowTitle(), "CONSULTAS SALIDAS DEL ALMACEN PARA VENDER");
    // Nothing listed yet: "Imprimir" says so and prints nothing.
    const qsizetype said = messages.size();
    q->BIMPRIMIR->click();
    EXPECT_EQ(messages.mid(said), QStringList{kNoDataToPrint});
    messages.remove(said, 1);
    q->BBUSCAR->click();
    ASSERT_EQ(q->folios()->rowCount(), 3);
    QStringList states;
    // Selecting a folio loads its lines, so the state has to be read after each selection. The
    // texts are sorted afterwards because the test does not depend on the order of the folios.
    for (int r = 0; r < 3; ++r) {
        q->DBGFOLIOS->selectRow(r);
        states << q->folios()->value(r, "FOLIO") + ":" + q->lines()->value(0, "STAT");
    }
    states.sort();
    EXPECT_EQ(states, (QStringList{"700:CON VENTA", "701:CANCELADO", "901:SIN VENTA"}));
    main.childWindows().last()->close();
    QApplication::processEvents();
}

TEST_F(BoxScreens, AFolioTheSaveRefusesStaysOpenWhenTheScreenCloses)
{
    // With a limit of 0 a single product is already too many, which makes the save fail. The 0 in
    // the expected message is this value.
    dmod->NUM_PROD = 0;
    TFMAIN main(*dmod);
    main.resize(1024, 768);
    main.show();
    auto* s = open<TFSALVEN>(main, "TFSALVEN");
    ASSERT_NE(s, nullptr);
    enter(s, "ABCD00125024010007");
    // Closing with unsaved lines asks whether to save. The save is then tried and refused, and the
    // refusal has to stop the closing, or the scanned line would be lost.
    main.childWindows().last()->close();
    QApplication::processEvents();
    EXPECT_EQ(messages, (QStringList{"NO SE HA GUARDADO LA INFORMACION ¿DESEAS GUARDAR ESTE FOLIO?",
                                     "SON MAS DE0 PRODUCTOS Y LAS FACTURAS SOLO ADMITEN 18 PRODUCTOS, FAVOR DE "
                                     "ELIMINAR ALGUNOS PRODUCTOS"}));
    EXPECT_EQ(main.openChildCount(), 1);
    EXPECT_EQ(s->lines()->rowCount(), 1);

    // With its line removed the folio saves nothing and the box is back in stock.
    s->DBGLINEAS->selectRow(0);
    s->removeLine();
    // With no lines left there is no product over the limit, so this save goes through and the
    // folio counts as saved. The window can then close without asking again.
    s->GUARDAR();
    EXPECT_TRUE(s->folio().saved());
    EXPECT_EQ(readCommitted(path, "SELECT STATUS FROM INV_CAJAS").toInt(), 2);
    EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM PREVENTA").toInt(), 0);
    main.childWindows().last()->close();
    QApplication::processEvents();
    EXPECT_EQ(main.openChildCount(), 0);
}

// Covers two screens in turn: the bar code layouts, which show the row from the fixture, and the
// entry of boxes, which turns a waiting box into a stock movement.
TEST_F(BoxScreens, EntryAndLayoutScreensOpenFromTheirHiddenItems)
{
    // A box waiting under entry folio 5, stored with the supplier's code ABCD. The screen has to
    // translate that code to show PRODUCTO P.
    execCommitted(path,
                  "INSERT INTO INV_CAJAS (ID_CIA, ID_MATERIAL, ID_PROD, ID_ALMACEN, ID_CAJA, FECHA, KGS, KGS_REST, "
                  "STATUS, FECHA_CAP, TIPO_ING, FOLIO_ENT) VALUES (1, 'ABCD', 'ABC', 'ALM1', '0001', 2401, 12.5, "
                  "12.5, 1, DATEADD(-1 MINUTE TO CURRENT_TIMESTAMP), 6, 5)");
    execCommitted(path,
                  "INSERT INTO ENT_CAJAS (FOLIO, PROV, FECHA, CAJAS, TIPO_ING) VALUES (5, 'ABC', CURRENT_DATE, 1, 1)");
    TFMAIN main(*dmod);
    main.resize(1024, 768);
    main.show();
    auto* layouts = open<TFCONFIGCB>(main, "TFCONFIGCB");
    ASSERT_NE(layouts, nullptr);
    EXPECT_EQ(layouts->model()->recordCount(), 1);
    EXPECT_EQ(layouts->model()->text("NOMBRE"), "PROVEEDOR ABC");
    main.childWindows().last()->close();
    QApplication::processEvents();

    auto* entry = open<TFINV_ENTCAJAS>(main, "TFINV_ENTCAJAS");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->windowTitle(), "INVENTAREAR ENTRADA DE CAJAS");
    ASSERT_EQ(entry->folios()->rowCount(), 1);
    EXPECT_EQ(entry->LCAJAS->text(), "1");
    EXPECT_EQ(entry->LKGS->text(), "12.50");
    EXPECT_EQ(entry->detail()->value(0, "NOMBRE"), "PRODUCTO P");
    // Saving posts the 12.5 kg as an entry with the folio as its voucher. The box is then no
    // longer waiting, so the detail list is empty.
    entry->BGUARDAR->click();
    EXPECT_EQ(readCommitted(path, "SELECT CANTIDAD FROM MOVALM WHERE STATUS=1 AND VALE='5'").toDouble(), 12.5);
    EXPECT_EQ(entry->detail()->rowCount(), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    main.childWindows().last()->close();
    QApplication::processEvents();
}

// The dialog is given no target: it writes its result into the CAJAG record of the run's data
// module, where the caller picks it up.
TEST_F(BoxScreens, HandCaptureFillsTheRunsBoxRecord)
{
    TFCAP_CAJA dialog;
    EXPECT_EQ(dialog.windowTitle(), "CAPTURA DE CAJA DIRECTA");
    // Saved with no product chosen and no quantity typed, the dialog must leave the record
    // untouched.
    dialog.GUARDAR();
    EXPECT_TRUE(dmod->CAJAG.MATERIAL.isEmpty());
    TFCAP_CAJA second;
    second.DBGPRODUCTOS->selectRow(0);
    second.EDCANTIDAD->setText("12.5");
    second.GUARDAR();
    EXPECT_EQ(dmod->CAJAG.MATERIAL, "0");
    EXPECT_EQ(dmod->CAJAG.CVE_PRODUCTO, "P");
    // The warehouse is not typed in the dialog; it is the one set in the data module.
    EXPECT_EQ(dmod->CAJAG.ALMACEN, "ALM1");
    EXPECT_DOUBLE_EQ(dmod->CAJAG.PESO, 12.5);
    EXPECT_EQ(dmod->CAJAG.COMPLETA, 1);
    // A box captured by hand has no scanned code, and its date and box number hold the same
    // number.
    EXPECT_EQ(dmod->CAJAG.FECHA, dmod->CAJAG.CAJA.toInt());
}

namespace {

// The box screens with the company on the private server, so that the server can end the
// screen's attachment while its folio holds scans.
class BoxScreensOnServer : public BoxScreens {
protected:
    void SetUp() override
    {
        if (!TestServer::installed())
            GTEST_SKIP() << "sin servidor Firebird";
        // The server must run before the base SetUp, which calls freshDatabase and so reaches the
        // override below. On a skipped test neither happens; TearDown still runs and finds two
        // empty pointers, which reset accepts.
        server = std::make_unique<TestServer>();
        BoxScreens::SetUp();
    }
    QString freshDatabase() override { return server->freshCompany("cajas_ui_servidor"); }
    void TearDown() override
    {
        dmod.reset();  // its connection before the server stops
        server.reset();
    }

    std::unique_ptr<TestServer> server;
};

}  // namespace

// Box 7 is on the folio when the server ends the screen's attachment. Box 8 meets the loss and
// says so; scanned again it says that the scans before were not kept, and the folio shows what
// is stored: no line. Both boxes scanned again are saved together under the folio.
TEST_F(BoxScreensOnServer, AFolioWhoseScansTheServerEndedShowsWhatIsStoredAndIsSavedWhole)
{
    TFMAIN main(*dmod);
    main.resize(1024, 768);
    main.show();
    auto* s = open<TFSALVEN>(main, "TFSALVEN");
    ASSERT_NE(s, nullptr);
    enter(s, "ABCD00125024010007");
    ASSERT_EQ(s->lines()->rowCount(), 1);
    // Box 7 was scanned but not saved, so its rows exist only in the transaction that ends here.
    server->endAttachments(path);

    enter(s, "ABCD00100024010008");
    enter(s, "ABCD00100024010008");
    // One message per scan: the first reports that the server is gone, the second that earlier
    // work was lost. Neither scan may add a line, or the folio would go on with box 8 and without
    // box 7.
    EXPECT_EQ(messages, (QStringList{db::kNoServer, KeptWork::MSG_LOST}));
    EXPECT_EQ(s->lines()->rowCount(), 0);
    // Scans are committed only by the save, so neither the folio's lines nor its boxes have left a
    // trace.
    EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM SAL_PROD").toInt(), 0);
    EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM INV_CAJAS").toInt(), 0);

    messages.clear();
    enter(s, "ABCD00125024010007");
    enter(s, "ABCD00100024010008");
    EXPECT_EQ(s->lines()->rowCount(), 2);
    s->BGUARDAR->click();
    EXPECT_EQ(messages, QStringList());
    // Taken from the screen, since this test does not fix the counter.
    const QString folio = s->LFOL->text();
    EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM SAL_PROD WHERE FOLIO=:F", {{"F", folio}}).toInt(), 2);
    // 12.50 + 10.00: both boxes count, and each only once although box 8 was scanned three times
    // in all.
    EXPECT_EQ(
        readCommitted(path, "SELECT SUM(CANTIDAD) FROM MOVALM WHERE STATUS=21 AND VALE=:F", {{"F", folio}}).toDouble(),
        22.5);
    main.childWindows().last()->close();
    QApplication::processEvents();
}

// The query screen of exit folios has read them when the server ends its attachment. It lost
// nothing: it closes without a word (before, its closing commit raised out of the window's
// destructor and ended the program), and opened again it reads the folios at once.
TEST_F(BoxScreensOnServer, AQueryScreenThatOnlyReadClosesQuietlyAfterTheServerEndedItsAttachment)
{
    execCommitted(path, "INSERT INTO SAL_PROD (CIA, FOLIO, ID_MATERIAL, ID_CAJA, FECHA, KGS, FECHA_VENTA, ALMACEN, "
                        "PRODUCTO, VENTA) VALUES (1, 700, 'P', '1', 1, 3, CURRENT_DATE, 'ALM1', 'P', 1)");
    TFMAIN main(*dmod);
    main.resize(1024, 768);
    main.show();
    auto* q = open<TFCSAL_ALM>(main, "TFCSAL_ALM");
    ASSERT_NE(q, nullptr);
    q->BBUSCAR->click();
    const int folios = q->folios()->rowCount();
    ASSERT_GT(folios, 0);
    messages.clear();
    // Deleting from this monitoring table makes Firebird end those attachments. The condition
    // spares the connection that runs the statement, which could not commit otherwise.
    execCommitted(path, "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION");

    main.childWindows().last()->close();
    // close() only schedules the window's deletion, and processEvents does not carry out such
    // deferred deletes. Sending them here runs the destructor inside the test, which is where the
    // ended connection would cause trouble.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(main.openChildCount(), 0);
    // The new screen must read over a working connection at the first click, with the same number
    // of folios and no message to the user.
    q = open<TFCSAL_ALM>(main, "TFCSAL_ALM");
    ASSERT_NE(q, nullptr);
    q->BBUSCAR->click();
    EXPECT_EQ(q->folios()->rowCount(), folios);
    EXPECT_EQ(messages, QStringList());
    main.childWindows().last()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
