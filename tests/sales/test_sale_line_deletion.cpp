#include "SaleDocuments.h"
#include "sales/rules/SaleLineDeletion.h"
#include "sales/rules/SaleLinesView.h"

namespace {

// Exit folio 500: REFRESCO on lines 1 and 3 (each with a text), GALLETAS on line 2; folio 600
// has a line of its own.
class SaleLineDeletionTest : public SaleDocuments {
protected:
    using Page = SaleLineDeletion::Page;

    void SetUp() override
    {
        SaleDocuments::SetUp();
        exitLine(500, 1, "PRO001", "750001", 1, 116);
        exitLine(500, 2, "PRO002", "750002", 1, 116);
        exitLine(500, 3, "PRO001", "750001", 2, 116);
        exitLine(600, 1, "PRO001", "750001", 1, 116);
        for (int line : {1, 3})
            execSql(*conn, "INSERT INTO FAC_DET_SAL_ALM (CIA, FOL_SAL_ALM, ID_CAJA, DESC_DET) VALUES (1, 500, :L, '')",
                    {{"L", line}});
        TCON_DB::COMMIT(conn.get(), false);
    }
    QVariant id(int folio, int line) const
    {
        return value("SELECT ID_SAL_PROD FROM SAL_PROD WHERE FOLIO=:F AND FECHA=:L", {{"F", folio}, {"L", line}});
    }
    // The grouped rows of folio 500 as the sale screen shows them in a price mode.
    TListMapString grouped(int priceMode) const
    {
        SaleLinesView::Sale sale;
        sale.cia = 1;
        sale.folio = 500;
        sale.priceMode = priceMode;
        return SaleLinesView::grouped(sale, 0, *conn);
    }
    QList<int> numbers(const QList<ExitFolioLines::Line>& lines) const
    {
        QList<int> numbers;
        for (const ExitFolioLines::Line& l : lines)
            numbers << l.fecha;
        return numbers;
    }
};

}  // namespace

// On the grouped page the picked row gives every line of its group, in either price mode; on the
// detailed page the picked line alone; with nothing picked, or on a page of no lines, none. A
// row's ids never reach the lines of another folio.
TEST_F(SaleLineDeletionTest, ThePickedRowOfThePageShownGivesItsLines)
{
    for (int priceMode : {1, 2}) {
        const TListMapString rows = grouped(priceMode);
        ASSERT_EQ(rows.size(), 2) << priceMode;
        const struct {
            Page page;
            QVariant detail;
            TMapString row;
            QList<int> lines;
        } cases[] = {
            {Page::Grouped, id(500, 2), rows[0], {1, 3}},
            {Page::Grouped, id(500, 1), rows[1], {2}},
            {Page::Detail, id(500, 3), rows[1], {3}},
            {Page::Detail, QVariant(), rows[0], {}},
            {Page::Grouped, id(500, 1), {}, {}},
            {Page::Other, id(500, 1), rows[0], {}},
        };
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const auto& c = cases[i];
            EXPECT_EQ(numbers(SaleLineDeletion::picked(1, 500, c.page, c.detail, c.row, *conn)), c.lines)
                << priceMode << " #" << i;
        }
        EXPECT_TRUE(SaleLineDeletion::picked(1, 600, Page::Grouped, {}, rows[0], *conn).isEmpty()) << priceMode;
    }
}

// A row's lines go with their texts as one unit: when the database refuses one, none goes and
// nothing of the attempt is left for the screen's next commit; once it may, all go, committed.
TEST_F(SaleLineDeletionTest, TheLinesOfARowGoTogetherOrNotAtAll)
{
    execSql(*conn, "CREATE EXCEPTION E_LINEA_FIJA 'LINEA FIJA'");
    execSql(*conn, "CREATE TRIGGER LINEA_FIJA FOR SAL_PROD BEFORE DELETE AS BEGIN IF (OLD.FECHA = 3) THEN "
                   "EXCEPTION E_LINEA_FIJA; END");
    TCON_DB::COMMIT(conn.get(), false);
    const QList<ExitFolioLines::Line> lines = SaleLineDeletion::picked(1, 500, Page::Grouped, {}, grouped(2)[0], *conn);
    ASSERT_EQ(numbers(lines), QList<int>({1, 3}));
    const QString left = "SELECT COUNT(*) FROM SAL_PROD WHERE FOLIO=500";
    const QString texts = "SELECT COUNT(*) FROM FAC_DET_SAL_ALM WHERE FOL_SAL_ALM=500";

    EXPECT_THROW(SaleLineDeletion::remove(lines, *conn), std::exception);
    TCON_DB::COMMIT(conn.get(), false);
    EXPECT_EQ(committedNumber(left), 3);
    EXPECT_EQ(committedNumber(texts), 2);

    execSql(*conn, "DROP TRIGGER LINEA_FIJA");
    TCON_DB::COMMIT(conn.get(), false);
    SaleLineDeletion::remove(lines, *conn);
    EXPECT_EQ(committedNumber(left), 1);
    EXPECT_EQ(committedNumber(texts), 0);
    EXPECT_EQ(committed("SELECT TRIM(PRODUCTO) FROM SAL_PROD WHERE FOLIO=500"), "PRO002");
    EXPECT_EQ(committedNumber("SELECT COUNT(*) FROM SAL_PROD WHERE FOLIO=600"), 1);
}

// A line sold since the page was shown (its pre-sale saved at another till) is no longer one the
// cashier may delete: neither its grouped row nor the detailed page picks it.
TEST_F(SaleLineDeletionTest, ALineSoldMeanwhileIsNotPicked)
{
    const TMapString row = grouped(2)[0];
    execSql(*conn, "UPDATE SAL_PROD SET VENTA=1 WHERE FOLIO=500 AND FECHA=3");
    TCON_DB::COMMIT(conn.get(), false);
    EXPECT_EQ(numbers(SaleLineDeletion::picked(1, 500, Page::Grouped, {}, row, *conn)), QList<int>({1}));
    EXPECT_TRUE(SaleLineDeletion::picked(1, 500, Page::Detail, id(500, 3), {}, *conn).isEmpty());
}
