/*
 * Walks the route screens through the life of a route: creating it, adding sales, starting it,
 * recording line results, finishing it, and then querying, exporting and following it up. Sales
 * and routes are prepared with the helpers of the base fixture, the screens are driven by their
 * own methods or button clicks, and results are checked both in the widgets and in the database.
 * Screens hand choices back through the shared TDMod object, while messages and questions land in
 * one captured list that tests compare in order. Dialogs that block their caller are answered by
 * handlers set up beforehand.
 */
#include "../RouteFixture.h"
#include "core/base/TFile.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFMAIN.h"
#include "core/ui/TFormRegistry.h"
#include "core/ui/TGridModel.h"
#include "reports/print/EmptyPrint.h"
#include "inventory/ui/TFCRutasReport.h"
#include "inventory/ui/TFFINDVENTASRUTA.h"
#include "inventory/ui/TFRUTADETALLE.h"
#include "inventory/ui/TFRUTAGRAL.h"
#include "inventory/ui/TFRUTAS.h"
#include "inventory/ui/TFRUTASEG.h"
#include "platform/db/DbError.h"
#include "support/TestUi.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>

namespace {

class RouteScreensTest : public RouteFixture {
protected:
    void SetUp() override
    {
        // Has to run first: the database path used just below comes from the base fixture.
        RouteFixture::SetUp();
        dmod = std::make_unique<TDMod>(TestDb::runDir() + "/");
        dmod->DBZUVA.databaseName = path;
        dmod->DBZUVA.params = QStringList{TestDb::USER_LINE, TestDb::PASSWORD_LINE};
        dmod->LOGIN = "ADMIN";
        dmod->ID_USER = 1;
        TFormRegistry::registerForm("TFRUTAS", [](QWidget* owner) { return new TFRUTAS(owner); });
        TFormRegistry::registerForm("TFRUTAGRAL", [](QWidget* owner) { return new TFRUTAGRAL(owner); });
        TFormRegistry::registerForm("TFRUTASEG", [](QWidget* owner) { return new TFRUTASEG(owner); });
        TFormRegistry::registerForm("TFCRutasReport", [](QWidget* owner) { return new TFCRutasReport(owner); });
    }
    // Finds today's routes and stands on the one given.
    static void standOn(TFRUTAS& screen, int route)
    {
        screen.FIND();
        // Looks only at the rows already loaded and fetches no further page. A route beyond the
        // first page is not found here, and the check below then fails.
        for (int i = 0; i < screen.RUTAS->rowCount(); ++i)
            if (screen.RUTAS->value(i, "ID_RUTA").toInt() == route)
                screen.DBGRUTAS->setCurrentIndex(screen.RUTAS->index(i, 0));
        // A fatal assertion inside a helper returns from the helper only, so the calling test goes
        // on after a failure here.
        ASSERT_EQ(screen.currentRoute(), route);
    }
    // Makes the document with this folio the current row, which the document actions of the screen
    // then work on. Nothing is reported when the folio is not listed: the current row stays as it
    // was. If two rows had the same folio, the last would win.
    static void chooseDocument(TFRUTAS& screen, int folio)
    {
        for (int i = 0; i < screen.DETALLE->rowCount(); ++i)
            if (screen.DETALLE->value(i, "FOLIO").toInt() == folio)
                screen.DBGDETALLE->setCurrentIndex(screen.DETALLE->index(i, 0));
    }

    // Routes 1 to count of today, in the north.
    void routesOfToday(int count) const
    {
        TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        // The ids are given explicitly and run without gaps, and tests count on it: in a list
        // ordered by id, row 0 is route 1 and row 139 is route 140. The current timestamp puts the
        // routes inside a search for today, and state 0 means they are not started.
        for (int route = 1; route <= count; ++route)
            execSql(conn,
                    "INSERT INTO RUTA (ID_RUTA, DESCRIPCION_RUTA, FECHA_MOV, ID_CHOFER, ID_AYUDANTE, ID_VEHICULO, "
                    "STATUS_RUTA, USUARIO_N) VALUES (:R, 'NORTE', CURRENT_TIMESTAMP, 1, 2, 1, 0, 'ADMIN')",
                    {{"R", route}});
        // One commit covers all the inserts; until then other connections would not see the
        // routes.
        TCON_DB::COMMIT(&conn, true);
    }
    // Exports go to the folder REPORTES of shared.
    void exportInto(const QTemporaryDir& shared) const
    {
        ASSERT_TRUE(QDir(shared.path()).mkpath("REPORTES"));
        // The folder and the subfolder both end in a slash, because the export path is made by
        // joining them. The method is const, yet it changes the object dmod points to. The
        // temporary directory must outlive the export, since its destructor removes the folder.
        dmod->PARAMS["PATH_COMPARTIDOS"] = shared.path() + "/";
        dmod->PARAMS["REPORTES"] = "REPORTES/";
    }

    std::unique_ptr<TDMod> dmod;
    // Must stay above capture, which keeps a reference to this list from its construction on.
    QStringList messages;
    CapturedUi capture{messages};
};

TEST_F(RouteScreensTest, EachScreenOpensFromItsMenuItemAndFitsTheSmallestDisplay)
{
    TFMAIN main(*dmod);
    main.resize(1024, 768);
    main.show();
    for (const char* item : {"TFRUTAS", "TFRUTAGRAL", "TFRUTASEG", "TFCRutasReport"}) {
        ASSERT_NE(main.menuAction(item), nullptr) << item;
        main.menuAction(item)->trigger();
        ASSERT_EQ(main.openChildCount(), 1) << item << messages.join('|').toStdString();
        QMdiSubWindow* window = main.childWindows().first();
        EXPECT_EQ(unreachableControls(window), QStringList()) << item;
        window->close();
        // Lets queued events of the close run before the count is read; a child left over would
        // also break the count of one in the next pass.
        QApplication::processEvents();
        EXPECT_EQ(main.openChildCount(), 0) << item;
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(RouteScreensTest, ARouteIsCreatedFilledStartedFollowedAndFinishedFromTheManager)
{
    sale(1, 1);
    sale(2, 2);
    TFRUTAS screen;
    // No route yet: "IMPRIMIR" says so and prints nothing.
    screen.SB_PRINT->click();
    EXPECT_EQ(messages, QStringList{kNoDataToPrint});
    messages.clear();
    // The handler is set before NEW_ROUTE() because a modal dialog holds its caller until it
    // closes. It runs while that call is waiting, fills in the header and saves. The same order is
    // kept for the other dialogs below.
    onNextModal<TFRUTAGRAL>([](TFRUTAGRAL* header) {
        // The number is already shown before anything is saved: with no routes stored, it is 1.
        EXPECT_EQ(header->LFOLIO->text(), "1");
        header->EDDESCRIPCION_RUTA->setText("CENTRO");
        header->CB_VEHICULO->setCurrentIndex(0);
        header->CBCHOFER->setCurrentIndex(0);
        header->CBAYUDANTE->setCurrentIndex(1);
        header->GUARDAR();
    });
    screen.NEW_ROUTE();
    EXPECT_EQ(messages, QStringList({"AGREGADO"}));
    EXPECT_EQ(routeState(1), 0);

    // The list is searched again so that the new route is the current row; the actions that follow
    // work on that row.
    standOn(screen, 1);
    EXPECT_TRUE(screen.SB_START->isEnabled());
    EXPECT_FALSE(screen.SB_FINISH->isEnabled());
    // Both sales are free, so the picker lists two. ADD() takes the selected rows, hence
    // selectAll() first.
    onNextModal<TFFINDVENTASRUTA>([](TFFINDVENTASRUTA* picker) {
        picker->FIND();
        ASSERT_EQ(picker->GRID->rowCount(), 2);
        picker->DBG->selectAll();
        picker->ADD();
    });
    screen.ADD_DOCUMENTS();
    EXPECT_EQ(screen.DETALLE->rowCount(), 2);
    // The labels are totals over the documents listed: two notes that together come to 300.00.
    EXPECT_EQ(screen.LNOTAS->text(), "2");
    EXPECT_EQ(screen.LIMPORTE->text(), "300.00");
    // Adding a document also writes the route number on the sale itself, not just in the route's
    // detail.
    EXPECT_EQ(read("SELECT COUNT(*) FROM VENTA WHERE ID_RUTA = 1").toInt(), 2);

    screen.START();
    EXPECT_EQ(routeState(1), 1);
    EXPECT_FALSE(screen.SB_START->isEnabled());
    EXPECT_TRUE(screen.SB_FINISH->isEnabled());
    EXPECT_FALSE(screen.LINICIO->text().isEmpty()) << screen.RUTAS->value(0, "FECHA_INI_RUTA").toStdString();

    chooseDocument(screen, 1);
    onNextModal<TFRUTADETALLE>([](TFRUTADETALLE* lines) {
        ASSERT_EQ(lines->GRID->rowCount(), 2);
        // Row 1 is the second line of the document, the one read back below as CTRL 2. The remark
        // is opened for editing before its text is set.
        lines->DBG->setCurrentIndex(lines->GRID->index(1, 0));
        lines->editRemark();
        lines->RE_OBSERVACIONES->setPlainText("NO LO QUISO");
        // The position in the box is not the stored state: position 2 is stored as 6, and position
        // 1, used in a later test, as 5.
        lines->CBSTAT->setCurrentIndex(2);
        lines->SAVE();
    });
    screen.LINE_RESULTS();
    // Only the second of the two lines was given 6, yet the document as a whole takes 6 as well.
    EXPECT_EQ(docState(1, 1, 1), 6);
    EXPECT_EQ(read("SELECT STATUS_RDD FROM RUTA_DET_DET WHERE CTRL = 2").toInt(), 6);

    // The odometer dialog closed without saving: the route finishes anyway.
    onNextModal<TFRUTAGRAL>([](TFRUTAGRAL* odometer) {
        EXPECT_EQ(odometer->mode(), TFRUTAGRAL::m_modify_km);
        EXPECT_TRUE(odometer->EDKMFIN->isEnabled());
        EXPECT_FALSE(odometer->CBCHOFER->isEnabled());
    });
    // Cleared so that the comparison after FINISH() sees only the confirmation question. The
    // captured dialog answers it with yes, or the route would not reach its final state.
    messages.clear();
    screen.FINISH();
    EXPECT_EQ(messages, QStringList({"¿ESTAS SEGURO DE FINALIZAR LA RUTA NO. 1 ?"}));
    EXPECT_EQ(routeState(1), 6);
    EXPECT_EQ(docState(1, 1, 1), 6);
    // Finishing settles the document nobody touched as 5, while document 1 keeps the 6 it got from
    // its line.
    EXPECT_EQ(docState(1, 2, 2), 5);
    EXPECT_FALSE(read("SELECT FECHA_FIN_RUTA FROM RUTA").isNull());
    // A finished route is closed to change: it can't be started or finished again, and its header,
    // documents and line results can no longer be edited from here.
    for (QPushButton* b : {screen.SB_START, screen.SB_FINISH, screen.SBADDFOLIOS, screen.SB_BBELIMINAR, screen.SB_EDIT,
                           screen.BBADD_DET_DET})
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
}

TEST_F(RouteScreensTest, RemovingADocumentAsksAndAFailureKeepsItListed)
{
    sale(1, 1);
    sale(2, 2);
    const int route = newRoute();
    actions().addDocuments({doc(1, 1), doc(2, 2)}, route);
    TFRUTAS screen;
    standOn(screen, route);
    chooseDocument(screen, 2);

    execCommitted(path, "CREATE EXCEPTION E_PRUEBA 'NO SE PUEDE'");
    // Makes the server refuse an update that leaves a sale without a route, which is what removing
    // the document needs to do. The failure therefore comes from the database in the middle of the
    // removal.
    execCommitted(path, "CREATE TRIGGER T_PRUEBA FOR VENTA BEFORE UPDATE AS BEGIN "
                        "IF (NEW.ID_RUTA IS NULL) THEN EXCEPTION E_PRUEBA; END");
    screen.SB_BBELIMINAR->click();
    // Two messages are expected, the question and then the error. The check is fatal because the
    // next line indexes the list.
    ASSERT_EQ(messages.size(), 2) << messages.join('|').toStdString();
    EXPECT_EQ(messages[0], QString("¿BORRAR VENTA %1 DE LA RUTA?").arg(route));
    EXPECT_EQ(screen.DETALLE->rowCount(), 2);
    // The detail row is still there too, so the removal is undone as a whole and not left half
    // done.
    EXPECT_EQ(read("SELECT COUNT(*) FROM RUTA_DET").toInt(), 2);

    execCommitted(path, "DROP TRIGGER T_PRUEBA");
    // The document is not chosen again: after the failure the screen still stands on it, so the
    // same click now removes it.
    screen.SB_BBELIMINAR->click();
    EXPECT_EQ(screen.DETALLE->rowCount(), 1);
    EXPECT_TRUE(read("SELECT ID_RUTA FROM VENTA WHERE FOLIO = 2").isNull());
}

TEST_F(RouteScreensTest, PickerAddsOnlyWhatIsSelectedAndSendsSalesToTheBranch)
{
    sale(1, 1);
    sale(2, 2);
    sale(2, 3);
    const int route = newRoute();
    actions().addDocuments({doc(2, 3)}, route);
    TFFINDVENTASRUTA picker;
    picker.FIND();
    // Three sales exist, but folio 3 is already on a route, so the search offers the other two.
    ASSERT_EQ(picker.GRID->rowCount(), 2);
    // Nothing is selected yet, so nothing may be handed over; the rows found do not count as
    // chosen.
    picker.ADD();
    EXPECT_TRUE(dmod->LISTA_RUTA_DET.isEmpty());

    picker.DBG->setCurrentIndex(picker.GRID->index(0, 0));
    // Sends folio 1 to the branch, stored as TIPO_ENTREGA 0. It is then no longer waiting for a
    // route, and the list drops from two rows to one.
    picker.TO_BRANCH();
    EXPECT_EQ(read("SELECT TIPO_ENTREGA FROM VENTA_EXTRADATA WHERE FOLIO = 1").toInt(), 0);
    EXPECT_EQ(picker.GRID->rowCount(), 1);

    // With the box checked the search turns to sales that do have a route, which leaves folio 3
    // alone.
    picker.CHCONRUTA->setChecked(true);
    picker.FIND();
    ASSERT_EQ(picker.GRID->rowCount(), 1);
    picker.DBG->setCurrentIndex(picker.GRID->index(0, 0));
    picker.REMOVE_ROUTE();
    EXPECT_TRUE(read("SELECT ID_RUTA FROM VENTA WHERE FOLIO = 3").isNull());
    // Taking the route off the sale frees the sale but leaves the route's own detail row in place.
    // This differs from removing the document in the manager, where it leaves the route's list.
    EXPECT_EQ(read("SELECT COUNT(*) FROM RUTA_DET WHERE FOLIO = 3").toInt(), 1);
}

TEST_F(RouteScreensTest, PickingModeReturnsTheChosenRouteOrNothing)
{
    const int route = newRoute();
    {
        // The picker lives in its own block and is gone before the result is read, so the choice
        // has to survive in dmod.
        TFRUTAS picker;
        picker.INI_TO_CP();
        EXPECT_FALSE(picker.SB_NEW->isEnabled());
        standOn(picker, route);
        EXPECT_FALSE(picker.SBADDFOLIOS->isEnabled());
        picker.sbseleccionar->click();
    }
    EXPECT_EQ(dmod->ID_RUTA_SEL, route);
    auto* closed = new TFRUTAS;
    closed->INI_TO_CP();
    closed->close();
    // Closing without choosing must write 0. Otherwise the route picked just before would still be
    // there and pass for a new choice.
    EXPECT_EQ(dmod->ID_RUTA_SEL, 0);
}

TEST_F(RouteScreensTest, RouteHeaderChecksItsInputs)
{
    const int route = newRoute();
    // Gives the vehicle of this route, NISSAN 1, a last odometer reading for the next header to
    // start from.
    actions().saveFinalKm(route, 1234);
    {
        TFRUTAGRAL header;
        header.CB_VEHICULO->setCurrentIndex(header.CB_VEHICULO->findText("NISSAN 1"));
        // Called by the test itself, so the check does not depend on a box changed from code
        // raising the same signal as a user's choice.
        header.vehicleChosen();
        EXPECT_EQ(header.EDKMINI->text(), "1234");
        header.CB_VEHICULO->setCurrentIndex(header.CB_VEHICULO->findText("FORD 2"));
        header.vehicleChosen();
        // FORD 2 has no earlier reading. The field must be emptied, or the 1234 of the other
        // vehicle would be saved for this one.
        EXPECT_EQ(header.EDKMINI->text(), "");
        header.CBCHOFER->setEditText("NADIE");
        // EXPECT_THROW checks the type only. The inner handler checks the text and throws again,
        // so both are covered.
        EXPECT_THROW(
                try { header.GUARDAR(); } catch (const AppError& e) {
                    EXPECT_EQ(e.message(), "No existe CHOFER seleccionado");
                    throw;
                },
                AppError);
    }
    // A new route starts with no crew and no vehicle; each one left empty is refused, never
    // stored as 0.
    struct Empty {
        const char* label;
        int driver, helper, vehicle;  // the entries chosen; -1 leaves the box empty
    };
    // Each entry leaves out one box and fills the other two. The AYUDANTE entry, for example,
    // picks the first driver and the first vehicle with the helper at -1, so the refusal can only
    // be about the helper.
    for (const Empty& empty : {Empty{"CHOFER", -1, 1, 0}, Empty{"AYUDANTE", 0, -1, 0}, Empty{"VEHICULO", 0, 1, -1}}) {
        TFRUTAGRAL header;
        // The header is a local object, so a close must not delete it as well; it would be
        // destroyed twice.
        header.setAttribute(Qt::WA_DeleteOnClose, false);
        for (QComboBox* box : {header.CBCHOFER, header.CBAYUDANTE, header.CB_VEHICULO})
            EXPECT_EQ(box->currentIndex(), -1);
        header.CBCHOFER->setCurrentIndex(empty.driver);
        header.CBAYUDANTE->setCurrentIndex(empty.helper);
        header.CB_VEHICULO->setCurrentIndex(empty.vehicle);
        // Counted before each attempt and compared afterwards, which shows that the refusal came
        // before anything was inserted.
        const int routes = read("SELECT COUNT(*) FROM RUTA").toInt();
        try {
            header.GUARDAR();
            // Reached only when the save goes through without throwing, which would otherwise pass
            // unnoticed.
            ADD_FAILURE() << empty.label << " left empty was stored";
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), QString("No existe %1 seleccionado").arg(empty.label));
        }
        EXPECT_EQ(read("SELECT COUNT(*) FROM RUTA").toInt(), routes) << empty.label;
    }
    auto* odometer = new TFRUTAGRAL;
    odometer->SHOW_RUTA_BY_ID(route, TFRUTAGRAL::m_modify_km);
    odometer->EDKMFIN->clear();
    EXPECT_THROW(
            try { odometer->GUARDAR(); } catch (const AppError& e) {
                EXPECT_EQ(e.message(), "Error KM FINAL SIN DATOS, VERIFICAR ...");
                throw;
            },
            AppError);
    // The refused save leaves the dialog usable: the same object takes the reading and saves it.
    odometer->EDKMFIN->setText("1500");
    odometer->GUARDAR();
    // No condition is needed: the refused headers stored nothing, so RUTA holds this one route.
    EXPECT_EQ(read("SELECT KM_FIN_RUTA FROM RUTA").toInt(), 1500);
}

TEST_F(RouteScreensTest, LineResultsNeedAStateAndReturnsAreNotAvailableYet)
{
    sale(1, 1);
    const int route = newRoute();
    actions().addDocuments({doc(1, 1)}, route);
    TFRUTADETALLE lines;
    lines.SET_DATA_INI(TFRUTADETALLE::b_finish2, route, "F", 1, 1);
    EXPECT_EQ(lines.LCLIENTE->text(), "ABARROTES LUPITA");
    EXPECT_TRUE(lines.BDEVOLUCION->isEnabled());  // the administrator
    // With no state chosen the save is refused with a message; the later click, after a state is
    // picked, goes through on the same dialog.
    lines.CBSTAT->setCurrentIndex(-1);
    lines.BSAVE->click();
    lines.BDEVOLUCION->click();
    lines.CBSTAT->setCurrentIndex(1);
    lines.BSAVE->click();
    EXPECT_EQ(messages, QStringList({"Error ESTATUS, SELECCIONAR ESTATUS...", "NO DISPONIBLE TODAVIA: DEVOLUCION",
                                     "DATOS GUARDADOS ..."}));
    EXPECT_EQ(read("SELECT STATUS_RDD FROM RUTA_DET_DET WHERE CTRL = 1").toInt(), 5);
    // Saving the line gives it 5, but the document itself stays at 0.
    EXPECT_EQ(docState(route, 1, 1), 0);
}

TEST_F(RouteScreensTest, RoutesQueryFiltersAndExports)
{
    sale(1, 1);
    const int route = newRoute();
    const int other = newRoute();
    actions().addDocuments({doc(1, 1)}, route);
    // Both routes come from the same helper, so the second one is moved to another driver to give
    // the driver filter something to tell apart.
    execCommitted(path, "UPDATE RUTA SET ID_CHOFER = 2 WHERE ID_RUTA = :R", {{"R", other}});
    const QString shared = TestDb::runDir() + "/compartidos_rutas/";
    QDir().mkpath(shared + "REPORTES");
    dmod->PARAMS["PATH_COMPARTIDOS"] = shared;
    dmod->PARAMS["REPORTES"] = "REPORTES/";

    TFCRutasReport query;
    QStringList titles;
    for (int c = 0; c < query.GRID->columnCount(); ++c)
        titles << query.GRID->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(titles, QStringList({"ID", "FEHA", "UNIDAD", "USUARIO", "ESTATUS", "CHOEFER", "FOLIOS", "TOTAL"}));
    EXPECT_EQ(query.CBCHOFER->currentText(), "TODOS LOS CHOFERES ...");
    EXPECT_EQ(query.CBVEHICULO->currentText(), "TODOS LOS VEHICULOS ...");
    // The first entry of both boxes means no filter, and both dates begin as today, so an
    // untouched search finds the two routes.
    query.FIND();
    ASSERT_EQ(query.GRID->rowCount(), 2);
    EXPECT_EQ(query.GRID->value(0, "NUMFOLIOS"), "1");
    EXPECT_EQ(query.GRID->value(1, "NUMFOLIOS"), "0");
    // A route without documents still appears, with a count of 0 but an empty total instead of a
    // zero.
    EXPECT_EQ(query.GRID->value(1, "TOTAL"), "");
    query.EXPORT();
    // The file name carries a variable part after RUTAS_, so the file is found by pattern and must
    // be the only match.
    const QStringList files = QDir(shared + "REPORTES").entryList({"RUTAS_*"});
    ASSERT_EQ(files.size(), 1) << QDir(shared + "REPORTES").entryList().join('|').toStdString() << messages.join('|').toStdString();
    QFile file(shared + "REPORTES/" + files.first());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString today = QDate::currentDate().toString("dd/MM/yyyy");
    EXPECT_TRUE(file.readLine().startsWith(("RUTAS DEL " + today + " AL " + today).toLatin1()));

    query.CBCHOFER->setCurrentIndex(query.CBCHOFER->findText("PEDRITO"));
    query.FIND();
    ASSERT_EQ(query.GRID->rowCount(), 1);
    EXPECT_EQ(query.GRID->value(0, "ID_RUTA").toInt(), other);
    query.FECHAINI->setDate(QDate::currentDate().addDays(1));
    // Both dates are moved before searching again. The driver filter is still on, but the route it
    // found is of today and falls outside tomorrow's range.
    query.FECHAFIN->setDate(QDate::currentDate().addDays(1));
    query.FIND();
    EXPECT_EQ(query.GRID->rowCount(), 0);
}

// Three hundred routes of today, found, exported and scrolled to the end: the grid still reaches
// the last route found, and the file holds them all.
TEST_F(RouteScreensTest, AfterAnExportTheRoutesQueryStillScrollsToItsLastRoute)
{
    routesOfToday(300);
    QTemporaryDir shared;
    exportInto(shared);

    TFCRutasReport query;
    query.SB_FIND->click();
    // The search loads one page only. Exporting at this point checks that the file gets the whole
    // result and not just the rows on screen.
    ASSERT_EQ(query.GRID->rowCount(), TGridModel::PAGE);
    query.SB_EXPORT->click();
    const QStringList files = QDir(shared.path() + "/REPORTES").entryList({"RUTAS_*"});
    ASSERT_EQ(files.size(), 1) << messages.join('|').toStdString();
    // Two lines that are not routes plus one for each route, 302 in all.
    EXPECT_EQ(TFile::read_file2(shared.path() + "/REPORTES/" + files.first()).size(), 2 + 300);

    while (query.GRID->canFetchMore({}))
        query.GRID->fetchMore({});
    ASSERT_EQ(query.GRID->rowCount(), 300);
    // The export had to read past the page shown, and the grid must still go on from its own
    // place. Comparing every id, from 1 in row 0 to 300 in row 299, would reveal a row skipped or
    // repeated.
    for (int row = 0; row < 300; ++row)
        ASSERT_EQ(query.GRID->value(row, "ID_RUTA").toInt(), row + 1);
    EXPECT_EQ(messages, QStringList());
}

// The connection is lost while the user scrolls the routes found, which the screen says;
// "EXPORTAR" then has no routes to write: it says so and why, and keeps no file, instead of doing
// nothing.
TEST_F(RouteScreensTest, AnExportAfterALostConnectionSaysWhyNothingWasWritten)
{
    // More routes than one page holds, so the search leaves rows to fetch when the connection
    // goes.
    routesOfToday(150);
    QTemporaryDir shared;
    exportInto(shared);

    TFCRutasReport query;
    query.SB_EXPORT->click();  // nothing searched yet: nothing to write, nothing to say
    EXPECT_EQ(messages, QStringList());
    query.SB_FIND->click();
    // Ends every other connection to the database, including the one the query is reading from.
    // The screen has no sign of it until it asks for more rows, which the next line does.
    execCommitted(path, "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
    query.GRID->fetchMore({});
    ASSERT_EQ(messages, QStringList{db::kEngineEnded});
    // The loss has been reported; clearing it shows that the export speaks for itself with exactly
    // one message.
    messages.clear();

    query.SB_EXPORT->click();
    ASSERT_EQ(messages.size(), 1);
    // The file name is matched by shape, as its numbers vary: six groups of digits, each after an
    // underscore, as in RUTAS__1_2_3_4_5_6.TXT. The rest of the message must match word for word,
    // reason included.
    EXPECT_TRUE(QRegularExpression("^EXPORTACION INCOMPLETA, NO SE GUARDO EL ARCHIVO RUTAS_(_\\d+){6}\\.TXT\\. "
                                   "ERROR: RECCON:0 DATO:LA CONSULTA YA NO ESTA ABIERTA; CONSULTE DE NUEVO$")
                    .match(messages[0])
                    .hasMatch())
        << messages[0].toStdString();
    // Not even an empty or partly written file may remain.
    EXPECT_EQ(QDir(shared.path() + "/REPORTES").entryList(QDir::Files), QStringList());
}

// A route started past the manager's first page of routes is still the one it stands on once the
// list is read again, so the next button acts on it and not on the list's first route.
TEST_F(RouteScreensTest, TheManagerStaysOnARouteStartedPastItsFirstPage)
{
    routesOfToday(150);
    TFRUTAS screen;
    screen.FIND();
    ASSERT_EQ(screen.RUTAS->rowCount(), TGridModel::PAGE);
    while (screen.RUTAS->canFetchMore({}))
        screen.RUTAS->fetchMore({});
    // Row 139 holds route 140, because the ids start at 1. It exists only after the loop above has
    // loaded the later pages.
    screen.DBGRUTAS->setCurrentIndex(screen.RUTAS->index(139, 0));
    ASSERT_EQ(screen.currentRoute(), 140);
    screen.START();
    EXPECT_EQ(routeState(140), 1) << messages.join('|').toStdString();
    // START() reads the list again, which on its own would begin with the first page. The screen
    // has to find its way back to route 140, and the buttons must show that route's new state.
    EXPECT_EQ(screen.currentRoute(), 140);
    EXPECT_TRUE(screen.SB_FINISH->isEnabled());
    EXPECT_FALSE(screen.SB_START->isEnabled());
}

TEST_F(RouteScreensTest, FollowUpShowsEveryRouteOfADocumentWithItsOwnState)
{
    sale(1, 1);
    sale(2, 2);
    const int first = newRoute();
    const int second = newRoute();
    actions().addDocuments({doc(1, 1)}, first);
    // Finishing the first route settles the document there as 5, after which it can go on a second
    // route.
    actions().finish(first);
    actions().addDocuments({doc(1, 1)}, second);

    TFRUTASEG follow;
    // Sale 2 was never put on a route, so the three lists must come out empty. The document is set
    // first, then its routes are searched, then the details are refreshed.
    follow.SET_INI_DATA(2, 2, "T");
    follow.FIND_RUTAS();
    follow.REFRESH_DATA();
    EXPECT_EQ(follow.RUTAS->rowCount(), 0);
    EXPECT_EQ(follow.DETALLE->rowCount(), 0);
    EXPECT_EQ(follow.DETDET->rowCount(), 0);

    follow.SET_INI_DATA(1, 1, "F");
    follow.FIND_RUTAS();
    follow.REFRESH_DATA();
    EXPECT_EQ(follow.LFOLIO->text(), "1");
    ASSERT_EQ(follow.RUTAS->rowCount(), 2);
    // The state belongs to the document on that route, not to the document alone: 5 on the
    // finished route and 0 on the open one.
    EXPECT_EQ(follow.RUTAS->value(0, "STATUS_RD"), "5");
    EXPECT_EQ(follow.RUTAS->value(1, "STATUS_RD"), "0");
    EXPECT_EQ(follow.DETALLE->rowCount(), 1);

    // Printing must answer with one message; its wording is left open and only has to be
    // non-empty.
    follow.SB_PRINT->click();
    ASSERT_EQ(messages.size(), 1) << messages.join('|').toStdString();
    EXPECT_FALSE(messages.first().isEmpty());
}

}  // namespace
