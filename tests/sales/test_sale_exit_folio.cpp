#include "SaleDocuments.h"
#include "core/base/TUTILS_DB.h"
#include "sales/data/ExitFolioPricing.h"
#include "sales/data/TPREVENTADAO.h"
#include "sales/rules/SaleExitFolio.h"
#include "sales/rules/SaleLineFlags.h"
#include "sales/rules/SaleLinesView.h"

namespace {

class SaleExitFolioTest : public SaleDocuments {
protected:
    static inline const QDate TODAY = SALE_TIME.date().addDays(6);

    QString failure(const std::function<void()>& work) { return failureOf(work); }
    SaleLineFlags reused(int folio, bool allowModifyQuotation = false)
    {
        SaleLineFlags flags;
        flags.openSale();
        SaleExitFolio::limitReuse(SaleExitFolio::find(folio, QString::number(folio), 0, TODAY, *conn),
                                  allowModifyQuotation, flags, *conn);
        return flags;
    }
};

}  // namespace

TEST_F(SaleExitFolioTest, ThePreSaleRowIsWrittenOnceAndFollowsTheCustomer)
{
    SaleExitFolio::PreSale pre;
    pre.folio = 901;
    pre.login = "CAJERO";
    EXPECT_EQ(failure([&] { SaleExitFolio::savePreventa(pre, SALE_TIME, *conn); }), SaleExitFolio::kNoCustomer);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PREVENTA"), 0);

    pre.customer = 2;
    pre.saleKind = 1;
    SaleExitFolio::savePreventa(pre, SALE_TIME, *conn);
    pre.customer = 3;
    pre.profile = 4;
    pre.promo = true;
    SaleExitFolio::savePreventa(pre, SALE_TIME.addDays(1), *conn);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PREVENTA"), 1);
    const auto row = TPREVENTADAO::get_Preventa(901, *conn);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->TIPO_MOV, 1);
    EXPECT_EQ(row->STATUS, 0);
    EXPECT_EQ(row->SERIE, "0");
    EXPECT_EQ(row->ID_CLIENTE, 3);
    EXPECT_EQ(row->ID_CLI_DESCU, 4);
    EXPECT_EQ(row->USUARIO, "CAJERO");
    EXPECT_EQ(row->FECHA_MOV, SALE_TIME);
    EXPECT_EQ(count("SELECT FORMA_VENTA FROM PREVENTA"), 1);
    EXPECT_EQ(value("SELECT APPLY_PROMO FROM PREVENTA").toBool(), true);
}

TEST_F(SaleExitFolioTest, AReusedPreSaleMustExistBeRecentAndUnsold)
{
    preventa(500);  // made 6 days before TODAY
    EXPECT_EQ(failure([&] { SaleExitFolio::find(77, "77", 0, TODAY, *conn); }),
              "NO EXISTE UNA SALIDA CON ESTE FOLIO:77");
    EXPECT_EQ(failure([&] { SaleExitFolio::find(500, "500", 5, TODAY, *conn); }),
              "NO PUEDES USAR ESTA PREVENTA DESPUES DE  5 DIAS");
    for (int limit : {0, 6})
        EXPECT_EQ(SaleExitFolio::find(500, "500", limit, TODAY, *conn).ID_PREVENTA, 500) << limit;

    execSql(*conn, "UPDATE PREVENTA SET STATUS=1, FOLIO=42 WHERE ID_PREVENTA=500");
    EXPECT_EQ(failure([&] { reused(500); }), "SALIDA CON VENTA YA EXISTENTE 42");
}

TEST_F(SaleExitFolioTest, QuotationsAndWarehouseExitsLimitTheLines)
{
    preventa(500);
    preventa(600, 0, 6);
    preventa(700, 0, 7);
    const auto state = [](const SaleLineFlags& f) {
        return QString("%1%2%3%4").arg(f.add).arg(f.open).arg(f.del).arg(f.edit);
    };
    EXPECT_EQ(state(reused(500)), "1111");
    EXPECT_EQ(state(reused(600)), "1000");
    EXPECT_EQ(state(reused(700)), "1000");
    execSql(*conn, "INSERT INTO COTIZACIONES (ID_COT, FECHA_MOV, ID_CLIENTE) VALUES (500, :D, 1)", {{"D", SALE_TIME}});
    EXPECT_EQ(state(reused(500)), "0000");
    EXPECT_EQ(state(reused(500, true)), "1111");
}

TEST_F(SaleExitFolioTest, ACopyTakesANewFolioWithTheLinesAndTheirTexts)
{
    exampleSale();
    execSql(*conn, "INSERT INTO FAC_DET_SAL_ALM (CIA, FOL_SAL_ALM, ID_CAJA, DESC_DET) VALUES (1, 500, 2, 'AZUL')");
    TUTILS_DB::GET_FOLIO_SALIDA(900 - TUTILS_DB::GET_FOLIO_SALIDA(0, *conn), *conn);
    EXPECT_EQ(SaleExitFolio::copy(1, 500, *conn), 901);
    EXPECT_EQ(count("SELECT COUNT(*) FROM SAL_PROD WHERE FOLIO=901 AND VENTA=0"), 3);
    EXPECT_EQ(value("SELECT DESC_DET FROM FAC_DET_SAL_ALM WHERE FOL_SAL_ALM=901 AND ID_CAJA=2").toString(), "AZUL");
    EXPECT_EQ(count("SELECT COUNT(*) FROM SAL_PROD WHERE FOLIO=500"), 3);
}

TEST(SaleLinesViewKinds, CatalogPriceBySaleKindAndSpecialCustomer)
{
    const struct {
        bool special;
        int saleKind;
        int detail, grouped;
    } cases[] = {
        {false, 0, ExitFolioPricing::MOSTRADOR, ExitFolioPricing::MOSTRADOR},
        {false, 1, ExitFolioPricing::CREDITO, ExitFolioPricing::CREDITO},
        {true, 0, ExitFolioPricing::MOSTRADOR, ExitFolioPricing::CLIENTE_O_MOSTRADOR},
        {true, 1, ExitFolioPricing::CREDITO, ExitFolioPricing::CLIENTE_O_CREDITO},
        {true, -1, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SaleLinesView::detailKind(c.saleKind), c.detail) << c.special << c.saleKind;
        EXPECT_EQ(SaleLinesView::groupedKind(c.special, c.saleKind), c.grouped) << c.special << c.saleKind;
    }
}

TEST_F(SaleExitFolioTest, TotalsAgreeInBothPriceModes)
{
    // 2 x 116.00 and 1 x 58.00 stored at their prices, and the same in the catalog.
    preventa(500);
    exitLine(500, 1, "PRO001", "750001", 2, 116);
    exitLine(500, 2, "COMBO1", COMBO_CB, 1, 58);
    SaleLinesView::Sale sale;
    sale.cia = 1;
    sale.folio = 500;
    sale.customer = 1;
    for (int mode : {2, 1}) {
        sale.priceMode = mode;
        const SaleTotals t = SaleLinesView::totals(sale, SaleLinesView::grouped(sale, 0, *conn), *conn);
        EXPECT_EQ(t.totalText(), mode == 1 ? "290.0" : "290.00") << mode;  // price mode 1 shows one decimal
        EXPECT_EQ(t.subtotalText(), "250.00") << mode;
        EXPECT_EQ(t.vatText(), "40.00") << mode;
        EXPECT_EQ(t.lines, 2) << mode;
        SaleTotals withheld = t;
        withheld.retain({true, true, false, 0.10});
        EXPECT_NEAR(withheld.isrAmount, 25, 1e-9) << mode;
        EXPECT_NEAR(withheld.isrBase, 250, 1e-9) << mode;
    }
}
