/*
 * Exercises the payment complement editor with real key strokes and button clicks on a database
 * holding one payment document and one invoice it pays. The editor works inside the transaction of
 * conn, so its unsaved rows are read through value(), while readCommitted() shows what others
 * would see. Paid invoices come from a scripted picker that hands over the list in picked and
 * notes in askedFor whom it was asked about. The first test goes on to commit the rows and stamp
 * the document at a local REST double.
 */
#include "RestStampDouble.h"
#include "cfdi/Fixtures.h"
#include "cfdi/rules/tCFDIFactory.h"
#include "core/base/TCON_DB.h"
#include "core/base/TENCRYP_DECRYPT.h"
#include "core/rules/TDMod.h"
#include "core/ui/grid/DbNavigator.h"
#include "core/ui/grid/EditGridModel.h"
#include "einvoice_admin/ui/TFADMCOMPLEPAGOS.h"
#include "platform/ui/UiMessages.h"
#include "support/CfdiChecker.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include "support/TestUi.h"
#include "support/QuietProgress.h"
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Stored with invoice F-30 in SetUp and carried by paymentOfF30, so a posted document can be
// compared with the invoice it pays.
const QString kUuid = "6F2E8C1A-3B4D-4E5F-9A0B-1C2D3E4F5A6B";
// The REST double gets this token in plain text and FAC_ELEC_WS gets it encrypted; both must come
// from the same value.
const QString kToken = "tok-ABC.123";

// Payment document P-7 (exit folio 900) of customer 8 and its paid invoice F-30 of 1,160.00 in
// instalments, stamped; the run's data module on them, the editor opened as its callers open
// it, with a scripted payment picker.
class PaymentComplementEditor : public ::testing::Test {
protected:
    // The order matters: the data module gets its database and parameters first, the rows are
    // committed next, and only then are the connection and the editor created on them.
    void SetUp() override
    {
        path = TestDb::freshCopy("complement_payments");
        dmod = std::make_unique<TDMod>(TestDb::runDir());
        dmod->DBZUVA.databaseName = path;
        dmod->DBZUVA.params = {TestDb::USER_LINE, TestDb::PASSWORD_LINE};
        dmod->LOGIN = "ADMIN";
        dmod->PARAMS.insert("DB_SAT", TestDb::satCopy("complement_payments"));
        // The current directory belongs to the whole process, so the old one is kept here for
        // TearDown to put back.
        previous = QDir::currentPath();
        QDir::setCurrent(work.path());
        sql("INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION, ID_MON_SAT, DESC_MON_SAT, DATO_SAT) "
            "VALUES (1, 'PESOS', 'MXN', 'Peso Mexicano', '2')");
        sql("INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION, ID_MON_SAT, DATO_SAT) VALUES (4, 'PAGO', 'XXX', '0')");
        sql("INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE, ALIAS_CLIENTE, RFC, CP, ID_REG_FISCAL) "
            "VALUES (1, 8, 'FERRETERIA LA NORA', 'NORA', 'FER010101AB1', '64700', '601')");
        // F-30 is 1,000 plus 160 tax, 1,160 in all. P-7 has zero amounts and currency 4, and its
        // exit folio 900 is the key under which the editor files the payments.
        sale(1, "F", 30, 1160, 1000, 160, "G01", 1, 0, "PPD");
        sale(10, "P", 7, 0, 0, 0, "CP01", 4, 900, "PUE");
        sql("INSERT INTO FAC_ELEC_DATOS (ID_TRAN, TIPO_CFDI, SERIE_CFDI, FOLIO_CFDI, SERIE_FOLIO_REMISION, "
            "FOLIO_REMISION, UUID, XML, TOTAL) VALUES (1, 1, 'F', 30, 'F', 30, :U, :X, 1160)",
            {{"U", kUuid}, {"X", QString::fromUtf8(kStamped40)}});
        // The rows above are already committed when this connection opens, so the editor's
        // transaction can read them.
        conn = dmod->newConnection();
        editor = std::make_unique<TFADMCOMPLEPAGOS>();
        editor->SET_CONN(*conn);
        editor->FIND_PAGOS(900);
        editor->set_cliente(8);
        // One picked payment is handed over in PAGOS, any other number, none included, in
        // LISTA_PAGOS. A test must therefore fill picked before it presses BBFIND.
        TFADMCOMPLEPAGOS::setPaymentPicker(
            [this](QWidget*, const QList<tcomplemento_pago>&, bool all, int cliente, const QString&) {
                askedFor = all ? -1 : cliente;
                if (picked.size() == 1)
                    TDMod::current().PAGOS = picked.first();
                else
                    TDMod::current().LISTA_PAGOS = picked;
            });
    }
    // The picker is installed through a static call and captures this fixture, so it must be
    // removed before the fixture dies. The editor goes before the connection it was given, and the
    // working directory is left before QTemporaryDir deletes it.
    void TearDown() override
    {
        TFADMCOMPLEPAGOS::setPaymentPicker(nullptr);
        editor.reset();
        QDir::setCurrent(previous);
    }

    // Commits through the database path and not through conn, so these rows stay apart from the
    // editor's uncommitted work.
    void sql(const QString& text, const QVariantMap& params = {}) { execCommitted(path, text, params); }
    // Writes a sale as three rows sharing kind, series and folio: the VENTA header, its CARTERA
    // balance for the full total, and the extra data with the CFDI version.
    void sale(int kind, const QString& serie, int folio, double total, double subtotal, double iva, const QString& uso,
              int moneda, int folioSalida, const QString& metodo)
    {
        sql("INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, SUBTOTAL, DESCUENTO, IVA, IEPS, TOTAL, FECHA, CLIENTE, "
            "STATUS, FAC_ALM, ORIGEN, ID_MONEDA, FORMA_PAGO, FORMA_PAGO_CFDI, DESC_TIPO_PAGO, USOCFDI, TIPO_FAC, "
            "TIPO_IMPRESION, FOLIO_SAL) VALUES (1, :TD, :S, :F, :SUB, 0, :IVA, 0, :T, '2024-05-04 12:30:00', 8, 0, "
            "'ALM1', 'N', :M, 1, :MET, '03', :USO, 0, 0, :FS)",
            {{"TD", kind},
             {"S", serie},
             {"F", folio},
             {"T", total},
             {"SUB", subtotal},
             {"IVA", iva},
             {"USO", uso},
             {"M", moneda},
             {"FS", folioSalida},
             {"MET", metodo}});
        sql("INSERT INTO CARTERA (CIA, TIPO_DOC, SERIE, FOLIO, CLIENTE, IMPORTE) VALUES (1, :TD, :S, :F, 8, :T)",
            {{"TD", kind}, {"S", serie}, {"F", folio}, {"T", total}});
        sql("INSERT INTO FAC_ELEC_EXTRADATA (CIA, TIPO_DOC, FOLIO, SERIE, EXPORTACION, VERSION) "
            "VALUES (1, :TD, :F, :S, '01', '4.0')",
            {{"TD", kind}, {"S", serie}, {"F", folio}});
    }
    // A received payment of F-30 as the picker hands it.
    static TPAGOS paymentOfF30(int folio = 30)
    {
        // The amount is 580, half of F-30's 1,160, so the expected balance left is also 580. Folio
        // 0 gives a payment that names no paid document.
        TPAGOS p;
        p.VCIA = 1;
        p.VTD_OR = 1;
        p.VSERIE_OR = "F";
        p.VFOLIO_OR = folio;
        p.VFECHA_MOV = QDateTime(QDate(2024, 5, 10), QTime(9, 15));
        p.VFECHA_PAGO = p.VFECHA_MOV;
        p.VTIPO_PAGO = 4;
        p.VUUID = kUuid;
        p.VMONTO_ABONO = 580;
        return p;
    }
    // The first value of the first row, in the editor's transaction.
    QVariant value(const QString& text) const
    {
        // The query runs on conn and therefore sees what the editor has posted but not committed.
        // With no row the result is an invalid QVariant, which reads as 0 or as empty text in the
        // checks.
        db::Query q;
        conn->SET_PROPERTIES(q);
        q.setSQL(text);
        q.open();
        return q.eof() ? QVariant() : q.field(0).value();
    }
    static void type(QLineEdit* box, const QString& text)
    {
        // Selecting everything first makes the keys replace the old text. Key events also emit
        // textEdited, which setText does not, so the editor is driven as by a user.
        box->selectAll();
        QTest::keyClicks(box, text);
    }
    // A disabled button ignores click(), so pressing one changes nothing and raises no error; the
    // checks that follow have to notice it.
    void press(DbNavigator* nav, DbNavigator::Button button) { nav->button(button)->click(); }
    // The payment of 580.00 by transfer on 10/05/2024, typed and posted.
    void addPayment()
    {
        // The date is chosen before Insert and still ends up in the posted row. Currency and
        // exchange rate are not typed here; the editor supplies them. The row is posted, not
        // committed.
        editor->DTPAGO->setDate(QDate(2024, 5, 10));
        press(editor->NAVPAGO, DbNavigator::Insert);
        type(editor->edit("FORMADEPAGO"), "03");
        type(editor->edit("MONTO"), "580.00");
        press(editor->NAVPAGO, DbNavigator::Post);
    }

    // Members are destroyed in reverse order, so the connection goes before the data module that
    // opened it.
    QString path;
    std::unique_ptr<TDMod> dmod;
    std::unique_ptr<TCON_DB> conn;
    std::unique_ptr<TFADMCOMPLEPAGOS> editor;
    QTemporaryDir work;
    QString previous;
    QList<TPAGOS> picked;
    // Stays 0 until the picker is called, then holds the customer asked for, or -1 when all
    // customers were asked for.
    int askedFor = 0;
};

}  // namespace

// A payment and its paid invoice typed on exit folio 900 make the Pagos 2.0 complement of P-7.
TEST_F(PaymentComplementEditor, APaymentAndItsInvoiceAreStampedAsTheComplement)
{
    QStringList messages;
    CapturedUi captured(messages);
    editor->show();
    EXPECT_EQ(editor->windowTitle(), "ADMINISTRACION DE COMPLEMENTO PAGOS");
    EXPECT_LE(editor->width(), 1024);
    EXPECT_LE(editor->height(), 768);
    EXPECT_EQ(editor->stnombre_cli->text(), "FERRETERIA LA NORA-NORA");

    addPayment();
    // Only date, method and amount were entered. The key 1, currency MXN and rate 1 come from the
    // editor, and exit folio 900 from FIND_PAGOS.
    EXPECT_EQ(value("SELECT FOL_SAL||' '||CTRL||' '||MONEDAP||' '||TIPO_CAMBIO||' '||MONTO||' '||FORMADEPAGO||' '||"
                    "CAST(FECHA_PAGO AS DATE) FROM FAC_ELEC_PAGO")
                  .toString(),
              "900 1 MXN 1 580.0000000000000 03 2024-05-10");
    EXPECT_EQ(editor->LNUM_PAGO->text(), "1");
    EXPECT_EQ(editor->LDIF->text(), "580.000");

    picked = {paymentOfF30()};
    editor->PC->setCurrentIndex(1);
    editor->BBFIND->click();
    // The box for all customers is not ticked, so the picker is asked for customer 8, the one
    // given to set_cliente.
    EXPECT_EQ(askedFor, 8);
    // A single picked payment fills a new row and leaves it in Insert, so the user can still
    // change it and must post it. Several at once are posted directly, as a later test shows.
    EXPECT_EQ(editor->IBQDOCTOREL->state(), EditGridModel::State::Insert);
    EXPECT_EQ(editor->edit("IDDOCUMENTO")->text(), kUuid);
    EXPECT_EQ(editor->edit("IMPSALDOANT")->text(), "1160");
    EXPECT_EQ(editor->edit("METODODEPAGODR")->text(), "PPD");
    EXPECT_EQ(editor->LDESC_MONEDADR->text(), "Peso Mexicano");
    press(editor->NAVDOCTO, DbNavigator::Post);
    // First instalment of F-30: balance before 1,160, paid 580, balance left 1,160 - 580 = 580.
    EXPECT_EQ(
        value("SELECT CTRL||' '||CTRL_DET||' '||IDDOCUMENTO||' '||SERIE||' '||FOLIO||' '||TD||' '||MONEDADR||' '||"
              "METODODEPAGODR||' '||NUMPARCIALIDAD||' '||IMPSALDOANT||' '||IMPPAGADO||' '||IMPSALDOINS "
              "FROM FAC_ELEC_PAGO_DET")
            .toString(),
        "1 1 " + kUuid + " F 30 1 MXN PPD 1 1160.000000000000 580.0000000000000 580.0000000000000");
    EXPECT_EQ(editor->LTOTPAGOS->text(), "580.000");
    EXPECT_EQ(editor->LDIF->text(), "580.000");

    editor->PC->setCurrentIndex(0);
    editor->DTPAGO->setDate(QDate(2024, 5, 11));  // an edit of payment 1, discarded
    // Cancel ends the pending edit of payment 1, so the Insert after it starts a separate payment,
    // which takes the next number, 2.
    press(editor->NAVPAGO, DbNavigator::Cancel);
    press(editor->NAVPAGO, DbNavigator::Insert);
    type(editor->edit("MONTO"), "10");
    press(editor->NAVPAGO, DbNavigator::Post);
    EXPECT_EQ(value("SELECT MAX(CTRL) FROM FAC_ELEC_PAGO").toInt(), 2);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    // The document's one payment is the one stamped.
    execSql(*conn, "DELETE FROM FAC_ELEC_PAGO WHERE CTRL=2");
    // Stamping runs on a connection of its own, so the payment and its document must be committed
    // before it can read them.
    TCON_DB::COMMIT(conn.get(), false);

    // The payment document stamped at the REST provider.
    SatLedger ledger;
    // The double is created before the provider row because that row stores the address the double
    // is listening on.
    RestStampDouble rest(ledger, kToken);
    sql("INSERT INTO FAC_ELEC_WS (ID_WS,DESC_WS,URL,PORT,SERVICE,ACTIVO,USUARIO,PASS,TIMEOUT,TOKEN) "
        "VALUES (5,'PRUEBA',:URL,'','',1,'usuario1',:PASS,0,:TOKEN)",
        {{"URL", rest.baseUrl()},
         {"PASS", TENCRYP_DECRYPT::Cifrar("clave-secreta", CLAVE_CIFRADO)},
         {"TOKEN", TENCRYP_DECRYPT::Cifrar(kToken, CLAVE_CIFRADO)}});
    sql("INSERT INTO PRODUCTO_GRAL (CIA, MATERIAL, NOMBRE, ID_PRODSERV_SAT) VALUES (1, 'PAGO', 'PAGO', '84111506')");
    sql("INSERT INTO UNIDAD (CVE_UNIDAD, DESCRIPCION, ID_UNIDAD_SAT) VALUES (9, 'ACTIVIDAD', 'ACT')");
    // P-7 needs a detail line of its own: one unit of PAGO at price 0. The paid amounts come from
    // the payment rows, not from here.
    sql("INSERT INTO FAC_DET (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, PRODUCTO, NOMBRE, CANTIDAD, PRECIO, IVA, PORC_IVA, "
        "IEPS, PORC_IEPS, IMPORTE_DESC_UNI, PU_SD, DESC_UNIDAD, B_IVA, CVE_UNIDAD) VALUES (1, 10, 'P', 7, 1, 'PAGO', "
        "'Pago', 1, 0, 0, 0, 0, 0, 0, 0, 'ACTIVIDAD', '0', 9)");
    QDir().mkpath(work.filePath("compartidos"));
    const TMapString params{{"PATH_COMPARTIDOS", work.filePath("compartidos") + "/"},
                            {"PATH_APP", work.path() + "/"},
                            {"VERSION_CFDI", "4.0"}};
    TCON_DB stamping(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    TTypeCFDI kind;
    // The type is declared without a value and passed to the factory first, then on to the
    // stamping call, so these two calls cannot be swapped.
    const ICFDIPtr builder = tCFDIFactory::getVersionCFD(params, stamping, kind);
    QuietProgress progress;
    // Kind 10, series P and folio 7 name the document; FOLIO_SALIDA 900 leads to the payments
    // typed in the editor.
    const TWHERE where{{"CIA", "1"},          {"TIPO_DOC", "10"}, {"SERIE", "P"},       {"FOLIO", "7"},
                       {"VAL_LAST_NOT", "0"}, {"CLAVE", "8"},     {"ID_CLAVE", "ALM1"}, {"FOLIO_SALIDA", "900"}};
    const TRESULT_WS r = builder->GENERARYTIMBRARFAC(params, kind, where, progress, false, {}, nullptr);
    ASSERT_TRUE(r.CORRECTO) << r.ERROR.toStdString();
    // The newest log row holds the XML that was sent, so the checks below look at the request and
    // not at the provider's answer.
    const QString sent =
        readCommitted(path, "SELECT FIRST 1 XML FROM FAC_ELEC_LOGS_TIMB ORDER BY ID_TRAN DESC").toString();
    // The 580.00 paid is split at 16 percent: 580 / 1.16 = 500 as base, and 80 as tax.
    EXPECT_TRUE(sent.contains("BaseDR=\"500.00\"")) << sent.toStdString();
    EXPECT_TRUE(sent.contains("ImporteDR=\"80.00\""));
    EXPECT_TRUE(sent.contains("MontoTotalPagos=\"580.00\""));
    EXPECT_TRUE(cfdichecker::passes(sent.toUtf8()));
}

// Editing a payment keeps its currency, rate and date; deleting one takes its documents along.
TEST_F(PaymentComplementEditor, EditsKeepTheCurrencyAndDeletesTakeTheDocuments)
{
    QStringList messages;
    CapturedUi captured(messages);
    // Payment 1 is in USD at 17.50, unlike the MXN and 1 a new payment gets, so an edit that
    // reapplied the defaults would be noticed.
    sql("INSERT INTO FAC_ELEC_PAGO (FOL_SAL, CTRL, FECHA_PAGO, FORMADEPAGO, MONEDAP, TIPO_CAMBIO, MONTO) "
        "VALUES (900, 1, '2024-05-02 00:00:00', '03', 'USD', '17.50', 100)");
    sql("INSERT INTO FAC_ELEC_PAGO (FOL_SAL, CTRL, FECHA_PAGO, FORMADEPAGO, MONEDAP, TIPO_CAMBIO, MONTO) "
        "VALUES (900, 2, '2024-05-03 00:00:00', '03', 'MXN', '1', 50)");
    for (const auto& [ctrl, det] : {std::pair{1, 1}, {2, 1}, {2, 2}})
        sql("INSERT INTO FAC_ELEC_PAGO_DET (FOL_SAL, CTRL, CTRL_DET, IMPPAGADO) VALUES (900, :C, :D, 25)",
            {{"C", ctrl}, {"D", det}});
    // SetUp loaded the folio while it had no payments, so it is loaded again. The editor stands on
    // payment 1, whose single document adds up to 25.
    editor->FIND_PAGOS(900);
    EXPECT_EQ(editor->DTPAGO->date(), QDate(2024, 5, 2));
    EXPECT_EQ(editor->LTOTPAGOS->text(), "25.000");

    type(editor->edit("MONTO"), "120.00");
    press(editor->NAVPAGO, DbNavigator::Post);
    EXPECT_EQ(value("SELECT MONEDAP||' '||TIPO_CAMBIO||' '||MONTO||' '||CAST(FECHA_PAGO AS DATE) FROM FAC_ELEC_PAGO "
                    "WHERE CTRL=1")
                  .toString(),
              "USD 17.50 120.0000000000000 2024-05-02");

    // Rows count from 0, so row 1 is payment 2. The documents follow the move, and its two of 25
    // make 50.
    editor->IBQCTRL->setCurrentRow(1);
    EXPECT_EQ(editor->GET_CTRL(), 2);
    EXPECT_EQ(editor->LTOTPAGOS->text(), "50.000");
    // The delete asks for confirmation first; the captured question is compared at the end, and
    // the rows do go. Only the documents under payment 2 are removed with it.
    press(editor->NAVPAGO, DbNavigator::Delete);
    EXPECT_EQ(value("SELECT COUNT(*) FROM FAC_ELEC_PAGO_DET WHERE CTRL=2").toInt(), 0);
    EXPECT_EQ(value("SELECT COUNT(*) FROM FAC_ELEC_PAGO_DET WHERE CTRL=1").toInt(), 1);
    EXPECT_EQ(editor->IBQCTRL->recordCount(), 1);
    // Nothing is committed by the editor: the caller commits its document as one unit.
    EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM FAC_ELEC_PAGO_DET").toInt(), 3);
    EXPECT_EQ(messages, QStringList{"¿ELIMINAR EL REGISTRO?"});
}

// The amount paid typed over a picked document leaves it with its balance before less that
// amount, as posted; a balance typed afterwards stays as typed.
TEST_F(PaymentComplementEditor, TypingTheAmountPaidRecomputesTheBalanceLeft)
{
    QStringList messages;
    CapturedUi captured(messages);
    editor->show();
    addPayment();
    picked = {paymentOfF30()};
    editor->PC->setCurrentIndex(1);
    editor->BBFIND->click();
    ASSERT_EQ(editor->edit("IMPSALDOANT")->text(), "1160");
    // The balance before is typed as 180, so the expected results follow the typed value and not
    // the 1,160 picked: 180 - 32.5 = 147.5, then 180 - 32 = 148.
    type(editor->edit("IMPSALDOANT"), "180");
    type(editor->edit("IMPPAGADO"), "32.5");
    EXPECT_EQ(editor->edit("IMPSALDOINS")->text(), "147.5");
    type(editor->edit("IMPPAGADO"), "32");
    EXPECT_EQ(editor->edit("IMPSALDOINS")->text(), "148");
    press(editor->NAVDOCTO, DbNavigator::Post);
    EXPECT_DOUBLE_EQ(value("SELECT IMPPAGADO FROM FAC_ELEC_PAGO_DET").toDouble(), 32);
    EXPECT_DOUBLE_EQ(value("SELECT IMPSALDOINS FROM FAC_ELEC_PAGO_DET").toDouble(), 148);

    // With 32 paid of 180 the calculated balance would be 148. Posting must keep the typed 10, so
    // the calculation belongs to typing the amount paid and not to posting.
    press(editor->NAVDOCTO, DbNavigator::Edit);
    type(editor->edit("IMPSALDOINS"), "10");
    press(editor->NAVDOCTO, DbNavigator::Post);
    EXPECT_DOUBLE_EQ(value("SELECT IMPSALDOINS FROM FAC_ELEC_PAGO_DET").toDouble(), 10);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
}

// Several payments picked at once each become a posted document, numbered in order; one that
// names no paid document only its keys.
TEST_F(PaymentComplementEditor, SeveralPickedPaymentsArePostedInOrder)
{
    QStringList messages;
    CapturedUi captured(messages);
    addPayment();
    // The middle payment has folio 0 and names no invoice. It still takes number 2 between the two
    // others, so the numbering shows no gap.
    picked = {paymentOfF30(), paymentOfF30(0), paymentOfF30()};
    editor->CHBALL_CLIENTES->setChecked(true);
    editor->BBFIND->click();
    EXPECT_EQ(askedFor, -1);
    // COALESCE is needed because joining a NULL gives NULL in SQL, and LIST skips NULLs: document
    // 2 would vanish from the text.
    EXPECT_EQ(value("SELECT LIST(CTRL_DET||':'||COALESCE(IDDOCUMENTO,'-'), ' ') FROM "
                    "(SELECT CTRL_DET, IDDOCUMENTO FROM FAC_ELEC_PAGO_DET WHERE CTRL=1 ORDER BY CTRL_DET)")
                  .toString(),
              "1:" + kUuid + " 2:- 3:" + kUuid);
    // Two documents of 580 make 1,160; the one without an invoice adds nothing.
    EXPECT_EQ(editor->LTOTPAGOS->text(), "1,160.000");
    EXPECT_EQ(editor->IBQDOCTOREL->state(), EditGridModel::State::Browse);

    // Enter on the payment method of a browsed document.
    QTest::keyClick(editor->edit("METODODEPAGODR"), Qt::Key_Return);
    EXPECT_EQ(messages, QStringList{"SELECCIONAR EDITAR O INSERTAR "});
}

// Read-only mode has to hold in two places: the widgets are disabled, and the grid models
// themselves throw AppError when code tries to change or insert a row.
TEST_F(PaymentComplementEditor, ReadOnlyNothingCanBePosted)
{
    sql("INSERT INTO FAC_ELEC_PAGO (FOL_SAL, CTRL, FORMADEPAGO, MONEDAP, TIPO_CAMBIO, MONTO) "
        "VALUES (900, 1, '03', 'MXN', '1', 100)");
    editor->FIND_PAGOS(900);
    editor->setReadOnly();
    for (QWidget* w : std::initializer_list<QWidget*>{editor->NAVPAGO, editor->NAVDOCTO, editor->BBFIND,
                                                      editor->CHBALL_CLIENTES, editor->DTPAGO})
        EXPECT_FALSE(w->isEnabled());
    EXPECT_TRUE(editor->edit("MONTO")->isReadOnly());
    EXPECT_THROW(editor->IBQPAGOGEN->setValue("MONTO", 5), AppError);
    EXPECT_THROW(editor->IBQDOCTOREL->insert(), AppError);
    picked = {paymentOfF30()};
    // The handler is called directly, since a click on the disabled button would never reach it.
    // askedFor still at 0 shows that the handler stopped before the picker.
    editor->BBFINDClick();
    EXPECT_EQ(askedFor, 0);
    EXPECT_EQ(value("SELECT MONTO FROM FAC_ELEC_PAGO").toDouble(), 100);
    EXPECT_EQ(value("SELECT COUNT(*) FROM FAC_ELEC_PAGO_DET").toInt(), 0);
}
