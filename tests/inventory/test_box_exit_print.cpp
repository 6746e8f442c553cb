/*
 * Checks the printed exit of boxes from a warehouse by exporting it to PDF and searching its text.
 * The boxes are written straight into SAL_PROD, then the form loads folio 901.
 */
#include "StockFixture.h"
#include "inventory/print/TQRSAL_PROD.h"
#include "platform/report/ReportOutput.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include "support/TestTools.h"
#include <QRegularExpression>
#include <gtest/gtest.h>

TEST(BoxExitPrint, ThirteenBoxesPrintInRowsOfElevenWithTheProductTotal)
{
    StockFixture f("salida_impresa");
    execCommitted(f.path,
                  "INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD) VALUES (1, 'P', 'CB-P', "
                  "'PRODUCTO P', 1, 3)");
    execCommitted(f.path, "INSERT INTO UNIDAD (CVE_UNIDAD, DESCRIPCION) VALUES (3, 'KILOGRAMO')");
    // Thirteen boxes, 0001 to 0013, are enough to overflow a row of eleven. At 2 kilos each they
    // weigh 26.
    for (int i = 1; i <= 13; ++i)
        execCommitted(f.path,
                      "INSERT INTO SAL_PROD (CIA, FOLIO, ID_MATERIAL, ID_CAJA, FECHA, KGS, FECHA_VENTA, ALMACEN, "
                      "ID_PROD, PRODUCTO, CLIENTE, NCAJA, CVE_UNIDAD, CB) VALUES (1, 901, 'ABCD', :C, 2401, 2, "
                      "CURRENT_DATE, 'ALM1', 'ABC', 'P', 0, 1, 0, '')",
                      {{"C", QString("%1").arg(i, 4, 10, QChar('0'))}});
    auto conn = f.connect();
    TQRSAL_PROD form;
    form.load(*conn, 901, "DEMO");
    const QString pdf = TestDb::runDir() + "/salida.pdf";
    rpt::exportPdf(form.report(), pdf);
    const QString text = pdfPages(pdf).join("\n");
    // The name comes from the database copy instead of being written here; trimming drops padding
    // that would break the match.
    const QString warehouse = readCommitted(f.path, "SELECT DESCRIPCION FROM ALMACEN WHERE CLAVE='ALM1'").toString();
    EXPECT_TRUE(text.contains("SALIDA DEL ALMACEN " + warehouse.trimmed())) << text.toStdString();
    EXPECT_TRUE(text.contains("FOLIO: 901"));
    EXPECT_TRUE(text.contains("TOTAL PRODUCTO: P PRODUCTO P ALM1"));
    EXPECT_TRUE(text.contains(QRegularExpression("KILOGRAMO\\s+13\\s+26\\.00"))) << text.toStdString();
    // Eleven boxes of 2.0 in the first row, two in the second.
    EXPECT_EQ(text.count(QRegularExpression("(\\b2\\.0\\s+){11}")), 1) << text.toStdString();
    // The total 26.00 does not contain the text 2.0, so this counts the boxes alone and would show
    // one lost or printed twice.
    EXPECT_EQ(text.count("2.0"), 13) << text.toStdString();
}
