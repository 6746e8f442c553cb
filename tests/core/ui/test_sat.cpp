/*
 * Tests the SAT catalog lookups, the product keys kept by a company and the picker dialog against
 * database files supplied by TestDb. The fixture opens one connection to the catalog file and
 * another to the company file, and gives a TDMod the same two paths. Lookup tests pass a
 * connection explicitly, whereas the picker is constructed with no arguments and its choice is
 * read back from SEL_ID_SAT and SEL_DESC_SAT on the shared TDMod. Messages raised along the way
 * are compared through one captured list.
 */
#include "core/base/TCON_DB.h"
#include "core/data/TCATALOGOS_SAT.h"
#include "core/data/TCFDI3_3_CAT.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFPARAM_SAT.h"
#include "platform/base/AppError.h"
#include "platform/ui/UiMessages.h"
#include "sales/records/TVENTAGRAL.h"
#include "support/PrintTo.h"
#include "support/TestDb.h"
#include "support/TestUi.h"
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class SatTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        companyPath = TestDb::freshCopy("sat_cia");
        satPath = TestDb::satCopy("sat");
        sat = std::make_unique<TCON_DB>(satPath, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        cia = std::make_unique<TCON_DB>(companyPath, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        dmod = std::make_unique<TDMod>(TestDb::runDir() + "/");
        dmod->DBZUVA.databaseName = companyPath;
        dmod->DBZUVA.params = QStringList{TestDb::USER_LINE, TestDb::PASSWORD_LINE};
        // The picker depends on this setting: its constructor throws an AppError naming DB_SAT
        // when the entry is absent.
        dmod->PARAMS["DB_SAT"] = satPath;
    }
    // Executes on the company connection, so it cannot be used to change catalog rows.
    void run(const QString& sql)
    {
        db::Query q;
        cia->SET_PROPERTIES(q);
        q.setSQL(sql);
        q.exec();
    }
    // Reads column 0 from top to bottom, so comparing the result with a list checks row order as
    // well as membership.
    QStringList gridCodes(TFPARAM_SAT& dialog)
    {
        QStringList codes;
        for (int r = 0; r < dialog.DBG->model()->rowCount(); ++r)
            codes << dialog.DBG->model()->index(r, 0).data().toString();
        return codes;
    }
    QString companyPath, satPath;
    std::unique_ptr<TCON_DB> sat, cia;
    std::unique_ptr<TDMod> dmod;
    QStringList messages;
    // Must stay declared after messages, because members are built in declaration order and this
    // one is constructed from that list.
    CapturedUi capture{messages};
};

TEST_F(SatTest, ShippedCatalogsHoldThePublishedCodes)
{
    const struct {
        const char* catalog;
        const char* code;
        const char* description;
    } cases[] = {
        {"c_FormaPago", "03", "Transferencia electrónica de fondos"},
        {"c_FormaPago", "99", "Por definir"},
        {"c_MetodoPago", "PPD", "Pago en parcialidades o diferido"},
        {"c_UsoCFDI", "G03", "Gastos en general."},
        {"c_UsoCFDI", "S01", "Sin efectos fiscales."},
        {"c_UsoCFDI", "P01", "Por definir"},  // CFDI 3.3's
        {"c_RegimenFiscal", "626", "Régimen Simplificado de Confianza"},
        {"c_TipoDeComprobante", "P", "Pago"},
        {"c_ObjetoImp", "02", "Sí objeto de impuesto."},
        {"c_Meses", "18", "Noviembre-Diciembre"},
        {"c_Estado", "NLE", "Nuevo León"},
        {"c_ClaveUnidad", "H87", "Pieza"},
        {"c_ClaveProdServ", "01010101", "No existe en el catálogo"},
    };
    for (const auto& c : cases) {
        const auto bean = TCATALOGOS_SAT::getDatafromID(c.catalog, c.code, {}, *sat);
        // A missing code has to end the test here, since the next line dereferences the result.
        ASSERT_TRUE(bean) << c.catalog << " " << c.code;
        EXPECT_EQ(bean->DESC_CAT_SAT, QString::fromUtf8(c.description)) << c.catalog;
    }
    db::Query q;
    sat->SET_PROPERTIES(q);
    q.setSQL("SELECT COUNT(*) N FROM CAT_SAT WHERE NAME_CAT = :C");
    // Exact totals catch extra or duplicated rows, which the lookups above would not notice. The
    // first entry spells out std::pair to fix the element type that the remaining braces convert
    // to.
    for (const auto& [catalog, count] : {std::pair{"c_FormaPago", 22},
                                         {"c_UsoCFDI", 25},  // 4.0's and 3.3's P01
                                         {"c_RegimenFiscal", 19},
                                         {"c_Estado", 95},
                                         {"c_Meses", 18},
                                         {"c_TipoRelacion", 7},
                                         {"c_Pais", 250},
                                         {"c_Moneda", 178}}) {
        q.bind("C", catalog);
        q.open();
        EXPECT_EQ(q.field("N").asInt(), count) << catalog;
        q.close();
    }
}

TEST_F(SatTest, LookupCutsLongCodesAndHonoursTheFilter)
{
    db::Query q;
    sat->SET_PROPERTIES(q);
    q.setSQL("INSERT INTO CAT_SAT VALUES ('c_Prueba', '123456789012', 'DOCE', 'SEGUNDA', '')");
    q.exec();
    // The 15 characters asked for are cut to the first 12, which is why the stored 123456789012 is
    // found.
    const auto bean = TCATALOGOS_SAT::getDatafromID("c_Prueba", "123456789012345", {}, *sat);
    ASSERT_TRUE(bean);
    EXPECT_EQ(bean->ID_CAT_SAT, "123456789012");
    EXPECT_EQ(bean->DESC_CAT_SAT, "DOCE");
    EXPECT_EQ(bean->DESC_VALOR2, "SEGUNDA");
    // The same code is found under 06000 but not under 64000, so the filter has to match along
    // with the code.
    EXPECT_TRUE(TCATALOGOS_SAT::getDatafromID("c_Colonia", "0002", "06000", *sat));
    EXPECT_FALSE(TCATALOGOS_SAT::getDatafromID("c_Colonia", "0002", "64000", *sat));
    EXPECT_FALSE(TCFDI4_0_CAT::detDescCatByIDYClas(TCFDI4_0_CAT::c_UsoCFDI, "Z99", *sat));
    EXPECT_EQ(TCFDI4_0_CAT::detDescCatByIDYClas(TCFDI4_0_CAT::c_Meses, "02", *sat)->DESC_CAT_SAT, "Febrero");
}

TEST_F(SatTest, SearchTextIsBoundNotPasted)
{
    db::Query q;
    // Pasted into the SQL, the quote would end the literal and the OR would hold for every row.
    // Bound as a value, the whole text is merely searched for and matches nothing. The call leaves
    // the query open, ready to read.
    TCATALOGOS_SAT::getDataFromDescriptionOrID(q, *sat, "c_FormaPago", "o' OR '1'='1", 1, {});
    EXPECT_TRUE(q.eof());
    TCATALOGOS_SAT::getDataFromDescriptionOrID(q, *sat, "c_FormaPago", "0", 0, {});
    EXPECT_EQ(q.field("ID_CAT").asString(), "01");
    TCATALOGOS_SAT::getDataFromDescriptionOrID(q, *sat, "c_Colonia", "", 2, "06000");
    q.last();
    // These are the four neighbourhoods of 06000 that the picker test lists as 0001 to 0004.
    EXPECT_EQ(q.recordCount(), 4);
}

TEST_F(SatTest, DocumentQuestionsNeverAnswerNull)
{
    // An unknown use still yields a bean: it keeps the requested code and carries a placeholder
    // description, where detDescCatByIDYClas gives a false result.
    const TPROD_SATBEAN unknown = TCFDI3_3_CAT::GET_USO_CFDI("X99", *sat);
    EXPECT_EQ(unknown.ID_CAT_SAT, "X99");
    EXPECT_EQ(unknown.DESC_CAT_SAT, "VALOR NO ENCONTRADO EN CATALOGO");
    EXPECT_EQ(TCFDI3_3_CAT::GET_USO_CFDI("G01", *sat).DESC_CAT_SAT, QString::fromUtf8("Adquisición de mercancías."));
    EXPECT_EQ(TCFDI3_3_CAT::GET_IMPUESTO("002").DESC_CAT_SAT, "IVA");
    // Unlike GET_USO_CFDI, the tax lookup leaves the code empty when it finds nothing.
    EXPECT_EQ(TCFDI3_3_CAT::GET_IMPUESTO("004").ID_CAT_SAT, "");
    EXPECT_EQ(TCFDI3_3_CAT::GET_IMPUESTO("004").DESC_CAT_SAT, "VALOR NO ENCONTRADO EN CATALOGO");
    TVENTAGRAL sale;
    // Despite its name, this field supplies the code that GET_MetodoPago looks up.
    sale.VFORMA_PAGO = "PUE";
    EXPECT_EQ(TCFDI3_3_CAT::GET_MetodoPago(sale, *sat), QString::fromUtf8("Pago en una sola exhibición"));
    EXPECT_THROW(TCFDI3_3_CAT::GET_DESC_REGIMEN({{"IDREGIMEN_FISCAL", "601"}}), AppError);
}

TEST_F(SatTest, PlaceOfIssueIsTheWarehouseCodeWhenItHasAStreet)
{
    TVENTAGRAL sale;
    sale.vcia = 1;
    // A postal code alone is not enough: the warehouse has 66220 but no street yet, so the
    // company's 64000 is returned. The second update adds the street and the answer becomes 66220,
    // so the order of the updates matters.
    run("UPDATE ALMACEN SET CP = '66220' WHERE CLAVE = 'ALM1'");
    EXPECT_EQ(TCFDI3_3_CAT::GET_LUGAR_EXPEDICION(sale, *cia), "64000");  // no street: the company's
    run("UPDATE ALMACEN SET DIRECCION = 'CALZADA DEL VALLE 400' WHERE CLAVE = 'ALM1'");
    EXPECT_EQ(TCFDI3_3_CAT::GET_LUGAR_EXPEDICION(sale, *cia), "66220");
}

TEST_F(SatTest, ProductKeysOfTheCompanyKeepAtMostOneHundredCharacters)
{
    TCAT_SAT_PROD::VALID_INSERT({"50202306", "Refrescos", {}, {}}, *cia);
    // Inserting an existing key replaces its description. The 150 characters are stored as 99,
    // while the exactly 100 below are kept whole, so cutting starts above 100 and leaves one less
    // than the limit.
    TCAT_SAT_PROD::VALID_INSERT({"50202306", QString(150, 'A'), {}, {}}, *cia);
    EXPECT_EQ(TCAT_SAT_PROD::GET_PROD_DATA("50202306", *cia)->DESC_CAT_SAT.size(), 99);
    TCAT_SAT_PROD::VALID_INSERT({"50202301", QString(100, 'B'), {}, {}}, *cia);
    EXPECT_EQ(TCAT_SAT_PROD::GET_PROD_DATA("50202301", *cia)->DESC_CAT_SAT.size(), 100);
    EXPECT_FALSE(TCAT_SAT_PROD::GET_PROD_DATA("99999999", *cia));
}

TEST_F(SatTest, PickerListsOnlyTheNeighbourhoodsOfThePostalCode)
{
    TFPARAM_SAT dialog;
    dialog.SELEC_TIPO_CATALOGO("c_Colonia");
    dialog.SELEC_FILTRO1_CATALOGO("06000");
    EXPECT_FALSE(dialog.CB_CATALOGOSAT->isEnabled());
    // Shown without exec(), so the test keeps control, sends the events itself and reads result()
    // afterwards.
    dialog.show();
    QTest::keyClicks(dialog.EDCAD, "Ce");
    EXPECT_EQ(dialog.DBG->model()->rowCount(), 0);  // two characters do not search
    // The third character makes the text "Cen" and triggers the search without any button.
    QTest::keyClicks(dialog.EDCAD, "n");
    EXPECT_EQ(gridCodes(dialog), QStringList({"0001", "0002", "0003", "0004"}));
    // Keys are appended to what is already typed, giving "Centro (Área 3", which narrows the four
    // rows to one.
    QTest::keyClicks(dialog.EDCAD, "tro (Área 3");
    EXPECT_EQ(gridCodes(dialog), QStringList({"0003"}));
    dialog.EDCAD->clear();
    // With the text cleared, this choice lists the whole postal code again, free of the
    // three-character minimum.
    dialog.RGIPOBUSQ->button(TFPARAM_SAT::Todo)->click();
    EXPECT_EQ(gridCodes(dialog), QStringList({"0001", "0002", "0003", "0004"}));
    // Row 1 is the second row, 0002; accepting copies its code and description to dmod.
    dialog.DBG->setCurrentIndex(dialog.DBG->model()->index(1, 0));
    QTest::mouseClick(dialog.SBAceptar, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dmod->SEL_ID_SAT, "0002");
    EXPECT_EQ(dmod->SEL_DESC_SAT, QString::fromUtf8("Centro (Área 2)"));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(SatTest, EscapeLeavesNothingPicked)
{
    dmod->SEL_ID_SAT = "OLD";
    TFPARAM_SAT dialog;
    // Construction clears the earlier choice, so a cancelled dialog cannot leave OLD behind to be
    // taken for a new pick.
    EXPECT_EQ(dmod->SEL_ID_SAT, "");
    dialog.SELEC_TIPO_CATALOGO("c_UsoCFDI");
    dialog.show();
    QTest::keyClicks(dialog.EDCAD, "gastos");
    EXPECT_GT(dialog.DBG->model()->rowCount(), 0);
    QTest::keyClick(dialog.DBG, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dmod->SEL_ID_SAT, "");

    TFPARAM_SAT enterDialog;
    enterDialog.SELEC_TIPO_CATALOGO("c_UsoCFDI");
    enterDialog.show();
    QTest::keyClicks(enterDialog.EDCAD, "G03");
    enterDialog.RGIPOBUSQ->button(TFPARAM_SAT::Clave)->click();
    // Return in the edit box leaves the dialog open; the following Return in the grid accepts the
    // current row, with no row selected by the test.
    QTest::keyClick(enterDialog.EDCAD, Qt::Key_Return);
    QTest::keyClick(enterDialog.DBG, Qt::Key_Return);
    EXPECT_EQ(enterDialog.result(), QDialog::Accepted);
    EXPECT_EQ(dmod->SEL_ID_SAT, "G03");
}

TEST_F(SatTest, UnknownCatalogAndMissingSettingAreReported)
{
    {
        TFPARAM_SAT dialog;
        dialog.SELEC_TIPO_CATALOGO("c_NoExiste");
        EXPECT_TRUE(dialog.CB_CATALOGOSAT->isEnabled());
        EXPECT_EQ(messages, QStringList({"CATALOGO NO ENTCONTRADO DEL SAT:c_NoExiste"}));
    }
    // Done after the first dialog has gone out of scope, as that one still needed the setting.
    dmod->PARAMS.remove("DB_SAT");
    try {
        TFPARAM_SAT dialog;
        // Reached only if the constructor does not throw. FAIL records the failure and returns, so
        // the catch below cannot hide it.
        FAIL();
    } catch (const AppError& e) {
        EXPECT_TRUE(e.message().contains("DB_SAT")) << e.message().toStdString();
    }
}

}  // namespace
