#include "core/data/TprodDao.h"
#include "inventory/rules/TINV_PEPS.h"
#include "test_product_fixture.h"
#include <gtest/gtest.h>

namespace {

// Writing the sale prices of a presentation that is not there must be reported as a failure,
// not pass as done while no price changed.
TEST(SalePriceProcedure, UnknownPresentationIsAFailure)
{
    ProductDb db("price_proc");
    db.add({"PRE002", "6600002", "PRECIO DOS", 1, 20, 21, 22});
    auto conn = db.connect();

    struct Case {
        const char* name;
        const char* material;
        const char* cb;
    };
    const Case cases[] = {
        {"unknown barcode", "PRE002", "NOEXISTE"},
        {"barcode of another product", "PRE999", "6600002"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TOBJ_INV_PEPS p;
        p.PK_MATERIAL = c.material;
        p.CB = c.cb;
        p.P_VENTA1 = 99;
        EXPECT_NE(TprodDao::UPDATE_PRECIOS_VENTA(*conn, {p}, true, false, false, 1), "");
    }
    auto row = TprodDao::GET_ONLY_PROD_BY_CB_TO_MAP(*conn, "6600002");
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->value("P_V_MOST"), "20");
    TCON_DB::ROLLBACK(conn.get());
}

}  // namespace
