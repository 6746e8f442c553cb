/*
 * Prints one seeded quotation, folio 501, to PDF and checks the text that comes out. SetUp fills a
 * fresh database copy and a record that points at the connection and at the settings map; print()
 * sends that record through the form, exports the report and reads the PDF back as one line of
 * text. Tests change the database or the settings before printing, so each difference in the text
 * comes from that change or from the form used.
 */
#include "core/base/TCON_DB.h"
#include "core/records/TDATA_GEN.h"
#include "platform/base/AppError.h"
#include "platform/report/ReportOutput.h"
#include "reports/print/TQRCOT3.h"
#include "QuotationFixture.h"
#include "support/PrintTo.h"
#include "support/TestDb.h"
#include "support/TestTools.h"
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

class QuotationPrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = TestDb::freshCopy("quotation_print");
        conn = std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        quotation_data::fill(*conn);
        execSql(*conn, "INSERT INTO COTIZACIONES (ID_COT, FECHA_MOV, ID_CLIENTE, USUARIO) "
                       "VALUES (501, '2024-03-14 10:15:00', 8, 'CAJERO')");
        execSql(*conn, "UPDATE EMPRESA SET MAIL1='ventas@demo.mx', TELEFONOS='81 1234 5678' WHERE CIA=1");
        settings = {{"NOM_SYS", "PAPELERIA DEMOSTRACION"},
                    {"RFC_CIA", "EKU9003173C9"},
                    {"NOMBRE", "EMPRESA DEMOSTRACION SA DE CV"},
                    {"LOGIN", "CAJERO"}};
        // The record holds plain pointers to conn and settings, which are fixture members declared
        // before it and so outlive it. A later change to settings is therefore seen by the next
        // print.
        datos.CONN = conn.get();
        datos.VCIA = 1;
        datos.FOL = 501;
        datos.ID_CLI = 8;
        datos.FECHA = "14/03/2024 10:15:00";
        datos.FORMA_PAGO = "EFECTIVO";
        datos.OBSERVACIONES = "ENTREGA EN TIENDA";
        datos.PARAMS_S = &settings;
    }

    // The printout's text, as pdftotext lays it out, blanks squeezed.
    QString print(TQRCOT3& form, bool desglosar)
    {
        form.PRINT_COT(datos, desglosar);
        const QString pdf = dir.path() + "/cotizacion.pdf";
        rpt::exportPdf(form.report(), pdf);
        // simplified() turns line ends and the form feeds between pages into single blanks, so a
        // pattern may run across columns and lines, but page limits can't be checked in this text.
        return pdfPages(pdf).join("\f").simplified();
    }

    void hideImportsFor(const QString& key)
    {
        // The switch belongs to one login: the key ends in the name that settings holds under
        // LOGIN.
        execSql(*conn, "INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES (:K, 'TQRCOT3', '1')", {{"K", key}});
    }

    QString path;
    std::unique_ptr<TCON_DB> conn;
    TMapString settings;
    TDATA_GEN datos;
    QTemporaryDir dir;
};

// The pattern is a regular expression found anywhere in the text, so a dollar sign must be escaped
// here, while contains() takes it as it is.
bool has(const QString& text, const QString& pattern) { return QRegularExpression(pattern).match(text).hasMatch(); }

}  // namespace

// Net amounts: 3 x 100.00 + 1 x 50.00 = 350.00, VAT at 16 % is 56.00 and the total 406.00.
TEST_F(QuotationPrintTest, WithTheTaxApartTheTotalsShowSubtotalAndVat)
{
    TQRCOT3 form;
    const QString text = print(form, true);
    for (const char* expected :
         {"PAPELERIA DEMOSTRACION", "RFC: EKU9003173C9", "RAZON SOCIAL: EMPRESA DEMOSTRACION SA DE CV", "AV. JUAREZ",
          "MAIL: ventas@demo.mx", "TELEFONOS: 81 1234 5678", "COTIZACION 501", "FECHA: 14/03/2024 10:15:00",
          "CLIENTE: ABARROTES LUNA", "FORMA DE PAGO: EFECTIVO", "OBSERVACIONES: ENTREGA EN TIENDA", "PRECIO UNITARIO",
          "LAPIZ PUNTA FINA", "***PRECIOS SUJETOS A CAMBIOS SIN PREVIO AVISO ***", "NOMBRE Y FIRMA", "PAGINA 1"})
        EXPECT_TRUE(text.contains(expected)) << expected << "\n" << text.toStdString();
    EXPECT_TRUE(has(text, "000100 3.00 CUADERNO PROFESIONAL PIEZA 100.00 300.00")) << text.toStdString();
    EXPECT_TRUE(has(text, "000200 1.00 LAPIZ PUNTA FINA PIEZA 50.00 50.00")) << text.toStdString();
    EXPECT_TRUE(has(text, "SUBTOTAL \\$ 350.00")) << text.toStdString();
    EXPECT_TRUE(has(text, "IVA \\$ 56.00")) << text.toStdString();
    EXPECT_TRUE(has(text, "TOTAL \\$ 406.00")) << text.toStdString();
    EXPECT_TRUE(text.contains("(CUATROCIENTOS SEIS")) << text.toStdString();
    EXPECT_FALSE(text.contains("LOS PRECIOS INCLUYEN IVA"));
}

// The same goods with VAT inside the price: 100.00 x 1.16 = 116.00, times 3 is 348.00, and with
// the pencil's 58.00 the total is again 406.00.
TEST_F(QuotationPrintTest, WithoutTheTaxApartPricesIncludeIt)
{
    TQRCOT3 form;
    const QString text = print(form, false);
    EXPECT_TRUE(has(text, "000100 3.00 CUADERNO PROFESIONAL PIEZA 116.00 348.00")) << text.toStdString();
    EXPECT_TRUE(has(text, "TOTAL \\$ 406.00")) << text.toStdString();
    EXPECT_TRUE(text.contains("LOS PRECIOS INCLUYEN IVA"));
    EXPECT_FALSE(text.contains("SUBTOTAL"));
    EXPECT_FALSE(text.contains("IVA $"));
}

TEST_F(QuotationPrintTest, HiddenAmountsKeepTheTotalInWordsBeforeDiscounts)
{
    // 11.60 off each of the 3 notebooks: 3 x 104.40 + 58.00 = 371.20, against 406.00 without the
    // discount.
    execSql(*conn, "UPDATE SAL_PROD SET IMPORTE_DESC_UNI=11.6 WHERE FOLIO=501 AND ID_CAJA=1");
    hideImportsFor("HIDE_IMPORTS_USER_OTRO");
    {
        TQRCOT3 form;  // another user's switch
        const QString text = print(form, true);
        EXPECT_TRUE(has(text, "TOTAL \\$ 371.20")) << text.toStdString();
    }
    hideImportsFor("HIDE_IMPORTS_USER_CAJERO");
    TQRCOT3 form;
    const QString text = print(form, true);
    EXPECT_TRUE(has(text, "000100 3.00 CUADERNO PROFESIONAL PIEZA")) << text.toStdString();
    // Both the prices before the discount (116.00, 348.00) and after it (104.40) must be gone,
    // along with the column headings and the totals.
    for (const char* hidden : {"PRECIO UNITARIO", "IMPORTE", "116.00", "104.40", "348.00", "SUBTOTAL", "TOTAL $"})
        EXPECT_FALSE(text.contains(hidden)) << hidden << "\n" << text.toStdString();
    EXPECT_TRUE(text.contains("(CUATROCIENTOS SEIS")) << text.toStdString();  // 406, before the discount
}

TEST_F(QuotationPrintTest, ALineWithoutProductShowsItsTextAndLongTextsGrowTheirLine)
{
    quotation_data::addFreeTextLine(*conn);
    TQRCOT3 form;
    // The line has no product key, so the pattern starts at the quantity; zero amounts print as
    // .00, with no digit before the point.
    EXPECT_TRUE(has(print(form, false), " 1.00 ARMADO DE PAQUETES PIEZA .00 .00"));
    // A text that fits on one line at width 300 takes 13; the repeated one has to wrap, so its
    // height must pass 14.
    EXPECT_EQ(form.get_height_from_cad("CUADERNO", 300), 13);
    const QString longText = QString("CUADERNO PROFESIONAL DE RAYA CON ESPIRAL DOBLE ").repeated(3);
    EXPECT_GT(form.get_height_from_cad(longText, 300), 14);
}

TEST_F(QuotationPrintTest, TheRollLeavesOutKeyRfcPaymentFormRemarksAndSignature)
{
    TQRCOT_TICKET form;
    const QString text = print(form, true);
    for (const char* kept : {"PAPELERIA DEMOSTRACION", "COTIZACION 501", "CLIENTE: ABARROTES LUNA", "LAPIZ PUNTA FINA",
                             "TOTAL $ 406.00", "(CUATROCIENTOS SEIS"})
        EXPECT_TRUE(text.contains(kept)) << kept << "\n" << text.toStdString();
    for (const char* left : {"RFC:", "RAZON SOCIAL:", "FORMA DE PAGO:", "OBSERVACIONES", "NOMBRE Y FIRMA", "000100"})
        EXPECT_FALSE(text.contains(left)) << left << "\n" << text.toStdString();
    // Reads again the file that print() left in dir: the whole roll must come out as a single
    // page.
    EXPECT_EQ(pdfPages(dir.path() + "/cotizacion.pdf").size(), 1);
}

TEST_F(QuotationPrintTest, ACompanyNameIsRequired)
{
    settings.remove("NOM_SYS");
    TQRCOT3 form;
    try {
        form.PRINT_COT(datos, true);
        // Reached only when PRINT_COT raises nothing; FAIL() then leaves the test. An exception of
        // another type passes the catch and fails the test too.
        FAIL() << "sin error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), "NO SE ENCONTRO PARAMETRO DEL SISTEMA:NOM_SYS");
    }
}
