/*
 * Runs the price rules against a product database and checks which prices change and which stay,
 * then checks which ORDER BY texts TRELACIONDAO agrees to build. PriceListLoad works inside the
 * caller's transaction: the tests commit or roll back themselves. A price file takes two steps:
 * read gets no connection, judges the text alone and fills a log of refusals, while apply meets
 * the database and returns its own errors. The relation lists need no database, since sortedSelect
 * only returns the statement.
 */
#include "core/data/TRELACIONDAO.h"
#include "core/rules/PriceListLoad.h"
#include "platform/base/AppError.h"
#include "test_product_fixture.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each active presentation of the line's products follows its product's factor-1 prices; what
// lies outside the line, is inactive or has no base presentation keeps its prices.
TEST(LinePrices, PresentationsTakeTheBasePricesTimesTheirFactor)
{
    ProductDb db("line_prices");
    // After the factor come the three prices in the order P_V_MOST, P_V_CRED, P_V_ESP; a trailing
    // 0 marks the inactive presentation.
    const QList<ProductDb::Product> products = {
        {"PAN001", "P1", "PAN BASE", 1, 10, 10.004, 11}, {"PAN001", "P12", "PAN CAJA", 12, 1, 1, 1},
        {"PAN001", "P6", "PAN INACTIVO", 6, 1, 1, 1, 0}, {"PAN002", "Q6", "SIN BASE", 6, 1, 1, 1},
        {"REF001", "R1", "OTRA LINEA", 1, 20, 20, 20},   {"REF001", "R12", "OTRA LINEA CAJA", 12, 1, 1, 1},
    };
    for (const ProductDb::Product& p : products)
        db.add(p);
    auto conn = db.connect();
    ProductDb::exec(*conn, "UPDATE PRODUCTO_GRAL SET ID_CLASIFICACION = IIF(MATERIAL STARTING WITH 'PAN', 1, 2)");

    // Text that is more than a number is refused with AppError, while the number padded with
    // blanks in the next call is accepted.
    EXPECT_THROW(PriceListLoad::runLinePrices(*conn, "1 OR 1=1"), AppError);
    PriceListLoad::runLinePrices(*conn, " 1 ");
    TCON_DB::COMMIT(conn.get(), false);

    struct Expected {
        const char* cb;
        double mostrador, credito, especial;
    };
    // P12 takes 12 times P1's prices: 120, then 12 x 10.004 = 120.048 rounded to 120.05, then 132.
    // P1 itself keeps its third decimal, so only the derived prices are rounded. R12 stays at 1
    // although its base costs 20.
    for (const Expected& e : {Expected{"P1", 10, 10.004, 11}, Expected{"P12", 120, 120.05, 132},
                              Expected{"P6", 1, 1, 1}, Expected{"Q6", 1, 1, 1}, Expected{"R12", 1, 1, 1}}) {
        SCOPED_TRACE(e.cb);
        db::Query q;
        conn->SET_PROPERTIES(q);
        q.setSQL("SELECT P_V_MOST, P_V_CRED, P_V_ESP FROM MATERIA WHERE CB = :CB");
        q.bind("CB", e.cb);
        q.open();
        ASSERT_FALSE(q.eof());
        EXPECT_DOUBLE_EQ(q.field(0).value().toDouble(), e.mostrador);
        EXPECT_DOUBLE_EQ(q.field(1).value().toDouble(), e.credito);
        EXPECT_DOUBLE_EQ(q.field(2).value().toDouble(), e.especial);
    }
}

// Each bad line of a price file is refused with its reason, the others are applied in the
// screen's open transaction, which the user confirms (commit) or discards (rollback).
TEST(PriceListFile, BadLinesAreRefusedAndTheRestWaitsForTheUsersWord)
{
    ProductDb db("price_list_file");
    db.add({"PAN001", "7501", "PAN", 1, 9});
    db.add({"PAN002", "7502", "BOLILLO", 1, 3});
    QTemporaryDir dir;
    // f closes as the lambda returns, which flushes the bytes before read opens the path. A second
    // call with the same name replaces the earlier content.
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    };
    // 10 x 1024 x 1024 = 10485760 digits; with ",5" the line has the 10485762 characters its
    // refusal names, the line break not counted.
    const QByteArray longBarcode(10 * 1024 * 1024, '7');
    struct Case {
        const char* name;
        QByteArray text;
        QStringList read;      // the list lines
        QStringList rejected;  // the reading log
        QStringList errors;    // the "ERRORES" page
        double pan, bolillo;   // the prices once confirmed
    };
    // The unknown barcode passes read, since only apply meets the database; its error does not
    // stop 7501 from going to 10. A repeated barcode is listed twice, and applying in file order
    // leaves 11.
    const QList<Case> cases{
        {"one field", "7501\r\n7502,4\r\n", {"7502\t4"}, {"CB:7501:ERROR:NO EXISTE CB O PRECIO"}, {}, 9, 4},
        {"text in the price",
         "7501,doce\r\n",
         {},
         {QString::fromUtf8("CB:7501:ERROR:'doce' no es un valor de punto flotante válido (LINEA 1)")},
         {},
         9,
         3},
        {"negative price", "7501,-1\r\n", {}, {"CB:7501:ERROR:PRECIO < 0"}, {}, 9, 3},
        {"huge price", "7501,1e12\r\n", {}, {"CB:7501:ERROR:PRECIO MAYOR A 1000000000 (LINEA 1)"}, {}, 9, 3},
        {"unknown barcode", "9999,5\r\n7501,10\r\n", {"9999\t5", "7501\t10"}, {}, {"9999 - 5 :ERROR: ERROR"}, 10, 3},
        {"a barcode twice: the later line stands", "7501,10\r\n7501,11\r\n", {"7501\t10", "7501\t11"}, {}, {}, 11, 3},
        {"a 10 MB line",
         longBarcode + ",5\r\n7502,4\r\n",
         {"7502\t4"},
         {"CB:7777777777777777777777777777777777777777...:ERROR:LA LINEA MIDE 10485762 CARACTERES Y EL LIMITE ES 4096 "
          "(LINEA 1)"},
         {},
         9,
         4},
        {"an empty file", "", {}, {}, {}, 9, 3},
    };
    auto conn = db.connect();
    // Reads by the database path and not through conn, so that changes still pending in conn do
    // not count.
    const auto price = [&](const QString& cb) {
        return readCommitted(db.path, "SELECT P_V_MOST FROM MATERIA WHERE CB=:CB", {{"CB", cb}}).toDouble();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList rejected;
        const QList<TpventaBEAN> prices = PriceListLoad::read(write("precios.csv", c.text), "V1", rejected);
        QStringList lines;
        for (const TpventaBEAN& p : prices)
            lines << PriceListLoad::listLine(p);
        EXPECT_EQ(lines, c.read);
        EXPECT_EQ(rejected, c.rejected);
        // apply runs twice on the same list: this first run is rolled back, so the second has to
        // do the whole work again before the commit.
        EXPECT_EQ(PriceListLoad::apply(*conn, prices), c.errors);
        // Discarded: nothing changed. Confirmed: the prices read.
        TCON_DB::ROLLBACK(conn.get());
        EXPECT_DOUBLE_EQ(price("7501"), 9);
        EXPECT_DOUBLE_EQ(price("7502"), 3);
        PriceListLoad::apply(*conn, prices);
        TCON_DB::COMMIT(conn.get(), false);
        EXPECT_DOUBLE_EQ(price("7501"), c.pan);
        EXPECT_DOUBLE_EQ(price("7502"), c.bolillo);
        // Puts back the 9 and 3 that the next case starts from. Without the commit after it, that
        // case's rollback would undo the reset, and its checks for 9 and 3 would fail after a case
        // that changed a price.
        ProductDb::exec(*conn, "UPDATE MATERIA SET P_V_MOST = IIF(CB = '7501', 9, 3)");
        TCON_DB::COMMIT(conn.get(), false);
    }

    // A folder and file name with accents; the text in Windows-1252 or in UTF-8 with its mark.
    QDir(dir.path()).mkpath(QString::fromUtf8("listas de año"));
    // The second literal is split after the mark because a hex escape takes in every hex digit
    // that follows it; joined, 7501 would become part of the last escape.
    for (const QByteArray& text : {QByteArray("7501,12.5\r\n"), QByteArray("\xEF\xBB\xBF"
                                                                           "7501,12.5\r\n")}) {
        QStringList rejected;
        const QString path = write(QString::fromUtf8("listas de año/precios de canción.csv"), text);
        const QList<TpventaBEAN> prices = PriceListLoad::read(path, "V1", rejected);
        // Stops the test on a wrong size, as prices[0] below needs an entry.
        ASSERT_EQ(prices.size(), 1);
        EXPECT_EQ(PriceListLoad::listLine(prices[0]), "7501\t12.5");
        EXPECT_TRUE(rejected.isEmpty());
    }
}

// The relation tool's lists are ordered only by their own columns; a title never becomes text
// of a statement.
TEST(RelationLists, OrderOnlyByTheTablesOwnColumns)
{
    // A lower-case column is accepted and comes out in capitals.
    EXPECT_EQ(TRELACIONDAO::sortedSelect("T_RELACION", "nombre"), "SELECT * FROM T_RELACION ORDER BY NOMBRE");
    EXPECT_EQ(TRELACIONDAO::sortedSelect("TPROD_VENTA", "PROD_NEW"), "SELECT * FROM TPROD_VENTA ORDER BY PROD_NEW");
    struct Refused {
        const char* table;
        const char* column;
    };
    // Columns belong to one table: PROD_NEW, accepted for TPROD_VENTA above, is refused for
    // T_RELACION. A sort direction, an empty column and a table other than these two are refused
    // as well, by an exception, so no statement text is returned.
    for (const Refused& r :
         {Refused{"T_RELACION", "NOMBRE; DELETE FROM T_RELACION"}, Refused{"T_RELACION", "PRODUCTO_NEW DESC"},
          Refused{"T_RELACION", "PROD_NEW"}, Refused{"TPROD_VENTA", "PRODUCTO_OLD"}, Refused{"USUARIOS", "PASSWD"},
          Refused{"T_RELACION", ""}}) {
        SCOPED_TRACE(std::string(r.table) + " " + r.column);
        EXPECT_THROW(TRELACIONDAO::sortedSelect(r.table, r.column), AppError);
    }
}

}  // namespace
