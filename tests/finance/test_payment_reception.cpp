#include "PaymentFixture.h"
#include "core/base/TCON_DB.h"
#include "finance/rules/PaymentReception.h"
#include "platform/base/AppError.h"
#include <QDate>

namespace {

class PaymentReceptionTest : public PaymentFixture {
protected:
    PaymentReception reception(const QString& pcfc = "S", const QString& trecpag = "S")
    {
        PaymentReception::Session session{1, "ALM1", "CAJERO", pcfc, {{"CN", "CAJA1"}, {"TRECPAG", trecpag}}};
        return PaymentReception(
            [this] { return std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE); }, session,
            [this](const PaymentReception::Document& d) {
                if (!printerFails.isEmpty())
                    throw AppError(printerFails);
                printed << d.serie + "-" + QString::number(d.folio);
            });
    }

    TListMapString listed(PaymentReception& r, const QString& origin = "N")
    {
        TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        TListMapString rows = r.documents(conn, 8, origin);
        TCON_DB::COMMIT(&conn, true);
        return rows;
    }

    PaymentReception::Payment payment(const TMapString& row, double amount)
    {
        PaymentReception::Payment p;
        p.document = row;
        p.paymentForm = 1;
        p.bank = 2;
        p.date = QDate(2026, 3, 20);
        p.cheque = "CH-1";
        p.reference = "DEPOSITO";
        p.amount = amount;
        return p;
    }

    static QString failureOf(const std::function<void()>& work)
    {
        try {
            work();
            return QString();
        } catch (const AppError& e) {
            return e.message();
        }
    }

    int payments() const { return read("SELECT COUNT(*) FROM PAGOS WHERE TIPO_MOV=2").toInt(); }

    QStringList printed;
    QString printerFails;
};

}  // namespace

TEST_F(PaymentReceptionTest, APaymentRaisesWhatWasPaidAndRecordsItsRow)
{
    document(1, "F", 10, 250);
    PaymentReception r = reception();
    const TListMapString before = listed(r);
    ASSERT_EQ(before.size(), 1);
    bool refreshed = false;
    const QDateTime start = QDateTime::currentDateTime().addSecs(-5);
    r.save(payment(before.first(), 100), [&] { refreshed = true; });

    EXPECT_DOUBLE_EQ(paid(1, "F", 10), 100);
    ASSERT_EQ(payments(), 1);
    EXPECT_TRUE(read("SELECT N_CORTE FROM PAGOS WHERE TIPO_MOV=2").isNull());
    EXPECT_EQ(read("SELECT PUNTO_VENTA FROM PAGOS WHERE TIPO_MOV=2").toString(), "CAJA1");
    EXPECT_EQ(read("SELECT FECHA_COB FROM PAGOS WHERE TIPO_MOV=2").toDateTime(),
              QDateTime(QDate(2026, 3, 20), QTime(0, 0)));
    const QDateTime fecha = read("SELECT FECHA FROM PAGOS WHERE TIPO_MOV=2").toDateTime();
    EXPECT_GE(fecha, start);
    EXPECT_LE(fecha, QDateTime::currentDateTime().addSecs(5));
    EXPECT_EQ(read("SELECT IMPORTE||'/'||TIPO_PAGO||'/'||ID_BANCO||'/'||NO_CHEQUE||'/'||REFERENCIA||'/'||FAC_ALM "
                   "FROM PAGOS WHERE TIPO_MOV=2")
                  .toString(),
              "100.0000000000000/1/2/CH-1/DEPOSITO/ALM1");
    EXPECT_TRUE(refreshed);
    EXPECT_EQ(printed, QStringList{"F-10"});
    EXPECT_EQ(listed(r).first().value("DIF").toDouble(), 150);
}

TEST_F(PaymentReceptionTest, AnInvoiceMadeFromTicketsIsPaidThroughItsTickets)
{
    document(1, "F", 20, 300, 0, "T");  // more than its tickets owe
    run("INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, ORIGEN, TOTAL) VALUES (1, 1, 'F', 20, 'T', 200)");
    for (int folio : {1, 2}) {
        run("INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, FACTURA_SERIE, FACTURA) VALUES (1, 2, '0', :F, 'F', 20)",
            {{"F", folio}});
        document(2, "0", folio, 100, 0, "N", 8);
    }
    PaymentReception r = reception();
    const TListMapString rows = listed(r, "T");
    ASSERT_EQ(rows.size(), 1);
    r.save(payment(rows.first(), 150), {});

    EXPECT_DOUBLE_EQ(paid(1, "F", 20), 150);
    EXPECT_EQ(read("SELECT N_CORTE FROM PAGOS WHERE TIPO_DOC=1 AND TIPO_MOV=2").toInt(), -1);
    EXPECT_DOUBLE_EQ(paid(2, "0", 1), 100);
    EXPECT_DOUBLE_EQ(paid(2, "0", 2), 50);
    EXPECT_EQ(read("SELECT LIST(CAST(IMPORTE AS NUMERIC(9,2))||':'||COALESCE(N_CORTE,'null'), ' ') FROM "
                   "(SELECT IMPORTE,N_CORTE FROM PAGOS WHERE TIPO_DOC=2 ORDER BY FOLIO)")
                  .toString(),
              "100.00:null 50.00:null");

    // The tickets now owe 50 in all: a larger amount leaves everything as it was.
    const QString failure = failureOf([&] { r.save(payment(listed(r, "T").first(), 60), {}); });
    EXPECT_TRUE(failure.startsWith("ERROR INESPERADO : Error Saldo de los tickets es menor al pago: $50"))
        << failure.toStdString();
    EXPECT_DOUBLE_EQ(paid(1, "F", 20), 150);
    EXPECT_DOUBLE_EQ(paid(2, "0", 2), 50);
    EXPECT_EQ(payments(), 3);
}

// Tickets 0-1 and 0-2 are owed through invoice F-20 made from them (marked with its folio, as the
// invoice's save marks them): only their invoice takes their money, so the direct documents list
// ticket 0-3 alone, and a ticket listed before another workstation invoiced it takes no payment,
// which would leave the invoice owing more than its tickets, never to be settled.
TEST_F(PaymentReceptionTest, AnInvoicedTicketIsPaidOnlyThroughItsInvoice)
{
    document(1, "F", 20, 200, 0, "T");
    run("INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, ORIGEN, TOTAL) VALUES (1, 1, 'F', 20, 'T', 200)");
    for (int folio : {1, 2, 3})
        document(2, "0", folio, 100);
    PaymentReception r = reception();
    const TListMapString before = listed(r);
    ASSERT_EQ(before.size(), 3);
    for (int folio : {1, 2}) {
        run("INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, FACTURA_SERIE, FACTURA) VALUES (1, 2, '0', :F, 'F', 20)",
            {{"F", folio}});
        run("UPDATE CARTERA SET FACTURA=20,HABILI=0 WHERE TIPO_DOC=2 AND FOLIO=:F", {{"F", folio}});
    }
    const TListMapString rows = listed(r);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().value("FOLIO"), "3");

    const QString failure = failureOf([&] { r.save(payment(before.first(), 40), {}); });
    EXPECT_EQ(failure, "Error: TICKET 0-1 FACTURADO EN LA FACTURA 20, ABONE A SU FACTURA") << failure.toStdString();
    EXPECT_DOUBLE_EQ(paid(2, "0", 1), 0);
    EXPECT_EQ(payments(), 0);

    r.save(payment(listed(r, "T").first(), 120), {});
    EXPECT_DOUBLE_EQ(paid(1, "F", 20), 120);
    EXPECT_DOUBLE_EQ(paid(2, "0", 1), 100);
    EXPECT_DOUBLE_EQ(paid(2, "0", 2), 20);
}

TEST_F(PaymentReceptionTest, AmountsAreCheckedAgainstTheListedBalance)
{
    const struct {
        const char* typed;
        const char* message;  // empty: accepted
    } cases[] = {{"100.005", ""},
                 {"100", ""},
                 {"100.02", "EL ABONO ES MAYOR AL SALDO DE LA CUENTA FAVOR DE VERIFICARLO"},
                 {"", "ERROR EL IMPORTE NO EXISTE"},
                 {"0", "Error: EL IMPORTE DEBE SER MAYOR A CERO"},
                 {"-5", "Error: EL IMPORTE DEBE SER MAYOR A CERO"},
                 {"0.004", "Error: EL IMPORTE DEBE SER MAYOR A CERO"},
                 {"abc", "'abc' no es un valor de punto flotante válido"}};
    for (const auto& c : cases)
        EXPECT_EQ(failureOf([&] { PaymentReception::readAmount(c.typed, 100); }), QString::fromUtf8(c.message))
            << c.typed;

    // The save refuses them too and writes nothing.
    document(1, "F", 10, 100);
    PaymentReception r = reception();
    const TMapString row = listed(r).first();
    for (double amount : {0.0, -5.0})
        EXPECT_EQ(failureOf([&] { r.save(payment(row, amount), {}); }), "Error: EL IMPORTE DEBE SER MAYOR A CERO");
    EXPECT_EQ(payments(), 0);
    EXPECT_DOUBLE_EQ(paid(1, "F", 10), 0);
    EXPECT_FALSE(r.paymentRecorded());
}

TEST_F(PaymentReceptionTest, TheStoredBalanceDecidesWhenTwoWorkstationsPayTheSameDocument)
{
    document(1, "F", 10, 100);
    PaymentReception first = reception();
    PaymentReception second = reception();
    const TMapString seenByFirst = listed(first).first();
    const TMapString seenBySecond = listed(second).first();
    first.save(payment(seenByFirst, 80), {});
    EXPECT_EQ(failureOf([&] { second.save(payment(seenBySecond, 80), {}); }),
              "EL ABONO ES MAYOR AL SALDO DE LA CUENTA FAVOR DE VERIFICARLO");
    EXPECT_DOUBLE_EQ(paid(1, "F", 10), 80);
    EXPECT_EQ(payments(), 1);
    EXPECT_EQ(printed, QStringList{"F-10"});
}

TEST_F(PaymentReceptionTest, TicketsPrintAfterAPaymentOnlyAsTheSettingsSay)
{
    document(1, "F", 10, 100);
    document(1, "F", 11, 100);
    document(1, "F", 12, 100);

    // PCFC "N": the lowest folio is paid whatever row was selected.
    PaymentReception lowest = reception("N", "N");
    EXPECT_EQ(lowest.payingRow(2), 0);
    EXPECT_FALSE(lowest.canPickDocument());
    EXPECT_EQ(reception().payingRow(2), 2);

    // "Detalle" before any payment prints nothing; "TRECPAG" "N" prints nothing after saving.
    lowest.printDocument(listed(lowest).at(1));
    EXPECT_TRUE(printed.isEmpty());
    const TListMapString rows = listed(lowest);
    lowest.save(payment(rows.at(lowest.payingRow(2)), 10), {});
    EXPECT_DOUBLE_EQ(paid(1, "F", 10), 10);
    EXPECT_TRUE(printed.isEmpty());
    lowest.printLastPayment();
    EXPECT_EQ(printed, QStringList{"F-10"});
    lowest.printDocument(rows.at(2));
    EXPECT_EQ(printed, (QStringList{"F-10", "F-12"}));

    // A printer failing after the commit keeps the payment and says it was saved.
    PaymentReception failing = reception();
    printerFails = "SIN PAPEL";
    EXPECT_EQ(failureOf([&] { failing.save(payment(listed(failing).at(1), 25), {}); }),
              "Pago guardado; error al imprimir: SIN PAPEL");
    EXPECT_DOUBLE_EQ(paid(1, "F", 11), 25);
    EXPECT_TRUE(failing.paymentRecorded());

    // Missing settings fail before anything is written.
    PaymentReception::Session bare{1, "ALM1", "CAJERO", "S", {}};
    PaymentReception noSettings(
        [this] { return std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE); }, bare, {});
    EXPECT_EQ(failureOf([&] { noSettings.save(payment(listed(failing).at(2), 5), {}); }),
              "ERROR INESPERADO : NO SE ENCONTRO PARAMETRO DEL SISTEMA:TRECPAG");
    EXPECT_DOUBLE_EQ(paid(1, "F", 12), 0);
}

TEST_F(PaymentReceptionTest, DocumentsAreListedWithTheirAgeAndColour)
{
    document(1, "F", 1, 100, 0, "N", 8, 3);
    document(1, "F", 2, 100, 0, "N", 8, 0);
    document(1, "F", 3, 100, 0, "N", 8, -1);
    document(1, "F", 4, 100, 99.995);     // paid
    document(1, "F", 5, 100, 0, "T");     // made from tickets
    document(1, "F", 6, 100, 0, "N", 9);  // another customer
    PaymentReception r = reception();
    const TListMapString rows = listed(r);
    ASSERT_EQ(rows.size(), 3);
    const QStringList expected{"#e0f1ef", "#f4fde3", "#fa8669"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(PaymentReception::rowColour(rows[i].value("DIAS").toInt()).name(), expected[i]) << i;
    EXPECT_DOUBLE_EQ(PaymentReception::totalBalance(rows), 300);
    EXPECT_EQ(rows[0].value("DOC"), "FACTURA");
}

TEST_F(PaymentReceptionTest, ADocumentCancelledAfterItWasListedTakesNoPayment)
{
    document(1, "F", 10, 100);
    PaymentReception r = reception();
    const TMapString row = listed(r).first();
    run("UPDATE CARTERA SET STATUS=5 WHERE FOLIO=10");
    EXPECT_EQ(failureOf([&] { r.save(payment(row, 40), {}); }), "ERROR INESPERADO : Error: VENTA CANCELADA F-10");
    EXPECT_DOUBLE_EQ(paid(1, "F", 10), 0);
    EXPECT_EQ(payments(), 0);
    EXPECT_FALSE(r.paymentRecorded());
    EXPECT_TRUE(printed.isEmpty());
}
