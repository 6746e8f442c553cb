#include "core/data/TRELACIONDAO.h"
#include "core/rules/PriceListLoad.h"
#include "platform/base/AppError.h"
#include "test_product_fixture.h"
#include <gtest/gtest.h>

namespace {

// Each active presentation of the line's products follows its product's factor-1 prices; what
// lies outside the line, is inactive or has no base presentation keeps its prices.
TEST(LinePrices, PresentationsTakeTheBasePricesTimesTheirFactor)
{
    ProductDb db("line_prices");
    const QList<ProductDb::Product> products = {
        {"PAN001", "P1", "PAN BASE", 1, 10, 10.004, 11}, {"PAN001", "P12", "PAN CAJA", 12, 1, 1, 1},
        {"PAN001", "P6", "PAN INACTIVO", 6, 1, 1, 1, 0}, {"PAN002", "Q6", "SIN BASE", 6, 1, 1, 1},
        {"REF001", "R1", "OTRA LINEA", 1, 20, 20, 20},   {"REF001", "R12", "OTRA LINEA CAJA", 12, 1, 1, 1},
    };
    for (const ProductDb::Product& p : products)
        db.add(p);
    auto conn = db.connect();
    ProductDb::exec(*conn, "UPDATE PRODUCTO_GRAL SET ID_CLASIFICACION = IIF(MATERIAL STARTING WITH 'PAN', 1, 2)");

    EXPECT_THROW(PriceListLoad::runLinePrices(*conn, "1 OR 1=1"), AppError);
    PriceListLoad::runLinePrices(*conn, " 1 ");
    TCON_DB::COMMIT(conn.get(), false);

    struct Expected {
        const char* cb;
        double mostrador, credito, especial;
    };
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

// The relation tool's lists are ordered only by their own columns; a title never becomes text
// of a statement.
TEST(RelationLists, OrderOnlyByTheTablesOwnColumns)
{
    EXPECT_EQ(TRELACIONDAO::sortedSelect("T_RELACION", "nombre"), "SELECT * FROM T_RELACION ORDER BY NOMBRE");
    EXPECT_EQ(TRELACIONDAO::sortedSelect("TPROD_VENTA", "PROD_NEW"), "SELECT * FROM TPROD_VENTA ORDER BY PROD_NEW");
    struct Refused {
        const char* table;
        const char* column;
    };
    for (const Refused& r :
         {Refused{"T_RELACION", "NOMBRE; DELETE FROM T_RELACION"}, Refused{"T_RELACION", "PRODUCTO_NEW DESC"},
          Refused{"T_RELACION", "PROD_NEW"}, Refused{"TPROD_VENTA", "PRODUCTO_OLD"}, Refused{"USUARIOS", "PASSWD"},
          Refused{"T_RELACION", ""}}) {
        SCOPED_TRACE(std::string(r.table) + " " + r.column);
        EXPECT_THROW(TRELACIONDAO::sortedSelect(r.table, r.column), AppError);
    }
}

}  // namespace
