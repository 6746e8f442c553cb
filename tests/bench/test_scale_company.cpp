#include "core/base/TCON_DB.h"
#include "platform/db/Query.h"
#include "support/ScaleBench.h"
#include "support/ScaleCompany.h"
#include "support/TestDb.h"
#include <QCryptographicHash>
#include <gtest/gtest.h>

namespace {

bench::ScalePlan thousandth()
{
    bench::ScalePlan plan;
    plan.scale = 0.001;
    plan.end = QDate(2026, 6, 30);
    return plan;
}

void run(const QString& path, const QString& sql)
{
    TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL(sql);
    q.exec();
    TCON_DB::COMMIT(&conn, true);
}

double total(const QString& path)
{
    TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("SELECT SUM(TOTAL) + SUM(FOLIO_SAL) + SUM(CLIENTE) FROM VENTA");
    q.open();
    const double sum = q.field(0).asDouble();
    q.close();
    TCON_DB::COMMIT(&conn, true);
    return sum;
}

int units(const QString& path)
{
    TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("SELECT COUNT(*) FROM UNIDAD");
    q.open();
    const int n = q.field(0).asInt();
    q.close();
    TCON_DB::COMMIT(&conn, true);
    return n;
}

QByteArray digest(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return hash.result();
}

}  // namespace

// A thousandth of the five-year shop: its mix of documents, and every invariant the scale
// benchmarks rely on holds in what it wrote.
TEST(ScaleCompany, ThousandthOfFiveYearsHoldsItsInvariants)
{
    const QString path = TestDb::freshCopy("escala");
    const bench::ScaleCounts counts = bench::ScaleCompany(thousandth()).generate(path);
    EXPECT_EQ(counts.documents, 1000);
    EXPECT_NEAR(counts.cashTickets, 880, 60);
    EXPECT_NEAR(counts.creditTickets, 90, 40);
    EXPECT_NEAR(counts.invoices, 30, 25);
    EXPECT_GE(counts.cancelled, 1);
    EXPECT_EQ(counts.unsent, 200);
    EXPECT_NEAR(double(counts.lines) / counts.documents, 5, 0.5);
    EXPECT_GT(counts.purchases, 20);
    EXPECT_GE(counts.cfdi, 1);
    EXPECT_EQ(bench::ScaleCompany::check(path, counts), QStringList());

    // The checker is not blind: a payment lost and a movement lost are both reported.
    run(path, "DELETE FROM PAGOS WHERE ID_PAGO = (SELECT MAX(ID_PAGO) FROM PAGOS WHERE TIPO_MOV = 2)");
    run(path, "UPDATE DET_INV_PEPS SET CANTIDAD_SAL = CANTIDAD_SAL + 1 "
              "WHERE ID_PEPS = (SELECT MIN(ID_PEPS) FROM DET_INV_PEPS WHERE ABIERTA = 1)");
    const QStringList failures = bench::ScaleCompany::check(path, counts);
    EXPECT_TRUE(failures.filter("PAGOS").size() == 1 && failures.filter("CARTERA con cargo distinto").size() == 1)
        << failures.join("\n").toStdString();
    EXPECT_EQ(failures.filter("capas").size(), 2) << failures.join("\n").toStdString();
    // The payment lost leaves its cut's amount above what its rows add up to.
    EXPECT_EQ(failures.filter("cortes con importe distinto").size(), 1) << failures.join("\n").toStdString();
}

// The same seed gives the same shop.
TEST(ScaleCompany, SameSeedSameRows)
{
    const QString a = TestDb::freshCopy("escala_a"), b = TestDb::freshCopy("escala_b");
    bench::ScaleCompany(thousandth()).generate(a);
    bench::ScaleCompany(thousandth()).generate(b);
    EXPECT_DOUBLE_EQ(total(a), total(b));
}

// A bench that writes works on a copy of the shared database: the copy takes the writes even when
// the kept file may only be read, and the kept file stays byte for byte as it was.
TEST(ScaleCompany, WorkingCopyTakesTheWritesAndLeavesTheSource)
{
    const QString source = TestDb::freshCopy("fuente");
    const int before = units(source);
    QFile::setPermissions(source, QFile::ReadOwner);
    const QByteArray kept = digest(source);
    QTemporaryDir dir;
    const QString copy = bench::workingCopy(source, dir);
    EXPECT_NE(copy, source);
    run(copy, "INSERT INTO UNIDAD (CVE_UNIDAD, DESCRIPCION) VALUES (999, 'COPIA')");
    EXPECT_EQ(units(copy), before + 1);
    EXPECT_FALSE(kept.isEmpty());
    EXPECT_EQ(digest(source), kept);
    QFile::setPermissions(source, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(units(source), before);
}
