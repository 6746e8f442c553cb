#include "core/base/TCON_DB.h"
#include "sales/data/TPERMISOSXPV.h"
#include "sales/rules/TillPermissionCounts.h"
#include "support/PrintTo.h"
#include "support/StatementWatch.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {

constexpr int B = 'B';
constexpr int D = 'D';
const QString kModule = "TFVENTASGRAL";

class TillPermissionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = TestDb::freshCopy("till_permissions");
        for (const auto& [kind, pv, num] : {std::tuple{"B", "CAJA1", 1}, {"B", "CAJA2", 3}, {"D", "CAJA1", 2}})
            execCommitted(path,
                          "INSERT INTO PERMISOSXPV (TIPO_PERMISO, MODULO, PV, NUM_PERMISOS) VALUES (:T, :M, :P, :N)",
                          {{"T", kind}, {"M", kModule}, {"P", pv}, {"N", num}});
    }
    std::unique_ptr<TPERMISOSXPV> open() const
    {
        return std::make_unique<TPERMISOSXPV>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    }
    int stored(const char* kind, const char* pv) const
    {
        return readCommitted(path, "SELECT NUM_PERMISOS FROM PERMISOSXPV WHERE TIPO_PERMISO=:T AND PV=:P",
                             {{"T", kind}, {"P", pv}})
            .toInt();
    }

    QString path;
};

}  // namespace

TEST_F(TillPermissionsTest, CountersAreReadByKindAndTillAndEachUseCommits)
{
    auto perms = open();
    EXPECT_EQ(perms->FIND_NUM_PERMISOXPV(B, kModule, "CAJA2"), 3);
    EXPECT_EQ(perms->FIND_NUM_PERMISOXPV(D, kModule, "CAJA1"), 2);
    EXPECT_EQ(perms->FIND_NUM_PERMISOXPV(D, kModule, "CAJA2"), 0);  // no row
    EXPECT_EQ(perms->FIND_NUM_PERMISOXPV(B, "OTRA", "CAJA2"), 0);

    EXPECT_TRUE(perms->DECREMENTAR_PERMISO_PV(B, kModule, "CAJA2"));
    EXPECT_EQ(stored("B", "CAJA2"), 2);  // committed: another connection sees it
    EXPECT_FALSE(perms->DECREMENTAR_PERMISO_PV(D, kModule, "CAJA2"));
    EXPECT_EQ(perms->FIND_NUM_PERMISOXPV(D, kModule, "CAJA2"), 0);

    perms->UPDATE_NUM_PERMISOS(B, kModule, -2, "CAJA1");
    EXPECT_EQ(stored("B", "CAJA1"), -2);
    EXPECT_FALSE(perms->DECREMENTAR_PERMISO_PV(B, kModule, "CAJA1"));
    EXPECT_EQ(stored("B", "CAJA1"), -2);

    const TListMapString rows = perms->FIND_PERMISOSXPV(B, kModule);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].value("PV"), "CAJA1");
    EXPECT_EQ(rows[0].value("NUM_PERMISOS"), "-2");
    EXPECT_EQ(rows[1].value("PV"), "CAJA2");
    EXPECT_EQ(rows[1].value("NUM_PERMISOS"), "2");
}

TEST_F(TillPermissionsTest, TwoTillsSpendingTheLastPermissionAtOnceGetItOnce)
{
    auto first = open();
    auto second = open();
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        execCommitted(path, "UPDATE PERMISOSXPV SET NUM_PERMISOS=1 WHERE TIPO_PERMISO='B' AND PV='CAJA1'");
        std::atomic<int> ready = 0;
        bool spent[2] = {false, false};
        auto spend = [&](TPERMISOSXPV& perms, bool& out) {
            ++ready;
            while (ready < 2)
                std::this_thread::yield();
            out = perms.DECREMENTAR_PERMISO_PV(B, kModule, "CAJA1");
        };
        std::thread a(spend, std::ref(*first), std::ref(spent[0]));
        std::thread b(spend, std::ref(*second), std::ref(spent[1]));
        a.join();
        b.join();
        EXPECT_EQ(int(spent[0]) + int(spent[1]), 1);
        EXPECT_EQ(stored("B", "CAJA1"), 0);
    }
}

TEST_F(TillPermissionsTest, AUseWaitingOnAnotherTillsUseSeesItsOutcome)
{
    for (const bool otherCommits : {true, false}) {
        SCOPED_TRACE(otherCommits);
        execCommitted(path, "UPDATE PERMISOSXPV SET NUM_PERMISOS=1 WHERE TIPO_PERMISO='B' AND PV='CAJA1'");
        // Another till has spent the last permission and not yet committed.
        TCON_DB other(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        execSql(other, "UPDATE PERMISOSXPV SET NUM_PERMISOS = NUM_PERMISOS-1 WHERE TIPO_PERMISO='B' AND PV='CAJA1' "
                       "AND NUM_PERMISOS > 0");
        auto perms = open();
        std::atomic<int> outcome = -1;
        std::thread waiting([&] { outcome = perms->DECREMENTAR_PERMISO_PV(B, kModule, "CAJA1") ? 1 : 0; });
        EXPECT_TRUE(waitForStatements(path, {.text = "UPDATE PERMISOSXPV"}));
        EXPECT_EQ(outcome, -1);  // it waits for the other till
        if (otherCommits)
            TCON_DB::COMMIT(&other, true);
        else
            TCON_DB::ROLLBACK(&other);
        waiting.join();
        EXPECT_EQ(outcome, otherCommits ? 0 : 1);
        EXPECT_EQ(stored("B", "CAJA1"), 0);
    }
}

TEST_F(TillPermissionsTest, TheScreenSavesOnlyChangedCountersAndMayGoBelowZero)
{
    auto perms = open();
    TillPermissionCounts counts(B, kModule);
    counts.load(*perms);
    ASSERT_EQ(counts.rows().size(), 2);
    EXPECT_EQ(counts.rows()[0].till, "CAJA1");
    EXPECT_EQ(counts.rows()[1].current, 3);

    // Another till spends one of CAJA2's after the screen read them: saving CAJA1 alone keeps it.
    EXPECT_TRUE(open()->DECREMENTAR_PERMISO_PV(B, kModule, "CAJA2"));
    counts.change(0, -1);
    counts.change(0, -1);
    counts.change(1, +1);
    counts.change(1, -1);
    counts.change(5, +1);
    counts.save(*perms);
    EXPECT_EQ(stored("B", "CAJA1"), -1);
    EXPECT_EQ(stored("B", "CAJA2"), 2);
    EXPECT_EQ(counts.rows()[0].read, -1);  // reloaded
    EXPECT_EQ(counts.rows()[1].read, 2);
    EXPECT_EQ(stored("D", "CAJA1"), 2);
}
