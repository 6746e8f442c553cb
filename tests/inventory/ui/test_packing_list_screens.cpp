/*
 * Covers the packing-list screens from the launcher to the closed list: creating and finding
 * lists, reading barcodes, processing, closing, printing, changing weights, adding boxes by hand
 * and deriving a barcode layout. Fixture rows are written through its own connection and committed
 * before a screen uses them, and results are read back as committed data. ROMANEOS_SELECCIONADOS
 * in TDMod is shared state through which the list and search screens hand over their selection.
 * The last fixture repeats the setup on a private server, so that a test can end the attachments
 * halfway through a transaction.
 */
#include "core/base/KeptWork.h"
#include "core/base/TCON_DB.h"
#include "core/records/TDATA_GEN.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFMAIN.h"
#include "core/ui/TFormRegistry.h"
#include "core/ui/TGridModel.h"
#include "core/ui/grid/EditGridModel.h"
#include "inventory/ui/TFRELPRODUCTORPRO.h"
#include "inventory/ui/TFROMANEMARCA.h"
#include "inventory/ui/TFROMANEOADM.h"
#include "inventory/ui/TFROMANEODIALOGS.h"
#include "inventory/ui/TFROMANEOFIND.h"
#include "inventory/ui/TFROMANEO_LAUNCH.h"
#include "platform/db/DbError.h"
#include "platform/ui/UiMessages.h"
#include "reports/print/ReportForm.h"
#include "support/PrintTo.h"
#include "support/TestDb.h"
#include "support/TestServer.h"
#include "support/TestSql.h"
#include "support/TestUi.h"
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

// Filled by the printout, which a registered factory creates out of the test's reach. The data is
// a full copy, since the screen passes its own object by reference.
QString recordedReport;
TDATA_GEN recorded;

// Stands in for the packing-list printouts: keeps what the screen hands over.
class RecordingPrintout : public ReportForm {
public:
    // One class serves two registered reports; the name given by the factory is what later tells
    // which of them the screen asked for.
    explicit RecordingPrintout(const QString& name) : name_(name) { addReport("QRINVEN"); }
    void PRINT_RPT(TDATA_GEN& datos) override
    {
        recordedReport = name_;
        recorded = datos;
        // Thrown after both values are stored, so the print stops here with nothing sent to a
        // printer.
        throw AppError("IMPRESION REGISTRADA");
    }

private:
    QString name_;
};

class PackingListScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Virtual, and called from SetUp rather than a constructor, so that a derived fixture can
        // choose where the database lives.
        database = freshDatabase();
        conn = std::make_unique<TCON_DB>(database, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        dmod = std::make_unique<TDMod>(TestDb::runDir() + "/");
        dmod->DBZUVA.databaseName = database;
        dmod->DBZUVA.params = QStringList{TestDb::USER_LINE, TestDb::PASSWORD_LINE};
        dmod->LOGIN = "ADMIN";
        dmod->ID_USER = 1;
        TFormRegistry::registerForm("TFROMANEO_LAUNCH", [](QWidget* o) { return new TFROMANEO_LAUNCH(o); });
        TFormRegistry::registerForm("TFROMANEMARCA", [](QWidget* o) { return new TFROMANEMARCA(o); });
        TFormRegistry::registerForm("TFRELPRODUCTORPRO", [](QWidget* o) { return new TFRELPRODUCTORPRO(o); });
        // One product under two barcodes: a single piece and a box with a factor of 12.
        for (const auto& [mat, cb, factor] : {std::tuple{"LEC001", "7501000000012", 1}, {"LEC001", "7501000000029", 12}})
            execSql(*conn, "INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, STATUS) VALUES "
                           "(1, :M, :CB, 'LECHE', :F, 1)",
                    {{"M", mat}, {"CB", cb}, {"F", factor}});
        // UPDATE OR INSERT works whether or not the copied database already has this product,
        // where a plain INSERT could meet an existing key.
        execSql(*conn, "UPDATE OR INSERT INTO PRODUCTO_GRAL (CIA, MATERIAL, NOMBRE) VALUES (1, 'LEC001', 'LECHE') "
                       "MATCHING (CIA, MATERIAL)");
        // The read in the next statement and the screens of the tests see only committed rows.
        TCON_DB::COMMIT(conn.get(), false);
        // The first warehouse by description, which new lists are later expected to carry. The
        // code is trimmed so that padding does not spoil comparisons.
        almacen = readCommitted(database, "SELECT FIRST 1 CLAVE FROM ALMACEN ORDER BY DESCRIPCION").toString().trimmed();
    }
    QVariant read(const QString& sql, const QVariantMap& p = {}) { return readCommitted(database, sql, p); }
    // The company every connection of the test opens.
    virtual QString freshDatabase() { return TestDb::freshCopy("packing_list_screens"); }

    QString database;
    QString almacen;
    std::unique_ptr<TCON_DB> conn;
    std::unique_ptr<TDMod> dmod;
    QStringList messages;
    CapturedUi capture{messages};
};

TEST_F(PackingListScreens, EachScreenOpensFromItsMenuItemAndFitsTheSmallestDisplay)
{
    TFMAIN main(*dmod);
    main.resize(1024, 768);
    main.show();
    for (const char* item : {"TFROMANEO_LAUNCH", "TFROMANEMARCA", "TFRELPRODUCTORPRO"}) {
        ASSERT_NE(main.menuAction(item), nullptr) << item;
        main.menuAction(item)->trigger();
        ASSERT_EQ(main.openChildCount(), 1) << item << messages.join('|').toStdString();
        QMdiSubWindow* window = main.childWindows().first();
        EXPECT_EQ(unreachableControls(window), QStringList()) << item;
        // Only the launcher goes through this block. Its button opens a second window, which is
        // checked and closed before the launcher, so the counts of 2 here and 0 at the end of the
        // round both hold.
        if (auto* launcher = qobject_cast<TFROMANEO_LAUNCH*>(window->widget())) {
            launcher->BINVENTARIO->click();
            ASSERT_EQ(main.openChildCount(), 2) << messages.join('|').toStdString();
            QMdiSubWindow* list = main.childWindows().last();
            EXPECT_TRUE(qobject_cast<TFROMANEOADM*>(list->widget()));
            EXPECT_EQ(unreachableControls(list), QStringList());
            list->close();
            QApplication::processEvents();
        }
        window->close();
        // Each round starts from no open child, so the window must be gone before the next menu
        // item is triggered.
        QApplication::processEvents();
        EXPECT_EQ(main.openChildCount(), 0) << item;
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(PackingListScreens, LauncherOpensEachKindAndFindsLists)
{
    TFROMANEO_LAUNCH launcher;
    // Kind 21 is the only one that marks the list as "SALIDA" and leaves the screen's warehouse
    // empty. The row in the database still gets the warehouse for all five kinds, as the last
    // check in the loop shows.
    const struct {
        int kind;
        bool warehouse;
        bool salida;
    } kinds[] = {{21, false, true}, {98, true, false}, {97, true, false}, {99, true, false}, {-1, true, false}};
    QList<int> opened;
    for (const auto& k : kinds) {
        // The test owns the screen that NUEVO returns, so it is closed and then deleted at the end
        // of each round.
        std::unique_ptr<TFROMANEOADM> list(launcher.NUEVO(k.kind));
        ASSERT_TRUE(list);
        opened << list->TRX;
        EXPECT_EQ(list->getMovAlm(), k.kind);
        EXPECT_EQ(list->ID_ALMACEN.isEmpty(), !k.warehouse) << k.kind;
        EXPECT_EQ(list->RBSALIDA->isChecked(), k.salida);
        EXPECT_EQ(read("SELECT TIPO_MOV FROM ROMANEO_DATA_GRAL WHERE NOTRX=:T", {{"T", list->TRX}}).toInt(), k.kind);
        EXPECT_EQ(read("SELECT IDALMACEN FROM ROMANEO_DATA_GRAL WHERE NOTRX=:T", {{"T", list->TRX}}).toString(),
                  almacen);
        list->close();
    }

    // Nothing found: "MOSTRAR" names list 0.
    launcher.DTFECHAINI->setDate(QDate(2001, 1, 1));
    launcher.DTFECHAFIN->setDate(QDate(2001, 1, 2));
    launcher.BUSCAR();
    launcher.BMOSTRAR->click();
    EXPECT_EQ(messages.value(0), "Error NO EXISTE ROMANEO : 0");

    // Lists of the end date are found; open ones only without "FINALIZADAS".
    launcher.DTFECHAINI->setDate(QDate::currentDate().addDays(-1));
    launcher.DTFECHAFIN->setDate(QDate::currentDate());
    launcher.BUSCAR();
    EXPECT_EQ(launcher.lists()->rowCount(), 0);
    // The launcher starts with "FINALIZADAS" checked, which is why the first search finds none of
    // the five lists still open.
    launcher.CHBFINALIZADAS->setChecked(false);
    launcher.BUSCAR();
    EXPECT_EQ(launcher.lists()->rowCount(), 5);

    // "MOSTRAR" compares with the list's own warehouse, whatever the combo says.
    execSql(*conn, "INSERT INTO ALMACEN (CIA, CLAVE, DESCRIPCION, UBICACION) VALUES (1, 'AAA', 'AAA PRIMERO', 0)");
    TCON_DB::COMMIT(conn.get(), false);
    launcher.DBGrid1->setCurrentIndex(launcher.lists()->index(1, 0));
    std::unique_ptr<TFROMANEOADM> shown(launcher.MOSTRAR());
    EXPECT_EQ(shown->TRX, opened[1]);
    EXPECT_EQ(shown->ID_ALMACEN, almacen);
    // Row 1 is the list created as kind 98, yet the screen opened through MOSTRAR is expected to
    // report 99.
    EXPECT_EQ(shown->getMovAlm(), 99);
    shown->close();

    // The download fails plainly while the central service is not configured.
    launcher.BDESCARGAR->click();
    EXPECT_FALSE(messages.last().isEmpty());
}

TEST_F(PackingListScreens, ReadingProcessingClosingAndPrinting)
{
    // Both names are registered before anything is printed, each with its own label, so the
    // recorded label shows the choice made by the screen.
    ReportClasses::registerClass("TFQRINVENTICKET", [] { return std::make_unique<RecordingPrintout>("TICKET"); });
    ReportClasses::registerClass("TFQRROMANEODET", [] { return std::make_unique<RecordingPrintout>("DETALLE"); });
    TFROMANEO_LAUNCH launcher;
    std::unique_ptr<TFROMANEOADM> list(launcher.NUEVO(99));
    const int trx = list->TRX;
    EXPECT_FALSE(list->SB_PRINT->isEnabled());
    // Counting product barcodes: two of milk, one of the box of twelve.
    list->RE_CB->setPlainText("7501000000012\n7501000000029\n7501000000012\n");
    list->BGUARDAR->click();
    // Saving groups equal codes, so the two pieces stand together and the box comes last. Three
    // readings give two pending rows, one for each distinct barcode.
    EXPECT_EQ(list->RE_CB->toPlainText(), "7501000000012\n7501000000012\n7501000000029");
    EXPECT_EQ(list->pending()->rowCount(), 2);
    list->BPROCESAR->click();
    // Processing assigns every pending code to a product, which empties this grid and leaves two
    // product rows, one for each barcode.
    EXPECT_EQ(list->pending()->rowCount(), 0) << messages.join('|').toStdString();
    list->CHB_DIF->setChecked(false);
    ASSERT_EQ(list->products()->rowCount(), 2) << messages.join('|').toStdString();

    // Empty grids: the box actions do nothing.
    list->EDCB->clear();
    list->DBGrid3->setCurrentIndex({});

    // Closing sets status 10, keeps the kind at 99 and leaves the list's number as the selection
    // in TDMod.
    list->SB_SAVE->click();
    EXPECT_EQ(read("SELECT STATUS FROM ROMANEO_DATA_GRAL WHERE NOTRX=:T", {{"T", trx}}).toInt(), 10);
    EXPECT_EQ(read("SELECT TIPO_MOV FROM ROMANEO_DATA_GRAL WHERE NOTRX=:T", {{"T", trx}}).toInt(), 99);
    EXPECT_EQ(dmod->ROMANEOS_SELECCIONADOS, QString::number(trx));
    // What a closed list looks like: it can be printed but no longer changed. The same check runs
    // right after closing and again on the reopened list, so the lock must come from the stored
    // status and not just from the click.
    auto closedButtons = [](TFROMANEOADM& s) {
        EXPECT_TRUE(s.SB_PRINT->isEnabled());
        for (QPushButton* b : {s.SB_SAVE, s.SB_ADD_BOX, s.SB_BBELIMINAR, s.BPROCESAR})
            EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
    };
    closedButtons(*list);

    // CHB_TICKET_DIF starts checked, which gives the ticket; once it is cleared the same button
    // gives the detail. The single group handed over holds two entries, matching the two product
    // rows.
    list->SB_PRINT->click();
    EXPECT_EQ(recordedReport, "TICKET");
    EXPECT_EQ(recorded.FOL, trx);
    EXPECT_EQ(recorded.VARGEN, 1);
    EXPECT_EQ(recorded.ALM, almacen);
    ASSERT_EQ(recorded.OBJETOS_VARIOS.size(), 1);
    EXPECT_EQ(recorded.OBJETOS_VARIOS[0].size(), 2);
    list->CHB_TICKET_DIF->setChecked(false);
    list->SB_PRINT->click();
    EXPECT_EQ(recordedReport, "DETALLE");
    list->close();

    // The list is closed now, so the search needs "FINALIZADAS" checked to find it.
    launcher.CHBFINALIZADAS->setChecked(true);
    launcher.BUSCAR();
    ASSERT_EQ(launcher.lists()->rowCount(), 1);
    std::unique_ptr<TFROMANEOADM> reopened(launcher.MOSTRAR());
    closedButtons(*reopened);
    reopened->close();
    // Closing a list records the count only; stock movements are not written at this point.
    EXPECT_EQ(read("SELECT COUNT(*) FROM MOVALM").toInt(), 0);
}

TEST_F(PackingListScreens, WeightDialogAndManualBoxes)
{
    // Box 1 is assigned to a product and weighs 1250; box 2 was read but has no product and status
    // 0. The dialog must treat the two differently.
    execSql(*conn, "INSERT INTO ROMANEO_DATA_GRAL (NOTRX, FECHAINI, STATUS, IDALMACEN, TIPO_MOV) VALUES "
                   "(57, CURRENT_TIMESTAMP, 0, :A, 99)",
            {{"A", almacen}});
    execSql(*conn, "INSERT INTO ROMANEO_DATA_DET (NOTRX, CTRL, CB_PROD, IDPROD, CBBOX, CANTIDAD, CANTIDAD_OR, "
                   "STATUSBOX) VALUES (57, 1, '7501000000012', 'LEC001', 'CAJA-1', 1250, 1250, 10)");
    execSql(*conn, "INSERT INTO ROMANEO_DATA_DET (NOTRX, CTRL, CBBOX, CANTIDAD, STATUSBOX) VALUES "
                   "(57, 2, 'CAJA-2', 0, 0)");
    TCON_DB::COMMIT(conn.get(), false);
    TFROMANEOADM list;
    list.SET_ROMANEO_TRX(57);
    list.SETIDALMACEN(almacen);
    list.REFRESH_DATASHOW();
    list.SHOW_CB_BOX_SINASIGANR();
    list.CHB_DIF->setChecked(false);

    // The dialog works inside the transaction of the connection it is given and does not commit.
    // The test therefore commits this one before each read of a weight.
    TCON_DB own(database, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    {
        TFROMANEO_CHANGE_PESO dialog(own, 57);
        for (const char* code : {"NADA", "CAJA-2"}) {
            // Cleared in each round, so message 0 after the loop belongs to CAJA-2, the box that
            // exists but is not saved yet. The unknown code is checked separately below, through
            // the Return signal.
            messages.clear();
            dialog.EDCODBAR->setText(code);
            // BUSCAR reports a bad code by throwing, and guarded turns that into a message as it
            // would be for a click.
            ui::guarded(nullptr, [&] { dialog.BUSCAR(); });
            EXPECT_FALSE(dialog.BGUARDAR->isEnabled());
        }
        EXPECT_EQ(messages.value(0), "Error EL CODIGO DE BARRAS NO SE HA GUARDADO EN ÉSTE ROMANEO:CAJA-2");
        messages.clear();
        dialog.EDCODBAR->setText("NADA");
        dialog.EDCODBAR->returnPressed();
        EXPECT_EQ(messages.value(0), "Error NO EXISTE CODIGO DE BARRAS EN ESTE ROMANEO:NADA");

        dialog.EDCODBAR->setText("CAJA-1");
        dialog.BUSCAR();
        ASSERT_TRUE(dialog.BGUARDAR->isEnabled());
        EXPECT_EQ(dialog.EDPESO_NEW->text(), "1,250.00");
        // Text, zero and a negative number are all refused with the same message.
        for (const char* bad : {"abc", "0", "-1"}) {
            messages.clear();
            dialog.EDPESO_NEW->setText(bad);
            dialog.BGUARDAR->click();
            EXPECT_EQ(messages.value(0), "Cantidad no válida, favor de verificar ...") << bad;
        }
        // The text as the dialog itself formats it must be accepted again: the comma is a
        // thousands separator, so the stored weight stays 1250 and does not become 1.
        dialog.EDPESO_NEW->setText("1,250.00");
        messages.clear();
        dialog.BGUARDAR->click();
        EXPECT_EQ(messages.value(0), "PESO CAMBIADO ... ");
        TCON_DB::COMMIT(&own, false);
        EXPECT_EQ(read("SELECT CANTIDAD FROM ROMANEO_DATA_DET WHERE NOTRX=57 AND CTRL=1").toDouble(), 1250);
        dialog.EDPESO_NEW->setText("12.5");
        dialog.BGUARDAR->click();
        TCON_DB::COMMIT(&own, false);
        EXPECT_EQ(read("SELECT CANTIDAD FROM ROMANEO_DATA_DET WHERE NOTRX=57 AND CTRL=1").toDouble(), 12.5);
    }

    TFADDBOXMANUAL manual(57, "LEC001", "LECHE ENTERA 1 L", "7501000000012");
    // Zero boxes is refused and the button stays usable for a corrected number. After a good save
    // it is disabled, so a second click cannot add the boxes again.
    manual.EDNUMCAJAS->setText("0");
    messages.clear();
    manual.BGUARDAR->click();
    EXPECT_EQ(messages.value(0), "Error NUMERO DE CAJAS INCORRECTO");
    EXPECT_TRUE(manual.BGUARDAR->isEnabled());
    manual.EDNUMCAJAS->setText("2");
    manual.EDPESO->setText("5");
    manual.BGUARDAR->click();
    EXPECT_FALSE(manual.BGUARDAR->isEnabled());
    // The list already has boxes 1 and 2, so the two new ones continue as 3 and 4. The generated
    // code joins the list number, the box number and the product, as in INSM_57_3_LEC001.
    EXPECT_EQ(read("SELECT IDPROD FROM ROMANEO_DATA_DET WHERE NOTRX=57 AND CTRL=4").toString().trimmed(), "LEC001");
    EXPECT_EQ(read("SELECT CBBOX FROM ROMANEO_DATA_DET WHERE NOTRX=57 AND CTRL=3").toString(),
              "INSM_57_3_LEC001");

    // Unassigning by typed code returns the box to pending.
    list.EDCB->setText("CAJA-1");
    list.SB_BBELIMINAR->click();
    EXPECT_TRUE(list.EDCB->text().isEmpty());
    EXPECT_EQ(read("SELECT STATUSBOX FROM ROMANEO_DATA_DET WHERE NOTRX=57 AND CTRL=1").toInt(), 0);
}

TEST_F(PackingListScreens, ListSearchAndLayoutScreen)
{
    // Lists 4, 7 and 9 are closed with status 10 and list 5 is still open. None has a movement
    // folio, so only the status of 5 can keep it from being chosen.
    for (const auto& [trx, status, folio] : {std::tuple{4, 10, QVariant()}, std::tuple{5, 0, QVariant()},
                                             std::tuple{7, 10, QVariant()}, std::tuple{9, 10, QVariant()}})
        execSql(*conn, "INSERT INTO ROMANEO_DATA_GRAL (NOTRX, FECHAINI, STATUS, IDALMACEN, TIPO_MOV, FOLIO_MOV) "
                       "VALUES (:T, CURRENT_TIMESTAMP, :S, :A, 99, :F)",
                {{"T", trx}, {"S", status}, {"A", almacen}, {"F", folio}});
    TCON_DB::COMMIT(conn.get(), false);
    {
        // A selection left over from earlier must be gone as soon as the search screen is built,
        // before the user chooses anything.
        dmod->ROMANEOS_SELECCIONADOS = "viejo";
        TFROMANEOFIND find;
        EXPECT_TRUE(dmod->ROMANEOS_SELECCIONADOS.isEmpty());
        find.SETIDALMCEN(almacen);
        // With only closed lists shown, 5 would not appear and could not be picked by mistake.
        find.CHBCERRADAS->setChecked(false);
        find.BUSCAR();
        ASSERT_EQ(find.lists()->rowCount(), 4);
        // Selecting everything includes the open list 5. It is left out with a message, and the
        // others are still joined as "4,7,9" instead of the whole selection being refused.
        find.DBGrid1->selectAll();
        find.BSELECCIONAR->click();
        EXPECT_EQ(dmod->ROMANEOS_SELECCIONADOS, "4,7,9");
        EXPECT_EQ(messages, QStringList{"ES NECESARIO CERRAR EL INVENTARIO:5 PARA AGREGARLO O ELEGIR UN ROMNEO SIN "
                                        "ASIGNACION DE MOVIMIENTO"});
    }

    execSql(*conn, "INSERT INTO ROMANEO_MARCA (ID_MARCA, DESC_MARCA) VALUES (1, 'RANCHO')");
    TCON_DB::COMMIT(conn.get(), false);
    TFROMANEMARCA layout;
    layout.EDCB->setText("7501234012509");
    layout.EDPESO->setText("01250");
    // Finds the weight 01250 inside the sample code. Counting from 0 it occupies positions 7 to 11
    // of 13 digits, so the start is 7 and the end, which is not included, is 12.
    layout.BDERIVAR->click();
    EXPECT_EQ(layout.EDTAMANO->text(), "13");
    EXPECT_EQ(layout.EDINDICE_INI->text(), "7");
    EXPECT_EQ(layout.EDINDICE_FIN->text(), "12");
    layout.BGUARDAR->click();
    EXPECT_EQ(read("SELECT POS_FIN_PESO FROM ROMANEO_MARCA WHERE ID_MARCA=1").toInt(), 12);
    layout.EDTAMANO->setText("x");
    messages.clear();
    // A size that is not a whole number stops the save, and the 13 stored before stays in place.
    layout.BGUARDAR->click();
    EXPECT_EQ(messages.last(), "'x' no es un valor entero válido");
    EXPECT_EQ(read("SELECT CB_SIZE FROM ROMANEO_MARCA WHERE ID_MARCA=1").toInt(), 13);
}

// The packing-list screens with the company on the private server, whose attachments can be ended.
class PackingListScreensOnServer : public PackingListScreens {
protected:
    void SetUp() override
    {
        // The skip returns from SetUp at once, so the base setup does not run and the test body is
        // not entered.
        if (!TestServer::installed())
            GTEST_SKIP() << "sin servidor Firebird";
        // Must exist before the base SetUp runs, because that calls freshDatabase, which asks this
        // server for the company.
        server = std::make_unique<TestServer>();
        PackingListScreens::SetUp();
    }
    void TearDown() override
    {
        // Members of this class are destroyed before those of the base, so without these resets
        // the server would go first, while the connection is still open. After a skip both
        // pointers are null and the resets do nothing.
        conn.reset();  // before the server stops
        dmod.reset();
    }
    QString freshDatabase() override { return server->freshCompany("romaneo_servidor"); }

    std::unique_ptr<TestServer> server;
};

// The weights changed in the weight dialog stay in the list screen's transaction until the dialog
// closes. Box 1 is changed when the server ends that attachment: box 2's change meets the loss,
// and once that failure reached the user it says that the change before was not kept; the close
// stores nothing. Both changed again are stored together.
TEST_F(PackingListScreensOnServer, AWeightChangedBeforeTheServerEndedTheAttachmentIsNeverStoredWithoutIt)
{
    execSql(*conn, "INSERT INTO ROMANEO_DATA_GRAL (NOTRX, FECHAINI, STATUS, IDALMACEN, TIPO_MOV) VALUES "
                   "(57, CURRENT_TIMESTAMP, 0, :A, 99)",
            {{"A", almacen}});
    for (int ctrl : {1, 2})
        execSql(*conn, "INSERT INTO ROMANEO_DATA_DET (NOTRX, CTRL, CB_PROD, IDPROD, CBBOX, CANTIDAD, CANTIDAD_OR, "
                       "STATUSBOX) VALUES (57, :C, '7501000000012', 'LEC001', 'CAJA-' || :C, 1250, 1250, 10)",
                {{"C", ctrl}});
    TCON_DB::COMMIT(conn.get(), false);
    // Returns both weights as one text in box order, for instance "1250;1250", from committed data
    // only.
    const auto weights = [&] {
        const QString sql = "SELECT LIST(CAST(CANTIDAD AS INTEGER), ';') FROM (SELECT CANTIDAD FROM "
                            "ROMANEO_DATA_DET WHERE NOTRX=57 ORDER BY CTRL)";
        return read(sql).toString();
    };
    TCON_DB own(database, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    TFROMANEO_CHANGE_PESO dialog(own, 57);
    // Goes through the dialog as a user would, with code, Return, new weight and save, and returns
    // the first message. An empty text would mean that nothing was reported.
    const auto change = [&](const char* box, const char* weight) {
        messages.clear();
        dialog.EDCODBAR->setText(box);
        dialog.EDCODBAR->returnPressed();
        dialog.EDPESO_NEW->setText(weight);
        dialog.BGUARDAR->click();
        return messages.value(0);
    };
    EXPECT_EQ(change("CAJA-1", "10"), "PESO CAMBIADO ... ");
    // Box 1's new weight was accepted on screen but is not committed yet, so it is lost along with
    // the attachment.
    server->endAttachments(database);

    EXPECT_EQ(change("CAJA-2", "20"), db::kNoServer);
    // The same change is repeated on purpose: the first failure reports the missing server, and
    // only the next attempt tells that earlier work was lost.
    EXPECT_EQ(change("CAJA-2", "20"), KeptWork::MSG_LOST);
    ui::guarded(nullptr, [&] { TCON_DB::COMMIT(&own, false); });  // the dialog closes
    // Had box 2 been stored on a new attachment without box 1, this would read "1250;20".
    EXPECT_EQ(weights(), "1250;1250");

    // Once the loss has been reported the same dialog works again, and both weights are stored by
    // a single commit.
    EXPECT_EQ(change("CAJA-1", "10"), "PESO CAMBIADO ... ");
    EXPECT_EQ(change("CAJA-2", "20"), "PESO CAMBIADO ... ");
    TCON_DB::COMMIT(&own, false);
    EXPECT_EQ(weights(), "10;20");
}

}  // namespace
