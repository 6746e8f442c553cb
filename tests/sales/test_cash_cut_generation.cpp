#include "CashCutFixture.h"
#include "core/base/FormatFloat.h"
#include "sales/rules/CashCutGeneration.h"
#include "sales/rules/PettyCashEntry.h"
#include "support/TestErrors.h"

namespace {

class CashCutGenerationTest : public CashCutFixture {
protected:
    void SetUp() override
    {
        CashCutFixture::SetUp();
        exec("SET GENERATOR FOLIO_CORTE_CAJA TO 6");
        TCON_DB::COMMIT(conn.get(), false);
        work = std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        generation = std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        cuts = std::make_unique<CashCutGeneration>(*work, 1, "ALM1");
    }

    void TearDown() override
    {
        cuts.reset();
        TCON_DB::COMMIT(generation.get(), true);
        TCON_DB::COMMIT(work.get(), true);
    }

    // Reads on the fixture's connection what the others committed.
    int seen(const QString& sql, const QVariantMap& params = {})
    {
        TCON_DB::COMMIT(conn.get(), false);
        return count(sql, params);
    }
    int counter() { return seen("SELECT GEN_ID(FOLIO_CORTE_CAJA, 0) FROM RDB$DATABASE"); }
    int openRows(const QString& pv, const QString& alm = "ALM1")
    {
        return seen("SELECT COUNT(*) FROM PAGOS WHERE N_CORTE IS NULL AND PUNTO_VENTA=:PV AND FAC_ALM=:A",
                    {{"PV", pv}, {"A", alm}});
    }
    void pettyCash(const QString& pv, double amount)
    {
        exec("INSERT INTO CAJA_CHICA (PUNTO_VENTA, FECHA_MOV, TIPO_MOV, DESCRIPCION_MOV, IMPORTE, ID_USER) "
             "VALUES (:PV, CURRENT_TIMESTAMP, 'E', 'PAPEL', :I, 1)",
             {{"PV", pv}, {"I", amount}});
        TCON_DB::COMMIT(conn.get(), false);
    }

    std::unique_ptr<TCON_DB> work, generation;
    std::unique_ptr<CashCutGeneration> cuts;
};

}  // namespace

// CAJA1's open rows of ALM1 become cut 7, recorded with the amount they add up to; the rows of
// CAJA2, of ALM2 and those kept out of every cut stay as they were; CAJA1's petty cash closes
// with the cut, whichever workstation wrote it, and does not change its amount.
TEST_F(CashCutGenerationTest, ACutTakesTheTillsOpenRowsAndRecordsWhatTheyAddUpTo)
{
    pettyCash("CAJA1", 150);
    pettyCash("CAJA2", 20);
    const CashCutGeneration::Amounts open = cuts->amounts("CAJA1");
    EXPECT_DOUBLE_EQ(open.CONTADO, 606.92);
    EXPECT_DOUBLE_EQ(open.CREDITO, 232.00);
    EXPECT_DOUBLE_EQ(open.IMPORTE(), 838.92);
    const int caja1 = openRows("CAJA1");
    int drawn = 0;
    const CashCutGeneration::Cut cut = cuts->generate("CAJA1", *generation, [&](int n) { drawn = n; });

    EXPECT_EQ(drawn, 7);
    EXPECT_EQ(cut.number, 7);
    EXPECT_DOUBLE_EQ(cut.amounts.IMPORTE(), 838.92);
    EXPECT_EQ(seen("SELECT COUNT(*) FROM PAGOS WHERE N_CORTE=7"), caja1);
    EXPECT_EQ(openRows("CAJA1"), 0);
    EXPECT_EQ(openRows("CAJA2"), 2);
    EXPECT_EQ(openRows("CAJA1", "ALM2"), 2);
    EXPECT_EQ(seen("SELECT COUNT(*) FROM PAGOS WHERE N_CORTE=-1"), 2);
    EXPECT_EQ(seen("SELECT COUNT(*) FROM CORTE_CAJA WHERE CIA=1 AND N_CORTE=7 AND IMPORTE=838.92 "
                   "AND PUNTO_VENTA='CAJA1' AND FECHA BETWEEN DATEADD(-1 MINUTE TO CURRENT_TIMESTAMP) "
                   "AND CURRENT_TIMESTAMP"),
              1);
    EXPECT_EQ(seen("SELECT COUNT(*) FROM CAJA_CHICA WHERE PUNTO_VENTA='CAJA1' AND N_CORTE=7"), 1);
    EXPECT_EQ(seen("SELECT COUNT(*) FROM CAJA_CHICA WHERE PUNTO_VENTA='CAJA2' AND N_CORTE IS NULL"), 1);
    EXPECT_DOUBLE_EQ(cuts->amounts("CAJA1").IMPORTE(), 0);
}

// A till whose only open rows belong to a cancelled ticket and to an invoice made from
// tickets has nothing to cut: no number is drawn and the rows stay open.
TEST_F(CashCutGenerationTest, NothingThatCountsIsRefusedBeforeANumberIsDrawn)
{
    sale(2, "0", 20, 0, 116, 1, 116, "N", 5, "CAJA3");
    money(2, "0", 20, {{-3, 1, 116}, {0, 2, 116}}, "CAJA3");
    sale(1, "A", 120, 0, 50, 1, 50, "T", 0, "CAJA3");
    money(1, "A", 120, {{0, 2, 50}}, "CAJA3");
    TCON_DB::COMMIT(conn.get(), false);
    bool drawn = false;
    EXPECT_EQ(errorOf([&] { cuts->generate("CAJA3", *generation, [&](int) { drawn = true; }); }),
              "Validacion: Corte sin datos ... ");
    EXPECT_FALSE(drawn);
    EXPECT_EQ(counter(), 6);
    EXPECT_EQ(openRows("CAJA3"), 3);
    EXPECT_EQ(seen("SELECT COUNT(*) FROM CORTE_CAJA"), 0);
}

// A stamp that fails rolls everything back and says why; the number drawn stays used.
TEST_F(CashCutGenerationTest, AFailedStampLeavesEveryRowOpenAndUsesItsNumber)
{
    pettyCash("CAJA1", 10);
    exec("CREATE EXCEPTION E_PRUEBA_CORTE 'sello rechazado'");
    TCON_DB::COMMIT(conn.get(), false);
    exec("CREATE TRIGGER T_PRUEBA_CORTE FOR PAGOS BEFORE UPDATE AS BEGIN "
         "IF (NEW.N_CORTE = 7 AND OLD.TIPO_MOV = 2) THEN EXCEPTION E_PRUEBA_CORTE; END");
    TCON_DB::COMMIT(conn.get(), false);
    const int open = openRows("CAJA1");
    try {
        cuts->generate("CAJA1", *generation);
        ADD_FAILURE() << "the cut went through";
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what());
        EXPECT_TRUE(text.startsWith("ERROR INESPERADO:")) << e.what();
        EXPECT_TRUE(text.contains("sello rechazado")) << e.what();
    }
    EXPECT_EQ(openRows("CAJA1"), open);
    EXPECT_EQ(seen("SELECT COUNT(*) FROM CORTE_CAJA"), 0);
    EXPECT_EQ(seen("SELECT COUNT(*) FROM CAJA_CHICA WHERE N_CORTE IS NULL"), 1);
    EXPECT_EQ(counter(), 7);
}

// A thousand cash tickets of ten cents make a cut of exactly one hundred.
TEST_F(CashCutGenerationTest, AThousandTicketsOfTenCentsAddUpToTheCent)
{
    for (int folio = 1000; folio < 2000; ++folio) {
        sale(2, "0", folio, 0, 0.10, 1, 0.10, "N", 0, "CAJA9");
        money(2, "0", folio, {{-3, 1, 0.10}, {0, 2, 0.10}}, "CAJA9");
    }
    TCON_DB::COMMIT(conn.get(), false);
    EXPECT_EQ(formatFloat("###,###,###.00", cuts->amounts("CAJA9").IMPORTE()), "100.00");
    const CashCutGeneration::Cut cut = cuts->generate("CAJA9", *generation);
    EXPECT_EQ(formatFloat("###,###,###.00", cut.amounts.IMPORTE()), "100.00");
    EXPECT_EQ(value("SELECT IMPORTE FROM CORTE_CAJA WHERE N_CORTE=:N", {{"N", cut.number}}).toDouble(), 100.0);
}

// Who may cut which till: an administrator or a user allowed every till lists them all; any
// other user only the workstation's own.
TEST_F(CashCutGenerationTest, TheTillsAUserMayCut)
{
    exec("INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES ('GENERAR_ALL_CC_SUPER', 'TFCOR_CAJA', 'S')");
    exec("INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES ('GENERAR_ALL_CC_OTRO', 'TFCOR_CAJA', 'N')");
    TCON_DB::COMMIT(conn.get(), false);
    struct Case {
        QString kind, login, listed;
    };
    for (const Case& c : {Case{"ADM", "CAJERO", ""}, Case{"GEN", "SUPER", ""}, Case{"GEN", "OTRO", "CAJA1"},
                          Case{"GEN", "CAJERO", "CAJA1"}}) {
        const TMapString settings{{"TIPO_USUARIO", c.kind}, {"CN", "CAJA1"}};
        EXPECT_EQ(CashCutGeneration::listedPointOfSale(*conn, settings, c.login), c.listed)
            << c.kind.toStdString() << " " << c.login.toStdString();
    }
    EXPECT_EQ(errorOf([&] { CashCutGeneration::listedPointOfSale(*conn, {{"TIPO_USUARIO", "GEN"}}, "CAJERO"); }),
              "NO SE ENCONTRO PARAMETRO DEL SISTEMA:CN");}

// Petty cash is written on the workstation's point of sale, at the server's time, by its user;
// an amount that is not a number writes nothing.
TEST_F(CashCutGenerationTest, PettyCashIsWrittenDownForTheWorkstation)
{
    const TMapString settings{{"CN", "CAJA1"}};
    PettyCashEntry::save(*work, settings, 4, "PAPEL", "150.00");
    PettyCashEntry::save(*work, settings, 4, "AGUA", "49.50");
    EXPECT_EQ(seen("SELECT COUNT(*) FROM CAJA_CHICA WHERE PUNTO_VENTA='CAJA1' AND TIPO_MOV='E' AND ID_USER=4 "
                   "AND N_CORTE IS NULL AND FECHA_MOV BETWEEN DATEADD(-1 MINUTE TO CURRENT_TIMESTAMP) AND "
                   "CURRENT_TIMESTAMP"),
              2);
    EXPECT_EQ(value("SELECT SUM(IMPORTE) FROM CAJA_CHICA").toDouble(), 199.5);
    EXPECT_EQ(errorOf([&] { PettyCashEntry::save(*work, settings, 4, "LUZ", "abc"); }),
              "'abc' no es un valor de punto flotante válido");
    EXPECT_EQ(seen("SELECT COUNT(*) FROM CAJA_CHICA"), 2);
}
