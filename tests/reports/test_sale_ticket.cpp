/*
 * Checks the printed sale ticket by filling a layout from folio 15 of the fixture's database,
 * rendering it and reading back its texts, band heights and page sizes. Tests change the sale's
 * rows, datos or settings and render again; every rendered() call builds a new form, so each
 * change is picked up, but changes last until the test undoes them. PDF checks go through the
 * pdfinfo and pdftotext tools. The last test covers the choice of printer by name and needs no
 * sale.
 */
#include "SaleTicketFixture.h"
#include "platform/report/Report.h"
#include "platform/report/ReportOutput.h"
#include "reports/print/TLOAD_REPORT.h"
#include "support/TestErrors.h"
#include "support/TestTools.h"
#include <QRegularExpression>

namespace {

class SaleTicketTest : public SaleTicketFixture {
protected:
    // Fills a fresh form of the layout and renders it.
    template <class Form = TFQR_TICKET_SUPER5>
    rpt::Document rendered(std::unique_ptr<TFQRNR_GRAL>* keep = nullptr)
    {
        auto form = std::make_unique<Form>();
        form->PRINT_RPT(datos);
        rpt::Document document = rpt::render(form->QR_NR_GRAL());
        // The form is handed over only after rendering, so the caller sees its bands and labels as
        // the render left them. An error in the fill leaves keep untouched.
        if (keep)
            *keep = std::move(form);
        return document;
    }

    // Heights the detail band printed with, one per line.
    QList<double> detailHeights(TFQRNR_GRAL& form)
    {
        QList<double> heights;
        // The band takes a new height for each line, so heights are noted as each one prints;
        // reading the band afterwards would give a single value. This renders the filled form once
        // more.
        form.QR_NR_GRAL().findBand("QRSBDET")->afterPrint = [&heights](rpt::Band& b) { heights << b.height; };
        rpt::render(form.QR_NR_GRAL());
        return heights;
    }

    // Reads the width from pdfinfo's "Page size: W x H" line. With no match it returns 0, which
    // fails the caller's comparison.
    static double pageWidthPts(const QString& pdf)
    {
        const QRegularExpressionMatch m =
            QRegularExpression(R"(Page size:\s+([\d.]+) x)").match(runTool("pdfinfo", {pdf}));
        return m.hasMatch() ? m.captured(1).toDouble() : 0;
    }
};

TEST_F(SaleTicketTest, TicketFifteenExportsAsPdfOnItsRollWhateverThePrinter)
{
    // An unknown printer name must not matter to a PDF export, although namedPrinter refuses such
    // a name.
    datos.PRINT2 = "IMPRESORA QUE NO EXISTE";
    EXPECT_EQ(TLOAD_REPORT().CHOOSE_REPORT("QUIRVAL5", 2, datos), "OK");
    const QString pdf = dir.path() + "/app/CFDI/NR_15.PDF";
    ASSERT_TRUE(QFile::exists(pdf));
    // The roll is 81.49 mm wide: 81.49 / 25.4 * 72 is about 231 points.
    EXPECT_NEAR(pageWidthPts(pdf), 81.49 / 25.4 * 72, 0.5);

    const QString text = runTool("pdftotext", {"-layout", pdf, "-"});
    // The amounts hang together: 11.50 less a discount of 1.5 is 10.00, times 2.000 gives 20.00,
    // the saving is 2 x 1.5 = 3.00, and 50.00 received leaves 30.00 change.
    for (const char* expected : {"880",
                                 "TICKET NO.",
                                 "11.50",
                                 "1.5",
                                 "20.00",
                                 "[SABOR COLA SIN AZUCAR 600 ML]",
                                 "TOTAL AHORRO:",
                                 "3.00",
                                 "EFECTIVO",
                                 "RECIBO:",
                                 "50.00",
                                 "CAMBIO:",
                                 "30.00",
                                 "GRACIAS POR SU COMPRA",
                                 "EMPRESA DEMOSTRACION SA DE CV",
                                 "ABARROTES DEMO",
                                 "EKU9003173C9",
                                 "DOMICILIO FISCAL:",
                                 "REGIMEN:",
                                 "LUGAR EXPEDICION:",
                                 "CALLE: AV. JUAREZ",
                                 "ATENDIO:",
                                 "VENDEDOR1",
                                 "CAJA 1",
                                 "CAJERO1",
                                 "COMERCIALIZADORA DEL NORTE",
                                 "04/05/2026 12:30:00",
                                 "2.000"})
        EXPECT_TRUE(text.contains(expected)) << expected << "\n" << text.toStdString();
    // These are searched in the whole text, so "/100" rules out any amount in words, which has to
    // be switched on by a setting.
    for (const char* hidden : {"CORREO:", "TELEFONO(S):", "NUMERO DE PRODUCTOS:", "CONSIGNACION", "/100"})
        EXPECT_FALSE(text.contains(hidden)) << hidden;

    std::unique_ptr<TFQRNR_GRAL> form;
    rendered(&form);
    EXPECT_EQ(detailHeights(*form), QList<double>{32});
    EXPECT_EQ(form->QR_NR_GRAL().copies, 1);
    EXPECT_FALSE(form->QR_NR_GRAL().find<rpt::Image>("QRImageLOGO")->stretch);
}

TEST_F(SaleTicketTest, SwitchesAndSaleStatesShapeTheTicket)
{
    // The document type is held both in the row and in datos, so the two are changed together and
    // put back together for the steps that follow.
    execSql(*conn, "UPDATE VENTA SET TIPO_DOC=8 WHERE FOLIO=15");
    datos.TIPO_DOC = 8;
    QStringList texts = textsOf(rendered());
    // On a list, contains() compares whole texts, so the trailing space is part of the expected
    // label.
    EXPECT_TRUE(texts.contains("CONSIGNACION NO. "));
    EXPECT_FALSE(texts.contains("TICKET NO."));
    execSql(*conn, "UPDATE VENTA SET TIPO_DOC=2 WHERE FOLIO=15");
    datos.TIPO_DOC = 2;

    execSql(*conn, "UPDATE VENTA SET STATUS=5 WHERE FOLIO=15");
    EXPECT_EQ(textsOf(rendered()).count("C   A   N   C   E   L   A   D   O"), 2);
    execSql(*conn, "UPDATE VENTA SET STATUS=0 WHERE FOLIO=15");
    EXPECT_EQ(textsOf(rendered()).count("C   A   N   C   E   L   A   D   O"), 0);

    // The switch works the other way round from its name: "S" hides the seller and "N" shows it.
    settings["SHOW_ATENDIO"] = "S";
    texts = textsOf(rendered());
    EXPECT_FALSE(texts.contains("ATENDIO:"));
    EXPECT_FALSE(texts.contains("VENDEDOR1"));
    settings["SHOW_ATENDIO"] = "N";
    EXPECT_TRUE(textsOf(rendered()).contains("VENDEDOR1"));

    // With discounts hidden the line shows the net price, 10.00 instead of 11.50, and a discount
    // of 0.0, so the saving line goes too.
    settings["HIDE_DESCUENTOS_TICKET"] = "S";
    rpt::Document doc = rendered();
    texts = textsOf(doc);
    EXPECT_TRUE(texts.contains("10.00"));
    EXPECT_TRUE(texts.contains("0.0"));
    EXPECT_FALSE(texts.contains("11.50"));
    EXPECT_FALSE(texts.contains("TOTAL AHORRO:  $"));
    settings.remove("HIDE_DESCUENTOS_TICKET");
    EXPECT_EQ(besideOf(rendered(), "TOTAL AHORRO:  $"), "3.00");

    settings["QRLTOTAL.SIZE"] = "14";
    doc = rendered();
    EXPECT_EQ(besideOf(doc, "TOTAL $"), "20.00");
    // Several elements may read "20.00", the line's amount as well as the total, so it is enough
    // that one has the size set.
    bool sized = false;
    for (const rpt::Element& e : doc.pages[0].elements)
        sized = sized || (e.text == "20.00" && e.font.pointSize() == 14);
    EXPECT_TRUE(sized);
    settings["QRLTOTAL.SIZE"] = "grande";  // not a number: the label keeps its style
    doc = rendered();
    sized = false;
    for (const rpt::Element& e : doc.pages[0].elements)
        sized = sized || (e.text == "20.00" && e.font.pointSize() == 12 && e.font.bold());
    EXPECT_TRUE(sized);

    // A count that is not a number, or is zero, falls back to one copy.
    for (const auto& [value, copies] : {std::pair{"2", 2}, {"x", 1}, {"0", 1}}) {
        settings["NUM_IMPRESIONES"] = value;
        std::unique_ptr<TFQRNR_GRAL> form;
        rendered(&form);
        EXPECT_EQ(form->QR_NR_GRAL().copies, copies) << value;
    }
}

TEST_F(SaleTicketTest, NarrowLayoutHasNoSellerNorDiscountAndMeasuredLayoutFitsTheName)
{
    // The narrow layout drops the discount column but still prints the price before discount,
    // 11.50.
    const QStringList narrow = textsOf(rendered<TFQR_TICKET_SUPER6>());
    EXPECT_TRUE(narrow.contains("FECHA EXP:"));
    EXPECT_FALSE(narrow.contains("FECHA EXPEDICION:"));
    for (const char* hidden : {"ATENDIO:", "VENDEDOR1", "DESC", "1.5"})
        EXPECT_FALSE(narrow.contains(hidden)) << hidden;
    EXPECT_TRUE(narrow.contains("11.50"));

    std::unique_ptr<TFQRNR_GRAL> form;
    // This layout fits the band of the product name. Its detail band stays at 16 for the same sale
    // that takes 32 in TFQR_TICKET_SUPER5.
    const rpt::Document measured = rendered<TFQR_TICKET_SUPER>(&form);
    EXPECT_NEAR(measured.page.widthMm, 75.41, 1e-9);
    EXPECT_EQ(form->QR_NR_GRAL().findBand("QRSBDET_TIT")->height, 20);  // one short line of name
    EXPECT_EQ(detailHeights(*form), QList<double>{16});                 // design height kept
}

TEST_F(SaleTicketTest, RemainderChangeAndTaxBreakdown)
{
    // With FORMA_PAGO 1 the ticket shows what is left to pay, the total less the payments: 20.00 -
    // 20.00 prints as ".00".
    execSql(*conn, "UPDATE VENTA SET FORMA_PAGO=1, CAMBIO=0 WHERE FOLIO=15");
    rpt::Document doc = rendered();
    EXPECT_EQ(besideOf(doc, "RESTA:"), ".00");  // paid on the sale's date
    EXPECT_EQ(besideOf(doc, "CAMBIO:"), ".00");
    EXPECT_TRUE(textsOf(doc).join(' ').contains("Debo y pagare incondicionalmente"));

    // Hiding the payment forms also leaves the payments out of the remainder, so the whole 20.00
    // is shown as owed.
    settings["HIDEN_TICKET_FORMA_PAGOS"] = "S";
    doc = rendered();
    EXPECT_EQ(besideOf(doc, "RESTA:"), "20.00");
    EXPECT_FALSE(textsOf(doc).contains("FORMA DE PAGO:"));

    // A payment of another day is not this sale's.
    settings.remove("HIDEN_TICKET_FORMA_PAGOS");
    execSql(*conn, "UPDATE PAGOS SET FECHA=:D", {{"D", SALE_TIME.addDays(1)}});
    EXPECT_EQ(besideOf(rendered(), "RESTA:"), "20.00");

    // With FORMA_PAGO 0 no remainder is worked out, even though the payment still has another
    // day's date; the label reads "0.0", not ".00".
    execSql(*conn, "UPDATE VENTA SET FORMA_PAGO=0 WHERE FOLIO=15");
    EXPECT_EQ(besideOf(rendered(), "RESTA:"), "0.0");

    // The breakdown brings the amount in words with it, although SHOW_TICKET_IMPORTELETRA is not
    // set in this test.
    settings["DESGLOSAR_IMPUESTOS_VENTA"] = "S";
    doc = rendered();
    EXPECT_EQ(besideOf(doc, "SUBTOTAL $"), "15.00");
    EXPECT_EQ(besideOf(doc, "IEPS $"), "1.00");
    EXPECT_EQ(besideOf(doc, "IVA $"), "3.00");
    EXPECT_EQ(besideOf(doc, "TOTAL $"), "20.00");
    EXPECT_TRUE(textsOf(doc).join(' ').contains("VEINTE"));
    EXPECT_EQ(besideOf(doc, "TOTAL AHORRO:  $"), "3.00");
}

TEST_F(SaleTicketTest, AddressAndDetailBandsFitTheirText)
{
    // 81 characters make the address label 48 high, three rows of 16, and its band 16 higher than
    // the label.
    settings["DOM_FISCAL"] = QString(81, 'X');
    std::unique_ptr<TFQRNR_GRAL> form;
    rendered(&form);
    EXPECT_EQ(form->QR_NR_GRAL().findItem("QRLDATOSCIA")->rect.height(), 48);
    EXPECT_EQ(form->QR_NR_GRAL().findBand("QRSBDOMFISCAL")->height, 64);

    // Empties the sale's details so that the four lines below are the only heights collected.
    execSql(*conn, "DELETE FROM FAC_DET_DESC");
    execSql(*conn, "DELETE FROM FAC_DET");
    // The detail text grows in rows of 16: 27 characters fit in one row, 28 need two (32) and 200
    // need seven (112). The fourth line has no detail text, so its band closes to 0.
    line(2, 15, 1, "UNO", 1, 10, 0, QString(27, 'A'));
    line(2, 15, 2, "DOS", 1, 10, 0, QString(28, 'B'));
    line(2, 15, 3, "TRES", 1, 10, 0, QString(200, 'C'));
    line(2, 15, 4, "CUATRO", 1, 10, 0);
    rendered(&form);
    QList<double> heights = detailHeights(*form);
    std::sort(heights.begin(), heights.end());  // the lines come in the database's order
    EXPECT_EQ(heights, (QList<double>{0, 16, 32, 112}));
}

TEST_F(SaleTicketTest, AmountInWordsFollowsTheRoundedTotal)
{
    // 10.999 rounds to 11.00, and the words must start from that rounded figure: eleven and
    // 00/100. Cutting the decimals off instead would give ten and 99/100.
    execSql(*conn, "UPDATE VENTA SET TOTAL=10.999 WHERE FOLIO=15");
    settings["SHOW_TICKET_IMPORTELETRA"] = "S";
    const rpt::Document doc = rendered();
    EXPECT_EQ(besideOf(doc, "TOTAL $"), "11.00");
    const QString words = textsOf(doc).join(' ');
    EXPECT_TRUE(words.contains("ONCE")) << words.toStdString();
    EXPECT_TRUE(words.contains("00/100")) << words.toStdString();
    EXPECT_FALSE(words.contains("99/100"));
}

TEST_F(SaleTicketTest, AmountInWordsCarriesTheCentsOfTheTotal)
{
    settings["SHOW_TICKET_IMPORTELETRA"] = "S";
    // Large totals whose cents are easily lost in binary fractions, cents that need their leading
    // zero, and a total under one, whose figure prints without a zero before the point.
    const struct {
        double total;
        const char* figure;
        const char* cents;
    } cases[] = {
        {1234567.89, "1,234,567.89", "89/100"}, {2345678.01, "2,345,678.01", "01/100"}, {0.01, ".01", "01/100"}};
    for (const auto& c : cases) {
        execSql(*conn, "UPDATE VENTA SET TOTAL=:T WHERE FOLIO=15", {{"T", c.total}});
        const rpt::Document doc = rendered();
        EXPECT_EQ(besideOf(doc, "TOTAL $"), c.figure);
        const QString words = textsOf(doc).join(' ');
        // The leading space makes sure the two digits are the whole cents figure, not the end of a
        // longer number.
        EXPECT_TRUE(words.contains(QString(" ") + c.cents)) << words.toStdString();
    }
}

TEST_F(SaleTicketTest, LongTicketContinuesOnPagesOfTheSameSize)
{
    execSql(*conn, "DELETE FROM FAC_DET_DESC");
    execSql(*conn, "DELETE FROM FAC_DET");
    // Numbers are padded to two digits so that "ARTICULO 01" is not also found inside "ARTICULO
    // 10" when counting.
    for (int i = 1; i <= 60; ++i)
        line(2, 15, i, QString("ARTICULO %1").arg(i, 2, 10, QChar('0')), 1, 10, 0, "DETALLE");
    TFQR_TICKET_SUPER5 form;
    form.PRINT_RPT(datos);
    const QString pdf = dir.path() + "/largo.pdf";
    rpt::exportPdf(form.QR_NR_GRAL(), pdf);
    const QStringList pages = pdfPages(pdf);
    ASSERT_GE(pages.size(), 2);
    const QString all = pages.join('\n');
    // Exactly one match each shows that no line is lost or printed twice where a page ends.
    for (int i = 1; i <= 60; ++i)
        EXPECT_EQ(all.count(QString("ARTICULO %1").arg(i, 2, 10, QChar('0'))), 1) << i;
    // Given a page range, pdfinfo writes one "Page N size:" line per page, hence a pattern
    // different from the one in pageWidthPts.
    const QString info = runTool("pdfinfo", {"-f", "1", "-l", QString::number(pages.size()), pdf});
    const QRegularExpression sizeLine(R"(Page\s+\d+ size:\s+(.*) pts)");
    QStringList sizes;
    for (auto it = sizeLine.globalMatch(info); it.hasNext();)
        sizes << it.next().captured(1);
    // One size per page is required first; otherwise unmatched lines would go unnoticed in the
    // comparison below.
    ASSERT_EQ(sizes.size(), pages.size());
    EXPECT_EQ(sizes.count(sizes.first()), sizes.size()) << info.toStdString();
}

TEST_F(SaleTicketTest, RequiredSettingsAndMissingSaleStopTheFill)
{
    // The tax id setting is required only while the ticket prints it. Setting HIDEN_TICKET_RFC to
    // "1", not "S" as in the other switches here, lifts the requirement.
    settings.remove("RFC_CIA");
    EXPECT_EQ(errorOf([&] { rendered(); }), "NO SE ENCONTRO PARAMETRO DEL SISTEMA:RFC_CIA");
    settings["HIDEN_TICKET_RFC"] = "1";
    EXPECT_EQ(errorOf([&] { rendered(); }), "(no error)");
    // No sale has folio 99, so the fill stops with an error instead of producing an empty ticket.
    datos.FOL = 99;
    EXPECT_EQ(errorOf([&] { rendered(); }), "Error ventag sin datos");
}

TEST(TicketPrinter, NamedPrinterIsMatchedTrimmedAndExactly)
{
    // The installed printers are passed in as a list, so the result does not depend on the machine
    // running the test.
    const QStringList installed{"LASER", "TICKETS", "PDF"};
    EXPECT_EQ(rpt::namedPrinter(" TICKETS ", installed, "LASER"), "TICKETS");
    EXPECT_EQ(rpt::namedPrinter("TICKETS", installed, "LASER"), "TICKETS");
    EXPECT_EQ(rpt::namedPrinter("", installed, "LASER"), "LASER");
    // A name of spaces counts as no name once trimmed and gives the default, passed here as "PDF"
    // to tell it from the case above.
    EXPECT_EQ(rpt::namedPrinter("   ", installed, "PDF"), "PDF");
    // A name differing in case, or matching only the start of an installed one, is refused; it
    // does not fall back to the default printer.
    EXPECT_EQ(errorOf([&] { rpt::namedPrinter("tickets", installed, "LASER"); }),
              "Error NO SE ENCONTRO LA IMPRESORA: tickets");
    EXPECT_EQ(errorOf([&] { rpt::namedPrinter("TICKET", installed, "LASER"); }),
              "Error NO SE ENCONTRO LA IMPRESORA: TICKET");
}

}  // namespace
