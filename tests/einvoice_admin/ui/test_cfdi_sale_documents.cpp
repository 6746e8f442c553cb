#include "core/base/FormatFloat.h"
#include "core/base/KeptWork.h"
#include "core/base/TCON_DB.h"
#include "core/base/TUTILS_DB.h"
#include "core/rules/TDMod.h"
#include "core/ui/grid/EditGridModel.h"
#include "einvoice_admin/rules/RelatedDocumentBalance.h"
#include "einvoice_admin/ui/TFAC_ELEC_FIND.h"
#include "einvoice_admin/ui/TFADMCOMPLEPAGOS.h"
#include "einvoice_admin/ui/TFANTICIPOS_CFDI.h"
#include "einvoice_admin/ui/TFNOTA_CREDITO_CFDI.h"
#include "einvoice_admin/ui/TFPAGOS_CFDI_2.h"
#include "einvoice_admin/ui/TFRECEP_PAGO_CFDI.h"
#include "einvoice_admin/ui/TFREL_CFDI.h"
#include "einvoice_admin/ui/TFTRASLADOS.h"
#include "finance/rules/CreditNoteRoom.h"
#include "finance/rules/ManualDocuments.h"
#include "finance/rules/PaymentReception.h"
#include "inventory/rules/TTRASLADOSERVICE.h"
#include "platform/base/AppError.h"
#include "platform/db/DbError.h"
#include "platform/db/LostTransactions.h"
#include "sales/SaleHeaderData.h"
#include "sales/rules/CreditNoteLines.h"
#include "sales/rules/TVENTAD.h"
#include "support/CartaPorteFixture.h"
#include "support/CfdiChecker.h"
#include "support/PrintTo.h"
#include "support/TestDb.h"
#include "support/TestServer.h"
#include "support/TestSql.h"
#include "support/TestUi.h"
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// A company with the payment and advance products, the series of payment documents (10) and
// advances (12), the "no currency" 99 and invoice A-30 of 1,160.00; exit folios from 901.
class CfdiSaleDocuments : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = TestDb::freshCopy("cfdi_sale_documents");
        dmod = std::make_unique<TDMod>(TestDb::runDir());
        dmod->DBZUVA.databaseName = path;
        dmod->DBZUVA.params = {TestDb::USER_LINE, TestDb::PASSWORD_LINE};
        dmod->LOGIN = "CAJERO";
        dmod->ALMACEN.valm = "ALM1";
        for (const auto& [key, value] : {std::pair{"CN", "CAJA1"},
                                         {"LOGIN", "CAJERO"},
                                         {"IVA", "16"},
                                         {"COMISION", "0"},
                                         {"TIPO_VENTA_PRECIOS", "2"},
                                         {"COBRO_EFECTIVO", "0"}})
            dmod->PARAMS.insert(key, value);
        dmod->PARAMS.insert("DB_SAT", TestDb::satCopy("cfdi_sale_documents"));
        insertSaleHeaderData(path);
        for (const char* sql : {"INSERT INTO FOLIOS_FAC_SERIES (ID_SERIE, NOM_SERIE) VALUES (12, 'AN')",
                                "INSERT INTO FOLIOS_FAC_SERIES (ID_SERIE, NOM_SERIE) VALUES (11, 'Z')",
                                "INSERT INTO FOLIOS_FAC_SERIES (ID_SERIE, NOM_SERIE) VALUES (13, 'TR')",
                                "INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION, VALOR, ID_MON_SAT) "
                                "VALUES (99, 'SIN MONEDA', 1, 'XXX')",
                                "INSERT INTO UNIDAD (CVE_UNIDAD, DESCRIPCION) VALUES (1, 'ACTIVIDAD')"})
            execCommitted(path, sql);
        for (const char* code : {"CFDIPAGO", "CFDIANTICIPO"})
            execCommitted(path,
                          "INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD, P_V_MOST, P_V_CRED, "
                          "P_V_ESP, IVA, PORC_IVA, IEPS, PORC_IEPS, STATUS) VALUES (1, :K, :CB, :CB, 1, 1, 0, 0, 0, "
                          "'0', 0, '0', 0, 1)",
                          {{"K", QString(code).left(6)}, {"CB", code}});
        TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        TUTILS_DB::GET_FOLIO_SALIDA(900 - TUTILS_DB::GET_FOLIO_SALIDA(0, conn), conn);
        TUTILS_DB::GET_FOLIO("X", 6 - TUTILS_DB::GET_FOLIO("X", 0, conn), conn);
        TCON_DB::COMMIT(&conn, true);
    }
    void TearDown() override
    {
        TFADMCOMPLEPAGOS::setPaymentPicker(nullptr);
        TFTRASLADOS::setRoutePicker(nullptr);
        TTRASLADOSERVICE::setCartaPorte(nullptr);
    }

    QString path;
    std::unique_ptr<TDMod> dmod;
    QStringList messages;
    CapturedUi captured{messages};
};

}  // namespace

// A payment document goes with the only use the SAT gives it in the version it is made in: CP01
// in CFDI 4.0, P01 in 3.3, whose catalog has no CP01.
TEST_F(CfdiSaleDocuments, APaymentDocumentTakesThePaymentUseOfItsVersion)
{
    for (const auto& [version, uso] : {std::pair{"4.0", "CP01"}, {"3.3", "P01"}}) {
        dmod->PARAMS.insert("VERSION", version);
        TFPAGOS_CFDI_2 screen;
        EXPECT_EQ(screen.EDID_USOCFDI->text(), uso) << version;
        EXPECT_FALSE(screen.EDID_USOCFDI->isEnabled());
    }
}

// A new payment document takes one "CFDIPAGO" line and shows its payments, none yet; one added in
// the complement editor is listed.
TEST_F(CfdiSaleDocuments, APaymentDocumentListsThePaymentsOfItsComplement)
{
    TFPAGOS_CFDI_2 screen;
    screen.show();
    EXPECT_EQ(screen.L_TIT_FOLIO->text(), "FOLIO PAGO CFDI");
    EXPECT_EQ(screen.LFOLIO->text(), "7");
    EXPECT_EQ(screen.LSERIE->text(), "P");
    EXPECT_EQ(screen.CB_MONEDA->currentText(), "SIN MONEDA");
    EXPECT_FALSE(screen.CB_MONEDA->isEnabled());
    EXPECT_EQ(screen.EDID_USOCFDI->text(), "CP01");
    EXPECT_TRUE(screen.RGventa->isHidden());

    screen.BBGENERAR->click();
    ASSERT_EQ(screen.detailLines()->recordCount(), 1) << messages.join("|").toStdString();
    EXPECT_EQ(screen.LisTctrl->count(), 0);
    EXPECT_TRUE(screen.field("MONTO")->text().isEmpty());

    onNextModal<TFADMCOMPLEPAGOS>([](TFADMCOMPLEPAGOS* editor) {
        editor->IBQPAGOGEN->insert();
        editor->IBQPAGOGEN->setValue("FORMADEPAGO", "03");
        editor->IBQPAGOGEN->setValue("MONTO", 580);
        editor->IBQPAGOGEN->post();
        editor->close();
    });
    screen.SpeedButton1->click();
    ASSERT_EQ(screen.LisTctrl->count(), 1) << messages.join("|").toStdString();
    EXPECT_EQ(screen.LisTctrl->item(0)->text(), "1");
    EXPECT_EQ(screen.field("MONTO")->text(), "580");
    EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM FAC_ELEC_PAGO WHERE FOL_SAL=901").toInt(), 1);
}

namespace {

// The same company on the private server, so that the server can end the payment screen's
// attachment while its transaction holds the rows the complement editor posted.
class CfdiSaleDocumentsOnServer : public CfdiSaleDocuments {
protected:
    void SetUp() override
    {
        if (!TestServer::installed())
            GTEST_SKIP() << "sin servidor Firebird";
        server = std::make_unique<TestServer>();
        CfdiSaleDocuments::SetUp();
        path = server->remoteName(path);
        dmod->DBZUVA.databaseName = path;
    }
    static void postPayment(TFADMCOMPLEPAGOS* editor, double amount)
    {
        editor->IBQPAGOGEN->insert();
        editor->IBQPAGOGEN->setValue("FORMADEPAGO", "03");
        editor->IBQPAGOGEN->setValue("MONTO", amount);
        editor->IBQPAGOGEN->post();
    }
    int payments() const { return readCommitted(path, "SELECT COUNT(*) FROM FAC_ELEC_PAGO WHERE FOL_SAL=901").toInt(); }

    std::unique_ptr<TestServer> server;
};

}  // namespace

// A payment posted in the complement editor, the attachment ended, another posted once the next
// try attached again, the editor closed: the commit is refused with the lost-work sentence and
// nothing of the payments is stored; the editor opened again, its payment is stored.
TEST_F(CfdiSaleDocumentsOnServer, PaymentsWhoseTransactionTheServerEndedAreStoredWholeOrTheUserIsTold)
{
    TFPAGOS_CFDI_2 screen;
    screen.show();
    screen.BBGENERAR->click();
    ASSERT_EQ(screen.detailLines()->recordCount(), 1) << messages.join("|").toStdString();
    onNextModal<TFADMCOMPLEPAGOS>([&](TFADMCOMPLEPAGOS* editor) {
        postPayment(editor, 580);
        server->endAttachments(path);
        try {
            execSql(*screen.connection(), "INSERT INTO FAC_ELEC_PAGO (FOL_SAL, CTRL, MONEDAP, MONTO) "
                                          "VALUES (901, 2, 'MXN', 20)");
        } catch (const std::exception& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(db::kNoServer)) << e.what();
            db::endLostTransactions();  // as the screens' failure helper does
            execSql(*screen.connection(), "INSERT INTO FAC_ELEC_PAGO (FOL_SAL, CTRL, MONEDAP, MONTO) "
                                          "VALUES (901, 2, 'MXN', 20)");
        }
        editor->close();
    });
    messages.clear();
    screen.SpeedButton1->click();
    EXPECT_EQ(messages, QStringList{KeptWork::MSG_LOST});
    EXPECT_EQ(payments(), 0);
    EXPECT_EQ(screen.LisTctrl->count(), 0);

    messages.clear();
    onNextModal<TFADMCOMPLEPAGOS>([](TFADMCOMPLEPAGOS* editor) {
        postPayment(editor, 580);
        editor->close();
    });
    screen.SpeedButton1->click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(payments(), 1);
    EXPECT_EQ(screen.LisTctrl->count(), 1);
}

TEST_F(CfdiSaleDocuments, AChargeNoteIsRelatedByTwo)
{
    TFNOTA_CARGO_CFDI screen;
    EXPECT_EQ(screen.L_TIT_FOLIO->text(), "NOTA DE CARGO CFDI");
    EXPECT_EQ(screen.LSERIE->text(), "NCA");
    EXPECT_EQ(screen.EDRELCFDI->text(), "02");
    EXPECT_FALSE(screen.RGventa->isHidden());
    EXPECT_TRUE(screen.RGTIPO_IMP->isHidden());
}

TEST_F(CfdiSaleDocuments, AnAdvanceStartsWithItsLine)
{
    TFANTICIPOS_CFDI screen;
    screen.show();
    EXPECT_EQ(screen.L_TIT_FOLIO->text(), "FOLIO ANTICIPO CFDI");
    EXPECT_EQ(screen.LSERIE->text(), "AN");
    EXPECT_FALSE(screen.EDRELCFDI->isEnabled());
    screen.BBGENERAR->click();
    ASSERT_EQ(screen.detailLines()->recordCount(), 1) << messages.join("|").toStdString();
    EXPECT_EQ(readCommitted(path, "SELECT TRIM(CB) FROM SAL_PROD WHERE FOLIO=901").toString(), "CFDIANTICIPO");
}

// A credit note related to invoice A-30 (1 x 900.00 and 1 x 100.00 plus IVA, paid 300.00) starts with
// its lines and shows its balance with the note applied.
TEST_F(CfdiSaleDocuments, ACreditNoteStartsWithTheRelatedInvoiceAndShowsItsBalance)
{
    const QString uuid = "6F2E8C1A-3B4D-4E5F-9A0B-1C2D3E4F5A6B";
    for (const auto& [key, cb, name, price] :
         {std::tuple{"TOR", "7501", "TORNILLO", 900.0}, std::tuple{"PIJ", "7502", "PIJA", 100.0}}) {
        execCommitted(path,
                      "INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD, P_V_MOST, P_V_CRED, "
                      "P_V_ESP, IVA, PORC_IVA, IEPS, PORC_IEPS, STATUS) VALUES (1, :K, :CB, :N, 1, 1, :P, :P, :P, "
                      "'1', 16, '0', 0, 1)",
                      {{"K", key}, {"CB", cb}, {"N", name}, {"P", price * 1.16}});
        execCommitted(path,
                      "INSERT INTO SAL_PROD (CIA, FOLIO, ID_MATERIAL, PRODUCTO, ID_CAJA, FECHA, KGS, ALMACEN, CB, "
                      "CVE_UNIDAD, P_VENTA, PRECIOV, VENTA) VALUES (1, 700, :K, :K, :L, :L, 1, 'ALM1', :CB, 1, :PV, "
                      ":P, 1)",
                      {{"K", key}, {"CB", cb}, {"L", price > 500 ? 1 : 2}, {"PV", price}, {"P", price * 1.16}});
    }
    execCommitted(path,
                  "INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, TOTAL, FECHA, CLIENTE, STATUS, FAC_ALM, "
                  "ORIGEN, FOLIO_SAL) VALUES (1, 1, 'A', 30, 1160, '2024-05-04 12:30:00', 2, 0, 'ALM1', 'N', 700)");
    execCommitted(path, "INSERT INTO CARTERA (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, CLIENTE, IMPORTE, PAGADO) "
                        "VALUES (1, 1, 'A', 30, 'ALM1', 2, 1160, 300)");
    execCommitted(path,
                  "INSERT INTO FAC_ELEC_DATOS (ID_TRAN, TIPO_CFDI, SERIE_CFDI, FOLIO_CFDI, STATUS, "
                  "SERIE_FOLIO_REMISION, FOLIO_REMISION, UUID, TOTAL) VALUES (1, 1, 'A', 30, 0, 'A', 30, :U, 1160)",
                  {{"U", uuid}});

    TFNOTA_CREDITO_CFDI screen;
    screen.show();
    EXPECT_EQ(screen.L_TIT_FOLIO->text(), "NOTA DE CREDITO CFDI");
    EXPECT_EQ(screen.EDRELCFDI->text(), "01");
    EXPECT_EQ(screen.EDID_USOCFDI->text(), "S01");
    screen.BBGENERAR->click();
    screen.REFRESH_SALDO();
    EXPECT_EQ(screen.LCARGO->text(), "0.0");

    // The related-CFDI editor relates the note's exit folio to A-30's CFDI.
    execCommitted(path, "INSERT INTO FAC_ELEC_CFDI_REL (FOL_SAL, UUID_REL) VALUES (901, :U)", {{"U", uuid}});
    screen.REFRESH_SALDO();
    ASSERT_EQ(screen.detailLines()->recordCount(), 2) << messages.join("|").toStdString();
    screen.PCDETALLEVENTA->setCurrentWidget(screen.DBGDET);
    screen.detailLines()->locate("PRODUCTO", "TOR");
    screen.DEL_ITEM();
    screen.REFRESH_SALDO();
    EXPECT_EQ(screen.LTOT->text(), "116.00") << messages.join("|").toStdString();
    EXPECT_EQ(screen.LCARGO->text(), "1,160.0");
    EXPECT_EQ(screen.LABONO->text(), "416.0");
    EXPECT_EQ(screen.LSALDO->text(), "744.0");
}

// Invoice A-31 stored as 3 x TORNILLO at 1,000.00 less 100.00 (10 %) and 2 x PIJA at 116.00 (2,932.00),
// both priced otherwise in the catalog today (1,300.00 and 150.00 at the counter). In either price
// mode a credit note related to it starts with those lines at those prices; one TORNILLO less keeps
// price and discount, while a PIJA typed in takes the counter price as any typed line does; the
// balance panel and the stored note follow (each saved note, of A-31's customer, is paid into A-31's
// receivable).
TEST_F(CfdiSaleDocuments, ACreditNoteKeepsTheInvoicedPricesInEitherPriceMode)
{
    const QString uuid = "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D";
    for (const auto& [key, cb, name, most, cred] :
         {std::tuple{"TOR", "7501", "TORNILLO", 1300.0, 1400.0}, std::tuple{"PIJ", "7502", "PIJA", 150.0, 160.0}})
        execCommitted(path,
                      "INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD, P_V_MOST, P_V_CRED, "
                      "P_V_ESP, IVA, PORC_IVA, IEPS, PORC_IEPS, STATUS) VALUES (1, :K, :CB, :N, 1, 1, :M, :C, :C, "
                      "'1', 16, '0', 0, 1)",
                      {{"K", key}, {"CB", cb}, {"N", name}, {"M", most}, {"C", cred}});
    for (const char* sql :
         {"INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, SUBTOTAL, IVA, TOTAL, FECHA, CLIENTE, STATUS, FAC_ALM, "
          "ORIGEN, FOLIO_SAL) VALUES (1, 1, 'A', 31, 2527.586207, 404.413793, 2932, '2024-05-04 12:30:00', 2, 0, "
          "'ALM1', 'N', 710)",
          "INSERT INTO FAC_DET (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, PRODUCTO, CB, NOMBRE, CANTIDAD, PRECIO, IVA, "
          "PORC_IVA, TOTALMIVA, PU_SD, IMPORTE_DESC_UNI, PORC_DESC_UNI, FAC_ALM, CVE_UNIDAD, FACTOR_CONV, B_IVA, "
          "B_IEPS) VALUES (1, 1, 'A', 31, 1, 'TOR', '7501', 'TORNILLO', 3, 775.862069, 124.137931, 16, 900, "
          "862.068966, 100, 10, 'ALM1', 1, 1, '1', '0')",
          "INSERT INTO FAC_DET (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, PRODUCTO, CB, NOMBRE, CANTIDAD, PRECIO, IVA, "
          "PORC_IVA, TOTALMIVA, PU_SD, FAC_ALM, CVE_UNIDAD, FACTOR_CONV, B_IVA, B_IEPS) VALUES (1, 1, 'A', 31, 2, "
          "'PIJ', '7502', 'PIJA', 2, 100, 16, 16, 116, 100, 'ALM1', 1, 1, '1', '0')",
          "INSERT INTO CARTERA (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, CLIENTE, IMPORTE, PAGADO) VALUES (1, 1, 'A', "
          "31, 'ALM1', 2, 2932, 300)",
          "INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES ('EDIT_CANTIDAD_ALL', 'TFNOTA_CREDITO_CFDI', "
          "'S')"})
        execCommitted(path, sql);
    execCommitted(path,
                  "INSERT INTO FAC_ELEC_DATOS (ID_TRAN, TIPO_CFDI, SERIE_CFDI, FOLIO_CFDI, STATUS, "
                  "SERIE_FOLIO_REMISION, FOLIO_REMISION, UUID, TOTAL) VALUES (2, 1, 'A', 31, 0, 'A', 31, :U, 2932)",
                  {{"U", uuid}});
    const auto panel = [](double v) { return formatFloat("###,###,###.0", v); };

    for (const auto& [priceMode, totalText] : {std::pair{1, "2,932.0"}, std::pair{2, "2,932.00"}}) {
        SCOPED_TRACE(priceMode);
        const double paid = readCommitted(path, "SELECT PAGADO FROM CARTERA WHERE SERIE='A' AND FOLIO=31").toDouble();
        dmod->PARAMS.insert("TIPO_VENTA_PRECIOS", QString::number(priceMode));
        TFNOTA_CREDITO_CFDI screen;
        screen.show();
        screen.CBCLI->setCurrentIndex(screen.CBCLI->findText("COMERCIALIZADORA", Qt::MatchStartsWith));
        screen.CBCLIExit();
        screen.BBGENERAR->click();
        execCommitted(path, "INSERT INTO FAC_ELEC_CFDI_REL (FOL_SAL, UUID_REL) VALUES (:F, :U)",
                      {{"F", screen.get_folio_salida()}, {"U", uuid}});
        screen.REFRESH_SALDO();
        EditGridModel& lines = *screen.detailLines();
        ASSERT_EQ(lines.recordCount(), 2) << messages.join("|").toStdString();
        ASSERT_TRUE(lines.locate("PRODUCTO", "TOR"));
        EXPECT_DOUBLE_EQ(lines.value("KGS").toDouble(), 3);
        EXPECT_DOUBLE_EQ(lines.value("PRECIOV").toDouble(), 1000);
        EXPECT_DOUBLE_EQ(lines.value("IMPORTE_DESC_UNI").toDouble(), 100);
        EXPECT_DOUBLE_EQ(lines.value("TOTAL").toDouble(), 2700);
        ASSERT_TRUE(lines.locate("PRODUCTO", "PIJ"));
        EXPECT_DOUBLE_EQ(lines.value("PRECIOV").toDouble(), 116);
        EXPECT_EQ(screen.LTOT->text(), totalText);
        EXPECT_EQ(screen.LCARGO->text(), "2,932.0");
        EXPECT_EQ(screen.LABONO->text(), panel(paid + 2932));
        EXPECT_EQ(screen.LSALDO->text(), panel(2932 - paid - 2932));

        // One TORNILLO credited, and a PIJA typed in.
        ASSERT_TRUE(lines.locate("PRODUCTO", "TOR"));
        ASSERT_TRUE(lines.setData(lines.index(lines.currentRow(), 0), 1, Qt::EditRole));
        QCoreApplication::processEvents();
        QTest::keyClicks(screen.ED_COD_BAR, "7502");
        QTest::keyClick(screen.ED_COD_BAR, Qt::Key_Return);
        ASSERT_EQ(lines.recordCount(), 3) << messages.join("|").toStdString();
        ASSERT_TRUE(lines.locate("PRODUCTO", "TOR"));
        EXPECT_DOUBLE_EQ(lines.value("PRECIOV").toDouble(), 1000);
        EXPECT_DOUBLE_EQ(lines.value("IMPORTE_DESC_UNI").toDouble(), 100);
        QList<double> pija;
        for (int row = 0; row < lines.recordCount(); ++row)
            if (lines.valueAt(row, "PRODUCTO").toString().trimmed() == "PIJ")
                pija << lines.valueAt(row, "PRECIOV").toDouble();
        std::sort(pija.begin(), pija.end());
        EXPECT_EQ(pija, (QList<double>{116, 150}));
        const double total = 900 + 232 + 150;
        EXPECT_DOUBLE_EQ(screen.totals.total, total);
        EXPECT_EQ(screen.LABONO->text(), panel(paid + total));
        EXPECT_EQ(screen.LSALDO->text(), panel(2932 - paid - total));

        const QVariantMap folSal{{"F", screen.get_folio_salida()}};
        QTest::keyClick(screen.ED_COD_BAR, Qt::Key_F12);
        const QString note = "SELECT %1 FROM VENTA V JOIN FAC_DET D ON D.CIA=V.CIA AND D.TIPO_DOC=V.TIPO_DOC AND "
                             "D.SERIE=V.SERIE AND D.FOLIO=V.FOLIO WHERE V.TIPO_DOC=3 AND V.FOLIO_SAL=:F AND "
                             "D.PRODUCTO='TOR'";
        ASSERT_EQ(readCommitted(path, note.arg("COUNT(*)"), folSal).toInt(), 1) << messages.join("|").toStdString();
        EXPECT_DOUBLE_EQ(readCommitted(path, note.arg("V.TOTAL"), folSal).toDouble(), total);
        EXPECT_DOUBLE_EQ(readCommitted(path, note.arg("D.CANTIDAD"), folSal).toDouble(), 1);
        EXPECT_NEAR(readCommitted(path, note.arg("D.TOTALMIVA"), folSal).toDouble(), 900, 1e-9);
        EXPECT_NEAR(readCommitted(path, note.arg("D.IMPORTE_DESC_UNI"), folSal).toDouble(), 100, 1e-9);
        EXPECT_NEAR(readCommitted(path, note.arg("D.PORC_DESC_UNI"), folSal).toDouble(), 10, 1e-9);

        // The note cancelled, so the next price mode finds the invoice whole to credit.
        const QString ofNote = "SELECT %1 FROM VENTA WHERE TIPO_DOC=3 AND FOLIO_SAL=:F";
        TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        TVENTAD::cancelar_documento(3, readCommitted(path, ofNote.arg("FOLIO"), folSal).toInt(),
                                    readCommitted(path, ofNote.arg("SERIE"), folSal).toString(), 1, "ALM1", conn);
        TCON_DB::COMMIT(&conn, false);
    }
}

namespace {

// Goods invoices of customer 2 to credit: TORNILLO (7501) 900.00 and PIJA (7502) 100.00 plus IVA,
// at the counter 1,044.00 and 116.00, and notes on "NOTA DE CREDITO CFDI" relating them.
class CreditNotesOfGoods : public CfdiSaleDocuments {
protected:
    void SetUp() override
    {
        CfdiSaleDocuments::SetUp();
        for (const auto& [key, cb, name, price] :
             {std::tuple{"TOR", "7501", "TORNILLO", 900.0}, std::tuple{"PIJ", "7502", "PIJA", 100.0}})
            execCommitted(path,
                          "INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD, P_V_MOST, P_V_CRED, "
                          "P_V_ESP, IVA, PORC_IVA, IEPS, PORC_IEPS, STATUS) VALUES (1, :K, :CB, :N, 1, 1, :P, :P, "
                          ":P, '1', 16, '0', 0, 1)",
                          {{"K", key}, {"CB", cb}, {"N", name}, {"P", price * 1.16}});
        execCommitted(path, "INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION, VALOR, ID_MON_SAT) VALUES (1, "
                            "'DOLAR AMERICANO', 1, 'USD')");
    }
    static QString uuidOf(int folio) { return QString("UUID-FACTURA-A-%1").arg(folio); }
    // Invoice A-folio of 1,160.00: 1 x TORNILLO and 1 x PIJA, its CFDI stamped.
    void invoice(int folio)
    {
        const QVariantMap f{{"F", folio}};
        execCommitted(path,
                      "INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, SUBTOTAL, IVA, TOTAL, FECHA, CLIENTE, STATUS, "
                      "FAC_ALM, ORIGEN, FOLIO_SAL, ID_MONEDA) VALUES (1, 1, 'A', :F, 1000, 160, 1160, "
                      "'2024-05-04 12:30:00', 2, 0, 'ALM1', 'N', 0, 0)",
                      f);
        for (const auto& [ctrl, key, cb, name, price] :
             {std::tuple{1, "TOR", "7501", "TORNILLO", 900.0}, std::tuple{2, "PIJ", "7502", "PIJA", 100.0}})
            execCommitted(path,
                          "INSERT INTO FAC_DET (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, PRODUCTO, CB, NOMBRE, CANTIDAD, "
                          "PRECIO, IVA, PORC_IVA, TOTALMIVA, PU_SD, FAC_ALM, CVE_UNIDAD, FACTOR_CONV, B_IVA, B_IEPS) "
                          "VALUES (1, 1, 'A', :F, :C, :K, :CB, :N, 1, :P, :I, 16, :T, :P, 'ALM1', 1, 1, '1', '0')",
                          {{"F", folio},
                           {"C", ctrl},
                           {"K", key},
                           {"CB", cb},
                           {"N", name},
                           {"P", price},
                           {"I", price * 0.16},
                           {"T", price * 1.16}});
        execCommitted(path,
                      "INSERT INTO CARTERA (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, CLIENTE, IMPORTE, PAGADO, TIPO_PAGO) "
                      "VALUES (1, 1, 'A', :F, 'ALM1', 2, 1160, 0, 1)",
                      f);
        execCommitted(path,
                      "INSERT INTO FAC_ELEC_DATOS (ID_TRAN, TIPO_CFDI, SERIE_CFDI, FOLIO_CFDI, STATUS, "
                      "SERIE_FOLIO_REMISION, FOLIO_REMISION, UUID, TOTAL) VALUES (:F, 1, 'A', :F, 0, 'A', :F, :U, "
                      "1160)",
                      {{"F", folio}, {"U", uuidOf(folio)}});
    }
    // A new note on its own screen relating invoice A-folio's CFDI, starting with its lines.
    std::unique_ptr<TFNOTA_CREDITO_CFDI> noteOf(int folio)
    {
        auto screen = std::make_unique<TFNOTA_CREDITO_CFDI>();
        screen->show();
        screen->CBCLI->setCurrentIndex(screen->CBCLI->findText("COMERCIALIZADORA", Qt::MatchStartsWith));
        screen->CBCLIExit();
        screen->BBGENERAR->click();
        execCommitted(path, "INSERT INTO FAC_ELEC_CFDI_REL (FOL_SAL, UUID_REL) VALUES (:F, :U)",
                      {{"F", screen->get_folio_salida()}, {"U", uuidOf(folio)}});
        screen->REFRESH_SALDO();
        return screen;
    }
    // The note's lines: the copied ones of the products kept, then the barcodes typed in.
    void lines(TFNOTA_CREDITO_CFDI& screen, const QStringList& kept, const QStringList& typed = {})
    {
        EditGridModel& grid = *screen.detailLines();
        QStringList gone;
        for (int row = 0; row < grid.recordCount(); ++row)
            if (const QString product = grid.valueAt(row, "PRODUCTO").toString().trimmed(); !kept.contains(product))
                gone << product;
        screen.PCDETALLEVENTA->setCurrentWidget(screen.DBGDET);
        for (const QString& product : gone) {
            grid.locate("PRODUCTO", product);
            screen.DEL_ITEM();
        }
        for (const QString& barcode : typed) {
            QTest::keyClicks(screen.ED_COD_BAR, barcode);
            QTest::keyClick(screen.ED_COD_BAR, Qt::Key_Return);
        }
        screen.REFRESH_SALDO();
    }
    // F12; empty when the note is stored, else what was said.
    std::string save(TFNOTA_CREDITO_CFDI& screen)
    {
        messages.clear();
        QTest::keyClick(screen.ED_COD_BAR, Qt::Key_F12);
        return notesOf(screen) == 1 ? std::string() : messages.join("|").toStdString();
    }
    int notesOf(TFNOTA_CREDITO_CFDI& screen)
    {
        return readCommitted(path, "SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=3 AND FOLIO_SAL=:F",
                             {{"F", screen.get_folio_salida()}})
            .toInt();
    }
    int notesCounter()
    {
        TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        return TUTILS_DB::GET_FOLIO("Z", 0, conn);
    }
    double owes(int folio)
    {
        return readCommitted(path, "SELECT IMPORTE-PAGADO FROM CARTERA WHERE TIPO_DOC=1 AND SERIE='A' AND FOLIO=:F",
                             {{"F", folio}})
            .toDouble();
    }
    // What the notes in force credited the invoice, and the totals of the notes in force relating it.
    std::pair<double, double> credited(int folio)
    {
        return {readCommitted(path,
                              "SELECT COALESCE(SUM(IMPORTE),0) FROM PAGOS WHERE TIPO_DOC=1 AND SERIE='A' AND "
                              "FOLIO=:F AND TIPO_PAGO=3 AND TIPO_MOV=2",
                              {{"F", folio}})
                    .toDouble(),
                readCommitted(path,
                              "SELECT COALESCE(SUM(N.TOTAL),0) FROM VENTA N WHERE N.TIPO_DOC=3 AND N.STATUS=0 AND "
                              "EXISTS (SELECT 1 FROM FAC_ELEC_CFDI_REL R WHERE R.TIPO_DOC=3 AND R.SERIE=N.SERIE AND "
                              "R.FOLIO=N.FOLIO AND R.UUID_REL=:U)",
                              {{"U", uuidOf(folio)}})
                    .toDouble()};
    }
    void cancelNote(TFNOTA_CREDITO_CFDI& screen)
    {
        const QVariantMap folSal{{"F", screen.get_folio_salida()}};
        const QString ofNote = "SELECT %1 FROM VENTA WHERE TIPO_DOC=3 AND FOLIO_SAL=:F";
        TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        TVENTAD::cancelar_documento(3, readCommitted(path, ofNote.arg("FOLIO"), folSal).toInt(),
                                    readCommitted(path, ofNote.arg("SERIE"), folSal).toString(), 1, "ALM1", conn);
        TCON_DB::COMMIT(&conn, false);
    }
    static std::string pastLeft(const QString& note, int folio, const QString& left, const QString& credited)
    {
        return CreditNoteRoom::kPastLeft.arg(note, "LA FACTURA A-" + QString::number(folio), left, "1,160.00", credited)
            .toStdString();
    }
};

}  // namespace

// Invoice A-30 (1,160.00) in CFDI 4.0 and A-31 in 3.3, each credited through the screen: a note in
// part (the PIJA, 116.00) and, the panel showing 1,044.00 still to credit, one of typed lines past
// it (1,160.00) refused at F12 before its folio, saying what is left; the same note for the rest
// (1,044.00) stored; then a typed line (116.00) on the invoice credited whole, refused; the first
// note cancelled, the same typed line stored. Each stored note credits exactly its total and the
// notes in force never credit more than the invoice.
TEST_F(CreditNotesOfGoods, ANoteIsRefusedPastWhatItsInvoiceTakesAndCreditsExactlyItsTotal)
{
    for (const auto& [version, folio] : {std::pair{"4.0", 30}, std::pair{"3.3", 31}}) {
        SCOPED_TRACE(version);
        dmod->PARAMS.insert("VERSION", version);
        invoice(folio);
        const auto part = noteOf(folio);
        EXPECT_EQ(part->LPORACREDITAR->text(), "1,160.00");
        lines(*part, {"PIJ"});
        EXPECT_EQ(part->LTOT->text(), "116.00") << messages.join("|").toStdString();
        ASSERT_EQ(save(*part), "");
        EXPECT_DOUBLE_EQ(owes(folio), 1044);

        const auto rest = noteOf(folio);
        EXPECT_EQ(rest->LPORACREDITAR->text(), "1,044.00");
        lines(*rest, {}, {"7501", "7502"});
        EXPECT_DOUBLE_EQ(rest->totals.total, 1160);
        const int counter = notesCounter();
        EXPECT_EQ(save(*rest), pastLeft("1,160.00", folio, "1,044.00", "116.00"));
        EXPECT_EQ(notesCounter(), counter) << "no folio taken";
        EXPECT_DOUBLE_EQ(owes(folio), 1044);
        lines(*rest, {"TOR"});
        EXPECT_DOUBLE_EQ(rest->totals.total, 1044);
        ASSERT_EQ(save(*rest), "");
        EXPECT_DOUBLE_EQ(owes(folio), 0);

        const auto typed = noteOf(folio);
        EXPECT_EQ(typed->LPORACREDITAR->text(), "0.00");
        lines(*typed, {}, {"7502"});
        EXPECT_EQ(save(*typed), pastLeft("116.00", folio, "0.00", "1,160.00"));
        EXPECT_DOUBLE_EQ(owes(folio), 0);
        cancelNote(*part);
        EXPECT_DOUBLE_EQ(owes(folio), 116);
        typed->REFRESH_SALDO();
        EXPECT_EQ(typed->LPORACREDITAR->text(), "116.00");
        ASSERT_EQ(save(*typed), "");
        EXPECT_DOUBLE_EQ(owes(folio), 0);

        const auto [inForce, stored] = credited(folio);
        EXPECT_DOUBLE_EQ(inForce, 1160);
        EXPECT_DOUBLE_EQ(stored, 1160);
    }
}

// Invoice A-104 of 5 x PIJA at 116.00 (580.00) of customer 2 on credit, CFDI 4.0 and 3.3: a note of
// one PIJA at 10 % "% DESC" (104.40), then the note for the rest: its grid shows 4 x 116.00 = 464.00,
// its total says the same, it stores that price, and F12 says that the 11.60 the discount left of the
// invoice's line go on no copied line and stay with the invoice, which still owes them: a typed line,
// the office's note or a payment credit them. The office's note takes them on A-104, a payment on
//
TEST_F(CreditNotesOfGoods, TheNoteForTheRestShowsAndStoresThePriceSoldAndSaysWhatADiscountLeft)
{
    execCommitted(path, "INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES ('EDIT_PORC_DESC_ALL', "
                        "'TFNOTA_CREDITO_CFDI', 'S')");
    const auto connect = [this] { return std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE); };
    const ManualDocuments office(connect, 1);
    PaymentReception reception(connect, {1, "ALM1", "CAJERO", "S", {{"CN", "CAJA1"}, {"TRECPAG", "N"}}}, {});
    const auto pay = [&](int folio, double amount) {
        TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        const TListMapString listed = reception.documents(conn, 2, "N");
        TCON_DB::COMMIT(&conn, true);
        const auto row = std::find_if(listed.cbegin(), listed.cend(),
                                      [&](const TMapString& r) { return r.value("FOLIO").toInt() == folio; });
        ASSERT_NE(row, listed.cend()) << "listed to pay";
        PaymentReception::Payment p;
        p.document = *row;
        p.date = QDate(2024, 5, 6);
        p.amount = PaymentReception::readAmount(QString::number(amount, 'f', 2), row->value("DIF").toDouble());
        reception.save(p, {});
    };
    for (const auto& [version, folio] : {std::pair{"4.0", 104}, std::pair{"3.3", 105}}) {
        SCOPED_TRACE(version);
        dmod->PARAMS.insert("VERSION", version);
        invoice(folio);
        const QVariantMap f{{"F", folio}};
        execCommitted(path, "DELETE FROM FAC_DET WHERE TIPO_DOC=1 AND FOLIO=:F AND PRODUCTO='TOR'", f);
        execCommitted(path, "UPDATE FAC_DET SET CANTIDAD=5 WHERE TIPO_DOC=1 AND FOLIO=:F", f);
        execCommitted(path, "UPDATE VENTA SET SUBTOTAL=500,IVA=80,TOTAL=580 WHERE TIPO_DOC=1 AND FOLIO=:F", f);
        execCommitted(path, "UPDATE CARTERA SET IMPORTE=580,ORIGEN='N' WHERE TIPO_DOC=1 AND FOLIO=:F", f);

        const auto discounted = noteOf(folio);
        EditGridModel& first = *discounted->detailLines();
        ASSERT_EQ(first.recordCount(), 1) << messages.join("|").toStdString();
        const auto columnOf = [&](const QString& field) {
            const QList<EditGridColumn>& columns = first.columns();
            return int(std::find_if(columns.cbegin(), columns.cend(),
                                    [&](const EditGridColumn& c) { return c.field == field; })
                       - columns.cbegin());
        };
        const int percentColumn = columnOf("PORC_DESC_UNI");
        ASSERT_TRUE(first.setData(first.index(0, columnOf("KGS")), 1, Qt::EditRole));
        ASSERT_TRUE(first.setData(first.index(0, percentColumn), 10, Qt::EditRole));
        QCoreApplication::processEvents();
        discounted->REFRESH_SALDO();
        EXPECT_EQ(discounted->LTOT->text(), "104.40") << messages.join("|").toStdString();
        ASSERT_EQ(save(*discounted), "");

        const auto rest = noteOf(folio);
        EditGridModel& lines = *rest->detailLines();
        ASSERT_EQ(lines.recordCount(), 1) << messages.join("|").toStdString();
        EXPECT_DOUBLE_EQ(lines.value("KGS").toDouble(), 4);
        EXPECT_DOUBLE_EQ(lines.value("PRECIOV").toDouble(), 116);
        EXPECT_DOUBLE_EQ(lines.value("TOTAL").toDouble(), 464);
        EXPECT_EQ(rest->LTOT->text(), "464.00");
        ASSERT_EQ(save(*rest), "");
        EXPECT_TRUE(messages.join("|").contains("LOS 11.60 QUE UNA NOTA CON OTRO PRECIO O DESCUENTO DEJO"))
            << messages.join("|").toStdString();
        const QString stored = "SELECT %1 FROM VENTA V JOIN FAC_DET D ON D.CIA=V.CIA AND D.TIPO_DOC=V.TIPO_DOC AND "
                               "D.SERIE=V.SERIE AND D.FOLIO=V.FOLIO WHERE V.TIPO_DOC=3 AND V.FOLIO_SAL=:F";
        const QVariantMap folSal{{"F", rest->get_folio_salida()}};
        EXPECT_NEAR(readCommitted(path, stored.arg("V.TOTAL"), folSal).toDouble(), 464, 1e-9);
        EXPECT_NEAR(readCommitted(path, stored.arg("D.TOTALMIVA"), folSal).toDouble(), 116, 1e-9);
        EXPECT_NEAR(owes(folio), 11.60, 1e-9);
        EXPECT_TRUE(messages.join("|").contains(
            ": QUEDAN EN LA FACTURA Y SE ACREDITAN CON UNA PARTIDA TECLEADA EN OTRA NOTA DE CREDITO, CON UNA NOTA DE "
            "CREDITO EN \"DOCUMENTO\" (C. X COBRAR) O CON UN PAGO EN \"RECEPCION PAGO\" (C. X COBRAR)"))
            << messages.join("|").toStdString();
        if (folio == 104)
            office.applyCreditNote({1, 1, "A", folio, "ALM1"}, 11.60, 2, "CAJA1");
        else
            pay(folio, 11.60);
        EXPECT_NEAR(owes(folio), 0, 1e-9);
    }
}

// Invoice A-40 cancelled in the books ("CANCELAR FACTURA": its sale and receivable cancelled,
// its CFDI still in force) and A-41 whose CFDI is cancelled take no note: each is refused at F12
// before its folio, naming the invoice and why, with nothing stored or credited. Peso invoice A-42
// takes no note in dollars; in pesos it does.
TEST_F(CreditNotesOfGoods, ANoteOfACancelledInvoiceOrInAnotherCurrencyIsRefusedBeforeItsFolio)
{
    for (int folio : {40, 41, 42})
        invoice(folio);
    execCommitted(path, "UPDATE VENTA SET STATUS=5 WHERE TIPO_DOC=1 AND FOLIO=40");
    execCommitted(path, "UPDATE CARTERA SET STATUS=5,IMPORTE=0,PAGADO=0 WHERE TIPO_DOC=1 AND FOLIO=40");
    execCommitted(path, "UPDATE FAC_ELEC_DATOS SET STATUS=5 WHERE FOLIO_CFDI=41");
    const int counter = notesCounter();
    const struct {
        int folio;
        int currency;
        QString refusal;
    } cases[] = {
        {40, 0, CreditNoteRoom::kCancelled.arg("LA FACTURA A-40")},
        {41, 0, CreditNoteRoom::kCfdiCancelled.arg("LA FACTURA A-41")},
        {42, 1, CreditNoteRoom::kOtherCurrency.arg("DOLAR AMERICANO", "LA FACTURA A-42", "PESO MEXICANO")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folio);
        const auto note = noteOf(c.folio);
        ASSERT_EQ(note->detailLines()->recordCount(), 2) << messages.join("|").toStdString();
        note->CB_MONEDA->setCurrentIndex(
            note->CB_MONEDA->findText(c.currency == 1 ? "DOLAR AMERICANO" : "PESO MEXICANO"));
        EXPECT_EQ(save(*note), c.refusal.toStdString());
        EXPECT_EQ(notesCounter(), counter) << "no folio taken";
        EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM PAGOS WHERE TIPO_PAGO=3").toInt(), 0);
        EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=3").toInt(), 0);
    }
    const auto inPesos = noteOf(42);
    ASSERT_EQ(save(*inPesos), "");
    EXPECT_DOUBLE_EQ(owes(42), 0);
}

// A note credits the invoice it relates first and carries only lines of it. Its lines copied from
// A-50, "DOC. REL." changed to A-51: F12 refuses it before its folio, naming the row and both
// invoices, with nothing stored. A note relating A-52 and then A-53 with A-52's lines credits A-52;
// one whose first relation became A-55 while it carries A-54's lines is refused the same way. One
// of A-56's lines changed to A-57, which an office note left 60.00 to take, is refused the same way
// too: the row is what to mend, before what A-57 still takes.
TEST_F(CreditNotesOfGoods, ANoteCarriesOnlyLinesOfTheInvoiceItCredits)
{
    for (int folio : {50, 51, 52, 53, 54, 55, 56, 57})
        invoice(folio);
    const int counter = notesCounter();
    const auto relateInstead = [&](TFNOTA_CREDITO_CFDI& note, int folio) {
        execCommitted(path, "UPDATE FAC_ELEC_CFDI_REL SET UUID_REL=:U WHERE FOL_SAL=:F",
                      {{"F", note.get_folio_salida()}, {"U", uuidOf(folio)}});
    };
    const auto relateToo = [&](TFNOTA_CREDITO_CFDI& note, int folio) {
        execCommitted(path, "INSERT INTO FAC_ELEC_CFDI_REL (FOL_SAL, UUID_REL) VALUES (:F, :U)",
                      {{"F", note.get_folio_salida()}, {"U", uuidOf(folio)}});
    };
    // The row of the note's grid showing the product, as F12 names it.
    const auto rowOf = [](TFNOTA_CREDITO_CFDI& note, const QString& product) {
        EditGridModel& grid = *note.detailLines();
        for (int row = 0; row < grid.recordCount(); ++row)
            if (grid.valueAt(row, "PRODUCTO").toString().trimmed() == product)
                return QString::number(row + 1);
        return QString("?");
    };
    const auto refusal = [&](TFNOTA_CREDITO_CFDI& note, int copied, int credited) {
        return creditnote::kLineOfAnotherDocument
            .arg(rowOf(note, "TOR"), "TORNILLO", "LA FACTURA A-" + QString::number(copied),
                 "LA FACTURA A-" + QString::number(credited))
            .toStdString();
    };

    const auto swapped = noteOf(50);
    ASSERT_EQ(swapped->detailLines()->recordCount(), 2) << messages.join("|").toStdString();
    relateInstead(*swapped, 51);
    swapped->REFRESH_SALDO();
    EXPECT_EQ(save(*swapped), refusal(*swapped, 50, 51));

    const auto second = noteOf(54);
    relateInstead(*second, 55);
    relateToo(*second, 54);
    second->REFRESH_SALDO();
    EXPECT_EQ(save(*second), refusal(*second, 54, 55));

    EXPECT_EQ(notesCounter(), counter) << "no folio taken";
    EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=3").toInt(), 0);
    EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM PAGOS WHERE TIPO_PAGO=3").toInt(), 0);

    const auto first = noteOf(52);
    relateToo(*first, 53);
    first->REFRESH_SALDO();
    ASSERT_EQ(save(*first), "");
    EXPECT_DOUBLE_EQ(owes(52), 0);
    EXPECT_DOUBLE_EQ(owes(53), 1160);
    EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM FAC_DET WHERE TIPO_DOC=3 AND DOC_FOLIO=52").toInt(), 2);

    const ManualDocuments office(
        [this] { return std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE); }, 1);
    office.applyCreditNote({1, 1, "A", 57, "ALM1"}, 1100, 2, "CAJA1");
    const auto past = noteOf(56);
    relateInstead(*past, 57);
    past->REFRESH_SALDO();
    const int before = notesCounter();
    EXPECT_EQ(save(*past), refusal(*past, 56, 57));
    EXPECT_EQ(notesCounter(), before) << "no folio taken";
    EXPECT_EQ(notesOf(*past), 0);
    EXPECT_DOUBLE_EQ(owes(57), 60);
}

// A note of customer 2 credits only customer 2's invoices: "DOC. REL." offers only them, and a
// relation to A-61 of customer 3 is refused at F12 before its folio, naming the invoice and both
// customers, with nothing stored or credited.
TEST_F(CreditNotesOfGoods, ANoteCreditsOnlyItsCustomersInvoices)
{
    invoice(60);
    invoice(61);
    execCommitted(path, "UPDATE VENTA SET CLIENTE=3 WHERE TIPO_DOC=1 AND FOLIO=61");
    execCommitted(path, "UPDATE CARTERA SET CLIENTE=3 WHERE TIPO_DOC=1 AND FOLIO=61");
    const int counter = notesCounter();
    const auto note = noteOf(61);
    EXPECT_EQ(save(*note), CreditNoteRoom::kOtherCustomer
                               .arg("2 (COMERCIALIZADORA DEL NORTE SA DE CV)", "LA FACTURA A-61",
                                    "3 (JUAN PEREZ LOPEZ)")
                               .toStdString());
    EXPECT_EQ(notesCounter(), counter) << "no folio taken";
    EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=3").toInt(), 0);
    EXPECT_DOUBLE_EQ(owes(61), 1160);

    QString shown;
    QStringList listed;
    bool fixed = true;
    onNextModal<TFREL_CFDI>([&](TFREL_CFDI* editor) {
        onNextModal<TFAC_ELEC_FIND>([&](TFAC_ELEC_FIND* picker) {
            shown = picker->CBCLI->currentText();
            fixed = picker->CBCLI->isEnabled();
            picker->DTP1->setDate(QDate(2024, 5, 4));
            picker->DTP2->setDate(QDate(2024, 5, 4));
            picker->BBFIND_CLI->click();
            const QAbstractItemModel& rows = *picker->DBGrid5->model();
            for (int row = 0; row < rows.rowCount(); ++row)
                listed << rows.index(row, 1).data().toString();
        });
        editor->BitBtn1->click();
    });
    note->LFACORIGINAL->click();
    EXPECT_EQ(shown, "COMERCIALIZADORA DEL NORTE SA DE CV");
    EXPECT_FALSE(fixed) << "no other customer can be chosen";
    EXPECT_EQ(listed, QStringList{"60"}) << messages.join("|").toStdString();
}

// A note whose relation is taken away, changed to another invoice and back, or whose customer is
// switched after its lines were copied: each F12 before the mend is refused before its folio with
// nothing stored; once mended the same note is stored crediting the invoice its lines come from. An
// invoice whose CFDI's cancellation is only requested takes the note.
TEST_F(CreditNotesOfGoods, ANoteRefusedForItsRelationOrCustomerIsStoredOnceMended)
{
    for (int folio : {70, 71, 72, 73})
        invoice(folio);
    execCommitted(path, "UPDATE FAC_ELEC_DATOS SET STATUS=1 WHERE FOLIO_CFDI=73");
    const int counter = notesCounter();
    const auto relateOnly = [&](TFNOTA_CREDITO_CFDI& note, std::optional<int> folio) {
        const QVariantMap f{{"F", note.get_folio_salida()}};
        execCommitted(path, "DELETE FROM FAC_ELEC_CFDI_REL WHERE FOL_SAL=:F", f);
        if (folio)
            execCommitted(path, "INSERT INTO FAC_ELEC_CFDI_REL (FOL_SAL, UUID_REL) VALUES (:F, :U)",
                          {{"F", note.get_folio_salida()}, {"U", uuidOf(*folio)}});
        note.REFRESH_SALDO();
    };
    const auto nothingStored = [&] {
        EXPECT_EQ(notesCounter(), counter) << "no folio taken";
        EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=3").toInt(), 0);
        EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM PAGOS WHERE TIPO_PAGO=3").toInt(), 0);
    };

    const auto moved = noteOf(70);
    ASSERT_EQ(moved->detailLines()->recordCount(), 2) << messages.join("|").toStdString();
    relateOnly(*moved, std::nullopt);
    EXPECT_EQ(moved->LPORACREDITAR->text(), "0.00");
    const std::string unrelated = save(*moved);
    EXPECT_TRUE(QString::fromStdString(unrelated).contains(
        "ES UNA PARTIDA DE LA FACTURA A-70 Y LA NOTA DE CREDITO NO RELACIONA NINGUN CFDI"))
        << unrelated;
    relateOnly(*moved, 71);
    EXPECT_TRUE(QString::fromStdString(save(*moved)).contains("ES UNA PARTIDA DE LA FACTURA A-70 Y LA NOTA DE "
                                                              "CREDITO ACREDITA LA FACTURA A-71"))
        << messages.join("|").toStdString();
    nothingStored();
    relateOnly(*moved, 70);
    EXPECT_EQ(moved->detailLines()->recordCount(), 2);
    EXPECT_EQ(moved->LPORACREDITAR->text(), "1,160.00");
    ASSERT_EQ(save(*moved), "");
    EXPECT_DOUBLE_EQ(owes(70), 0);
    EXPECT_DOUBLE_EQ(owes(71), 1160);
    EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM FAC_DET WHERE TIPO_DOC=3 AND DOC_FOLIO=70").toInt(), 2);
    EXPECT_EQ(notesCounter(), counter + 1);

    const auto switched = noteOf(72);
    ASSERT_EQ(switched->detailLines()->recordCount(), 2) << messages.join("|").toStdString();
    switched->CBCLI->setCurrentIndex(switched->CBCLI->findText("JUAN PEREZ", Qt::MatchStartsWith));
    switched->CBCLIExit();
    EXPECT_EQ(save(*switched), CreditNoteRoom::kOtherCustomer
                                   .arg("3 (JUAN PEREZ LOPEZ)", "LA FACTURA A-72",
                                        "2 (COMERCIALIZADORA DEL NORTE SA DE CV)")
                                   .toStdString());
    EXPECT_EQ(notesCounter(), counter + 1) << "no folio taken";
    EXPECT_DOUBLE_EQ(owes(72), 1160);
    switched->CBCLI->setCurrentIndex(switched->CBCLI->findText("COMERCIALIZADORA", Qt::MatchStartsWith));
    switched->CBCLIExit();
    ASSERT_EQ(save(*switched), "");
    EXPECT_DOUBLE_EQ(owes(72), 0);

    const auto requested = noteOf(73);
    EXPECT_EQ(requested->LPORACREDITAR->text(), "1,160.00");
    ASSERT_EQ(requested->detailLines()->recordCount(), 2) << messages.join("|").toStdString();
    ASSERT_EQ(save(*requested), "");
    EXPECT_DOUBLE_EQ(owes(73), 0);
    EXPECT_EQ(notesCounter(), counter + 3);
}

// The account state of the customer chosen on the process page, once the process starts.
TEST_F(CfdiSaleDocuments, PaymentReceptionShowsTheCustomersAccount)
{
    execCommitted(path, "INSERT INTO CARTERA (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, CLIENTE, IMPORTE, PAGADO, "
                        "TIPO_PAGO) VALUES (1, 1, 'A', 30, 'ALM1', 2, 1160, 300, 1)");
    TFRECEP_PAGO_CFDI screen;
    screen.show();
    EXPECT_EQ(screen.CB_CLI2->count(), screen.CBCLI->count());
    EXPECT_EQ(screen.edTipoCambio->text(), "1");
    screen.CB_CLI2->setCurrentIndex(screen.CB_CLI2->findText("COMERCIALIZADORA DEL NORTE SA DE CV"));
    screen.Button1Click();
    EXPECT_EQ(screen.LCARGOS->text(), "$1,160.00") << messages.join("|").toStdString();
    EXPECT_EQ(screen.LABONOS->text(), "$300.00");
    EXPECT_EQ(screen.LSALDO->text(), "$860.00");
    EXPECT_EQ(screen.CBFP_2->currentText(), "EFECTIVO");
}

namespace {

// Writes the route's type-1 Carta Porte row, complete, or fails.
class ScriptedCartaPorte : public RouteCartaPorte {
public:
    explicit ScriptedCartaPorte(bool fails) : fails_(fails) {}
    void FILL_AND_SAVE_FROM_RUTA(int, int folSal, qint16 type, TCON_DB& conn) override
    {
        if (fails_)
            throw AppError("SIN VEHICULO");
        execSql(conn,
                "INSERT INTO FAC_ELEC_CARTAPORTE (TRX_CP, FOLIO_SALIDA, TYPE_COMPLEMENTO, XML) VALUES (77, :F, :T, :X)",
                {{"F", folSal}, {"T", type}, {"X", storedCartaPorte()}});
    }

private:
    bool fails_;
};

}  // namespace

// A transfer takes a ticket's lines whatever the series box shows, and a route's Carta Porte,
// committed only when the whole fill worked.
TEST_F(CfdiSaleDocuments, ATransferTakesTicketLinesAndARoutesCartaPorte)
{
    execCommitted(path,
                  "INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, TOTAL, FECHA, CLIENTE, STATUS, FAC_ALM, ORIGEN) "
                  "VALUES (1, 2, '0', 15, 0, '2024-05-04 12:30:00', 1, 0, 'ALM1', 'N')");
    execCommitted(path, "INSERT INTO FAC_DET (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, PRODUCTO, CB, NOMBRE, CANTIDAD, "
                        "PRECIO, IVA, FAC_ALM) VALUES (1, 2, '0', 15, 1, 'CFDIPA', 'CFDIPAGO', 'PAGO', 3, 0, 0, "
                        "'ALM1')");
    TFTRASLADOS screen;
    screen.show();
    EXPECT_EQ(screen.L_TIT_FOLIO->text(), "FOLIO TRASLADO CFDI");
    EXPECT_EQ(screen.EDID_USOCFDI->text(), "P01");  // CFDI 3.3
    EXPECT_FALSE(screen.EDID_USOCFDI->isEnabled());
    EXPECT_EQ(screen.CB_MONEDA->currentText(), "SIN MONEDA");
    EXPECT_EQ(screen.VMOV_ALM, 3);
    screen.BBGENERAR->click();
    screen.RGDOC[1]->setChecked(true);
    screen.EDFOL->setText("15");
    screen.SBADDVENTA->click();
    ASSERT_EQ(screen.detailLines()->recordCount(), 1) << messages.join("|").toStdString();
    EXPECT_DOUBLE_EQ(readCommitted(path, "SELECT KGS FROM SAL_PROD WHERE FOLIO=901").toDouble(), 3);

    TFTRASLADOS::setRoutePicker([](QWidget*) { return 4; });
    TTRASLADOSERVICE::setCartaPorte(std::make_unique<ScriptedCartaPorte>(true));
    messages.clear();
    screen.SpeedButton3->click();
    EXPECT_EQ(messages, QStringList{"Error AL GENERAR INFORMACION APARTIR DE RUTA:SIN VEHICULO"});
    EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM FAC_ELEC_CARTAPORTE").toInt(), 0);

    TTRASLADOSERVICE::setCartaPorte(std::make_unique<ScriptedCartaPorte>(false));
    messages.clear();
    screen.SpeedButton3->click();
    EXPECT_EQ(messages, QStringList{"DATOS GENERADOS ..."});
    EXPECT_EQ(readCommitted(path, "SELECT TYPE_COMPLEMENTO FROM FAC_ELEC_CARTAPORTE WHERE FOLIO_SALIDA=901").toInt(),
              1);
    EXPECT_TRUE(cfdichecker::passes(
        readCommitted(path, "SELECT XML FROM FAC_ELEC_CARTAPORTE WHERE FOLIO_SALIDA=901").toString().toUtf8()));
}

// The transfer and the payment document carry currency 99, locked: a company without it sees no
// currency chosen, and the save is refused instead of storing the national one.
TEST_F(CfdiSaleDocuments, WithoutCurrency99TransfersAndPaymentDocumentsAreRefused)
{
    execCommitted(path, "DELETE FROM MONEDA WHERE ID_MONEDA=99");
    execCommitted(path, "INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION, VALOR, ID_MON_SAT, DATO_SAT) "
                        "VALUES (1, 'PESOS', 1, 'MXN', '2')");
    const auto refused = [this](TFVENTASGRAL& screen) {
        screen.setAttribute(Qt::WA_DeleteOnClose, false);
        screen.show();
        EXPECT_EQ(screen.CB_MONEDA->currentIndex(), -1) << screen.className().toStdString();
        EXPECT_FALSE(screen.CB_MONEDA->isEnabled());
        screen.BBGENERAR->click();
        if (screen.detailLines()->recordCount() == 0) {
            QTest::keyClicks(screen.ED_COD_BAR, "CFDIPAGO");
            QTest::keyClick(screen.ED_COD_BAR, Qt::Key_Return);
        }
        ASSERT_EQ(screen.detailLines()->recordCount(), 1) << messages.join("|").toStdString();
        if (qobject_cast<TFPAGOS_CFDI_2*>(&screen)) {
            // a whole payment of 580.00 of A-30, so that the currency is all that is missing
            execCommitted(path,
                          "INSERT INTO FAC_ELEC_PAGO (FOL_SAL, CTRL, FECHA_PAGO, FORMADEPAGO, MONEDAP, MONTO) "
                          "VALUES (:FS, 1, '2024-05-10 09:15:00', '03', 'MXN', 580)",
                          {{"FS", screen.get_folio_salida()}});
            execCommitted(path,
                          "INSERT INTO FAC_ELEC_PAGO_DET (FOL_SAL, CTRL, CTRL_DET, SERIE, FOLIO, TD, MONEDADR, "
                          "METODODEPAGODR, NUMPARCIALIDAD, IMPSALDOANT, IMPPAGADO, IMPSALDOINS) "
                          "VALUES (:FS, 1, 1, 'A', '30', 1, 'MXN', 'PPD', 1, 1160, 580, 580)",
                          {{"FS", screen.get_folio_salida()}});
        }
        messages.clear();
        QTest::keyClick(screen.ED_COD_BAR, Qt::Key_F12);
        EXPECT_TRUE(messages.join("|").contains("No existe MONEDA seleccionado")) << messages.join("|").toStdString();
        EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC IN (6, 10)").toInt(), 0);
    };
    {
        TFTRASLADOS transfer;
        refused(transfer);
    }
    {
        TFPAGOS_CFDI_2 payment;
        refused(payment);
    }
}

namespace {

// Notes of invoice A-folio typed on the grid, whose "% DESC" and "DESC" columns are shown and
// editable with the quantity.
class CreditNotesTypedOnTheGrid : public CreditNotesOfGoods {
protected:
    void SetUp() override
    {
        CreditNotesOfGoods::SetUp();
        for (const char* key : {"EDIT_CANTIDAD_ALL", "EDIT_PORC_DESC_ALL", "EDIT_IMP_DESC_ALL", "SHOW_PORC_DESC_ALL",
                                "SHOW_IMP_DESC_ALL"})
            execCommitted(path,
                          "INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES (:K, 'TFNOTA_CREDITO_CFDI', 'S')",
                          {{"K", key}});
    }
    // The grid's cell of the product's line under the column of the field, made current.
    static QModelIndex cellOf(TFNOTA_CREDITO_CFDI& screen, const QString& product, const QString& field)
    {
        EditGridModel& grid = *screen.detailLines();
        if (!grid.locate("PRODUCTO", product))
            return {};
        for (int c = 0; c < grid.columns().size(); ++c)
            if (grid.columns().at(c).field == field) {
                const QModelIndex cell = grid.index(grid.currentRow(), c);
                screen.DBGDET->setCurrentIndex(cell);
                return cell;
            }
        return {};
    }
    // The text typed into the cell's editor, which is left open.
    static void typeInCell(TFNOTA_CREDITO_CFDI& screen, const QModelIndex& cell, const QString& text)
    {
        screen.DBGDET->edit(cell);
        QWidget* editor = screen.DBGDET->indexWidget(cell);
        ASSERT_TRUE(editor);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
    }
    // A figure of the product's line of the note the screen stored.
    double stored(TFNOTA_CREDITO_CFDI& screen, const QString& product, const QString& column)
    {
        return readCommitted(path,
                             "SELECT D." + column
                                 + " FROM VENTA V JOIN FAC_DET D ON D.CIA=V.CIA AND D.TIPO_DOC="
                                   "V.TIPO_DOC AND D.SERIE=V.SERIE AND D.FOLIO=V.FOLIO WHERE V.TIPO_DOC=3 AND "
                                   "V.FOLIO_SAL=:F AND D.PRODUCTO=:P",
                             {{"F", screen.get_folio_salida()}, {"P", product}})
            .toDouble();
    }
    double noteTotal(TFNOTA_CREDITO_CFDI& screen)
    {
        return readCommitted(path, "SELECT TOTAL FROM VENTA WHERE TIPO_DOC=3 AND FOLIO_SAL=:F",
                             {{"F", screen.get_folio_salida()}})
            .toDouble();
    }
};

}  // namespace

// Invoice A-60 sold 3 TORNILLO at 331.25353 less a unit discount of 88.20353 (243.05 each), as a
// grouped concept of tickets carries it. A quantity typed on its copied line (1, in the cell's
// editor or set on the grid) keeps the invoice line's unit price and discount exactly: the note of
// 243.05 is stored at them, never refused as a price raised by the grid's rounding.
TEST_F(CreditNotesTypedOnTheGrid, AQuantityTypedOnACopiedLineKeepsItsInvoicePriceAndDiscount)
{
    execCommitted(path, "INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, SUBTOTAL, IVA, TOTAL, FECHA, CLIENTE, STATUS, "
                        "FAC_ALM, ORIGEN, FOLIO_SAL, ID_MONEDA) VALUES (1, 1, 'A', 60, 628.577586, 100.572414, 729.15, "
                        "'2024-05-04 12:30:00', 2, 0, 'ALM1', 'N', 0, 0)");
    execCommitted(
        path, "INSERT INTO FAC_DET (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, PRODUCTO, CB, NOMBRE, CANTIDAD, PRECIO, IVA, "
              "PORC_IVA, TOTALMIVA, PU_SD, IMPORTE_DESC_UNI, PORC_DESC_UNI, FAC_ALM, CVE_UNIDAD, FACTOR_CONV, "
              "B_IVA, B_IEPS) VALUES (1, 1, 'A', 60, 1, 'TOR', '7501', 'TORNILLO', 3, 209.525862, 33.524138, 0.16, "
              "243.05, 285.563388, 88.20353, 26.627, 'ALM1', 1, 1, '1', '0')");
    execCommitted(path, "INSERT INTO CARTERA (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, CLIENTE, IMPORTE, PAGADO, "
                        "TIPO_PAGO) VALUES (1, 1, 'A', 60, 'ALM1', 2, 729.15, 0, 1)");
    execCommitted(path,
                  "INSERT INTO FAC_ELEC_DATOS (ID_TRAN, TIPO_CFDI, SERIE_CFDI, FOLIO_CFDI, STATUS, "
                  "SERIE_FOLIO_REMISION, FOLIO_REMISION, UUID, TOTAL) VALUES (60, 1, 'A', 60, 0, 'A', 60, :U, 729.15)",
                  {{"U", uuidOf(60)}});
    for (const bool inEditor : {true, false}) {
        SCOPED_TRACE(inEditor ? "en la celda" : "en la rejilla");
        const auto note = noteOf(60);
        const QModelIndex quantity = cellOf(*note, "TOR", "KGS");
        ASSERT_TRUE(quantity.isValid()) << messages.join("|").toStdString();
        if (inEditor) {
            typeInCell(*note, quantity, "1");
            QTest::keyClick(note->DBGDET->indexWidget(quantity), Qt::Key_Return);
        } else {
            ASSERT_TRUE(note->detailLines()->setData(quantity, 1, Qt::EditRole));
        }
        // The editor hands its value over, and the line is posted, once the events queued meanwhile ran.
        for (int round = 0; round < 3; ++round)
            QCoreApplication::processEvents();
        EditGridModel& grid = *note->detailLines();
        ASSERT_TRUE(grid.locate("PRODUCTO", "TOR"));
        EXPECT_DOUBLE_EQ(grid.value("KGS").toDouble(), 1);
        EXPECT_NEAR(grid.value("IMPORTE_DESC_UNI").toDouble(), 88.20353, 1e-9);
        EXPECT_NEAR(grid.value("PRECIOV").toDouble(), 331.25353, 1e-9);
        EXPECT_EQ(note->LTOT->text(), "243.05");
        ASSERT_EQ(save(*note), "");
        EXPECT_NEAR(noteTotal(*note), 243.05, 1e-9);
        EXPECT_NEAR(stored(*note, "TOR", "CANTIDAD"), 1, 1e-9);
        EXPECT_NEAR(stored(*note, "TOR", "TOTALMIVA"), 243.05, 1e-9);
        EXPECT_NEAR(stored(*note, "TOR", "IMPORTE_DESC_UNI"), 88.20353, 1e-9);
        EXPECT_NEAR(stored(*note, "TOR", "PU_SD"), 285.563388, 1e-9);
    }
    EXPECT_DOUBLE_EQ(owes(60), 729.15 - 2 * 243.05);
}

// The same grouped line (3 TORNILLO at 331.25353 less 88.20353, 243.05 each) on a screen pricing by
// list: turning the note to "CREDITO" and back after its lines were copied keeps the invoice line's
// price and discount: a quantity typed after it gives the note of 243.05, stored at them.
TEST_F(CreditNotesTypedOnTheGrid, TurningTheNoteToCreditKeepsItsCopiedPricesAndDiscounts)
{
    execCommitted(path, "INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, SUBTOTAL, IVA, TOTAL, FECHA, CLIENTE, STATUS, "
                        "FAC_ALM, ORIGEN, FOLIO_SAL, ID_MONEDA) VALUES (1, 1, 'A', 62, 628.577586, 100.572414, 729.15, "
                        "'2024-05-04 12:30:00', 2, 0, 'ALM1', 'N', 0, 0)");
    execCommitted(
        path, "INSERT INTO FAC_DET (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, PRODUCTO, CB, NOMBRE, CANTIDAD, PRECIO, IVA, "
              "PORC_IVA, TOTALMIVA, PU_SD, IMPORTE_DESC_UNI, PORC_DESC_UNI, FAC_ALM, CVE_UNIDAD, FACTOR_CONV, "
              "B_IVA, B_IEPS) VALUES (1, 1, 'A', 62, 1, 'TOR', '7501', 'TORNILLO', 3, 209.525862, 33.524138, 16, "
              "243.05, 285.563388, 88.20353, 26.627, 'ALM1', 1, 1, '1', '0')");
    execCommitted(path, "INSERT INTO CARTERA (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, CLIENTE, IMPORTE, PAGADO, "
                        "TIPO_PAGO) VALUES (1, 1, 'A', 62, 'ALM1', 2, 729.15, 0, 1)");
    execCommitted(path,
                  "INSERT INTO FAC_ELEC_DATOS (ID_TRAN, TIPO_CFDI, SERIE_CFDI, FOLIO_CFDI, STATUS, "
                  "SERIE_FOLIO_REMISION, FOLIO_REMISION, UUID, TOTAL) VALUES (62, 1, 'A', 62, 0, 'A', 62, :U, 729.15)",
                  {{"U", uuidOf(62)}});
    dmod->PARAMS.insert("TIPO_VENTA_PRECIOS", "1");
    const auto note = noteOf(62);
    ASSERT_EQ(note->detailLines()->recordCount(), 1) << messages.join("|").toStdString();
    const bool onCredit = note->RB_CREDITO->isChecked();
    note->RB_CREDITO->setChecked(!onCredit);
    note->RB_CONTADO->setChecked(onCredit);
    QCoreApplication::processEvents();
    const QModelIndex quantity = cellOf(*note, "TOR", "KGS");
    ASSERT_TRUE(quantity.isValid());
    ASSERT_TRUE(note->detailLines()->setData(quantity, 1, Qt::EditRole));
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents();
    note->REFRESH_SALDO();
    EXPECT_NEAR(note->totals.total, 243.05, 1e-9);
    ASSERT_EQ(save(*note), "");
    EXPECT_NEAR(noteTotal(*note), 243.05, 1e-9);
    EXPECT_NEAR(stored(*note, "TOR", "IMPORTE_DESC_UNI"), 88.20353, 1e-9);
    EXPECT_NEAR(stored(*note, "TOR", "TOTALMIVA"), 243.05, 1e-9);
    EXPECT_NEAR(owes(62), 729.15 - 243.05, 1e-9);
}

// Invoice A-63 of 3 TORNILLO (1,044.00 each) and 3 PIJA (116.00 each): on its note 2 is typed on the
// TORNILLO and 25 % on the PIJA, F12 pressed while the percentage is still in its cell. Both are
// taken: the note of 2,349.00 (2,088.00 and 261.00) is stored with them.
TEST_F(CreditNotesTypedOnTheGrid, AQuantityAndADiscountTypedOnTwoRowsAreBothTakenAtF12)
{
    invoice(63);
    execCommitted(path, "UPDATE FAC_DET SET CANTIDAD=3 WHERE TIPO_DOC=1 AND FOLIO=63");
    execCommitted(path, "UPDATE VENTA SET SUBTOTAL=3000,IVA=480,TOTAL=3480 WHERE TIPO_DOC=1 AND FOLIO=63");
    execCommitted(path, "UPDATE CARTERA SET IMPORTE=3480 WHERE TIPO_DOC=1 AND FOLIO=63");
    const auto note = noteOf(63);
    ASSERT_EQ(note->detailLines()->recordCount(), 2) << messages.join("|").toStdString();
    const QModelIndex quantity = cellOf(*note, "TOR", "KGS");
    ASSERT_TRUE(quantity.isValid());
    typeInCell(*note, quantity, "2");
    QTest::keyClick(note->DBGDET->indexWidget(quantity), Qt::Key_Return);
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents();
    const QModelIndex percent = cellOf(*note, "PIJ", "PORC_DESC_UNI");
    ASSERT_TRUE(percent.isValid());
    typeInCell(*note, percent, "25");
    messages.clear();
    QTest::keyClick(note->DBGDET->indexWidget(percent), Qt::Key_F12);
    ASSERT_EQ(notesOf(*note), 1) << messages.join("|").toStdString();
    EXPECT_NEAR(noteTotal(*note), 2349, 1e-9);
    EXPECT_NEAR(stored(*note, "TOR", "CANTIDAD"), 2, 1e-9);
    EXPECT_NEAR(stored(*note, "TOR", "TOTALMIVA"), 1044, 1e-9);
    EXPECT_NEAR(stored(*note, "PIJ", "CANTIDAD"), 3, 1e-9);
    EXPECT_NEAR(stored(*note, "PIJ", "TOTALMIVA"), 87, 1e-9);
    EXPECT_NEAR(owes(63), 3480 - 2349, 1e-9);
}

// A "% DESC" typed on a copied line is taken and figured whether the cashier leaves its cell
// first (Enter) or presses F12 while it is still being typed: of invoice A-61's PIJA (116.00),
// 50 % gives a note of 58.00 and 33.33 % one of 77.34, each stored with that discount.
TEST_F(CreditNotesTypedOnTheGrid, ADiscountTypedOnACopiedLineIsTakenWhenF12ComesBeforeLeavingItsCell)
{
    invoice(61);
    const struct {
        const char* percent;
        bool leavesCell;
        double total, discount;
    } cases[] = {{"50", false, 58.00, 58.00},
                 {"33.33", true, 77.34, 38.66},
                 {"50", true, 58.00, 58.00},
                 {"33.33", false, 77.34, 38.66}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.percent) + (c.leavesCell ? " Enter" : " F12"));
        const auto note = noteOf(61);
        lines(*note, {"PIJ"});
        const QModelIndex percent = cellOf(*note, "PIJ", "PORC_DESC_UNI");
        ASSERT_TRUE(percent.isValid());
        typeInCell(*note, percent, c.percent);
        QWidget* editor = note->DBGDET->indexWidget(percent);
        messages.clear();
        if (c.leavesCell) {
            QTest::keyClick(editor, Qt::Key_Return);
            QCoreApplication::processEvents();
            QTest::keyClick(note->ED_COD_BAR, Qt::Key_F12);
        } else {
            QTest::keyClick(editor, Qt::Key_F12);
        }
        ASSERT_EQ(notesOf(*note), 1) << messages.join("|").toStdString();
        EXPECT_NEAR(noteTotal(*note), c.total, 1e-9);
        EXPECT_NEAR(stored(*note, "PIJ", "TOTALMIVA"), c.total, 1e-9);
        EXPECT_NEAR(stored(*note, "PIJ", "PORC_DESC_UNI"), QString(c.percent).toDouble(), 1e-9);
        EXPECT_NEAR(stored(*note, "PIJ", "IMPORTE_DESC_UNI"), c.discount, 1e-9);
        cancelNote(*note);
    }
}

// Invoice A-62 (1,160.00, customer 2): a note credits its TORNILLO whole at 50 % "% DESC" (522.00),
// another its PIJA (116.00): no line has anything left, 522.00 is. The next note copies nothing and
// says so, with what is left and where it can be credited; its F12 says it again and stores nothing.
// An office note of 521.63 leaves 0.37, shown in cents; one of 0.37 leaves nothing, which the next
// note and its F12 say. A note relating nothing yet says at F12 how it gets its lines.
TEST_F(CreditNotesTypedOnTheGrid, ANoteWithNothingToCopySaysWhatIsLeftOfItsInvoiceAndWhere)
{
    {
        TFNOTA_CREDITO_CFDI bare;
        bare.show();
        bare.BBGENERAR->click();
        EXPECT_EQ(save(bare), "Error: LA NOTA DE CREDITO NO TIENE PARTIDAS: RELACIONE EN \"DOC. REL.\" EL CFDI QUE "
                              "ACREDITA PARA COPIAR SUS PARTIDAS, O AGREGUE UNA PARTIDA TECLEADA");
    }
    invoice(62);
    const auto half = noteOf(62);
    lines(*half, {"TOR"});
    ASSERT_TRUE(half->detailLines()->setData(cellOf(*half, "TOR", "PORC_DESC_UNI"), 50, Qt::EditRole));
    QCoreApplication::processEvents();
    ASSERT_EQ(save(*half), "");
    EXPECT_NEAR(noteTotal(*half), 522, 1e-9);
    const auto pija = noteOf(62);
    ASSERT_EQ(pija->detailLines()->recordCount(), 1) << messages.join("|").toStdString();
    ASSERT_EQ(save(*pija), "");
    EXPECT_DOUBLE_EQ(owes(62), 522);

    const ManualDocuments office(
        [this] { return std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE); }, 1);
    const QString factura = "LA FACTURA A-62";
    const QString everyWay = "CON UNA PARTIDA TECLEADA EN ESTA NOTA, CON UNA NOTA DE CREDITO EN \"DOCUMENTO\" (C. X "
                             "COBRAR) O CON UN PAGO EN \"RECEPCION PAGO\" (C. X COBRAR)";
    const struct {
        double officeNote;
        QString left, says;
    } steps[] = {
        {0, "522.00", RelatedDocumentBalance::kLeftWithoutLines.arg(factura, "522.00", "1,160.00", "638.00", everyWay)},
        {521.63, "0.37",
         RelatedDocumentBalance::kLeftWithoutLines.arg(factura, "0.37", "1,160.00", "1,159.63", everyWay)},
        {0.37, "0.00", RelatedDocumentBalance::kNothingLeft.arg(factura, "1,160.00")},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.left.toStdString());
        if (step.officeNote > 0)
            office.applyCreditNote({1, 1, "A", 62, "ALM1"}, step.officeNote, 2, "CAJA1");
        const int counter = notesCounter();
        messages.clear();
        const auto empty = noteOf(62);
        EXPECT_EQ(empty->detailLines()->recordCount(), 0);
        EXPECT_EQ(messages, QStringList{step.says});
        EXPECT_EQ(empty->LPORACREDITAR->text(), step.left);
        EXPECT_EQ(save(*empty), ("Error: LA NOTA DE CREDITO NO TIENE PARTIDAS: " + step.says).toStdString());
        EXPECT_EQ(notesOf(*empty), 0);
        EXPECT_EQ(notesCounter(), counter) << "no folio taken";
    }
}
