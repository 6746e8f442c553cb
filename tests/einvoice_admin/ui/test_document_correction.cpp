#include "RestStampDouble.h"
#include "cfdi/rules/tCFDIFactory.h"
#include "core/base/KeptWork.h"
#include "core/base/TCON_DB.h"
#include "core/base/TENCRYP_DECRYPT.h"
#include "core/rules/TDMod.h"
#include "core/ui/SmallCatalogs.h"
#include "core/ui/TFPARAM_SAT.h"
#include "core/ui/TGridModel.h"
#include "core/ui/grid/EditGridModel.h"
#include "einvoice_admin/ui/TFAC_ELEC_FIND.h"
#include "einvoice_admin/ui/TFADMCOMPLEPAGOS.h"
#include "einvoice_admin/ui/TFCOMPLEMENTOS.h"
#include "einvoice_admin/ui/TFFIXDOCTO.h"
#include "einvoice_admin/ui/TFREL_CFDI.h"
#include "platform/db/DbError.h"
#include "platform/db/LostTransactions.h"
#include "platform/ui/UiMessages.h"
#include "support/CfdiChecker.h"
#include "support/PrintTo.h"
#include "support/TestDb.h"
#include "support/TestServer.h"
#include "support/TestSql.h"
#include "support/TestUi.h"
#include "support/QuietProgress.h"
#include <QAbstractButton>
#include <QButtonGroup>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QString kRefusal = "NO SE PUEDED ACUALIZAR LOS DATOS DE ESTE DOCUMENTO";

// Unstamped invoice A-31 (2 units at 116.00 of a product whose IVA went from 0 to 16 %) and
// invoice A-32 stamped as CFDI B-900; the run's data module on them.
class DocumentCorrectionScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = TestDb::freshCopy("document_correction");
        sat = TestDb::satCopy("document_correction");
        dmod = std::make_unique<TDMod>(TestDb::runDir());
        dmod->DBZUVA.databaseName = path;
        dmod->DBZUVA.params = {TestDb::USER_LINE, TestDb::PASSWORD_LINE};
        dmod->LOGIN = "ADMIN";
        params = {{"DB_SAT", sat}, {"IDREGIMEN_FISCAL", "601"}, {"REGIMEN_FISCAL", "GENERAL DE LEY"}};
        dmod->PARAMS = params;
        execCommitted(sat, "INSERT INTO CAT_SAT VALUES ('c_ClaveProdServ', '50211503', 'Cigarros', NULL, '')");
        sql("INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION, ID_MON_SAT, DESC_MON_SAT) VALUES (1, 'PESOS', 'MXN', "
            "'Peso Mexicano')");
        sql("INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION, ID_MON_SAT, DESC_MON_SAT) VALUES (99, 'PAGO', 'XXX', "
            "'Sin moneda')");
        sql("INSERT INTO PRODUCTO_GRAL (CIA, MATERIAL, NOMBRE, ID_PRODSERV_SAT) VALUES (1, 'TAB', 'TABACO', "
            "'01010101')");
        sql("INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, IVA, PORC_IVA, IEPS, PORC_IEPS) "
            "VALUES (1, 'TAB', '7501', 'TABACO', '1', 16, '0', 0)");
        for (int folio : {31, 32}) {
            sql("INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, SUBTOTAL, IVA, TOTAL, FECHA, CLIENTE, STATUS, "
                "FAC_ALM, ORIGEN, ID_MONEDA, FORMA_PAGO_CFDI, DESC_LIM_CRE, USOCFDI, FOLIO_SAL) VALUES (1, 1, 'A', "
                ":F, 232, 0, 232, '2024-05-04 12:30:00', 8, 0, 'ALM1', 'N', 1, 'PUE', 'CONTADO', 'G01', :FS)",
                {{"F", folio}, {"FS", 500 + folio}});
            sql("INSERT INTO FAC_DET (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, PRODUCTO, CB, NOMBRE, CANTIDAD, PRECIO, "
                "TOTALMIVA, IVA, PORC_IVA, IEPS, PORC_IEPS) VALUES (1, 1, 'A', :F, 1, 'TAB', '7501', 'TABACO', 2, "
                "116, 116, 0, 0, 0, 0)",
                {{"F", folio}});
        }
        sql("INSERT INTO FAC_ELEC_DATOS (ID_TRAN, TIPO_CFDI, SERIE_CFDI, FOLIO_CFDI, STATUS, SERIE_FOLIO_REMISION, "
            "FOLIO_REMISION, UUID, TOTAL) VALUES (1, 1, 'B', 900, 0, 'A', 32, 'U-32', 232)");
        QStringList* out = &messages;
        ui::setMessageHandler([out](ui::Kind, const QString& text) {
            *out << text;
            return true;
        });
    }
    void TearDown() override
    {
        screen.reset();
        ui::setMessageHandler(nullptr);
    }

    void sql(const QString& text, const QVariantMap& p = {}) { execCommitted(path, text, p); }
    QVariant read(const QString& text) const { return readCommitted(path, text); }
    QString header(int folio, const QString& column) const
    {
        return read("SELECT " + column + " FROM VENTA WHERE TIPO_DOC=1 AND FOLIO=" + QString::number(folio))
            .toString()
            .trimmed();
    }
    void open(int folio, int kind = 1)
    {
        screen = std::make_unique<TFFIXDOCTO>();
        screen->FIND_DOC(1, folio, kind, "A", params);
        screen->show();
    }

    QString path, sat;
    TMapString params;
    std::unique_ptr<TDMod> dmod;
    std::unique_ptr<TFFIXDOCTO> screen;
    QStringList messages;
};

}  // namespace

TEST_F(DocumentCorrectionScreen, HeaderValuesAreSavedOneByOne)
{
    open(31);
    EXPECT_EQ(screen->windowTitle(), "FFIXDOCTO");
    EXPECT_LE(screen->width(), 1024);
    EXPECT_LE(screen->height(), 768);
    EXPECT_EQ(screen->EDc_Moneda->text(), "MXN");
    EXPECT_EQ(screen->EDCONDPAGO->text(), "CONTADO");
    EXPECT_EQ(screen->STEDIDREGIMEN->text(), "GENERAL DE LEY");
    EXPECT_TRUE(screen->allowUpdate());
    EXPECT_FALSE(screen->LCOMPLEMENTOSPAGO->isEnabled());

    // The CFDI use is saved without reading the document again.
    screen->EDc_MetodoPago->setText("PPD");
    screen->EDc_UsoCFDI->setText("G03");
    screen->BBc_UsoCFDIClick();
    EXPECT_EQ(header(31, "USOCFDI"), "G03");
    EXPECT_EQ(screen->EDc_MetodoPago->text(), "PPD");

    // The conditions are, and the document is read again.
    QTest::keyClicks(screen->EDCONDPAGO, " 15 DIAS");
    EXPECT_TRUE(screen->BBc_FormaPago->isEnabled());
    screen->BBc_FormaPago->click();
    EXPECT_EQ(header(31, "DESC_LIM_CRE"), "CONTADO 15 DIAS");
    EXPECT_FALSE(screen->BBc_FormaPago->isEnabled());
    EXPECT_EQ(screen->EDc_MetodoPago->text(), "PUE");

    // The currency goes in by its system number.
    onNextModal<TFMONEDA>([](TFMONEDA* catalog) {
        catalog->rows()->locate("ID_MONEDA", 99);
        catalog->SELECCIONAR();
    });
    QTest::keyClick(screen->EDc_Moneda, Qt::Key_Return);
    EXPECT_EQ(screen->EDc_Moneda->text(), "XXX");
    EXPECT_EQ(screen->GET_MONEDASYS(), 99);
    screen->BBc_Moneda->click();
    EXPECT_EQ(header(31, "ID_MONEDA"), "99");
    EXPECT_EQ(screen->STc_Moneda->text(), "Sin moneda");
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
}

// A product's SAT key waits for "BBSAVEDET": closed without it, nothing changes.
TEST_F(DocumentCorrectionScreen, ProductKeysAreSavedOnlyWithTheirButton)
{
    const auto pickKey = [this] {
        onNextModal<TFPARAM_SAT>([](TFPARAM_SAT* picker) {
            picker->RGIPOBUSQ->button(TFPARAM_SAT::Clave)->setChecked(true);
            picker->EDCAD->setText("50211503");
            picker->find_Data();
            picker->DBG->setCurrentIndex(picker->DBG->model()->index(0, 0));
            picker->SELEC_DATA();
            picker->accept();
        });
        screen->DBGDET->setCurrentIndex(screen->lines()->index(0, 0));
        QTest::keyClick(screen->DBGDET, Qt::Key_Return);
    };
    const auto productKey = [this] {
        return read("SELECT ID_PRODSERV_SAT FROM PRODUCTO_GRAL WHERE MATERIAL='TAB'").toString();
    };
    open(31);
    pickKey();
    EXPECT_TRUE(screen->BBSAVEDET->isEnabled());
    EXPECT_EQ(screen->lines()->value(0, "ID_PRODSERV_SAT"), "50211503");
    screen->close();
    EXPECT_EQ(productKey(), "01010101");
    EXPECT_EQ(read("SELECT COUNT(*) FROM CAT_SAT_PROD").toInt(), 0);

    open(31);
    pickKey();
    screen->BBSAVEDET->click();
    EXPECT_EQ(productKey(), "50211503");
    EXPECT_EQ(read("SELECT DESC_PROD_SERV_SAT FROM CAT_SAT_PROD WHERE ID_PRODSERV_SAT='50211503'").toString(),
              "Cigarros");
    EXPECT_FALSE(screen->BBSAVEDET->isEnabled());
}

TEST_F(DocumentCorrectionScreen, TaxesAreRecomputedFromTheLinesTotals)
{
    open(31);
    ASSERT_TRUE(screen->FIXIMPUESTOS->isEnabled());
    screen->FIXIMPUESTOS->click();
    EXPECT_DOUBLE_EQ(read("SELECT PRECIO FROM FAC_DET WHERE FOLIO=31").toDouble(), 100);
    EXPECT_DOUBLE_EQ(read("SELECT IVA FROM FAC_DET WHERE FOLIO=31").toDouble(), 16);
    EXPECT_DOUBLE_EQ(read("SELECT SUBTOTAL FROM VENTA WHERE FOLIO=31").toDouble(), 200);
    EXPECT_DOUBLE_EQ(read("SELECT IVA FROM VENTA WHERE FOLIO=31").toDouble(), 32);
}

// A stamped document, found by its note although its CFDI is numbered apart, is refused; so is
// one another workstation stamps after the screen opened.
TEST_F(DocumentCorrectionScreen, AStampedDocumentIsNeverChanged)
{
    open(32);
    EXPECT_FALSE(screen->allowUpdate());
    EXPECT_FALSE(screen->FIXIMPUESTOS->isEnabled());
    screen->EDc_UsoCFDI->setText("G03");
    for (QPushButton* save : {screen->BBc_UsoCFDI, screen->BBc_FormaPago, screen->BBSAVEDET}) {
        save->setEnabled(true);
        save->click();
    }
    screen->FIXIMPUESTOSClick();
    EXPECT_EQ(header(32, "USOCFDI"), "G01");
    EXPECT_EQ(header(32, "DESC_LIM_CRE"), "CONTADO");
    EXPECT_DOUBLE_EQ(read("SELECT PRECIO FROM FAC_DET WHERE FOLIO=32").toDouble(), 116);
    EXPECT_EQ(messages, QStringList({kRefusal, kRefusal, kRefusal}));
    messages.clear();

    open(31);
    ASSERT_TRUE(screen->allowUpdate());
    sql("INSERT INTO FAC_ELEC_DATOS (ID_TRAN, TIPO_CFDI, SERIE_CFDI, FOLIO_CFDI, STATUS, SERIE_FOLIO_REMISION, "
        "FOLIO_REMISION, UUID, TOTAL) VALUES (2, 1, 'A', 31, 0, 'A', 31, 'U-31', 232)");
    screen->EDc_UsoCFDI->setText("G03");
    screen->BBc_UsoCFDI->setEnabled(true);
    screen->BBc_UsoCFDI->click();
    EXPECT_EQ(header(31, "USOCFDI"), "G01");
    screen->FIXIMPUESTOS->click();
    EXPECT_DOUBLE_EQ(read("SELECT PRECIO FROM FAC_DET WHERE FOLIO=31").toDouble(), 116);
    EXPECT_EQ(messages, QStringList{kRefusal});
}

TEST_F(DocumentCorrectionScreen, ThePaymentComplementLinkIsForPaymentDocuments)
{
    sql("UPDATE VENTA SET TIPO_DOC=10 WHERE FOLIO=31");
    sql("UPDATE FAC_DET SET TIPO_DOC=10 WHERE FOLIO=31");
    open(31, 10);
    EXPECT_TRUE(screen->LCOMPLEMENTOSPAGO->isEnabled());
    EXPECT_EQ(screen->GET_FOL_SAL(), 531);

    // Each link opens its editor.
    QStringList opened;
    onNextModal<TFADMCOMPLEPAGOS>([&](TFADMCOMPLEPAGOS* e) { opened << QString::number(e->GET_FOL_SALP()); });
    screen->LCOMPLEMENTOSPAGO->click();
    onNextModal<TFREL_CFDI>([&](TFREL_CFDI* e) { opened << e->EDRELCFDI_->text(); });
    screen->EDc_TipoRelacion->setText("04");
    screen->LRELACION->click();
    onNextModal<TFCOMPLEMENTOS>([&](TFCOMPLEMENTOS*) { opened << "INE"; });
    screen->LCOMPLEMENTOS->click();
    EXPECT_EQ(opened, QStringList({"531", "04", "INE"})) << messages.join('|').toStdString();
}

// Payment document A-31 (exit folio 531), unstamped, corrected in the complement's editor: a row
// paying the 50.00 invoice A-40 received is stored, with a header value saved or the screen closed,
// with the payment marked as A-31's, as the save of a payment document marks it, so the picker no
// longer offers it to another; a row taken out frees its payment. A row of a payment another
// payment document in force states, or of an invoice cancelled meanwhile, is refused as that save
// refuses it, and nothing of it is stored.
TEST_F(DocumentCorrectionScreen, PaymentRowsCorrectedStateThePaymentsTheyName)
{
    sql("UPDATE VENTA SET TIPO_DOC=10 WHERE FOLIO=31");
    sql("UPDATE FAC_DET SET TIPO_DOC=10 WHERE FOLIO=31");
    sql("INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, TOTAL, FECHA, CLIENTE, STATUS, FAC_ALM, ORIGEN, FOLIO_SAL) "
        "VALUES (1, 10, 'P', 5, 0, '2024-05-06 09:00:00', 8, 0, 'ALM1', 'N', 505)");
    sql("INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, TOTAL, FECHA, CLIENTE, STATUS, FAC_ALM, ORIGEN) "
        "VALUES (1, 1, 'A', 40, 116, '2024-05-04 12:30:00', 8, 0, 'ALM1', 'N')");
    const QString payment = "SELECT COALESCE(TD_REL||' '||SERIE_FOLIO_PAGOS||'-'||FOLIO_PAGO,'LIBRE') FROM PAGOS "
                            "WHERE TIPO_DOC=1 AND FOLIO=40 AND TIPO_MOV=2";
    const QString day = "05/05/2024";
    struct Case {
        QString what, commit, cartera, linkedTo;  // how the screen commits; A-40's status; the link before
        QStringList rows;                 // the rows the editor leaves ("A-40" or none)
        QString shown, stored, linked;    // what the screen says, the rows stored, the link after
    };
    const QList<Case> cases{
        {"pagada en el complemento", "CERRAR", "0", "", {"A-40"}, "", "1", "10 A-31"},
        {"pagada en el complemento", "USO CFDI", "0", "", {"A-40"}, "", "1", "10 A-31"},
        {"quitada del complemento", "CERRAR", "0", "A-31", {}, "", "0", "LIBRE"},
        {"declarada por P-5", "CERRAR", "0", "P-5", {"A-40"},
         "Error: EL PAGO DEL " + day + " DE LA FACTURA A-40 YA ESTA ASIGNADO EN OTRO COMPLEMENTO: P-5", "0",
         "10 P-5"},
        {"factura cancelada", "CERRAR", "5", "", {"A-40"},
         "Error: LA FACTURA A-40 NO ADMITE PAGOS CFDI: SU VENTA ESTA CANCELADA", "0", "LIBRE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.what + " " + c.commit).toStdString());
        sql("DELETE FROM FAC_ELEC_PAGO_DET");
        sql("DELETE FROM FAC_ELEC_PAGO");
        sql("DELETE FROM CARTERA WHERE FOLIO=40");
        sql("DELETE FROM PAGOS WHERE FOLIO=40");
        sql("INSERT INTO CARTERA (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, CLIENTE, HABILI, FECHA, IMPORTE, PAGADO, "
            "TIPO_PAGO, STATUS, ORIGEN) VALUES (1, 1, 'A', 40, 'ALM1', 8, 1, '2024-05-04 12:30:00', 116, 50, 1, :S, "
            "'N')",
            {{"S", c.cartera}});
        sql("INSERT INTO PAGOS (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, TIPO_PAGO, FECHA, FECHA_COB, IMPORTE, TIPO_MOV, "
            "TD_REL, SERIE_FOLIO_PAGOS, FOLIO_PAGO) VALUES (1, 1, 'A', 40, 'ALM1', 0, '2024-05-05 10:00:00', "
            "'2024-05-05', 50, 2, :TD, :SERIE, :FOLIO)",
            {{"TD", c.linkedTo.isEmpty() ? QVariant() : QVariant(10)},
             {"SERIE", c.linkedTo.isEmpty() ? QVariant() : QVariant(c.linkedTo.left(1))},
             {"FOLIO", c.linkedTo.isEmpty() ? QVariant() : QVariant(c.linkedTo.mid(2).toInt())}});
        sql("INSERT INTO FAC_ELEC_PAGO (FOL_SAL, CTRL, MONEDAP, MONTO) VALUES (531, 1, 'MXN', 50)");
        if (c.linkedTo == "A-31")
            sql("INSERT INTO FAC_ELEC_PAGO_DET (FOL_SAL, CTRL, CTRL_DET, SERIE, FOLIO, TD, IMPPAGADO, FECHA_PAGO, "
                "TIPO_PAGO) VALUES (531, 1, 1, 'A', '40', 1, 50, '2024-05-05 10:00:00', 0)");
        open(31, 10);
        onNextModal<TFADMCOMPLEPAGOS>([&](TFADMCOMPLEPAGOS*) {
            execSql(screen->connection(), "DELETE FROM FAC_ELEC_PAGO_DET WHERE FOL_SAL=531");
            for (const QString& paid : c.rows)
                execSql(screen->connection(),
                        "INSERT INTO FAC_ELEC_PAGO_DET (FOL_SAL, CTRL, CTRL_DET, SERIE, FOLIO, TD, IMPPAGADO, "
                        "FECHA_PAGO, TIPO_PAGO) VALUES (531, 1, 1, :S, :F, 1, 50, '2024-05-05 10:00:00', 0)",
                        {{"S", paid.left(1)}, {"F", paid.mid(2)}});
        });
        screen->LCOMPLEMENTOSPAGO->click();
        messages.clear();
        if (c.commit == "USO CFDI")
            ui::guarded(screen.get(), [&] { screen->BBc_UsoCFDIClick(); });
        screen->close();
        EXPECT_EQ(messages.join('|').toStdString(), c.shown.toStdString());
        EXPECT_EQ(read("SELECT COUNT(*) FROM FAC_ELEC_PAGO_DET WHERE FOL_SAL=531").toString().toStdString(),
                  c.stored.toStdString());
        EXPECT_EQ(read(payment).toString().toStdString(), c.linked.toStdString());
    }
}

// A relation added here goes by the document's key and carries its exit folio, by which the sale
// screens read and take the relations of a sale being entered. A service document's FOLIO_SAL is a
// service-order folio, no exit folio: its relation carries none (-1), so the sale entered on exit
// folio 531 neither lists it nor takes it; a goods document's carries its exit folio as before.
TEST_F(DocumentCorrectionScreen, AServiceDocumentsRelationIsNoneOfTheSaleOnTheExitFolioOfItsOrdersNumber)
{
    for (const auto& [tipoFac, folSal] : {std::pair{0, 531}, std::pair{1, -1}}) {
        SCOPED_TRACE(tipoFac);
        sql("DELETE FROM FAC_ELEC_CFDI_REL");
        sql("UPDATE VENTA SET TIPO_FAC=:T WHERE FOLIO=31", {{"T", tipoFac}});
        open(31);
        onNextModal<TFREL_CFDI>([this](TFREL_CFDI* editor) {
            onNextModal<TFAC_ELEC_FIND>([this](TFAC_ELEC_FIND*) { dmod->CFDI_REL.UUID_REL = "U-32"; });
            editor->BitBtn1->click();
        });
        screen->LRELACION->click();
        EXPECT_EQ(read("SELECT LIST(FOL_SAL || ' ' || TIPO_DOC || ' ' || SERIE || ' ' || FOLIO || ' ' || UUID_REL) "
                       "FROM FAC_ELEC_CFDI_REL")
                      .toString(),
                  QString("%1 1 A 31 U-32").arg(folSal));
        EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    }
}

// A-31 corrected (product key and taxes) is stamped afterwards as a valid CFDI 4.0.
TEST_F(DocumentCorrectionScreen, TheCorrectedDocumentIsStampedValid)
{
    QTemporaryDir work;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(work.path());
    QDir().mkpath(work.filePath("compartidos"));
    SatLedger ledger;
    RestStampDouble rest(ledger, "tok-FIX");
    for (const char* text :
         {"INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE, RFC, CP, ID_REG_FISCAL) VALUES (1, 8, 'FERRETERIA LA NORA', "
          "'FER010101AB1', '64700', '601')",
          "UPDATE MONEDA SET DATO_SAT='2' WHERE ID_MONEDA=1",
          "INSERT INTO UNIDAD (CVE_UNIDAD, DESCRIPCION, ID_UNIDAD_SAT) VALUES (1, 'PIEZA', 'H87')",
          "UPDATE VENTA SET FORMA_PAGO=0, DESC_TIPO_PAGO='03', TIPO_FAC=0, TIPO_IMPRESION=0 WHERE FOLIO=31",
          "UPDATE FAC_DET SET PU_SD=116, DESC_UNIDAD='PIEZA', B_IVA='0', IMPORTE_DESC_UNI=0, CVE_UNIDAD=1 WHERE "
          "FOLIO=31",
          "INSERT INTO FAC_ELEC_EXTRADATA (CIA, TIPO_DOC, FOLIO, SERIE, EXPORTACION, VERSION) VALUES (1, 1, 31, 'A', "
          "'01', '4.0')"})
        sql(text);
    sql("INSERT INTO FAC_ELEC_WS (ID_WS,DESC_WS,URL,PORT,SERVICE,ACTIVO,USUARIO,PASS,TIMEOUT,TOKEN) "
        "VALUES (5,'PRUEBA',:URL,'','',1,'usuario1',:PASS,0,:TOKEN)",
        {{"URL", rest.baseUrl()},
         {"PASS", TENCRYP_DECRYPT::Cifrar("clave-secreta", CLAVE_CIFRADO)},
         {"TOKEN", TENCRYP_DECRYPT::Cifrar("tok-FIX", CLAVE_CIFRADO)}});
    open(31);
    screen->FIXIMPUESTOS->click();
    sql("UPDATE PRODUCTO_GRAL SET ID_PRODSERV_SAT='50211503'");
    screen->close();

    const TMapString stampParams{{"PATH_COMPARTIDOS", work.filePath("compartidos") + "/"},
                                 {"PATH_APP", work.path() + "/"},
                                 {"VERSION_CFDI", "4.0"}};
    TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    TTypeCFDI kind;
    const ICFDIPtr builder = tCFDIFactory::getVersionCFD(stampParams, conn, kind);
    QuietProgress progress;
    const TWHERE where{{"CIA", "1"},          {"TIPO_DOC", "1"}, {"SERIE", "A"},      {"FOLIO", "31"},
                       {"VAL_LAST_NOT", "0"}, {"CLAVE", "8"},    {"ID_CLAVE", "ALM1"}};
    const TRESULT_WS r = builder->GENERARYTIMBRARFAC(stampParams, kind, where, progress, false, {}, nullptr);
    QDir::setCurrent(previous);
    ASSERT_TRUE(r.CORRECTO) << r.ERROR.toStdString();
    const QString sent = read("SELECT FIRST 1 XML FROM FAC_ELEC_LOGS_TIMB ORDER BY ID_TRAN DESC").toString();
    EXPECT_TRUE(sent.contains("Importe=\"200.00\"")) << sent.toStdString();
    EXPECT_TRUE(sent.contains("Base=\"200.00\"") && sent.contains("Importe=\"32.00\""));
    EXPECT_TRUE(sent.contains("ClaveProdServ=\"50211503\""));
    EXPECT_TRUE(cfdichecker::passes(sent.toUtf8()));
}

namespace {

// The same documents on the private server, so that the server can end the screen's attachment
// while its transaction holds the payment rows the complement editor posted.
class DocumentCorrectionOnServer : public DocumentCorrectionScreen {
protected:
    void SetUp() override
    {
        if (!TestServer::installed())
            GTEST_SKIP() << "sin servidor Firebird";
        server = std::make_unique<TestServer>();
        DocumentCorrectionScreen::SetUp();
        path = server->remoteName(path);
        dmod->DBZUVA.databaseName = path;
        sql("UPDATE VENTA SET TIPO_DOC=10 WHERE FOLIO=31");
        sql("UPDATE FAC_DET SET TIPO_DOC=10 WHERE FOLIO=31");
    }
    // A payment row as the editor's grid posts it: on the screen's connection, unsaved.
    void typePayment(int ctrl) const
    {
        execSql(screen->connection(), "INSERT INTO FAC_ELEC_PAGO (FOL_SAL, CTRL, MONEDAP, MONTO) VALUES (531, :C, 'MXN', 50)",
                {{"C", ctrl}});
    }
    int payments() const { return read("SELECT COUNT(*) FROM FAC_ELEC_PAGO WHERE FOL_SAL=531").toInt(); }

    std::unique_ptr<TestServer> server;
};

}  // namespace

// Payment rows posted in the complement editor, the attachment ended, one more row posted once the
// next try attached again, then the screen's next commit (a header value saved, or the screen
// closed): it is refused with the lost-work sentence and nothing of the rows is stored; the screen
// opened again, the rows posted again are stored whole.
TEST_F(DocumentCorrectionOnServer, PaymentRowsWhoseTransactionTheServerEndedAreStoredWholeOrTheUserIsTold)
{
    struct Case {
        const char* commit;
        std::function<void(TFFIXDOCTO&)> act;
    };
    const QList<Case> cases{
        {"USO CFDI", [](TFFIXDOCTO& s) { ui::guarded(&s, [&] { s.BBc_UsoCFDIClick(); }); }},
        {"CERRAR", [](TFFIXDOCTO& s) { s.close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commit);
        open(31, 10);
        onNextModal<TFADMCOMPLEPAGOS>([&](TFADMCOMPLEPAGOS*) {
            typePayment(1);
            server->endAttachments(path);
            try {
                typePayment(2);
            } catch (const std::exception& e) {
                EXPECT_TRUE(QString::fromUtf8(e.what()).contains(db::kNoServer)) << e.what();
                db::endLostTransactions();  // as the screens' failure helper does
                typePayment(2);
            }
        });
        screen->LCOMPLEMENTOSPAGO->click();
        messages.clear();
        c.act(*screen);
        EXPECT_EQ(messages, QStringList{KeptWork::MSG_LOST});
        EXPECT_EQ(payments(), 0);

        // The try after works.
        messages.clear();
        screen->close();
        open(31, 10);
        onNextModal<TFADMCOMPLEPAGOS>([&](TFADMCOMPLEPAGOS*) {
            typePayment(1);
            typePayment(2);
        });
        screen->LCOMPLEMENTOSPAGO->click();
        screen->EDc_UsoCFDI->setText("G03");
        screen->BBc_UsoCFDIClick();
        EXPECT_EQ(read("SELECT USOCFDI FROM VENTA WHERE FOLIO=31").toString().trimmed(), "G03");
        EXPECT_EQ(payments(), 2);
        screen->close();
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        sql("DELETE FROM FAC_ELEC_PAGO");
        sql("UPDATE VENTA SET USOCFDI='G01' WHERE FOLIO=31");
    }
}
