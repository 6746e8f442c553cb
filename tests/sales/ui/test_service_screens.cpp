/*
 * Drives the service sale, the credit note on services and the service places through their own
 * widgets, then compares labels, captured messages and committed rows. SetUp leaves a product in
 * stock, two free places and folio counters at known values, so tests can name the exact folio a
 * save takes. A typical pass presses BBGENERAR for an order, BBADD for a line, fills the cells by
 * column title and presses BBSAVE. Parameters and catalog rows are put in place before the screen
 * that reads them is built. Some tests open the screens inside a main window of 1024x768 to check
 * that their controls can be reached.
 */
#include "SaleUiFixture.h"
#include "core/base/TUTILS_DB.h"
#include "core/ui/TFMAIN.h"
#include "core/ui/TFormRegistry.h"
#include "core/ui/TGridModel.h"
#include "core/ui/grid/EditGridModel.h"
#include "sales/SaleHeaderData.h"
#include "sales/TillTicket.h"
#include "sales/rules/ServicePlaces.h"
#include "sales/ui/TFCCONSIGNACION.h"
#include "sales/ui/TFDEV_CONSIG.h"
#include "sales/ui/TFNOTASCRED_SERV.h"
#include "sales/ui/TFSERVICIOS.h"
#include "sales/ui/TFVCONSIGNACION.h"
#include "sales/ui/TFVENTADIR_MOD_PRE.h"
#include "sales/ui/TFVENTA_TO_SERVICIOS.h"
#include "sales/ui/TFVentaServicios.h"
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolButton>

namespace {

// Two service places, the product REF at 116.00 with ten pieces in ALM1, exit folios from 901,
// tickets from 1001.
class ServiceScreensTest : public SaleUiFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first: dmod and path, used from here on, must already be set up.
        SaleUiFixture::SetUp();
        dmod->PARAMS.insert("DB_SAT", TestDb::satCopy("service_screens"));
        dmod->PARAMS.insert("TIPO_VENTA_PRECIOS", "2");
        dmod->PARAMS.insert("IVA", "16");
        dmod->PARAMS.insert("COMISION", "0");
        dmod->PARAMS.insert("EJEC_INV_PEPS_EN_VENTAS", "1");
        dmod->PARAMS.insert("COBRO_EFECTIVO", "0");
        // High enough that the limit on lines does not get in the way; tests about the limit put
        // in their own value before building the screen.
        dmod->PARAMS.insert("NUM_PROD", "500");
        for (const char* key : {"NOM_SYS", "RFC_CIA", "NOMBRE"})
            dmod->PARAMS.insert(key, "EMPRESA");
        insertSaleHeaderData(path);
        exec("INSERT INTO UNIDAD (CVE_UNIDAD, DESCRIPCION) VALUES (1, 'PIEZA')");
        exec("INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD, P_V_MOST, P_V_CRED, P_V_ESP, IVA, "
             "PORC_IVA, IEPS, PORC_IEPS, STATUS) VALUES (1, 'REF', '750001', 'REFRESCO', 1, 1, 116, 116, 116, '1', 16, "
             "'0', 0, 1)");
        exec("INSERT INTO SERVICIOS (ID_SERVICIO, DESCRIPCION_SERV, STATUS) VALUES (1, 'MESA 1', 0)");
        exec("INSERT INTO SERVICIOS (ID_SERVICIO, DESCRIPCION_SERV, STATUS) VALUES (2, 'MESA 2', 0)");
        till::enterStock(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE, {"REF"}, 10, "INICIAL");
        TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        // Called with 0 the counter is read, with a difference it is moved, so 900 is reached
        // whatever the stock entry above used: from 3, adding 897 gives 900, and the next sale
        // gets 901. The ticket counter is brought to 1000 in the same way.
        TUTILS_DB::GET_FOLIO_SALIDA(900 - TUTILS_DB::GET_FOLIO_SALIDA(0, conn), conn);
        TUTILS_DB::GET_FOLIO("T", 1000 - TUTILS_DB::GET_FOLIO("T", 0, conn), conn);
        // The screens work on other connections, so the counters must be committed before a test
        // starts.
        TCON_DB::COMMIT(&conn, true);
    }
    // Runs after the test body, when the screens local to it are already destroyed, and leaves no
    // connection pointer behind in dmod.
    void TearDown() override { dmod->CONN_BUSQ = nullptr; }

    void exec(const QString& sql, const QVariantMap& params = {}) { execCommitted(path, sql, params); }
    // Sees committed data, so a check through it proves that a save really reached the database.
    QVariant read(const QString& sql) { return readCommitted(path, sql); }
    QString said() const { return messages.join("|"); }
    // Adding 0 reads the last folio taken without moving the counter: 1000 while the screen
    // announces 1001.
    int ticketCounter()
    {
        TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        const int folio = TUTILS_DB::GET_FOLIO("T", 0, conn);
        TCON_DB::COMMIT(&conn, true);
        return folio;
    }
    static void setCell(TGridModel* grid, int row, const QString& title, const QString& text)
    {
        // The column is found by its visible title, not its field name, and the value goes in
        // through the edit role, as typing does, so the model can recompute the line. A failed
        // assertion here ends this helper, not the test that called it.
        for (int c = 0; c < grid->columnCount(); ++c)
            if (grid->columns().at(c).title == title) {
                ASSERT_TRUE(grid->setData(grid->index(row, c), text, Qt::EditRole)) << title.toStdString();
                return;
            }
        FAIL() << title.toStdString();
    }
    // The sale screen shown in the next modal dialog, for checks while it is open.
    template <class Sale>
    static void onSaleDialog(std::function<void(Sale*)> checks)
    {
        // The checks are copied into the handler because it runs later, when the dialog opens and
        // onSaleDialog has already returned.
        onNextModal<QDialog>([checks](QDialog* dialog) {
            Sale* sale = dialog->findChild<Sale*>();
            ASSERT_TRUE(sale);
            checks(sale);
        });
    }
    static void scan(TFVENTASGRAL& s, const QString& cb)
    {
        // Types the code and then Return, the way a bar code scanner sends it.
        QTest::keyClicks(s.ED_COD_BAR, cb);
        QTest::keyClick(s.ED_COD_BAR, Qt::Key_Return);
    }
};

}  // namespace

TEST_F(ServiceScreensTest, AServiceTicketIsTypedLineByLineAndSavedWithoutTakingTicketFoliosBefore)
{
    dmod->PARAMS.insert("NUM_PROD", "3");
    TFVentaServicios s;
    // The screen is a local variable; with delete-on-close left on, closing it would delete an
    // object that the stack destroys as well.
    s.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(s.LFOLIO->text(), "1001");
    // Switching the document type twice must just change the folio announced. If each switch took
    // one, the label would move past 1001 and the counter past 1000.
    for (int i = 0; i < 2; ++i) {
        s.RB_FACTURA->setChecked(true);
        EXPECT_EQ(s.LFOLIO->text(), "1");
        s.RB_TICKET->setChecked(true);
    }
    EXPECT_EQ(s.LFOLIO->text(), "1001");
    EXPECT_EQ(ticketCounter(), 1000);

    s.BBGENERAR->click();
    // BBGENERAR creates the order that lines are attached to, and from then on the choice in
    // RGTIPO_IMP is locked.
    EXPECT_GT(s.order(), 0);
    EXPECT_FALSE(s.RGTIPO_IMP->isEnabled());
    s.BBADD->click();
    QTest::keyClicks(s.ED_COD_BAR, "750001");
    QTest::keyClick(s.ED_COD_BAR, Qt::Key_Return);
    ASSERT_EQ(s.lines()->rowCount(), 2) << said().toStdString();
    EXPECT_EQ(s.lines()->value(0, "PRODUCTO").trimmed(), "SERV01");
    EXPECT_EQ(s.lines()->value(1, "PRODUCTO").trimmed(), "REF");
    EXPECT_EQ(s.lines()->value(1, "DESC_UNIDAD"), "PIEZA");
    setCell(s.lines(), 0, "DESCRIPCION", "LAVADO");
    setCell(s.lines(), 0, "PRECIO UNITARIO", "100");
    setCell(s.lines(), 1, "CANTIDAD VENDIDA", "2");
    setCell(s.lines(), 1, "PRECIO UNITARIO", "50");
    // With 16 % tax the service at 100 comes to 116, and two pieces at 50 come to 116 as well,
    // 232.00 together.
    EXPECT_DOUBLE_EQ(s.lines()->value(0, "TOTALMIVA").toDouble(), 116);
    EXPECT_DOUBLE_EQ(s.lines()->value(1, "TOTAL").toDouble(), 116);
    EXPECT_EQ(s.LTOT->text(), "232.00");

    // Two more lines make four against a limit of three, so the save is refused and stores
    // nothing.
    s.BBADD->click();
    s.BBADD->click();
    s.BBSAVE->click();
    EXPECT_EQ(messages.last(), "Son mas de 3 PRODUCTOS");
    EXPECT_EQ(read("SELECT COUNT(*) FROM VENTA").toInt(), 0);
    // The fourth line is removed directly in the table, so the screen must reread its lines to
    // know that it is back at three, which the limit still accepts.
    exec(QString("DELETE FROM PREVENTA_DET WHERE FOLIO_OS=%1 AND CTRL=4").arg(s.order()));
    s.refreshLines();

    s.BBSAVE->click();
    // The refused save took no folio: this one gets 1001, the number announced from the start.
    EXPECT_EQ(s.stored().folio, 1001) << said().toStdString();
    EXPECT_EQ(s.LFOLIO->text(), "1001");
    EXPECT_DOUBLE_EQ(read("SELECT TOTAL FROM VENTA WHERE TIPO_DOC=2 AND FOLIO=1001").toDouble(), 232);
    // The third line was left without description or price and is saved too, which is why there
    // are three rows for a total of 232.
    EXPECT_EQ(read("SELECT COUNT(*) FROM FAC_DET_SERVICIOS").toInt(), 3);
    EXPECT_FALSE(s.BBSAVE->isEnabled());
    EXPECT_TRUE(s.BBPRINT->isEnabled());
    EXPECT_EQ(read("SELECT COUNT(*) FROM MOVALM WHERE STATUS > 20").toInt(), 0);
}

// An order with more lines than "NUM_PROD" is refused and nothing is saved, whatever the setting
// holds: 0 or less takes no line at all.
TEST_F(ServiceScreensTest, AnOrderWithMoreLinesThanTheSettingIsRefused)
{
    struct Case {
        const char* numProd;
        int lines;
        const char* refusal;  // empty: saved
    };
    // The limit itself is allowed: with "2", two lines are saved and three are refused.
    for (const Case& c : {Case{"0", 1, "Son mas de 0 PRODUCTOS"}, Case{"-1", 1, "Son mas de -1 PRODUCTOS"},
                          Case{"2", 2, ""}, Case{"2", 3, "Son mas de 2 PRODUCTOS"}}) {
        dmod->PARAMS.insert("NUM_PROD", c.numProd);
        TFVentaServicios s;
        s.setAttribute(Qt::WA_DeleteOnClose, false);
        s.BBGENERAR->click();
        for (int i = 0; i < c.lines; ++i) {
            s.BBADD->click();
            // A new line goes to the end of the grid, so the loop counter is also its row.
            setCell(s.lines(), i, "DESCRIPCION", "LAVADO");
            setCell(s.lines(), i, "PRECIO UNITARIO", "100");
        }
        ASSERT_EQ(s.lines()->rowCount(), c.lines);
        // The cases share one database, so the count is compared with the one before this save
        // rather than with a fixed number.
        const int saved = read("SELECT COUNT(*) FROM VENTA").toInt();
        // Forgets what the earlier cases and steps said, so that the message checked comes from
        // this save.
        messages.clear();
        s.BBSAVE->click();
        const bool refused = !QString(c.refusal).isEmpty();
        EXPECT_EQ(messages.contains(c.refusal), refused) << c.numProd << " " << c.lines << ": " << said().toStdString();
        EXPECT_EQ(read("SELECT COUNT(*) FROM VENTA").toInt(), refused ? saved : saved + 1)
            << c.numProd << " " << c.lines << ": " << said().toStdString();
    }
}

// A service sale starts on customer 1 or on none, and on no bank: left out of the list, customer 1
// is not replaced by the first one listed (the save is refused until one is chosen), and an
// unchosen bank stores bank 0.
TEST_F(ServiceScreensTest, AServiceSaleStoresOnlyTheCustomerAndBankChosen)
{
    // Both changes come before the screen is built, since its lists are checked right after. The
    // bank row matters: without one, an empty selection would prove nothing.
    exec("DELETE FROM CLIENTES WHERE CLAVE=1");
    exec("INSERT INTO BANCOS (ID_BANCO, DESCRIPCION) VALUES (1, 'BANCO DEMO')");
    TFVentaServicios s;
    s.setAttribute(Qt::WA_DeleteOnClose, false);
    // -1 is Qt's index for no selection.
    EXPECT_EQ(s.CBCLI->currentIndex(), -1);
    EXPECT_EQ(s.CBBANCO->currentIndex(), -1);
    s.BBGENERAR->click();
    s.BBADD->click();
    setCell(s.lines(), 0, "DESCRIPCION", "LAVADO");
    setCell(s.lines(), 0, "PRECIO UNITARIO", "100");
    messages.clear();
    s.BBSAVE->click();
    EXPECT_TRUE(messages.contains("No existe CLIENTE seleccionado")) << said().toStdString();
    EXPECT_EQ(read("SELECT COUNT(*) FROM VENTA").toInt(), 0);

    // The refusal kept the order and its line, so choosing a customer is enough to save the same
    // order. This customer has key 3, the value read back below.
    s.CBCLI->setCurrentIndex(s.CBCLI->findText("JUAN PEREZ LOPEZ"));
    s.BBSAVE->click();
    EXPECT_EQ(read("SELECT CLIENTE FROM VENTA WHERE TIPO_DOC=2").toInt(), 3) << said().toStdString();
    EXPECT_EQ(read("SELECT COUNT(*) FROM PAGOS WHERE TIPO_MOV=2 AND ID_BANCO=0").toInt(), 1);
}

// The credit note on services: "DOC. REL." lists the stamped invoices of the customer chosen that
// notes may still credit, each with what it takes (customer 2's A-1, not its unstamped A-2;
// customer 3's A-3 on credit and A-4 paid in cash once customer 3 is chosen), none picked; saving
// without a pick is refused saying what the list holds. Saving takes folio 51 of counter "Z" under
// the series of id 11, writes no money rows of its own and credits the invoice picked, whose
// payment row of type 3 names the note; the invoice then owes nothing and is listed no more.
TEST_F(ServiceScreensTest, ACreditNoteOnServicesTakesItsFolioOfCounterZAndCreditsTheInvoicePicked)
{
    exec("INSERT INTO FOLIOS_FAC_SERIES (ID_SERIE, NOM_SERIE) VALUES (11, 'NC')");
    {
        TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        // Moves counter "Z" to 50 by adding the difference, so the first note takes 51.
        TUTILS_DB::GET_FOLIO("Z", 50 - TUTILS_DB::GET_FOLIO("Z", 0, conn), conn);
        TCON_DB::COMMIT(&conn, true);
    }
    // Accepts the credit note screen too, because that class derives from the service sale. Each
    // call presses BBGENERAR and starts a new order, which is why the line typed is always row 0.
    const auto typeOneLine = [](TFVentaServicios& s, const QString& customer) {
        s.CBCLI->setCurrentIndex(s.CBCLI->findText(customer));
        s.BBGENERAR->click();
        s.BBADD->click();
        setCell(s.lines(), 0, "DESCRIPCION", "LAVADO");
        setCell(s.lines(), 0, "PRECIO UNITARIO", "100");
        s.BBSAVE->click();
    };
    const QString company = "COMERCIALIZADORA DEL NORTE SA DE CV", person = "JUAN PEREZ LOPEZ";
    // Each save takes the next invoice folio: 1 and 2 go to the company, 3 and 4 to the person. At
    // 100 plus tax, each is worth 116.00.
    for (const QString& customer : {company, company, person, person}) {
        TFVentaServicios invoice;
        invoice.setAttribute(Qt::WA_DeleteOnClose, false);
        // One sale already stored for customer 3 marks this as the second one, folio 4, which is
        // paid in cash; the other three go on credit.
        invoice.RB_FACTURA->setChecked(true);
        // The last one paid in cash.
        (customer == person && read("SELECT COUNT(*) FROM VENTA WHERE CLIENTE=3").toInt() == 1 ? invoice.RB_CONTADO
                                                                                               : invoice.RB_CREDITO)
            ->setChecked(true);
        typeOneLine(invoice, customer);
        ASSERT_GT(invoice.stored().folio, 0) << said().toStdString();
    }
    // Invoice 4 is already paid in full, so finding it in the list later shows that a paid invoice
    // can still be credited.
    EXPECT_DOUBLE_EQ(read("SELECT IMPORTE-PAGADO FROM CARTERA WHERE TIPO_DOC=1 AND FOLIO=4").toDouble(), 0);
    // These rows mark the invoices as stamped. Folio 2 gets none, and so stays out of the list.
    for (int folio : {1, 3, 4})
        exec(QString("INSERT INTO FAC_ELEC_DATOS (ID_TRAN, TIPO_CFDI, SERIE_CFDI, FOLIO_CFDI, STATUS, UUID, TOTAL) "
                     "VALUES (%1, 1, 'A', %1, 0, 'UUID-A%1', 116)")
                 .arg(folio));
    const QString today = QDate::currentDate().toString("dd/MM/yyyy");
    const auto listed = [](const TFNOTASCRED_SERV& s) {
        QStringList entries;
        for (int i = 0; i < s.CBDOC_REL->count(); ++i)
            entries << s.CBDOC_REL->itemText(i);
        return entries;
    };

    TFNOTASCRED_SERV note;
    note.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(note.windowTitle(), "NOTA DE CREDITO DE SERVICIOS");
    EXPECT_EQ(note.LSERIE->text(), "NC");
    EXPECT_EQ(note.LFOLIO->text(), "51");
    note.CBCLI->setCurrentIndex(note.CBCLI->findText(person));
    // The newest invoice comes first.
    EXPECT_EQ(listed(note),
              (QStringList{"A-4  " + today + "  POR ACREDITAR 116.00", "A-3  " + today + "  POR ACREDITAR 116.00"}));
    messages.clear();
    // Nothing is picked in CBDOC_REL, so the save must be refused; the message names both entries,
    // without their dates.
    typeOneLine(note, person);
    EXPECT_TRUE(messages.contains(ServiceCreditNote::kNone.arg("A-4 POR ACREDITAR 116.00, A-3 POR ACREDITAR 116.00")))
        << said().toStdString();
    EXPECT_EQ(read("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=3").toInt(), 0);
    // Changing the customer rebuilds the list and leaves it without a pick, so no invoice data is
    // held in PAGOS yet.
    note.CBCLI->setCurrentIndex(note.CBCLI->findText(company));
    EXPECT_EQ(listed(note), QStringList{"A-1  " + today + "  POR ACREDITAR 116.00"});
    EXPECT_EQ(note.CBDOC_REL->currentIndex(), -1);
    EXPECT_EQ(note.PAGOS.VFOLIO_OR, 0);
    note.CBDOC_REL->setCurrentIndex(0);
    // Picking the entry fills PAGOS with the type, series, folio, customer and UUID of the invoice
    // to credit.
    EXPECT_EQ(QString("%1 %2-%3 %4 %5")
                  .arg(note.PAGOS.VTD_OR)
                  .arg(note.PAGOS.VSERIE_OR)
                  .arg(note.PAGOS.VFOLIO_OR)
                  .arg(note.PAGOS.VCLIENTE)
                  .arg(note.PAGOS.VUUID),
              "1 A-1 2 UUID-A1");
    // typeOneLine selects the customer again, but setting a combo box to the index it already has
    // emits no change signal, so the invoice picked above survives.
    typeOneLine(note, company);
    // Still 51, so the refused attempt did not use up a folio.
    EXPECT_EQ(note.stored().folio, 51) << said().toStdString();
    EXPECT_EQ(note.LFOLIO->text(), "51");
    EXPECT_EQ(read("SELECT SERIE FROM VENTA WHERE TIPO_DOC=3 AND FOLIO=51").toString().trimmed(), "NC");
    EXPECT_DOUBLE_EQ(read("SELECT TOTAL FROM VENTA WHERE TIPO_DOC=3 AND FOLIO=51").toDouble(), 116);
    EXPECT_EQ(read("SELECT COUNT(*) FROM FAC_DET_SERVICIOS WHERE TIPO_DOC=3").toInt(), 1);
    EXPECT_EQ(read("SELECT COUNT(*) FROM PAGOS WHERE TIPO_DOC=3").toInt(), 0);
    EXPECT_EQ(read("SELECT COUNT(*) FROM CARTERA WHERE TIPO_DOC=3").toInt(), 0);
    // The credit is recorded on the invoice's side: payment type 3, with the folio and series of
    // the note.
    EXPECT_EQ(read("SELECT TIPO_PAGO || ' ' || FOLIO_PAGO || ' ' || SERIE_FOLIO_PAGOS FROM PAGOS WHERE TIPO_DOC=1 "
                   "AND FOLIO=1 AND TIPO_MOV=2")
                  .toString(),
              "3 51 NC");
    EXPECT_DOUBLE_EQ(read("SELECT IMPORTE-PAGADO FROM CARTERA WHERE TIPO_DOC=1 AND FOLIO=1").toDouble(), 0);
    // Starting another order reads the list again. Invoice 1 has nothing left to credit and
    // invoice 2 is not stamped, so it is empty.
    note.BBGENERAR->click();
    EXPECT_EQ(listed(note), QStringList());
}

// Invoice A-1 of 580.00 of a customer, stamped. On the credit note on services, opened in a
// 1024x768 main window, "DOC. REL." shows its entry whole, closed and open, and every control can be
// reached; after each note is saved it reads what the invoice still takes, with no "GENERAR": 464.00
// after a note of 116.00, then nothing once the rest is credited.
TEST_F(ServiceScreensTest, ACreditNoteOnServicesShowsEachInvoiceWholeAndReadsItAgainAfterEverySave)
{
    exec("INSERT INTO FOLIOS_FAC_SERIES (ID_SERIE, NOM_SERIE) VALUES (11, 'NC')");
    const QString company = "COMERCIALIZADORA DEL NORTE SA DE CV";
    const auto typeOneLine = [](TFVentaServicios& s, const QString& customer, const QString& price) {
        s.CBCLI->setCurrentIndex(s.CBCLI->findText(customer));
        s.BBGENERAR->click();
        s.BBADD->click();
        setCell(s.lines(), 0, "DESCRIPCION", "LAVADO");
        setCell(s.lines(), 0, "PRECIO UNITARIO", price);
        s.BBSAVE->click();
    };
    {
        TFVentaServicios invoice;
        invoice.setAttribute(Qt::WA_DeleteOnClose, false);
        invoice.RB_FACTURA->setChecked(true);
        invoice.RB_CREDITO->setChecked(true);
        // 500 plus 16 % is the 580.00 of the invoice.
        typeOneLine(invoice, company, "500");
        ASSERT_EQ(invoice.stored().folio, 1) << said().toStdString();
    }
    exec("INSERT INTO FAC_ELEC_DATOS (ID_TRAN, TIPO_CFDI, SERIE_CFDI, FOLIO_CFDI, STATUS, UUID, TOTAL) "
         "VALUES (1, 1, 'A', 1, 0, 'UUID-A1', 580)");
    TFormRegistry::registerForm("TFNOTASCRED_SERV", [](QWidget* owner) { return new TFNOTASCRED_SERV(owner); });
    // The tool button takes its object name from this parameter, "B" followed by the form's class
    // name, and that name is what findChild looks up below. It is set before the main window is
    // built.
    dmod->PARAMS.insert("BOTON_VENTA", "BTFNOTASCRED_SERV");
    dmod->TIPO_USUARIO = 1;
    TFMAIN main(*dmod);
    main.admin(true);
    main.resize(1024, 768);
    main.show();
    auto* button = main.findChild<QToolButton*>("BTFNOTASCRED_SERV");
    ASSERT_TRUE(button);
    button->click();
    ASSERT_EQ(main.openChildCount(), 1) << said().toStdString();
    QMdiSubWindow* window = main.childWindows().first();
    auto* note = qobject_cast<TFNOTASCRED_SERV*>(window->widget());
    ASSERT_TRUE(note);
    note->CBCLI->setCurrentIndex(note->CBCLI->findText(company));
    QComboBox* box = note->CBDOC_REL;
    const QString today = QDate::currentDate().toString("dd/MM/yyyy");
    ASSERT_EQ(box->count(), 1);
    box->setCurrentIndex(0);
    // Lets the layout settle, since the sizes and positions measured below depend on it.
    QApplication::processEvents();
    EXPECT_EQ(box->currentText(), "A-1  " + today + "  POR ACREDITAR 580.00");
    QStringList unreachable = unreachableControls(window);
    unreachable.removeIf(
        [](const QString& c) { return c.startsWith("QHeaderView:") || c.startsWith("QTableCornerButton:"); });
    EXPECT_EQ(unreachable, QStringList());
    // The text area of a combo box is narrower than the box, as the frame and arrow take room. The
    // style is asked for that inner rectangle, which must be at least as wide as the entry's text.
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.currentText = box->currentText();
    const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
    EXPECT_GE(field.width(), box->fontMetrics().horizontalAdvance(box->currentText())) << "cerrado";
    // The box's corner is converted to the window's coordinates, so the check fails if part of the
    // box lies outside the window.
    EXPECT_TRUE(window->rect().contains(QRect(box->mapTo(window, QPoint(0, 0)), box->size())));
    box->showPopup();
    QApplication::processEvents();
    // The open list sits in a window of its own, hence view()->window(); it must not be wider than
    // the box.
    EXPECT_LE(box->view()->window()->width(), box->width()) << "abierto";

    // The notes use up the invoice: 100 plus tax is 116, and 580 - 116 = 464; 400 plus tax is
    // exactly 464, which leaves nothing to list.
    for (const auto& [price, after] :
         {std::pair{"100", QStringList{"A-1  " + today + "  POR ACREDITAR 464.00"}}, std::pair{"400", QStringList()}}) {
        SCOPED_TRACE(price);
        // A save reads the list again, so the invoice has to be picked anew for each note.
        note->CBDOC_REL->setCurrentIndex(0);
        note->BBGENERAR->click();
        note->BBADD->click();
        setCell(note->lines(), 0, "DESCRIPCION", "DEVOLUCION");
        setCell(note->lines(), 0, "PRECIO UNITARIO", price);
        note->BBSAVE->click();
        ASSERT_GT(note->stored().folio, 0) << said().toStdString();
        QStringList entries;
        for (int i = 0; i < box->count(); ++i)
            entries << box->itemText(i);
        EXPECT_EQ(entries, after);
    }
    // The confirmation is an expected message of the sale; once it is taken out, nothing else may
    // have been said.
    messages.removeAll(ServiceSale::kConfirm);
    EXPECT_TRUE(messages.isEmpty()) << said().toStdString();
}

TEST_F(ServiceScreensTest, APlaceHoldsItsOpenSaleFromStartToClose)
{
    // Both screens are built before the sale starts, so the second one still shows the place as
    // free when its start button is pressed.
    TFSERVICIOS places;
    TFSERVICIOS other;  // another workstation's screen, read while both places were free
    places.setAttribute(Qt::WA_DeleteOnClose, false);
    other.setAttribute(Qt::WA_DeleteOnClose, false);
    places.LVSERVICIOS->setCurrentRow(0);
    other.LVSERVICIOS->setCurrentRow(0);
    EXPECT_EQ(places.LSERVICIO->text(), "1 - MESA 1");

    // Opening the detail needs a started sale; on a free place it ends in a message.
    places.TBDETALLE->click();
    EXPECT_EQ(messages.last(), "EL SERVICIO NO SE HA INICIADO ...");

    // The handler is set before the click because the click does not return until the dialog
    // closes. The line scanned inside is the one counted later through TBDETALLE.
    onSaleDialog<TFVENTADIR_MOD_PRE>([&](TFVENTADIR_MOD_PRE* sale) {
        EXPECT_EQ(sale->EDFOLSAL->text(), "901");
        scan(*sale, "750001");
        other.TBINICIAR->click();  // the other workstation meets the started place
    });
    places.TBINICIAR->click();
    // The place still points to 901, so the attempt from the other screen did not start a second
    // sale over it.
    EXPECT_EQ(read("SELECT STATUS || ' ' || FOL_SAL FROM SERVICIOS WHERE ID_SERVICIO=1").toString(), "1 901");
    EXPECT_EQ(messages.last(), "SERVICIO INICIADO ...");
    messages.clear();
    // A second start from the same screen is answered in the same way as the one from the other
    // screen.
    places.TBINICIAR->click();
    EXPECT_EQ(messages.value(0), "SERVICIO INICIADO ...");

    // Both start with the opposite of what is expected, so a dialog that never opens makes the
    // checks fail instead of passing unnoticed.
    int lines = 0;
    bool quantityEditable = true;
    onSaleDialog<TFVENTA_TO_SERVICIOS>([&](TFVENTA_TO_SERVICIOS* sale) {
        EXPECT_EQ(sale->EDFOLSAL->text(), "901");
        lines = sale->detailLines()->recordCount();
        quantityEditable = sale->detailLines()->flags(sale->detailLines()->index(0, 0)) & Qt::ItemIsEditable;
    });
    places.TBDETALLE->click();
    EXPECT_EQ(lines, 1) << said().toStdString();
    EXPECT_FALSE(quantityEditable);
    // The permission is picked up at the next opening of the detail; the sale does not have to be
    // restarted.
    exec("INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES ('EDIT_CANTIDAD_ALL', 'TFVENTA_TO_SERVICIOS', "
         "'1')");
    onSaleDialog<TFVENTA_TO_SERVICIOS>([&](TFVENTA_TO_SERVICIOS* sale) {
        quantityEditable = sale->detailLines()->flags(sale->detailLines()->index(0, 0)) & Qt::ItemIsEditable;
    });
    places.TBDETALLE->click();
    EXPECT_TRUE(quantityEditable);

    // Closing frees the place, and the next start gets a new exit folio above 901 instead of
    // resuming the old sale.
    places.TBCERRAR->click();
    EXPECT_EQ(read("SELECT STATUS FROM SERVICIOS WHERE ID_SERVICIO=1").toInt(), 0);
    EXPECT_EQ(read("SELECT STATUS FROM PREVENTA WHERE ID_PREVENTA=901").toInt(), 0);

    QString restarted;
    onSaleDialog<TFVENTADIR_MOD_PRE>([&](TFVENTADIR_MOD_PRE* sale) { restarted = sale->EDFOLSAL->text(); });
    places.TBINICIAR->click();
    EXPECT_EQ(restarted.toInt(), read("SELECT FOL_SAL FROM SERVICIOS WHERE ID_SERVICIO=1").toInt());
    EXPECT_GT(restarted.toInt(), 901);
}

TEST_F(ServiceScreensTest, TheScreensOpenFromTheirMenuItemsOrByNameAndFitTheSmallestDisplay)
{
    TFormRegistry::registerForm("TFVCONSIGNACION", [](QWidget* owner) { return new TFVCONSIGNACION(owner); });
    TFormRegistry::registerForm("TFCCONSIGNACION", [](QWidget* owner) { return new TFCCONSIGNACION(owner); });
    TFormRegistry::registerForm("TFDEV_CONSIG", [](QWidget* owner) { return new TFDEV_CONSIG(owner); });
    TFormRegistry::registerForm("TFSERVICIOS", [](QWidget* owner) { return new TFSERVICIOS(owner); });
    TFormRegistry::registerForm("TFVentaServicios", [](QWidget* owner) { return new TFVentaServicios(owner); });
    // The demo's catalogs: the customer's alias, its payment types, currencies and SAT payment forms.
    for (const char* sql :
         {"UPDATE CLIENTES SET ALIAS_CLIENTE = 'CONORTE' WHERE CLAVE = 2",
          "INSERT INTO TIPO_PAGOS (ID_TIPO_PAGO, DESC_TIPO_PAGO, ID_TP_SAT, DESC_METODOPAGO_SAT, ORDERBY) "
          "VALUES (2, 'TARJETA DE DEBITO', '28', 'Tarjeta de débito', 2)",
          "INSERT INTO TIPO_PAGOS (ID_TIPO_PAGO, DESC_TIPO_PAGO, ID_TP_SAT, DESC_METODOPAGO_SAT, ORDERBY) "
          "VALUES (4, 'TRANSFERENCIA', '03', 'Transferencia electrónica de fondos', 3)",
          "INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION, VALOR) VALUES (1, 'DOLAR AMERICANO', 1)",
          "INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES ('METODOPAGOSAT', 'SAT', '01/01/2022 00:00:00')"})
        exec(sql);
    // The service sale has no menu item: the administrator opens it with the "VENTAS" tool
    // button renamed after it.
    dmod->PARAMS.insert("BOTON_VENTA", "BTFVentaServicios");
    // Set before the main window is built and admin(true) is called, so that the tool button is
    // there to be found.
    dmod->TIPO_USUARIO = 1;
    TFMAIN main(*dmod);
    main.admin(true);
    main.resize(1024, 768);
    main.show();
    for (const char* name : {"TFVCONSIGNACION", "TFCCONSIGNACION", "TFDEV_CONSIG", "TFSERVICIOS", "TFVentaServicios"}) {
        SCOPED_TRACE(name);
        if (QString(name) == "TFVentaServicios") {
            auto* button = main.findChild<QToolButton*>("BTFVentaServicios");
            ASSERT_TRUE(button);
            EXPECT_EQ(button->text(), "VENTAS");
            button->click();
        } else {
            QAction* item = main.menuAction(name);
            ASSERT_TRUE(item);
            item->trigger();
        }
        // Exactly one child is expected on each turn, because the previous form was closed at the
        // end of its own.
        ASSERT_EQ(main.openChildCount(), 1) << said().toStdString();
        QMdiSubWindow* window = main.childWindows().first();
        // The class name recorded on the form proves that the item opened the right screen, not
        // just some window.
        EXPECT_EQ(window->widget()->property("formClass").toString(), name);
        // The header parts of a grid without rows have no size of their own.
        QStringList unreachable = unreachableControls(window);
        unreachable.removeIf(
            [](const QString& c) { return c.startsWith("QHeaderView:") || c.startsWith("QTableCornerButton:"); });
        EXPECT_EQ(unreachable, QStringList());
        window->close();
        // Lets the events queued by the close run before the open forms are counted.
        QApplication::processEvents();
        EXPECT_EQ(main.openChildCount(), 0);
    }
    EXPECT_TRUE(messages.isEmpty()) << said().toStdString();
}

// An invoice or a credit note on services goes out with the SAT key of the payment method chosen
// (PUE or PPD). What stamping would refuse of its header is refused at the save, before its folio
// is taken and with nothing stored: the payment form against that method (PUE with 99, PPD with
// another), a foreign currency on a day whose rate row holds no rate above 0.
TEST_F(ServiceScreensTest, AServiceInvoiceOrNoteIsRefusedBeforeItsFolioWhatStampingWouldRefuse)
{
    dmod->PARAMS.insert("VERSION", "4.0");
    // Customer 1 is the general public: its documents go with the run's global information.
    dmod->FAC_GLOBAL = {"01", QDate::currentDate().toString("MM"), QDate::currentDate().toString("yyyy")};
    exec("INSERT INTO FOLIOS_FAC_SERIES (ID_SERIE, NOM_SERIE) VALUES (11, 'NC')");
    // The currency row carries the value 17 while today's rate row carries 0. The refusal expected
    // below shows that the day's row is the one that counts.
    exec("INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION, VALOR, ID_MON_SAT) VALUES (1, 'DOLAR AMERICANO', 17, 'USD')");
    exec("INSERT INTO TIPO_CAMBIO (FECHA, MONEDA, TIPO_CAMBIO) VALUES (CURRENT_DATE, 1, 0)");
    // The notes credit invoice A-900 of the general public, stamped and owing, or A-901 in dollars
    // the notes in dollars.
    for (const auto& [folio, currency] : {std::pair{900, 0}, std::pair{901, 1}}) {
        // Written straight into the tables, these invoices take no folio, so the invoice counter
        // read later is not affected by them.
        exec("INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, TOTAL, FECHA, CLIENTE, STATUS, FAC_ALM, ORIGEN, "
             "ID_MONEDA) VALUES (1, 1, 'A', :F, 1160, CURRENT_TIMESTAMP, 1, 0, 'ALM1', 'N', :M)",
             {{"F", folio}, {"M", currency}});
        exec("INSERT INTO CARTERA (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, CLIENTE, IMPORTE, PAGADO, TIPO_PAGO) "
             "VALUES (1, 1, 'A', :F, 'ALM1', 1, 1160, 0, 1)",
             {{"F", folio}});
        // Appending the three-digit folio to nine characters completes the last group of twelve in
        // the UUID.
        exec("INSERT INTO FAC_ELEC_DATOS (ID_TRAN, TIPO_CFDI, SERIE_CFDI, FOLIO_CFDI, STATUS, UUID, TOTAL) "
             "VALUES (:F, 1, 'A', :F, 0, :U, 1160)",
             {{"F", folio}, {"U", "6F2E8C1A-3B4D-4E5F-9A0B-1C2D3E4F5" + QString::number(folio)}});
    }
    const QString pue99 = "Error: LA FormaPago 99 (POR DEFINIR) NO LA ACEPTA EL SAT CON MetodoPago PUE: ELIJA LA "
                          "FORMA CON QUE SE PAGA, O HAGALA A CREDITO (PPD)";
    const QString ppd01 = "Error: LA FormaPago 01 NO LA ACEPTA EL SAT CON MetodoPago PPD: DEBE SER 99 (POR DEFINIR)";
    const QString noRate = "Error: NO HAY TIPO DE CAMBIO DE USD PARA EL " + QDate::currentDate().toString("dd/MM/yyyy");
    // Three refusals are tried on the invoice and again on the note; the two accepted pairs, PUE
    // with 01 and PPD with 99, are tried on the invoice.
    const struct {
        bool note;
        int method;  // 0 "Pago en una sola exhibición", 1 "Pago en parcialidades"
        const char *form, *currency;
        QString refusal;  // empty: saved with the method's key
    } cases[] = {
        {false, 0, "99", "", pue99}, {false, 1, "01", "", ppd01}, {false, 0, "01", "DOLAR AMERICANO", noRate},
        {true, 0, "99", "", pue99},  {true, 1, "01", "", ppd01},  {true, 0, "01", "DOLAR AMERICANO", noRate},
        {false, 0, "01", "", ""},    {false, 1, "99", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1, %2 %3 %4")
                         .arg(c.note ? "note" : "invoice")
                         .arg(c.method)
                         .arg(c.form, c.currency)
                         .toStdString());
        std::unique_ptr<TFVentaServicios> s =
            c.note ? std::make_unique<TFNOTASCRED_SERV>() : std::make_unique<TFVentaServicios>();
        s->setAttribute(Qt::WA_DeleteOnClose, false);
        // The cast gives null for a plain invoice, so this step applies to notes. They stay on
        // customer 1, the starting customer, who owns both invoices, and a note in dollars picks
        // the one in dollars.
        if (auto* note = qobject_cast<TFNOTASCRED_SERV*>(s.get()))
            note->CBDOC_REL->setCurrentIndex(
                note->CBDOC_REL->findText(*c.currency ? "A-901 " : "A-900 ", Qt::MatchStartsWith));
        s->RB_FACTURA->setChecked(true);
        s->BBGENERAR->click();
        s->BBADD->click();
        setCell(s->lines(), 0, "DESCRIPCION", "LAVADO");
        setCell(s->lines(), 0, "PRECIO UNITARIO", "100");
        s->CBFORMA_PAGO->setCurrentIndex(c.method);
        s->CHB_CAT_SAT->setChecked(false);
        s->EDMETODO_PAGO->setText(c.form);
        s->CB_MONEDA->setCurrentIndex(s->CB_MONEDA->findText(c.currency));
        TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        // Notes number from counter "Z" and invoices from their own counter. The commit after each
        // reading lets the next one start a new transaction and see what the screen has committed
        // meanwhile.
        const auto counter = [&] {
            const int folio = c.note ? TUTILS_DB::GET_FOLIO("Z", 0, conn) : TUTILS_DB::GET_FOLIO_FAC(1, 0, conn);
            TCON_DB::COMMIT(&conn, false);
            return folio;
        };
        const int folio = counter();
        // Sales of earlier turns stay in the table, so a refusal is judged against the count just
        // before the save.
        const int saved = read("SELECT COUNT(*) FROM VENTA").toInt();
        messages.clear();
        s->BBSAVE->click();
        if (c.refusal.isEmpty()) {
            // The sale is looked up under the folio after the counter's last value, which also
            // shows that an accepted save takes exactly the next one.
            EXPECT_EQ(read("SELECT FORMA_PAGO_CFDI FROM VENTA WHERE TIPO_DOC=1 AND FOLIO=" + QString::number(folio + 1))
                          .toString(),
                      c.method == 0 ? "PUE" : "PPD")
                << said().toStdString();
            continue;
        }
        EXPECT_TRUE(messages.contains(c.refusal)) << said().toStdString();
        EXPECT_EQ(read("SELECT COUNT(*) FROM VENTA").toInt(), saved);
        // An unchanged counter shows that the refusal came before numbering, so refused documents
        // leave no gap.
        EXPECT_EQ(counter(), folio) << "no folio taken";
    }
}
