/*
 * Prints price labels from lists built in memory and checks the text and sizes that come out, then
 * checks how such a list is filled from the database by barcode. The printing tests build a form,
 * put the list in the shared datos, call PRINT_RPT and only then export the form's report to a PDF
 * and read it back. datos carries plain pointers to the connection and the options, so what they
 * point to must outlive the print.
 */
#include "core/base/TCON_DB.h"
#include "platform/report/Report.h"
#include "platform/report/ReportOutput.h"
#include "reports/print/PriceLabels.h"
#include "reports/rules/PriceLabelList.h"
#include "support/TestDb.h"
#include "support/TestErrors.h"
#include "support/TestSql.h"
#include "support/TestTools.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class PriceLabelsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The running test's name goes to freshCopy, so each test of this fixture asks for a copy
        // under its own name.
        conn = std::make_unique<TCON_DB>(
            TestDb::freshCopy(::testing::UnitTest::GetInstance()->current_test_info()->name()), TestDb::USER_LINE,
            TestDb::PASSWORD_LINE);
        datos.CONN = conn.get();
    }
    // The label's text, as pdftotext lays it out, blanks squeezed.
    QString text(PriceLabelForm& form, const QList<TPRECIOS>& list)
    {
        datos.LISTA_PRECIOS = list;
        form.PRINT_RPT(datos);
        const QString pdf = dir.filePath("etiquetas.pdf");
        rpt::exportPdf(form.report(), pdf);
        // simplified() also turns the form feed between pages into a single blank, so no check on
        // this text can see a page break.
        return pdfPages(pdf).join("\f").simplified();
    }
    static QList<TPRECIOS> entries(int n)
    {
        QList<TPRECIOS> list;
        for (int i = 1; i <= n; ++i)
            list << TPRECIOS{QString("PRODUCTO%1").arg(i), 10.0 * i, QString("CB%1").arg(i), "PIEZA"};
        return list;
    }

    std::unique_ptr<TCON_DB> conn;
    TDATA_GEN datos;
    QTemporaryDir dir;
};

// Renders every preview and print as a PDF and keeps its text.
class PdfOutlet : public rpt::PrintOutlet {
public:
    void preview(rpt::Report& report) override { keep("vista", report); }
    void print(rpt::Report& report) override { keep("impresion", report); }
    void keep(const QString& kind, rpt::Report& report)
    {
        // The count of texts kept so far makes the names differ: a preview and then a print give
        // vista0.pdf and impresion1.pdf.
        const QString pdf = dir.filePath(QString("%1%2.pdf").arg(kind).arg(texts.size()));
        rpt::exportPdf(report, pdf);
        texts << kind + ": " + pdfPages(pdf).join("\f").simplified();
    }
    QTemporaryDir dir;
    QStringList texts;
};

}  // namespace

TEST(PriceLabelText, Prices)
{
    const struct {
        double price;
        const char* text;
    } cases[] = {{12, "12.00"}, {1234567.891, "1,234,567.89"}, {0.25, ".25"}, {1234.5, "1,234.50"}};
    for (const auto& c : cases)
        EXPECT_EQ(PriceLabelForm::priceText(c.price), c.text) << c.price;
}

// Two labels a row, filled in list order; a slot without entry shows the empty price.
TEST_F(PriceLabelsTest, TwoUpSheets)
{
    TQRPRECIOS medium;
    const QString three = text(medium, entries(3));
    EXPECT_EQ(static_cast<rpt::StringsBand*>(medium.report().findBand("QRStringsBand1"))->items.size(), 2);
    EXPECT_LT(three.indexOf("PRODUCTO1"), three.indexOf("PRODUCTO2"));
    EXPECT_LT(three.indexOf("PRODUCTO2"), three.indexOf("PRODUCTO3"));
    EXPECT_TRUE(three.contains("30.00")) << three.toStdString();
    // The second band's right slot is empty.
    EXPECT_TRUE(three.endsWith(" .00")) << three.toStdString();
    TQRPRECIOS empty;
    // An empty list still prints one row, with both slots at the empty price.
    EXPECT_EQ(text(empty, {}), ".00 .00");
    TQRPRECIOS_BIG big;
    const QString bigText = text(big, entries(3));
    EXPECT_TRUE(bigText.contains("PRODUCTO3")) << bigText.toStdString();
    EXPECT_TRUE(bigText.endsWith(" .0")) << bigText.toStdString();

    // Printed from the preview, the sheet starts again with the first entry.
    PdfOutlet outlet;
    rpt::setPrintOutlet(&outlet);
    TQRPRECIOS sheet;
    datos.LISTA_PRECIOS = entries(3);
    sheet.PRINT_RPT(datos);
    rpt::preview(sheet.report());
    rpt::print(sheet.report());
    // Reset before the ASSERT, which leaves the test when it fails: the outlet is a local, and the
    // registered pointer would outlive it.
    rpt::setPrintOutlet(nullptr);
    ASSERT_EQ(outlet.texts.size(), 2);
    EXPECT_EQ(outlet.texts[0].mid(outlet.texts[0].indexOf(':')), outlet.texts[1].mid(outlet.texts[1].indexOf(':')));
}

// The roll and the large sheet print once per company row: none without it.
TEST_F(PriceLabelsTest, TheRollAndTheCompanyRow)
{
    TFQRPRECIOSTICKET8CM roll;
    const QString five = text(roll, entries(5));
    EXPECT_DOUBLE_EQ(roll.report().page.widthMm, 86.52);
    for (int i = 1; i <= 5; ++i)
        EXPECT_TRUE(five.contains(QString("PRODUCTO%1").arg(i))) << i;
    // The delete runs on the connection the forms get through datos.CONN, so they see it without a
    // commit.
    execSql(*conn, "DELETE FROM EMPRESA WHERE CIA = 1");
    TFQRPRECIOSTICKET8CM noCompany;
    EXPECT_FALSE(text(noCompany, entries(2)).contains("PRODUCTO"));
    TQRPRECIOS_BIG bigNoCompany;
    EXPECT_FALSE(text(bigNoCompany, entries(2)).contains("PRODUCTO"));
    TCON_DB::ROLLBACK(conn.get());
}

// The adhesive labels: the options set the sizes and whether the price shows, and the name box
// takes the room the price leaves.
TEST_F(PriceLabelsTest, AdhesiveLabels)
{
    // PARAMS_R points to a map that can be changed, hence the copy; it is cleared again because
    // the copy ends with the lambda. The labels returned belong to the form's report and are used
    // only while that form lives.
    const auto printWith = [&](PriceLabelForm& form, const TMapString& options) {
        TMapString copy = options;
        datos.PARAMS_R = &copy;
        text(form, entries(1));
        datos.PARAMS_R = nullptr;
        return std::pair{form.report().find<rpt::Label>("QRLPROD1"), form.report().find<rpt::Label>("QRLPREC1")};
    };
    TFQRPRECIO_201 hidden;
    auto [name, price] = printWith(hidden, PriceLabelList::options("10", "26", false));
    EXPECT_FALSE(price->enabled);
    // Without the price the name box is 77 high; with it, 35 in the next print, so showing the
    // price costs the name 42.
    EXPECT_DOUBLE_EQ(name->rect.height(), 77);
    TFQRPRECIO_201 shown;
    std::tie(name, price) = printWith(shown, PriceLabelList::options("10", "26", true));
    EXPECT_TRUE(price->enabled);
    EXPECT_DOUBLE_EQ(name->rect.height(), 35);
    EXPECT_EQ(name->font->pointSize(), 10);
    EXPECT_EQ(price->font->pointSize(), 26);
    TFQRPRECIO_202 large;
    std::tie(name, price) = printWith(large, PriceLabelList::options("20", "60", true));
    EXPECT_DOUBLE_EQ(name->rect.height(), 104);
    TFQRPRECIO_202 largeHidden;
    std::tie(name, price) = printWith(largeHidden, PriceLabelList::options("20", "60", false));
    EXPECT_DOUBLE_EQ(name->rect.height(), 190);
    TFQRPRECIO_201 garbled;
    printWith(garbled, PriceLabelList::options("abc", "26", true));
    // A size that is no number ends as 0 and raises nothing.
    EXPECT_EQ(garbled.lProdSize, 0);
    TFQRPRECIO_201 withoutKey;
    printWith(withoutKey, {{"QRLPROD1_SIZE", "10"}});
    EXPECT_FALSE(withoutKey.MOSTRARPrecio);
}

// The screen's list: a barcode adds its active product (barcodes are unique to one presentation);
// an inactive or unknown one adds nothing.
TEST_F(PriceLabelsTest, TheListByBarcode)
{
    for (const auto& [material, status] : {std::pair{"000101", 1}, {"000103", 0}})
        execSql(
            *conn,
            "INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD, P_V_MOST, STATUS) "
            "VALUES (1, :M, :CB, :N, 1, 1, 12.5, :S)",
            {{"M", material}, {"CB", QString("7501") + material}, {"N", QString("JABON ") + material}, {"S", status}});
    PriceLabelList list;
    EXPECT_EQ(list.addByBarcode("7501000101", 1, "16", *conn), 1);
    EXPECT_EQ(list.addByBarcode("7501000103", 1, "16", *conn), 0);
    // This is the start of both stored barcodes, so the 0 shows that only a whole code matches.
    EXPECT_EQ(list.addByBarcode("75010001", 1, "16", *conn), 0);
    // Adding the same barcode again makes a second entry; the list does not merge duplicates.
    list.addByBarcode("7501000101", 1, "16", *conn);
    ASSERT_EQ(list.entries().size(), 2);
    EXPECT_EQ(list.entries().first().PRODUCTO, "JABON 000101");
    EXPECT_DOUBLE_EQ(list.entries().first().PRECIO, 12.5);
    EXPECT_EQ(list.lines().first(), "JABON 000101 " + list.entries().first().UNIDAD + " 7501000101");
    // An index of -1 raises the error and leaves both entries in place, as the removal after it
    // still leaves one.
    EXPECT_EQ(errorOf([&] { list.remove(-1); }), PriceLabelList::kNoLine);
    list.remove(0);
    EXPECT_EQ(list.entries().size(), 1);
    TCON_DB::ROLLBACK(conn.get());
}
