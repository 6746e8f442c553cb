/*
 * Checks printed receivables forms end to end: a test stores documents and movements, loads a form
 * with a filter and a connection, exports its report to PDF and searches the words read back. A
 * form has to be loaded before its report is exported. Totals are checked in the printed text and,
 * in several tests, through the form's own accessors. Where printing or previewing itself is
 * tested, a fake outlet is installed for that call alone.
 */
#include "PaymentFixture.h"
#include "core/base/TCON_DB.h"
#include "core/records/TDATA_GEN.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportOutput.h"
#include "reports/print/ReceivablePrintouts.h"
#include "support/PdfWords.h"
#include "support/TestErrors.h"
#include "support/TestTools.h"
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

const QDateTime T0(QDate(2026, 3, 1), QTime(9, 0));

// Prints on a fixed set of installed printers, recording the one each print chose.
class FakePrinters : public rpt::PrintOutlet {
public:
    void preview(rpt::Report& report) override { rpt::render(report); }
    void print(rpt::Report& report) override
    {
        rpt::render(report);
        // Passes a fixed printer list, so the result does not depend on the machine running the
        // test.
        chosen << rpt::choosePrinter(report.printerName, {"EPSON TM-T20", "STAR TSP100"});
    }
    QStringList chosen;
};

class ReceivablePrintoutsTest : public PaymentFixture {
protected:
    void SetUp() override
    {
        PaymentFixture::SetUp();
        conn = std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    }

    QString pdf(ReceivablePrintout& form)
    {
        // The file name is the same on each call, so compare the returned texts, not the files.
        const QString file = dir.path() + "/reporte.pdf";
        rpt::exportPdf(form.report(), file);
        // simplified() turns runs of whitespace, page breaks included, into single spaces, so a
        // pattern can run across lines and pages.
        return pdfPages(file).join("\f").simplified();
    }

    static bool has(const QString& text, const QString& pattern)
    {
        // The match is unanchored: the pattern may occur anywhere in the text.
        return QRegularExpression(pattern).match(text).hasMatch();
    }

    ReceivableFilter customer8() const
    {
        ReceivableFilter f;
        f.customer = 8;
        return f;
    }

    std::unique_ptr<TCON_DB> conn;
    QTemporaryDir dir;
};

}  // namespace

TEST_F(ReceivablePrintoutsTest, ThePaymentTicketShowsChargesPaymentsAndBalance)
{
    document(1, "F", 10, 250, 100);
    movement(1, "F", 10, 1, 250, T0);
    // Movement kind 1 is the charge and kind 2 a payment; 250 less 100 gives the 150.00 balance
    // expected below.
    movement(1, "F", 10, 2, 100, T0.addDays(2));
    TQRTICKET_DET_PAGO_FAC form;
    // This printer is not in the fake outlet's list, so the choice is expected to fall to the
    // first one there, EPSON TM-T20.
    form.print_("  NO INSTALADA ", "F", 1, 10, *conn, 1);
    const QString text = pdf(form);
    for (const char* expected : {"CONSULTA DE FACTURA 10", "CLIENTE ABARROTES LUNA", "FACTURA", "CARGO", "ABONO"})
        EXPECT_TRUE(text.contains(expected)) << expected << "\n" << text.toStdString();
    EXPECT_TRUE(has(text, "TOTAL CARGO 250\\.00")) << text.toStdString();
    EXPECT_TRUE(has(text, "TOTAL ABONO 100\\.00")) << text.toStdString();
    EXPECT_TRUE(has(text, "SALDO 150\\.00")) << text.toStdString();

    FakePrinters printers;
    rpt::setPrintOutlet(&printers);
    rpt::print(form.report());
    // The outlet is held by pointer and printers is local, so it must be uninstalled before the
    // test ends.
    rpt::setPrintOutlet(nullptr);
    EXPECT_EQ(printers.chosen, QStringList{"EPSON TM-T20"});
}

TEST_F(ReceivablePrintoutsTest, TheCustomerBalanceSumsTheOpenDocuments)
{
    document(1, "F", 1, 10);
    document(2, "T", 2, 50, 30);
    document(1, "F", 3, 30);
    document(1, "F", 4, 80, 80);  // paid
    // Belongs to customer 9, so neither its 70 nor its customer's name may reach customer 8's
    // balance.
    document(1, "F", 5, 70, 0, "N", 9);
    TQRSALDO_CLI form;
    form.print_(customer8(), *conn);
    const QString text = pdf(form);
    EXPECT_TRUE(text.contains("CONSULTA SALDO CLIENTE")) << text.toStdString();
    // The charge total adds what each document still owes: 10 + (50 - 30) + 30 = 60. The 30
    // already paid is therefore not shown as a payment, and zero prints as .00.
    EXPECT_TRUE(has(text, "TOTAL CARGO 60\\.00 TOTAL ABONO \\.00 SALDO 60\\.00")) << text.toStdString();
    EXPECT_FALSE(text.contains("BODEGA SOL"));
    EXPECT_DOUBLE_EQ(form.charges(), 60);

    // A preview renders it again from the start: the totals do not grow.
    FakePrinters printers;
    rpt::setPrintOutlet(&printers);
    rpt::preview(form.report());
    rpt::setPrintOutlet(nullptr);
    EXPECT_DOUBLE_EQ(form.charges(), 60);
    EXPECT_EQ(pdf(form), text);
}

TEST_F(ReceivablePrintoutsTest, DocumentsWithTheirMovementsTotalPerCustomer)
{
    document(1, "F", 1, 100, 50);
    movement(1, "F", 1, 1, 100, T0);
    movement(1, "F", 1, 2, 30, T0.addDays(1), 1);
    movement(1, "F", 1, 2, 20, T0.addDays(2), 1);
    document(1, "F", 2, 40);  // no movements
    TQRCUENTAS2 form;
    form.print(customer8(), *conn);
    const QString text = pdf(form);
    // The 100.00 comes from the first document alone; the 40 of the one without movements is not
    // added. Payments of 30 and 20 leave 50.00 to pay.
    EXPECT_TRUE(has(text, "TOTAL SALDO 100\\.00 50\\.00 A PAGAR: \\$ 50\\.00")) << text.toStdString();
    EXPECT_TRUE(has(text, "TOTAL CARGO 100\\.00")) << text.toStdString();
    // A count of one shows that each payment is printed once and that no total happens to read the
    // same.
    EXPECT_EQ(text.count("30.00"), 1) << text.toStdString();
    EXPECT_EQ(text.count("20.00"), 1) << text.toStdString();
    EXPECT_DOUBLE_EQ(form.charges(), 100);
    EXPECT_DOUBLE_EQ(form.payments(), 50);
}

TEST_F(ReceivablePrintoutsTest, TheReceivablesListSumsTheBalancePerCustomerAndOverall)
{
    document(1, "F", 1, 100, 40);
    document(1, "F", 2, 25);
    document(1, "F", 3, 70, 0, "N", 9);
    TQRCUENTAS form;
    ReceivableFilter all;
    form.print(all, *conn);
    const QString text = pdf(form);
    EXPECT_TRUE(text.contains("CONSULTA CUENTAS POR COBRAR")) << text.toStdString();
    // Customer 8 owes (100 - 40) + 25 = 85; with customer 9's 70 the overall total is 155.
    EXPECT_TRUE(has(text, "8 ABARROTES LUNA.*TOTAL SALDO 85\\.00")) << text.toStdString();
    EXPECT_TRUE(has(text, "9 BODEGA SOL.*TOTAL SALDO 70\\.00")) << text.toStdString();
    EXPECT_TRUE(has(text, "TOTAL SALDO 155\\.00")) << text.toStdString();
    EXPECT_TRUE(text.contains("Pag. 1")) << text.toStdString();
}

TEST_F(ReceivablePrintoutsTest, APrintRequestNeedsItsConnectionAndFiltersByItsCustomer)
{
    TQRCUENTAS cuentas;
    TQRSALDO_CLI saldo;
    TQRCUENTAS2 cuentas2;
    TQRTICKET_DET_PAGO_FAC ticket;
    TDATA_GEN none;
    for (ReceivablePrintout* form : std::initializer_list<ReceivablePrintout*>{&cuentas, &saldo, &cuentas2, &ticket})
        EXPECT_EQ(errorOf([&] { form->PRINT_RPT(none); }), "REPORTE SIN CONEXION A LA BASE DE DATOS");

    document(1, "F", 1, 100, 40);
    document(1, "F", 3, 70, 0, "N", 9);
    // TQRCUENTAS2 takes its totals from movements, so without this charge its 70 would be missing.
    movement(1, "F", 3, 1, 70, T0);
    TDATA_GEN request;
    request.VCIA = 1;
    request.ID_CLI = 9;
    request.CONN = conn.get();
    for (ReceivablePrintout* form : std::initializer_list<ReceivablePrintout*>{&cuentas, &cuentas2}) {
        form->PRINT_RPT(request);
        const QString text = pdf(*form);
        EXPECT_TRUE(text.contains("BODEGA SOL")) << text.toStdString();
        EXPECT_FALSE(text.contains("ABARROTES LUNA")) << text.toStdString();
        EXPECT_DOUBLE_EQ(form->charges(), 70);
    }
}

// An invoice paid in many parts runs the payment ticket to a second page: the title once, the
// column titles on the later page, every labelled field filled, nothing over anything. The PDF
// stays in build/tests/printout-pages/.
TEST_F(ReceivablePrintoutsTest, APaymentTicketOfTwoPagesReadsCleanly)
{
    document(1, "F", 10, 250, 80);
    movement(1, "F", 10, 1, 250, T0);
    // Eighty payments of 1.00, a minute apart, add up to the 80 paid on the document and give
    // enough rows to pass one page.
    for (int n = 0; n < 80; ++n)
        movement(1, "F", 10, 2, 1, T0.addSecs(60 * n));
    TQRTICKET_DET_PAGO_FAC form;
    form.print_("", "F", 1, 10, *conn, 1);
    const QString file = keptPdfPath("ticket_pago");
    rpt::exportPdf(form.report(), file);
    const QList<PdfWord> words = pdfWords(file);
    // On a single page the later-page check below would have nothing to examine.
    EXPECT_GE(pageCount(words), 2);
    // The layout helpers return the problems found; joining them and comparing with an empty text
    // makes a failure list the offenders.
    EXPECT_EQ(emptyHeadingFields(words, {"CONSULTA DE FACTURA", "CLIENTE", "TOTAL CARGO", "TOTAL ABONO", "SALDO"})
                  .join('\n')
                  .toStdString(),
              "");
    EXPECT_EQ(
        printedAboveTitle(words, "CONSULTA DE FACTURA", {"FACTURA FECHA", "TOTAL CARGO"}).join('\n').toStdString(), "");
    EXPECT_EQ(laterPagesHeaded(words, "CONSULTA DE FACTURA", "FACTURA FECHA").join('\n').toStdString(), "");
    EXPECT_EQ(overlappingWords(words).join('\n').toStdString(), "");
}
