#include "core/base/TCON_DB.h"
#include "finance/data/TPREPAGODAO.h"
#include "finance/rules/BatchPaymentReception.h"
#include "finance/rules/TPREPAGOBUS.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "support/StatementWatch.h"
#include "support/TestChild.h"
#include "support/TestDb.h"
#include "support/TestServer.h"
#include "support/TestSql.h"
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

const QDateTime PAID_AT(QDate(2026, 3, 10), QTime(12, 0));

TListMapString viewOf(TCON_DB& conn, const QString& pv, const QDateTime& idFecha)
{
    db::Query q;
    TPREPAGODAO::getPreventaByKeys(pv, 7, idFecha, conn, q, "CTRL");
    TListMapString rows;
    for (; !q.eof(); q.next()) {
        TMapString row;
        for (int i = 0; i < q.fieldCount(); ++i)
            row.insert(q.fieldName(i).toUpper(), db::displayText(q.field(i).value()).trimmed());
        rows << row;
    }
    return rows;
}

// A workstation processing a batch once the start file exists (arguments: database, workstation,
// batch instant, start file), printing the messages of the processing.
const ChildScenarioRegistration batchScenario("lote", [](const QStringList& args) {
    TCON_DB conn(args.value(0), TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    conn.DBT_->params << "lock_timeout=5";
    const QDateTime idFecha = TPREPAGOBUS::instant(args.value(2));
    const TListMapString rows = viewOf(conn, args.value(1), idFecha);
    TCON_DB::COMMIT(&conn, false);
    childReady();
    while (!QFile::exists(args.value(3)))
        QThread::msleep(2);
    const QStringList messages = BatchPaymentReception::applyWaiting({args.value(1), 7, "ALM1"}, idFecha, rows, conn);
    std::printf("%s\n", qPrintable(messages.join('|')));
    std::fflush(stdout);
    TCON_DB::COMMIT(&conn, true);
    return 0;
});

class BatchWorkstations : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!TestServer::installed())
            GTEST_SKIP() << "no Firebird server";
        server = std::make_unique<TestServer>();
        name = server->freshCompany("payment_batches_server");
        exec("INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE) VALUES (1, 8, 'ABARROTES LUNA')");
        exec("INSERT INTO TIPO_PAGOS (ID_TIPO_PAGO, DESC_TIPO_PAGO, ORDERBY, B_STATUS) VALUES (0, 'EFECTIVO', 1, 1)");
        for (const auto& [folio, importe] : {std::pair{1, 100.0}, std::pair{2, 50.0}, std::pair{3, 100.0}})
            exec("INSERT INTO CARTERA (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, CLIENTE, FECHA, IMPORTE, PAGADO, "
                 "ORIGEN, TIPO_PAGO, STATUS) VALUES (1, 2, '0', :F, 'ALM1', 8, '2026-03-01', :I, 0, 'N', 1, 0)",
                 {{"F", folio}, {"I", importe}});
        start = dir.filePath("arranque");
    }

    void exec(const QString& sql, const QVariantMap& params = {}) const { execCommitted(name, sql, params); }
    QVariant read(const QString& sql) const { return readCommitted(name, sql); }

    // A batch of workstation pv paying each folio the amount given, committed; its instant.
    QDateTime batch(const QString& pv, const QList<std::pair<int, double>>& payments)
    {
        TCON_DB conn(name, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        BatchPaymentReception b(
            conn, [this] { return std::make_unique<TCON_DB>(name, TestDb::USER_LINE, TestDb::PASSWORD_LINE); },
            {pv, 7, "ALM1"});
        QList<TVENTAGRAL> documents;
        for (const auto& [folio, amount] : payments) {
            TVENTAGRAL v;
            v.vtipo_doc = 2;
            v.VSERIE = "0";
            v.vfolio = folio;
            v.VCLIENTE = 8;
            v.vpago = amount;
            documents << v;
        }
        TMapString data = b.datoPago(0, PAID_AT);
        inTransaction(conn, true,
                      [&] { TPREPAGOBUS::FILL_PREPAGO_FROM_LISTVENTA(b.idFecha(), pv, 7, data, documents, conn); });
        return b.idFecha();
    }

    ChildProgram station(const QString& pv, const QDateTime& idFecha)
    {
        QString failure;
        ChildProgram child = startChild("lote", {name, pv, TPREPAGOBUS::text(idFecha), start}, &failure);
        EXPECT_TRUE(child.process) << failure.toStdString();
        return child;
    }

    static QString answer(ChildProgram& child)
    {
        EXPECT_TRUE(child.waitForEnd(60000));
        return QString::fromUtf8(child.process->readAllStandardOutput()).trimmed();
    }

    std::unique_ptr<TestServer> server;
    QString name;
    QTemporaryDir dir;
    QString start;
};

}  // namespace

TEST_F(BatchWorkstations, AKilledLineLeavesNeitherPaymentNorItsStatus)
{
    const QDateTime idFecha = batch("CAJA1", {{1, 60}});
    TCON_DB holder(name, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    execSql(holder, "UPDATE CARTERA SET PAGADO=PAGADO WHERE FOLIO=1");
    ChildProgram child = station("CAJA1", idFecha);
    ASSERT_TRUE(child.process);
    QFile(start).open(QIODevice::WriteOnly);
    ASSERT_TRUE(waitForStatements(name));  // the line is claimed and waits for the receivable
    ASSERT_EQ(child.process->state(), QProcess::Running);
    child.process->kill();
    ASSERT_TRUE(child.waitForEnd(10000));
    TCON_DB::ROLLBACK(&holder);
    EXPECT_EQ(read("SELECT COUNT(*) FROM PAGOS").toInt(), 0);
    EXPECT_DOUBLE_EQ(read("SELECT PAGADO FROM CARTERA WHERE FOLIO=1").toDouble(), 0);
    EXPECT_EQ(read("SELECT STATUS FROM PREPAGO").toInt(), 1);
}

TEST_F(BatchWorkstations, OneBatchProcessedTwiceAtOnceAppliesEachLineOnce)
{
    const QDateTime idFecha = batch("CAJA1", {{1, 60}, {2, 50}, {3, 25}});
    std::vector<ChildProgram> stations;
    for (int i = 0; i < 2; ++i)
        stations.push_back(station("CAJA1", idFecha));
    QFile(start).open(QIODevice::WriteOnly);
    for (ChildProgram& s : stations)
        answer(s);
    EXPECT_EQ(read("SELECT COUNT(*) FROM PAGOS WHERE TIPO_MOV=2").toInt(), 3);
    EXPECT_EQ(read("SELECT COUNT(DISTINCT FOLIO) FROM PAGOS WHERE TIPO_MOV=2").toInt(), 3);
    EXPECT_DOUBLE_EQ(read("SELECT SUM(PAGADO) FROM CARTERA").toDouble(), 135);
    EXPECT_EQ(read("SELECT COUNT(*) FROM PREPAGO WHERE STATUS=10").toInt(), 3);
}

TEST_F(BatchWorkstations, TwoWorkstationsNeverPayMoreThanTheBalance)
{
    const QDateTime one = batch("CAJA1", {{1, 80}});
    const QDateTime two = batch("CAJA2", {{1, 80}});
    ChildProgram a = station("CAJA1", one);
    ChildProgram b = station("CAJA2", two);
    QFile(start).open(QIODevice::WriteOnly);
    QStringList answers{answer(a), answer(b)};
    answers.sort();
    EXPECT_EQ(answers, QStringList({"PAGO CTRL: 1",
                                    "PAGO CTRL: 1|ERROR|Error al aplicar el pago a la nota:1:Error Monto abono, mayor "
                                    "al saldo ..."}));
    EXPECT_DOUBLE_EQ(read("SELECT PAGADO FROM CARTERA WHERE FOLIO=1").toDouble(), 80);
    EXPECT_EQ(read("SELECT COUNT(*) FROM PAGOS WHERE TIPO_MOV=2").toInt(), 1);
    EXPECT_EQ(read("SELECT COUNT(*) FROM PREPAGO WHERE STATUS=1").toInt(), 1);
    EXPECT_EQ(read("SELECT COUNT(*) FROM PREPAGO WHERE STATUS=10").toInt(), 1);
}
