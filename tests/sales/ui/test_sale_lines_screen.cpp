#include "SaleUiFixture.h"
#include "core/base/TUTILS_DB.h"
#include "core/ui/TFindmaterial.h"
#include "core/ui/TGridModel.h"
#include "core/ui/grid/EditGridModel.h"
#include "sales/SaleHeaderData.h"
#include "sales/ui/TFVENTADIRECTA.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>

namespace {

// A direct sale on a company with four products at 16 % VAT and the exit-folio counter at 900.
class SaleLinesScreenTest : public SaleUiFixture {
protected:
    void SetUp() override
    {
        SaleUiFixture::SetUp();
        dmod->PARAMS.insert("DB_SAT", TestDb::satCopy("sale_lines"));
        dmod->PARAMS.insert("TIPO_VENTA_PRECIOS", "2");
        dmod->PARAMS.insert("IVA", "16");
        insertSaleHeaderData(path);
        exec("INSERT INTO UNIDAD (CVE_UNIDAD, DESCRIPCION) VALUES (1, 'PIEZA')");
        product("TRES", "7503", "TRES PRECIOS", 116, 110.20, 104.40);
        product("REF", "750001", "REFRESCO", 116, 116, 116);
        product("GAL", "750002", "GALLETAS", 58, 58, 58);
        product("GRATIS", "7500", "SIN PRECIO", 0, 0, 0);
        TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        TUTILS_DB::GET_FOLIO_SALIDA(900 - TUTILS_DB::GET_FOLIO_SALIDA(0, conn), conn);
    }
    void TearDown() override { dmod->CONN_BUSQ = nullptr; }

    void exec(const QString& sql, const QVariantMap& params = {}) { execCommitted(path, sql, params); }
    QVariant read(const QString& sql, const QVariantMap& params = {}) { return readCommitted(path, sql, params); }
    void param(const QString& key, const QString& module, const QString& value = "1")
    {
        exec("INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES (:K, :M, :V)",
             {{"K", key}, {"M", module}, {"V", value}});
    }
    void product(const QString& key, const QString& cb, const QString& name, double p1, double p2, double p3)
    {
        exec("INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD, P_V_MOST, P_V_CRED, P_V_ESP, IVA, "
             "PORC_IVA, IEPS, PORC_IEPS, STATUS) VALUES (1, :K, :CB, :N, 1, 1, :P1, :P2, :P3, '1', 16, '0', 0, 1)",
             {{"K", key}, {"CB", cb}, {"N", name}, {"P1", p1}, {"P2", p2}, {"P3", p3}});
    }
    std::unique_ptr<TFVENTADIRECTA> open()
    {
        auto screen = std::make_unique<TFVENTADIRECTA>();
        screen->setAttribute(Qt::WA_DeleteOnClose, false);
        screen->resize(1000, 700);
        return screen;
    }
    // Types the text into the barcode field and presses Enter.
    static void scan(TFVENTASGRAL& s, const QString& text)
    {
        QTest::keyClicks(s.ED_COD_BAR, text);
        QTest::keyClick(s.ED_COD_BAR, Qt::Key_Return);
    }
    static void startSale(TFVENTASGRAL& s) { QTest::keyClick(s.EDFOLSAL, Qt::Key_F6); }
    QVariant line(int folio, int number, const QString& column)
    {
        return read(QString("SELECT %1 FROM SAL_PROD WHERE FOLIO=:F AND ID_CAJA=:L").arg(column),
                    {{"F", folio}, {"L", number}});
    }
    int lines(int folio) { return read("SELECT COUNT(*) FROM SAL_PROD WHERE FOLIO=:F", {{"F", folio}}).toInt(); }
};

}  // namespace

TEST_F(SaleLinesScreenTest, F6TakesANewExitFolioAndBarcodesBecomeLines)
{
    auto s = open();
    startSale(*s);
    EXPECT_EQ(s->EDFOLSAL->text(), "901");
    EXPECT_EQ(read("SELECT TIPO_MOV FROM PREVENTA WHERE ID_PREVENTA=901").toInt(), 1);
    EXPECT_EQ(read("SELECT STATUS FROM PREVENTA WHERE ID_PREVENTA=901").toInt(), 0);
    EXPECT_EQ(read("SELECT ID_CLIENTE FROM PREVENTA WHERE ID_PREVENTA=901").toInt(), 1);
    EXPECT_FALSE(s->PAN_FIND->isHidden());
    EXPECT_EQ(dmod->FOLIO_SAL_PREVENTA, 901);

    scan(*s, "3*7503");
    ASSERT_EQ(lines(901), 1);
    EXPECT_DOUBLE_EQ(line(901, 1, "KGS").toDouble(), 3);
    EXPECT_EQ(line(901, 1, "FECHA").toInt(), 1);
    EXPECT_EQ(s->EDCAN->text(), "1");
    EXPECT_EQ(s->ED_COD_BAR->text(), "");
    EXPECT_EQ(s->detailLines()->recordCount(), 1);
    EXPECT_TRUE(s->BBSAVE->isEnabled());

    QTest::keyClicks(s->ED_COD_BAR, "ABC*");
    EXPECT_EQ(s->EDCAN->text(), "1");
    QTest::keyClicks(s->ED_COD_BAR, "2.5*");
    EXPECT_EQ(s->EDCAN->text(), "2.5");
    EXPECT_EQ(s->ED_COD_BAR->text(), "");

    messages.clear();
    scan(*s, "999");
    EXPECT_EQ(messages, QStringList({"NO SE ENCONTRO PRODUCTO CON ESTE CODIGO DE BARRAS "}));
    EXPECT_EQ(lines(901), 1);
    EXPECT_EQ(s->ED_COD_BAR->text(), "999");

    // The next sale takes the next folio; the open one, with lines, is cancelled first.
    s->ED_COD_BAR->clear();
    messages.clear();
    startSale(*s);
    EXPECT_EQ(messages, QStringList({"¿SE CANCELARA LA VENTA Y BUSCARA UNA NUEVA SALIDA?"}));
    EXPECT_EQ(s->EDFOLSAL->text(), "902");
    EXPECT_EQ(s->detailLines()->recordCount(), 0);
    EXPECT_FALSE(s->BBSAVE->isEnabled());
}
