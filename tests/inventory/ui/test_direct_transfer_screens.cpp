/*
 * Runs a direct transfer from ALM1 to ALM2 and the verification of transfers arriving at ALM1,
 * both from the main window's menu. The fixture supplies a database copy with a second warehouse
 * and a product P. Calls that would leave the process are replaced: AcceptingService answers for
 * the remote side by updating the local tables, and the recording printouts keep what they are
 * given instead of printing. Since those replacements are created or held outside the test body,
 * results come back through namespace variables, the message list and committed rows. The sender
 * is set for the whole process, so TearDown removes it.
 */
#include "core/base/TCON_DB.h"
#include "core/records/TDATA_GEN.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFMAIN.h"
#include "core/ui/TFormRegistry.h"
#include "core/ui/TGridModel.h"
#include "inventory/data/TMOV_DIRECTOS.h"
#include "inventory/data/TTRASPASODAO.h"
#include "inventory/records/MovementCodes.h"
#include "inventory/rules/TINV_PEPS.h"
#include "inventory/rules/TransferUpload.h"
#include "inventory/ui/TFTRAS_VERIFI.h"
#include "inventory/ui/TFTraspasod.h"
#include "platform/base/AppError.h"
#include "platform/db/Query.h"
#include "reports/print/ReportForm.h"
#include "TransferPrintRecorder.h"
#include "support/PrintTo.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include "support/TestUi.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Accepts every verification as the synchronization does.
class AcceptingService : public TransferSend {
public:
    QStringList LAUNCH_SRV_SEND_TRASPASOS(TCON_DB&, const TMapString&, const QString&) override { return {}; }
    // The screen sends the web folio, so the header is found by it first and the status is then
    // written under the local folio of that row. The commit comes before "OK" is returned, so that
    // reads made through another connection see the new status as soon as the caller goes on.
    QStringList LAUNCH_SRV_VERIFY_TRASPASO(TCON_DB& conn, const TMapString&, const QString&, int status,
                                           qint64 folioWeb, const QString&) override
    {
        db::Query q;
        TTRASPASODAO::GET_HEAD_TRASPASO_BY_TRXWEB(folioWeb, conn, q);
        TTRASPASODAO::VERIFICACION_TRASPASO_WS(status, q.field("FOLIO").asInt(), QDateTime::currentDateTime(), conn);
        TCON_DB::COMMIT(&conn, false);
        return {"OK"};
    }
};

// These live outside the class because the printout is made by a registered factory and the test
// never holds the object. They keep their values until the next print overwrites them.
QString verificationProduct;
QDate verificationFrom;

// Stands in for the verification report: keeps the filter and the first date it is given.
class VerificationPrintout : public ReportForm {
public:
    VerificationPrintout() { addReport("QRVERIFI"); }
    // The values are copied before the throw. The exception ends the print there, so nothing after
    // PRINT_RPT runs in the caller's normal path.
    void PRINT_RPT(TDATA_GEN& datos) override
    {
        verificationProduct = datos.PRODUCTO;
        verificationFrom = datos.FEC_INI;
        throw AppError("IMPRESION REGISTRADA");
    }
};

class DirectTransferScreens : public ::testing::Test {
protected:
    // Only ALM2 and product P with its unit are inserted here; ALM1 is already in the copied
    // database. P starts without stock, and a test that needs some calls openingStock.
    void SetUp() override
    {
        path = TestDb::freshCopy("traspaso_directo_ui");
        dmod = std::make_unique<TDMod>(TestDb::runDir());
        dmod->DBZUVA.databaseName = path;
        dmod->DBZUVA.params = {TestDb::USER_LINE, TestDb::PASSWORD_LINE};
        dmod->ALMACEN.valm = "ALM1";
        dmod->ID_USER = 1;
        dmod->PARAMS.insert("NOM_SYS", "EMPRESA DE PRUEBA");
        for (const char* sql :
             {"INSERT INTO ALMACEN (CIA, CLAVE, DESCRIPCION, UBICACION) VALUES (1, 'ALM2', 'SUCURSAL', 0)",
              "INSERT INTO UNIDAD (CVE_UNIDAD, DESCRIPCION) VALUES (3, 'KILOGRAMO')",
              "INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD) VALUES (1, 'P', 'CB-P', "
              "'PRODUCTO P', 1, 3)"})
            execCommitted(path, sql);
        TFormRegistry::registerForm("TFTRASPASOD", [](QWidget* owner) { return new TFTraspasod(owner); });
        TFormRegistry::registerForm("TFTRAS_VERIFI", [](QWidget* owner) { return new TFTRAS_VERIFI(owner); });
        TFormRegistry::registerForm("TFTRAS_VERIFI_MOD", [](QWidget* owner) { return new TFTRAS_VERIFI_MOD(owner); });
    }
    // The sender is static state of TransferUpload, so without this the AcceptingService of one
    // test would still answer in the next.
    void TearDown() override { TransferUpload::setSender(nullptr); }

    // Quantity of P in ALM1 in one layer of the amount given.
    void openingStock(double quantity, double amount)
    {
        TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        TMOV_DIRECTOS mov;
        mov.VCIA = 1;
        mov.VALMACEN = mov.VALM_MOV = "ALM1";
        mov.VMAT = "P";
        // Dated yesterday, so that the layer is older than a transfer made during the test.
        mov.VFECHA = QDateTime::currentDateTime().addDays(-1);
        mov.VSTATUS = MovCode::ENTRADA_DIRECTA;
        mov.VCANTIDAD = quantity;
        mov.VFAC_CONV = 1;
        mov.VP_COMPRA = amount;
        mov.VVALE = "INICIAL";
        mov.VCAM_OR = mov.VCAM_DEST = "0";
        mov.INS_ALMACEN(conn.DB_.get(), conn.DBT_.get());
        // TINV_PEPS below is built from the path and not from this connection, so the movement is
        // committed before it starts.
        TCON_DB::COMMIT(&conn, true);
        TOBJ_INV_PEPS row;
        row.FECHA = mov.VFECHA;
        row.VCIA = 1;
        row.PK_ALMACEN = row.PK_ALM_MOV = "ALM1";
        row.PK_MATERIAL = "P";
        row.C_TIPO_MOV = MovCode::ENTRADA_DIRECTA;
        row.PK_VALE = "INICIAL";
        row.C_CAN = quantity;
        row.FAC_CONV = 1;
        row.P_COMPRA = amount;
        row.C_VCO = row.C_VCD = "0";
        TINV_PEPS peps(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        // An empty text means success; on failure the text itself shows up in the test output.
        ASSERT_EQ(peps.EXEC_INVPEPS({row}), "");
    }

    // Opens the screen from its menu item in a 1024x768 main window; every control reachable.
    template <class Screen>
    Screen* open(TFMAIN& main, const char* item)
    {
        EXPECT_NE(main.menuAction(item), nullptr) << item;
        // ASSERT cannot be used in a function that returns a value, so a missing menu item is
        // reported by the EXPECT and ends here with null, which the caller's ASSERT then catches.
        if (!main.menuAction(item))
            return nullptr;
        main.menuAction(item)->trigger();
        // Exactly one child is expected, so a screen opened earlier must have been closed with
        // closeAll first. The captured messages are printed on failure because they usually tell
        // why the form did not open.
        EXPECT_EQ(main.openChildCount(), 1) << item << messages.join('|').toStdString();
        QMdiSubWindow* window = main.childWindows().last();
        QStringList unreachable = unreachableControls(window);
        unreachable.removeIf(
            [](const QString& c) { return c.startsWith("QHeaderView:") || c.startsWith("QTableCornerButton:"); });
        EXPECT_EQ(unreachable, QStringList()) << item;
        return qobject_cast<Screen*>(window->widget());
    }
    void closeAll(TFMAIN& main)
    {
        for (QMdiSubWindow* w : main.childWindows())
            w->close();
        // Gives events queued by the closes their turn before the children are counted.
        QApplication::processEvents();
        EXPECT_EQ(main.openChildCount(), 0);
    }

    QString path;
    std::unique_ptr<TDMod> dmod;
    QStringList messages;
    CapturedUi captured{messages};
};

}  // namespace

TEST_F(DirectTransferScreens, DirectTransferGathersLinesSavesAndPrints)
{
    openingStock(10, 25);
    // Must be in place before the first print, since the recorder is what fills
    // transfer_print::report and transfer_print::folio.
    transfer_print::install();
    TFMAIN main(*dmod);
    main.resize(1024, 768);
    main.show();
    auto* s = open<TFTraspasod>(main, "TFTRASPASOD");
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->RGTM->isVisible());
    EXPECT_FALSE(s->LinePanel->isVisible());
    s->DBLBALMA->setCurrentIndex(s->DBLBALMA->findData("ALM1"));
    // Called directly after the index is set from code, which does not send the activated() signal
    // a user's choice would. With ALM1 as origin the title and folio label change to those of an
    // outgoing transfer, and the destination stands on ALM2.
    s->chooseOrigin();
    EXPECT_EQ(s->windowTitle(), "TRAPASO DE CAJAS (SALIDA)");
    EXPECT_EQ(s->Label4->text(), "FOLIO DE SALIDA");
    EXPECT_EQ(s->DBLBALMA2->currentData().toString(), "ALM2");
    EXPECT_FALSE(s->BBSAVE->isEnabled());

    // Accepting fixes the header: the line panel appears, the accept button locks and saving
    // opens. Printing stays closed until the transfer has been saved.
    s->BBACEPTAR->click();
    EXPECT_TRUE(s->LinePanel->isVisible());
    EXPECT_FALSE(s->BBACEPTAR->isEnabled());
    EXPECT_TRUE(s->BBSAVE->isEnabled());
    EXPECT_FALSE(s->BBprint->isEnabled());
    // The folio shown before saving is kept, because the save must use the same number and the
    // printout must receive it.
    const int preview = s->LFOL->text().toInt();
    EXPECT_GT(preview, 0);

    // The message list is not cleared in this test, so the indexes run on: this refusal is message
    // 0, the one from Button1 is message 1, and a size of 2 after the save proves that saving
    // added none.
    s->BBADD->click();
    EXPECT_EQ(messages.value(0), "Validacion no existe material seleccionado ...");
    s->edcb->setText("CB-P");
    QTest::keyClick(s->edcb, Qt::Key_Return);
    EXPECT_EQ(s->LPRODUCTO->text(), "PRODUCTO P");
    s->EDCANTIDAD->setText("4");
    s->BBADD->click();
    ASSERT_EQ(s->grid()->rowCount(), 1);
    EXPECT_EQ(s->grid()->value(0, "NOMBRE"), "PRODUCTO P");
    EXPECT_EQ(s->grid()->value(0, "DESC_UNIDAD"), "KILOGRAMO");
    // With one line already gathered, loading from a packing list is refused, as it needs an empty
    // transfer.
    s->Button1->click();
    EXPECT_EQ(messages.value(1), "Debe estar vacio el traspaso, para poder usar el romaneo");

    s->EDOBS->setText("PRUEBA");
    s->BBSAVE->click();
    EXPECT_EQ(messages.size(), 2) << messages.join('|').toStdString();
    EXPECT_EQ(s->LFOL->text().toInt(), preview);
    EXPECT_FALSE(s->BBSAVE->isEnabled());
    EXPECT_FALSE(s->BBADD->isEnabled());
    EXPECT_TRUE(s->BBprint->isEnabled());
    EXPECT_EQ(readCommitted(path, "SELECT TRIM(OBSERVA) FROM ENT_CAJAS WHERE FOLIO=" + s->LFOL->text()).toString(),
              "PRUEBA");

    // The check box alone chooses the layout: "TICKET" when checked, "PAGINA" when not. The same
    // saved folio can be printed again.
    s->CBTICKET->setChecked(true);
    s->BBprint->click();
    EXPECT_EQ(transfer_print::report, "TICKET");
    EXPECT_EQ(transfer_print::folio, preview);
    s->CBTICKET->setChecked(false);
    s->BBprint->click();
    EXPECT_EQ(transfer_print::report, "PAGINA");
    closeAll(main);
}

TEST_F(DirectTransferScreens, VerificationScreensPaintSaveAndRefreshTheToolButton)
{
    execCommitted(path, "INSERT INTO PROC_WS_VR (ID_PROC, TIPO_PROC) VALUES (6, 1)");
    // Folio 30 waits with status 0 and folio 31 with status 1. Their web folios are 500 and 501,
    // different from the local ones, so a mix-up of the two numbers would find no header.
    for (const auto& [folio, status] : {std::pair{30, 0}, std::pair{31, 1}})
        execCommitted(path,
                      "INSERT INTO ENT_CAJAS (CIA, FOLIO, FECHA, TIPO_ING, CAM_OR, CAM_DEST, STATUS, FOLIO_WEB) VALUES "
                      "(1, :F, CURRENT_TIMESTAMP, 3, 'ALM2', 'ALM1', :S, :W)",
                      {{"F", folio}, {"S", status}, {"W", folio + 470}});
    // The only line, 10 kilograms with nothing verified, belongs to folio 30. Folio 31 has no
    // lines until the test moves this one over.
    execCommitted(path,
                  "INSERT INTO INV_CAJAS (ID_MATERIAL, ID_PROD, ID_ALMACEN, ID_CIA, ORDEN, ID_CAJA, KGS, KGS_REST, "
                  "STATUS, FECHA, TIPO_ING, FOLIO_ENT, PRODUCTO, N_CAJAS, CB, FACTOR_CONV, KGS_VER) VALUES ('P', '0', "
                  "'', 1, 0, '1', 10, 10, 1, 1, 1, 30, 'P', 1, 'CB-P', 1, 0)");
    TransferUpload::setSender(std::make_unique<AcceptingService>());
    TFMAIN main(*dmod);
    main.resize(1024, 768);
    main.show();
    // Called by hand only here; the later states of the tool button must follow from the saves
    // made on the screen.
    main.CHECK_BUTTON_TRAS_VERIFY();
    ASSERT_NE(main.toolButton("BTFTRAS_VERIFI_MOD"), nullptr);
    EXPECT_TRUE(main.toolButton("BTFTRAS_VERIFI_MOD")->isEnabled());

    auto* query = open<TFTRAS_VERIFI>(main, "TFTRAS_VERIFI");
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(query->windowTitle(), "VIFIVICACION DE TRASPASO DE MERCANCIA");
    query->BBFIND->click();
    ASSERT_EQ(query->headers()->rowCount(), 2);
    // Reads the background of column 1. The two headers differ in status, and each is expected in
    // its own colour.
    const auto colour = [&](int row) {
        return query->headers()->data(query->headers()->index(row, 1), Qt::BackgroundRole).value<QColor>().name();
    };
    EXPECT_EQ(colour(0), "#feef98");
    EXPECT_EQ(colour(1), "#e0f1ef");

    // The report: a barcode typed and entered filters it by its product; typing again clears it.
    ReportClasses::registerClass("TFQRTraspasosVerifi", [] { return std::make_unique<VerificationPrintout>(); });
    query->EDCB->setText("CB-P");
    QTest::keyClick(query->EDCB, Qt::Key_Return);
    EXPECT_EQ(query->verification().filter(), "P");
    query->BBprint->click();
    EXPECT_EQ(verificationProduct, "P");
    EXPECT_EQ(verificationFrom, query->TP1->date());
    // A key click counts as editing by the user and emits textEdited, which setText does not.
    QTest::keyClick(query->EDCB, Qt::Key_X);
    EXPECT_EQ(query->verification().filter(), "");
    // Drops what the report left in the list, because the checks on the next screen count messages
    // from 0. Closing the query also lets open() find a single child again.
    messages.clear();
    closeAll(main);

    auto* s = open<TFTRAS_VERIFI_MOD>(main, "TFTRAS_VERIFI_MOD");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->windowTitle(), "FTRAS_VERIFI_MOD");
    EXPECT_FALSE(s->BBSAVEERROR->isEnabled());
    s->BUSCAR();
    s->DBGrid1->setCurrentIndex(s->headers()->index(0, 0));
    EXPECT_TRUE(s->BBSAVEERROR->isEnabled());
    ASSERT_EQ(s->lines()->rowCount(), 1);
    // Column 4 is the cell that takes the verified quantity further down.
    s->DBGrid2->setCurrentIndex(s->lines()->index(0, 4));

    // The verified quantity is still 0, so the save is refused before anything is sent and the
    // header keeps status 0.
    s->BBSAVEERROR->click();
    EXPECT_EQ(messages.value(0), "NO SE HA PUESTO LA CANTIDAD A VERIFICAR ");
    EXPECT_EQ(readCommitted(path, "SELECT STATUS FROM ENT_CAJAS WHERE FOLIO=30").toInt(), 0);

    EXPECT_TRUE(s->lines()->setData(s->lines()->index(0, 4), "10", Qt::EditRole));
    s->MEMOOBS->setPlainText("COMPLETO");
    s->BBSAVEERROR->click();
    // Message 0 is the earlier refusal, so the question and its result start at 1. The save going
    // on after the question shows that the capture answers it with yes.
    EXPECT_EQ(messages.mid(1), QStringList({"¿ESTAS SEGURO DE GUARDAR LOS DATOS?", "DATOS GUARDADOS"}));
    // BBSAVEERROR ends in status 5, while BBSAVE further down ends in status 4.
    EXPECT_EQ(readCommitted(path, "SELECT STATUS FROM ENT_CAJAS WHERE FOLIO=30").toInt(), 5);
    EXPECT_DOUBLE_EQ(readCommitted(path, "SELECT KGS_VER FROM INV_CAJAS WHERE FOLIO_ENT=30").toDouble(), 10);
    EXPECT_FALSE(s->BBSAVEERROR->isEnabled());
    EXPECT_TRUE(main.toolButton("BTFTRAS_VERIFI_MOD")->isEnabled());  // folio 31 still waits

    // The last one: "VERIFICAR" follows.
    s->DBGrid1->setCurrentIndex(s->headers()->index(1, 0));
    s->DBGrid2->setCurrentIndex(QModelIndex());
    // Moves the line to folio 31 behind the screen's back, already with 2 verified, so no cell has
    // to be edited. The grid cannot know of this, hence the explicit showHeader(1) that loads the
    // lines again. The current index was cleared before so that no old line stays selected.
    execCommitted(path, "UPDATE INV_CAJAS SET FOLIO_ENT=31, KGS_VER=2 WHERE FOLIO_ENT=30");
    s->showHeader(1);
    s->DBGrid2->setCurrentIndex(s->lines()->index(0, 4));
    s->BBSAVE->click();
    EXPECT_EQ(readCommitted(path, "SELECT STATUS FROM ENT_CAJAS WHERE FOLIO=31").toInt(), 4);
    // Neither folio waits any longer, so the save itself must have switched the button off.
    EXPECT_FALSE(main.toolButton("BTFTRAS_VERIFI_MOD")->isEnabled());
    closeAll(main);
}
