#include "TillTicket.h"
#include "core/base/TENCRYP_DECRYPT.h"
#include "core/data/tusuario.h"
#include "core/rules/TDMod.h"
#include "inventory/rules/PendingLayers.h"
#include "sales/data/SalesQueries.h"
#include "support/TestChild.h"
#include "support/TestDb.h"
#include "support/TestServer.h"
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// A workstation started from the conf.ini of its home folder, as the program starts: the
// administrator logs in, then it saves one cash ticket ("vender") or lists today's sales
// ("listar"), printing the folios.
const ChildScenarioRegistration workstationScenario("estacion", [](const QStringList& args) {
    TDMod dmod(args.value(0));
    dmod.DataModuleCreate();
    auto conn = dmod.newConnection();
    if (tusuario::FIND_LOGIN(*conn, dmod.CIA, "ADMIN", TENCRYP_DECRYPT::Cifrar("admin", CLAVE_CIFRADO)).isEmpty())
        throw AppError("no entra el administrador");
    childReady();
    if (args.value(1) == "vender") {
        till::Till till(dmod.DB_NAME, dmod.DBZUVA.params.value(0), dmod.DBZUVA.params.value(1), args.value(2));
        std::printf("ticket %d\n", till.saveCash(till.enterTicket()));
    } else {
        db::Query q;
        SalesQueries::GET_VENTASXFOLIO(-1, QDate::currentDate(), QDate::currentDate(), {{"VORDENAR", "FOLIO"}}, q,
                                       *conn);
        for (; !q.eof(); q.next())
            std::printf("venta %d %d\n", q.field("TIPO_DOC").asInt(), q.field("FOLIO").asInt());
    }
    TCON_DB::COMMIT(conn.get(), true);
    std::fflush(stdout);
    return 0;
});

// The program's own commands, as a user types them. Making a company writes it on the server
// with forced writes, page by page: beside a disk that syncs others' files that takes minutes,
// so only a command that never ends fails here.
QString program(const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(TRESOLAN_PROGRAM, args);
    if (!p.waitForFinished(30 * 60 * 1000) || p.exitCode() != 0)
        return "falló: " + QString::fromUtf8(p.readAll());
    return QString::fromUtf8(p.readAll());
}

QString workstation(const QString& home, const QString& action, const QString& computer)
{
    QString failure;
    ChildProgram child = startChild("estacion", {home, action, computer}, &failure);
    if (!child.process)
        return "no arrancó: " + failure;
    if (!child.waitForEnd(120000) || child.process->exitCode() != 0)
        return "falló: " + QString::fromUtf8(child.process->readAll());
    return QString::fromUtf8(child.process->readAllStandardOutput());
}

}  // namespace

// A company made on the server by --init-db, two workstations joined by --connect: a ticket
// saved on one is listed on the other, and stock, ledger and open layers agree.
TEST(TwoWorkstations, ATicketSavedOnOneIsListedOnTheOther)
{
    if (!TestServer::installed())
        GTEST_SKIP() << "sin servidor Firebird";
    TestServer server;
    QTemporaryDir dir;
    const QString passwordFile = dir.filePath("clave");
    QFile secret(passwordFile);
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("masterkey\n");
    secret.close();
    const QString name = server.remoteName(dir.filePath("datos/EMPRESA.FDB"));
    QDir().mkpath(dir.filePath("datos"));
    const QString made = program({"--init-db", name, "--password-file", passwordFile});
    ASSERT_TRUE(made.startsWith("Empresa creada")) << made.toStdString();
    TCON_DB sat(server.remoteName(dir.filePath("datos/SAT.FDB")), TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    EXPECT_GT(till::scalar(sat, "SELECT COUNT(*) FROM CAT_SAT"), 0);
    TCON_DB::COMMIT(&sat, true);
    till::prepareCompany(name, TestDb::USER_LINE, TestDb::PASSWORD_LINE, 100);

    const QString homes[] = {dir.filePath("caja1") + "/", dir.filePath("caja2") + "/"};
    for (const QString& home : homes) {
        const QString joined = program({"--home", home, "--connect", name, "--password-file", passwordFile});
        EXPECT_TRUE(joined.startsWith("Estación unida a " + name)) << joined.toStdString();
    }
    const QString sold = workstation(homes[0], "vender", "CAJA1");
    ASSERT_TRUE(sold.startsWith("ticket ")) << sold.toStdString();
    const int folio = sold.mid(7).trimmed().toInt();
    const QString listed = workstation(homes[1], "listar", "CAJA2");
    EXPECT_TRUE(listed.contains(QString("venta 2 %1\n").arg(folio))) << listed.toStdString();

    TCON_DB check(name, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    EXPECT_TRUE(PendingLayers::list(check).isEmpty());
    for (const QString& product : till::kProducts) {
        const till::StockWays units = till::stockWays(check, product);
        EXPECT_DOUBLE_EQ(units.stock, 99) << product.toStdString();
        EXPECT_DOUBLE_EQ(units.ledger, units.stock) << product.toStdString();
        EXPECT_DOUBLE_EQ(units.layers, units.stock) << product.toStdString();
    }
    TCON_DB::COMMIT(&check, true);
}
