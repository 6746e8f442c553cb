/*
 * Checks that the monthly summary tables of products sold and payments received stay equal to the
 * rows they sum, and that reads based on them give the right figures. One test replays a list of
 * write steps on a fresh database copy and recounts after each step, then damages both tables to
 * prove that the recount notices. The other fills three months with sales and payments and
 * compares the program's two reads with plain sums over the rows. Connections share just the
 * database file at path, so data has to be committed before another connection checks it.
 */
#include "core/base/TCON_DB.h"
#include "finance/rules/ReceivedPayments.h"
#include "platform/db/Query.h"
#include "sales/data/SalesQueries.h"
#include "support/PrintTo.h"
#include "support/Summaries.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include <QDateTime>
#include <QMap>
#include <gtest/gtest.h>

namespace {

// One group of writes, run in order within a single transaction. Steps build on what earlier ones
// committed: the cancellation in the fifth step needs the January ticket of the first, for
// example. Moving or removing a step can leave a later UPDATE or DELETE with no rows to match, and
// it would then test nothing.
struct Step {
    // Printed when the check after the step fails, to tell which kind of write broke a summary.
    const char* what;
    QStringList statements;
};

// Sales, their lines, receivables and payments written in every order and changed in every way
// the writers of the program do, over three months.
const QList<Step> kSteps{
    {"ticket de enero, encabezado y luego partidas",
     {"INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, FECHA, STATUS, ORIGEN, TOTAL, FAC_ALM) "
      "VALUES (1, 2, '0', 1, '2024-01-10 10:00', 0, 'N', 100, 'ALM1')",
      "INSERT INTO FAC_DET (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, PRODUCTO, CVE_UNIDAD, CB, CANTIDAD) "
      "VALUES (1, 2, '0', 1, 1, 'ARROZ', 1, '750001', 2)",
      "INSERT INTO FAC_DET (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, PRODUCTO, CVE_UNIDAD, CB, CANTIDAD) "
      "VALUES (1, 2, '0', 1, 2, 'AGUA', 2, NULL, 1.5)"}},
    {"factura de enero, partidas antes que el encabezado",
     {"INSERT INTO FAC_DET (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, PRODUCTO, CVE_UNIDAD, CB, CANTIDAD) "
      "VALUES (1, 1, 'A', 7, 1, 'ARROZ', 1, '750001', 4)",
      "INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, FECHA, STATUS, ORIGEN, TOTAL, FAC_ALM) "
      "VALUES (1, 1, 'A', 7, '2024-01-31 23:59', 0, 'N', 50, 'ALM1')"}},
    {"factura hecha de tickets, que no cuenta",
     {"INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, FECHA, STATUS, ORIGEN, FAC_ALM) "
      "VALUES (1, 1, 'A', 8, '2024-01-15', 0, 'T', 'ALM1')",
      "INSERT INTO FAC_DET (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, PRODUCTO, CVE_UNIDAD, CB, CANTIDAD) "
      "VALUES (1, 1, 'A', 8, 1, 'ARROZ', 1, '750001', 9)"}},
    {"cambios de partidas: cantidad, codigo, borrado",
     {"UPDATE FAC_DET SET CANTIDAD = 3 WHERE TIPO_DOC = 2 AND FOLIO = 1 AND CTRL = 1",
      "UPDATE FAC_DET SET CB = '750009' WHERE TIPO_DOC = 2 AND FOLIO = 1 AND CTRL = 2",
      "UPDATE FAC_DET SET NOMBRE = 'SIN EFECTO' WHERE TIPO_DOC = 1 AND FOLIO = 7",
      "DELETE FROM FAC_DET WHERE TIPO_DOC = 1 AND FOLIO = 8"}},
    {"ticket de febrero (pliega enero) y cancelacion del de enero",
     {"INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, FECHA, STATUS, ORIGEN, FAC_ALM) "
      "VALUES (1, 2, '0', 2, '2024-02-01 08:00', 0, 'N', 'ALM1')",
      "INSERT INTO FAC_DET (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, PRODUCTO, CVE_UNIDAD, CB, CANTIDAD) "
      "VALUES (1, 2, '0', 2, 1, 'ARROZ', 1, '750001', 1)",
      "UPDATE VENTA SET STATUS = 5 WHERE TIPO_DOC = 2 AND FOLIO = 1"}},
    {"factura que pasa a hecha de tickets, venta movida de mes, venta borrada",
     {"UPDATE VENTA SET ORIGEN = 'T' WHERE TIPO_DOC = 1 AND FOLIO = 7",
      "UPDATE VENTA SET ORIGEN = 'N', FECHA = '2024-03-02' WHERE TIPO_DOC = 1 AND FOLIO = 8",
      "INSERT INTO FAC_DET (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, PRODUCTO, CVE_UNIDAD, CB, CANTIDAD) "
      "VALUES (1, 1, 'A', 8, 1, 'AGUA', 2, NULL, 6)",
      "UPDATE VENTA SET FECHA = '2024-01-20' WHERE TIPO_DOC = 2 AND FOLIO = 2",
      "UPDATE VENTA SET TOTAL = 1 WHERE TIPO_DOC = 2 AND FOLIO = 2",
      "DELETE FROM VENTA WHERE TIPO_DOC = 2 AND FOLIO = 2"}},
    {"cobros antes y despues de su cuenta",
     {"INSERT INTO PAGOS (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, FECHA_COB, IMPORTE, TIPO_MOV) "
      "VALUES (1, 1, 'A', 7, 'ALM1', '2024-01-31 10:00', 20.10, 2)",
      "INSERT INTO PAGOS (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, FECHA_COB, IMPORTE, TIPO_MOV) "
      "VALUES (1, 1, 'A', 7, 'ALM1', '2024-01-31 10:00', 50, 1)",
      "INSERT INTO CARTERA (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, IMPORTE, TIPO_PAGO) "
      "VALUES (1, 1, 'A', 7, 'ALM1', 50, 1)",
      "INSERT INTO PAGOS (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, FECHA_COB, IMPORTE, TIPO_MOV) "
      "VALUES (1, 1, 'A', 7, 'ALM1', '2024-02-03 10:00', 9.95, 2)",
      "INSERT INTO PAGOS (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, FECHA_COB, IMPORTE, TIPO_MOV) "
      "VALUES (1, 1, 'A', 7, 'ALM2', '2024-02-03 10:00', 3, 2)",
      "UPDATE CARTERA SET PAGADO = 30.05 WHERE TIPO_DOC = 1 AND FOLIO = 7"}},
    {"cuenta de contado a credito y de almacen, cobro cambiado y borrado",
     {"UPDATE CARTERA SET TIPO_PAGO = 0 WHERE TIPO_DOC = 1 AND FOLIO = 7",
      "UPDATE CARTERA SET FAC_ALM = 'ALM2' WHERE TIPO_DOC = 1 AND FOLIO = 7",
      "UPDATE PAGOS SET IMPORTE = 4, FECHA_COB = '2024-03-01' WHERE FAC_ALM = 'ALM2' AND TIPO_MOV = 2",
      "UPDATE CARTERA SET FAC_ALM = 'ALM1' WHERE TIPO_DOC = 1 AND FOLIO = 7",
      "DELETE FROM PAGOS WHERE IMPORTE = 9.95"}},
    {"borrado de la cuenta",
     {"INSERT INTO CARTERA (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, IMPORTE, TIPO_PAGO) "
      "VALUES (1, 2, '0', 1, 'ALM1', 100, 0)",
      "INSERT INTO PAGOS (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, FECHA_COB, IMPORTE, TIPO_MOV) "
      "VALUES (1, 2, '0', 1, 'ALM1', '2024-03-05', 100, 2)",
      "DELETE FROM CARTERA WHERE TIPO_DOC = 1 AND FOLIO = 7"}},
    {"venta y cobro de abril, que pliegan los cambios tardios de meses anteriores",
     {"INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, FECHA, STATUS, ORIGEN, FAC_ALM) "
      "VALUES (1, 2, '0', 3, '2024-04-01', 0, 'N', 'ALM1')",
      "INSERT INTO FAC_DET (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, PRODUCTO, CVE_UNIDAD, CB, CANTIDAD) "
      "VALUES (1, 2, '0', 3, 1, 'ARROZ', 1, '750001', 1)",
      "INSERT INTO CARTERA (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, IMPORTE, TIPO_PAGO) "
      "VALUES (1, 2, '0', 3, 'ALM1', 10, 0)",
      "INSERT INTO PAGOS (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, FECHA_COB, IMPORTE, TIPO_MOV) "
      "VALUES (1, 2, '0', 3, 'ALM1', '2024-04-01', 10, 2)"}},
};

class MonthlySummariesTest : public ::testing::Test {
protected:
    // Each test gets its own copy, so the summaries one test changes by hand do not reach another.
    void SetUp() override { path = TestDb::freshCopy("resumenes"); }

    // Recounts on a connection of its own, so it sees what was committed and nothing still pending
    // elsewhere. An empty list means that the summaries and the rows agree.
    QStringList differences()
    {
        TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        const QStringList out = bench::summaries::differences(conn);
        TCON_DB::COMMIT(&conn, true);
        return out;
    }

    QString path;
};

// A ticket of 2 pieces in each day of February and March 2024, and 1 in January's last day;
// invoices not made from tickets on some days; a cancelled ticket; payments on each of them.
void fillThreeMonths(const QString& path)
{
    TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    int folio = 0;
    // The range covers 61 days: January 31, the 29 days of February 2024 and the 31 of March.
    // January is thus present by its last day alone, which tests the edge of a month.
    for (QDate day(2024, 1, 31); day <= QDate(2024, 3, 31); day = day.addDays(1)) {
        // Days divisible by 5 get an invoice and the others a ticket, so both kinds fall in
        // February and March.
        const int kind = day.day() % 5 == 0 ? 1 : 2;
        // The folio goes up here, once a day. The maps below must use the plain value, or the
        // day's sale, line, receivable and payment would no longer belong together.
        const QVariantMap doc{{"K", kind}, {"F", ++folio}};
        const QVariant when = QDateTime(day, QTime(13, 0));
        // Between 1 and 3 pieces, depending on the day: the 31st gives 31 % 3 + 1 = 2 and the 17th
        // gives 3. Neighbouring days differ, so a period that is off by a day changes the totals.
        const QVariant pieces = day.day() % 3 + 1;
        const QVariant product = day.day() % 2 ? "ARROZ" : "AGUA";
        // The sale of the 17th is stored as cancelled, but its line, receivable and payment are
        // written like any other day's. It must be missing from the best sellers and still count
        // among the payments.
        execSql(conn,
                "INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, FECHA, STATUS, ORIGEN, FAC_ALM) "
                "VALUES (1, :K, 'A', :F, :D, :S, 'N', 'ALM1')",
                {{"K", kind}, {"F", folio}, {"D", when}, {"S", day.day() == 17 ? 5 : 0}});
        execSql(conn,
                "INSERT INTO FAC_DET (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, PRODUCTO, CVE_UNIDAD, CB, CANTIDAD) "
                "VALUES (1, :K, 'A', :F, 1, :P, 1, :P, :Q)",
                {{"K", kind}, {"F", folio}, {"P", product}, {"Q", pieces}});
        execSql(conn,
                "INSERT INTO CARTERA (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, CLIENTE, IMPORTE, TIPO_PAGO) "
                "VALUES (1, :K, 'A', :F, 'ALM1', 1, 100, 1)",
                doc);
        // The payment follows the pieces: 2 pieces give 20.02 and the 3 of the 17th give 30.03.
        execSql(conn,
                "INSERT INTO PAGOS (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, FECHA_COB, IMPORTE, TIPO_MOV) "
                "VALUES (1, :K, 'A', :F, 'ALM1', :D, :Q * 10.01, 2)",
                {{"K", kind}, {"F", folio}, {"D", when}, {"Q", pieces}});
    }
    // The reads and the counts run on other connections, which see none of this until it is
    // committed.
    TCON_DB::COMMIT(&conn, true);
}

}  // namespace

// After each kind of write, committed or rolled back, every summary agrees with a recount of the
// rows it sums; the signed rows of earlier months, late changes too, are folded by the next
// change of a later month.
TEST_F(MonthlySummariesTest, EveryWriteKeepsTheSummariesEqualToARecount)
{
    for (const Step& step : kSteps) {
        // The same statements run twice from the same state, first undone and then kept. If the
        // rollback left anything in a summary, the recount after the committed run would find it
        // counted twice.
        for (const bool commit : {false, true}) {
            // A new connection for each run, closed at the end of the block, so no transaction is
            // open when differences() recounts.
            TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
            for (const QString& sql : step.statements)
                execSql(conn, sql);
            if (commit)
                TCON_DB::COMMIT(&conn, true);
            else
                TCON_DB::ROLLBACK(&conn);
        }
        EXPECT_EQ(differences(), QStringList()) << step.what;
    }
    // The last step writes a sale and a payment in April, which must have folded all that was
    // pending for earlier months, including the January and March changes made late.
    EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM RESUMEN_VENTA_PRODUCTO WHERE PLEGADO = 0 AND MES < "
                                  "'2024-04-01'")
                  .toInt(),
              0);
    EXPECT_EQ(
        readCommitted(path, "SELECT COUNT(*) FROM RESUMEN_COBRO WHERE PLEGADO = 0 AND MES < '2024-04-01'").toInt(), 0);
    // Folding must leave folded rows behind. Without this, the zero counts above would also hold
    // for an empty table.
    EXPECT_GT(readCommitted(path, "SELECT COUNT(*) FROM RESUMEN_VENTA_PRODUCTO WHERE PLEGADO = 1").toInt(), 0);

    // The recount sees a summary that went wrong, in either table, and says which key.
    execCommitted(path, "UPDATE RESUMEN_VENTA_PRODUCTO SET CANTIDAD = CANTIDAD + 1 WHERE PRODUCTO = 'ARROZ' "
                        "AND MES = '2024-04-01'");
    // One cent is enough: the recount has to report differences of that size.
    execCommitted(path, "UPDATE RESUMEN_COBRO SET IMPORTE = IMPORTE - 0.01 WHERE MES = '2024-04-01'");
    const QStringList wrong = differences();
    // An ASSERT, because the lines below index the list and would read past its end if an entry
    // were missing. The order is fixed too, sales before payments.
    ASSERT_EQ(wrong.size(), 2) << wrong.join("\n").toStdString();
    EXPECT_TRUE(wrong[0].startsWith("RESUMEN_VENTA_PRODUCTO (1, 01/04/2024, ARROZ, 1, 750001)"))
        << wrong[0].toStdString();
    EXPECT_TRUE(wrong[1].startsWith("RESUMEN_COBRO (1, ALM1, 01/04/2024, 2, 0)")) << wrong[1].toStdString();
    // Takes back the two changes made by hand, so the summaries match their rows again.
    execCommitted(path, "UPDATE RESUMEN_VENTA_PRODUCTO SET CANTIDAD = CANTIDAD - 1 WHERE PRODUCTO = 'ARROZ' "
                        "AND MES = '2024-04-01'");
    execCommitted(path, "UPDATE RESUMEN_COBRO SET IMPORTE = IMPORTE + 0.01 WHERE MES = '2024-04-01'");
}

// The best sellers and the received payments' total read whole months from the summaries and the
// days around them from the rows: the same figures as the rows alone give, for any period.
TEST_F(MonthlySummariesTest, ReadsOverMonthsGiveTheFiguresOfTheRows)
{
    fillThreeMonths(path);
    TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    // The periods cover the ways a range can meet whole months: three full months, one full month,
    // a full February with a day on each side, and two partial months with no full one between.
    // Then come a single day whose sale is cancelled, a February cut one day short because 2024
    // has a 29th, a reversed range that must give nothing, and a range far wider than the data.
    const QList<std::pair<QDate, QDate>> periods{
        {{2024, 1, 1}, {2024, 3, 31}},  {{2024, 2, 1}, {2024, 2, 29}},  {{2024, 1, 31}, {2024, 3, 1}},
        {{2024, 2, 10}, {2024, 3, 20}}, {{2024, 2, 17}, {2024, 2, 17}}, {{2023, 12, 1}, {2024, 2, 28}},
        {{2024, 3, 1}, {2024, 2, 1}},   {{2023, 1, 1}, {2024, 12, 31}},
    };
    ReceivedPayments payments(conn, 1, "ALM1");
    for (const auto& [first, last] : periods) {
        SCOPED_TRACE(first.toString(Qt::ISODate).toStdString() + " a " + last.toString(Qt::ISODate).toStdString());
        db::Query best;
        SalesQueries::MASVENDIDOSXCB(1, first, last, best, conn);
        // Keyed by product alone, which works because fillThreeMonths gives each product a single
        // unit and CB. A second row for a product would replace the first, so a read that failed
        // to add its months and days together would show up as a wrong figure.
        QMap<QString, double> shown, counted;
        // There is no open() here, unlike the loop below: MASVENDIDOSXCB hands the query back
        // already open.
        for (; !best.eof(); best.next())
            shown.insert(best.field("PRODUCTO").asString(), best.field("TOTAL").asDouble());
        db::Query rows;
        conn.SET_PROPERTIES(rows);
        // The plain sum has no condition on ORIGEN, since fillThreeMonths writes no invoices made
        // from tickets. Adding some there would require leaving them out here.
        rows.setSQL("SELECT F.PRODUCTO, SUM(F.CANTIDAD) FROM VENTA V JOIN FAC_DET F ON F.CIA = V.CIA "
                    "AND F.TIPO_DOC = V.TIPO_DOC AND F.SERIE = V.SERIE AND F.FOLIO = V.FOLIO WHERE V.CIA = 1 "
                    "AND V.STATUS <> 5 AND V.FECHA >= :A AND V.FECHA < :B GROUP BY 1");
        // The end is the start of the day after the last one and is itself excluded, so the sales
        // made at 13:00 on the last day are counted.
        rows.bind("A", first.startOfDay()).bind("B", last.addDays(1).startOfDay());
        for (rows.open(); !rows.eof(); rows.next())
            counted.insert(rows.field(0).asString(), rows.field(1).asDouble());
        // Quantities are whole pieces, which a double holds exactly, so the maps can be compared
        // without a tolerance.
        EXPECT_EQ(shown, counted);

        ReceivedPayments::Filter filter;
        filter.from = first;
        filter.to = last;
        db::Query listed;
        // One call gives both results checked below, the total as its return value and the list of
        // payments through listed.
        const double total = payments.BBCONSULTARClick(filter, listed);
        int count = 0;
        // Folios start at 1, so 0 lets the first row pass. After that no folio may be lower than
        // the one before it.
        for (int folio = 0; !listed.eof(); listed.next(), ++count) {
            EXPECT_GE(listed.field("FOLIO").asInt(), folio);
            folio = listed.field("FOLIO").asInt();
        }
        // The count filters by date alone, though payments was built for ALM1. They agree because
        // each payment stored by fillThreeMonths is in that warehouse.
        EXPECT_EQ(count, readCommitted(path, "SELECT COUNT(*) FROM PAGOS WHERE FECHA_COB >= :A AND FECHA_COB < :B",
                                       {{"A", first.startOfDay()}, {"B", last.addDays(1).startOfDay()}})
                             .toInt());
        // COALESCE turns the NULL sum of an empty period, such as the reversed one, into 0. The
        // tolerance is there because multiples of 10.01 are not exact in binary and the two sides
        // may add them in a different order.
        EXPECT_NEAR(total,
                    readCommitted(path,
                                  "SELECT COALESCE(SUM(IMPORTE), 0) FROM PAGOS WHERE FECHA_COB >= :A "
                                  "AND FECHA_COB < :B",
                                  {{"A", first.startOfDay()}, {"B", last.addDays(1).startOfDay()}})
                        .toDouble(),
                    1e-6);
    }
    TCON_DB::COMMIT(&conn, true);
}
