/*
 * Runs ManualDocuments against a test database: reading a typed folio and amount, storing manual
 * invoices, applying credit notes and listing customers with their documents. The tests write and
 * count through the fixture's conn, while docs works on connections it gets from a factory. Rows
 * must therefore be committed on conn before docs can see them, and conn must start a new
 * transaction before it counts what docs wrote. The credit note tests share one path: store
 * invoice F-12, pick it from the customer's list, then hand that Document to the check or the
 * write.
 */
#include "ReceivablesFixture.h"
#include "finance/rules/CreditNoteRoom.h"
#include "finance/rules/ManualDocuments.h"
#include <tuple>

namespace {

class ManualDocumentsTest : public ReceivablesFixture {
protected:
    void SetUp() override
    {
        ReceivablesFixture::SetUp();
        // The factory reads path when it is called, not here, and returns a new connection each
        // time. What docs writes is thus outside conn's transaction.
        docs = std::make_unique<ManualDocuments>(
            [this] { return std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE); }, 1);
    }
    // What the other connections have committed, read on a fresh transaction.
    int committed(const QString& sql, const QVariantMap& params = {})
    {
        // Without this, conn could go on counting in a transaction begun before docs wrote. Later
        // plain count() calls stay in the new transaction, so a test calls committed() first after
        // using docs.
        TCON_DB::COMMIT(conn.get(), false);
        return count(sql, params);
    }
    // Invoice F-12 of 100 in warehouse ALM2 with 30 paid, for customer 8.
    void storeInvoice()
    {
        execSql(*conn, "INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, TOTAL, FAC_ALM, CLIENTE) VALUES "
                       "(1, 1, 'F', 12, 100, 'ALM2', 8)");
        receivable(1, "F", 12, 100, 30);
        // This has no WHERE and moves every receivable present to ALM2. Call storeInvoice() before
        // adding other receivables, or they change warehouse as well.
        execSql(*conn, "UPDATE CARTERA SET FAC_ALM='ALM2'");
        TCON_DB::COMMIT(conn.get(), false);
    }
    ManualDocuments::Document invoiceF12() const
    {
        // The match is on the folio alone, as text, and the first row wins. An invoice that is not
        // listed gives an empty Document instead of a failure, so the first test to use it also
        // checks the series and warehouse.
        for (const TMapString& row : docs->documents(*conn, 8))
            if (row.value("FOLIO") == "12")
                return ManualDocuments::documentOf(row);
        return {};
    }
    std::unique_ptr<ManualDocuments> docs;
};

}  // namespace

// The amount is rounded to cents before it is compared with zero: 0.004 becomes 0.00 and is
// refused, while 0.005 becomes 0.01 and passes. A blank field counts as missing, and a decimal
// comma is refused instead of being read as a point.
TEST_F(ManualDocumentsTest, FolioAndAmountAreReadAsNumbersOfAtLeastACentAtCents)
{
    const struct {
        QString folio, amount, failure;
    } cases[] = {
        {"", "5", "ERROR: FALTA EL FOLIO O EL IMPORTE FAVOR DE VERIFICARLO"},
        {"12", " ", "ERROR: FALTA EL FOLIO O EL IMPORTE FAVOR DE VERIFICARLO"},
        {"1x", "5", "'1x' no es un valor entero válido"},
        {"12", "5,00", "'5,00' no es un valor de punto flotante válido"},
        {"12", "0", "Error: EL IMPORTE DEBE SER MAYOR A CERO"},
        {"12", "0.004", "Error: EL IMPORTE DEBE SER MAYOR A CERO"},
        {"12", "-70", "Error: EL IMPORTE DEBE SER MAYOR A CERO"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureOf([&] { ManualDocuments::readEntry(c.folio, c.amount); }), c.failure)
            << c.folio.toStdString() << "/" << c.amount.toStdString();
    const ManualDocuments::Entry entry = ManualDocuments::readEntry("12", "500.5");
    EXPECT_EQ(entry.folio, 12);
    EXPECT_DOUBLE_EQ(entry.amount, 500.5);
    EXPECT_DOUBLE_EQ(ManualDocuments::readEntry("12", "99.995").amount, 100.0);
    EXPECT_DOUBLE_EQ(ManualDocuments::readEntry("12", "0.005").amount, 0.01);
}

TEST_F(ManualDocumentsTest, AnInvoiceFolioTakenInAnotherWarehouseIsRefused)
{
    const QDateTime when(QDate(2026, 5, 4), QTime(13, 30));
    // The second invoice repeats folio 77 but differs in amount, customer and warehouse, so the
    // folio alone has to cause the refusal.
    docs->addInvoice({77, 500, 8, when, when.addDays(30), "ALM1"});
    EXPECT_EQ(failureOf([&] {
                  docs->addInvoice({77, 200, 9, when, when, "ALM2"});
              }),
              "ERROR: YA EXISTE UNA FACTURA CON ESTE FOLIO");
    // These two counts have no WHERE: a sale or payment row left behind by the refused invoice
    // would make them 2.
    EXPECT_EQ(committed("SELECT COUNT(*) FROM VENTA"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PAGOS"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CARTERA WHERE FAC_ALM='ALM1' AND CLIENTE=8"), 1);
    // The receivable falls due on the due date's day.
    EXPECT_EQ(value("SELECT FECHA_VCTO FROM CARTERA").toDateTime(), QDateTime(QDate(2026, 6, 3), QTime(0, 0)));
    // The sale keeps its time of 13:30, while the due date, 30 days after May 4, is stored as June
    // 3 at 0:00.
    EXPECT_EQ(value("SELECT FECHA FROM VENTA").toDateTime(), when);
}

TEST_F(ManualDocumentsTest, ACreditNoteIsAppliedToTheSelectedInvoiceOnly)
{
    storeInvoice();
    receivable(1, "A", 12, 100, 0);  // a manual invoice of the same folio
    execSql(*conn, "INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, TOTAL, CLIENTE) VALUES (1, 3, 'N', 5, 10, 8)");
    TCON_DB::COMMIT(conn.get(), false);
    // The number is read before the note is applied, since the test knows only that the next one
    // is one higher.
    const int before = ManualDocuments::currentCreditNote(*conn);

    const ManualDocuments::Document invoice = invoiceF12();
    EXPECT_EQ(invoice.serie + invoice.warehouse, "FALM2");
    // 70 is exactly what the invoice owes, 100 less the 30 paid, so this also shows that a note
    // may settle the whole balance.
    docs->checkCreditNote(invoice, 70, 8);
    const int number = docs->applyCreditNote(invoice, 70, 8, "CAJA1");
    EXPECT_EQ(number, before + 1);

    // One row in all: the 30 already paid stands on the receivable without a payment row of its
    // own, so this one is the credit note's.
    EXPECT_EQ(committed("SELECT COUNT(*) FROM PAGOS"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PAGOS WHERE CIA=1 AND TIPO_DOC=1 AND SERIE='F' AND FOLIO=12 "
                    "AND FAC_ALM='ALM2' AND TIPO_PAGO=3 AND ID_BANCO=0 AND TIPO_MOV=2 AND N_CORTE=0 AND IMPORTE=70 "
                    "AND FECHA_COB IS NULL AND PUNTO_VENTA='CAJA1' AND REFERENCIA=:REF",
                    {{"REF", "NOTA CREDITO " + QString::number(number)}}),
              1);
    EXPECT_LT(value("SELECT FECHA FROM PAGOS").toDateTime().secsTo(QDateTime::currentDateTime()), 60);
    // The invoice goes from 30 to 100 paid. A-12 shares its folio and stays at 0, which would fail
    // if the note were applied by folio alone.
    EXPECT_DOUBLE_EQ(paid(1, "F", 12), 100);
    EXPECT_DOUBLE_EQ(paid(1, "A", 12), 0);

    // Only an invoice takes a credit note.
    ManualDocuments::Document note;
    for (const TMapString& row : docs->documents(*conn, 8))
        if (row.value("DOCTO") == "N. CRED.")
            note = ManualDocuments::documentOf(row);
    EXPECT_EQ(note.kind, 3);
    const QString noInvoice = "ERROR: NO EXISTE UNA FACTURA CON ESTE FOLIO PARA APLICAR UNA NOTA DE CREDITO";
    EXPECT_EQ(failureOf([&] { docs->checkCreditNote(note, 1, 8); }), noInvoice);
    EXPECT_EQ(failureOf([&] { docs->checkCreditNote(std::nullopt, 1, 8); }), noInvoice);
    // applyCreditNote refuses by itself, so the rule holds even when checkCreditNote was not
    // called first.
    EXPECT_EQ(failureOf([&] { docs->applyCreditNote(note, 1, 8, "CAJA1"); }), noInvoice);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM PAGOS"), 1);
}

TEST_F(ManualDocumentsTest, AFailedCreditNoteKeepsItsNumberAndWritesNothing)
{
    storeInvoice();
    const ManualDocuments::Document invoice = invoiceF12();
    const int before = ManualDocuments::currentCreditNote(*conn);
    // One cent over the balance of 70 is enough for a refusal.
    EXPECT_EQ(failureOf([&] { docs->applyCreditNote(invoice, 70.01, 8, "CAJA1"); }),
              "Error: La nota de credito rebasa el saldo de esta factura");
    // The Document was picked while the receivable existed. Deleting the row shows that the write
    // looks it up again instead of relying on the caller's copy.
    execSql(*conn, "DELETE FROM CARTERA");
    TCON_DB::COMMIT(conn.get(), false);
    EXPECT_EQ(failureOf([&] { docs->applyCreditNote(invoice, 10, 8, "CAJA1"); }),
              "ERROR: NO EXISTE UNA FACTURA CON ESTE FOLIO PARA APLICAR UNA NOTA DE CREDITO");
    // Each of the two failed calls used up a number, hence before + 2. Numbers may therefore have
    // gaps, and a failed note's number is not given out again.
    EXPECT_EQ(ManualDocuments::currentCreditNote(*conn), before + 2);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM PAGOS"), 0);
}

TEST_F(ManualDocumentsTest, TheListsShowTheCustomersAndTheirDocumentsButTickets)
{
    execSql(*conn, "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE) VALUES (1, 1, 'PUBLICO EN GENERAL')");
    execSql(*conn, "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE) VALUES (1, 9, 'BODEGA SOL')");
    execSql(*conn, "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE) VALUES (1, 8, 'ABARROTES LUNA')");
    execSql(*conn, "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE) VALUES (2, 5, 'ALMACENES EXTRA')");
    storeInvoice();
    execSql(*conn, "INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, TOTAL, CLIENTE) VALUES (1, 3, 'N', 5, 10, 8)");
    execSql(*conn, "INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, TOTAL, CLIENTE) VALUES (1, 2, '0', 6, 10, 8)");
    QStringList customers;
    for (const TMapString& c : docs->customers(*conn))
        customers << c.value("CLAVE") + " " + c.value("NOMBRE");
    // Customer 1 and the customer of CIA 2 are left out, and the order is not that of insertion.
    EXPECT_EQ(customers, (QStringList{"8 ABARROTES LUNA", "9 BODEGA SOL"}));
    QStringList documents;
    for (const TMapString& d : docs->documents(*conn, 8))
        documents << d.value("DOCTO") + " " + d.value("FOLIO") + " " + d.value("TOTAL") + " " + d.value("PAGADO");
    // The credit note has no receivable, so its paid amount is empty and the text ends in a space.
    // Ticket 0-6 is missing from the list.
    EXPECT_EQ(documents, (QStringList{"N. CRED. 5 10 ", "FACTURA 12 100 30"}));
}

// Invoice F-12 cancelled in its sale or its receivable, or whose CFDI is cancelled while its sale
// stays in force, takes no credit note, as no note screen's does: each refusal names the invoice
// and why, and nothing is written.
TEST_F(ManualDocumentsTest, ACancelledInvoiceTakesNoCreditNote)
{
    storeInvoice();
    // The invoice is picked while still in force, so the refusals below must come from the state
    // of the tables at the time of the call.
    const ManualDocuments::Document invoice = invoiceF12();
    const QString cancelled = CreditNoteRoom::kCancelled.arg("LA FACTURA F-12");
    const struct {
        QString table, refusal;
    } cases[] = {{"VENTA", cancelled},
                 {"CARTERA", cancelled},
                 {"FAC_ELEC_DATOS", CreditNoteRoom::kCfdiCancelled.arg("LA FACTURA F-12")}};
    // The row starts in force, and it has to exist for the third case's UPDATE to change anything.
    execSql(*conn, "INSERT INTO FAC_ELEC_DATOS (ID_TRAN, TIPO_CFDI, SERIE_CFDI, FOLIO_CFDI, STATUS, UUID) VALUES "
                   "(12, 1, 'F', 12, 0, 'UUID-F-12')");
    for (const auto& c : cases) {
        // Setting all three tables back to 0 leaves one cancelled table per case. Otherwise the
        // sale cancelled in the first case would also explain the later refusals.
        for (const char* table : {"VENTA", "CARTERA", "FAC_ELEC_DATOS"})
            execSql(*conn, QString("UPDATE %1 SET STATUS=0").arg(table));
        execSql(*conn, "UPDATE " + c.table + " SET STATUS=5");
        TCON_DB::COMMIT(conn.get(), false);
        EXPECT_EQ(failureOf([&] { docs->checkCreditNote(invoice, 10, 8); }), c.refusal) << c.table.toStdString();
        EXPECT_EQ(failureOf([&] { docs->applyCreditNote(invoice, 10, 8, "CAJA1"); }), c.refusal) << c.table.toStdString();
    }
    EXPECT_EQ(committed("SELECT COUNT(*) FROM PAGOS"), 0);
    EXPECT_DOUBLE_EQ(paid(1, "F", 12), 30);
}

// A credit note of 70 on invoice F-12 (100, 30 paid) made from tickets 0-4 (40) and 0-5 (60, 30
// paid): the tickets owe what the invoice owes after it, the oldest settled first.
TEST_F(ManualDocumentsTest, ACreditNoteOfAnInvoiceOfTicketsReachesItsTickets)
{
    storeInvoice();
    execSql(*conn, "UPDATE VENTA SET ORIGEN='T'");
    // The tickets add up to the invoice: 40 + 60 = 100 in total and 0 + 30 = 30 paid. Keep that
    // balance when changing the amounts, as the expected split rests on it.
    for (const auto& [folio, amount, paidBefore] : {std::tuple{4, 40.0, 0.0}, std::tuple{5, 60.0, 30.0}}) {
        execSql(*conn,
                "INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, TOTAL, CLIENTE, FACTURA_SERIE, FACTURA) VALUES "
                "(1, 2, '0', :F, :T, 8, 'F', 12)",
                {{"F", folio}, {"T", amount}});
        receivable(2, "0", folio, amount, paidBefore);
    }
    TCON_DB::COMMIT(conn.get(), false);
    const int number = docs->applyCreditNote(invoiceF12(), 70, 8, "CAJA1");
    // The tickets' rows carry the same reference as the invoice's payment but N_CORTE -1, where
    // the invoice's own row has 0.
    EXPECT_EQ(committed("SELECT COUNT(*) FROM PAGOS WHERE TIPO_DOC=2 AND TIPO_PAGO=3 AND TIPO_MOV=2 AND N_CORTE=-1 "
                        "AND REFERENCIA=:REF",
                        {{"REF", "NOTA CREDITO " + QString::number(number)}}),
              2);
    EXPECT_DOUBLE_EQ(paid(1, "F", 12), 100);
    // Ticket 4 takes 40 of the 70 and is settled. The remaining 30 go to ticket 5, which had 30
    // paid and reaches 60.
    EXPECT_DOUBLE_EQ(paid(2, "0", 4), 40);
    EXPECT_DOUBLE_EQ(paid(2, "0", 5), 60);
}
