#include "TillTicket.h"
#include "sales/rules/CashCutGeneration.h"
#include "support/StatementWatch.h"
#include "support/TestChild.h"
#include "support/TestDb.h"
#include "support/TestErrors.h"
#include "support/TestServer.h"
#include <gtest/gtest.h>
#include <csignal>

namespace {

// A workstation generating CAJA1's cut; it tells the parent once its number is drawn, just
// before the stamp.
const ChildScenarioRegistration cutScenario("corte", [](const QStringList& args) {
    TCON_DB work(args.value(0), TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    TCON_DB generation(args.value(0), TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    CashCutGeneration(work, 1, "ALM1").generate("CAJA1", generation, [](int) { childReady(); });
    return 0;
});

class CashCutWorkstations : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!TestServer::installed())
            GTEST_SKIP() << "sin servidor Firebird";
        server = std::make_unique<TestServer>();
        name = server->freshCompany("cortes");
        till::prepareCompany(name, TestDb::USER_LINE, TestDb::PASSWORD_LINE, 100);
        tills[0] = std::make_unique<till::Till>(name, TestDb::USER_LINE, TestDb::PASSWORD_LINE, "CAJA1");
        tills[1] = std::make_unique<till::Till>(name, TestDb::USER_LINE, TestDb::PASSWORD_LINE, "CAJA1");
        check = connect();
    }

    void TearDown() override
    {
        if (check)
            TCON_DB::COMMIT(check.get(), true);
    }

    std::unique_ptr<TCON_DB> connect() const
    {
        return std::make_unique<TCON_DB>(name, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    }
    double scalar(const QString& sql)
    {
        TCON_DB::COMMIT(check.get(), false);
        return till::scalar(*check, sql);
    }
    void sell(int till, int tickets = 1)
    {
        for (int i = 0; i < tickets; ++i)
            tills[till]->saveCash(tills[till]->enterTicket());
    }
    int openRows() { return int(scalar("SELECT COUNT(*) FROM PAGOS WHERE N_CORTE IS NULL AND PUNTO_VENTA='CAJA1'")); }

    std::unique_ptr<TestServer> server;
    QString name;
    std::unique_ptr<till::Till> tills[2];
    std::unique_ptr<TCON_DB> check;
};

}  // namespace

// A ticket saved on another workstation after the totals were read and before the stamp is in
// the cut and in its amount, which the query recomputes to the same figure.
TEST_F(CashCutWorkstations, ATicketSavedBeforeTheStampIsInTheCutAndItsAmount)
{
    sell(0, 2);
    auto work = connect(), generation = connect();
    CashCutGeneration cuts(*work, 1, "ALM1");
    const double shown = cuts.amounts("CAJA1").IMPORTE();
    ASSERT_GT(shown, 0);
    const CashCutGeneration::Cut cut = cuts.generate("CAJA1", *generation, [&](int) { sell(1); });
    const double third = scalar("SELECT MAX(TOTAL) FROM VENTA");
    EXPECT_NEAR(cut.amounts.IMPORTE(), shown + third, 0.001);
    EXPECT_EQ(openRows(), 0);
    EXPECT_EQ(scalar(QString("SELECT IMPORTE FROM CORTE_CAJA WHERE N_CORTE=%1").arg(cut.number)),
              cut.amounts.IMPORTE());
    EXPECT_EQ(CashCutGeneration::Amounts::read(*check, 1, "ALM1", cut.number, QString()).IMPORTE(),
              cut.amounts.IMPORTE());
    TCON_DB::COMMIT(generation.get(), true);
    TCON_DB::COMMIT(work.get(), true);
}

// Two workstations cut CAJA1 at once: the one that stamps first takes every payment, the other
// finds nothing left and writes nothing.
TEST_F(CashCutWorkstations, TwoCutsOfOneTillAtOnceMakeOneCut)
{
    sell(0, 2);
    auto work1 = connect(), generation1 = connect(), work2 = connect(), generation2 = connect();
    CashCutGeneration first(*work1, 1, "ALM1"), second(*work2, 1, "ALM1");
    const double open = first.amounts("CAJA1").IMPORTE();
    CashCutGeneration::Cut other;
    const QString refused = errorOf([&] {
        first.generate("CAJA1", *generation1, [&](int) { other = second.generate("CAJA1", *generation2); });
    });
    EXPECT_EQ(refused, "Validacion: Corte sin datos ... ");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CORTE_CAJA"), 1);
    EXPECT_EQ(scalar(QString("SELECT IMPORTE FROM CORTE_CAJA WHERE N_CORTE=%1").arg(other.number)), open);
    EXPECT_EQ(scalar(QString("SELECT COUNT(*) FROM PAGOS WHERE N_CORTE<>%1").arg(other.number)), 0);
    for (TCON_DB* c : {work1.get(), generation1.get(), work2.get(), generation2.get()})
        TCON_DB::COMMIT(c, true);
}

// A workstation killed in the middle of its stamp (held up by a row another one has locked)
// leaves every payment open and no cut.
TEST_F(CashCutWorkstations, AGenerationKilledBeforeItsCommitLeavesEverythingOpen)
{
    sell(0, 2);
    const int open = openRows();
    auto holder = connect();
    till::exec(*holder, "UPDATE PAGOS SET IMPORTE=IMPORTE WHERE ID_PAGO=(SELECT MAX(ID_PAGO) FROM PAGOS)");
    QString failure;
    ChildProgram child = startChild("corte", {name}, &failure);
    ASSERT_TRUE(child.process) << failure.toStdString();
    ASSERT_TRUE(waitForStatements(name, {.text = "SET P.N_CORTE"}));  // its stamp waits on the held row
    ::kill(pid_t(child.process->processId()), SIGKILL);
    ASSERT_TRUE(child.waitForEnd(10000));
    TCON_DB::ROLLBACK(holder.get());
    TCON_DB::COMMIT(holder.get(), true);
    EXPECT_EQ(openRows(), open);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CORTE_CAJA"), 0);
    EXPECT_EQ(scalar("SELECT GEN_ID(FOLIO_CORTE_CAJA, 0) FROM RDB$DATABASE"), 1);  // its number stays used
}
