/*
 * Checks the printed box sheet of an entry folio through the text of its PDF. The rows cover the
 * whole path from header to box: ENT_CAJAS holds folio 77, INV_CAJAS its boxes, and MAT_PROD ties
 * the producer's code ABCD to product P. The form then prints the folio from a connection opened
 * after these commits.
 */
#include "StockFixture.h"
#include "inventory/print/TQRromaneo.h"
#include "platform/report/ReportOutput.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include "support/TestTools.h"
#include <QRegularExpression>
#include <gtest/gtest.h>

TEST(BoxFolioPrint, NineteenBoxesPrintInRowsOfEightNumberedWithTheirTotals)
{
    StockFixture f("romaneo_impreso");
    // CAJAS in the header is 1 while the sheet must say 19, so the printed count has to come from
    // the box rows. The date 2024-03-05 must come out day first, as 05/03/2024.
    for (const char* sql :
         {"INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD) VALUES (1, 'P', 'CB-P', 'PRODUCTO P', "
          "1, 3)",
          // A second presentation of P must not repeat its boxes.
          "INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD) VALUES (1, 'P', 'CB-P12', "
          "'PRODUCTO P', 12, 3)",
          "INSERT INTO MAT_PROD (PRODUCTOR, CVE_PRODUCTO, MATERIA, UNIDAD_CONS) VALUES ('ABC', 'ABCD', 'P', 0)",
          "INSERT INTO PROVEEDOR (CVE_PROV, CIA, NOMBRE) VALUES ('ABC', 1, 'PRODUCTOR ABC')",
          "INSERT INTO ENT_CAJAS (FOLIO, PROV, FECHA, CAJAS, TIPO_ING, CAM_OR, CAM_DEST, OBSERVA) VALUES (77, 'ABC', "
          "'2024-03-05', 1, 23, 'ALM1', 'ALM2', 'ANDEN 3')"})
        execCommitted(f.path, sql);
    // Nineteen boxes fill two rows of eight and leave three; at 2.5 each they weigh 47.5.
    for (int i = 1; i <= 19; ++i)
        execCommitted(f.path,
                      "INSERT INTO INV_CAJAS (ID_CIA, ID_MATERIAL, ID_PROD, ID_ALMACEN, ID_CAJA, FECHA, KGS, KGS_REST, "
                      "STATUS, TIPO_ING, FOLIO_ENT, PRODUCTO) VALUES (1, 'ABCD', 'ABC', 'ALM1', :C, :F, 2.5, 2.5, 1, 7, "
                      "77, 'P')",
                      {{"C", QString("%1").arg(i, 4, 10, QChar('0'))}, {"F", i}});
    auto conn = f.connect();
    TQRromaneo form;
    form.IMPRIMIR(*conn, 77);
    const QString pdf = TestDb::runDir() + "/romaneo.pdf";
    rpt::exportPdf(form.report(), pdf);
    const QString text = pdfPages(pdf).join("\n");
    for (const char* expected : {"ROMANEO", "FOLIO: 77", "PRODUCTOR ABC", "05/03/2024", "UBICACION: ANDEN 3",
                                 "PRODUCTO: PRODUCTO P", "CVE: P", "CVE PRODUCTOR: ABCD", "TOTAL PRODUCTO: PRODUCTO P",
                                 "CAJAS: 19", "KGS: 47.5", "TOTAL CAJAS: 19", "TOTAL KGS: 47.5"})
        EXPECT_TRUE(text.contains(expected)) << expected << "\n" << text.toStdString();
    // Rows of 8, 8 and 3 boxes, numbered 1 to 19.
    EXPECT_TRUE(text.contains(QRegularExpression("1\\s+2\\s+3\\s+4\\s+5\\s+6\\s+7\\s+8\\s"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression("9\\s+10\\s+11\\s+12\\s+13\\s+14\\s+15\\s+16\\s")));
    EXPECT_TRUE(text.contains(QRegularExpression("17\\s+18\\s+19\\s")));
    // The word boundaries matter: the year 2024 also holds the digits 20 but does not match.
    EXPECT_FALSE(text.contains(QRegularExpression("\\b20\\b")));
    // Each match uses eight values, so nineteen give two matches and three left over.
    EXPECT_EQ(text.count(QRegularExpression("(2\\.5\\s+){8}")), 2) << text.toStdString();
    // The totals print 47.5, which does not contain 2.5, so only the boxes are counted; the second
    // presentation would double them if it were joined in.
    EXPECT_EQ(text.count("2.5"), 19);
}
