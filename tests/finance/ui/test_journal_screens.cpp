/*
 * Drives the journal screens as a user would, by clicks, typed keys and grid rows, against a
 * database that JournalFixture prepares, then checks what the screen shows and what the database
 * holds. Reads through committed() tell a saved change from one still held by the screen. Messages
 * the screens raise are gathered in one list, so an empty list shows that nothing was refused or
 * asked. Three tests cover capture and the account catalog, five the query with its printouts and
 * text export, two of them with the connection cut, and the last opens the screens from the main
 * window.
 */
#include "PdfPreview.h"
#include "core/base/TFile.h"
#include "core/rules/TDMod.h"
#include "core/ui/ScreenErrorLog.h"
#include "core/ui/TFMAIN.h"
#include "core/ui/TFormRegistry.h"
#include "core/ui/TGridModel.h"
#include "core/ui/grid/DbNavigator.h"
#include "core/ui/grid/EditGridModel.h"
#include "finance/JournalFixture.h"
#include "finance/ui/TFADM_POLIZA.h"
#include "finance/ui/TFCGASTOS.h"
#include "finance/ui/TFCTAS_GASTOS.h"
#include "platform/db/DbError.h"
#include "platform/db/EngineErrors.h"
#include "platform/report/Report.h"
#include "platform/report/ReportOutput.h"
#include "platform/ui/UiMessages.h"
#include "reports/print/JournalPrintouts.h"
#include "reports/print/ReportForm.h"
#include "support/PrintTo.h"
#include "support/TestTools.h"
#include "support/TestUi.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// Adds to the journal fixture a data module on the same database, a temporary folder for exported
// files and the capture of messages. Screens are opened inside the tests, so they are destroyed
// before these members.
class JournalScreensTest : public JournalFixture {
protected:
    void SetUp() override
    {
        // The base goes first because path, which the data module is pointed at below, comes from
        // it.
        JournalFixture::SetUp();
        dmod = std::make_unique<TDMod>(TestDb::runDir());
        dmod->DBZUVA.databaseName = path;
        dmod->DBZUVA.params = {TestDb::USER_LINE, TestDb::PASSWORD_LINE};
        // Both values end in a slash, as they are joined to form the export folder. The tests look
        // for the files in REPORTES under the temporary folder, so that folder is made here.
        dmod->PARAMS.insert("PATH_COMPARTIDOS", files.path() + "/");
        dmod->PARAMS.insert("REPORTES", "REPORTES/");
        QDir(files.path()).mkpath("REPORTES");
    }

    template <class Screen>
    std::unique_ptr<Screen> open()
    {
        auto screen = std::make_unique<Screen>();
        // The unique_ptr owns the screen. If closing it also deleted it, the pointer would delete
        // it a second time, and the tests that call close() go on using the fixture afterwards.
        screen->setAttribute(Qt::WA_DeleteOnClose, false);
        screen->show();
        // A failure here is only recorded: ASSERT_TRUE returns without a value and so cannot be
        // used in a function that returns the screen.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        return screen;
    }

    int count(const QString& sql) const { return committed(sql).toInt(); }

    // Entry 1 of the expenses on 10 March 2024 with lines 1 to 300 of 1.00 to 300.00.
    void threeHundredLines() const
    {
        entry(1, 1, at(2024, 3, 10));
        // The line number is also the amount, so the lines add up to 300 x 301 / 2 = 45,150.00,
        // the total the long-list tests expect, and a missing line would change it.
        for (int ctrl = 1; ctrl <= 300; ++ctrl)
            line(1, 1, ctrl, "600", "01", ctrl);
    }

    // Searches the expenses of March 2024.
    static void searchMarch(TFCGASTOS& s)
    {
        // Both dates are set before the click, since the search runs on the button. The range
        // holds the fixture entries dated 10 and 12 March.
        s.DTP1->setDate(QDate(2024, 3, 1));
        s.DTP2->setDate(QDate(2024, 3, 31));
        s.BitBtn1->click();
    }

    // Types a line in the capture grid and presses Enter in its sub-account cell.
    static void typeLine(TFADM_POLIZA& s, const QString& account, const QString& sub, double amount)
    {
        // Insert comes first so that the values go into a new row. Enter then tries to post it; a
        // refused row stays in edit, which the catalog test uses to correct it in place.
        s.DBNAV->button(DbNavigator::Insert)->click();
        EditGridModel& rows = *s.IBQDetPol;
        rows.setValue("ID_CTA_MAYOR", account);
        rows.setValue("ID_CTA_AUX", sub);
        rows.setValue("DESC_DET", "COMPRA");
        rows.setValue("CARGO", amount);
        // The cell is chosen by position: column 4 is the sub-account. Moving the columns of the
        // grid would send Enter to another cell.
        s.DBGDET->setCurrentIndex(rows.index(rows.currentRow(), 4));
        QTest::keyClick(s.DBGDET, Qt::Key_Return);
    }

    static QStringList column(const EditGridModel& rows, const QString& field)
    {
        QStringList out;
        // Reads every row of the model in its order, so a comparison with a list checks the
        // content, the count and the order at once. Trimming keeps padding blanks in codes from
        // mattering.
        for (int i = 0; i < rows.recordCount(); ++i)
            out << rows.valueAt(i, field).toString().trimmed();
        return out;
    }

    QTemporaryDir files;
    std::unique_ptr<TDMod> dmod;
    // Must stay above captured, which is built with a reference to it. Members are built in this
    // order and destroyed in reverse, so the list outlives the capture that writes to it.
    QStringList messages;
    CapturedUi captured{messages};
};

}  // namespace

// One screen goes through four rounds: save a new entry, view it, cancel another, and close with a
// third unsaved. Each round must leave the screen in its initial state, because the next begins by
// typing or searching in the same number box.
TEST_F(JournalScreensTest, AnEntryIsCapturedAndSavedOrDroppedAsAWhole)
{
    auto s = open<TFADM_POLIZA>();
    EXPECT_EQ(s->windowTitle(), "ADM POLIZA EGRESOS");
    EXPECT_FALSE(s->PANDET->isVisible());
    EXPECT_FALSE(s->BBSABVE->isEnabled());

    s->BBFINF->click();  // no number: the book's next one
    // Stops the test on failure, as the rest needs a capture under way. The captured messages are
    // printed to show why the screen refused.
    ASSERT_EQ(s->state(), JournalCapture::State::Capturing) << messages.join('|').toStdString();
    EXPECT_EQ(s->EDNUM_POL->text(), "1");
    EXPECT_TRUE(s->PANDET->isVisible());
    EXPECT_TRUE(s->EDNUM_POL->isReadOnly());
    EXPECT_FALSE(s->BBFINF->isEnabled());
    // An entry without lines cannot be saved; the button comes on once lines are posted, as
    // checked below.
    EXPECT_FALSE(s->BBSABVE->isEnabled());
    typeLine(*s, "600", "01", 1000.00);
    typeLine(*s, "600", "02", 234.56);
    EXPECT_EQ(messages, QStringList());
    EXPECT_EQ(column(*s->IBQDetPol, "CTRL"), (QStringList{"1", "2"}));
    EXPECT_EQ(column(*s->IBQDetPol, "DESC_CTA_AUX"), (QStringList{"PAPELERIA", "PROPINAS"}));
    EXPECT_EQ(s->STTOTAL->text(), "1,234.56");
    EXPECT_TRUE(s->BBSABVE->isEnabled());
    EXPECT_EQ(count("SELECT COUNT(*) FROM POLIZA"), 0);  // nothing shows before it is saved

    s->BBSABVE->click();
    EXPECT_EQ(s->state(), JournalCapture::State::Initial);
    EXPECT_FALSE(s->PANDET->isVisible());
    EXPECT_EQ(count("SELECT COUNT(*) FROM POLIZA WHERE TIPO_GASTOS = 1 AND ID_POLIZA = 1"), 1);
    // The inner query sorts by CTRL before LIST joins the amounts, so the text also proves that
    // the lines were saved in the order typed.
    EXPECT_EQ(committed("SELECT LIST(CARGO, ' ') FROM (SELECT CARGO FROM POLIZA_DET WHERE TIPO_GASTOS = 1 "
                        "AND ID_POLIZA = 1 ORDER BY CTRL)")
                  .toString(),
              "1000.00 234.56");

    // A saved entry opens read-only with its lines.
    QTest::keyClicks(s->EDNUM_POL, "1");
    s->BBFINF->click();
    EXPECT_EQ(s->state(), JournalCapture::State::Viewing);
    EXPECT_EQ(s->IBQDetPol->recordCount(), 2);
    // Read-only is checked in three places, since a line could be changed through the navigator,
    // by editing a cell, or kept by the save button.
    EXPECT_FALSE(s->DBNAV->isEnabled());
    EXPECT_EQ(s->DBGDET->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(s->BBSABVE->isEnabled());
    EXPECT_EQ(s->STTOTAL->text(), "1,234.56");
    s->BBCANCEL->click();  // viewing: no question
    EXPECT_EQ(messages, QStringList());
    EXPECT_EQ(s->state(), JournalCapture::State::Initial);

    // A typed number above the last one is taken as typed; cancelling after "Sí" drops it.
    QTest::keyClicks(s->EDNUM_POL, "7");
    s->BBFINF->click();
    EXPECT_EQ(s->state(), JournalCapture::State::Capturing);
    // The exact text also shows that nothing of the 1 typed for the entry viewed before was left
    // in the box.
    EXPECT_EQ(s->EDNUM_POL->text(), "7");
    typeLine(*s, "601", "01", 50.00);
    s->BBCANCEL->click();
    // This is the only message so far, so neither the save nor the cancel while viewing asked
    // anything. The question comes only when a capture would be lost.
    EXPECT_EQ(messages, QStringList{"Estas seguro de cancelar, se perderan datos no guardados?"});
    EXPECT_EQ(s->state(), JournalCapture::State::Initial);
    // Entry and lines are looked up apart, because a cancel that dropped only the entry would
    // leave lines without one.
    EXPECT_EQ(count("SELECT COUNT(*) FROM POLIZA WHERE ID_POLIZA = 7"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM POLIZA_DET WHERE ID_POLIZA = 7"), 0);

    // Closing without saving drops the new entry and its lines.
    s->BBFINF->click();
    const int dropped = s->EDNUM_POL->text().toInt();
    // Only a number past the saved entry 1 is required; whether the dropped 7 affects the next
    // number is left open.
    EXPECT_GT(dropped, 1);
    typeLine(*s, "600", "01", 10.00);
    s->close();
    // Counted over the whole tables: the one entry and two lines left are those of the first
    // round, so neither dropped capture left a row behind.
    EXPECT_EQ(count("SELECT COUNT(*) FROM POLIZA"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM POLIZA_DET"), 2);
}

// Follows one line through two refusals to a valid post. The line is never typed anew: its amount
// of 5.00 is set once and must survive until it is saved.
TEST_F(JournalScreensTest, ACaptureRefusesLinesOutsideItsBooksCatalog)
{
    auto s = open<TFADM_POLIZA>();
    QTest::keyClicks(s->EDNUM_POL, "UNO");
    s->BBFINF->click();
    EXPECT_EQ(messages, QStringList{"Error BUSCAR: 'UNO' no es un valor entero válido"});
    // Text that is not a number starts no capture, so the box can be cleared and the search
    // repeated.
    EXPECT_EQ(s->state(), JournalCapture::State::Initial);
    messages.clear();
    s->EDNUM_POL->clear();
    s->BBFINF->click();
    typeLine(*s, "999", "01", 5.00);
    // The refused line is still the one being typed.
    s->IBQDetPol->setValue("ID_CTA_MAYOR", "600");
    // The same row now reads 600-99: the account exists and the sub-account does not, so the
    // second refusal names the pair instead of the account.
    s->IBQDetPol->setValue("ID_CTA_AUX", "99");
    QTest::keyClick(s->DBGDET, Qt::Key_Return);
    EXPECT_EQ(messages,
              (QStringList{"Error: NO EXISTE LA CUENTA DE MAYOR 999", "Error: NO EXISTE LA SUBCUENTA 600-99"}));
    EXPECT_TRUE(s->IBQDetPol->isEditing());
    EXPECT_FALSE(s->BBSABVE->isEnabled());
    // Enter typed in the sub-account cell's editor posts the line too.
    const QModelIndex cell = s->IBQDetPol->index(s->IBQDetPol->currentRow(), 4);
    s->DBGDET->setCurrentIndex(cell);
    s->DBGDET->edit(cell);
    // Qt makes a cell editor a child of the view's viewport, so it is looked up there. None is
    // found if the grid did not open the cell for editing.
    auto* editor = s->DBGDET->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // Selected so that 01 replaces the refused 99; otherwise the digits could be added to it.
    editor->selectAll();
    QTest::keyClicks(editor, "01");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // the editor hands its text over once the key is done
    EXPECT_FALSE(s->IBQDetPol->isEditing());
    EXPECT_EQ(s->STTOTAL->text(), "5.00");
    EXPECT_TRUE(s->BBSABVE->isEnabled());
    s->BBSABVE->click();
    // The list covers the whole table, so a single item proves that the refused versions of the
    // line were not stored.
    EXPECT_EQ(committed("SELECT LIST(ID_CTA_MAYOR || '/' || ID_CTA_AUX || '=' || CARGO) FROM POLIZA_DET").toString(),
              "600/01=5.00");
}

// Unlike an entry, which is saved as a whole, each catalog row is committed when it is posted. The
// one journal line set up here makes 600-01 an account in use and leaves 600-02 free.
TEST_F(JournalScreensTest, TheCatalogCommitsEachRowAndKeepsAccountsInUse)
{
    entry(1, 1, at(2024, 3, 1));
    line(1, 1, 1, "600", "01", 10.00);
    auto s = open<TFCTAS_GASTOS>();
    EXPECT_EQ(s->windowTitle(), "CUENTAS EGRESOS");
    EXPECT_EQ(column(*s->IBQMAY, "ID_CTA_MAYOR"), (QStringList{"600", "601"}));
    EXPECT_EQ(s->ST_CTAMAY->text(), "600-GASTOS DE VENTA");
    EXPECT_EQ(column(*s->IBQaux, "ID_CTA_AUX"), (QStringList{"01", "02"}));

    // A new account and its sub-account are seen by others as soon as they are posted.
    s->DBNavigator1->button(DbNavigator::Insert)->click();
    s->IBQMAY->setValue("ID_CTA_MAYOR", "602");
    s->IBQMAY->setValue("DESC_CTA_MAYOR", "GASTOS FINANCIEROS");
    s->DBNavigator1->button(DbNavigator::Post)->click();
    // The test never sets TIPO_GASTOS: the screen gives the new account the book it works on, here
    // 1.
    EXPECT_EQ(committed("SELECT TIPO_GASTOS FROM MAYOR WHERE ID_CTA_MAYOR = '602'").toInt(), 1);
    EXPECT_EQ(s->ST_CTAMAY->text(), "602-GASTOS FINANCIEROS");
    s->DBNavigator2->button(DbNavigator::Insert)->click();
    s->IBQaux->setValue("ID_CTA_AUX", "01");
    s->IBQaux->setValue("DESC_CTA_AUX", "COMISIONES");
    s->DBNavigator2->button(DbNavigator::Post)->click();
    // Only the code and the description were typed. The book and the account 602 come from the
    // screen, which takes the account selected in the upper list.
    EXPECT_EQ(committed("SELECT TIPO_GASTOS || '/' || ID_CTA_MAYOR || '/' || TIPO_CTA FROM AUXILIAR "
                        "WHERE DESC_CTA_AUX = 'COMISIONES'")
                  .toString(),
              "1/602/0");
    EXPECT_EQ(messages, QStringList());

    // 600 has sub-accounts and 600-01 a line: neither goes nor changes its key.
    ASSERT_TRUE(s->IBQMAY->locate("ID_CTA_MAYOR", "600"));
    s->DBNavigator1->button(DbNavigator::Delete)->click();
    ASSERT_EQ(s->IBQaux->currentRow(), 0);
    s->DBNavigator2->button(DbNavigator::Delete)->click();
    // Changing the key would leave the journal line pointing at a code that no longer exists, so
    // posting 05 over 01 is refused just like a delete.
    s->IBQaux->setValue("ID_CTA_AUX", "05");
    s->DBNavigator2->button(DbNavigator::Post)->click();
    // The refused change is given up so that the move to 600-02 below starts from an unchanged
    // row.
    s->IBQaux->cancel();
    const QString inUse = "Error: LA CUENTA TIENE SUBCUENTAS O MOVIMIENTOS";
    // Three refusals: deleting 600, deleting 600-01 and changing its key. The filter counts these
    // alone, whatever other messages were captured.
    EXPECT_EQ(messages.filter(inUse).size(), 3) << messages.join('|').toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM MAYOR WHERE TIPO_GASTOS = 1 AND ID_CTA_MAYOR = '600'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM AUXILIAR WHERE ID_CTA_MAYOR = '600' AND ID_CTA_AUX = '01'"), 1);
    // A sub-account without lines goes.
    s->IBQaux->next();
    s->DBNavigator2->button(DbNavigator::Delete)->click();
    // Of the two sub-accounts of 600, only 600-01 is left.
    EXPECT_EQ(count("SELECT COUNT(*) FROM AUXILIAR WHERE ID_CTA_MAYOR = '600'"), 1);
    s->close();

    // The second catalog screen works on book 2, so it lists 700 and none of the accounts of book
    // 1, the new 602 included.
    auto income = open<TFCTAS_GASTOS2>();
    EXPECT_EQ(income->windowTitle(), "CTAS ANTICIPO UTILIDADES");
    EXPECT_EQ(income->GET_TIPO_GASTOS(), 2);
    EXPECT_EQ(column(*income->IBQMAY, "ID_CTA_MAYOR"), QStringList{"700"});
}

// Book 2 has an entry of 500.00 inside the same dates, so that amount appearing in a printout of
// book 1 would show that the book was not filtered.
TEST_F(JournalScreensTest, TheQueryFiltersTotalsPrintsAndExportsItsBook)
{
    entry(1, 1, at(2024, 3, 10));
    line(1, 1, 1, "600", "01", 1000.00);
    line(1, 1, 2, "600", "02", 234.56);
    entry(2, 1, at(2024, 3, 12));
    line(2, 1, 1, "700", "01", 500.00);
    // The printouts are registered under their names before the first print, one for each kind
    // chosen in RGTIPOIMP.
    ReportClasses::registerClass("TQRFGASTOSGROUP", [] { return std::make_unique<TQRFGASTOSGROUP>(); });
    ReportClasses::registerClass("TFQRGASTOS_DET", [] { return std::make_unique<TFQRGASTOS_DET>(); });
    ReportClasses::registerClass("TFQRGASTOANUAL", [] { return std::make_unique<TFQRGASTOANUAL>(); });
    // Gathers the text of each previewed report in texts, so its size tells how many previews were
    // shown.
    PdfPreview preview(files.path());

    auto s = open<TFCGASTOS>();
    EXPECT_EQ(s->windowTitle(), "CONSULTA EGRESOS");
    EXPECT_EQ(s->CBCTA->currentText(), "TODAS LAS CUENTAS");
    EXPECT_NE(s->CBCTA->findText("INGRESOS POR SERVICIOS"), -1);  // both books' accounts
    EXPECT_FALSE(s->CBSUBCUENTA->isEnabled());
    s->DTP1->setDate(QDate(2024, 3, 1));
    s->DTP2->setDate(QDate(2024, 3, 31));

    s->RGTP[2]->setChecked(true);  // "FISCAL"
    s->BitBtn1->click();
    EXPECT_EQ(s->GRID->rowCount(), 1);
    // Of the two lines of book 1 only the 1,000.00 on 600-01 is fiscal; the 234.56 on 600-02 is
    // left out.
    EXPECT_EQ(s->LTOTAL->text(), "1,000.00");
    s->RGTP[0]->setChecked(true);
    s->BitBtn1->click();
    EXPECT_EQ(s->GRID->rowCount(), 2);
    EXPECT_EQ(s->LTOTAL->text(), "1,234.56");

    // The sub-account box follows the account.
    s->CBCTA->setCurrentIndex(s->CBCTA->findText("GASTOS DE VENTA"));
    EXPECT_TRUE(s->CBSUBCUENTA->isEnabled());
    QStringList subs;
    for (int i = 0; i < s->CBSUBCUENTA->count(); ++i)
        subs << s->CBSUBCUENTA->itemText(i);
    EXPECT_EQ(subs, (QStringList{"TODAS LAS SUBCUENTAS", "PAPELERIA", "PROPINAS"}));
    // Position 2 is PROPINAS, after the entry for all and PAPELERIA, so only the 234.56 line
    // remains.
    s->CBSUBCUENTA->setCurrentIndex(2);
    s->BitBtn1->click();
    EXPECT_EQ(s->LTOTAL->text(), "234.56");
    s->CBCTA->setEditText("NO ES CUENTA");
    // The sub-account list is emptied as soon as the text matches no account, before any search.
    // The search is then refused with a message.
    EXPECT_FALSE(s->CBSUBCUENTA->isEnabled());
    EXPECT_EQ(s->CBSUBCUENTA->count(), 0);
    s->BitBtn1->click();
    EXPECT_EQ(messages, QStringList{"No existe CUENTA MAYOR seleccionado"});
    messages.clear();
    s->CBCTA->setCurrentIndex(s->CBCTA->findText("GASTOS DE VENTA"));
    EXPECT_TRUE(s->CBSUBCUENTA->isEnabled());
    // Every account: the sub-account box keeps its list and its choice is not read.
    s->CBCTA->setCurrentIndex(0);
    EXPECT_EQ(s->CBSUBCUENTA->count(), 3);
    // The same kind of unknown text that is refused for an account raises no message here, because
    // with every account chosen the sub-account is ignored.
    s->CBSUBCUENTA->setEditText("NO ES SUBCUENTA");
    s->BitBtn1->click();
    EXPECT_EQ(s->LTOTAL->text(), "1,234.56");
    EXPECT_EQ(messages, QStringList());

    // "GLOBAL" previews its book's accounts only.
    s->BBPRINT->click();
    ASSERT_EQ(preview.texts.size(), 1) << messages.join('|').toStdString();
    // simplified() turns each run of blanks and line breaks into one blank, so the check does not
    // depend on the report's layout.
    EXPECT_TRUE(preview.texts[0].simplified().contains("TOTAL GASTOS 1,234.56"));
    EXPECT_FALSE(preview.texts[0].contains("500.00"));
    s->RGTIPOIMP[1]->setChecked(true);  // "DETALLE"
    s->BBPRINT->click();
    s->RGTIPOIMP[2]->setChecked(true);  // "ANUAL"
    s->BBPRINT->click();
    ASSERT_EQ(preview.texts.size(), 3) << messages.join('|').toStdString();
    EXPECT_TRUE(preview.texts[1].simplified().contains("TOTAL CTA: 600 1,234.56"));
    EXPECT_TRUE(preview.texts[2].simplified().contains("600 GASTOS DE VENTA 1,234.56 1,234.56"));
    EXPECT_FALSE(preview.texts[2].contains("500.00"));

    // "EXPO": the grid's lines as a text file in the reports folder, nothing shown.
    s->CH_EX->setChecked(true);
    s->BBPRINT->click();
    // The count stays at 3: with the box checked, the same button writes a file and opens no
    // preview.
    EXPECT_EQ(preview.texts.size(), 3);
    const QStringList written = QDir(files.path() + "/REPORTES").entryList({"EGRESOS _*.TXT"});
    ASSERT_EQ(written.size(), 1);
    // Year, month, day, hour, minute and second follow the title. One or two digits are accepted
    // because the parts may come without leading zeros.
    EXPECT_TRUE(QRegularExpression("^EGRESOS _\\d{4}_\\d{1,2}_\\d{1,2}_\\d{1,2}_\\d{1,2}_\\d{1,2}\\.TXT$")
                    .match(written[0])
                    .hasMatch())
        << written[0].toStdString();
    QFile file(files.path() + "/REPORTES/" + written[0]);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file is in Windows-1252, not UTF-8, so it is decoded before the text is compared.
    const QString text = QStringDecoder("Windows-1252").decode(file.readAll());
    const QStringList lines = text.split("\r\n");
    ASSERT_EQ(lines.size(), 5);  // title, columns, two rows, and nothing after the last CR LF
    EXPECT_EQ(lines[0], "EGRESOS DEL01/03/2024 AL 31/03/2024");
    EXPECT_TRUE(lines[1].startsWith("ID_CTA_MAYOR \t")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains("1000")) << lines[2].toStdString();
    // Each value is followed by a blank and a tab, the last one of the row too.
    EXPECT_TRUE(lines[2].endsWith(" \t"));
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(messages, QStringList());
    s->close();

    auto income = open<TFCGASTOS2>();
    EXPECT_EQ(income->windowTitle(), "CONSULTA INGRESOS");
    income->DTP1->setDate(QDate(2024, 3, 1));
    income->DTP2->setDate(QDate(2024, 3, 31));
    income->BitBtn1->click();
    // From book 2 only the 500.00 entry is found, though both books have entries in these dates.
    EXPECT_EQ(income->GRID->rowCount(), 1);
    EXPECT_EQ(income->LTOTAL->text(), "500.00");
}

// Three hundred lines of 1.00 to 300.00, searched, exported and scrolled to the end: the grid
// still reaches the last line of the search, and the file holds them all.
TEST_F(JournalScreensTest, AfterAnExportTheQueryStillScrollsToItsLastLine)
{
    threeHundredLines();
    auto s = open<TFCGASTOS>();
    searchMarch(*s);
    // A search loads one page and leaves the rest for scrolling. The export therefore starts with
    // the list partly read, which is the case under test.
    ASSERT_EQ(s->GRID->rowCount(), TGridModel::PAGE);
    s->CH_EX->setChecked(true);
    s->BBPRINT->click();
    const QStringList written = QDir(files.path() + "/REPORTES").entryList({"EGRESOS _*.TXT"});
    ASSERT_EQ(written.size(), 1) << messages.join('|').toStdString();
    // The title and the column names take two lines, then comes one for each of the 300 journal
    // lines and not just for the page loaded.
    EXPECT_EQ(TFile::read_file2(files.path() + "/REPORTES/" + written[0]).size(), 2 + 300);

    while (s->GRID->canFetchMore({}))
        s->GRID->fetchMore({});
    ASSERT_EQ(s->GRID->rowCount(), 300);
    // CTRL must run from 1 to 300 without a gap, which shows that the export neither skipped nor
    // repeated rows for the pages fetched after it.
    for (int row = 0; row < 300; ++row)
        ASSERT_EQ(s->GRID->value(row, "CTRL").toInt(), row + 1);
    EXPECT_EQ(s->LTOTAL->text(), "45,150.00");
    EXPECT_EQ(messages, QStringList());
}

// A search refused for an account that is not in the list keeps the search shown before: every
// one of its lines still reachable, its total still said.
TEST_F(JournalScreensTest, ASearchRefusedForItsAccountKeepsEveryLineOfTheListShown)
{
    threeHundredLines();
    auto s = open<TFCGASTOS>();
    searchMarch(*s);
    ASSERT_EQ(s->GRID->rowCount(), TGridModel::PAGE);
    s->CBCTA->setEditText("NO ES CUENTA");
    s->BitBtn1->click();
    EXPECT_EQ(messages, QStringList{"No existe CUENTA MAYOR seleccionado"});
    // The remaining pages are fetched after the refusal, so they must still come from the earlier
    // search.
    while (s->GRID->canFetchMore({}))
        s->GRID->fetchMore({});
    EXPECT_EQ(s->GRID->rowCount(), 300);
    EXPECT_EQ(s->LTOTAL->text(), "45,150.00");
}

// The screen's attachment ends while its export reads the lines: the box says in Spanish that the
// file was not kept and why, with nothing apart for the user to open; the engine's own words go
// to the error log, under the screen's name.
TEST_F(JournalScreensTest, AnExportCutByALostConnectionIsToldInSpanishAloneAndLoggedWhole)
{
    threeHundredLines();
    installScreenErrorLog();
    auto s = open<TFCGASTOS>();
    searchMarch(*s);
    s->CH_EX->setChecked(true);
    // In Firebird, deleting a row of MON$ATTACHMENTS ends that connection; CURRENT_CONNECTION
    // spares the one running the statement. It comes after the search, so the export meets the
    // loss while it reads.
    run("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION");

    // The starting text tells a box that never appeared from one with empty details, which is what
    // the test expects.
    QString text = "(sin mensaje)", detail = "(sin mensaje)";
    ui::setMessageHandler({});  // the box itself, details included
    // Set up before the click, because the modal box holds up the click until it is closed.
    onNextModal<QMessageBox>([&](QMessageBox* box) {
        text = box->text();
        detail = box->detailedText();
    });
    s->BBPRINT->click();
    CapturedUi again(messages);
    db::setFailureLog({});
    // The cut spared only the connection it ran on, so the fixture gets a new one before the log
    // is read.
    conn = std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);

    // Anchored at both ends, so the box may say nothing more. The six numbers are the date and
    // time in the file name, and escape() keeps signs in the engine text from acting as a pattern.
    EXPECT_TRUE(QRegularExpression("^EXPORTACION INCOMPLETA, NO SE GUARDO EL ARCHIVO EGRESOS (_\\d+){6}\\.TXT\\. "
                                   "ERROR: RECCON:\\d+ DATO:"
                                   + QRegularExpression::escape(db::kEngineEnded) + "$")
                    .match(text)
                    .hasMatch())
        << text.toStdString();
    EXPECT_EQ(detail, "");
    // No file at all is left, not even one with the lines written before the cut.
    EXPECT_EQ(QDir(files.path() + "/REPORTES").entryList(QDir::Files), QStringList());
    // The newest entry of this screen is read. It must hold the Spanish text of the box and also
    // the engine's English words, which the box leaves out.
    const QString logged =
        committed("SELECT FIRST 1 ERROR_DESC FROM LOGS_ERRORS WHERE MODULO = 'TFCGASTOS' ORDER BY ID_ERROR DESC")
            .toString();
    EXPECT_TRUE(logged.contains(text)) << logged.toStdString();
    EXPECT_TRUE(logged.contains("connection shutdown")) << logged.toStdString();
}

// The connection is lost while the user scrolls the lines found, which the screen says; "EXPO"
// then has no lines to write: it says so and why, and keeps no file, instead of doing nothing.
TEST_F(JournalScreensTest, AnExportAfterALostConnectionSaysWhyNothingWasWritten)
{
    threeHundredLines();
    auto s = open<TFCGASTOS>();
    s->CH_EX->setChecked(true);
    s->BBPRINT->click();  // nothing searched yet: nothing to write, nothing to say
    EXPECT_EQ(messages, QStringList());
    searchMarch(*s);
    run("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
    // The next page is the first read after the cut, so the loss is reported here and not by the
    // export. The list is then cleared so that only the export's message is counted.
    s->GRID->fetchMore({});
    ASSERT_EQ(messages, QStringList{db::kEngineEnded});
    messages.clear();

    s->BBPRINT->click();
    conn = std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    ASSERT_EQ(messages.size(), 1);
    // The reason differs from that of a cut during the export: the query was already closed when
    // the button was pressed, so the user is told to search again.
    EXPECT_TRUE(QRegularExpression("^EXPORTACION INCOMPLETA, NO SE GUARDO EL ARCHIVO EGRESOS (_\\d+){6}\\.TXT\\. "
                                   "ERROR: RECCON:0 DATO:LA CONSULTA YA NO ESTA ABIERTA; CONSULTE DE NUEVO$")
                    .match(messages[0])
                    .hasMatch())
        << messages[0].toStdString();
    EXPECT_EQ(QDir(files.path() + "/REPORTES").entryList(QDir::Files), QStringList());
}

// Each screen is opened by name in a main window of 1024 x 768 and must show all its controls
// there. The kind tells whether it works on book 1 or book 2.
TEST_F(JournalScreensTest, TheSixScreensOpenFromTheirMenuItemsAndFitTheSmallestDisplay)
{
    TFormRegistry::registerForm("TFCTAS_GASTOS", [](QWidget* owner) { return new TFCTAS_GASTOS(owner); });
    TFormRegistry::registerForm("TFADM_POLIZA", [](QWidget* owner) { return new TFADM_POLIZA(owner); });
    TFormRegistry::registerForm("TFCGASTOS", [](QWidget* owner) { return new TFCGASTOS(owner); });
    TFormRegistry::registerForm("TFCTAS_GASTOS2", [](QWidget* owner) { return new TFCTAS_GASTOS2(owner); });
    TFormRegistry::registerForm("TFADM_POLIZA2", [](QWidget* owner) { return new TFADM_POLIZA2(owner); });
    TFormRegistry::registerForm("TFCGASTOS2", [](QWidget* owner) { return new TFCGASTOS2(owner); });
    TFMAIN main(*dmod);
    main.resize(1024, 768);
    main.show();
    struct Case {
        const char* item;
        const char* title;
        int kind;
    };
    for (const Case& c : QList<Case>{{"TFCTAS_GASTOS", "CUENTAS EGRESOS", 1},
                                     {"TFADM_POLIZA", "ADM POLIZA EGRESOS", 1},
                                     {"TFCGASTOS", "CONSULTA EGRESOS", 1},
                                     {"TFCTAS_GASTOS2", "CTAS ANTICIPO UTILIDADES", 2},
                                     {"TFADM_POLIZA2", "ADM POLIZA INGRESOS", 2},
                                     {"TFCGASTOS2", "CONSULTA INGRESOS", 2}}) {
        // Adds the item name to each failure in the loop, as the checks are the same for all six.
        SCOPED_TRACE(c.item);
        main.LLAMAR_FORM(c.item);
        ASSERT_EQ(main.openChildCount(), 1);
        QMdiSubWindow* window = main.childWindows().first();
        QStringList unreachable = unreachableControls(window);
        // Table headers and corner buttons are left out of the check, as they are parts of a table
        // and not controls of the screen.
        unreachable.removeIf(
            [](const QString& w) { return w.startsWith("QHeaderView:") || w.startsWith("QTableCornerButton:"); });
        EXPECT_EQ(unreachable, QStringList());
        QWidget* screen = window->widget();
        EXPECT_EQ(screen->windowTitle(), c.title);
        // Stays 0 if the widget is none of the three screens, which matches no case. The casts
        // name only the base screens, and the book 2 versions pass them as derived classes.
        int kind = 0;
        if (auto* a = qobject_cast<TFCTAS_GASTOS*>(screen))
            kind = a->GET_TIPO_GASTOS();
        else if (auto* b = qobject_cast<TFADM_POLIZA*>(screen))
            kind = b->GET_TIPO_GASTOS();
        else if (auto* q = qobject_cast<TFCGASTOS*>(screen))
            kind = q->GET_TIPO_GASTOS();
        EXPECT_EQ(kind, c.kind);
        window->close();
        // Lets the events left by the close run before the children are counted, so the next pass
        // starts with no screen open.
        QApplication::processEvents();
        EXPECT_EQ(main.openChildCount(), 0);
    }
    EXPECT_EQ(messages, QStringList());
}
