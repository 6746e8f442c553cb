/*
 * Plays whole sales on the direct-sale screen with keys, clicks and barcodes, then compares the
 * stored rows with what the screen shows. F6 opens a sale on an exit folio, each accepted barcode
 * becomes a row of SAL_PROD under that folio, and the grids, totals and Save button follow those
 * rows. The fixture leaves the folio counter at 900, so the first new sale is 901, a number many
 * tests rely on. Line counts and values are read back through the database file's path, so they
 * show what was committed. A second fixture repeats the set-up on a private server whose
 * connections can be cut.
 */
#include "SaleUiFixture.h"
#include "core/base/KeptWork.h"
#include "core/base/TFFunctions.h"
#include "core/base/TPARAMSBUSS.h"
#include "core/base/TUTILS_DB.h"
#include "core/ui/TFMAIN.h"
#include "core/ui/TFindmaterial.h"
#include "core/ui/TFormRegistry.h"
#include "core/ui/TGridModel.h"
#include "core/ui/grid/EditGridModel.h"
#include "platform/db/DbError.h"
#include "platform/ui/UiMessages.h"
#include "sales/SaleHeaderData.h"
#include "sales/ui/TFALLOWDELPROD.h"
#include "sales/ui/TFCALC.h"
#include "sales/ui/TFCPREVENTA.h"
#include "sales/ui/TFDET_ITEM.h"
#include "sales/ui/TFVENTADIRECTA.h"
#include "sales/ui/TFVENTADIR_MOD_PRE.h"
#include "support/TestServer.h"
#include "inventory/ui/TFROMANEOADM.h"
#include <functional>
#include <tuple>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

namespace {

// A direct sale on a company with four products at 16 % VAT and the exit-folio counter at 900.
class SaleLinesScreenTest : public SaleUiFixture {
protected:
    // Settings, header data and products are in place before a test opens its screen. Price mode
    // "2" is the default here; tests about mode "1" change the entry before calling open().
    void SetUp() override
    {
        SaleUiFixture::SetUp();
        dmod->PARAMS.insert("DB_SAT", TestDb::satCopy("sale_lines"));
        dmod->PARAMS.insert("TIPO_VENTA_PRECIOS", "2");
        dmod->PARAMS.insert("IVA", "16");
        insertSaleHeaderData(path);
        exec("INSERT INTO UNIDAD (CVE_UNIDAD, DESCRIPCION) VALUES (1, 'PIEZA')");
        // Prices include 16 % VAT: 116 is 100 plus 16, and 58 is 50 plus 8. TRES has a different
        // price at each level, so a test can tell which level was used; GRATIS costs nothing, for
        // the rules about zero prices. The barcode "7500" is also the start of two others, so a
        // lookup by prefix would go wrong.
        product("TRES", "7503", "TRES PRECIOS", 116, 110.20, 104.40);
        product("REF", "750001", "REFRESCO", 116, 116, 116);
        product("GAL", "750002", "GALLETAS", 58, 58, 58);
        product("GRATIS", "7500", "SIN PRECIO", 0, 0, 0);
        TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        // Reads the counter by adding 0, then adds what is missing to reach 900, so the first exit
        // folio is 901 whatever the test database held.
        TUTILS_DB::GET_FOLIO_SALIDA(900 - TUTILS_DB::GET_FOLIO_SALIDA(0, conn), conn);
    }
    // Destroying a screen without closing it may leave the shared pointer set, so it is cleared
    // after each test.
    void TearDown() override { dmod->CONN_BUSQ = nullptr; }

    void exec(const QString& sql, const QVariantMap& params = {}) { execCommitted(path, sql, params); }
    QVariant read(const QString& sql, const QVariantMap& params = {}) { return readCommitted(path, sql, params); }
    // The value defaults to "1" because most settings used here are switches to turn on.
    void param(const QString& key, const QString& module, const QString& value = "1")
    {
        exec("INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES (:K, :M, :V)",
             {{"K", key}, {"M", module}, {"V", value}});
    }
    // The three prices go to the columns P_V_MOST, P_V_CRED and P_V_ESP, in that order, and the
    // product is stored with 16 % VAT and no IEPS.
    void product(const QString& key, const QString& cb, const QString& name, double p1, double p2, double p3)
    {
        exec("INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD, P_V_MOST, P_V_CRED, P_V_ESP, IVA, "
             "PORC_IVA, IEPS, PORC_IEPS, STATUS) VALUES (1, :K, :CB, :N, 1, 1, :P1, :P2, :P3, '1', 16, '0', 0, 1)",
             {{"K", key}, {"CB", cb}, {"N", name}, {"P1", p1}, {"P2", p2}, {"P3", p3}});
    }
    std::unique_ptr<TFVENTADIRECTA> open()
    {
        // The caller's unique_ptr is the owner, so Qt must not delete the screen on close as well.
        auto screen = std::make_unique<TFVENTADIRECTA>();
        screen->setAttribute(Qt::WA_DeleteOnClose, false);
        screen->resize(1000, 700);
        return screen;
    }
    // Types the text into the barcode field and presses Enter.
    static void scan(TFVENTASGRAL& s, const QString& text)
    {
        // The keys arrive one at a time, so a "*" acts while the text is being typed: "3*7503"
        // first sets the quantity to 3 and empties the field, then enters 7503 as the barcode.
        QTest::keyClicks(s.ED_COD_BAR, text);
        QTest::keyClick(s.ED_COD_BAR, Qt::Key_Return);
    }
    static void startSale(TFVENTASGRAL& s) { QTest::keyClick(s.EDFOLSAL, Qt::Key_F6); }
    // ID_CAJA is the number of the line within its folio. The column is pasted into the SQL
    // because a name cannot be a bound parameter; this also lets a caller pass an expression such
    // as TRIM(ID_MATERIAL).
    QVariant line(int folio, int number, const QString& column)
    {
        return read(QString("SELECT %1 FROM SAL_PROD WHERE FOLIO=:F AND ID_CAJA=:L").arg(column),
                    {{"F", folio}, {"L", number}});
    }
    int lines(int folio) { return read("SELECT COUNT(*) FROM SAL_PROD WHERE FOLIO=:F", {{"F", folio}}).toInt(); }
    // The products of the folio's lines, in the order they were entered.
    QString products(int folio)
    {
        // FECHA holds the entry number of the line in these rows, not a date, so ordering by it
        // gives the order of entry. The inner query sorts before LIST joins the keys with spaces,
        // as in "TRES GAL".
        return read("SELECT LIST(PRODUCTO, ' ') FROM (SELECT PRODUCTO FROM SAL_PROD WHERE FOLIO=:F ORDER BY FECHA)",
                    {{"F", folio}})
            .toString();
    }

    // A pre-sale made daysAgo days ago with one line of each given product at 116.00.
    void preventa(int folio, int daysAgo, const QStringList& products, int status = 0, int tipoMov = 1)
    {
        // A status of 1 also stores sale folio 42, the number the refusal message later quotes.
        // The cast gives the bound day count a type inside the expression, and the minus sign
        // turns it into days back from now.
        exec("INSERT INTO PREVENTA (ID_PREVENTA, TIPO_MOV, FECHA_MOV, ID_CLIENTE, USUARIO, STATUS, FOLIO) VALUES "
             "(:F, :T, DATEADD(DAY, -CAST(:D AS INTEGER), CURRENT_TIMESTAMP), 2, 'ANA', :S, :V)",
             {{"F", folio}, {"T", tipoMov}, {"D", daysAgo}, {"S", status}, {"V", status == 1 ? 42 : 0}});
        // Line number and entry number both start at 1. The price is fixed at 100 plus VAT = 116
        // even for GAL, whose catalogue price is 58, so totals of such pre-sales are multiples of
        // 116. A key missing from MATERIA would insert no line.
        for (int i = 0; i < products.size(); ++i)
            exec("INSERT INTO SAL_PROD (CIA, FOLIO, ID_MATERIAL, PRODUCTO, ID_CAJA, FECHA, KGS, ALMACEN, CVE_UNIDAD, "
                 "CB, P_VENTA, PRECIOV) SELECT 1, :F, MATERIAL, MATERIAL, :L, :L, 1, 'ALM1', 1, CB, 100, 116 FROM "
                 "MATERIA WHERE MATERIAL=:P",
                 {{"F", folio}, {"L", i + 1}, {"P", products[i]}});
    }
    // Opens the sale of an existing exit folio.
    static void reuse(TFVENTASGRAL& s, int folio)
    {
        // In new-folio mode F6 would take the next number and ignore the typed one, so Enter first
        // switches the mode. Later calls on the same screen find it already switched.
        if (s.newFolioMode())
            QTest::keyClick(s.EDFOLSAL, Qt::Key_Return);
        s.EDFOLSAL->setText(QString::number(folio));
        startSale(s);
    }
    // Types a quantity into the first line of the detail grid; false when the grid refused it.
    static bool editQuantity(TFVENTASGRAL& s, double quantity)
    {
        // Row 0, column 0 is the quantity of the line shown first. Pending events are processed
        // before returning, so that callers read totals and messages after the grid has settled.
        const bool taken = s.detailLines()->setData(s.detailLines()->index(0, 0), quantity, Qt::EditRole);
        QCoreApplication::processEvents();
        return taken;
    }
};

// The same sale served by the private server, whose attachments can be ended.
class SaleLinesScreenOnServer : public SaleLinesScreenTest {
protected:
    // The skip leaves SetUp() before anything is created. The server has to exist before the
    // parent's set-up runs, because freshDatabase() uses it to create the company.
    void SetUp() override
    {
        if (!TestServer::installed())
            GTEST_SKIP() << "sin servidor Firebird";
        server = std::make_unique<TestServer>();
        SaleLinesScreenTest::SetUp();
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown() after a skipped SetUp() too; without a server there is
        // nothing to undo.
        if (!server)
            return;
        SaleLinesScreenTest::TearDown();
        dmod.reset();  // its connections before the server stops
    }
    // Replaces the parent's database by one on the private server; the rest of the fixture works
    // on it unchanged.
    QString freshDatabase() override { return server->freshCompany("venta_servidor"); }
    // In Firebird, deleting rows of MON$ATTACHMENTS disconnects those clients. The connection
    // running the statement is left out so that it can finish and commit.
    void endAttachments() { exec("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION"); }
    // The calculator's line of 100 x 100 of REFRESCO, typed; then the server ends the attachments.
    void typeAndEndAttachments(TFCALC& calc)
    {
        // Fills the shared selection directly, as if REFRESCO had been picked in the search;
        // set_datos_producto() then takes the product from there.
        dmod->MATERIA_SEL.INS_MAT("ALM1", "", "REF", "REFRESCO", "", "PIEZA", "750001", "16", 116, 116, 116, 0, 0, 0, 1,
                                  1, 1, 0, 0, 0, 0, true, "", "");
        calc.set_datos_producto();
        calc.LEBASE->setText("100");
        calc.LEALTURA->setText("100");
        calc.Button1->click();
        // Confirms that the calculator holds its line before the connections are ended; otherwise
        // there would be nothing to lose.
        EXPECT_EQ(calc.lines()->rowCount(), 1);
        endAttachments();
    }

    // A member of the derived class is destroyed before those of its base, so the server would
    // stop while dmod still had connections. TearDown() resets dmod first for that reason.
    std::unique_ptr<TestServer> server;
};

}  // namespace

TEST_F(SaleLinesScreenTest, F6TakesANewExitFolioAndBarcodesBecomeLines)
{
    auto s = open();
    startSale(*s);
    // The counter stood at 900, so F6 takes 901 and at once stores an open pre-sale (status 0)
    // under it.
    EXPECT_EQ(s->EDFOLSAL->text(), "901");
    EXPECT_EQ(read("SELECT TIPO_MOV FROM PREVENTA WHERE ID_PREVENTA=901").toInt(), 1);
    EXPECT_EQ(read("SELECT STATUS FROM PREVENTA WHERE ID_PREVENTA=901").toInt(), 0);
    EXPECT_EQ(read("SELECT ID_CLIENTE FROM PREVENTA WHERE ID_PREVENTA=901").toInt(), 1);
    EXPECT_FALSE(s->PAN_FIND->isHidden());
    EXPECT_EQ(dmod->FOLIO_SAL_PREVENTA, 901);

    scan(*s, "3*7503");
    ASSERT_EQ(lines(901), 1);
    EXPECT_DOUBLE_EQ(line(901, 1, "KGS").toDouble(), 3);
    EXPECT_EQ(line(901, 1, "FECHA").toInt(), 1);
    // The quantity typed before "*" serves one line; after it the field is back at 1.
    EXPECT_EQ(s->EDCAN->text(), "1");
    EXPECT_EQ(s->ED_COD_BAR->text(), "");
    EXPECT_EQ(s->detailLines()->recordCount(), 1);
    EXPECT_TRUE(s->BBSAVE->isEnabled());

    // Text before "*" that is not a number leaves the quantity alone, whereas "2.5*" shows that
    // decimals are accepted.
    QTest::keyClicks(s->ED_COD_BAR, "ABC*");
    EXPECT_EQ(s->EDCAN->text(), "1");
    QTest::keyClicks(s->ED_COD_BAR, "2.5*");
    EXPECT_EQ(s->EDCAN->text(), "2.5");
    EXPECT_EQ(s->ED_COD_BAR->text(), "");

    messages.clear();
    scan(*s, "999");
    EXPECT_EQ(messages, QStringList({"NO SE ENCONTRO PRODUCTO CON ESTE CODIGO DE BARRAS "}));
    EXPECT_EQ(lines(901), 1);
    // An unknown barcode adds no line and stays in the field, where the cashier can correct it.
    EXPECT_EQ(s->ED_COD_BAR->text(), "999");

    // The next sale takes the next folio; the open one, with lines, is cancelled first.
    s->ED_COD_BAR->clear();
    messages.clear();
    startSale(*s);
    EXPECT_EQ(messages, QStringList({"¿SE CANCELARA LA VENTA Y BUSCARA UNA NUEVA SALIDA?"}));
    EXPECT_EQ(s->EDFOLSAL->text(), "902");
    EXPECT_EQ(s->detailLines()->recordCount(), 0);
    EXPECT_FALSE(s->BBSAVE->isEnabled());
}

TEST_F(SaleLinesScreenTest, EachPriceLevelStoresItsOwnPriceAndThePromotionWhenApplied)
{
    // The promotion runs from yesterday to tomorrow, so it is valid at whatever hour the test
    // runs.
    exec("INSERT INTO PROMOS (ID_PROMO, FECHA_INI, FECHA_FIN, PORC_DESC) VALUES (1, CURRENT_DATE - 1, "
         "CURRENT_DATE + 1, 10)");
    exec("UPDATE MATERIA SET ID_PROMO=1 WHERE MATERIAL='TRES'");
    param("VALIDAR_PROMO_ALL", "ALL_MODULS");
    dmod->PARAMS.insert("FECHA_IN", QDateTime::currentDateTime().toString("dd/MM/yyyy hh:mm:ss"));
    auto s = open();
    const QList<QRadioButton*> levels = s->RGPRECIOS->findChildren<QRadioButton*>();
    ASSERT_EQ(levels.size(), 3);
    startSale(*s);
    // The second level costs 110.20 with VAT, which is 95.00 before it (95.00 x 1.16). The
    // promotion already exists but its box is not ticked, so the discount stored is 0.
    levels[1]->setChecked(true);
    scan(*s, "7503");
    EXPECT_NEAR(line(901, 1, "PRECIOV").toDouble(), 110.20, 1e-9);
    EXPECT_NEAR(line(901, 1, "P_VENTA").toDouble(), 95.00, 1e-6);
    EXPECT_DOUBLE_EQ(line(901, 1, "IMPORTE_DESC_UNI").toDouble(), 0);

    levels[0]->setChecked(true);
    // Ten per cent of 116 is 11.60. It is stored beside the full price and not taken off PRECIOV;
    // the total does the subtraction: 110.20 + 116 - 11.60 = 214.60.
    s->CHBPROMO->setChecked(true);
    scan(*s, "7503");
    EXPECT_NEAR(line(901, 2, "PRECIOV").toDouble(), 116, 1e-9);
    EXPECT_NEAR(line(901, 2, "IMPORTE_DESC_UNI").toDouble(), 11.6, 1e-9);
    EXPECT_DOUBLE_EQ(line(901, 2, "PORC_DESC_UNI").toDouble(), 10);
    EXPECT_EQ(s->LTOT->text(), "214.60");
}

TEST_F(SaleLinesScreenTest, EnterOnAnEmptyBarcodeSearchesAndAPickOfThreeTakesThreeLines)
{
    // Makes products without a price refusable, which the last part of the test uses.
    param("DISABLE_IMPORT_0_ALL", "TFINDMATERIAL");
    auto s = open();
    startSale(*s);
    scan(*s, "7503");
    // The search is modal and blocks scan(), so the timer is set beforehand and fires inside the
    // dialog's own event loop.
    QTimer::singleShot(0, [] {
        auto* search = qobject_cast<TFindmaterial*>(QApplication::activeModalWidget());
        ASSERT_TRUE(search);
        QTest::keyClicks(search->nameField(), "E");
        // All four names contain an "E". Of the four rows, the three selected turn into REF, GAL
        // and TRES, so row 0 is the product without a price.
        ASSERT_EQ(search->results()->rowCount(), 4);
        for (int row : {1, 2, 3})
            search->grid()->selectionModel()->select(search->results()->index(row, 0),
                                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
        search->pick();
    });
    scan(*s, "");
    EXPECT_EQ(lines(901), 4);
    EXPECT_EQ(line(901, 2, "PRODUCTO").toString(), "REF");
    EXPECT_EQ(line(901, 3, "PRODUCTO").toString(), "GAL");
    EXPECT_EQ(line(901, 4, "PRODUCTO").toString(), "TRES");
    // The list of picks must end up empty, or the next entry would find these products still
    // waiting in it.
    EXPECT_TRUE(dmod->LISTA_MATERIA_SEL.isEmpty());
    EXPECT_EQ(s->LNUM_PROD->text(), "4");

    messages.clear();
    scan(*s, "7500");
    EXPECT_EQ(messages, QStringList({"NO PUEDES ELEGIR UN PRODUCTO CON IMPORTE 0"}));
    EXPECT_EQ(lines(901), 4);
}

TEST_F(SaleLinesScreenTest, TheLineLimitStopsFurtherLinesUntilOneIsDeleted)
{
    dmod->PARAMS.insert("NUM_PROD", "3");
    auto s = open();
    startSale(*s);
    for (const char* cb : {"7503", "750001", "750002"})
        scan(*s, cb);
    // The notice comes with the third line, when the limit is reached, and not first at the
    // refused fourth.
    EXPECT_EQ(s->LMSG->text(), "ALCANZO EL LIMITE DE PRODUCTOS ");
    EXPECT_FALSE(s->LMSG->isHidden());
    scan(*s, "7503");
    EXPECT_EQ(lines(901), 3);

    QTest::keyClick(s->ED_COD_BAR, Qt::Key_Delete);  // edits the barcode text only
    EXPECT_EQ(lines(901), 3);
    // The same key sent to the grid deletes a line; that hides the notice and makes room for one
    // more.
    QTest::keyClick(s->DBGDET, Qt::Key_Delete);
    EXPECT_EQ(lines(901), 2);
    EXPECT_TRUE(s->LMSG->isHidden());
    scan(*s, "7503");
    EXPECT_EQ(lines(901), 3);
}

TEST_F(SaleLinesScreenTest, AnExistingFolioMustBeAnUnsoldRecentPreSaleWithLines)
{
    // Sets the age limit to five days; folio 510, six days old, falls just outside it.
    param("VALIDAR_NUM_DIAS_COT_ALL", "TFVENTASGRAL", "5");
    preventa(500, 0, {"REF"}, 1);
    preventa(510, 6, {"REF"});
    preventa(520, 0, {});
    auto s = open();
    // One folio for each reason to refuse: already sold, too old, without lines, unknown. Every
    // other condition is met in the first three, so each message can come from its own rule alone.
    const struct {
        int folio;
        const char* message;
    } cases[] = {{500, "SALIDA CON VENTA YA EXISTENTE 42"},
                 {510, "NO PUEDES USAR ESTA PREVENTA DESPUES DE  5 DIAS"},
                 {520, "No existen datos con este folio de salida"},
                 {77, "NO EXISTE UNA SALIDA CON ESTE FOLIO:77"}};
    for (const auto& c : cases) {
        messages.clear();
        reuse(*s, c.folio);
        EXPECT_EQ(messages, QStringList({c.message})) << c.folio;
        // A refused folio opens no sale, so the next case starts without the question about
        // cancelling one.
        EXPECT_TRUE(s->PAN_FIND->isHidden()) << c.folio;
    }
    messages.clear();
    // The screen is still in existing-folio mode here, so F6 with an empty field has no number to
    // look for and does not take a new one.
    s->EDFOLSAL->clear();
    startSale(*s);
    EXPECT_EQ(messages, QStringList({"NO TIENE FOLIO DE SALIDA O NUM DE COTIZACION"}));
}

TEST_F(SaleLinesScreenTest, ACopyOfAPreSaleTakesANewFolioWithItsLinesAndTexts)
{
    preventa(520, 1, {"REF", "GAL"});
    exec("INSERT INTO FAC_DET_SAL_ALM (CIA, FOL_SAL_ALM, ID_CAJA, DESC_DET) VALUES (1, 520, 2, 'SIN AZUCAR')");
    auto s = open();
    s->CHBCOPIA->setChecked(true);
    reuse(*s, 520);
    // The copy is a new sale: it takes the next folio, along with the customer of the pre-sale.
    EXPECT_EQ(s->EDFOLSAL->text(), "901");
    EXPECT_EQ(lines(901), 2);
    EXPECT_EQ(read("SELECT DESC_DET FROM FAC_DET_SAL_ALM WHERE FOL_SAL_ALM=901 AND ID_CAJA=2").toString(),
              "SIN AZUCAR");
    EXPECT_EQ(read("SELECT ID_CLIENTE FROM PREVENTA WHERE ID_PREVENTA=901").toInt(), 2);
    EXPECT_EQ(s->selectedCustomer(), 2);
    EXPECT_EQ(lines(520), 2);
    // A product scanned now goes to the copy; the original keeps its two lines.
    scan(*s, "7503");
    EXPECT_EQ(lines(901), 3);
    EXPECT_EQ(lines(520), 2);
}

TEST_F(SaleLinesScreenTest, ACopyWhosePreSaleCannotBeWrittenLeavesNoLines)
{
    preventa(520, 1, {"REF", "GAL"});
    exec("UPDATE PREVENTA SET ID_CLIENTE=99 WHERE ID_PREVENTA=520");  // a customer the list does not hold
    auto s = open();
    // With no entry selected and a name that is not in the list, the screen has no customer of its
    // own to put in place of the missing one.
    s->CBCLI->setCurrentIndex(-1);
    s->CBCLI->setEditText("NADIE");
    s->CHBCOPIA->setChecked(true);
    reuse(*s, 520);
    ASSERT_FALSE(messages.isEmpty());
    // The copied lines go only with their pre-sale: nothing of the copy is left for a later commit.
    TCON_DB::COMMIT(s->connection(), false);
    // Counts lines under every folio except the original, so nothing depends on which number the
    // copy had taken.
    EXPECT_EQ(read("SELECT COUNT(*) FROM SAL_PROD WHERE FOLIO<>520").toInt(), 0);
    EXPECT_EQ(lines(520), 2);
}

TEST_F(SaleLinesScreenTest, QuotationsAndWarehouseExitsRefuseChanges)
{
    // Quantity editing is allowed for everybody, so a refusal below is due to the kind of folio
    // and not to the user's rights.
    param("EDIT_CANTIDAD_ALL", "TFVENTADIRECTA");
    preventa(520, 0, {"REF", "GAL"});
    preventa(530, 0, {"REF", "GAL"});
    // The row in COTIZACIONES is what makes pre-sale 530 a quotation, while 540 is a warehouse
    // exit by its movement type 6.
    exec("INSERT INTO COTIZACIONES (ID_COT, FECHA_MOV, ID_CLIENTE) VALUES (530, CURRENT_TIMESTAMP, 2)");
    preventa(540, 0, {"REF", "GAL"}, 0, 6);
    auto s = open();

    reuse(*s, 520);  // an open pre-sale takes every change
    ASSERT_FALSE(s->PAN_FIND->isHidden());
    EXPECT_TRUE(editQuantity(*s, 4));
    // One of the two lines goes from 1 to 4, so the sum is 5 whichever line shows first, and 5 x
    // 116 = 580.
    EXPECT_DOUBLE_EQ(read("SELECT SUM(KGS) FROM SAL_PROD WHERE FOLIO=520").toDouble(), 5);
    EXPECT_EQ(s->LTOT->text(), "580.00");

    for (int folio : {530, 540}) {
        messages.clear();
        reuse(*s, folio);
        // The question concerns the folio left open by the previous step, not the one being
        // opened; accepting it lets the new folio load.
        EXPECT_EQ(messages, QStringList({"¿SE CANCELARA LA VENTA Y BUSCARA UNA NUEVA SALIDA?"})) << folio;
        messages.clear();
        ASSERT_EQ(s->detailLines()->recordCount(), 2) << folio;
        EXPECT_FALSE(editQuantity(*s, 4)) << folio;
        EXPECT_EQ(s->LMSG->text(), "SIN MODIFICAR") << folio;
        EXPECT_TRUE(messages.isEmpty()) << folio;
        // Deleting with F10 and adding by barcode are both tried, then the line count and the sum
        // of quantities must be as they were.
        QTest::keyClick(s->DBGDET, Qt::Key_F10);
        scan(*s, "7503");
        EXPECT_EQ(lines(folio), 2) << folio;
        EXPECT_DOUBLE_EQ(read("SELECT SUM(KGS) FROM SAL_PROD WHERE FOLIO=:F", {{"F", folio}}).toDouble(), 2);
    }
}

TEST_F(SaleLinesScreenTest, AQuotationMayBeModifiedWhenAllowed)
{
    // The setting lifts the refusal of the previous test: the scanned product becomes the
    // quotation's second line.
    param("ALLOW_MODIFY_COT_ALL", "TFVENTASGRAL");
    preventa(530, 0, {"REF"});
    exec("INSERT INTO COTIZACIONES (ID_COT, FECHA_MOV, ID_CLIENTE) VALUES (530, CURRENT_TIMESTAMP, 2)");
    auto s = open();
    reuse(*s, 530);
    scan(*s, "7503");
    EXPECT_EQ(lines(530), 2);
}

TEST_F(SaleLinesScreenTest, DeletingALineSpendsADeletePermission)
{
    param("VALIDAR_DEL_ITEM_ALL", "TFVENTASGRAL");
    exec("INSERT INTO PERMISOSXPV (TIPO_PERMISO, MODULO, PV, NUM_PERMISOS) VALUES ('B', 'TFVENTASGRAL', 'CAJA1', 1)");
    // The sale will be 901 and its first line number 1, so the text can be stored before the line
    // exists; deleting the line must take it away too.
    exec("INSERT INTO FAC_DET_SAL_ALM (CIA, FOL_SAL_ALM, ID_CAJA, DESC_DET) VALUES (1, 901, 1, 'SIN AZUCAR')");
    auto s = open();
    startSale(*s);
    scan(*s, "7503");
    scan(*s, "750001");
    // The newest line shows first; the refresh kept the current line.
    ASSERT_EQ(s->detailLines()->valueAt(0, "PRODUCTO").toString().trimmed(), "REF");
    ASSERT_EQ(s->detailLines()->text("PRODUCTO"), "TRES");
    QTest::keyClick(s->DBGDET, Qt::Key_F10);
    EXPECT_EQ(lines(901), 1);
    EXPECT_EQ(line(901, 2, "PRODUCTO").toString(), "REF");
    EXPECT_EQ(read("SELECT COUNT(*) FROM FAC_DET_SAL_ALM WHERE FOL_SAL_ALM=901").toInt(), 0);
    // The deletion used up the single permission, so the next F10 is refused and the line stays.
    EXPECT_EQ(read("SELECT NUM_PERMISOS FROM PERMISOSXPV WHERE TIPO_PERMISO='B'").toInt(), 0);
    EXPECT_EQ(s->LTOT->text(), "116.00");

    messages.clear();
    QTest::keyClick(s->DBGDET, Qt::Key_F10);
    EXPECT_EQ(messages, QStringList({"SE NECESITA PERMISO DE BORRADO "}));
    EXPECT_EQ(lines(901), 1);

    // The last line of an existing folio: its refresh fails, the permission is spent all the same.
    preventa(520, 0, {"GAL"});
    // One permission is given back so that the next deletion is allowed and can be seen to use it.
    exec("UPDATE PERMISOSXPV SET NUM_PERMISOS=1");
    reuse(*s, 520);
    messages.clear();
    QTest::keyClick(s->DBGDET, Qt::Key_F10);
    EXPECT_EQ(lines(520), 0);
    EXPECT_EQ(read("SELECT NUM_PERMISOS FROM PERMISOSXPV WHERE TIPO_PERMISO='B'").toInt(), 0);
    EXPECT_EQ(messages, QStringList({"Error ACTUALIZAR_DETALLE_VENTA:ERROR AL CONSULTARError NO SE ENCONTRO UNA VENTA "
                                     "CON EL FOLIOS DE SALIDA:520"}));
}

TEST_F(SaleLinesScreenTest, DeletingALineWithTheSupervisorsCode)
{
    param("VALIDARDELPROD_ALL", "TFVENTASGRAL");
    param("CODEDELPRODUCTXQR", "TFVENTASGRAL", "");
    {
        TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        TPARAMSBUSS::saveValueEncrypted(conn, "CODEDELPRODUCTXQR", "TFVENTASGRAL", "SUPER-2024");
        // Commits the stored code before the screen opens, so that the screen's own connection can
        // read it.
        TCON_DB::COMMIT(&conn, true);
    }
    auto s = open();
    startSale(*s);
    scan(*s, "7503");
    scan(*s, "750001");
    // First a code that does not match, then the one derived from the stored secret. The cashier
    // never enters the plain secret: the dialog takes the text that getCadAllowDelProdToQR() makes
    // of it.
    for (const QString& code : {QString("OTRO"), TFFunctions::getCadAllowDelProdToQR("SUPER-2024")}) {
        // A timer is set for each round, since each F10 opens a new dialog. The code is captured
        // by value because the callback runs later, inside the dialog's event loop.
        QTimer::singleShot(0, [code] {
            auto* dialog = qobject_cast<TFALLOWDELPROD*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            dialog->EdCode->setText(code);
            QTest::keyClick(dialog->EdCode, Qt::Key_Return);
        });
        messages.clear();
        QTest::keyClick(s->DBGDET, Qt::Key_F10);
    }
    EXPECT_TRUE(messages.isEmpty());
    // Two lines were scanned, and two attempts with one valid code leave one.
    EXPECT_EQ(lines(901), 1);
}

// Picks the row of the grid with a click, as the cashier does.
static void click(QTableView* grid, int row)
{
    // A table receives mouse events on its viewport, and the cell's position is known once the
    // grid is laid out, so callers show the screen first.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, 2)).center());
}

// TRES, REF, GAL and REF again (406.00): the grouped page, where a sale opens, shows three rows.
// A click on REF's row and ELIMINAR, by F10, by the Delete key or by the button, take both of
// its lines and nothing else; on the detailed page the clicked line alone goes. The same on the
// direct sale and on "VENTA DIR PRECIO MOD".
TEST_F(SaleLinesScreenTest, EliminarTakesTheRowPickedOnThePageShown)
{
    const std::function<std::unique_ptr<TFVENTADIRECTA>()> screens[] = {
        [] { return std::make_unique<TFVENTADIRECTA>(); }, [] { return std::make_unique<TFVENTADIR_MOD_PRE>(); }};
    // Every way gets both the screen and the grid in view, since the keys go to the grid and the
    // button belongs to the screen.
    const std::function<void(TFVENTASGRAL&, QTableView*)> ways[] = {
        [](TFVENTASGRAL&, QTableView* grid) { QTest::keyClick(grid, Qt::Key_F10); },
        [](TFVENTASGRAL&, QTableView* grid) { QTest::keyClick(grid, Qt::Key_Delete); },
        [](TFVENTASGRAL& s, QTableView*) { s.BBDEL->click(); }};
    // Each round opens a sale and takes the next folio, so two screens with three ways each use
    // 901 to 906.
    int folio = 900;
    for (const auto& make : screens) {
        for (std::size_t way = 0; way < std::size(ways); ++way) {
            auto s = make();
            s->setAttribute(Qt::WA_DeleteOnClose, false);
            s->resize(1000, 700);
            showAndWait(*s);
            startSale(*s);
            ++folio;
            for (const char* cb : {"7503", "750001", "750002", "750001"})
                scan(*s, cb);
            const std::string where = s->className().toStdString() + " #" + std::to_string(way);
            ASSERT_EQ(s->PCDETALLEVENTA->currentWidget(), s->DBGGEN) << where;
            // The two lines of REF share one row, so four lines make three rows: 116 + 116 + 58 +
            // 116 = 406.
            ASSERT_EQ(s->groupedLines()->rowCount(), 3) << where;
            EXPECT_EQ(s->LTOT->text(), "406.00") << where;

            click(s->DBGGEN, 1);
            ways[way](*s, s->DBGGEN);
            // Both lines of REF are gone: 406 - 232 = 174.
            EXPECT_EQ(products(folio), "TRES GAL") << where;
            EXPECT_EQ(s->LTOT->text(), "174.00") << where;
            EXPECT_EQ(s->groupedLines()->rowCount(), 2) << where;

            s->SpeedButton2->click();
            ASSERT_EQ(s->PCDETALLEVENTA->currentWidget(), s->DBGDET) << where;
            // REF is scanned again so that three lines stand: TRES, GAL, REF. Removing the one in
            // the middle shows that neither the first nor the newest is taken by mistake.
            scan(*s, "750001");
            ASSERT_TRUE(s->detailLines()->locate("PRODUCTO", "GAL"));
            // locate() has moved the current row to GAL, which gives the click its position
            // whatever the order on the page.
            click(s->DBGDET, s->detailLines()->currentRow());
            ways[way](*s, s->DBGDET);
            EXPECT_EQ(products(folio), "TRES REF") << where;
            EXPECT_EQ(s->LTOT->text(), "232.00") << where;
        }
    }
}

// Each line of a grouped row is one deletion: two lines of REF need two delete permissions.
// With one, nothing goes and the cashier is told; with two, both lines go and both are spent.
TEST_F(SaleLinesScreenTest, AGroupedRowNeedsADeletePermissionForEachOfItsLines)
{
    param("VALIDAR_DEL_ITEM_ALL", "TFVENTASGRAL");
    // One permission for a row of two lines: enough for half of the deletion, which must then not
    // happen at all.
    exec("INSERT INTO PERMISOSXPV (TIPO_PERMISO, MODULO, PV, NUM_PERMISOS) VALUES ('B', 'TFVENTASGRAL', 'CAJA1', 1)");
    const QString left = "SELECT NUM_PERMISOS FROM PERMISOSXPV WHERE TIPO_PERMISO='B'";
    auto s = open();
    showAndWait(*s);
    startSale(*s);
    for (const char* cb : {"7503", "750001", "750001"})
        scan(*s, cb);
    // Row 0 is TRES and row 1 is REF with its two lines.
    click(s->DBGGEN, 1);
    messages.clear();
    QTest::keyClick(s->DBGGEN, Qt::Key_F10);
    EXPECT_EQ(messages, QStringList({"SE NECESITAN 2 PERMISOS DE BORRADO, UNO POR PARTIDA "}));
    EXPECT_EQ(lines(901), 3);
    EXPECT_EQ(read(left).toInt(), 1);

    // REF's row is still picked after the refusal, so F10 is pressed again without another click.
    exec("UPDATE PERMISOSXPV SET NUM_PERMISOS=2");
    messages.clear();
    QTest::keyClick(s->DBGGEN, Qt::Key_F10);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(lines(901), 1);
    EXPECT_EQ(line(901, 1, "PRODUCTO").toString(), "TRES");
    EXPECT_EQ(read(left).toInt(), 0);
    EXPECT_EQ(s->LTOT->text(), "116.00");
}

// A click on the title "CLAVE" orders the grouped page by key: GAL, REF, TRES. REF picked, a
// product scanned later finds its place in that order and REF stays picked; once REF's row goes
// the page keeps the order and highlights TRES, which took its place, and a second F10 takes TRES
// alone.
TEST_F(SaleLinesScreenTest, TheGroupedPageKeepsTheOrderChosenByItsTitles)
{
    auto s = open();
    showAndWait(*s);
    startSale(*s);
    for (const char* cb : {"7503", "750001", "750002"})
        scan(*s, cb);
    // The product keys in the order of the grouped page, unlike products(), which gives them in
    // order of entry.
    const auto shown = [&] {
        QStringList keys;
        for (int row = 0; row < s->groupedLines()->rowCount(); ++row)
            keys << s->groupedLines()->row(row).value("PRODUCTO").trimmed();
        return keys.join(' ');
    };
    // Gives a key when exactly one row is selected and an empty text otherwise, so a lost or
    // doubled selection fails the comparison.
    const auto highlighted = [&] {
        const QModelIndexList rows = s->DBGGEN->selectionModel()->selectedRows();
        return rows.size() == 1 ? s->groupedLines()->row(rows[0].row()).value("PRODUCTO").trimmed() : QString();
    };
    QHeaderView* titles = s->DBGGEN->horizontalHeader();
    // The click lands five pixels inside the second column's title, away from the edge that would
    // resize it.
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {},
                      QPoint(titles->sectionViewportPosition(1) + 5, titles->height() / 2));
    ASSERT_EQ(shown(), "GAL REF TRES");

    click(s->DBGGEN, 1);
    // A product priced 0 is accepted here because the setting that forbids it is not stored.
    // GRATIS sorts between GAL and REF, so REF's row moves down by one while it is picked.
    scan(*s, "7500");
    EXPECT_EQ(shown(), "GAL GRATIS REF TRES");
    EXPECT_EQ(highlighted(), "REF");
    QTest::keyClick(s->DBGGEN, Qt::Key_F10);
    // The stored lines keep their order of entry; sorting by a title changes the page and not the
    // sale.
    EXPECT_EQ(products(901), "TRES GAL GRATIS");
    EXPECT_EQ(shown(), "GAL GRATIS TRES");
    EXPECT_EQ(highlighted(), "TRES");
    QTest::keyClick(s->DBGGEN, Qt::Key_F10);
    EXPECT_EQ(products(901), "GAL GRATIS");
    // GAL at 58.00 and GRATIS at 0 are what is left.
    EXPECT_EQ(s->LTOT->text(), "58.00");
}

// Delete typed in the customer's name (a list the cashier may type in) takes a letter of the name,
// as it does in the barcode field, and no line of the sale.
TEST_F(SaleLinesScreenTest, DeleteInTheCustomersNameEditsTheName)
{
    auto s = open();
    showAndWait(*s);
    startSale(*s);
    for (const char* cb : {"7503", "750001"})
        scan(*s, cb);
    const QString name = s->CBCLI->currentText();
    // With an empty name, Delete would have nothing to remove and the comparison below would hold
    // without proving anything.
    ASSERT_FALSE(name.isEmpty());
    s->CBCLI->setFocus();
    // Delete removes the character after the cursor, so the cursor goes to the start and the name
    // is expected without its first letter.
    QTest::keyClick(s->CBCLI, Qt::Key_Home);
    QTest::keyClick(s->CBCLI, Qt::Key_Delete);
    EXPECT_EQ(s->CBCLI->currentText(), name.mid(1));
    EXPECT_EQ(lines(901), 2);
}

TEST_F(SaleLinesScreenTest, CancellingASaleWithLinesNeedsACancelPermission)
{
    // Turns the check on with no permission stored, so each way of leaving the sale is refused
    // first: F6, closing the window and typing another folio.
    param("VALIDAR_CANCEL_VENTA", "TFVENTASGRAL");
    auto s = open();
    startSale(*s);
    scan(*s, "7503");

    messages.clear();
    startSale(*s);
    EXPECT_EQ(messages, QStringList({"DEBES DE SOLICITAR PERMISO PARA CANCELAR VENTA"}));
    EXPECT_EQ(s->EDFOLSAL->text(), "901");
    messages.clear();
    EXPECT_FALSE(s->close());
    EXPECT_EQ(messages, QStringList({"DEBES DE SOLICITAR PERMISO PARA CANCELAR VENTA"}));
    messages.clear();
    QTest::keyClicks(s->EDFOLSAL, "5");
    // The typed digit is refused with two messages, and the field goes back to 901 with the sale
    // still open.
    EXPECT_EQ(messages, QStringList({"DEBES DE SOLICITAR PERMISO PARA CANCELAR VENTA",
                                     "Existe una venta activa, elimna todas sus partidas e intenta de nuevo "}));
    EXPECT_EQ(s->EDFOLSAL->text(), "901");
    EXPECT_FALSE(s->PAN_FIND->isHidden());

    exec("INSERT INTO PERMISOSXPV (TIPO_PERMISO, MODULO, PV, NUM_PERMISOS) VALUES ('D', 'TFVENTASGRAL', 'CAJA1', 2)");
    // Answers questions with Cancel and accepts every other message. The permission is there now,
    // but a cancellation the cashier takes back must not use it up.
    ui::setMessageHandler([this](ui::Kind kind, const QString& text) {
        messages << text;
        return kind != ui::Kind::Question;  // Cancel
    });
    startSale(*s);
    EXPECT_EQ(s->EDFOLSAL->text(), "901");
    EXPECT_EQ(read("SELECT NUM_PERMISOS FROM PERMISOSXPV WHERE TIPO_PERMISO='D'").toInt(), 2);
    ui::setMessageHandler([this](ui::Kind, const QString& text) {
        messages << text;
        return true;
    });
    // With the question accepted, the sale is cancelled, the next folio is taken and one of the
    // two permissions is spent.
    startSale(*s);
    EXPECT_EQ(s->EDFOLSAL->text(), "902");
    EXPECT_EQ(read("SELECT NUM_PERMISOS FROM PERMISOSXPV WHERE TIPO_PERMISO='D'").toInt(), 1);
    EXPECT_TRUE(s->close());  // the new sale has no lines
}

TEST_F(SaleLinesScreenTest, TypingAnotherFolioClosesTheOpenSaleAndEnterSwitchesTheMode)
{
    auto s = open();
    startSale(*s);
    scan(*s, "7503");
    EXPECT_TRUE(s->newFolioMode());
    // Enter in the folio field switches between taking a new folio and looking for an existing
    // one, and the open sale is not touched by it.
    QTest::keyClick(s->EDFOLSAL, Qt::Key_Return);
    EXPECT_FALSE(s->newFolioMode());
    messages.clear();
    s->EDFOLSAL->clear();
    // Typing the first digit is enough to close the sale. With no permission required and the
    // question accepted, the digit stays in the field, and entry is off until a sale is opened
    // again.
    QTest::keyClicks(s->EDFOLSAL, "9");
    EXPECT_EQ(messages, QStringList({"¿SE CANCELARA LA VENTA Y BUSCARA UNA NUEVA SALIDA?"}));
    EXPECT_EQ(s->EDFOLSAL->text(), "9");
    EXPECT_TRUE(s->PAN_FIND->isHidden());
    EXPECT_FALSE(s->ED_COD_BAR->isEnabled());
    EXPECT_FALSE(s->flags.canInsert());
    QTest::keyClick(s->EDFOLSAL, Qt::Key_Return);
    EXPECT_TRUE(s->newFolioMode());
}

TEST_F(SaleLinesScreenTest, TotalsAtStoredPrices)
{
    auto s = open();
    startSale(*s);
    scan(*s, "2*750001");
    scan(*s, "750002");
    // 2 x 116 + 58 = 290 with VAT; before it 290 / 1.16 = 250, which leaves 40 of VAT.
    EXPECT_EQ(s->LTOT->text(), "290.00");
    EXPECT_EQ(s->ST_SUBTOTAL->text(), "250.00");
    EXPECT_EQ(s->ST_IVA->text(), "40.00");
    // Counts lines, not pieces: three units in two lines give 2.
    EXPECT_EQ(s->LNUM_PROD->text(), "2");
    EXPECT_EQ(s->STTOTISR->text(), "");
    EXPECT_DOUBLE_EQ(s->totals.total, 290);
    EXPECT_DOUBLE_EQ(s->TOT_GLOBAL, 290);
    EXPECT_EQ(s->groupedLines()->rowCount(), 2);
}

TEST_F(SaleLinesScreenTest, RetainedTaxesGiveTheSameTotalsInBothPriceModes)
{
    // 1160 is 1000 before VAT plus 160, so the retained amounts can be read straight from their
    // rates.
    product("MIL", "1000", "SERVICIO", 1160, 1160, 1160);
    for (const char* mode : {"2", "1"}) {
        // The total label of price mode 1 shows one decimal.
        const auto total = [mode](const QString& text) { return QString(mode) == "1" ? text.chopped(1) : text; };
        dmod->PARAMS.insert("TIPO_VENTA_PRECIOS", mode);
        auto s = open();
        startSale(*s);
        scan(*s, "1000");
        // One click turns on both retentions: 1000 x 0.1 = 100.00 and 1000 x 0.106666 = 106.67
        // after rounding. The total is 1160 - 100 - 106.67 = 953.33.
        s->CHBIMPUESTOSRET->click();
        EXPECT_TRUE(s->CHBISR->isChecked()) << mode;
        EXPECT_TRUE(s->CHBIVARET->isChecked()) << mode;
        EXPECT_EQ(s->STTOTISR->text(), "100.00") << mode;
        EXPECT_EQ(s->STIVARETTOT->text(), "106.67") << mode;
        EXPECT_EQ(s->LTOT->text(), total("953.33")) << mode;
        EXPECT_DOUBLE_EQ(s->totals.total, 953.33) << mode;
        EXPECT_EQ(s->isrRateText, "0.1") << mode;
        EXPECT_EQ(s->retainedVatRateText, "0.106666") << mode;

        // Without the VAT retention just the 100 of ISR comes off, giving 1,060.00; removing the
        // group as well brings back the full 1,160.00.
        s->CHBIVARET->click();
        EXPECT_EQ(s->STIVARETTOT->text(), "") << mode;
        EXPECT_EQ(s->LTOT->text(), total("1,060.00")) << mode;
        s->CHBIMPUESTOSRET->click();
        EXPECT_EQ(s->STTOTISR->text(), "") << mode;
        EXPECT_EQ(s->LTOT->text(), total("1,160.00")) << mode;
        // The next round opens another screen within the same test, before TearDown() could clear
        // the pointer.
        dmod->CONN_BUSQ = nullptr;
    }
}

TEST_F(SaleLinesScreenTest, ACatalogRowWithoutPriceStopsTheSave)
{
    dmod->PARAMS.insert("TIPO_VENTA_PRECIOS", "1");
    auto s = open();
    startSale(*s);
    scan(*s, "750001");
    EXPECT_TRUE(s->BBSAVE->isEnabled());
    messages.clear();
    scan(*s, "7500");
    EXPECT_EQ(messages, QStringList({"AVISAR A ADMINISTRACION UNO DE LOS PRODUCTOS NO TIENE PRECIO"}));
    // One line without a price turns saving off for the whole sale, although it was possible with
    // the first line; the total still shows that line's 116.0.
    EXPECT_FALSE(s->BBSAVE->isEnabled());
    EXPECT_EQ(s->LTOT->text(), "116.0");
}

TEST_F(SaleLinesScreenTest, F3OpensAPickedPreSale)
{
    preventa(520, 0, {"REF", "GAL"});
    auto s = open();
    showAndWait(*s);
    // F3 picks an existing pre-sale, so the screen first leaves new-folio mode.
    QTest::keyClick(s->EDFOLSAL, Qt::Key_Return);
    ASSERT_FALSE(s->newFolioMode());
    s->EDFOLSAL->setFocus();
    QTimer::singleShot(0, [] {
        auto* picker = qobject_cast<TFCPREVENTA*>(QApplication::activeModalWidget());
        ASSERT_TRUE(picker);
        // Makes sure the first row is the seeded pre-sale before Enter accepts it.
        ASSERT_EQ(picker->rows()->value(0, "ID_PREVENTA"), "520");
        QTest::keyClick(picker->DBG, Qt::Key_Return);
    });
    QTest::keyClick(s->EDFOLSAL, Qt::Key_F3);
    EXPECT_EQ(s->EDFOLSAL->text(), "520");
    EXPECT_EQ(s->detailLines()->recordCount(), 2);
    EXPECT_FALSE(s->PAN_FIND->isHidden());
    EXPECT_EQ(s->focusWidget(), s->ED_COD_BAR);
    EXPECT_EQ(s->selectedCustomer(), 2);

    // Closed without a pick, the sale stays as it is.
    s->EDFOLSAL->setFocus();
    EXPECT_TRUE(closingModals([&] { QTest::keyClick(s->EDFOLSAL, Qt::Key_F3); }));
    EXPECT_EQ(s->EDFOLSAL->text(), "520");
    EXPECT_FALSE(s->PAN_FIND->isHidden());
}

TEST_F(SaleLinesScreenTest, TheOpenPreSaleFollowsTheCustomerSaleKindAndPromotion)
{
    param("ENABLE_APPLY_PROMO_ALL", "TFVENTASGRAL");
    auto s = open();
    const auto selectCustomer = [&](const QString& name) {
        s->CBCLI->setCurrentIndex(s->CBCLI->findText(name, Qt::MatchStartsWith));
        s->CBCLIExit();
    };
    selectCustomer("COMERCIALIZADORA");  // no sale open: nothing is written
    EXPECT_EQ(read("SELECT COUNT(*) FROM PREVENTA").toInt(), 0);
    // The customer chosen before the sale began is the one written when F6 creates the pre-sale.
    startSale(*s);
    EXPECT_EQ(read("SELECT ID_CLIENTE FROM PREVENTA WHERE ID_PREVENTA=901").toInt(), 2);
    selectCustomer("JUAN PEREZ");
    EXPECT_EQ(read("SELECT ID_CLIENTE FROM PREVENTA WHERE ID_PREVENTA=901").toInt(), 3);
    s->RB_CREDITO->setChecked(true);
    EXPECT_EQ(read("SELECT FORMA_VENTA FROM PREVENTA WHERE ID_PREVENTA=901").toInt(), 1);
    s->CHBPROMO->click();
    EXPECT_TRUE(read("SELECT APPLY_PROMO FROM PREVENTA WHERE ID_PREVENTA=901").toBool());
    // Customer, sale kind and promotion were each written to the same row; no change added a
    // second pre-sale.
    EXPECT_EQ(read("SELECT COUNT(*) FROM PREVENTA").toInt(), 1);
}

TEST_F(SaleLinesScreenTest, LineTextAndTheAreaCalculatorsLines)
{
    auto s = open();
    startSale(*s);
    scan(*s, "7503");
    // The text dialog is modal, so the timer that fills it in is set before F9 opens it.
    QTimer::singleShot(0, [] {
        auto* text = qobject_cast<TFDET_ITEM*>(QApplication::activeModalWidget());
        ASSERT_TRUE(text);
        EXPECT_EQ(text->LPRODUCTO->text(), "TRES PRECIOS");
        text->MemoDET->setPlainText("SIN AZUCAR");
        text->Button1->click();
    });
    QTest::keyClick(s->ED_COD_BAR, Qt::Key_F9);
    EXPECT_EQ(read("SELECT DESC_DET FROM FAC_DET_SAL_ALM WHERE FOL_SAL_ALM=901 AND ID_CAJA=1").toString(),
              "SIN AZUCAR");

    QTimer::singleShot(0, [this] {
        auto* calc = qobject_cast<TFCALC*>(QApplication::activeModalWidget());
        ASSERT_TRUE(calc);
        dmod->MATERIA_SEL.INS_MAT("ALM1", "", "REF", "REFRESCO", "", "PIEZA", "750001", "16", 116, 116, 116, 0, 0, 0, 1,
                                  1, 1, 0, 0, 0, 0, true, "", "");
        calc->set_datos_producto();
        calc->LEBASE->setText("100");
        calc->LEALTURA->setText("100");
        calc->Button1->click();
        // F12 hands the calculator's lines over to the sale, whereas Escape would close it without
        // doing so.
        QTest::keyClick(calc, Qt::Key_F12);
    });
    QTest::keyClick(s->ED_COD_BAR, Qt::Key_F7);
    EXPECT_EQ(lines(901), 2);
    EXPECT_EQ(line(901, 2, "PRODUCTO").toString(), "REF");
    EXPECT_DOUBLE_EQ(line(901, 2, "KGS").toDouble(), 10);
    // A line from the calculator brings a description of its own, stored under the same line
    // number.
    EXPECT_FALSE(read("SELECT DESC_DET FROM FAC_DET_SAL_ALM WHERE FOL_SAL_ALM=901 AND ID_CAJA=2").isNull());
    EXPECT_EQ(s->detailLines()->recordCount(), 2);
}

TEST_F(SaleLinesScreenTest, TheCurrentLinesPictureAndTheOtherView)
{
    dmod->PARAMS.insert("IMAGEN_EN_VENTA", "1");
    QImage red(40, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray jpg;
    QBuffer buffer(&jpg);
    red.save(&buffer, "JPG");
    exec("INSERT INTO PRODUCTO_GRAL (CIA, MATERIAL, NOMBRE, IMAGEN) VALUES (1, 'REF', 'REFRESCO', :I)", {{"I", jpg}});
    const QString saved = dmod->PATH_APP + "imagenprod.jpg";
    // A file left by an earlier run would satisfy the check on the saved picture, so it is removed
    // first.
    QFile::remove(saved);

    auto s = open();
    startSale(*s);
    scan(*s, "7503");  // no picture of its own
    EXPECT_TRUE(s->ImagepROD->pixmap().isNull());
    scan(*s, "750001");
    // A refresh keeps the current line, so the newest line, REF in row 0, has to be selected
    // before its picture appears.
    s->DBGDET->setCurrentIndex(s->detailLines()->index(0, 0));
    ASSERT_EQ(s->detailLines()->text("PRODUCTO"), "REF");
    // The stored picture is 40 pixels wide and is shown at 120. The click saves it at that shown
    // width, not at the stored one.
    EXPECT_EQ(s->ImagepROD->pixmap().width(), 120);
    QTest::mouseClick(s->ImagepROD, Qt::LeftButton);
    EXPECT_EQ(QImage(saved).width(), 120);
    QFile::remove(saved);

    EXPECT_EQ(s->PCDETALLEVENTA->currentIndex(), 1);  // the grouped view unless "VISTA_VENTA_DETALLE"
    s->SpeedButton2->click();
    EXPECT_EQ(s->PCDETALLEVENTA->currentIndex(), 0);

    messages.clear();
    onNextModal<TFROMANEOADM>([](TFROMANEOADM*) {});
    s->F->click();  // the packing list closed without a choice
    EXPECT_EQ(messages, QStringList({"SIN SELECCION..."}));
}

TEST_F(SaleLinesScreenTest, AnOpenSaleFitsTheSmallestDisplay)
{
    // The main window creates its forms by name, so the class has to be registered before
    // LLAMAR_FORM() asks for it.
    TFormRegistry::registerForm("TFVENTADIRECTA", [](QWidget* owner) { return new TFVENTADIRECTA(owner); });
    TFMAIN main(*dmod);
    main.resize(1024, 768);
    main.show();
    main.LLAMAR_FORM("TFVENTADIRECTA");
    ASSERT_EQ(main.openChildCount(), 1);
    QMdiSubWindow* window = main.childWindows().first();
    auto* sale = qobject_cast<TFVENTADIRECTA*>(window->widget());
    ASSERT_TRUE(sale);
    // Starting a sale shows the entry panel, so the controls are measured with the screen at its
    // fullest.
    startSale(*sale);
    scan(*sale, "7503");
    EXPECT_FALSE(sale->PAN_FIND->isHidden());
    EXPECT_EQ(unreachableControls(window), QStringList());
    window->close();
}

TEST_F(SaleLinesScreenTest, APackingListMadeForTheSaleBecomesItsLines)
{
    auto s = open();
    startSale(*s);
    onNextModal<TFROMANEOADM>([this](TFROMANEOADM* list) {
        EXPECT_EQ(list->getMovAlm(), 21);
        EXPECT_TRUE(list->RBSALIDA->isChecked());
        int ctrl = 0;
        // Three boxes, two of them with the same barcode: TRES has 2 + 1 = 3 and REF 1.5. Joined
        // by barcode they make two lines.
        for (const auto& [cb, product, quantity] :
             {std::tuple{"7503", "TRES", 2.0}, std::tuple{"750001", "REF", 1.5}, std::tuple{"7503", "TRES", 1.0}})
            exec("INSERT INTO ROMANEO_DATA_DET (NOTRX, CTRL, CB_PROD, IDPROD, CBBOX, CANTIDAD, NUMPAQUETE, STATUSBOX) "
                 "VALUES (:N, :C, :CB, :P, :BOX, :Q, 0, 10)",
                 {{"N", list->TRX},
                  {"C", ++ctrl},
                  {"CB", cb},
                  {"P", product},
                  {"BOX", "CAJA" + QString::number(ctrl)},
                  {"Q", quantity}});
        list->SAVE();
    });
    s->F->click();
    ASSERT_EQ(lines(901), 2);
    // One line per barcode, in barcode order, with the boxes' total.
    EXPECT_EQ(line(901, 1, "TRIM(ID_MATERIAL)").toString(), "REF");
    EXPECT_DOUBLE_EQ(line(901, 1, "KGS").toDouble(), 1.5);
    EXPECT_EQ(line(901, 2, "TRIM(ID_MATERIAL)").toString(), "TRES");
    EXPECT_DOUBLE_EQ(line(901, 2, "KGS").toDouble(), 3);

    messages.clear();
    // A list closed without saving is reported and leaves the lines of the earlier one in place.
    onNextModal<TFROMANEOADM>([](TFROMANEOADM*) {});
    s->F->click();
    EXPECT_EQ(messages, QStringList{"SIN SELECCION..."});
    EXPECT_EQ(lines(901), 2);
}

// The calculator's lines wait in the sale's transaction while the server ends its attachment.
// Closed with Escape, the sale commits what the calculator left: the user reads that what was
// captured was not kept (once), and the next barcode is a line as always. Closed with F12, the
// copy into the sale meets the loss; the next action says that the capture was not kept and the
// one after goes on. The grid always shows the lines stored.
TEST_F(SaleLinesScreenOnServer, CalculatorLinesLostWithTheServerAreSaidLostAndTheSaleGoesOn)
{
    auto s = open();
    startSale(*s);
    scan(*s, "7503");
    ASSERT_EQ(lines(901), 1);
    messages.clear();

    onNextModal<TFCALC>([this](TFCALC* calc) {
        typeAndEndAttachments(*calc);
        QTest::keyClick(calc, Qt::Key_Escape);
    });
    QTest::keyClick(s->ED_COD_BAR, Qt::Key_F7);
    // Exactly one message in the list: the loss is told once, and the next scan, checked against
    // the same list, adds nothing to it.
    EXPECT_EQ(messages, QStringList{KeptWork::MSG_LOST});
    scan(*s, "750002");
    EXPECT_EQ(messages, QStringList{KeptWork::MSG_LOST});
    EXPECT_EQ(lines(901), 2);
    EXPECT_EQ(s->detailLines()->recordCount(), 2);

    messages.clear();
    onNextModal<TFCALC>([this](TFCALC* calc) {
        typeAndEndAttachments(*calc);
        QTest::keyClick(calc, Qt::Key_F12);
    });
    QTest::keyClick(s->ED_COD_BAR, Qt::Key_F7);
    // The copy did not reach the sale, so the lines stored before the loss are still all there is.
    EXPECT_EQ(lines(901), 2);
    EXPECT_EQ(s->detailLines()->recordCount(), 2);
    scan(*s, "750002");
    // The refused barcode stays in the field, so pressing Enter again repeats it without typing.
    EXPECT_EQ(s->ED_COD_BAR->text(), "750002");
    QTest::keyClick(s->ED_COD_BAR, Qt::Key_Return);  // tried again
    // The order matters: the missing server is reported when F12 tries to copy, and the lost
    // capture at the scan that follows. The repeated Enter adds the third line without a message.
    EXPECT_EQ(messages, (QStringList{db::kNoServer, KeptWork::MSG_LOST}));
    EXPECT_EQ(lines(901), 3);
    EXPECT_EQ(s->detailLines()->recordCount(), 3);
}
