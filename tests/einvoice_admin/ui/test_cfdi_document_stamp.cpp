/*
 * Saves credit notes, payment documents and transfers through their own screens and checks the
 * CFDI XML that is sent for stamping. The fixture seeds one stamped, partly paid invoice, sets the
 * folio counters to known values and installs the real monitor dialog with a REST double behind
 * it. Saving opens modal dialogs that block the key press, so their answers are scheduled
 * beforehand with timers. The XML is then read back from the stamping log and run through the CFDI
 * checker. Tests of payment documents must call setUpPayments() before they open a screen.
 */
#include "RestStampDouble.h"
#include "cfdi/Fixtures.h"
#include "cfdi/rules/tCFDIFactory.h"
#include "cfdi/ui/CfdiMonitorDialog.h"
#include "cfdi/ui/TFAC_ELEC_MONITOR_PROC.h"
#include "core/base/TCON_DB.h"
#include "core/base/TENCRYP_DECRYPT.h"
#include "core/base/TUTILS_DB.h"
#include "core/rules/TDMod.h"
#include "core/ui/grid/EditGridModel.h"
#include "einvoice_admin/ui/TFADMCOMPLEPAGOS.h"
#include "einvoice_admin/ui/TFNOTA_CREDITO_CFDI.h"
#include "einvoice_admin/ui/TFPAGOS_CFDI_2.h"
#include "einvoice_admin/ui/TFTRASLADOS.h"
#include "sales/SaleHeaderData.h"
#include "sales/rules/SaleFollowUps.h"
#include "sales/ui/TFCAMBIO.h"
#include "support/CfdiChecker.h"
#include "support/PrintTo.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include "support/TestUi.h"
#include "support/QuietProgress.h"
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

const QString kToken = "tok-NOTA";
const QString kUuid = "6F2E8C1A-3B4D-4E5F-9A0B-1C2D3E4F5A6B";

void exec(const QString& path, const QString& sql, const QVariantMap& p = {}) { execCommitted(path, sql, p); }

// Answers the collection dialog of a save, when one comes within a few hundred tries.
void payWhenAsked(const QString& received, int tries = 500)
{
    QTimer::singleShot(0, [=] {
        auto* dialog = qobject_cast<TFCAMBIO*>(QApplication::activeModalWidget());
        if (!dialog)
            return tries > 0 ? payWhenAsked(received, tries - 1) : void();
        dialog->EDRECIBO->setText(received);
        dialog->ACEPTAR();
    });
}

// Holds the text of the last monitor that finished, since the dialog itself is gone by the time a
// failed check wants to print it.
QString& monitorText()
{
    static QString text;
    return text;
}

// Closes the monitor once it has run its steps, when one comes within a few hundred tries.
void closeMonitorWhenDone(int tries = 500)
{
    QTimer::singleShot(0, [=] {
        auto* monitor = qobject_cast<TFAC_ELEC_MONITOR_PROC*>(QApplication::activeModalWidget());
        if (!monitor)
            return tries > 0 ? closeMonitorWhenDone(tries - 1) : void();
        // Shortens the pause between the monitor's steps to 10 ms, so the test does not wait at
        // normal speed.
        monitor->Timer1->setInterval(10);
        monitor->setautoCloseWindow(true);
        QObject::connect(monitor, &QDialog::finished,
                         [monitor] { monitorText() = monitor->RichEdresult->toPlainText(); });
        // A last resort after ten seconds, so that a monitor that never finishes cannot hang the
        // test. With the monitor as context object, the timer is dropped if the dialog is
        // destroyed earlier.
        QTimer::singleShot(10000, monitor, [monitor] { monitor->reject(); });
    });
}

// Stamped invoice A-30 of 1,160.00 (1 x 900.00 and 1 x 100.00 plus IVA, exit folio 700) of customer
// 2, paid 300.00; the REST provider and the monitor's stamping step on; exit folios from 901.
class CfdiDocumentStamp : public ::testing::Test {
protected:
    void SetUp() override
    {
        // previous was read when the fixture was constructed, before this change, so TearDown()
        // can go back to it.
        QDir::setCurrent(work.path());
        QDir().mkpath(work.filePath("compartidos"));
        dmod.DBZUVA.databaseName = path;
        dmod.DBZUVA.params = {TestDb::USER_LINE, TestDb::PASSWORD_LINE};
        dmod.LOGIN = "CAJERO";
        dmod.ALMACEN.valm = "ALM1";
        for (const auto& [key, value] :
             QList<QPair<QString, QString>>{{"CN", "CAJA1"},
                                            {"LOGIN", "CAJERO"},
                                            {"IVA", "16"},
                                            {"COMISION", "0"},
                                            {"TIPO_VENTA_PRECIOS", "2"},
                                            {"COBRO_EFECTIVO", "1"},
                                            {"PATH_COMPARTIDOS", work.filePath("compartidos") + "/"},
                                            {"PATH_APP", work.path() + "/"},
                                            {"VERSION_CFDI", "4.0"},
                                            {"VERSION", "4.0"},
                                            {"DB_SAT", TestDb::satCopy("credit_note_stamp")}})
            dmod.PARAMS.insert(key, value);
        insertSaleHeaderData(path);
        // CFDI 4.0 requires the postal code and the tax regime of the receiver, so customer 2
        // needs both before anything can be stamped.
        exec(path, "UPDATE CLIENTES SET CP='64700', ID_REG_FISCAL='601' WHERE CLAVE=2");
        exec(path, "UPDATE MONEDA SET ID_MON_SAT='MXN', DATO_SAT='2' WHERE ID_MONEDA=0");
        exec(path, "INSERT INTO FOLIOS_FAC_SERIES (ID_SERIE, NOM_SERIE) VALUES (11, 'Z')");
        exec(path, "INSERT INTO UNIDAD (CVE_UNIDAD, DESCRIPCION, ID_UNIDAD_SAT) VALUES (1, 'PIEZA', 'H87')");
        // Prices are net here and multiplied by 1.16 where the tax is included: 900 gives 1,044
        // and 100 gives 116, together the 1,160 of the invoice.
        for (const auto& [key, cb, name, price] :
             {std::tuple{"TOR", "7501", "TORNILLO", 900.0}, std::tuple{"PIJ", "7502", "PIJA", 100.0}}) {
            exec(path,
                 "INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD, P_V_MOST, P_V_CRED, P_V_ESP, "
                 "IVA, "
                 "PORC_IVA, IEPS, PORC_IEPS, STATUS) VALUES (1, :K, :CB, :N, 1, 1, :P, :P, :P, '1', 16, '0', 0, 1)",
                 {{"K", key}, {"CB", cb}, {"N", name}, {"P", price * 1.16}});
            exec(path,
                 "INSERT INTO PRODUCTO_GRAL (CIA, MATERIAL, NOMBRE, ID_PRODSERV_SAT) VALUES (1, :K, :N, '31161500')",
                 {{"K", key}, {"N", name}});
            // Both lines belong to exit folio 700, the one invoice A-30 refers to. The price test
            // only numbers them: 1 for the 900.00 product and 2 for the 100.00 one.
            exec(path,
                 "INSERT INTO SAL_PROD (CIA, FOLIO, ID_MATERIAL, PRODUCTO, ID_CAJA, FECHA, KGS, ALMACEN, CB, "
                 "CVE_UNIDAD, "
                 "P_VENTA, PRECIOV, VENTA) VALUES (1, 700, :K, :K, :L, :L, 1, 'ALM1', :CB, 1, :PV, :P, 1)",
                 {{"K", key}, {"CB", cb}, {"L", price > 500 ? 1 : 2}, {"PV", price}, {"P", price * 1.16}});
        }
        exec(path, "INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, TOTAL, FECHA, CLIENTE, STATUS, FAC_ALM, ORIGEN, "
                   "FOLIO_SAL) VALUES (1, 1, 'A', 30, 1160, '2024-05-04 12:30:00', 2, 0, 'ALM1', 'N', 700)");
        exec(path, "INSERT INTO FAC_ELEC_EXTRADATA (CIA, TIPO_DOC, FOLIO, SERIE, EXPORTACION, VERSION) "
                   "VALUES (1, 1, 30, 'A', '01', '4.0')");
        // With 300 of 1,160 paid, 860 is still owed. The credit note test works down from this
        // figure.
        exec(path, "INSERT INTO CARTERA (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, CLIENTE, IMPORTE, PAGADO, TIPO_PAGO) "
                   "VALUES (1, 1, 'A', 30, 'ALM1', 2, 1160, 300, 1)");
        exec(path,
             "INSERT INTO FAC_ELEC_DATOS (ID_TRAN, TIPO_CFDI, SERIE_CFDI, FOLIO_CFDI, STATUS, XML, "
             "SERIE_FOLIO_REMISION, "
             "FOLIO_REMISION, UUID, TOTAL) VALUES (1, 1, 'A', 30, 0, :X, 'A', 30, :U, 1160)",
             {{"U", kUuid}, {"X", QString::fromUtf8(kStamped40)}});
        exec(path,
             "INSERT INTO FAC_ELEC_WS (ID_WS,DESC_WS,URL,PORT,SERVICE,ACTIVO,USUARIO,PASS,TIMEOUT,TOKEN) "
             "VALUES (5,'PRUEBA',:URL,'','',1,'usuario1',:PASS,0,:TOKEN)",
             {{"URL", rest.baseUrl()},
              {"PASS", TENCRYP_DECRYPT::Cifrar("clave-secreta", CLAVE_CIFRADO)},
              {"TOKEN", TENCRYP_DECRYPT::Cifrar(kToken, CLAVE_CIFRADO)}});
        // Switches on the monitor's step that builds and stamps; the tests that read the sent XML
        // after a save need it.
        exec(path, "UPDATE OR INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES ('GENERARYTIMBRAR_ALL', "
                   "'FAC_ELEC_PROC', 'true') MATCHING (ID_PARAM, MODULO)");
        {
            TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
            // A call with 0 reads the counter and a call with n moves it on by n. Adding 900 less
            // the current value leaves it at exactly 900, whatever the copied database held, so
            // the next exit folio is 901. The Z counter is brought to 40 in the same way, which
            // makes the credit note 41.
            TUTILS_DB::GET_FOLIO_SALIDA(900 - TUTILS_DB::GET_FOLIO_SALIDA(0, conn), conn);
            TUTILS_DB::GET_FOLIO("Z", 40 - TUTILS_DB::GET_FOLIO("Z", 0, conn), conn);
            // Without the commit the screens, which use another connection, would not see the new
            // counters.
            TCON_DB::COMMIT(&conn, true);
        }
        SaleFollowUps::setMonitor(std::make_unique<CfdiMonitorDialog>());
    }
    void TearDown() override
    {
        // The picker and the monitor are set on the classes, not on the fixture, so both are
        // cleared to keep them from reaching later tests.
        TFADMCOMPLEPAGOS::setPaymentPicker(nullptr);
        SaleFollowUps::setMonitor(nullptr);
        QDir::setCurrent(previous);
    }
    // The payment product, the "no currency" 99 and the counter of payment documents at X-6; the
    // payment picker gives 580.00 of A-30.
    void setUpPayments()
    {
        // The SAT prescribes these values for the single line of a payment CFDI: product key
        // 84111506, unit ACT and currency XXX.
        for (const char* sql :
             {"INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION, VALOR, ID_MON_SAT, DATO_SAT) VALUES (99, 'SIN MONEDA', 1, "
              "'XXX', '0')",
              "INSERT INTO UNIDAD (CVE_UNIDAD, DESCRIPCION, ID_UNIDAD_SAT) VALUES (9, 'ACTIVIDAD', 'ACT')",
              "INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD, P_V_MOST, P_V_CRED, P_V_ESP, IVA, "
              "PORC_IVA, IEPS, PORC_IEPS, STATUS) VALUES (1, 'CFDIPA', 'CFDIPAGO', 'Pago', 1, 9, 0, 0, 0, '0', 0, '0', "
              "0, 1)",
              "INSERT INTO PRODUCTO_GRAL (CIA, MATERIAL, NOMBRE, ID_PRODSERV_SAT) VALUES (1, 'CFDIPA', 'Pago', "
              "'84111506')"})
            exec(path, sql);
        {
            TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
            TUTILS_DB::GET_FOLIO("X", 6 - TUTILS_DB::GET_FOLIO("X", 0, conn), conn);
            TCON_DB::COMMIT(&conn, true);
        }
        // Replaces the picker dialog. It ignores what it is asked and leaves its choice in the
        // PAGOS member of the current data module: a payment of 580 on A-30, tied to that invoice
        // by its UUID.
        TFADMCOMPLEPAGOS::setPaymentPicker([](QWidget*, const QList<tcomplemento_pago>&, bool, int, const QString&) {
            TPAGOS p;
            p.VCIA = 1;
            p.VTD_OR = 1;
            p.VSERIE_OR = "A";
            p.VFOLIO_OR = 30;
            p.VFECHA_MOV = QDateTime(QDate(2024, 5, 10), QTime(9, 15));
            p.VFECHA_PAGO = p.VFECHA_MOV;
            p.VTIPO_PAGO = 4;
            p.VUUID = kUuid;
            p.VMONTO_ABONO = 580;
            TDMod::current().PAGOS = p;
        });
    }
    QString sent() const
    {
        // The highest ID_TRAN is the latest attempt, so this has to be read right after the
        // stamping a test is interested in.
        return readCommitted(path, "SELECT FIRST 1 XML FROM FAC_ELEC_LOGS_TIMB ORDER BY ID_TRAN DESC").toString();
    }

    // work and previous come before the rest so that the temporary directory outlives what is
    // declared below it. ledger must precede rest, which is built on it.
    QTemporaryDir work;
    QString previous = QDir::currentPath();
    QString path = TestDb::freshCopy("cfdi_document_stamp");
    TDMod dmod{TestDb::runDir()};
    QStringList messages;
    CapturedUi captured{messages};
    SatLedger ledger;
    RestStampDouble rest{ledger, kToken};
};

}  // namespace

// Credit note Z-41 of 116.00 related to A-30: saved, it pays A-30 and the monitor stamps it as an
// egress CFDI related by "01".
TEST_F(CfdiDocumentStamp, ACreditNoteIsSavedAndStampedAsAnEgress)
{
    {
        TFNOTA_CREDITO_CFDI screen;
        // The screen lives on the stack, so it must not delete itself when it closes, or it would
        // be destroyed twice.
        screen.setAttribute(Qt::WA_DeleteOnClose, false);
        screen.show();
        screen.CBCLI->setCurrentIndex(screen.CBCLI->findText("COMERCIALIZADORA DEL NORTE SA DE CV"));
        // Called directly because the test sets the combo by code and moves no focus out of it.
        screen.CBCLIExit();
        screen.BBGENERAR->click();
        // 901 is the exit folio the new note works under, one above the counter set in SetUp().
        // The row relates the note to A-30, and the REFRESH_SALDO() that follows is expected to
        // bring in both lines of that invoice.
        exec(path, "INSERT INTO FAC_ELEC_CFDI_REL (FOL_SAL, UUID_REL) VALUES (901, :U)", {{"U", kUuid}});
        screen.REFRESH_SALDO();
        ASSERT_EQ(screen.detailLines()->recordCount(), 2) << messages.join("|").toStdString();
        screen.PCDETALLEVENTA->setCurrentWidget(screen.DBGDET);
        // Moves to the 900.00 line so that DEL_ITEM() removes that one. The 100.00 line stays,
        // which with tax makes a note of 116.
        screen.detailLines()->locate("PRODUCTO", "TOR");
        screen.DEL_ITEM();
        screen.REFRESH_SALDO();
        // 1,160 less the 300 already paid less the 116 of this note leaves 744.
        EXPECT_EQ(screen.LSALDO->text(), "744.0");
        // Both answers are scheduled before F12, because the key press returns only after the
        // collection dialog and the monitor have closed.
        payWhenAsked("116");
        closeMonitorWhenDone();
        QTest::keyClick(screen.ED_COD_BAR, Qt::Key_F12);
    }
    EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=3 AND SERIE='Z' AND FOLIO=41").toInt(), 1)
        << messages.join("|").toStdString();
    // The 300 paid before plus the 116 of the note.
    EXPECT_DOUBLE_EQ(readCommitted(path, "SELECT PAGADO FROM CARTERA WHERE TIPO_DOC=1 AND FOLIO=30").toDouble(), 416);
    const QString sent = this->sent();
    EXPECT_TRUE(sent.contains("TipoDeComprobante=\"E\"")) << sent.toStdString();
    EXPECT_TRUE(sent.contains("TipoRelacion=\"01\"") && sent.contains("UUID=\"" + kUuid + "\""));
    EXPECT_TRUE(sent.contains("UsoCFDI=\"S01\""));
    EXPECT_TRUE(sent.contains("Total=\"116.00\""));
    EXPECT_TRUE(cfdichecker::passes(sent.toUtf8()));
}

// Payment document X-7 covering 580.00 of A-30: its complement typed in the editor, saved, and
// stamped by the monitor as a Pagos 2.0 CFDI without amounts of its own.
TEST_F(CfdiDocumentStamp, APaymentDocumentIsSavedAndStampedWithItsComplement)
{
    setUpPayments();
    {
        TFPAGOS_CFDI_2 screen;
        screen.setAttribute(Qt::WA_DeleteOnClose, false);
        screen.show();
        screen.CBCLI->setCurrentIndex(screen.CBCLI->findText("COMERCIALIZADORA DEL NORTE SA DE CV"));
        screen.CBCLIExit();
        screen.BBGENERAR->click();
        ASSERT_EQ(screen.detailLines()->recordCount(), 1) << messages.join("|").toStdString();
        // Registered before SpeedButton1 is clicked, as that click stays inside the editor until
        // it is closed. The payment row is posted first; only then does BBFINDClick() add the
        // document it covers.
        onNextModal<TFADMCOMPLEPAGOS>([](TFADMCOMPLEPAGOS* editor) {
            editor->DTPAGO->setDate(QDate(2024, 5, 10));
            editor->IBQPAGOGEN->insert();
            editor->IBQPAGOGEN->setValue("FORMADEPAGO", "03");
            editor->IBQPAGOGEN->setValue("MONTO", 580);
            editor->IBQPAGOGEN->post();
            editor->BBFINDClick();
            editor->IBQDOCTOREL->post();
            editor->close();
        });
        screen.SpeedButton1->click();
        ASSERT_EQ(screen.LisTctrl->count(), 1) << messages.join("|").toStdString();
        // The list shows the number of the payment within the complement, not its amount.
        EXPECT_EQ(screen.LisTctrl->item(0)->text(), "1");
        // A payment document carries no amount of its own, so there is nothing to collect.
        payWhenAsked("0");
        closeMonitorWhenDone();
        QTest::keyClick(screen.ED_COD_BAR, Qt::Key_F12);
    }
    // The document is found under series P, and its folio 7 follows the 6 that setUpPayments()
    // left in counter X.
    EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=10 AND SERIE='P' AND FOLIO=7").toInt(), 1)
        << messages.join("|").toStdString();
    const QString xml = sent();
    EXPECT_TRUE(xml.contains("<pago20:Pagos ")) << monitorText().toStdString();
    // The leading blank matters: without it the search for Total="0" would also be met by
    // SubTotal="0". The money paid appears only inside the complement, as MontoTotalPagos.
    for (const char* attribute : {" SubTotal=\"0\"", " Total=\"0\"", " Moneda=\"XXX\"", "MontoTotalPagos=\"580.00\""})
        EXPECT_TRUE(xml.contains(attribute)) << attribute;
    // A payment CFDI must not state a form or method of payment at its head; the form belongs to
    // the complement.
    EXPECT_FALSE(xml.contains(" FormaPago="));
    EXPECT_FALSE(xml.contains(" MetodoPago="));
    EXPECT_TRUE(cfdichecker::passes(xml.toUtf8()));
}

// Payment documents for A-30 whose complement the SAT would refuse are refused at F12 with what
// is missing or wrong, before anything is stored: no document, no folio taken. That includes
// figures typed over the picked payment's: a Monto or an amount paid of 0, a balance left that is
// not the balance before less the amount paid, a dollar document without a rate above 0, a Monto, balance
// before, amount paid or balance left cleared. The use stays
// "CP01" whatever is typed over it, and a whole payment (in dollars, for the pesos at the rate
// written) is saved and stamped.
TEST_F(CfdiDocumentStamp, APaymentDocumentIsSavedOnlyAsTheSatTakesIt)
{
    setUpPayments();
    exec(path, "INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION, VALOR, ID_MON_SAT, DATO_SAT) VALUES (2, 'DOLARES', 17, "
               "'USD', '2')");
    // The maps hold only the fields a case types over; everything else keeps what the editor or
    // the picked payment supplied. An empty QVariant clears a field, which is reported as absent
    // and not as 0. Where several rules are broken the table fixes which one speaks: 600 paid on a
    // balance of 500 leaves -100, and the refusal names the payment above the balance, not the
    // negative remainder.
    const struct {
        const char* name;
        bool picked;              // a received payment chosen in the editor
        QVariantMap pago, docto;  // typed over the editor's values
        QString refusal;          // empty: saved
    } cases[] = {
        {"none picked",
         false,
         {{"MONTO", 580}},
         {},
         "Error: EL PAGO 1 NO TIENE DOCUMENTOS RELACIONADOS: ELIJA EN ADMINISTRAR COMPLEMENTOS PAGOS LOS PAGOS QUE "
         "CUBRE"},
        {"paid above the balance",
         true,
         {{"MONTO", 600}},
         {{"IMPSALDOANT", 500}, {"IMPPAGADO", 600}, {"IMPSALDOINS", -100}},
         "Error: EL IMPORTE PAGADO 600.00 DEL DOCUMENTO A-30 ES MAYOR QUE SU SALDO ANTERIOR 500.00"},
        {"a balance below 0",
         true,
         {{"MONTO", 580}},
         {{"IMPSALDOINS", -100}},
         "Error: EL SALDO INSOLUTO -100.00 DEL DOCUMENTO A-30 ES MENOR QUE 0"},
        {"monto below the documents",
         true,
         {{"MONTO", 579.99}},
         {},
         "Error: EL MONTO 579.99 DEL PAGO 1 ES MENOR QUE LO PAGADO DE SUS DOCUMENTOS EN MXN: DEBE SER AL MENOS 580.00"},
        {"dollars below the pesos converted",
         true,
         {{"MONEDAP", "USD"}, {"TIPO_CAMBIO", "17.1234567"}, {"MONTO", 33.86}},
         {{"TIPOCAMBIODR", "17.1234567"}},
         "Error: EL MONTO 33.86 DEL PAGO 1 ES MENOR QUE LO PAGADO DE SUS DOCUMENTOS EN USD: DEBE SER AL MENOS 33.87"},
        {"a Monto of 0",
         true,
         {{"MONTO", 0}},
         {{"IMPSALDOANT", 580}, {"IMPPAGADO", 580}, {"IMPSALDOINS", 0}},
         "Error: EL MONTO 0.00 DEL PAGO 1 DEBE SER MAYOR QUE 0"},
        {"paid 0",
         true,
         {{"MONTO", 580}},
         {{"IMPSALDOANT", 580}, {"IMPPAGADO", 0}, {"IMPSALDOINS", 580}},
         "Error: EL IMPORTE PAGADO 0.00 DEL DOCUMENTO A-30 DEL PAGO 1 DEBE SER MAYOR QUE 0"},
        {"a balance typed over",
         true,
         {{"MONTO", 32}},
         {{"IMPSALDOANT", 180}, {"IMPPAGADO", 32}, {"IMPSALDOINS", 10}},
         "Error: EL SALDO INSOLUTO 10.00 DEL DOCUMENTO A-30 DEL PAGO 1 NO ES SU SALDO ANTERIOR 180.00 MENOS LO PAGADO "
         "32.00: DEBE SER 148.00"},
        {"a balance left at 0",
         true,
         {{"MONTO", 50}},
         {{"IMPSALDOANT", 59}, {"IMPPAGADO", 50}, {"IMPSALDOINS", 0}},
         "Error: EL SALDO INSOLUTO 0.00 DEL DOCUMENTO A-30 DEL PAGO 1 NO ES SU SALDO ANTERIOR 59.00 MENOS LO PAGADO "
         "50.00: DEBE SER 9.00"},
        {"a dollar document without its rate",
         true,
         {{"MONTO", 580}},
         {{"MONEDADR", "USD"}, {"TIPOCAMBIODR", ""}},
         "Error: EL DOCUMENTO A-30 DEL PAGO 1 ESTA EN USD Y EL PAGO EN MXN: FALTA SU EQUIVALENCIA (TIPO DE CAMBIO)"},
        {"a dollar document at a rate of 0",
         true,
         {{"MONTO", 580}},
         {{"MONEDADR", "USD"}, {"TIPOCAMBIODR", "0"}},
         "Error: EL DOCUMENTO A-30 DEL PAGO 1 ESTA EN USD Y EL PAGO EN MXN: SU EQUIVALENCIA (TIPO DE CAMBIO) 0 DEBE "
         "SER MAYOR QUE 0"},
        {"a Monto cleared",
         true,
         {{"MONTO", QVariant()}},
         {},
         "Error: FALTA EL MONTO DEL PAGO 1: CAPTURELO EN ADMINISTRAR COMPLEMENTOS PAGOS"},
        {"a balance before cleared",
         true,
         {{"MONTO", 580}},
         {{"IMPSALDOANT", QVariant()}},
         "Error: FALTA EL SALDO ANTERIOR DEL DOCUMENTO A-30 DEL PAGO 1: CAPTURELO EN ADMINISTRAR COMPLEMENTOS PAGOS"},
        {"an amount paid cleared",
         true,
         {{"MONTO", 580}},
         {{"IMPPAGADO", QVariant()}},
         "Error: FALTA EL IMPORTE PAGADO DEL DOCUMENTO A-30 DEL PAGO 1: CAPTURELO EN ADMINISTRAR COMPLEMENTOS PAGOS"},
        {"a balance left cleared",
         true,
         {{"MONTO", 580}},
         {{"IMPSALDOINS", QVariant()}},
         "Error: FALTA EL SALDO INSOLUTO DEL DOCUMENTO A-30 DEL PAGO 1: CAPTURELO EN ADMINISTRAR COMPLEMENTOS PAGOS"},
        {"dollars that pay the pesos",
         true,
         {{"MONEDAP", "USD"}, {"TIPO_CAMBIO", "17.1234567"}, {"MONTO", 33.87}},
         {{"TIPOCAMBIODR", "17.1234567"}},
         ""},
    };
    // The one case that is saved has to stay last. Each refused case expects no payment document
    // at all in the database and counter X still at 6, and both would fail once a document had
    // been stored.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The messages are collected for the whole test, so without this a refusal from an earlier
        // case could satisfy a later one.
        messages.clear();
        TFPAGOS_CFDI_2 screen;
        screen.setAttribute(Qt::WA_DeleteOnClose, false);
        screen.show();
        screen.CBCLI->setCurrentIndex(screen.CBCLI->findText("COMERCIALIZADORA DEL NORTE SA DE CV"));
        screen.CBCLIExit();
        EXPECT_FALSE(screen.EDID_USOCFDI->isEnabled());
        screen.EDID_USOCFDI->selectAll();
        // Types over a field that is disabled. The saved case proves that this had no effect by
        // finding CP01 both in the sale and in the XML.
        QTest::keyClicks(screen.EDID_USOCFDI, "G03");
        screen.BBGENERAR->click();
        ASSERT_EQ(screen.detailLines()->recordCount(), 1) << messages.join("|").toStdString();
        onNextModal<TFADMCOMPLEPAGOS>([&c](TFADMCOMPLEPAGOS* editor) {
            editor->DTPAGO->setDate(QDate(2024, 5, 10));
            editor->IBQPAGOGEN->insert();
            editor->IBQPAGOGEN->setValue("FORMADEPAGO", "03");
            // A QVariantMap runs through its keys in sorted order, not in the order of the table,
            // so MONEDAP is set before MONTO and TIPO_CAMBIO.
            for (auto it = c.pago.cbegin(); it != c.pago.cend(); ++it)
                editor->IBQPAGOGEN->setValue(it.key(), it.value());
            editor->IBQPAGOGEN->post();
            // Without this step the payment has no related document, which is exactly what the
            // first case is refused for. The values of docto are typed after BBFINDClick(),
            // because they are meant to replace what the picked payment filled in.
            if (c.picked) {
                editor->BBFINDClick();
                for (auto it = c.docto.cbegin(); it != c.docto.cend(); ++it)
                    editor->IBQDOCTOREL->setValue(it.key(), it.value());
                editor->IBQDOCTOREL->post();
            }
            editor->close();
        });
        screen.SpeedButton1->click();
        ASSERT_EQ(screen.LisTctrl->count(), 1) << messages.join("|").toStdString();
        // Asked for even where a refusal is expected, so that a document saved against it does not
        // leave the test waiting on its dialogs.
        payWhenAsked("0");
        closeMonitorWhenDone();
        QTest::keyClick(screen.ED_COD_BAR, Qt::Key_F12);
        if (!c.refusal.isEmpty()) {
            // Looks for the exact text among all messages, so the wording and the two-decimal
            // figures are part of what is tested.
            EXPECT_TRUE(messages.contains(c.refusal)) << messages.join("|").toStdString();
            EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=10").toInt(), 0);
            TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
            // Asking with 0 only reads the counter and does not itself take a folio.
            EXPECT_EQ(TUTILS_DB::GET_FOLIO("X", 0, conn), 6) << "no folio taken";
            TCON_DB::COMMIT(&conn, true);
            continue;
        }
        EXPECT_EQ(readCommitted(path, "SELECT TRIM(USOCFDI) FROM VENTA WHERE TIPO_DOC=10 AND FOLIO=7").toString(),
                  "CP01")
            << messages.join("|").toStdString();
        const QString xml = sent();
        // 580 pesos at 17.1234567 are 33.8717 dollars, so 33.87 is the least that is accepted and
        // 33.86 was refused above. The rate of the payment is written with six decimals,
        // 17.123457, while the equivalence of the document keeps its seven.
        for (const char* attribute : {" UsoCFDI=\"CP01\"", " MonedaP=\"USD\" TipoCambioP=\"17.123457\" Monto=\"33.87\"",
                                      " MonedaDR=\"MXN\" EquivalenciaDR=\"17.1234567\""})
            EXPECT_TRUE(xml.contains(attribute)) << attribute << "\n" << xml.toStdString();
        EXPECT_TRUE(cfdichecker::passes(xml.toUtf8()));
    }
}

// A transfer saved on its screen moves no stock and is stamped later as a valid transfer CFDI.
TEST_F(CfdiDocumentStamp, ATransferIsSavedWithoutStockAndStampedLater)
{
    // This test does not call setUpPayments(), so it adds currency 99 itself, along with the TR
    // series that transfers are numbered in.
    exec(path, "INSERT INTO FOLIOS_FAC_SERIES (ID_SERIE, NOM_SERIE) VALUES (13, 'TR')");
    exec(path, "INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION, VALOR, ID_MON_SAT, DATO_SAT) VALUES (99, 'SIN MONEDA', 1, "
               "'XXX', '0')");
    {
        TFTRASLADOS screen;
        screen.setAttribute(Qt::WA_DeleteOnClose, false);
        screen.show();
        screen.CBCLI->setCurrentIndex(screen.CBCLI->findText("COMERCIALIZADORA DEL NORTE SA DE CV"));
        screen.CBCLIExit();
        screen.BBGENERAR->click();
        // The bar code of the 100.00 product; Return turns it into a detail line.
        QTest::keyClicks(screen.ED_COD_BAR, "7502");
        QTest::keyClick(screen.ED_COD_BAR, Qt::Key_Return);
        ASSERT_EQ(screen.detailLines()->recordCount(), 1) << messages.join("|").toStdString();
        // Only the collection dialog is answered. No closer waits for the monitor, because the
        // stamping is done further down by a direct call.
        payWhenAsked("0");
        QTest::keyClick(screen.ED_COD_BAR, Qt::Key_F12);
    }
    // MAX over no rows is null and converts to 0, so the check below also catches a transfer that
    // was not saved.
    const int folio = readCommitted(path, "SELECT MAX(FOLIO) FROM VENTA WHERE TIPO_DOC=6").toInt();
    ASSERT_GT(folio, 0) << messages.join("|").toStdString();
    EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM MOVALM").toInt(), 0);

    const TMapString stampParams{{"PATH_COMPARTIDOS", work.filePath("compartidos") + "/"},
                                 {"PATH_APP", work.path() + "/"},
                                 {"VERSION_CFDI", "4.0"}};
    TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    // Handed unset to getVersionCFD() and then on to GENERARYTIMBRARFAC(), so the builder has to
    // be obtained before the stamping call.
    TTypeCFDI kind;
    const ICFDIPtr builder = tCFDIFactory::getVersionCFD(stampParams, conn, kind);
    QuietProgress progress;
    // Names the transfer by company, document kind, series and folio, and adds customer 2 and
    // warehouse ALM1, the same ones the screen worked with.
    const TWHERE where{{"CIA", "1"},          {"TIPO_DOC", "6"}, {"SERIE", "TR"},     {"FOLIO", QString::number(folio)},
                       {"VAL_LAST_NOT", "0"}, {"CLAVE", "2"},    {"ID_CLAVE", "ALM1"}};
    const TRESULT_WS r = builder->GENERARYTIMBRARFAC(stampParams, kind, where, progress, false, {}, nullptr);
    // Stops here on failure and prints the builder's error, since the log would then hold no XML
    // worth checking.
    ASSERT_TRUE(r.CORRECTO) << r.ERROR.toStdString();
    const QString xml = sent();
    EXPECT_TRUE(xml.contains("TipoDeComprobante=\"T\"")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("UsoCFDI=\"S01\""));
    EXPECT_TRUE(cfdichecker::passes(xml.toUtf8()));
}
