/*
 * Tests the sales query screen, the commission screen and the return and cancellation dialogs: a
 * test builds a form, sets its widgets, calls its methods and reads back the grid, labels, files
 * or captured messages. The fixture adds a ticket and its returns to the base data, commits them,
 * and prepares the TDMod whose parameters and login steer the forms. Rows and switches have to be
 * committed before the form that should see them reads them. The ticket printing test replaces the
 * global print outlet and detail viewer and resets both at its end.
 */
#include "core/rules/TDMod.h"
#include "core/ui/TFMAIN.h"
#include "core/ui/TFormRegistry.h"
#include "core/ui/TGridModel.h"
#include "platform/report/ReportOutput.h"
#include "platform/ui/UiMessages.h"
#include "reports/print/ReportForm.h"
#include "reports/print/TFQRNR_GRAL.h"
#include "sales/SalesListFixture.h"
#include "sales/ui/TFCCANCELACIONTICKETS.h"
#include "sales/ui/TFCOMISION.h"
#include "sales/ui/TFCVENTAS.h"
#include "sales/ui/TFDEVOLADMPRINT.h"
#include "support/TestTools.h"
#include "support/TestUi.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

class SalesQueryScreens : public SalesListFixture {
protected:
    void SetUp() override
    {
        SalesListFixture::SetUp();
        // Ticket 15 of series "0", with its line and two returns taken from it.
        Doc t15(2, "0", 15, at(12, 9), 5, "CAJA1", "PEDRO");
        t15.attendant = "PEDRO";
        doc(t15);
        execSql(*conn,
                "INSERT INTO FAC_DET (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, PRODUCTO, NOMBRE, CANTIDAD, PRECIO, "
                "IVA, TOTALMIVA, FACTOR_CONV) VALUES (1, 2, '0', 15, 1, 'PRO001', 'REFRESCO', 1, 100, 16, 116, 1)");
        // Type 4 documents point back to the ticket through TIPO_DOC_REL, SERIE_REL and NO_DOC,
        // which is how the returns dialog can find folios 31 and 32. They are dated 13 May, yet
        // the search over the whole of May does not list them.
        for (int folio : {31, 32})
            execSql(*conn,
                    "INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, FECHA, TIPO_DOC_REL, SERIE_REL, NO_DOC) "
                    "VALUES (1, 4, 'H', :F, '2024-05-13 10:00:00', 2, '0', 15)",
                    {{"F", folio}});
        // Other connections cannot see uncommitted rows, so this comes before any form reads the
        // database.
        TCON_DB::COMMIT(conn.get(), false);
        dmod = std::make_unique<TDMod>(TestDb::runDir());
        dmod->DBZUVA.databaseName = path;
        dmod->DBZUVA.params = {TestDb::USER_LINE, TestDb::PASSWORD_LINE};
        dmod->LOGIN = "LUIS";
        dmod->ID_USER = 22;
        // PATH_APP is the temporary directory, so ventas.txt and the CFDI folder are written there
        // and vanish with the test.
        dmod->PARAMS = {{"CN", "CAJA1"},        {"LOGIN", "LUIS"},           {"TIPO_USUARIO", "ADM"},
                        {"PATH_APP", home()},   {"DIR_CFDI", "CFDI/"},       {"PATH_COMPARTIDOS", home() + "nada/"},
                        {"NOM_SYS", "EMPRESA"}, {"RFC_CIA", "EKU9003173C9"}, {"NOMBRE", "EMPRESA SA"}};
        dmod->ALMACEN.valm = "ALM1";
        QDir(home()).mkpath("CFDI");
        TFormRegistry::registerForm("TFCVENTAS", [](QWidget* owner) { return new TFCVENTAS(owner); });
        TFormRegistry::registerForm("TFCOMISION", [](QWidget* owner) { return new TFCOMISION(owner); });
    }

    // Ends in a slash because callers append file and folder names directly.
    QString home() const { return dir.path() + "/"; }

    // Call it before building the form: the tests expect switches to show in the widgets as soon
    // as the constructor returns.
    void param(const QString& key, const QString& module, const QString& value)
    {
        execSql(*conn, "INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES (:K, :M, :V)",
                {{"K", key}, {"M", module}, {"V", value}});
        TCON_DB::COMMIT(conn.get(), false);
    }

    static void may(TFCVENTAS& s)
    {
        s.DTPINI->setDate(MAY1);
        s.DTPFIN->setDate(MAY31);
        s.CBSTATUS->setCurrentText("TODAS");
    }

    static QStringList listed(TFCVENTAS& s)
    {
        QStringList docs;
        // The series is trimmed before the folio is joined to it, so blanks padding the column do
        // not matter: series "0" and folio 15 give "015".
        for (int i = 0; i < s.grid()->rowCount(); ++i)
            docs << s.grid()->value(i, "SERIE").trimmed() + s.grid()->value(i, "FOLIO");
        return docs;
    }

    static QStringList items(const QComboBox* box)
    {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    }

    // Members are destroyed in reverse order, so captured goes before the messages list it was
    // given. Keep messages declared ahead of captured.
    QTemporaryDir dir;
    std::unique_ptr<TDMod> dmod;
    QStringList messages;
    CapturedUi captured{messages};
};

}  // namespace

TEST_F(SalesQueryScreens, BothScreensOpenFromTheirMenuItemsAndFit)
{
    for (const QString item : {"TFCVENTAS", "TFCOMISION"}) {
        TFMAIN main(*dmod);
        main.resize(1024, 768);
        main.show();
        main.LLAMAR_FORM(item);
        // Each item gets its own main window, so the first child is the form just opened. value(0)
        // yields null on an empty list, which the assertion below reports.
        QMdiSubWindow* window = main.childWindows().value(0);
        ASSERT_NE(window, nullptr) << item.toStdString();
        QStringList unreachable = unreachableControls(window);
        // Header and corner widgets belong to the grid itself; dropping them leaves the form's own
        // controls to be judged.
        unreachable.removeIf(
            [](const QString& c) { return c.startsWith("QHeaderView:") || c.startsWith("QTableCornerButton:"); });
        EXPECT_EQ(unreachable, QStringList()) << item.toStdString();
        EXPECT_EQ(window->widget()->windowTitle(),
                  item == "TFCVENTAS" ? "CONSULTA DE VENTAS" : "REPORTE DE COMISIONES");
    }
    EXPECT_EQ(messages, QStringList());
}

TEST_F(SalesQueryScreens, SearchListsTotalsAndRefillsTheChoiceLists)
{
    TFCVENTAS s;
    may(s);
    s.BUSCAR();
    EXPECT_EQ(listed(s), QStringList({"F21", "F23", "T11", "T12", "T13", "T14", "015"}));
    // Lets queued events run, so that a refill left to the event loop is done before the lists are
    // read.
    QCoreApplication::processEvents();
    // Users, tills and attendants in the order the search found them.
    EXPECT_EQ(items(s.CBUSUARIO), QStringList({"TODOS LOS USUARIOS", "ANA", "LUIS", "PEDRO"}));
    EXPECT_EQ(items(s.CBPUNTOVENTA), QStringList({"TODOS LOS PUNTOS DE VENTA", "CAJA1", "CAJA2"}));
    EXPECT_EQ(items(s.CBATENDIO).first(), "TODOS ATENDIERON");
    EXPECT_EQ(items(s.CBATENDIO).size(), 3);

    // The apostrophe in the name checks that the customer filter copes with a quote character. The
    // start date is still 1 May, so the range is now 1 to 10 May.
    s.CBCLIENTE->setCurrentText("O'HARA");
    s.DTPFIN->setDate(QDate(2024, 5, 10));
    s.BUSCAR();
    EXPECT_EQ(listed(s), QStringList({"T11"}));
    s.CBCLIENTE->setCurrentIndex(0);
    s.BUSCAR();
    EXPECT_EQ(listed(s), QStringList({"T11", "T12"}));
    // Charges less credits give the balance: 1,276.00 - 276.00 = 1,000.00.
    EXPECT_EQ(s.LCARGOS->text(), "1,276.00");
    EXPECT_EQ(s.LABONOS->text(), "276.00");
    EXPECT_EQ(s.LSALDO->text(), "1,000.00");

    s.DTPINI->setDate(QDate(2024, 6, 2));
    s.DTPFIN->setDate(QDate(2024, 6, 2));
    s.BUSCAR();
    EXPECT_EQ(listed(s), QStringList());
    // With no documents the totals read ".00", without a leading zero.
    EXPECT_EQ(QStringList({s.LCARGOS->text(), s.LABONOS->text(), s.LSALDO->text()}),
              QStringList({".00", ".00", ".00"}));

    s.CBSTATUS->setCurrentText("CANCELADAS");
    // The form is never shown, so isVisible() would be false for any of its controls; isHidden()
    // tells whether the button itself was hidden.
    EXPECT_FALSE(s.BCANCELADAS->isHidden());
    s.CBALMACEN->setCurrentText("BODEGA QUE NO HAY");
    // Run through ui::guarded, the refusal arrives as a captured message. The exact comparison
    // also proves that the earlier searches said nothing.
    ui::guarded(&s, [&] { s.BUSCAR(); });
    EXPECT_EQ(messages, QStringList({"No existe ALMACENES seleccionado"}));
}

TEST_F(SalesQueryScreens, CustomerListsAndSwitchesOfTheUser)
{
    param("ALLOW_CLIENTES_ALL", "CLIENTES_DAO", "5,7");
    // Customer 7 is both allowed and blocked, and the block wins: "5,7" less "7" leaves customer
    // 5, the O'HARA of the list below.
    param("BLOCK_CLIENTES_ALL", "CLIENTES_DAO", "7");
    param("DENY_ALLV_USER_LUIS", "TFCVENTAS", "S");
    param("DENY_PRINT_ALL", "TFCVENTAS", "S");
    param("BLOCK_STATUS_ALL", "TFCVENTAS", "S");
    param("DENY_EXPORT_ALL", "TFCVENTAS", "S");
    {
        // This form lives in its own block so that it is gone before the allowed list is changed
        // for the second one.
        TFCVENTAS s;
        EXPECT_EQ(items(s.CBCLIENTE), QStringList({"TODOS LOS CLIENTES", "O'HARA"}));
        EXPECT_EQ(items(s.CBATENDIO), QStringList({"LUIS"}));
        EXPECT_FALSE(s.CBATENDIO->isEnabled());
        EXPECT_FALSE(s.BPRINT->isEnabled());
        EXPECT_FALSE(s.BEXPORT->isEnabled());
        EXPECT_FALSE(s.CBSTATUS->isEnabled());
        EXPECT_EQ(s.CBSTATUS->currentText(), "ACTIVAS");
        // Disabling a box stops the user, not the program, so the status can still be set to TODAS
        // here.
        may(s);
        s.BUSCAR();
        // Customer 5 only, and of its documents those whose pre-sale LUIS made.
        EXPECT_EQ(listed(s), QStringList({"T11", "T13"}));
    }
    // One entry that is not a number refuses the whole search; it does not go on with customer 5
    // alone.
    execSql(*conn, "UPDATE PARAMS_SYSTEM SET VALOR='5,x' WHERE ID_PARAM='ALLOW_CLIENTES_ALL'");
    TCON_DB::COMMIT(conn.get(), false);
    TFCVENTAS s;
    may(s);
    ui::guarded(&s, [&] { s.BUSCAR(); });
    EXPECT_EQ(messages, QStringList({"LISTA DE CLIENTES NO VALIDA EN ALLOW_CLIENTES_: 5,x"}));
    EXPECT_EQ(listed(s), QStringList());
}

TEST_F(SalesQueryScreens, ExportWritesVentasTxtBesideTheProgram)
{
    TFCVENTAS s;
    may(s);
    s.BUSCAR();
    s.EXPORT_EXCEL();
    EXPECT_EQ(messages, QStringList({"Exportado"}));
    QFile file(home() + "ventas.txt");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Two lines come before the 7 documents found in May, and splitting after the final line break
    // adds an empty piece: 10 in all.
    EXPECT_EQ(lines.size(), 2 + 7 + 1);
    // Lines end in CR LF; the split removes the LF and leaves the CR, because the file is not
    // opened in text mode.
    EXPECT_EQ(lines[0], "Ventas del 01/05/2024 al 31/05/2024\r");
}

TEST_F(SalesQueryScreens, AllSalesFileTicketsOnlyAndKeepExistingFiles)
{
    param("DESGLOSAR_IMPUESTOS_VENTA", "TFVENTASGRAL", "S");
    TFCVENTAS s;
    s.DTPINI->setDate(QDate(2024, 5, 12));
    s.DTPFIN->setDate(QDate(2024, 5, 15));
    s.BUSCAR();
    ASSERT_EQ(listed(s), QStringList({"F21", "015"}));
    // With CHTODAS checked the print covers the whole list, but invoice F21 leaves no file: the
    // folder ends up with the PDF of ticket 0-15 alone, named after its series and folio.
    s.CHTODAS->setChecked(true);
    s.PRINT();
    EXPECT_EQ(dmod->PARAMS.value("DESGLOSAR_IMPUESTOS_VENTA"), "S");
    const QString ticket = home() + "CFDI/NR_0_15.PDF";
    EXPECT_TRUE(pdfPages(ticket).join(' ').contains("REFRESCO"));
    EXPECT_EQ(QDir(home() + "CFDI").entryList(QDir::Files), QStringList({"NR_0_15.PDF"}));
    // Overwriting the PDF with one byte makes a second printing detectable: had PRINT written the
    // file again, "X" would be gone.
    QFile kept(ticket);
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly | QIODevice::Truncate));
    kept.write("X");
    kept.close();
    s.PRINT();
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "X");
}

namespace {

// Whether each printout was previewed or printed.
class RecordingOutlet : public rpt::PrintOutlet {
public:
    // Neither method touches the report, so the test needs no printer or preview window and sees
    // just the order of the calls.
    void preview(rpt::Report&) override { outputs << "vista"; }
    void print(rpt::Report&) override { outputs << "impresion"; }
    QStringList outputs;
};

}  // namespace

TEST_F(SalesQueryScreens, TicketsPrintInTheCustomerLayoutAndRowsOpenTheirDocument)
{
    RecordingOutlet outlet;
    rpt::setPrintOutlet(&outlet);
    // The printout is created from its class name, so the layout has to be registered before
    // PRINT.
    ReportClasses::registerClass("TFQR_TICKET_SUPER5", [] { return std::make_unique<TFQR_TICKET_SUPER5>(); });
    QStringList opened;
    TDMod::setDetailViewer([&](const QString& serie, int folio, int doc, int lineKind) {
        opened << QString("%1 %2 %3 %4").arg(serie).arg(folio).arg(doc).arg(lineKind);
    });
    dmod->PARAMS.insert("REPORT", "QUIRVAL5");
    TFCVENTAS s;
    s.DTPINI->setDate(QDate(2024, 5, 12));
    s.DTPFIN->setDate(QDate(2024, 5, 12));
    s.BUSCAR();
    s.DBG->setCurrentIndex(s.grid()->index(0, 0));
    // IMP_TICKET decides the way out: "S" prints directly, "N" previews.
    dmod->PARAMS.insert("IMP_TICKET", "S");
    s.PRINT();
    dmod->PARAMS.insert("IMP_TICKET", "N");
    s.PRINT();
    EXPECT_EQ(outlet.outputs, QStringList({"impresion", "vista"}));
    // No parameter row was written in this test, so PRINT sets "N", where the previous test's row
    // gave "S".
    EXPECT_EQ(dmod->PARAMS.value("DESGLOSAR_IMPUESTOS_VENTA"), "N");
    s.DOBLE_CLICK();
    EXPECT_EQ(opened, QStringList({"0 15 2 0"}));
    EXPECT_EQ(messages, QStringList());
    // The viewer refers to `opened` and the outlet is a local, so both are reset before they go
    // out of scope. An ASSERT above would return early and skip this.
    TDMod::setDetailViewer({});
    rpt::setPrintOutlet(nullptr);
}

TEST_F(SalesQueryScreens, RowButtonsOpenTheirDialogs)
{
    TFCVENTAS s;
    may(s);
    s.BUSCAR();
    s.DBG->setCurrentIndex(s.grid()->index(2, 0));  // ticket 11, on route 1
    // A modal dialog blocks the call that opens it, so the check is handed over before that call.
    onNextModal<QWidget>([](QWidget* w) { EXPECT_EQ(w->windowTitle(), "SEGUIMIENTO"); });
    s.RUTA_SEGUIMIENTO();
    onNextModal<TFDEVOLADMPRINT>([](TFDEVOLADMPRINT* d) { EXPECT_EQ(d->LTICKET->text(), "11"); });
    s.DEVOLUCION();
    onNextModal<TFCCANCELACIONTICKETS>([](TFCCANCELACIONTICKETS* d) { EXPECT_EQ(d->GRID->rowCount(), 0); });
    s.CANCELADAS();
    EXPECT_EQ(messages, QStringList());
}

TEST_F(SalesQueryScreens, ReturnsAndCancellationDialogs)
{
    {
        TFDEVOLADMPRINT returns;
        returns.LOAD_DATA_INI(15, 2, "0", "12/05/2024 09:00:00");
        EXPECT_EQ(returns.LTICKET->text(), "15");
        ASSERT_EQ(returns.GRID->rowCount(), 2);
        EXPECT_EQ(returns.GRID->value(0, "FOLIO"), "31");
        EXPECT_EQ(returns.GRID->value(1, "FOLIO"), "32");
        EXPECT_TRUE(returns.BPRINT->isEnabled());
        returns.DBG->setCurrentIndex(returns.GRID->index(1, 0));
        // TFQRDEVOLUCION is not registered here, so the lookup fails and guarded turns it into a
        // message.
        ui::guarded(&returns, [&] { returns.PRINT(); });
        EXPECT_EQ(messages, QStringList{"No se encontró la clase TFQRDEVOLUCION"});  // until the printout exists
    }
    // Both tickets get the cancelled status, but folio 12 has no CANCEL_TICKET notification and is
    // therefore not listed.
    execSql(*conn, "UPDATE VENTA SET STATUS=5 WHERE CIA=1 AND SERIE='T' AND FOLIO IN (12,14)");
    // The last second of 31 May tests that the end date counts as a whole day; a range ending on
    // the 30th drops the row. The blanks around the reason must not reach the memo.
    execSql(*conn, "INSERT INTO NOTIFICATION (ID_NOTIFI, ID_USER, FECHA_MOV, ACTION, REASON, VALE, SERIE) "
                   "VALUES (1, 22, '2024-05-31 23:59:59', 'CANCEL_TICKET', '  SE ARREPINTIO ', 14, 'T')");
    TCON_DB::COMMIT(conn.get(), false);
    TFCCANCELACIONTICKETS cancelled;
    cancelled.EXEC_CONSULTA(MAY1, MAY31);
    ASSERT_EQ(cancelled.GRID->rowCount(), 1);
    EXPECT_EQ(cancelled.GRID->value(0, "FOLIO"), "14");
    EXPECT_EQ(cancelled.GRID->value(0, "LOGIN").trimmed(), "LUIS");
    EXPECT_EQ(cancelled.MEMO->toPlainText(), "SE ARREPINTIO");
    cancelled.EXEC_CONSULTA(MAY1, QDate(2024, 5, 30));
    EXPECT_EQ(cancelled.GRID->rowCount(), 0);
    EXPECT_EQ(cancelled.MEMO->toPlainText(), "");
}

TEST_F(SalesQueryScreens, CommissionsPerUserAndTheirDocuments)
{
    TFCOMISION s;
    s.DTPINI->setDate(MAY1);
    s.DTPFIN->setDate(MAY31);
    s.CONSULTAR();
    // 12.75 of ANA and 5.25 of LUIS make 18; PEDRO is listed although his commission is blank.
    EXPECT_EQ(s.LIMPORTE->text(), "18");
    ASSERT_EQ(s.LB->count(), 3);
    s.LB->setCurrentRow(2);
    EXPECT_EQ(s.STUSER->text(), "PEDRO");
    EXPECT_EQ(s.COM_USER->text(), "");
    s.LB->setCurrentRow(0);
    EXPECT_EQ(s.STUSER->text(), "ANA");
    EXPECT_EQ(s.COM_USER->text(), "12.75");
    EXPECT_EQ(s.GRID->rowCount(), 2);

    // On 10 May alone just LUIS has a commission, so the list shrinks from three users to one.
    s.DTPINI->setDate(QDate(2024, 5, 10));
    s.DTPFIN->setDate(QDate(2024, 5, 10));
    s.CONSULTAR();
    EXPECT_EQ(s.LIMPORTE->text(), "5.25");
    ASSERT_EQ(s.LB->count(), 1);
    s.LB->setCurrentRow(0);
    EXPECT_EQ(s.STUSER->text(), "LUIS");
    ASSERT_EQ(s.GRID->rowCount(), 1);
    EXPECT_EQ(s.GRID->value(0, "FOLIO"), "12");
}
