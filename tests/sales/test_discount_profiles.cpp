/*
 * Checks which customers a sale may offer as discount profiles, and which profile rows are read
 * for one customer or for all. SetUp stores a small set in which each customer stands for one
 * case, and both tests read it through TCLIEXDESCDAO, so a row added there changes the expected
 * lists and the count of eight.
 */
#include "SalesFixture.h"
#include "sales/data/TCLIEXDESCDAO.h"
#include "support/TestSql.h"

namespace {

class DiscountProfilesTest : public SalesFixture {
protected:
    void SetUp() override
    {
        SalesFixture::SetUp();
        const struct {
            int clave;
            const char* nombre;
            const char* alias;
        } customers[] = {{10, "ZAPATERIA LOPEZ", ""},
                         {11, "ABARROTES LUNA", "LUNA"},
                         {12, "", "EL GUERO"},
                         {13, "CAFE SOL", ""},
                         {14, "PAPELERIA RIO", ""}};
        for (const auto& c : customers)
            execSql(*conn, "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE, ALIAS_CLIENTE) VALUES (1, :C, :N, :A)",
                    {{"C", c.clave}, {"N", c.nombre}, {"A", c.alias}});
        // Belongs to company 2 yet has an active row below, so the company filter is what keeps it
        // out of the list.
        execSql(*conn, "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE) VALUES (2, 15, 'OTRA EMPRESA')");
        const struct {
            int cliente;
            int clasificacion;
            double porc;
            int status;
        } rows[] = {{10, 1, 5, 1}, {11, 1, 10, 1}, {11, 2, 12, 1}, {11, 3, 15, 1},
                    {12, 1, 3, 1}, {13, 1, 8, 0},  {13, 2, 8, 2},  {15, 1, 4, 1}};
        for (const auto& r : rows)
            execSql(*conn,
                    "INSERT INTO CLIENTEXDESCUENTO (ID_CLIENTE, ID_CLASIFICACION, PORC_DESCUENTO, STATUS) "
                    "VALUES (:C, :K, :P, :S)",
                    {{"C", r.cliente}, {"K", r.clasificacion}, {"P", r.porc}, {"S", r.status}});
    }

    QStringList offered(int saleCustomer) const
    {
        const TLIST_DATOS_CVE list = TCLIEXDESCDAO::GET_ALL_CLI_WITH_DESC_TO_LIST_DATOS(1, *conn, saleCustomer);
        return list.LISTA_S;
    }
};

}  // namespace

TEST_F(DiscountProfilesTest, CustomersWithAnActiveProfileOnceEachByName)
{
    // 11 has three classifications; 13 only inactive rows; 14 none; 15 is another company's.
    const QStringList active{"12=EL GUERO", "11=ABARROTES LUNA - LUNA", "10=ZAPATERIA LOPEZ"};
    // The order follows NOMBRE, not the text shown: 12 has an empty name and comes first, though
    // its alias EL GUERO would sort after ABARROTES.
    EXPECT_EQ(offered(0), active);
    EXPECT_EQ(offered(-1), active);
    EXPECT_EQ(offered(11), active);
    // The sale's customer is offered whatever the status of its rows.
    EXPECT_EQ(offered(13),
              QStringList({"12=EL GUERO", "11=ABARROTES LUNA - LUNA", "13=CAFE SOL", "10=ZAPATERIA LOPEZ"}));
    // 14 has no profile row at all, so being the sale's customer does not add it.
    EXPECT_EQ(offered(14), active);
}

TEST_F(DiscountProfilesTest, ProfileRowsOfOneCustomerOrOfAll)
{
    db::Query q;
    TCLIEXDESCDAO::GET_DESCUENTOS(q, 11, *conn);
    QStringList rows;
    for (; !q.eof(); q.next())
        rows << q.field("ID_CLASIFICACION").asString() + ":" + q.field("PORC_DESCUENTO").asString();
    EXPECT_EQ(rows, QStringList({"1:10", "2:12", "3:15"}));
    // Customer 0 means all, across companies: the eight rows include the one of customer 15.
    TCLIEXDESCDAO::GET_DESCUENTOS(q, 0, *conn);
    q.last();
    EXPECT_EQ(q.recordCount(), 8);
    q.first();
    EXPECT_EQ(q.field("ID_CLIENTE").asInt(), 10);
}
