/*
 * Tests the saving of one payment against a supplier's invoice: the movement row in PAGOS_COMPRAS,
 * the PAGADO total in CARTERA_PROV and a typed exchange rate in TIPO_CAMBIO must change together
 * or not at all. Most tests seed payables through the fixture, save through SupplierPayment and
 * read the tables back. Refusals are compared as text, which failure() takes from the exception
 * thrown. The SupplierPaymentServer tests need a Firebird server, because there several threads
 * work on one database.
 */
#include "core/base/FormatFloat.h"
#include "core/base/SystemFormat.h"
#include "finance/SupplierFixture.h"
#include "finance/rules/PayablesQuery.h"
#include "finance/rules/SupplierPayment.h"
#include "platform/base/AppError.h"
#include "support/TestServer.h"
#include "sync/RowHold.h"
#include <QDateTime>
#include <optional>
#include <thread>

namespace {

const QDate PAY_DAY(2026, 3, 15);

// Runs work and turns its outcome into text: what() read as UTF-8, or an empty string when nothing
// was thrown. Comparing the result with "" therefore asserts success. An exception not derived
// from std::exception passes through and fails the test.
QString failure(const std::function<void()>& work)
{
    try {
        work();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// Takes the expected text from the converter itself, so the tests need not repeat its wording. It
// is empty when text converts.
QString conversionMessage(const QString& text)
{
    return failure([&] { sysfmt::toFloatOrRaise(text); });
}

class SupplierPaymentTest : public SupplierFixture {
protected:
    // Sets neither bank, currency nor rate. The first test relies on those defaults being stored
    // as bank 0 and rate 1; tests of foreign invoices set them afterwards.
    SupplierPayment::Payment payment(const QString& prov, const QString& folio, double amount) const
    {
        SupplierPayment::Payment p;
        p.prov = prov;
        p.folio = folio;
        p.paymentType = 1;
        p.date = PAY_DAY;
        p.cheque = "CH-0042";
        p.reference = "PAGO MARZO";
        p.amount = amount;
        return p;
    }
};

}  // namespace

TEST_F(SupplierPaymentTest, APaymentWritesItsRowAndRaisesThePayableInOneCommit)
{
    payable("P1", "F-9", 250);
    SupplierPayment rules(connector(path), 1);
    const TListMapString listed = SupplierPayment::invoices(*connect(), "P1");
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].value("SALDO").toDouble(), 250);

    rules.save(payment("P1", "F-9", 100));

    EXPECT_EQ(paid("P1", "F-9"), 100);
    auto conn = connect();
    db::Query q;
    conn->SET_PROPERTIES(q);
    // The columns are read by position below, so the field numbers must follow the order of this
    // list. FECHA_COB takes the payment's date, while FECHA is the day of capture; the engine
    // compares it with its own CURRENT_DATE, so the client's clock plays no part.
    q.setSQL("SELECT TIPO_DOC, TIPO_MOV, NO_DOC, TIPO_PAGO, ID_BANCO, FECHA_COB, TIPO_CAMBIO, CONCEPTO, NO_CHEQUE, "
             "IMPORTE, ID_PROV, CAST(FECHA AS DATE) = CURRENT_DATE FROM PAGOS_COMPRAS WHERE TIPO_MOV=2");
    q.open();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.field(0).asInt(), 1);
    EXPECT_EQ(q.field(1).asInt(), 2);
    EXPECT_EQ(q.field(2).asInt(), 0);
    EXPECT_EQ(q.field(3).asInt(), 1);
    // No bank chosen stores bank 0.
    EXPECT_EQ(q.field(4).asInt(), 0);
    EXPECT_EQ(q.field(5).value().toDateTime().date(), PAY_DAY);
    EXPECT_EQ(q.field(6).asDouble(), 1);
    EXPECT_EQ(q.field(7).asString(), "PAGO MARZO");
    EXPECT_EQ(q.field(8).asString(), "CH-0042");
    EXPECT_EQ(q.field(9).asDouble(), 100);
    EXPECT_EQ(q.field(10).asString(), "P1");
    EXPECT_TRUE(q.field(11).value().toBool());
    // Reaching the end after one step proves that the save wrote a single payment row.
    q.next();
    EXPECT_TRUE(q.eof());
    q.close();
    TCON_DB::COMMIT(conn.get(), true);
    EXPECT_EQ(rules.lastPaidFolio(), "F-9");
    EXPECT_EQ(rules.lastPaidSupplier(), "P1");
    // One payment row exists, so a count of 2 shows that this list holds more than payments.
    const TListMapString moves = SupplierPayment::movements(*connect(), "F-9", "P1");
    ASSERT_EQ(moves.size(), 2);
}

TEST_F(SupplierPaymentTest, TypedAmountsAreCheckedAgainstTheListedBalance)
{
    const QString overpaid = "EL ABONO ES MAYOR AL SALDO DE LA FACTURA FAVOR DE VERIFICARLO";
    const QString belowCent = "Error: EL IMPORTE DEBE SER MAYOR A CERO";
    // The limit has a small tolerance: against a balance of 250, 250.005 passes and 250.02 is
    // refused. At the low end 0.009 counts as nothing, just like 0 and -5, while an empty text has
    // a message of its own.
    const struct {
        const char* text;
        QString message;
    } cases[] = {{"250.005", {}},
                 {"250.02", overpaid},
                 {"", "ERROR EL IMPORTE NO EXISTE"},
                 {"0", belowCent},
                 {"-5", belowCent},
                 {"0.009", belowCent},
                 {"abc", conversionMessage("abc")}};
    for (const auto& c : cases)
        EXPECT_EQ(failure([&] { SupplierPayment::readAmount(c.text, 250); }), c.message) << c.text;
    // Without this check the "abc" case would also pass if the converter accepted the text, since
    // both sides would be empty.
    EXPECT_FALSE(conversionMessage("abc").isEmpty());

    // The rules refuse such an amount even when a caller skips the check.
    payable("P1", "F-9", 250);
    SupplierPayment rules(connector(path), 1);
    EXPECT_EQ(failure([&] { rules.save(payment("P1", "F-9", -5)); }), belowCent);
    // The refusal comes before either table is touched: no movement row, and PAGADO still 0.
    EXPECT_EQ(movementRows(), 0);
    EXPECT_EQ(paid("P1", "F-9"), 0);
}

TEST_F(SupplierPaymentTest, TheStoredInvoiceDecidesAndARefusalWritesNothing)
{
    // The fourth argument is what was already paid, the fifth the state that makes F-CAN count as
    // cancelled. F-PAID is left owing 100 - 99.95 = 0.05.
    payable("P1", "F-PAID", 100, 99.95);
    payable("P1", "F-CAN", 100, 0, 5);
    payable("P1", "F-OVER", 100, 0);
    SupplierPayment rules(connector(path), 1);
    // F-PAID is offered exactly its 0.05 balance and is still refused, so the reason is its being
    // counted as paid and not the size of the amount.
    const struct {
        const char* folio;
        double amount;
        const char* message;
    } cases[] = {{"F-PAID", 0.05, "Error FACTURA YA PAGADA "},
                 {"F-CAN", 10, "Error FACTURA CANCELADA "},
                 {"F-NONE", 10, "Error NO EXISTE FACTURA FAVOR DE VERIFICAR ... F-NONE"},
                 // Listed with 100 owing, but another workstation paid 30 meanwhile.
                 {"F-OVER", 80, "EL ABONO ES MAYOR AL SALDO DE LA FACTURA FAVOR DE VERIFICARLO"}};
    // Committed after the invoice was seeded with nothing paid. The 80 would fit the original 100
    // but not the 100 - 30 = 70 now left, so the refusal proves that save goes by the stored row.
    execCommitted(path, "UPDATE CARTERA_PROV SET PAGADO=30 WHERE FOLIO='F-OVER'");
    for (const auto& c : cases) {
        EXPECT_EQ(failure([&] { rules.save(payment("P1", c.folio, c.amount)); }), c.message) << c.folio;
        EXPECT_EQ(rules.lastPaidFolio(), "") << c.folio;
    }
    // After four refusals the stored totals are what the setup left: 99.95 from the seeding and 30
    // from the update above.
    EXPECT_EQ(movementRows(), 0);
    EXPECT_EQ(paid("P1", "F-PAID"), 99.95);
    EXPECT_EQ(paid("P1", "F-OVER"), 30);
    // The list shows an invoice owing 0.05; the save counts it as paid.
    EXPECT_EQ(SupplierPayment::invoices(*connect(), "P1").size(), 2);
}

// A day whose rate row holds its rate empty or 0 has no rate: the typed one is taken, to be stored
// with the payment, instead of a 0 the payment would refuse.
TEST_F(SupplierPaymentTest, ADayWhoseRateRowHoldsNoRateTakesTheTypedOne)
{
    // The row is written and read on the same connection, so rateFor sees it without a commit in
    // between.
    auto conn = connect();
    for (const QVariant& stored : {QVariant(), QVariant(0)}) {
        // Without a MATCHING clause Firebird matches on the primary key, so the second pass
        // replaces the empty rate with 0 instead of adding a second row.
        execSql(*conn, "UPDATE OR INSERT INTO TIPO_CAMBIO (FECHA, MONEDA, TIPO_CAMBIO) VALUES (:F, 1, :TC)",
                {{"F", PAY_DAY}, {"TC", stored}});
        const SupplierPayment::Rate rate = SupplierPayment::rateFor(*conn, 1, PAY_DAY, "17.5");
        EXPECT_EQ(rate.value, 17.5) << stored.toString().toStdString();
        EXPECT_TRUE(rate.unstored) << stored.toString().toStdString();
    }
}

TEST_F(SupplierPaymentTest, AForeignInvoiceTakesTheDaysRateAndStoresATypedOneWithThePayment)
{
    // The sixth argument is the currency: 1 is the foreign one here, and leaving it out gives a
    // peso invoice.
    payable("P1", "F-USD", 500, 0, 0, 1);
    payable("P1", "F-MXN", 500);
    SupplierPayment rules(connector(path), 1);
    auto conn = connect();
    // No rate is stored for the day, so the typed 17.5 is returned and flagged as unstored.
    // Currency 0 gets 1 whatever was typed.
    SupplierPayment::Rate rate = SupplierPayment::rateFor(*conn, 1, PAY_DAY, "17.5");
    EXPECT_EQ(rate.value, 17.5);
    EXPECT_TRUE(rate.unstored);
    EXPECT_EQ(SupplierPayment::rateFor(*conn, 0, PAY_DAY, "17.5").value, 1);
    TCON_DB::COMMIT(conn.get(), true);
    // A rate of 1 is refused for a foreign currency, yet it is the proper one for currency 0.
    EXPECT_EQ(failure([] { SupplierPayment::readRate("1", 1); }), "Error: Tipo cambio ");
    EXPECT_EQ(failure([] { SupplierPayment::readRate("x", 1); }), conversionMessage("x"));
    EXPECT_EQ(SupplierPayment::readRate("1", 0), 1);

    SupplierPayment::Payment p = payment("P1", "F-USD", 100);
    p.currency = 1;
    // The rate carries its unstored flag into save, which then writes the TIPO_CAMBIO row along
    // with the payment.
    p.rate = rate;
    p.bank = 2;
    rules.save(p);
    EXPECT_EQ(read("SELECT TIPO_CAMBIO FROM PAGOS_COMPRAS WHERE TIPO_MOV=2").toDouble(), 17.5);
    EXPECT_EQ(read("SELECT ID_BANCO FROM PAGOS_COMPRAS WHERE TIPO_MOV=2").toInt(), 2);
    EXPECT_EQ(read("SELECT TIPO_CAMBIO FROM TIPO_CAMBIO WHERE MONEDA=1 AND FECHA=:F", {{"F", PAY_DAY}}).toDouble(),
              17.5);
    // The second payment of the day shows the stored rate over a typed one.
    conn = connect();
    rate = SupplierPayment::rateFor(*conn, 1, PAY_DAY, "18");
    TCON_DB::COMMIT(conn.get(), true);
    // The 17.5 committed by the first save wins over the typed 18, and the flag is down, so a
    // further payment has no rate to store.
    EXPECT_EQ(rate.value, 17.5);
    EXPECT_FALSE(rate.unstored);

    // A national invoice stores no rate.
    rules.save(payment("P1", "F-MXN", 50));
    EXPECT_EQ(read("SELECT COUNT(*) FROM TIPO_CAMBIO").toInt(), 1);

    // A rate that cannot be stored takes the payment and the balance with it.
    execCommitted(path, "ALTER TABLE TIPO_CAMBIO ADD CONSTRAINT CK_TC_PRUEBA CHECK (TIPO_CAMBIO < 17)");
    // The next day has no rate row, so this save must insert 17.5, which the new constraint (below
    // 17) rejects. Firebird does not test existing rows when a CHECK is added, so the 17.5 already
    // stored did not stop the ALTER.
    p.date = PAY_DAY.addDays(1);
    p.rate = {17.5, true};
    const QString refused = failure([&] { rules.save(p); });
    EXPECT_TRUE(refused.startsWith("ERROR INESPERADO : ")) << refused.toStdString();
    // The two rows are the earlier payments of 100 on F-USD and 50 on F-MXN. The failed third
    // payment left no row, and F-USD still shows 100 paid instead of 200.
    EXPECT_EQ(movementRows(), 2);
    EXPECT_EQ(paid("P1", "F-USD"), 100);
}

// The payables summary owes what the payments left, per currency: pesos and dollars never add.
TEST_F(SupplierPaymentTest, TheSuppliersBalanceFallsWithItsPaymentsPerCurrency)
{
    payable("P1", "F-100", 1160.00);
    payable("P1", "F-101", 2320.00);
    payable("P1", "F-102", 580.00, 579.95);
    payable("P1", "D-7", 1000.00, 0, 0, 1);
    SupplierPayment rules(connector(path), 1);
    rules.save(payment("P1", "F-100", 1160.00));
    rules.save(payment("P1", "F-101", 1000.00));
    // The refused 0.05 stays owing, and is the odd 0.05 in the peso figures below.
    EXPECT_EQ(failure([&] { rules.save(payment("P1", "F-102", 0.05)); }), "Error FACTURA YA PAGADA ");
    for (const double dollars : {400.00, 100.00}) {
        SupplierPayment::Payment p = payment("P1", "D-7", dollars);
        p.currency = 1;
        p.rate.value = 17.25;
        rules.save(p);
    }

    auto conn = connect();
    PayablesQuery query(*conn, 1);
    db::Query rows;
    query.openSummary(rows);
    QStringList owed;
    for (; !rows.eof(); rows.next())
        owed << rows.field("ID_PROV").asString() + " " + rows.field("DESC_MONEDA").asString() + " "
                    + formatFloat("###,###,###.00", rows.field("SALDO").asDouble());
    // Pesos: 1,160 - 1,160 = 0, 2,320 - 1,000 = 1,320 and 580 - 579.95 = 0.05, together 1,320.05.
    // Dollars: 1,000 - 400 - 100 = 500.
    EXPECT_EQ(owed, QStringList({"P1 PESOS 1,320.05", "P1 DOLARES 500.00"}));
    QStringList totals;
    for (const PayablesQuery::Totals& t : query.totals())
        totals << t.currency + " " + formatFloat("###,###,###.00", t.importe) + " "
                      + formatFloat("###,###,###.00", t.pagado) + " " + formatFloat("###,###,###.00", t.saldo);
    // Each line reads billed, paid, owing. For pesos 1,160 + 2,320 + 580 = 4,060 less 1,160 +
    // 1,000 + 579.95 = 2,739.95 leaves 1,320.05, the same figure as the summary row.
    EXPECT_EQ(totals, QStringList({"MX $ 4,060.00 2,739.95 1,320.05", "DL $ 1,000.00 500.00 500.00"}));
}

// Two workstations pay 80.00 at once on an invoice owing 100.00: the second finds the balance
// gone, whichever way the two saves meet.
TEST(SupplierPaymentServer, TwoWorkstationsCannotPayMoreThanTheBalance)
{
    if (!TestServer::installed())
        GTEST_SKIP() << "sin servidor Firebird";
    TestServer server;
    const QString name = server.freshCompany("pago_proveedor");
    SupplierFixture::prepare(name);
    SupplierFixture::payableIn(name, "P1", "F-9", 100);

    // Each thread writes only its own slot and the slots are read after the joins, so no lock is
    // needed.
    QString outcomes[2];
    {
        std::vector<std::thread> stations;
        for (int i = 0; i < 2; ++i)
            stations.emplace_back([&, i] {
                // Each thread builds its own rules object, as separate workstations would, so the
                // two saves meet only in the database.
                SupplierPayment rules(SupplierFixture::connector(name), 1);
                SupplierPayment::Payment p;
                p.prov = "P1";
                p.folio = "F-9";
                p.paymentType = 1;
                p.date = PAY_DAY;
                p.amount = 80;
                outcomes[i] = failure([&] { rules.save(p); });
            });
        // Both must be joined before the vector goes: destroying a joinable std::thread ends the
        // program.
        for (std::thread& t : stations)
            t.join();
    }
    // Either station may win, so the outcomes are sorted; the empty text of the winner comes
    // first.
    QStringList sorted{outcomes[0], outcomes[1]};
    sorted.sort();
    EXPECT_EQ(sorted, (QStringList{"", "EL ABONO ES MAYOR AL SALDO DE LA FACTURA FAVOR DE VERIFICARLO"}));
    // One payment of 80 went in. Had both saves trusted the balance of 100, the total would be 160
    // with two rows.
    EXPECT_EQ(readCommitted(name, "SELECT PAGADO FROM CARTERA_PROV WHERE FOLIO='F-9'").toDouble(), 80);
    EXPECT_EQ(readCommitted(name, "SELECT COUNT(*) FROM PAGOS_COMPRAS WHERE TIPO_MOV=2").toInt(), 1);
}

// The payment's update of the payable waits for another workstation and, once let go, finds its
// record no longer there to fetch ("no current record for fetch"; made here by a trigger the
// first time the balance moves). The payment runs again and is committed once.
TEST(SupplierPaymentServer, AnUpdateThatWaitedAndLostItsRecordIsRunAgain)
{
    if (!TestServer::installed())
        GTEST_SKIP() << "sin servidor Firebird";
    TestServer server;
    const QString name = server.freshCompany("pago_sin_registro");
    SupplierFixture::prepare(name);
    SupplierFixture::payableIn(name, "P1", "F-9", 100);
    // A sequence is not undone by a rollback, so it keeps counting attempts even when the
    // payment's transaction fails. That lets the trigger fail the first attempt only.
    execCommitted(name, "CREATE SEQUENCE PAGO_INTENTOS");
    // The cursor is opened but never fetched from, so the UPDATE at its current row raises the
    // error. The test on PAGADO comes first, so updates that leave the balance alone, like the one
    // holding the row below, do not use up a number.
    execCommitted(name, "CREATE TRIGGER PAGO_SIN_REGISTRO FOR CARTERA_PROV ACTIVE AFTER UPDATE AS "
                        "DECLARE C CURSOR FOR (SELECT FOLIO FROM CARTERA_PROV); "
                        "BEGIN "
                        "  IF (NEW.PAGADO <> OLD.PAGADO AND GEN_ID(PAGO_INTENTOS, 1) = 1) THEN "
                        "  BEGIN "
                        "    OPEN C; "
                        "    UPDATE CARTERA_PROV SET PAGADO = PAGADO WHERE CURRENT OF C; "
                        "    CLOSE C; "
                        "  END "
                        "END");

    // A text that is not empty, so a station that never finished cannot be taken for a success.
    QString outcome = "(sin terminar)";
    {
        // An update that changes no value still locks the row, which makes the station's own
        // update wait for it.
        RowHold hold(name, "UPDATE CARTERA_PROV SET PAGADO = PAGADO WHERE FOLIO = 'F-9'");
        std::thread station([&] {
            SupplierPayment rules(SupplierFixture::connector(name), 1);
            SupplierPayment::Payment p;
            p.prov = "P1";
            p.folio = "F-9";
            p.paymentType = 1;
            p.date = PAY_DAY;
            p.amount = 30;
            outcome = failure([&] { rules.save(p); });
        });
        // The result is kept and checked only after the join. A failing ASSERT leaves the function
        // at once, and leaving with the thread still joinable would end the program.
        const bool waited = hold.releaseWhenWaiting(1);
        station.join();
        ASSERT_TRUE(waited);
    }
    EXPECT_EQ(outcome, "");
    // GEN_ID with step 0 reads the counter without moving it. A value of 2 means one attempt that
    // failed and one that went through; the single row and the 30 paid show that the first left
    // nothing behind.
    EXPECT_EQ(readCommitted(name, "SELECT GEN_ID(PAGO_INTENTOS, 0) FROM RDB$DATABASE").toInt(), 2);
    EXPECT_EQ(readCommitted(name, "SELECT PAGADO FROM CARTERA_PROV WHERE FOLIO='F-9'").toDouble(), 30);
    EXPECT_EQ(readCommitted(name, "SELECT COUNT(*) FROM PAGOS_COMPRAS WHERE TIPO_MOV=2").toInt(), 1);
}
