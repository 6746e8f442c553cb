/*
 * Drives three small sale dialogs through their widgets: the area calculator, the extra text of a
 * sale line and the permission to delete a product. The tests type and click as a user would, then
 * compare the widgets, the messages gathered by the fixture and the rows read with value() on the
 * same connection the dialog was given. The calculator takes the current product from
 * dmod->MATERIA_SEL, so a test sets it before adding a line. A second fixture repeats the
 * calculator on a private server, to end its attachment halfway.
 */
#include "SaleUiFixture.h"
#include "core/base/KeptWork.h"
#include "core/base/TFFunctions.h"
#include "core/base/TPARAMSBUSS.h"
#include "core/ui/TGridModel.h"
#include "platform/db/DbError.h"
#include "sales/SaleDialogData.h"
#include "sales/ui/TFALLOWDELPROD.h"
#include "sales/ui/TFCALC.h"
#include "sales/ui/TFDET_ITEM.h"
#include "support/TestServer.h"
#include "support/TestSql.h"
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

namespace {

class SmallDialogsTest : public SaleUiFixture {
protected:
    void SetUp() override
    {
        // The base set-up goes first, because dmod is needed to open the connection.
        SaleUiFixture::SetUp();
        conn = dmod->newConnection();
        sale_dialog_data::addProducts(*conn);
    }
    // Gives the first column of the first row, or a null QVariant when there is no row, so that a
    // test can tell a missing row from an empty text.
    QVariant value(const QString& sql, const QVariantMap& params = {}) const
    {
        db::Query q;
        conn->SET_PROPERTIES(q);
        q.setSQL(sql);
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            q.bind(it.key(), it.value());
        q.open();
        return q.eof() ? QVariant() : q.field(0).value();
    }
    // Replaces the text by real key presses, so the edit's validator and its textEdited signal
    // take part; setText would go past both.
    static void type(QLineEdit* edit, const QString& text)
    {
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    std::unique_ptr<TCON_DB> conn;
};

// The dialogs with the company on the private server, whose attachments can be ended.
class SmallDialogsOnServer : public SmallDialogsTest {
protected:
    void SetUp() override
    {
        if (!TestServer::installed())
            GTEST_SKIP() << "sin servidor Firebird";
        // freshDatabase() goes through server, so the server has to exist before the base set-up
        // runs.
        server = std::make_unique<TestServer>();
        SmallDialogsTest::SetUp();
    }
    // A derived class's members are destroyed before those of its base, so server would go while
    // conn was still open. That is why the connections are released by hand here. It also runs
    // after a skip, when conn is still empty and its reset does nothing.
    void TearDown() override
    {
        conn.reset();  // before the server stops
        dmod.reset();
    }
    QString freshDatabase() override { return server->freshCompany("calculadora_ui_servidor"); }

    std::unique_ptr<TestServer> server;
};

}  // namespace

TEST_F(SmallDialogsTest, CalculatorLinesFollowTheSaleAndTheirTextSaysTheMeasures)
{
    // The 4 is the last line number already taken in the sale: the first line added here gets
    // ID_CAJA 5, and with 0 it gets 1.
    TFCALC calc(*conn, 4);
    showAndWait(calc);
    EXPECT_EQ(calc.windowTitle(), "CALCULADORA PARA CM2");
    EXPECT_EQ(calc.LECANTIDAD->text(), "1");
    dmod->MATERIA_SEL = sale_dialog_data::product("000300");
    calc.set_datos_producto();
    EXPECT_EQ(calc.LDESCPROD->text(), "VIDRIO 6MM");
    EXPECT_EQ(calc.LPRECIO->text(), "1.16");

    type(calc.LECANTIDAD, "3");
    type(calc.LEBASE, "50");
    type(calc.LEALTURA, "40");
    calc.Button1->click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    ASSERT_EQ(calc.lines()->rowCount(), 1);
    EXPECT_EQ(calc.lines()->value(0, "ID_CAJA"), "5");
    // KGS carries the area in thousands of cm2: 3 x 50 x 40 = 6000, so 6.
    EXPECT_EQ(calc.lines()->value(0, "KGS"), "6");
    EXPECT_EQ(calc.lines()->value(0, "DESC_DET"), "PZAS( 3 )   BASE: 50 cm  X ALTURA:40 cm");
    // The stored text ends in a blank that the grid's value does not have.
    EXPECT_EQ(value("SELECT DESC_DET FROM FAC_DET_SAL_ALM WHERE FOL_SAL_ALM=:F AND ID_CAJA=5", {{"F", calc.folio()}})
                  .toString(),
              "PZAS( 3 )   BASE: 50 cm  X ALTURA:40 cm ");
    // 6 x 1.16 = 6.96, shown with one decimal.
    EXPECT_EQ(calc.LTOT->text(), "7.0");

    type(calc.LEBASE, "0");
    calc.Button1->click();
    EXPECT_EQ(messages, QStringList{"Error NO SE PUEDE CALCULAR EL AREA EN CM2, REVISAR DATOS..."});
    EXPECT_TRUE(calc.isVisible());
    messages.clear();

    // A quantity that is no number is reported but does not stop the line: it counts as one piece,
    // and 1 x 100 x 100 = 10000 cm2 gives 10. The refused zero base added no line and used up no
    // number, since this line gets 6.
    type(calc.LECANTIDAD, "dos");
    type(calc.LEBASE, "100");
    type(calc.LEALTURA, "100");
    calc.Button1->click();
    EXPECT_EQ(messages, QStringList{"No se puede validar la cantidad ..."});
    ASSERT_EQ(calc.lines()->rowCount(), 2);
    EXPECT_EQ(calc.lines()->value(0, "ID_CAJA"), "6");  // newest first
    EXPECT_EQ(calc.lines()->value(0, "KGS"), "10");

    // A double click puts the current product on the line; Delete takes it out.
    dmod->MATERIA_SEL = sale_dialog_data::product("000400");
    // Row 1 is the older line, number 5, because the newest is on top.
    calc.dbgDetCalc->setCurrentIndex(calc.lines()->index(1, 0));
    calc.change_PRODUCT();
    EXPECT_EQ(calc.lines()->value(1, "PRODUCTO"), "000400");
    calc.dbgDetCalc->setCurrentIndex(calc.lines()->index(0, 0));
    QTest::keyClick(calc.dbgDetCalc, Qt::Key_Delete);
    ASSERT_EQ(calc.lines()->rowCount(), 1);
    EXPECT_EQ(calc.LTOT->text(), "13.9");

    QTest::keyClick(&calc, Qt::Key_F12);
    EXPECT_FALSE(calc.isVisible());
    EXPECT_EQ(calc.folioAceptado(), calc.folio());
}

TEST_F(SmallDialogsTest, CalculatorEscapeHandsNothingAndEnterOpensTheProductSearch)
{
    TFCALC calc(*conn, 0);
    showAndWait(calc);
    EXPECT_TRUE(closingModals([&] { QTest::keyClick(calc.LECB, Qt::Key_Return); }));
    dmod->MATERIA_SEL = sale_dialog_data::product("000300");
    type(calc.LEBASE, "10");
    type(calc.LEALTURA, "10");
    calc.Button1->click();
    EXPECT_EQ(calc.lines()->value(0, "ID_CAJA"), "1");
    // A line was already added, yet the caller gets folio 0, and the selected product is cleared
    // so that it does not stay behind in dmod.
    QTest::keyClick(&calc, Qt::Key_Escape);
    EXPECT_FALSE(calc.isVisible());
    EXPECT_EQ(calc.folioAceptado(), 0);
    EXPECT_TRUE(dmod->MATERIA_SEL.CVE_ALM.isEmpty());
}

TEST_F(SmallDialogsTest, LineTextInsertsUpdatesAndDeletesOnAnEmptyMemo)
{
    TITEM_DET_BEAN line;
    line.VCIA = 1;
    line.VFOL_SAL_ALM = 900;
    line.VID_CAJA = 3;
    const auto stored = [&] {
        return value("SELECT DESC_DET FROM FAC_DET_SAL_ALM WHERE FOL_SAL_ALM=900 AND ID_CAJA=3");
    };
    // The passes depend on their order: the first inserts the text without its trailing blanks,
    // the second updates it and the empty one deletes it. Each new dialog must load what the pass
    // before it stored.
    for (const auto& [typed, expected] :
         {std::pair{"MARCO DE ALUMINIO  ", "MARCO DE ALUMINIO"}, {"MARCO NEGRO", "MARCO NEGRO"}, {"", ""}}) {
        TFDET_ITEM d(*conn, line, "VIDRIO 6MM");
        d.LOAD_DETALLE();
        showAndWait(d);
        EXPECT_EQ(d.windowTitle(), "DESCRIPCION ADICIONAL DETALLE DE VENTA");
        EXPECT_EQ(d.LPRODUCTO->text(), "VIDRIO 6MM");
        EXPECT_EQ(d.MemoDET->toPlainText(), stored().toString().trimmed());
        d.MemoDET->setPlainText(typed);
        d.Button1->click();
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(stored().toString(), expected);
        // An empty string would pass the check above as well; only a null value shows that no text
        // is left.
        EXPECT_EQ(stored().isNull(), QString(expected).isEmpty());
    }
    TFDET_ITEM d(*conn, line, "VIDRIO 6MM");
    showAndWait(d);
    d.MemoDET->setPlainText(QString(1200, 'X'));
    EXPECT_EQ(d.MemoDET->toPlainText().size(), 1000);
    QTest::keyClick(d.MemoDET, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(stored().isNull());
}

TEST_F(SmallDialogsTest, DeletePermissionTakesTheSupervisorsCard)
{
    execSql(*conn,
            "INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES ('CODEDELPRODUCTXQR', 'TFVENTASGRAL', '')");
    TPARAMSBUSS::saveValueEncrypted(*conn, "CODEDELPRODUCTXQR", "TFVENTASGRAL", "SUPER-2024");
    // Only the text made from the stored code gives permission. A card made from another code, or
    // the bare code itself, closes the dialog without a message and without permission.
    const struct {
        QString code;
        const char* message;  // empty: the dialog closes
        bool allowed;
    } cases[] = {{"", "SIN DATOS ...", false},
                 {TFFunctions::getCadAllowDelProdToQR("SUPER-2024"), "", true},
                 {TFFunctions::getCadAllowDelProdToQR("OTRO"), "", false},
                 {"SUPER-2024", "", false}};
    for (const auto& c : cases) {
        messages.clear();
        TFALLOWDELPROD d;
        d.setConn(conn.get());
        showAndWait(d);
        EXPECT_EQ(d.windowTitle(), "ELIMINAR PRODUCTO VENTA");
        d.SB_QR->click();
        EXPECT_TRUE(d.EdCode->hasFocus());
        d.EdCode->setText(c.code);
        QTest::keyClick(d.EdCode, Qt::Key_Return);
        EXPECT_EQ(messages.join("|"), c.message);
        // A closed dialog does not mean yes: the caller has to ask allowed().
        EXPECT_EQ(d.isVisible(), *c.message != 0);
        EXPECT_EQ(d.allowed(), c.allowed);
    }
    TFALLOWDELPROD d;
    d.setConn(conn.get());
    showAndWait(d);
    QTest::keyClick(d.EdCode, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    EXPECT_FALSE(d.allowed());
}

// A line is in the calculator when the server ends the sale's attachment. The next line meets the
// loss and says so; typed again it says that the lines before were not kept, and the grid shows
// what is stored: no line. Both lines typed again are stored together with the sale.
TEST_F(SmallDialogsOnServer, CalculatorLinesLostWithTheServerShowWhatIsStored)
{
    TFCALC calc(*conn, 4);
    showAndWait(calc);
    dmod->MATERIA_SEL = sale_dialog_data::product("000300");
    calc.set_datos_producto();
    type(calc.LEBASE, "50");
    type(calc.LEALTURA, "40");
    calc.Button1->click();
    ASSERT_EQ(calc.lines()->rowCount(), 1);
    server->endAttachments(path);

    // The fields keep their values after a click, so clicking again is the same as typing the line
    // again.
    calc.Button1->click();
    calc.Button1->click();
    EXPECT_EQ(messages, (QStringList{db::kNoServer, KeptWork::MSG_LOST}));
    EXPECT_EQ(calc.lines()->rowCount(), 0);

    messages.clear();
    calc.Button1->click();
    calc.Button1->click();
    EXPECT_EQ(messages, QStringList());
    EXPECT_EQ(calc.lines()->rowCount(), 2);
    // readCommitted sees only committed rows, hence the commit first. The count is 2, not 3,
    // because the line added before the loss is gone.
    TCON_DB::COMMIT(conn.get(), false);
    EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM SAL_PROD WHERE FOLIO=:F", {{"F", calc.folio()}}).toInt(), 2);
}
