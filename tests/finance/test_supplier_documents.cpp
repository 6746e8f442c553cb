/*
 * Checks what a supplier's credit note does to the invoice it is applied to: its balance, the
 * purchase price in the stock ledger and the price of the cost layer. The fixture enters the same
 * product under two invoices, so that changes to one can be told from changes to the other. Notes
 * are saved through SupplierDocument, which opens its own connections, and the results are read
 * back separately, so the tests see what was committed.
 */
#include "core/base/SystemFormat.h"
#include "finance/SupplierFixture.h"
#include "finance/rules/SupplierDocument.h"
#include "platform/base/AppError.h"

namespace {

// Gives the message of the exception, or an empty text when the work succeeds, so a missing error
// fails the comparison with an expected message. Conversion errors are compared with what sysfmt
// itself raises, which keeps their wording out of these tests.
QString failure(const std::function<void()>& work)
{
    try {
        work();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// Invoice F-9 of P1 (120.00) entered 10 units of product P at 12.00 into ALM1; a sale took 4
// of them. Invoice F-10 entered P too, at the same price.
class SupplierDocumentTest : public SupplierFixture {
protected:
    void SetUp() override
    {
        SupplierFixture::SetUp();
        payable("P1", "F-9", 120);
        payable("P1", "F-10", 60);
        for (const char* factura : {"F-9", "F-10"}) {
            // The invoice number is stored as VALE as well as FACTURA; entryPrice finds the ledger
            // row by VALE.
            execCommitted(path,
                          "INSERT INTO MOVALM (CIA, ALMACEN, MATERIAL, FECHA, STATUS, CANTIDAD, VALE, CTRL, P_COMPRA, "
                          "PROVEEDOR, FACTURA, ALM_MOV) VALUES (1, 'ALM1', 'P', '2026-03-01 09:00:00', 6, 10, :F, 1, "
                          "12, 'P1', :F, 'ALM1')",
                          {{"F", factura}});
            // The layer of F-9 starts with 4 of its 10 units already taken, that of F-10 with
            // none.
            execCommitted(path,
                          "INSERT INTO DET_INV_PEPS (CIA, ALMACEN, PRODUCTO, FECHA_FAC, FACTURA, CTRL, PROVEEDOR, "
                          "TIPO_MOV, PRECIO_COMPRA, CANTIDAD_ENT, CANTIDAD_SAL, ABIERTA) VALUES (1, 'ALM1', 'P', "
                          "'2026-03-01 09:00:00', :F, 1, 'P1', 6, 12, 10, :S, 1)",
                          {{"F", factura}, {"S", QString(factura) == "F-9" ? 4 : 0}});
        }
        // Runs after the loop because it takes ID_PEPS from the layer of F-9. It records the 4
        // units sold at their cost of 12.
        execCommitted(path,
                      "INSERT INTO DET_INV_PEPS_SAL (CIA, ALMACEN, PRODUCTO, ID_PEPS, CANTIDAD, PRECIO_COMPRA, "
                      "TIPO_MOV, VALE, FECHA) SELECT 1, 'ALM1', 'P', ID_PEPS, 4, 12, 50, 'T-1', '2026-03-02 10:00:00' "
                      "FROM DET_INV_PEPS WHERE FACTURA='F-9'");
    }

    // The note is made out to F-9 unless a test changes the folio. The warehouse ends in a blank
    // while the stock rows say ALM1, and the note must still find the entry.
    SupplierDocument::Document note(const QString& amount, const QList<SupplierDocument::Line>& lines) const
    {
        SupplierDocument::Document d;
        d.folio = "F-9";
        d.prov = "P1";
        d.warehouse = "ALM1 ";
        d.amount = amount;
        d.number = "77";
        d.concepto = "DESCUENTO PRONTO PAGO";
        d.lines = lines;
        return d;
    }

    double entryPrice(const QString& factura) const
    {
        return read("SELECT P_COMPRA FROM MOVALM WHERE STATUS=6 AND VALE=:F", {{"F", factura}}).toDouble();
    }
    double layerPrice(const QString& factura) const
    {
        return read("SELECT PRECIO_COMPRA FROM DET_INV_PEPS WHERE FACTURA=:F", {{"F", factura}}).toDouble();
    }
};

}  // namespace

TEST_F(SupplierDocumentTest, ValidarComputesTheLinesAndStopsAtTheFirstThatIsNoNumber)
{
    // validate writes each product back into the line it was given and returns the sum: 2 x 5 = 10
    // and 1.5 x 3 = 4.5, together 14.5. The amounts are plain text without padding zeros.
    QList<SupplierDocument::Line> lines{{"P", "2", "5.00", {}}, {"Q", "1.5", "3", {}}};
    EXPECT_EQ(SupplierDocument::validate(lines), 14.5);
    EXPECT_EQ(lines[0].amount, "10");
    EXPECT_EQ(lines[1].amount, "4.5");

    lines = {{"P", "2", "5", {}}, {"Q", "dos", "3", {}}, {"R", "1", "1", {}}};
    EXPECT_EQ(failure([&] { SupplierDocument::validate(lines); }),
              failure([] { sysfmt::toFloatOrRaise("dos"); }));
    // Lines are worked in order and not undone: the one before the bad quantity keeps its amount,
    // the one after it stays empty.
    EXPECT_EQ(lines[0].amount, "10");
    EXPECT_EQ(lines[2].amount, "");
}

TEST_F(SupplierDocumentTest, ACreditNoteLowersTheBalanceAndTheEntrysPriceInLedgerAndLayer)
{
    SupplierDocument rules(connector(path), 1);
    // The discount is spread over all units entered, not over the 2 on the note or the 6 still in
    // stock: 10 x 12 = 120, less 10 is 110, and 110 / 10 gives the new price of 11.
    rules.save(note("10", {{"P", "2", "5", "10"}}));

    auto conn = connect();
    db::Query q;
    conn->SET_PROPERTIES(q);
    q.setSQL("SELECT TIPO_DOC, TIPO_PAGO, TIPO_MOV, NO_DOC, IMPORTE, FECHA_COB, ID_BANCO, NO_CHEQUE, ID_PROV, "
             "CONCEPTO, FACTURA, FECHA FROM PAGOS_COMPRAS WHERE TIPO_MOV=2");
    q.open();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.field(0).asInt(), 3);
    EXPECT_EQ(q.field(1).asInt(), 3);
    EXPECT_EQ(q.field(2).asInt(), 2);
    EXPECT_EQ(q.field(3).asInt(), 77);
    EXPECT_EQ(q.field(4).asDouble(), 10);
    // A credit note moves no money, so it has no collection date, bank or cheque number, while its
    // own date is filled in.
    EXPECT_TRUE(q.field(5).isNull());
    EXPECT_EQ(q.field(6).asInt(), 0);
    EXPECT_EQ(q.field(7).asString(), "");
    EXPECT_EQ(q.field(8).asString(), "P1");
    EXPECT_EQ(q.field(9).asString(), "DESCUENTO PRONTO PAGO");
    EXPECT_EQ(q.field(10).asString(), "F-9");
    EXPECT_FALSE(q.field(11).isNull());
    q.close();
    TCON_DB::COMMIT(conn.get(), true);

    EXPECT_EQ(paid("P1", "F-9"), 10);
    EXPECT_EQ(entryPrice("F-9"), 11);
    EXPECT_EQ(read("SELECT OBSERV FROM MOVALM WHERE STATUS=6 AND VALE='F-9'").toString(), "NC:77");
    EXPECT_EQ(layerPrice("F-9"), 11);
    // What the sale already took keeps its cost; another invoice's entry keeps its price.
    EXPECT_EQ(read("SELECT PRECIO_COMPRA FROM DET_INV_PEPS_SAL").toDouble(), 12);
    EXPECT_EQ(entryPrice("F-10"), 12);
    EXPECT_EQ(layerPrice("F-10"), 12);
}

TEST_F(SupplierDocumentTest, AFailedNoteWritesNothing)
{
    SupplierDocument rules(connector(path), 1);
    const QString belowCent = "Error: EL IMPORTE DEBE SER MAYOR A CERO";
    struct Case {
        SupplierDocument::Document document;
        QString message;
    };
    SupplierDocument::Document badFolio = note("10", {{"P", "2", "5", "10"}});
    badFolio.number = "12A";
    // The first note would bring the entry's value to 120 - 120 = 0, and the message ends with
    // that new total. In the second, P is valid but Q was not entered on the invoice, so nothing
    // done for P may remain. Zero and negative amounts get a message without the prefix that the
    // other failures carry.
    const Case cases[] = {
        {note("120", {{"P", "10", "12", "120"}}), "ERROR INESPERADO : Error : IMPORTE NUEVO TOTAL ERRONEO0"},
        {note("10", {{"P", "1", "5", "5"}, {"Q", "1", "5", "5"}}),
         "ERROR INESPERADO : Error No se encontró producto para aplicar nota de crédito:Q"},
        {badFolio, "ERROR INESPERADO : " + failure([] { sysfmt::toIntOrRaise("12A"); })},
        {note("diez", {}), "ERROR INESPERADO : " + failure([] { sysfmt::toFloatOrRaise("diez"); })},
        {note("0", {}), belowCent},
        {note("-5", {}), belowCent}};
    for (const Case& c : cases)
        EXPECT_EQ(failure([&] { rules.save(c.document); }), c.message) << c.document.amount.toStdString();
    // Checked once after all six attempts, so a trace left by one of them would show here.
    EXPECT_EQ(movementRows(), 0);
    EXPECT_EQ(paid("P1", "F-9"), 0);
    EXPECT_EQ(entryPrice("F-9"), 12);
    EXPECT_EQ(layerPrice("F-9"), 12);
}

TEST_F(SupplierDocumentTest, WithoutProductsOnlyTheBalanceMovesAndANoteMayExceedIt)
{
    SupplierDocument rules(connector(path), 1);
    SupplierDocument::Document d = note("10", {{"P", "2", "5", "10"}});
    // The product line stays in the document; the flag alone keeps the prices from changing.
    d.products = false;
    rules.save(d);
    EXPECT_EQ(paid("P1", "F-9"), 10);
    EXPECT_EQ(entryPrice("F-9"), 12);
    EXPECT_EQ(layerPrice("F-9"), 12);

    // F-10 owes 60 and the note is for 100. The whole amount is recorded and not cut down to the
    // balance.
    d.folio = "F-10";
    d.amount = "100";
    rules.save(d);
    EXPECT_EQ(paid("P1", "F-10"), 100);
    auto conn = connect();
    const auto folios = [&](bool paidToo, const QString& prov) {
        QStringList out;
        for (const TMapString& row : SupplierDocument::invoices(*conn, 1, paidToo, prov))
            out << row.value("FOLIO");
        return out;
    };
    // F-10 is more than covered and drops out of the open invoices, while F-9 still owes 110. An
    // empty supplier does not restrict the list; asking for paid ones too brings F-10 back.
    EXPECT_EQ(folios(false, ""), QStringList{"F-9"});
    EXPECT_EQ(folios(true, "P1").size(), 2);
    EXPECT_EQ(folios(false, "P2"), QStringList());
    TCON_DB::COMMIT(conn.get(), true);
}
