#include "CashCutFixture.h"
#include "core/records/TDATA_GEN.h"
#include "platform/report/ReportOutput.h"
#include "reports/print/CashCutPrintouts.h"
#include "support/PdfWords.h"
#include "support/TestTools.h"
#include <QTemporaryDir>

namespace {

class CashCutPrintouts : public CashCutFixture {
protected:
    void SetUp() override
    {
        CashCutFixture::SetUp();
        datos.CONN = conn.get();
        datos.VCIA = 1;
        datos.NUM_CC = 7;
        datos.ALM = "ALM1";
        datos.NOM_CIA = "EMPRESA DEMOSTRACION SA DE CV";
        datos.FEC_INI = datos.FEC_FIN = SALE_TIME.date();
        datos.PARAMS_R = &report;
        datos.PARAMS_S = &system;
        report = {{"FECHA_CC", "04/05/2026"}, {"NC", "7"}};
    }

    // The printout's text, as pdftotext lays it out, blanks squeezed.
    QString print(CashCutForm& form, bool fill = true)
    {
        if (fill)
            form.PRINT_RPT(datos);
        const QString pdf = dir.path() + "/corte.pdf";
        rpt::exportPdf(form.report(), pdf);
        return pdfPages(pdf).join("\f").simplified();
    }

    // Each text found after the one before it.
    static void expectInOrder(const QString& text, const QStringList& parts)
    {
        qsizetype at = 0;
        for (const QString& part : parts) {
            const qsizetype found = text.indexOf(part, at);
            EXPECT_GE(found, 0) << "missing or out of order: " << part.toStdString() << "\n" << text.toStdString();
            if (found >= 0)
                at = found + part.size();
        }
    }

    TDATA_GEN datos;
    TMapString report, system;
    QTemporaryDir dir;
};

}  // namespace

// The accounting cut of cut 7 in its band order, with the averages and the products asked for.
TEST_F(CashCutPrintouts, AccountingCutOfACut)
{
    stampCut(7);
    system = {{"VENTA_PROMEDIO", "1"}, {"CANTIDAD_PROMEDIO", "1"}};
    TFCOR_CAJA_CONTA form;
    const QString text = print(form);
    expectInOrder(text, {"CORTE CAJA CONTABLE", "EMPRESA DEMOSTRACION SA DE CV", "CAJA: CAJA1", "N CORTE: 7",
                         "VENTAS TASA 0.00% 58.00", "VENTAS TASA 16.00% 587.00", "I.V.A. 16% 93.92",
                         "IEPS AL 25% 25.00", "IEPS AL 30% .00", "IEPS AL 53% .00", "IEPS OTRO% 12.00",
                         "TOTAL DE VENTAS 738.92", "DESCUENTOS .00", "TOTAL CONTADO Y PAGOS 606.92",
                         "EFECTIVO 448.92", "TARJETA 58.00", "EFECTIVO 100.00", "VENTAS DE CONTADO 506.92", "PAGOS VENTA A CREDITO 100.00",
                         "DETALLE PAGOS A CREDITO", "ABARROTES LUNA - LUNA FACTURA 101 100.00 EFECTIVO 04/05/2026",
                         "VENTAS A CREDITO 232.00", "CREDITO", "ABARROTES LUNA - LUNA 232.00 FACTURA 101",
                         "NUM. VENTAS 5", "TICKET PROMEDIO 147.78", "NUM. PRODUCTOS 9", "ARTICULOS X TICKET 1",
                         "PRODUCTOS PROMEDIO 1.8", "IMPRESION"});
    EXPECT_FALSE(text.contains("DEVOLUCIONES"));
}

// Both settings off: the averages band keeps its labels hidden and the products band is left out;
// a return before the cut gives one returned line.
TEST_F(CashCutPrintouts, AccountingCutWithoutAveragesAndWithAReturn)
{
    returnOneOfD();
    stampCut(7);
    TFCOR_CAJA_CONTA form;
    const QString text = print(form);
    for (const char* hidden : {"NUM. VENTAS", "TICKET PROMEDIO", "NUM. PRODUCTOS", "PRODUCTOS PROMEDIO"})
        EXPECT_FALSE(text.contains(hidden)) << hidden;
    expectInOrder(text, {"TOTAL DE VENTAS 676.28", "TOTAL CONTADO Y PAGOS 544.28", "DEVOLUCIONES",
                         "GALLET FOLIO 4 62.64 CANTIDAD 1 $ 62.64", "IMPRESION"});
    EXPECT_EQ(text.count("DEVOLUCIONES"), 1);
    EXPECT_EQ(text.count("GALLET FOLIO"), 1);
    EXPECT_EQ(form.VENTASINCCWITHDEV.size(), 1);
}

// Without a cut the accounting printout shows the day's buckets, with taxes, and no payments.
TEST_F(CashCutPrintouts, AccountingCutOfADay)
{
    report = {{"FECHA_CC", "04/05/2026"}};
    datos.NUM_CC = 0;
    TFCOR_CAJA_CONTA form;
    const QString text = print(form);
    expectInOrder(text, {"04/05/2026", "N CORTE:", "VENTAS TASA 0.00% 87.00", "VENTAS TASA 16.00% 912.92"});
    EXPECT_FALSE(text.contains("PAGOS VENTA A CREDITO"));
    EXPECT_FALSE(text.contains("EFECTIVO"));
}

// Payments by type: cash-sale lines beside the credit ones (credit in the first row only), then
// the payments of credit sales.
TEST_F(CashCutPrintouts, GlobalCut)
{
    stampCut(7);
    TFQRCC_GLOBAL form;
    const QString text = print(form);
    expectInOrder(text, {"CORTE DE CAJA", "CORTES NO. 7", "PUNTO VENTA: CAJA1", "CONSULTA DEL 04/05/2026 AL 04/05/2026",
                         "VENTAS DE CONTADO: 606.92", "VENTAS A CREDITO: 232.00", "448.92 EFECTIVO 232.00 CREDITO",
                         "58.00 TARJETA", "PAGO DE VENTAS A CREDITO", "100.00 EFECTIVO", "Pag. 1"});
    EXPECT_EQ(text.count("CREDITO 232.00") + text.count("232.00 CREDITO"), 1);
}

// The cut's payments grouped by sale kind and payment type, and the products by classification.
TEST_F(CashCutPrintouts, DetailAndZReport)
{
    stampCut(7);
    TFQRCC_DETAIL detail;
    expectInOrder(print(detail), {"CORTE NO. 7", "PUNTO VENTA: CAJA1", "CONTADO", "EFECTIVO", "TOTAL EFECTIVO 448.92",
                                  "TARJETA", "TOTAL TARJETA 58.00", "TOTAL CONTADO 506.92", "CREDITO",
                                  "ABARROTES LUNA", "TOTAL CREDITO 232.00"});

    TQRCORTEZ z;
    expectInOrder(print(z), {"REPORTE Z", "PRODUCTO CANTIDAD P.U. TOTAL", "ABARROTES", "ARROZ 3 116.00 348.00",
                             "GALLET 3 62.64 187.92", "TOTAL DE ABARROTES 535.92", "BEBIDAS", "AGUA 2 29.00 58.00",
                             "LICOR 1 145.00 145.00", "TOTAL DE BEBIDAS 203.00"});

    TFQRCC_DETAIL_DETAIL lines;
    expectInOrder(print(lines), {"CORTE DE CAJA DETALLE", "CONTADO", "EFECTIVO", "TICKET 1 116.00",
                                 "1 ARROZ 116.00 .00 1 116.00", "TOTAL EFECTIVO 448.92", "TARJETA", "TICKET 2 58.00",
                                 "TOTAL TARJETA 58.00", "TOTAL CONTADO 506.92",
                                 "CREDITO", "FACTURA 101 232.00", "TOTAL CREDITO 232.00"});
}

// The generation screen's printout numbers the cut by its place among the day's cuts.
TEST_F(CashCutPrintouts, CutNumberOfTheDay)
{
    const QDate day = SALE_TIME.date();
    exec("INSERT INTO CORTE_CAJA (CIA, N_CORTE, FECHA, PUNTO_VENTA) VALUES (1, 4, :D, 'CAJA2')",
         {{"D", QDateTime(day.addDays(-1), QTime(20, 0))}});
    exec("INSERT INTO CORTE_CAJA (CIA, N_CORTE, FECHA, PUNTO_VENTA) VALUES (1, 5, :D, 'CAJA2')",
         {{"D", QDateTime(day, QTime(8, 0))}});
    exec("INSERT INTO CORTE_CAJA (CIA, N_CORTE, FECHA, PUNTO_VENTA) VALUES (1, 6, :D, 'CAJA2')",
         {{"D", QDateTime(day, QTime(9, 0))}});
    stampCut(7);
    const QString when = day.toString("dd/MM/yyyy");
    TQRCOR_CAJA form;
    form.PRINT_FOL(7, when, when, *conn);
    EXPECT_TRUE(print(form, false).contains("CORTE NO. 3"));
    TQRCOR_CAJA full;
    full.PRINT_FOL(7, when, when, *conn);
    expectInOrder(print(full), {"CORTE NO. 3", "VENTA DE CONTADO", "EFECTIVO", "TOTAL EFECTIVO 448.92",
                                "TOTAL VENTA DE CONTADO 506.92", "VENTA A CREDITO", "TOTAL VENTA A CREDITO 232.00"});
}

// Read back as a shop reads them: the cut printed from the generation screen carries its period
// and till; on every cut printout the title comes first, every labelled heading field has its
// value and a long customer name stays in its column.
TEST_F(CashCutPrintouts, EveryCutPrintoutReadsCleanly)
{
    exec("UPDATE CLIENTES SET NOMBRE='COMERCIALIZADORA DEL NORTE SA DE CV', ALIAS_CLIENTE='CONORTE' WHERE CLAVE=2");
    stampCut(7);
    const QString when = SALE_TIME.date().toString("dd/MM/yyyy");
    const QString pdf = dir.path() + "/lectura.pdf";
    const auto read = [&](CashCutForm& form) {
        rpt::exportPdf(form.report(), pdf);
        return pdfWords(pdf);
    };
    const QStringList heading{"CORTE NO.", "FECHA CORTE:", "PUNTO VENTA:"};

    TQRCOR_CAJA cut;
    cut.PRINT_FOL(7, when, when, *conn);
    cut.setPeriod(when, when);
    cut.PRINT_RPT(datos);
    const QList<PdfWord> words = read(cut);
    EXPECT_EQ(emptyHeadingFields(words, heading + QStringList{"CONSULTA DEL", "AL"}), QStringList{});
    const QString text = print(cut, false);
    expectInOrder(text, {"CORTE DE CAJA", "CORTE NO. 1", "FECHA CORTE: 04/05/2026", "PUNTO VENTA: CAJA1",
                         "CONSULTA DEL 04/05/2026 AL 04/05/2026", "FECHA CLIENTE TIPO DOC", "COMERCIALIZADORA"});
    EXPECT_EQ(printedAboveTitle(words, "CORTE DE CAJA", {"TIPO DOC", "FECHA COBRO"}), QStringList{});
    EXPECT_EQ(overlappingWords(words), QStringList{});

    const struct {
        std::function<std::unique_ptr<CashCutForm>()> make;
        QString title;
        QStringList labels, columns;
    } forms[] = {
        {[] { return std::make_unique<TFQRCC_DETAIL>(); }, "CORTE DE CAJA", heading, {"TIPO DOC", "FECHA COBRO"}},
        {[] { return std::make_unique<TFQRCC_DETAIL_DETAIL>(); }, "CORTE DE CAJA DETALLE", heading, {"FOLIO"}},
        {[] { return std::make_unique<TQRCORTEZ>(); }, "REPORTE Z", heading, {"P.U."}},
        {[] { return std::make_unique<TFQRCC_GLOBAL>(); }, "CORTE DE CAJA", {"CORTES NO.", "PUNTO VENTA:",
                                                                           "VENTAS DE CONTADO:", "VENTAS A CREDITO:"},
         {"TIPO PAGO"}},
        {[] { return std::make_unique<TFCOR_CAJA_CONTA>(); }, "CORTE CAJA CONTABLE", {"CAJA:", "N CORTE:"},
         {"VENTAS TASA"}},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.title.toStdString());
        std::unique_ptr<CashCutForm> form = f.make();
        form->PRINT_RPT(datos);
        const QList<PdfWord> read = [&] {
            rpt::exportPdf(form->report(), pdf);
            return pdfWords(pdf);
        }();
        EXPECT_EQ(emptyHeadingFields(read, f.labels), QStringList{});
        EXPECT_EQ(printedAboveTitle(read, f.title, f.columns), QStringList{});
        EXPECT_EQ(overlappingWords(read), QStringList{});
    }
}

// A cut of many credit sales runs to a second page: the cut printed from the generation
// screen, its reprint and the accounting cut each print their title once, head the later page
// with their column titles (the accounting cut has none) and print nothing over anything.
// The PDFs stay in build/tests/printout-pages/.
TEST_F(CashCutPrintouts, ACutOfTwoPagesReadsCleanly)
{
    exec("UPDATE CLIENTES SET NOMBRE='COMERCIALIZADORA DEL NORTE SA DE CV', ALIAS_CLIENTE='CONORTE' WHERE CLAVE=2");
    for (int folio = 200; folio < 260; ++folio) {
        sale(1, "A", folio, 1, 10 + folio % 7, 2, 0);
        money(1, "A", folio, {{-1, 1, double(10 + folio % 7)}});
    }
    TCON_DB::COMMIT(conn.get(), false);
    stampCut(7);
    const QString when = SALE_TIME.date().toString("dd/MM/yyyy");
    const QStringList heading{"CORTE NO.", "FECHA CORTE:", "PUNTO VENTA:"};

    TQRCOR_CAJA cut;
    cut.PRINT_FOL(7, when, when, *conn);
    cut.setPeriod(when, when);
    TFQRCC_DETAIL reprint;
    TFCOR_CAJA_CONTA taxes;
    const struct {
        CashCutForm& form;
        QString file, title;
        QStringList labels, heads;
    } forms[] = {
        {cut, "corte_generacion", "CORTE DE CAJA", heading + QStringList{"CONSULTA DEL", "AL"}, {"TIPO DOC"}},
        {reprint, "corte_reimpresion", "CORTE DE CAJA", heading, {"TIPO DOC"}},
        {taxes, "corte_impuestos", "CORTE CAJA CONTABLE", {"CAJA:", "N CORTE:"}, {}},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.file.toStdString());
        f.form.PRINT_RPT(datos);
        const QString pdf = keptPdfPath(f.file);
        rpt::exportPdf(f.form.report(), pdf);
        const QList<PdfWord> words = pdfWords(pdf);
        EXPECT_GE(pageCount(words), 2);
        EXPECT_EQ(emptyHeadingFields(words, f.labels).join('\n').toStdString(), "");
        EXPECT_EQ(printedAboveTitle(words, f.title, f.heads).join('\n').toStdString(), "");
        EXPECT_EQ(overlappingWords(words).join('\n').toStdString(), "");
        if (!f.heads.isEmpty()) {
            EXPECT_EQ(laterPagesHeaded(words, f.title, f.heads.first()).join('\n').toStdString(), "");
        }
    }
}
