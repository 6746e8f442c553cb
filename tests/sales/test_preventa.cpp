/*
 * Exercises pre-sales from their first insert until they are sold: TPREVENTADAO writes and reads
 * the PREVENTA row, its lines live in SAL_PROD under the same folio, and TPREVENTABUSS changes the
 * attending user. Tests build a bean with openPreventa, add lines by plain SQL where they need
 * them, and check either the bean read back or the columns themselves. STATUS 1 marks a pre-sale
 * as sold, after which its user no longer changes.
 */
#include "SalesFixture.h"
#include "core/base/TUTILS_DB.h"
#include "platform/db/DbError.h"
#include "sales/data/TPREVENTADAO.h"
#include "sales/rules/TPREVENTABUSS.h"

namespace {

class PreventaTest : public SalesFixture {
protected:
    // Returns a bean only; nothing is stored until a test passes it to INSERTPREV. STATUS and
    // FOLIO keep their defaults, which leaves the pre-sale open.
    static TPREVENTABEAN openPreventa(int folio, int cliente, const QDateTime& when)
    {
        TPREVENTABEAN p;
        p.ID_PREVENTA = folio;
        p.TIPO_MOV = 1;
        p.FECHA_MOV = when;
        p.FECHA_MOD = when;
        p.ID_CLIENTE = cliente;
        p.ID_CLI_DESCU = 0;
        p.USUARIO = "VENDE1";
        p.SERIE = "0";
        return p;
    }
    void addLine(int folio, int line, double quantity, double price, double discount)
    {
        // The line number goes into both ID_CAJA and FECHA, so lines of one folio need different
        // numbers to stay distinct. The discount is an amount per unit, not a percentage.
        execSql(*conn,
                "INSERT INTO SAL_PROD (CIA, FOLIO, ID_MATERIAL, PRODUCTO, ID_CAJA, FECHA, KGS, CVE_UNIDAD, CB, "
                "PRECIOV, IMPORTE_DESC_UNI) VALUES (1, :F, 'LEC001', 'LEC001', :N, :N, :Q, 1, '880100', :P, :D)",
                {{"F", folio}, {"N", line}, {"Q", quantity}, {"P", price}, {"D", discount}});
    }
    // A fixed moment instead of the clock, so the date limits in the listing test give the same
    // result on any day.
    const QDateTime now = QDateTime(QDate(2026, 3, 2), QTime(12, 0));
};

}  // namespace

TEST_F(PreventaTest, WritingAnExitFolioTwiceWithTheFlagUpdatesTheOneRow)
{
    TPREVENTABEAN p = openPreventa(700, 1, now);
    TPREVENTADAO::INSERTPREV(true, p, *conn);
    p.ID_CLIENTE = 8;
    p.ID_CLI_DESCU = 3;
    p.FORMA_VENTA = 1;
    p.APPLY_PROMO = true;
    p.USUARIO = "OTRO";
    // With the flag set, an existing folio is updated instead of inserted a second time.
    TPREVENTADAO::INSERTPREV(true, p, *conn);

    EXPECT_EQ(count("SELECT COUNT(*) FROM PREVENTA"), 1);
    EXPECT_EQ(value("SELECT FORMA_VENTA FROM PREVENTA").toInt(), 1);
    EXPECT_TRUE(value("SELECT APPLY_PROMO FROM PREVENTA").toBool());
    const std::optional<TPREVENTABEAN> read = TPREVENTADAO::get_Preventa(700, *conn);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->ID_CLIENTE, 8);
    EXPECT_EQ(read->ID_CLI_DESCU, 3);
    EXPECT_EQ(read->USUARIO, "VENDE1");  // only the customer, sale kind, profile and promotion change
    EXPECT_EQ(read->FECHA_MOV, now);
    EXPECT_EQ(read->SERIE, "0");
    EXPECT_EQ(read->FORMA_VENTA, 0);  // not read back
    EXPECT_FALSE(TPREVENTADAO::get_Preventa(701, *conn));

    // Without the flag it is a plain insert, so folio 700, already stored, is refused by the
    // database.
    EXPECT_THROW(TPREVENTADAO::INSERTPREV(false, p, *conn), db::DbError);
}

TEST_F(PreventaTest, MarkingTheSaleStampsTheServersTimeAndClosesTheLines)
{
    TPREVENTABEAN p = openPreventa(700, 1, now);
    TPREVENTADAO::INSERTPREV(true, p, *conn);
    // Gives the sale a line to close; without one, the final count of open lines would be 0
    // whatever update_venta did.
    addLine(700, 1, 2, 20, 0);
    p.STATUS = 1;
    p.SERIE = "T";
    p.FOLIO = 15;
    // A date far in the past, to show that the bean's value is ignored in favour of the server's
    // time.
    p.FECHA_MOD = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
    // Read from the server and not from the local clock, as the two may differ. The checks below
    // allow one second either way.
    const QDateTime before = TUTILS_DB::SERVER_DATETIME(*conn);
    TPREVENTADAO::update_venta(p, *conn);

    const std::optional<TPREVENTABEAN> read = TPREVENTADAO::get_Preventa(700, *conn);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->STATUS, 1);
    EXPECT_EQ(read->SERIE, "T");
    EXPECT_EQ(read->FOLIO, 15);
    EXPECT_GE(read->FECHA_MOD, before.addSecs(-1));
    EXPECT_LE(read->FECHA_MOD, TUTILS_DB::SERVER_DATETIME(*conn).addSecs(1));
    EXPECT_EQ(count("SELECT COUNT(*) FROM SAL_PROD WHERE FOLIO=700 AND VENTA=0"), 0);
}

TEST_F(PreventaTest, TheAttendingUserChangesUntilTheSale)
{
    TPREVENTADAO::INSERTPREV(true, openPreventa(700, 1, now), *conn);
    TPREVENTABEAN sold = openPreventa(701, 1, now);
    sold.FOLIO = 15;
    sold.STATUS = 1;
    TPREVENTADAO::INSERTPREV(true, sold, *conn);

    TPREVENTABUSS::changeUserPreventa(700, "CAJERO2", *conn);
    TPREVENTABUSS::changeUserPreventa(701, "CAJERO2", *conn);
    // There is no pre-sale 702: the call must neither fail nor create one, hence the count of 2 at
    // the end.
    TPREVENTABUSS::changeUserPreventa(702, "CAJERO2", *conn);
    EXPECT_EQ(TPREVENTADAO::get_Preventa(700, *conn)->USUARIO, "CAJERO2");
    EXPECT_EQ(TPREVENTADAO::get_Preventa(701, *conn)->USUARIO, "VENDE1");
    EXPECT_EQ(count("SELECT COUNT(*) FROM PREVENTA"), 2);
}

TEST_F(PreventaTest, ListsTotalsAndLinesOfPreSales)
{
    execSql(*conn, "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE) VALUES (1, 8, 'ABARROTES LUNA')");
    // With both limits at now, the list reaches one day back and one day ahead. 701 and 703 lie a
    // minute inside those ends, 702 and 704 a minute outside.
    const struct {
        int folio;
        int cliente;
        QDateTime when;
    } rows[] = {{701, 8, now.addDays(-1).addSecs(60)},
                {702, 1, now.addDays(-1).addSecs(-60)},
                {703, 8, now.addDays(1).addSecs(-60)},
                {704, 8, now.addDays(1).addSecs(60)},
                {705, 8, now}};
    for (const auto& r : rows)
        TPREVENTADAO::INSERTPREV(false, openPreventa(r.folio, r.cliente, r.when), *conn);

    db::Query q;
    TPREVENTADAO::GET_ALL_PREVENTA(q, *conn, now, now);
    QList<int> listed;
    for (; !q.eof(); q.next())
        listed << q.field("ID_PREVENTA").asInt();
    // Ordered by folio, highest first, and not by date: 703 has the latest date but comes after
    // 705.
    EXPECT_EQ(listed, (QList<int>{705, 703, 701}));
    // The loop left the query at its end, so it has to return to the first row, 705, before a
    // field is read.
    q.first();
    EXPECT_EQ(q.field("NOM_CLI").asString(), "ABARROTES LUNA");
    // 701, 703 and 705; 704 belongs to the same customer but lies outside the dates.
    EXPECT_EQ(TPREVENTADAO::GET_TOTAL_PREVENTASBYCLIENTE(8, *conn, now, now), 3);
    EXPECT_EQ(TPREVENTADAO::GET_TOTAL_PREVENTASBYCLIENTE(9, *conn, now, now), 0);

    addLine(705, 1, 2, 20, 1.5);
    addLine(705, 2, 1, 10, 0);
    // Quantity times price less discount: 2 x (20 - 1.50) = 37, plus 1 x 10, gives 47.
    EXPECT_DOUBLE_EQ(TPREVENTADAO::GET_TOTAL(*conn, 1, 705), 47);
    // A folio without lines totals 0 instead of failing.
    EXPECT_DOUBLE_EQ(TPREVENTADAO::GET_TOTAL(*conn, 1, 706), 0);
    db::Query detail;
    conn->SET_PROPERTIES(detail);
    TPREVENTADAO::GET_DETAIL_PREVENTA(detail, 705, *conn, 1);
    EXPECT_EQ(detail.field("PRODUCTO").asString(), "LEC001");
    // The unit price already has the discount taken off: 20 - 1.50 = 18.50.
    EXPECT_DOUBLE_EQ(detail.field("PRECIOU").asDouble(), 18.5);
    EXPECT_DOUBLE_EQ(detail.field("TOTAL").asDouble(), 37);
    EXPECT_DOUBLE_EQ(detail.field("CANTIDAD").asDouble(), 2);
    EXPECT_TRUE(detail.hasField("DES_UNIDAD"));
    EXPECT_TRUE(detail.hasField("NOMBRE"));
}
