/*
 * Prints the accounts receivable of two customers from a test database and checks that a document
 * without movements keeps its own row after another customer's payment. SetUp stores the documents
 * in CARTERA and their movements in PAGOS; the test then runs the form's print with a filter and
 * reads the exported PDF back through pdf().
 */
#include "core/base/TCON_DB.h"
#include "platform/report/ReportOutput.h"
#include "reports/print/ReceivablePrintouts.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include "support/TestTools.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Customer 8 "ABARROTES LUNA" owes invoice 1 (charge 100, payment 30); customer 9 "BODEGA SOL"
// owes invoice 2 with no movement at all, so its row follows a payment row.
class ReceivableLayoutsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        conn = std::make_unique<TCON_DB>(TestDb::freshCopy("receivable_layouts"), TestDb::USER_LINE,
                                         TestDb::PASSWORD_LINE);
        execSql(*conn, "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE) VALUES (1, 8, 'ABARROTES LUNA')");
        execSql(*conn, "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE) VALUES (1, 9, 'BODEGA SOL')");
        document(1, 8, 100);
        document(2, 9, 40);
        movement(1, 1, 100, QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
        // Dated a day after the charge, so by date the payment is invoice 1's last row.
        movement(1, 2, 30, QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
    }

    void document(int folio, int customer, double amount)
    {
        execSql(*conn,
                "INSERT INTO CARTERA (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, CLIENTE, FECHA, FECHA_VCTO, IMPORTE, "
                "PAGADO, ORIGEN, TIPO_PAGO, STATUS) VALUES (1, 1, 'F', :F, 'ALM1', :C, '2026-03-01 09:00:00', "
                "'2026-03-31', :I, 0, 'N', 1, 0)",
                {{"F", folio}, {"C", customer}, {"I", amount}});
    }

    // kind goes into TIPO_MOV: 1 is a charge and 2 a payment.
    void movement(int folio, int kind, double amount, const QDateTime& when)
    {
        execSql(*conn,
                "INSERT INTO PAGOS (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, TIPO_MOV, IMPORTE, FECHA, TIPO_PAGO) "
                "VALUES (1, 1, 'F', :F, 'ALM1', :M, :I, :FE, 1)",
                {{"F", folio}, {"M", kind}, {"I", amount}, {"FE", when}});
    }

    QString pdf(ReceivablePrintout& form)
    {
        const QString file = dir.filePath("cuentas.pdf");
        rpt::exportPdf(form.report(), file);
        return pdfPages(file).join("\f").simplified();
    }

    std::unique_ptr<TCON_DB> conn;
    QTemporaryDir dir;
};

}  // namespace

TEST_F(ReceivableLayoutsTest, ADocumentWithoutMovementsAfterAPaymentStillShowsItsCharge)
{
    TQRCUENTAS2 form;
    ReceivableFilter all;
    all.cia = 1;
    form.print(all, *conn);
    const QString text = pdf(form);
    // Cut at the second customer, so that invoice 1's rows cannot satisfy the check.
    const QString second = text.mid(text.indexOf("BODEGA SOL"));
    EXPECT_TRUE(second.contains("01/03/2026 FACTURA 2 31/03/2026")) << text.toStdString();
    // The total of charges comes from the movements: invoice 1's 100 counts, while invoice 2's 40,
    // stored only in CARTERA, does not make it 140.
    EXPECT_DOUBLE_EQ(form.charges(), 100);
    EXPECT_DOUBLE_EQ(form.payments(), 30);
}
