#include "core/base/TCON_DB.h"
#include "core/base/TUTILS_DB.h"
#include "core/rules/TDMod.h"
#include "core/ui/grid/EditGridModel.h"
#include "einvoice_admin/ui/TFADMCOMPLEPAGOS.h"
#include "einvoice_admin/ui/TFANTICIPOS_CFDI.h"
#include "einvoice_admin/ui/TFPAGOS_CFDI_2.h"
#include "sales/SaleHeaderData.h"
#include "support/PrintTo.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include "support/TestUi.h"
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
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
    void TearDown() override { TFADMCOMPLEPAGOS::setPaymentPicker(nullptr); }

    QString path;
    std::unique_ptr<TDMod> dmod;
    QStringList messages;
    CapturedUi captured{messages};
};

}  // namespace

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
