/*
 * Checks the text files that the accounting exports write: sales grouped by date, the cash cut of
 * a day and the purchases. The fixture points TRESOLAN_HOME at a temporary folder and seeds three
 * products, and each test commits its own sales or purchases before calling an export on conn.
 * Expected files are built by bytes() and mostly compared whole with what file() reads, so
 * separators, trailing tabs and line ends count as much as the figures.
 */
#include "core/base/TCON_DB.h"
#include "finance/rules/AccountingExports.h"
#include "platform/base/Cp1252.h"
#include "support/PrintTo.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QDate MARCH_1(2024, 3, 1);
const QDate MARCH_31(2024, 3, 31);

// Price and taxes are amounts for one unit, while porcIva and porcIeps are the rates. The defaults
// describe an untaxed product: {"P1", "111", 2, 12.5} is two units at 12.50, exported as 25.
struct Line {
    QString product;
    QString cb;
    double quantity;
    double price;  // without taxes
    double iva = 0;
    double ieps = 0;
    double porcIva = 0;
    double porcIeps = 0;
};

// Sales of March 2024 of milk P1 ("LECHE ENTERA", 12.50, no VAT), and the files written
// beside the program, in a folder of the test's own.
class AccountingExportsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // The old value is read before it is replaced, because TearDown puts it back for the tests
        // that run later in the same process.
        previousHome = qgetenv("TRESOLAN_HOME");
        qputenv("TRESOLAN_HOME", home.path().toUtf8());
        path = TestDb::freshCopy("contabilidad");
        // Only P1 has a brand, CVE_MARCA 3, which the brand filter test relies on. The CB codes
        // match those given in the sale lines.
        for (const char* sql :
             {"INSERT INTO PRODUCTO_GRAL (CIA, MATERIAL, NOMBRE, CVE_MARCA) VALUES (1, 'P1', 'LECHE ENTERA', 3)",
              "INSERT INTO PRODUCTO_GRAL (CIA, MATERIAL, NOMBRE) VALUES (1, 'P2', 'JUGO')",
              "INSERT INTO PRODUCTO_GRAL (CIA, MATERIAL, NOMBRE) VALUES (1, 'P3', 'GALLETAS')",
              "INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD, STATUS) "
              "VALUES (1, 'P1', '111', 'LECHE ENTERA', 1, 1, 1)",
              "INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD, STATUS) "
              "VALUES (1, 'P2', '222', 'JUGO', 1, 1, 1)",
              "INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD, STATUS) "
              "VALUES (1, 'P3', '333', 'GALLETAS', 1, 1, 1)"})
            execCommitted(path, sql);
        conn = std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    }
    void TearDown() override
    {
        // Ends the transaction that the exports used on conn before the fixture closes the
        // connection.
        TCON_DB::COMMIT(conn.get(), true);
        qputenv("TRESOLAN_HOME", previousHome);
    }

    void sale(int kind, int folio, const QDateTime& when, const QList<Line>& lines, const QString& origin = "N",
              int status = 0)
    {
        // The header is committed before its lines. Status 5 marks a cancelled sale and origin "T"
        // an invoice made from tickets; the defaults give an ordinary sale.
        execCommitted(path,
                      "INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, FECHA, STATUS, ORIGEN, CLIENTE, FAC_ALM) "
                      "VALUES (1, :K, 'A', :F, :D, :S, :O, 1, 'ALM1')",
                      {{"K", kind}, {"F", folio}, {"D", when}, {"S", status}, {"O", origin}});
        // Lines are numbered from 1 within each sale, so one folio can hold several products
        // without repeating a key.
        int ctrl = 0;
        for (const Line& l : lines)
            execCommitted(path,
                          "INSERT INTO FAC_DET (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, PRODUCTO, NOMBRE, CANTIDAD, PRECIO, "
                          "IVA, IEPS, PORC_IVA, PORC_IEPS, TOTALMIVA, FACTOR_CONV, CB, CVE_UNIDAD) VALUES (1, :K, 'A', "
                          ":F, :C, :P, :N, :Q, :PR, :I, :IE, :PI, :PIE, :T, 1, :CB, 1)",
                          {{"K", kind},
                           {"F", folio},
                           {"C", ++ctrl},
                           {"P", l.product},
                           {"N", l.product == "P1" ? "LECHE ENTERA" : l.product},
                           {"Q", l.quantity},
                           {"PR", l.price},
                           {"I", l.iva},
                           {"IE", l.ieps},
                           {"PI", l.porcIva},
                           {"PIE", l.porcIeps},
                           {"T", l.price + l.iva + l.ieps},
                           {"CB", l.cb}});
    }

    // The March sales of the issue: tickets of the 5th, 6th and 10th, an invoice made from
    // tickets and a cancelled ticket.
    void marchSales()
    {
        // The first three tickets are the ones the export should count: 2 + 1 + 4 = 7 units. The
        // third is dated exactly at midnight, so it must fall on the 10th and not on the 9th.
        sale(2, 1, QDateTime(QDate(2024, 3, 5), QTime(9, 0)), {{"P1", "111", 2, 12.5}});
        sale(2, 2, QDateTime(QDate(2024, 3, 6), QTime(18, 0)), {{"P1", "111", 1, 12.5}});
        sale(2, 3, QDateTime(QDate(2024, 3, 10), QTime(0, 0)), {{"P1", "111", 4, 12.5}});
        // This invoice and the cancelled ticket below must not be counted. Their 3 and 7 units
        // would turn the 4 of the 10th into 7 and the 1 of the 6th into 8.
        sale(1, 4, QDateTime(QDate(2024, 3, 10), QTime(12, 0)), {{"P1", "111", 3, 12.5}}, "T");
        sale(2, 5, QDateTime(QDate(2024, 3, 6), QTime(19, 0)), {{"P1", "111", 7, 12.5}}, "N", 5);
    }

    QByteArray file(const QString& name) const
    {
        // A file that cannot be opened gives this marker instead of empty bytes, so a failed
        // comparison tells a missing file from an empty one.
        QFile f(home.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(sin archivo)");
    }
    // Each line ends in CRLF, the last one included, and the text is encoded in code page 1252, so
    // the comparison is on the exact bytes.
    static QByteArray bytes(const QStringList& lines) { return cp1252::fromUnicode(lines.join("\r\n") + "\r\n"); }

    QTemporaryDir home;
    QByteArray previousHome;
    QString path;
    std::unique_ptr<TCON_DB> conn;
};

}  // namespace

TEST_F(AccountingExportsTest, SalesAreGroupedByTheirDateTextByteForByte)
{
    marchSales();
    AccountingExports::SalesOptions options;
    options.detail = false;
    EXPECT_EQ(AccountingExports::sales(*conn, MARCH_1, MARCH_31, options), "REPORTE GENERADO ");
    // Groups follow the order of the date text, not of the calendar: "2024/3/10" comes before
    // "2024/3/5" because '1' sorts before '5'. Two lines holding one space separate the groups,
    // with none after the last.
    EXPECT_EQ(file("VENTAS.TXT"),
              bytes({"VENTAS DE 01/03/2024 AL 31/03/2024",
                     "FECHA_V \tPRODUCTO \tNOMBRE_PROD \tT_CANTIDAD \tT_TOTAL \tPROMEDIO \t",
                     " 2024/3/10  \tP1 \tLECHE ENTERA \t4 \t50 \t12.5 \t", " ", " ",
                     " 2024/3/5  \tP1 \tLECHE ENTERA \t2 \t25 \t12.5 \t", " ", " ",
                     " 2024/3/6  \tP1 \tLECHE ENTERA \t1 \t12.5 \t12.5 \t"}));

    // By month only; a second export replaces the file.
    options.day = false;
    // Without the day the three tickets join in one group: 7 units, 7 * 12.5 = 87.5, average 12.5.
    // The slash after the month stays in the text.
    AccountingExports::sales(*conn, MARCH_1, MARCH_31, options);
    EXPECT_EQ(file("VENTAS.TXT"), bytes({"VENTAS DE 01/03/2024 AL 31/03/2024",
                                         "FECHA_V \tPRODUCTO \tNOMBRE_PROD \tT_CANTIDAD \tT_TOTAL \tPROMEDIO \t",
                                         " 2024/3/  \tP1 \tLECHE ENTERA \t7 \t87.5 \t12.5 \t"}));

    // The other forms write their own column lines; the brand box leaves the milk out.
    options.detail = true;
    AccountingExports::sales(*conn, MARCH_1, MARCH_31, options);
    // Only the heading is matched, but up to its CRLF, so an extra column at the end would fail.
    EXPECT_TRUE(file("VENTAS.TXT").contains("FECHA_V \tPRODUCTO \tNOMBRE_PROD \tDESC_UNIDAD \tFACTOR_CONV \t"
                                            "T_CANTIDAD \tPRECIO_UNI \tT_TOTAL \tT_PRECIO_SIN_IVA \tT_IVA \tTIESP \t"
                                            "PORC_IEPS \tID_CLASIFICACION \tCB \t\r\n"));
    options.byTicket = true;
    // The same options object is carried along, so detail is still true here and byTicket changes
    // the form on top of it.
    AccountingExports::sales(*conn, MARCH_1, MARCH_31, options);
    EXPECT_TRUE(file("VENTAS.TXT").contains("FECHA_V \tFECHA \tFOLIO \tCTRL \tPRODUCTO \tNOMBRE \tDESC_DET \t"
                                            "CANTIDAD \tPRECIO_UNI \tT_TOTAL \tT_PRECIO_SIN_IVA \tT_IVA \tTIESP \t"
                                            "PORC_IEPS \tCB \tGRADOS \t\r\n"));
    options.byTicket = false;
    options.brand = "3";
    AccountingExports::sales(*conn, MARCH_1, MARCH_31, options);
    // The two line ends are the title and the heading: brand 3 is the milk's own, and naming it
    // excludes the milk, the only product sold.
    EXPECT_EQ(file("VENTAS.TXT").count("\r\n"), 2);
    options.brand = "x3";
    // A brand that is not a number must be refused with an exception instead of giving a file.
    EXPECT_THROW(AccountingExports::sales(*conn, MARCH_1, MARCH_31, options), std::exception);
}

TEST_F(AccountingExportsTest, EveryDatePartChoiceListsItsGroupsInTextOrderWithinThePeriod)
{
    // Milk sold once on each day below; the first and last fall outside the period.
    const QList<QPair<QDate, double>> sold = {
        {QDate(2023, 9, 14), 100}, {QDate(2023, 9, 20), 1}, {QDate(2023, 10, 5), 2}, {QDate(2023, 12, 31), 3},
        {QDate(2024, 1, 2), 4},    {QDate(2024, 1, 10), 5}, {QDate(2024, 2, 29), 6}, {QDate(2024, 3, 1), 100}};
    // Each day gets its own ticket, and the quantities 1 to 6 inside the period let each sum tell
    // which days went into it. The 100 on either side would stand out in a total if a day outside
    // were counted.
    int folio = 0;
    // Selling at 23:59 proves that the last day of the period, 29 February, is counted to its end.
    for (const auto& [day, quantity] : sold)
        sale(2, ++folio, QDateTime(day, QTime(23, 59)), {{"P1", "111", quantity, 12.5}});

    // Parts left out of the date text also merge the days that differ only in them. By year, 2023
    // is 1 + 2 + 3 = 6 and 2024 is 4 + 5 + 6 = 15; with no part at all one group holds the 21.
    // January 2024 by month is 4 + 5 = 9. Order is still by text, so "1/10" precedes "1/2".
    const struct {
        bool year, month, day;
        QList<QPair<QString, int>> groups;  // date text and milk sold, in the file's order
    } cases[] = {
        {true, true, true,
         {{" 2023/10/5 ", 2}, {" 2023/12/31 ", 3}, {" 2023/9/20 ", 1}, {" 2024/1/10 ", 5}, {" 2024/1/2 ", 4},
          {" 2024/2/29 ", 6}}},
        {true, true, false,
         {{" 2023/10/ ", 2}, {" 2023/12/ ", 3}, {" 2023/9/ ", 1}, {" 2024/1/ ", 9}, {" 2024/2/ ", 6}}},
        {true, false, false, {{" 2023/ ", 6}, {" 2024/ ", 15}}},
        {false, false, false, {{"  ", 21}}},
        {false, true, true,
         {{" 1/10 ", 5}, {" 1/2 ", 4}, {" 10/5 ", 2}, {" 12/31 ", 3}, {" 2/29 ", 6}, {" 9/20 ", 1}}},
        {false, false, true, {{" 10 ", 5}, {" 2 ", 4}, {" 20 ", 1}, {" 29 ", 6}, {" 31 ", 3}, {" 5 ", 2}}},
        {true, false, true,
         {{" 2023/20 ", 1}, {" 2023/31 ", 3}, {" 2023/5 ", 2}, {" 2024/10 ", 5}, {" 2024/2 ", 4}, {" 2024/29 ", 6}}},
    };
    for (const auto& c : cases) {
        AccountingExports::SalesOptions options;
        options.detail = false;
        options.year = c.year;
        options.month = c.month;
        options.day = c.day;
        // The period starts the day after the first sale and ends the day before the last one, so
        // both sales of 100 fall just outside.
        AccountingExports::sales(*conn, QDate(2023, 9, 15), QDate(2024, 2, 29), options);
        QStringList lines = {"VENTAS DE 15/09/2023 AL 29/02/2024",
                             "FECHA_V \tPRODUCTO \tNOMBRE_PROD \tT_CANTIDAD \tT_TOTAL \tPROMEDIO \t"};
        for (const auto& [text, quantity] : c.groups) {
            // More than two lines means that a group already follows the title and heading, so the
            // separators go between groups and never before the first.
            if (lines.size() > 2)
                lines << " " << " ";
            // For example, 9 units in January 2024 give a total of 112.5; the average stays 12.5
            // because each sale has the same price.
            lines << text + " \tP1 \tLECHE ENTERA \t" + QString::number(quantity) + " \t"
                         + QString::number(quantity * 12.5) + " \t12.5 \t";
        }
        // The three flags are printed on failure, so 110 identifies the case by year and month
        // without the day.
        EXPECT_EQ(file("VENTAS.TXT"), bytes(lines)) << c.year << c.month << c.day;
    }
}

TEST_F(AccountingExportsTest, TheCashCutFileHoldsItsNineLines)
{
    const QDateTime day(QDate(2024, 3, 5), QTime(10, 0));
    // The milk gives the untaxed 2 * 12.5 = 25, and the juice 100 + 16 = 116 at the 16 % rate.
    sale(2, 1, day, {{"P1", "111", 2, 12.5}, {"P2", "222", 1, 100, 16, 0, 16}});
    // IVA is charged on the price plus IEPS: 16 % of 108 is 17.28, so the line is worth 125.28.
    // With the juice, the 16 % sales are 116 + 125.28 = 241.28 and the IVA is 16 + 17.28 = 33.28.
    // An IEPS of 8 % has no line of its own, so its 8 goes to the other rates.
    sale(2, 2, day, {{"P3", "333", 1, 100, 17.28, 8, 16, 8}});
    // A sale of the following day, which must not enter the cut: the total stays 25 + 241.28 =
    // 266.28.
    sale(2, 3, day.addDays(1), {{"P2", "222", 1, 100, 16, 0, 16}});
    EXPECT_EQ(AccountingExports::cashCut(*conn, day.date(), ""), "REPORTE GENERADO");
    EXPECT_EQ(file("CORTE_CAJA.TXT"), bytes({"CORTE DEL 05/03/2024 AL 05/03/2024", "VENTAS TASA 0.00% : \t25",
                                             "VENTAS TASA 16.00% : \t241.28", "IVA  16% : \t33.28",
                                             "IEPS AL 25% : \t0", "IEPS AL 30% : \t0", "IEPS AL 53% : \t0",
                                             "IEPS OTRO % : \t8", "TOTAL DE VENTAS \t266.28"}));
}

TEST_F(AccountingExportsTest, TheGeneralPurchasesStartOnTheFirstDayInTheReportsFolder)
{
    // The general export writes into this folder, so it is created before the call.
    QDir(home.path()).mkpath("REPORTES");
    // Both values end in a slash because the path is formed by joining them with the file name.
    const TMapString settings{{"PATH_COMPARTIDOS", home.path() + "/"}, {"REPORTES", "REPORTES/"}};
    execCommitted(path, "INSERT INTO PROVEEDOR (CVE_PROV, CIA, NOMBRE) VALUES ('PR1', 1, 'LACTEOS')");
    // The purchase is dated at the very start of the period, so a start bound that excluded the
    // first day would leave the file without its row.
    execCommitted(path,
                  "INSERT INTO DEUDAS (CIA, ALMACEN, ID_PROV, FACTURA, FECHA, FECHA_FAC, IMPORTE, TOTAL, STATUS, "
                  "SERIE, FOLIO_ENTRADA, MONEDA) VALUES (1, 'ALM1', 'PR1', 'F-1', '2024-03-01', '2024-03-01', 125, "
                  "125, 0, 'A', 1, 0)");
    execCommitted(path,
                  "INSERT INTO DET_COMPRA (CIA, PROV, FACTURA, CTRL, PROD, CB, UNIDAD, NOMBRE, CANTIDAD, PRECIO, "
                  "TOTAL) VALUES (1, 'PR1', 'F-1', 1, 'P1', '111', 1, 'LECHE ENTERA', 10, 12.5, 125)");
    EXPECT_EQ(AccountingExports::purchases(*conn, settings, MARCH_1, MARCH_31, true), "REPORTE TERMINADO");
    // The name carries a part that changes from run to run, so the file is found by pattern.
    const QStringList written =
        QDir(home.filePath("REPORTES")).entryList({"COMPRAS_CONTA_GENERAL.TXT_*.TXT"}, QDir::Files);
    // A fatal check, because first() below needs a file to exist; the line count is checked the
    // same way before indexing.
    ASSERT_EQ(written.size(), 1);
    const QStringList lines = cp1252::readLines(home.filePath("REPORTES/" + written.first()));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "COMPRAS DEL 01/03/2024 AL 31/03/2024");
    // Only the first seven columns are compared here and in the row below, so columns after them
    // are not fixed by this test.
    EXPECT_TRUE(lines[1].startsWith("PROV \tNOMBRE \tFACTURA \tPRODUCTO \tCANTIDAD \tPRECIO \tTOTAL \t"));
    EXPECT_TRUE(lines[2].startsWith("PR1 \tLACTEOS \tF-1 \tP1 \t10 \t12.5 \t125 \t")) << lines[2].toStdString();

    // With false the detail file is written instead, under a fixed name and directly in the home
    // folder, not in REPORTES.
    EXPECT_EQ(AccountingExports::purchases(*conn, settings, MARCH_1, MARCH_31, false), "REPORTE TERMINADO");
    EXPECT_TRUE(file("COMPRAS_CONTA_DETALLE.TXT").startsWith("COMPRAS DEL 01/03/2024 AL 31/03/2024\r\n"));
}
