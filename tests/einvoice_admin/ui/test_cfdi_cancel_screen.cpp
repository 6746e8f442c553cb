/*
 * Tests the CFDI cancellation screen, its reason dialog and the read-only payment complement
 * against a fresh database and doubles for the stamping provider and the SAT status service. Both
 * doubles work from one ledger, so a test changes what the SAT would answer by changing the
 * ledger. The fixture answers message boxes through a handler that also records them, and the
 * tests list a document, click and then compare messages, committed rows and files. Documents have
 * to be listed again after a change made by SQL, because the screen works from the rows it has
 * loaded. The row colours are tested apart, without screen or database.
 */
#include "RestStampDouble.h"
#include "StampDoubles.h"
#include "cfdi/Fixtures.h"
#include "core/base/TCON_DB.h"
#include "core/base/TENCRYP_DECRYPT.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFPARAM_SAT.h"
#include "core/ui/TGridModel.h"
#include "core/ui/grid/DbNavigator.h"
#include "einvoice_admin/ui/TFAC_ELEC_ADM_CANCELAR.h"
#include "einvoice_admin/ui/TFADMCOMPLEPAGOS.h"
#include "einvoice_admin/ui/TFOBSERVACIONES.h"
#include "platform/ui/UiMessages.h"
#include "support/PrintTo.h"
#include "support/TestDb.h"
#include "support/TestFiles.h"
#include "support/TestSql.h"
#include "support/TestUi.h"
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

const QString kUuid = "6F2E8C1A-3B4D-4E5F-9A0B-1C2D3E4F5A6B";
const QString kToken = "tok-ABC.123";
const QString kRemark = "CANCELADA POR ERROR EN EL RFC";

// Stamped invoice A-11 and unstamped A-12 of today, payment document X-7 (exit folio 900); the
// REST provider active with the SAT's own status service; the run's data module on them.
class CfdiCancelScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = TestDb::freshCopy("cancel_screen");
        dmod = std::make_unique<TDMod>(TestDb::runDir());
        dmod->DBZUVA.databaseName = path;
        dmod->DBZUVA.params = {TestDb::USER_LINE, TestDb::PASSWORD_LINE};
        dmod->LOGIN = "ADMIN";
        dmod->PARAMS.insert("DB_SAT", TestDb::satCopy("cancel_screen"));
        dmod->PARAMS.insert("RFC_CIA", "EKU9003173C9");
        dmod->PARAMS.insert("VERSION_CFDI", "4.0");
        previous = QDir::currentPath();
        // The screen writes its trace and the saved receipts to the current directory, so the test
        // moves to a temporary one and later reads them from there.
        QDir::setCurrent(work.path());
        sql("INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE, ALIAS_CLIENTE) VALUES (1, 8, 'FERRETERIA LA NORA', 'NORA')");
        sale(1, "A", 11, 1160, 0);
        sale(1, "A", 12, 580, 0);
        // Kind 10 is the payment document. Its exit folio 900 is what ties it to the FAC_ELEC_PAGO
        // row inserted below; the invoices get 0 because no test follows theirs.
        sale(10, "X", 7, 0, 900);
        sql("INSERT INTO FAC_ELEC_EXTRADATA (CIA, TIPO_DOC, FOLIO, SERIE, VERSION) VALUES (1, 1, 11, 'A', '4.0')");
        sql("INSERT INTO FAC_ELEC_DATOS (ID_TRAN, TIPO_CFDI, SERIE_CFDI, FOLIO_CFDI, STATUS, XML, "
            "SERIE_FOLIO_REMISION, FOLIO_REMISION, UUID, TOTAL) VALUES (1, 1, 'A', 11, 0, :X, 'A', 11, :U, 1160)",
            {{"U", kUuid}, {"X", QString::fromUtf8(kStamped40)}});
        sql("INSERT INTO FAC_ELEC_PAGO (FOL_SAL, CTRL, FORMADEPAGO, MONEDAP, TIPO_CAMBIO, MONTO) "
            "VALUES (900, 1, '03', 'MXN', '1', 580)");
        // Two service rows: 5 is the active one and points at the REST double, 6 is inactive and
        // points at the SAT status double. The password and token are stored enciphered with
        // CLAVE_CIFRADO, and the token is the same one the REST double was built with.
        for (const auto& [id, url, active] : {std::tuple{5, rest.baseUrl(), 1}, {6, sat.soap().url(), 0}})
            sql("INSERT INTO FAC_ELEC_WS (ID_WS,DESC_WS,URL,PORT,SERVICE,ACTIVO,USUARIO,PASS,TIMEOUT,TOKEN) "
                "VALUES (:ID,'PRUEBA',:URL,'','',:ACT,'usuario1',:PASS,0,:TOKEN)",
                {{"ID", id},
                 {"URL", url},
                 {"ACT", active},
                 {"PASS", TENCRYP_DECRYPT::Cifrar("clave-secreta", CLAVE_CIFRADO)},
                 {"TOKEN", TENCRYP_DECRYPT::Cifrar(kToken, CLAVE_CIFRADO)}});
        ledger.stamped(kUuid);
        // Stores each text and answers Yes unless it starts with declined. The handler captures
        // the fixture, so TearDown() must remove it before the fixture is gone.
        ui::setMessageHandler([this](ui::Kind, const QString& text) {
            messages << text;
            return !text.startsWith(declined);
        });
        screen = std::make_unique<TFAC_ELEC_ADM_CANCELAR>();
        screen->show();
    }
    void TearDown() override
    {
        // The screen goes first, while the message handler, the data module and the working
        // directory it may use are still in place.
        screen.reset();
        ui::setMessageHandler(nullptr);
        // Leaves the temporary directory before its QTemporaryDir member is destroyed, since some
        // platforms refuse to delete the current directory.
        QDir::setCurrent(previous);
    }

    void sql(const QString& text, const QVariantMap& params = {}) { execCommitted(path, text, params); }
    void sale(int kind, const QString& serie, int folio, double total, int folioSalida)
    {
        const QVariantMap p{{"TD", kind}, {"S", serie}, {"F", folio}, {"T", total}, {"FS", folioSalida}};
        sql("INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, TOTAL, FECHA, CLIENTE, STATUS, FAC_ALM, ORIGEN, "
            "FORMA_PAGO, FOLIO_SAL) VALUES (1, :TD, :S, :F, :T, CURRENT_TIMESTAMP, 8, 0, 'ALM1', 'N', 1, :FS)",
            p);
    }
    // Lists every document of the tab and stands on the one with that folio.
    void listAndSelect(int tab, int folio)
    {
        // The tab is chosen first, then the filter, then the search. The final check on LNOTREM
        // proves that the screen itself took over the selected row. A failed ASSERT here returns
        // from this helper only, not from the calling test, and it also requires the helper to
        // return void.
        screen->PC->setCurrentIndex(tab);
        screen->CBCLI->setCurrentIndex(1);  // "TODAS LAS NOTAS ..."
        screen->BBFIND_CLI->click();
        TGridModel* rows = screen->list(tab);
        for (int i = 0; i < rows->rowCount(); ++i)
            if (rows->value(i, "FOLIO").toInt() == folio)
                screen->grid(tab)->selectRow(i);
        ASSERT_EQ(screen->LNOTREM->text(), QString::number(folio));
    }
    // Clicks "CANCELAR", giving the reason dialog reason 02 and the remark.
    void cancelWithReason()
    {
        // Registered before the click because the dialog is modal: the click does not return until
        // the dialog has been closed.
        onNextModal<TFOBSERVACIONES>([](TFOBSERVACIONES* d) {
            d->ED_Motivo->setText("02");
            d->MemoCANCEL->setPlainText(kRemark);
            d->BBCLOSE->click();
        });
        screen->BBCANCELAR->click();
    }
    int cfdiStatus() const
    {
        // Reads only what has been committed, so a status the screen changed without a commit
        // would not show. In these tests 0 is a live CFDI and 5 a cancelled one.
        return readCommitted(path, "SELECT STATUS FROM FAC_ELEC_DATOS WHERE UUID=:U", {{"U", kUuid}}).toInt();
    }
    int receipts() const
    {
        // Cancellation receipts are kept in the same table as the CFDIs and are told apart by
        // TIPO_CFDI 50.
        return readCommitted(path, "SELECT COUNT(*) FROM FAC_ELEC_DATOS WHERE TIPO_CFDI=50").toInt();
    }

    QString path;
    std::unique_ptr<TDMod> dmod;
    QTemporaryDir work;
    QString previous;
    // Must come before rest and sat, which are built on it and so have to be destroyed before it.
    SatLedger ledger;
    RestStampDouble rest{ledger, kToken};
    SatStatusDouble sat{ledger};
    std::unique_ptr<TFAC_ELEC_ADM_CANCELAR> screen;
    QStringList messages;
    // A control character that none of the questions begins with, so by default every question
    // gets a Yes. An empty text would not do, since every string starts with it.
    QString declined = "\x01";  // questions starting so are answered No
};

}  // namespace

// The SAT already shows A-11 cancelled: the click records it, says so and leaves the list as it
// was; its receipt is then shown and saved.
TEST_F(CfdiCancelScreen, AnInvoiceCancelledAtTheSatIsRecordedAndItsReceiptSaved)
{
    EXPECT_EQ(screen->windowTitle(), "FAC_ELEC_ADM_CANCELAR");
    EXPECT_LE(screen->width(), 1024);
    EXPECT_LE(screen->height(), 768);
    EXPECT_EQ(screen->CBCLI->itemText(0), "NOTAS SIN TIMBRAR ...");
    EXPECT_EQ(screen->CBCLI->itemText(1), "TODAS LAS NOTAS ...");
    listAndSelect(TFAC_ELEC_ADM_CANCELAR::FACTURAS, 11);
    // Changed after the listing, so the loaded row still says ACTIVA and the screen can learn of
    // the cancellation only by asking the status service.
    ledger.cancelled(kUuid);

    cancelWithReason();
    // The confirmation is the only message: the outcome is reported in LRESULT, not in a box.
    EXPECT_EQ(messages, QStringList{"¿ESTAS SEGURO DE CANCELAR LA VENTA 11 ?, UUID:" + kUuid});
    EXPECT_EQ(screen->LRESULT->text(), "CANCELACION EXITOSA");
    EXPECT_TRUE(screen->Memo1->toPlainText().startsWith("EstadoComprobante:Cancelado"));
    EXPECT_EQ(cfdiStatus(), 5);
    EXPECT_EQ(receipts(), 1);
    // No request reached the provider. The SAT already reported the invoice as cancelled, so the
    // click only records that state and its receipt.
    EXPECT_TRUE(rest.requests().isEmpty());
    EXPECT_EQ(screen->currentRow()->value("STAT_CFDI"), "ACTIVA");  // not listed again
    const QString trace = QString::fromUtf8(readAll(work.filePath("logcancel.txt")));
    EXPECT_TRUE(trace.startsWith("Inicia Proc  canceln\r\nTEmina Observaciones y continuaproc\r\n"))
        << trace.toStdString();

    screen->bbacuse->click();
    EXPECT_TRUE(screen->REACUSE_CAN->toPlainText().contains(kUuid));
    // The file is named from series and folio, A and 11, and holds exactly the text shown on
    // screen.
    EXPECT_EQ(QString::fromUtf8(readAll(work.filePath("Cancelacion_A11.xml"))), screen->REACUSE_CAN->toPlainText());

    // A-12 has no receipt: nothing shown, nothing written.
    listAndSelect(TFAC_ELEC_ADM_CANCELAR::FACTURAS, 12);
    screen->bbacuse->click();
    EXPECT_TRUE(screen->REACUSE_CAN->toPlainText().isEmpty());
    EXPECT_FALSE(QFile::exists(work.filePath("Cancelacion_A12.xml")));
}

// The questions and the dialog can each end the click before anything is asked of anyone.
TEST_F(CfdiCancelScreen, TheClickEndsAtAnyRefusal)
{
    sql("UPDATE FAC_ELEC_DATOS SET STATUS=5");
    listAndSelect(TFAC_ELEC_ADM_CANCELAR::FACTURAS, 11);
    // Matches only the question asked for a CFDI that is already cancelled. It stays set for the
    // rest of the test without effect, because the question for a live CFDI begins differently and
    // is still answered Yes.
    declined = "¿EL CFDI YA ESTA CANCELADO";
    screen->BBCANCELAR->click();
    EXPECT_EQ(messages, QStringList{"¿EL CFDI YA ESTA CANCELADO LO DESEAS VOLVER A CANCELAR 11 ?, UUID:" + kUuid});

    // The status is put back by SQL and the list loaded again; otherwise the row would still carry
    // 5 and the first question would come up once more.
    sql("UPDATE FAC_ELEC_DATOS SET STATUS=0");
    listAndSelect(TFAC_ELEC_ADM_CANCELAR::FACTURAS, 11);
    messages.clear();
    // Closing the dialog without BBCLOSE counts as a refusal. The one message left is the
    // confirmation, and LRESULT stays empty because nothing was attempted.
    onNextModal<TFOBSERVACIONES>([](TFOBSERVACIONES* d) { d->close(); });
    screen->BBCANCELAR->click();
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(screen->LRESULT->text().isEmpty());

    listAndSelect(TFAC_ELEC_ADM_CANCELAR::FACTURAS, 12);
    messages.clear();
    screen->BBCANCELAR->click();
    // An unstamped invoice is turned down before any question or dialog, with this single message.
    EXPECT_EQ(messages, QStringList{"Error LA NOTA REMISION NO HA SIDO TIMBRADA "});
    EXPECT_TRUE(sat.soap().calls().isEmpty());
    EXPECT_TRUE(rest.requests().isEmpty());
    EXPECT_EQ(cfdiStatus(), 0);
}

// Works on the dialog alone, outside a modal loop. ENABLE_UUID() opens the replacement UUID field
// for reason 01 and greys it for 02, but keeps what was typed in it.
TEST_F(CfdiCancelScreen, TheReasonDialog)
{
    TFOBSERVACIONES dialog("PRIMERA");
    EXPECT_EQ(dialog.windowTitle(), "FOBSERVACIONES");
    EXPECT_EQ(dialog.MemoCANCEL->toPlainText(), "PRIMERA");
    EXPECT_FALSE(dialog.EDUUID->isEnabled());
    dialog.ED_Motivo->setText("01");
    dialog.ENABLE_UUID();
    EXPECT_TRUE(dialog.EDUUID->isEnabled());
    EXPECT_EQ(dialog.EDUUID->palette().color(QPalette::Base), QColor(250, 249, 216));
    dialog.EDUUID->setText("abc-1");
    dialog.ED_Motivo->setText("02");
    dialog.ENABLE_UUID();
    EXPECT_FALSE(dialog.EDUUID->isEnabled());
    EXPECT_EQ(dialog.EDUUID->palette().color(QPalette::Base), QColor(128, 128, 128));
    EXPECT_EQ(dialog.EDUUID->text(), "abc-1");

    dialog.ED_Motivo->clear();
    // The checks inside the callback run only if the picker really opens, so the flag is what
    // makes the test fail when it does not.
    bool opened = false;
    onNextModal<TFPARAM_SAT>([&](TFPARAM_SAT* picker) {
        opened = true;
        EXPECT_EQ(picker->CB_CATALOGOSAT->currentText(), "MOTIVOS DE CANCELACION");
        EXPECT_FALSE(picker->CB_CATALOGOSAT->isEnabled());
    });
    // Return on an empty reason opens the SAT catalogue, locked to the cancellation reasons. With
    // a code typed, as in the two cases below, it looks up the description instead.
    QTest::keyClick(dialog.ED_Motivo, Qt::Key_Return);
    EXPECT_TRUE(opened);

    dialog.ED_Motivo->setText("03");
    QTest::keyClick(dialog.ED_Motivo, Qt::Key_Return);
    EXPECT_EQ(dialog.ED_DESC_Motivo->text(), QString::fromUtf8("No se llevó a cabo la operación"));
    dialog.ED_Motivo->setText("99");
    QTest::keyClick(dialog.ED_Motivo, Qt::Key_Return);
    EXPECT_EQ(dialog.ED_DESC_Motivo->text(), "VALOR NO ENCONTRADO");
    EXPECT_EQ(dialog.ED_DESC_Motivo->palette().color(QPalette::Text), QColor(Qt::red));
    dialog.BBCLOSE->click();
    EXPECT_TRUE(dialog.accepted());
    // solicitud() gives back the reason as typed and the UUID in capitals: "abc-1" becomes
    // "ABC-1", although the field was disabled when the dialog closed.
    EXPECT_EQ(dialog.solicitud().motivo, "99");
    EXPECT_EQ(dialog.solicitud().uuidSustituye, "ABC-1");
    EXPECT_EQ(dialog.solicitud().observaciones, "PRIMERA");
}

// A payment document's complement opens read only from the payment list.
TEST_F(CfdiCancelScreen, ThePaymentListShowsTheComplementReadOnly)
{
    listAndSelect(TFAC_ELEC_ADM_CANCELAR::PAGOS_TAB, 7);
    bool shown = false;
    onNextModal<TFADMCOMPLEPAGOS>([&](TFADMCOMPLEPAGOS* editor) {
        shown = true;
        EXPECT_EQ(editor->GET_FOL_SALP(), 900);
        EXPECT_EQ(editor->edit("MONTO")->text(), "580");
        EXPECT_FALSE(editor->NAVPAGO->isEnabled());
        EXPECT_FALSE(editor->BBFIND->isEnabled());
        EXPECT_LE(editor->width(), 1024);
        EXPECT_LE(editor->height(), 768);
    });
    QTableView* grid = screen->grid(TFAC_ELEC_ADM_CANCELAR::PAGOS_TAB);
    // The signal is emitted directly for the row listAndSelect() made current, which spares the
    // test from working out a click position in the grid.
    emit grid->doubleClicked(grid->currentIndex());
    EXPECT_TRUE(shown);
}

// invoiceRowColour() is static and depends only on the row's values, so no fixture is needed. Each
// case starts from a plain stamped cash row and changes only what its name says.
TEST(CfdiCancelScreenColours, TheInvoiceListColoursItsRows)
{
    const TMapString plain{{"FORMA_PAGO", "0"},     {"TOTAL", "100"},       {"PAGOSCFDI", ""},
                           {"FECHA", "02/09/2018"}, {"STAT_CFDI_NUM", "0"}, {"UUID", "U"}};
    // The cases also fix which rule wins. A credit of 100 with nothing paid is red when dated
    // 02/09/2018 but has the ordinary colour when dated 01/09/2018. With cancellation status 1 the
    // same unpaid credit turns orange, so the request outranks the debt.
    const struct {
        const char* name;
        TMapString changes;
        QColor colour;
    } cases[] = {
        {"credit still owed", {{"FORMA_PAGO", "1"}}, QColor(255, 0, 0)},
        {"credit owed before the cut", {{"FORMA_PAGO", "1"}, {"FECHA", "01/09/2018"}}, QColor(243, 247, 179)},
        {"credit paid", {{"FORMA_PAGO", "1"}, {"PAGOSCFDI", "100"}}, QColor(243, 247, 179)},
        {"requested", {{"FORMA_PAGO", "1"}, {"STAT_CFDI_NUM", "1"}}, QColor(247, 91, 53)},
        {"cancelled", {{"STAT_CFDI_NUM", "5"}}, QColor(128, 128, 128)},
        {"not stamped", {{"STAT_CFDI_NUM", ""}, {"UUID", ""}}, QColor(128, 128, 128)},
        {"anything else", {}, QColor(243, 247, 179)},
    };
    for (const auto& c : cases) {
        TMapString row = plain;
        // Inserting a whole map replaces the values of keys already present, so the changes
        // override the plain row.
        row.insert(c.changes);
        EXPECT_EQ(TFAC_ELEC_ADM_CANCELAR::invoiceRowColour(row), c.colour) << c.name;
    }
}
