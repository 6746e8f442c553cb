#include "SaleDialogData.h"
#include "SalesFixture.h"
#include "core/base/TENCRYP_DECRYPT.h"
#include "core/base/KeptWork.h"
#include "core/base/TFFunctions.h"
#include "core/base/TIBQ_CONV.h"
#include "core/base/TPARAMSBUSS.h"
#include "core/base/TUTILS_DB.h"
#include "platform/base/AppError.h"
#include "platform/db/DbError.h"
#include "platform/db/LostTransactions.h"
#include "sales/rules/AreaCalculator.h"
#include "sales/rules/LineText.h"
#include "sales/rules/TVENTAD.h"
#include "sales/rules/TVENTAEXTRADATAIMP.h"
#include "support/TestServer.h"
#include <random>

namespace {

class SaleDialogRulesTest : public SalesFixture {
protected:
    void SetUp() override
    {
        SalesFixture::SetUp();
        sale_dialog_data::addProducts(*conn);
    }
    QStringList lines(AreaCalculator& calc)
    {
        db::Query q;
        calc.openLines(q);
        QStringList out;
        for (; !q.eof(); q.next())
            out << q.field("ID_CAJA").asString() + " " + q.field("PRODUCTO").asString() + " "
                       + q.field("KGS").asString() + " " + q.field("DESC_DET").asString();
        return out;
    }
};

QString raised(const std::function<void()>& work)
{
    try {
        work();
    } catch (const AppError& e) {
        return e.message();
    }
    return {};
}

// The same company served by the private server, whose attachments can be ended.
class SaleDialogRulesOnServer : public SaleDialogRulesTest {
protected:
    void SetUp() override
    {
        if (!TestServer::installed())
            GTEST_SKIP() << "sin servidor Firebird";
        server = std::make_unique<TestServer>();
        SaleDialogRulesTest::SetUp();
    }
    void TearDown() override { conn.reset(); }  // before the server stops
    QString freshDatabase() override { return server->freshCompany("calculadora_servidor"); }

    std::unique_ptr<TestServer> server;
};

}  // namespace

TEST(AreaCalculatorArea, AreaPerPieceIsInThousandsOfSquareCentimetres)
{
    const struct {
        const char *pieces, *base, *height;
        double areaPerPiece, quantity;
        const char* text;
        const char* warning;
        const char* error;
    } cases[] = {
        {"3", "50", "40", 2.0, 6.0, "PZAS( 3 )   BASE: 50 cm  X ALTURA:40 cm ", "", ""},
        {"2", "33", "33", 1.09, 2.18, "PZAS( 2 )   BASE: 33 cm  X ALTURA:33 cm ", "", ""},
        {"1", "12.5", "10", 0.13, 0.13, "PZAS( 1 )   BASE: 12.5 cm  X ALTURA:10 cm ", "", ""},
        {"tres", "50", "40", 2.0, 2.0, "PZAS( 1 )   BASE: 50 cm  X ALTURA:40 cm ",
         "No se puede validar la cantidad ...", ""},
        {"3", "0", "40", 0, 0, "", "", "Error NO SE PUEDE CALCULAR EL AREA EN CM2, REVISAR DATOS..."},
        {"3", "50", "0", 0, 0, "", "", "Error NO SE PUEDE CALCULAR EL AREA EN CM2, REVISAR DATOS..."},
        {"3", "", "40", 0, 0, "", "", "No se puede calcular area, revisar dato de base..."},
        {"3", "50", "x", 0, 0, "", "", "No se puede calcular area, revisar dato de altura..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pieces) + " " + c.base + " " + c.height);
        AreaCalculator::Area area;
        EXPECT_EQ(raised([&] { area = AreaCalculator::compute(c.pieces, c.base, c.height); }), c.error);
        if (*c.error)
            continue;
        EXPECT_DOUBLE_EQ(area.areaPerPiece, c.areaPerPiece);
        EXPECT_DOUBLE_EQ(area.quantity, c.quantity);
        EXPECT_EQ(area.text, c.text);
        EXPECT_EQ(area.warning, c.warning);
    }
}

TEST_F(SaleDialogRulesTest, CalculatorLinesContinueTheSaleAndCarryTheirText)
{
    const int before = TUTILS_DB::GET_FOLIO_SALIDA(0, *conn);
    AreaCalculator calc(*conn, 1, 4);
    EXPECT_EQ(calc.folio(), before + 1);
    const TMATERIA vidrio = sale_dialog_data::product("000300");
    calc.addLine(vidrio, AreaCalculator::compute("3", "50", "40"));
    calc.addLine(vidrio, AreaCalculator::compute("1", "100", "100"));
    EXPECT_EQ(lines(calc), QStringList({"6 000300 10 PZAS( 1 )   BASE: 100 cm  X ALTURA:100 cm ",
                                        "5 000300 6 PZAS( 3 )   BASE: 50 cm  X ALTURA:40 cm "}));
    EXPECT_NEAR(calc.total(), 6 * 1.16 + 10 * 1.16, 1e-9);
    EXPECT_NEAR(value("SELECT P_VENTA FROM SAL_PROD WHERE FOLIO=:F AND ID_CAJA=5", {{"F", calc.folio()}}).toDouble(), 1,
                1e-9);

    // A double click replaces the line's product; the delete takes the line and its text.
    db::Query q;
    calc.openLines(q);
    const TListMapString rows = TIBQ_CONV::IBQTOLIST(q);
    calc.replaceProduct(calc.addressOf(rows[1]), sale_dialog_data::product("000400"));
    calc.deleteLine(calc.addressOf(rows[0]));
    EXPECT_EQ(lines(calc), QStringList({"5 000400 6 PZAS( 3 )   BASE: 50 cm  X ALTURA:40 cm "}));
    EXPECT_NEAR(calc.total(), 6 * 2.32, 1e-9);
    EXPECT_EQ(count("SELECT COUNT(*) FROM FAC_DET_SAL_ALM WHERE FOL_SAL_ALM=:F", {{"F", calc.folio()}}), 1);

    TMATERIA none;
    none.CLEAR_MATERIA();
    EXPECT_EQ(raised([&] { calc.addLine(none, AreaCalculator::compute("1", "10", "10")); }),
              "Error SELECCIONE UN PRODUCTO...");
    EXPECT_EQ(count("SELECT COUNT(*) FROM SAL_PROD WHERE FOLIO=:F", {{"F", calc.folio()}}), 1);
}

TEST_F(SaleDialogRulesTest, CalculatorLinesStayAfterTheSaleOnceItsOwnLinesAreDeleted)
{
    // The sale has lines 1 to 4; the calculator's lines are copied into it by their numbers.
    AreaCalculator calc(*conn, 1, 4);
    const TMATERIA vidrio = sale_dialog_data::product("000300");
    calc.addLine(vidrio, AreaCalculator::compute("3", "50", "40"));
    db::Query q;
    calc.openLines(q);
    calc.deleteLine(calc.addressOf(TIBQ_CONV::IBQTOLIST(q).first()));
    calc.addLine(vidrio, AreaCalculator::compute("1", "100", "100"));
    calc.addLine(vidrio, AreaCalculator::compute("2", "10", "10"));
    EXPECT_EQ(lines(calc), QStringList({"6 000300 0.2 PZAS( 2 )   BASE: 10 cm  X ALTURA:10 cm ",
                                        "5 000300 10 PZAS( 1 )   BASE: 100 cm  X ALTURA:100 cm "}));
}

TEST_F(SaleDialogRulesTest, RemovalCodeComparesPlainCodes)
{
    execSql(*conn,
            "INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES ('CODEDELPRODUCTXQR', 'TFVENTASGRAL', '')");
    // No code stored yet: nothing opens it, not even an empty card.
    EXPECT_FALSE(TVENTAD::isCorrectCodeAllowDelProd(TFFunctions::getCadAllowDelProdToQR(""), *conn));
    TPARAMSBUSS::saveValueEncrypted(*conn, "CODEDELPRODUCTXQR", "TFVENTASGRAL", "SUPER-2024");
    EXPECT_EQ(TVENTAD::getCodePermisoDelProducto(*conn), "SUPER-2024");

    const QString card = TFFunctions::getCadAllowDelProdToQR("SUPER-2024");
    EXPECT_TRUE(TVENTAD::isCorrectCodeAllowDelProd(card, *conn));
    for (const QString& wrong :
         {TFFunctions::getCadAllowDelProdToQR("SUPER-2025"),
          TENCRYP_DECRYPT::Cifrar("ACCESFROMQR=SUPER-2024", CLAVE_CIFRADO),
          TENCRYP_DECRYPT::Cifrar("SUPER-2024", CLAVE_CIFRADO), QString("SUPER-2024"), QString("%%%"), QString()})
        EXPECT_FALSE(TVENTAD::isCorrectCodeAllowDelProd(wrong, *conn)) << wrong.toStdString();
}

TEST_F(SaleDialogRulesTest, LineTextIsInsertedUpdatedAndDeleted)
{
    TITEM_DET_BEAN line;
    line.VCIA = 1;
    line.VFOL_SAL_ALM = 900;
    line.VID_CAJA = 2;
    EXPECT_FALSE(LineText::load(line, *conn));
    LineText::save(line, "CORTE A 45 GRADOS  \n ", false, *conn);
    EXPECT_EQ(LineText::load(line, *conn), "CORTE A 45 GRADOS");
    LineText::save(line, "  CANTO PULIDO", true, *conn);
    EXPECT_EQ(value("SELECT DESC_DET FROM FAC_DET_SAL_ALM WHERE FOL_SAL_ALM=900").toString(), "  CANTO PULIDO");
    LineText::save(line, "   ", true, *conn);
    EXPECT_EQ(count("SELECT COUNT(*) FROM FAC_DET_SAL_ALM"), 0);
}

TEST_F(SaleDialogRulesTest, InvoiceCustomersPutTheGeneralPublicFirstWhenMissing)
{
    execSql(*conn, "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE) VALUES (1, 1, 'PUBLICO EN GENERAL')");
    execSql(*conn, "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE) VALUES (1, 20, 'GRUPO NORTE')");
    execSql(*conn, "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE) VALUES (1, 21, 'GRUPO SUR')");
    execSql(*conn, "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE) VALUES (2, 21, 'OTRA EMPRESA')");
    for (const auto& [cliente, aFacturar] : {std::pair{8, 21}, {8, 20}, {9, 1}, {9, 20}})
        execSql(*conn, "INSERT INTO CLIENTESAFACTURAR (ID_CLIENTE, ID_CLIENTEAFACTURAR) VALUES (:C, :F)",
                {{"C", cliente}, {"F", aFacturar}});
    EXPECT_EQ(TVENTAEXTRADATAIMP::invoiceCustomers(8, *conn).LISTA_S,
              QStringList({"1=PUBLICO EN GENERAL", "20=GRUPO NORTE", "21=GRUPO SUR"}));
    EXPECT_EQ(TVENTAEXTRADATAIMP::invoiceCustomers(9, *conn).LISTA_S,
              QStringList({"1=PUBLICO EN GENERAL", "20=GRUPO NORTE"}));
    EXPECT_EQ(TVENTAEXTRADATAIMP::invoiceCustomers(7, *conn).LIST_CVE, QStringList({"1"}));

    const TVENTAEXTRADATABEAN bean = TVENTAEXTRADATAIMP::newBean(700);
    EXPECT_EQ(bean.cia, 1);
    EXPECT_EQ(bean.fol_sal, 700);
    EXPECT_EQ(bean.BAN_FACTURA, "0");
    EXPECT_EQ(bean.ID_CLIENTE_FACTURA, -1);
}

// The calculator's lines stay in the sale's transaction until the sale copies them. The server
// ends that attachment after the first line: the second line meets the loss, and once that failure
// reached the user the second line again says that the lines before were not kept, and the
// calculator shows none. Both lines typed again are stored together by the sale's commit.
TEST_F(SaleDialogRulesOnServer, CalculatorLinesLostWithTheServerAreNeverStoredInPart)
{
    AreaCalculator calc(*conn, 1, 4);
    const TMATERIA vidrio = sale_dialog_data::product("000300");
    const auto add = [&](const char* pieces) { calc.addLine(vidrio, AreaCalculator::compute(pieces, "50", "40")); };
    const auto stored = [&] {
        return readCommitted(path, "SELECT COUNT(*) FROM SAL_PROD WHERE FOLIO=:F", {{"F", calc.folio()}}).toInt();
    };
    add("3");
    server->endAttachments(path);

    EXPECT_EQ(raised([&] { add("1"); }), db::kNoServer);
    db::endLostTransactions();  // as the screens' failure helper does
    EXPECT_EQ(raised([&] { add("1"); }), KeptWork::MSG_LOST);
    EXPECT_EQ(lines(calc), QStringList());
    TCON_DB::COMMIT(conn.get(), false);
    EXPECT_EQ(stored(), 0);

    add("3");
    add("1");
    TCON_DB::COMMIT(conn.get(), false);
    EXPECT_EQ(stored(), 2);
}

// The calculator's line waits in the sale's transaction when the server ends that attachment; the
// sale's commit (as the sale screen commits when the calculator closes) meets the loss: it says
// that the line was not kept, and so does the same commit tried again. Typed again, the line is
// stored by the next commit.
TEST_F(SaleDialogRulesOnServer, CalculatorLinesLostAtTheSalesCommitAreNeverSaidToBeStored)
{
    AreaCalculator calc(*conn, 1, 4);
    const TMATERIA vidrio = sale_dialog_data::product("000300");
    const auto stored = [&] {
        return readCommitted(path, "SELECT COUNT(*) FROM SAL_PROD WHERE FOLIO=:F", {{"F", calc.folio()}}).toInt();
    };
    calc.addLine(vidrio, AreaCalculator::compute("1", "50", "40"));
    execCommitted(path, "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION");

    EXPECT_EQ(raised([&] { TCON_DB::COMMIT(conn.get(), false); }), KeptWork::MSG_LOST);
    db::endLostTransactions();  // as the screens' failure helper does
    EXPECT_EQ(raised([&] { TCON_DB::COMMIT(conn.get(), false); }), KeptWork::MSG_LOST);
    EXPECT_EQ(stored(), 0);

    calc.addLine(vidrio, AreaCalculator::compute("1", "50", "40"));
    EXPECT_EQ(raised([&] { TCON_DB::COMMIT(conn.get(), false); }), QString());
    EXPECT_EQ(stored(), 1);
}

// Rounds of a few calculator lines and the sale's commit, tried once to three times, while the
// server ends the attachment before a random line, before the commit or not at all; after each
// failure the user goes on (the screens' failure helper ends the loss). Lines typed are stored
// unless the user read that they were lost: a commit that answers without error has stored every
// line typed since the user last read so, one that fails stored none, and at the end of a round
// what is stored is what the user was not told was lost.
TEST_F(SaleDialogRulesOnServer, SeededCommitsAnswerWithoutErrorOnlyWithEveryLineTypedStored)
{
    const TMATERIA vidrio = sale_dialog_data::product("000300");
    std::mt19937 random(167);
    for (int round = 0; round < 24; ++round) {
        AreaCalculator calc(*conn, 1, 0);
        const int typed = 1 + int(random() % 4);
        const int cut = int(random() % (typed + 2));  // before that line; typed: before the commit; beyond: none
        const int tries = 1 + int(random() % 3);
        SCOPED_TRACE(QString("vuelta %1: %2 renglones, corte en %3, %4 intentos")
                         .arg(round)
                         .arg(typed)
                         .arg(cut)
                         .arg(tries)
                         .toStdString());
        const auto endAttachments = [&] {
            execCommitted(path, "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
        };
        const auto stored = [&] {
            return readCommitted(path, "SELECT COUNT(*) FROM SAL_PROD WHERE FOLIO=:F", {{"F", calc.folio()}}).toInt();
        };
        int pending = 0;  // lines typed that the user was not told were lost
        QStringList said;
        const auto failed = [&](const QString& failure) {
            if (failure.isEmpty())
                return false;
            EXPECT_TRUE(failure == db::kNoServer || failure == KeptWork::MSG_LOST) << failure.toStdString();
            said << failure;
            if (failure == KeptWork::MSG_LOST)
                pending = 0;
            db::endLostTransactions();
            return true;
        };
        for (int line = 0; line < typed; ++line) {
            if (line == cut)
                endAttachments();
            if (!failed(raised([&] { calc.addLine(vidrio, AreaCalculator::compute("2", "30", "20")); })))
                ++pending;
        }
        if (cut == typed)
            endAttachments();
        for (int t = 0; t < tries; ++t) {
            const int before = pending;
            const QString answer = raised([&] { TCON_DB::COMMIT(conn.get(), false); });
            if (failed(answer))
                EXPECT_EQ(stored(), 0) << answer.toStdString();
            else
                EXPECT_EQ(stored(), before) << said.join(" | ").toStdString();
        }
        EXPECT_EQ(stored(), pending) << said.join(" | ").toStdString();
    }
}
