/*
 * Drives the till permissions and quotations screens through their widgets and compares the grids,
 * the recorded messages, the database and the exported file. Test data is committed through
 * separate connections, because each screen reads through its own. The last test opens these
 * screens and a third one by name from the main window, and checks that their controls can be
 * reached at 1024 by 768.
 */
#include "SaleUiFixture.h"
#include "core/base/TFile.h"
#include "core/ui/TFMAIN.h"
#include "core/ui/TFormRegistry.h"
#include "core/ui/TGridModel.h"
#include "sales/QuotationFixture.h"
#include "sales/ui/TFALLOWDELPROD.h"
#include "sales/ui/TFCOTIZACIONES.h"
#include "sales/ui/TFPermisosxPV.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>

namespace {

class SaleScreensTest : public SaleUiFixture {
protected:
    // Joins the first two columns of each row with a blank, so a till with its count reads "CAJA1
    // 2".
    QStringList rows(QTableView* view) const
    {
        QStringList out;
        const QAbstractItemModel* m = view->model();
        for (int i = 0; i < m->rowCount(); ++i)
            out << m->index(i, 0).data().toString() + " " + m->index(i, 1).data().toString();
        return out;
    }
    // Reads the committed value and not the grid, so it tells what was saved from what is only
    // shown.
    int stored(const char* kind, const char* pv) const
    {
        return readCommitted(path, "SELECT NUM_PERMISOS FROM PERMISOSXPV WHERE TIPO_PERMISO=:T AND PV=:P",
                             {{"T", kind}, {"P", pv}})
            .toInt();
    }
};

}  // namespace

TEST_F(SaleScreensTest, TillPermissionsScreenSavesOnlyChangedRows)
{
    // Only the first entry has to name the tuple type; the others are converted to it.
    for (const auto& [kind, pv, num] : {std::tuple{"B", "CAJA1", 2}, {"B", "CAJA2", 0}, {"D", "CAJA1", 1}})
        execCommitted(path, "INSERT INTO PERMISOSXPV (TIPO_PERMISO, MODULO, PV, NUM_PERMISOS) VALUES (:T, :M, :P, :N)",
                      {{"T", kind}, {"M", "TFVENTASGRAL"}, {"P", pv}, {"N", num}});
    auto* screen = new TFPermisosxPV;
    // The test deletes the screen itself after closing it, so Qt must not delete it on close.
    screen->setAttribute(Qt::WA_DeleteOnClose, false);
    showAndWait(*screen);
    EXPECT_EQ(screen->windowTitle(), "PERMISOS A PUNTOS DE VENTA");
    EXPECT_EQ(screen->PAGES->tabText(0), "BORRAR REGISTRO");
    EXPECT_EQ(screen->PAGES->tabText(1), "CANCELACION VENTA");
    EXPECT_EQ(screen->SGBORRAR->model()->headerData(0, Qt::Horizontal).toString(), " CAJA ");
    EXPECT_EQ(screen->SGBORRAR->model()->headerData(1, Qt::Horizontal).toString(), " PERMISOS ");
    EXPECT_EQ(rows(screen->SGBORRAR), QStringList({"CAJA1 2", "CAJA2 0"}));
    EXPECT_EQ(rows(screen->SGCANCELAR), QStringList({"CAJA1 1"}));

    // Saving without changes writes nothing; meanwhile a till spent a permission.
    execCommitted(path, "UPDATE PERMISOSXPV SET NUM_PERMISOS=1 WHERE TIPO_PERMISO='B' AND PV='CAJA1'");
    // The screen still holds 2 while the database now says 1. Writing every row back would undo
    // the spent permission, so the stored value has to stay 1, and the grid must show 1 once the
    // save has reloaded it.
    screen->BBGUARDAR->click();
    EXPECT_EQ(messages, QStringList{"Datos guardados"});
    EXPECT_EQ(stored("B", "CAJA1"), 1);
    EXPECT_EQ(rows(screen->SGBORRAR), QStringList({"CAJA1 1", "CAJA2 0"}));

    // Double clicks add or take one; below 0 is stored.
    const auto doubleClick = [](QTableView* view, int row) { emit view->doubleClicked(view->model()->index(row, 1)); };
    doubleClick(screen->SGBORRAR, 0);
    screen->RBDISMINUIR->setChecked(true);
    doubleClick(screen->SGBORRAR, 1);
    doubleClick(screen->SGBORRAR, 1);
    // Adding is the mode at the start, so CAJA1 goes from 1 to 2. After the switch to taking away,
    // two double clicks bring CAJA2 from 0 to -2.
    EXPECT_EQ(rows(screen->SGBORRAR), QStringList({"CAJA1 2", "CAJA2 -2"}));
    QTest::keyClick(screen, Qt::Key_F12);
    EXPECT_EQ(stored("B", "CAJA1"), 2);
    EXPECT_EQ(stored("B", "CAJA2"), -2);
    EXPECT_EQ(stored("D", "CAJA1"), 1);

    // Still in the mode that takes one away, so the grid drops to 1 without saving. The refresh
    // must throw that away and show the stored 2 again.
    doubleClick(screen->SGBORRAR, 0);
    screen->BBACTUALIZAR->click();
    EXPECT_EQ(rows(screen->SGBORRAR), QStringList({"CAJA1 2", "CAJA2 -2"}));
    screen->close();
    delete screen;
}

TEST_F(SaleScreensTest, QuotationsAreListedShownExportedAndPicked)
{
    QTemporaryDir shared;
    ASSERT_TRUE(QDir(shared.path()).mkpath("REPORTES"));
    dmod->PARAMS.insert("PATH_COMPARTIDOS", shared.path() + "/");
    dmod->PARAMS.insert("REPORTES", "REPORTES/");
    {
        TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        quotation_data::fill(conn);
        // Counting from midnight keeps the days exact whatever the time of the run: 501 falls
        // today at 10:01, 502 yesterday at 00:01 and 503 three days ago at 00:01.
        const QDateTime today = QDate::currentDate().startOfDay();
        for (const auto& [id, when, cliente] :
             {std::tuple{501, today.addSecs(36000), 8}, {502, today.addDays(-1), 9}, {503, today.addDays(-3), 8}})
            execSql(conn,
                    "INSERT INTO COTIZACIONES (ID_COT, FECHA_MOV, ID_CLIENTE, USUARIO) VALUES (:I, :F, :C, 'CAJERO')",
                    {{"I", id}, {"F", when.addSecs(60)}, {"C", cliente}});
        TCON_DB::COMMIT(&conn, true);
    }
    TFCOTIZACIONES screen;
    showAndWait(screen);
    EXPECT_EQ(screen.windowTitle(), "COTIZACIONES");
    EXPECT_EQ(screen.CBCLI->itemText(0), "TODOS LOS CLIENTES ...");
    EXPECT_FALSE(screen.BBELEGIR->isVisible());
    screen.BBUSCAR->click();
    QStringList ids;
    for (int i = 0; i < screen.quotations()->rowCount(); ++i)
        ids << screen.quotations()->value(i, "ID_COT") + " " + screen.quotations()->value(i, "NOM_CLI");
    // Oldest first, and 503 is left out because the default range does not reach back three days.
    EXPECT_EQ(ids, QStringList({"502 CAFE SOL", "501 ABARROTES LUNA"}));  // the day before is listed
    EXPECT_EQ(screen.DBGRAL->model()->headerData(1, Qt::Horizontal).toString(), "FECHA");

    screen.DBGRAL->setCurrentIndex(screen.quotations()->index(1, 0));
    EXPECT_EQ(screen.LDETALLE->text(), "DETALLE COT: 501");
    EXPECT_EQ(screen.LTOTAL->text(), "406.0");
    ASSERT_EQ(screen.lines()->rowCount(), 2);
    EXPECT_EQ(screen.lines()->value(0, "NOMBRE"), "CUADERNO PROFESIONAL");
    EXPECT_EQ(screen.DBDET->model()->headerData(5, Qt::Horizontal).toString(), "VENTA");

    screen.BBEXPORTAR->click();
    EXPECT_EQ(messages, QStringList{"Cotizacion generada"});
    // The name goes on after "COTIZACION_501_" with a part the test does not predict, so the
    // folder is listed and must hold exactly one file.
    const QStringList files = QDir(shared.path() + "/REPORTES").entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files[0].startsWith("COTIZACION_501_")) << files[0].toStdString();
    const QStringList lines = TFile::read_file2(shared.path() + "/REPORTES/" + files[0]);
    // Guards the indexes below: five heading lines, the column titles and the quotation's two
    // products make eight.
    ASSERT_GE(lines.size(), 8);
    EXPECT_EQ(lines[0], "COTIZACION_501");
    EXPECT_TRUE(lines[1].startsWith("FECHA:" + QDate::currentDate().toString("dd/MM/yyyy"))) << lines[1].toStdString();
    EXPECT_EQ(lines[2], "CLIENTE:ABARROTES LUNA");
    EXPECT_EQ(lines[3], "USUARIO:CAJERO");
    EXPECT_EQ(lines[4], "");
    EXPECT_TRUE(lines[5].startsWith("PRODUCTO \t")) << lines[5].toStdString();
    EXPECT_TRUE(lines[6].startsWith("000100 \t")) << lines[6].toStdString();
    EXPECT_EQ(screen.lines()->rowCount(), 2);

    // One customer; a name not in the list stops the search.
    messages.clear();
    screen.CBCLI->setCurrentText("CAFE SOL");
    // The range now covers all three quotations, so the single row that remains is the work of the
    // customer filter.
    screen.DTFECINI->setDate(QDate::currentDate().addDays(-5));
    screen.BBUSCAR->click();
    EXPECT_EQ(screen.quotations()->rowCount(), 1);
    screen.CBCLI->setCurrentText("NADIE");
    screen.BBUSCAR->click();
    EXPECT_EQ(messages, QStringList{"No existe CLIENTE seleccionado"});
    messages.clear();
    dmod->PARAMS.insert("NOM_SYS", "PAPELERIA DEMOSTRACION");
    EXPECT_TRUE(closingModals([&] { screen.BBPRINT->click(); }));
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();

    TFCOTIZACIONES pick;
    // Switches the screen to picking before it is shown: printing and exporting are disabled and
    // the choose button, hidden in normal use, appears.
    pick.iniFrmMoodExportacion();
    showAndWait(pick);
    EXPECT_EQ(pick.moodFrm(), MoodFrmCotizaciones::mood_Exportar);
    EXPECT_FALSE(pick.BBPRINT->isEnabled());
    EXPECT_FALSE(pick.BBEXPORTAR->isEnabled());
    EXPECT_TRUE(pick.BBELEGIR->isVisible());
    pick.DTFECINI->setDate(QDate::currentDate().addDays(-5));
    pick.BBUSCAR->click();
    ASSERT_EQ(pick.quotations()->rowCount(), 3);
    // Row 0 is the oldest of the three, 503. Choosing hides the screen, but the object is still
    // alive, so the chosen id can be read afterwards.
    pick.DBGRAL->setCurrentIndex(pick.quotations()->index(0, 0));
    pick.BBELEGIR->click();
    EXPECT_FALSE(pick.isVisible());
    EXPECT_EQ(pick.selectedId(), 503);
}

// A quotation of three hundred lines, exported and scrolled to the end: the lines grid still
// reaches its last line.
TEST_F(SaleScreensTest, AfterAnExportAQuotationStillScrollsToItsLastLine)
{
    QTemporaryDir shared;
    ASSERT_TRUE(QDir(shared.path()).mkpath("REPORTES"));
    dmod->PARAMS.insert("PATH_COMPARTIDOS", shared.path() + "/");
    dmod->PARAMS.insert("REPORTES", "REPORTES/");
    {
        TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        quotation_data::fill(conn);
        execSql(conn, "INSERT INTO COTIZACIONES (ID_COT, FECHA_MOV, ID_CLIENTE, USUARIO) VALUES (600, :F, 8, 'CAJERO')",
                {{"F", QDateTime::currentDateTime()}});
        // Each line's quantity equals its number, which lets the final comparison recognise every
        // line by its quantity.
        for (int line = 1; line <= 300; ++line)
            quotation_data::addLine(conn, 600, line, "7501000000200", "000200", line, 50, 58);
        TCON_DB::COMMIT(&conn, true);
    }
    TFCOTIZACIONES screen;
    showAndWait(screen);
    screen.BBUSCAR->click();
    ASSERT_EQ(screen.quotations()->rowCount(), 1);
    screen.DBGRAL->setCurrentIndex(screen.quotations()->index(0, 0));
    // Only the first page is loaded at this point, so the export runs while the grid still has
    // lines to fetch. That is the state the test is about.
    ASSERT_EQ(screen.lines()->rowCount(), TGridModel::PAGE);
    screen.BBEXPORTAR->click();
    EXPECT_EQ(messages, QStringList{"Cotizacion generada"});

    // Fetches page after page, as scrolling to the end does.
    while (screen.lines()->canFetchMore({}))
        screen.lines()->fetchMore({});
    QList<int> quantities;
    for (int row = 0; row < screen.lines()->rowCount(); ++row)
        quantities << screen.lines()->value(row, "CANTIDAD").toInt();
    // Sorted because the order does not matter here; comparing with 1 to 300 reveals a line that
    // is missing or loaded twice.
    std::sort(quantities.begin(), quantities.end());
    QList<int> all;
    for (int line = 1; line <= 300; ++line)
        all << line;
    EXPECT_EQ(quantities, all);
}

TEST_F(SaleScreensTest, ScreensOpenFromTheirMenuItemsAndFitTheSmallestDisplay)
{
    // LLAMAR_FORM receives just a name, so each screen must be registered under that name before
    // the loop asks for it.
    TFormRegistry::registerForm("TFPermisosxPV", [](QWidget* owner) { return new TFPermisosxPV(owner); });
    TFormRegistry::registerForm("TFCOTIZACIONES", [](QWidget* owner) { return new TFCOTIZACIONES(owner); });
    TFormRegistry::registerForm("TFALLOWDELPROD", [](QWidget* owner) { return new TFALLOWDELPROD(owner); });
    TFMAIN main(*dmod);
    main.resize(1024, 768);
    main.show();
    for (const char* name : {"TFPermisosxPV", "TFCOTIZACIONES", "TFALLOWDELPROD"}) {
        SCOPED_TRACE(name);
        main.LLAMAR_FORM(name);
        // Asserted because the next line takes the first child window; it also shows that the
        // previous screen has gone.
        ASSERT_EQ(main.openChildCount(), 1);
        QMdiSubWindow* window = main.childWindows().first();
        EXPECT_EQ(unreachableControls(window), QStringList());
        if (auto* allow = qobject_cast<TFALLOWDELPROD*>(window->widget()))
            QTest::keyClick(allow->EdCode, Qt::Key_Escape);  // the dialog closes its window
        else
            window->close();
        // Lets queued events run so that the closing is complete before the children are counted.
        QApplication::processEvents();
        EXPECT_EQ(main.openChildCount(), 0);
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}
