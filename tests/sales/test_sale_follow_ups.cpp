#include "SalesFixture.h"
#include "platform/base/AppError.h"
#include "sales/rules/SaleFollowUps.h"
#include "support/TestErrors.h"
#include "support/TestSql.h"
#include <gtest/gtest.h>

namespace {

class RecordingWebSend : public SaleWebSend {
public:
    explicit RecordingWebSend(QList<WebSaleKey>& sent) : sent_(sent) {}
    QStringList send(TCON_DB&, const WebSaleKey& sale) override
    {
        sent_ << sale;
        return {"0"};
    }

private:
    QList<WebSaleKey>& sent_;
};

// Writes a parameter row on the screen's connection, as a service records what it did, and then
// fails when told to.
void writeMark(TCON_DB& conn, const QString& key)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES (:K, 'PRUEBA', '1')");
    q.bind("K", key);
    q.exec();
}

class WritingWebSend : public SaleWebSend {
public:
    explicit WritingWebSend(QString failure) : failure_(std::move(failure)) {}
    QStringList send(TCON_DB& conn, const WebSaleKey&) override
    {
        writeMark(conn, "ENVIO");
        if (!failure_.isEmpty())
            throw AppError(failure_);
        return {"0", "ENVIADA", "LOG"};
    }

private:
    QString failure_;
};

class WritingMonitor : public CfdiMonitor {
public:
    explicit WritingMonitor(QString failure) : failure_(std::move(failure)) {}
    void run(TCON_DB& conn, const CfdiMonitorJob&) override
    {
        writeMark(conn, "MONITOR");
        if (!failure_.isEmpty())
            throw AppError(failure_);
    }

private:
    QString failure_;
};

}  // namespace

// Without a plugged-in service nothing pretends to have monitored or sent the sale.
using SaleFollowUpsTest = SalesFixture;

TEST_F(SaleFollowUpsTest, UnpluggedServicesRaiseTheirNotConfiguredTextsAndAPluggedOneIsUsedUntilRemoved)
{
    EXPECT_EQ(errorOf([&] { SaleFollowUps::monitor().run(*conn, CfdiMonitorJob{}); }),
              "MONITOR DE FACTURACION ELECTRONICA NO CONFIGURADO");
    EXPECT_EQ(errorOf([&] { SaleFollowUps::webSend().send(*conn, WebSaleKey{}); }),
              "ENVIO DE VENTA WEB NO CONFIGURADO");

    QList<WebSaleKey> sent;
    SaleFollowUps::setWebSend(std::make_unique<RecordingWebSend>(sent));
    EXPECT_EQ(SaleFollowUps::webSend().send(*conn, WebSaleKey{42, "0", 2}), QStringList{"0"});
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].folio, 42);

    SaleFollowUps::setWebSend(nullptr);
    EXPECT_EQ(errorOf([&] { SaleFollowUps::webSend().send(*conn, WebSaleKey{}); }),
              "ENVIO DE VENTA WEB NO CONFIGURADO");
    EXPECT_EQ(sent.size(), 1);
}

// The web send and the monitor work on the screen's connection after the sale's commit: what a
// finished one wrote is committed at once (a later rollback of the screen, as a new sale does,
// must not drop it), and what a failed one left half done never reaches the database when the
// screen commits later (a reprint, the next sale's lines).
class SaleFollowUpsWorkTest : public SalesFixture {
protected:
    void TearDown() override
    {
        SaleFollowUps::setWebSend(nullptr);
        SaleFollowUps::setMonitor(nullptr);
    }
    int marks(const QString& key)
    {
        return readCommitted(path, "SELECT COUNT(*) FROM PARAMS_SYSTEM WHERE ID_PARAM=:K AND MODULO='PRUEBA'",
                             {{"K", key}})
            .toInt();
    }
    // What the screen does with its connection afterwards.
    void laterScreenCommit() { TCON_DB::COMMIT(conn.get(), false); }
    void laterScreenRollback() { TCON_DB::ROLLBACK(conn.get()); }
};

TEST_F(SaleFollowUpsWorkTest, AFinishedWebSendIsCommittedAndAFailedOneLeavesNothingBehind)
{
    const QDateTime when(QDate(2026, 12, 12), QTime(10, 0));
    SaleFollowUps::setWebSend(std::make_unique<WritingWebSend>(QString()));
    EXPECT_EQ(SaleFollowUps::sendToWeb(*conn, WebSaleKey{42, "0", 2}, "CAJA1", when), "0\nENVIADA\nLOG");
    laterScreenRollback();
    EXPECT_EQ(marks("ENVIO"), 1);

    execCommitted(path, "DELETE FROM PARAMS_SYSTEM WHERE MODULO='PRUEBA'");
    SaleFollowUps::setWebSend(std::make_unique<WritingWebSend>("SIN RED"));
    EXPECT_EQ(SaleFollowUps::sendToWeb(*conn, WebSaleKey{43, "0", 2}, "CAJA1", when),
              "NO SE INSERTÓ VENTA WEB SIN RED");
    laterScreenCommit();
    EXPECT_EQ(marks("ENVIO"), 0);
    EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM LOGS_ERRORS WHERE MODULO='VENTASD' AND ERROR_DESC LIKE "
                                  "'NO SE INSERTÓ VENTA WEB SIN RED%'")
                  .toInt(),
              1);
}

TEST_F(SaleFollowUpsWorkTest, AFinishedMonitorIsCommittedAndAFailedOneLeavesNothingBehind)
{
    SaleFollowUps::setMonitor(std::make_unique<WritingMonitor>(QString()));
    SaleFollowUps::runMonitor(*conn, CfdiMonitorJob{});
    laterScreenRollback();
    EXPECT_EQ(marks("MONITOR"), 1);

    execCommitted(path, "DELETE FROM PARAMS_SYSTEM WHERE MODULO='PRUEBA'");
    SaleFollowUps::setMonitor(std::make_unique<WritingMonitor>("PAC SIN RESPUESTA"));
    EXPECT_EQ(errorOf([&] { SaleFollowUps::runMonitor(*conn, CfdiMonitorJob{}); }), "PAC SIN RESPUESTA");
    laterScreenCommit();
    EXPECT_EQ(marks("MONITOR"), 0);
}
