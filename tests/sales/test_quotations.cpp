/*
 * Checks how quotations are stored, listed by date and customer, and read back line by line. Each
 * test starts from the seeded sale lines and customers, writes quotation headers through save()
 * and reads them with the same data class or with plain SQL. The headers and the goods are
 * separate rows tied by the folio, so a test of the lines needs the seeded folio 501, while the
 * list tests can use folios without goods.
 */
#include "QuotationFixture.h"
#include "SalesFixture.h"
#include "core/records/TDATA_GEN.h"
#include "platform/base/AppError.h"
#include "sales/data/TCOTDAO.h"

namespace {

class QuotationsTest : public SalesFixture {
protected:
    void SetUp() override
    {
        SalesFixture::SetUp();
        quotation_data::fill(*conn);
    }
    // The record points at a settings map local to this call, so it must not be used after save()
    // returns.
    void save(int folio, const QString& fecha, int customer, const QString& login)
    {
        TMapString settings{{"LOGIN", login}};
        TDATA_GEN datos;
        datos.FOL = folio;
        datos.FECHA = fecha;
        datos.ID_CLI = customer;
        datos.PARAMS_S = &settings;
        TCOTDAO(*conn).SAVE_COT(datos);
    }
    // Gives each row as id|customer|folio and series, the last part empty when no sale matches.
    // The start is moved back a day here, while the end goes in as midnight of the last day and
    // the query itself stretches it to that day's end. A customer of -1 lists them all.
    QStringList listed(const QDate& from, const QDate& to, int customer)
    {
        TCOTDAO dao(*conn);
        db::Query q;
        dao.GET_All_COTIZA(q, from.startOfDay().addDays(-1), to.startOfDay(), customer);
        QStringList rows;
        for (; !q.eof(); q.next())
            rows << q.field("ID_COT").asString() + "|" + q.field("NOM_CLI").asString().trimmed() + "|"
                        + q.field("FOLIO").asString() + q.field("SERIE").asString().trimmed();
        return rows;
    }
};

}  // namespace

TEST_F(QuotationsTest, SavingTwiceKeepsTheFirstDateCustomerAndUser)
{
    EXPECT_FALSE(TCOTDAO(*conn).GET_COTIZA(501));
    save(501, "14/03/2024 10:15:00", 8, "CAJERO");
    // The second save has another date, customer and user, and none of them may reach the stored
    // row.
    save(501, "20/03/2024 18:00:00", 9, "OTRO");
    EXPECT_EQ(count("SELECT COUNT(*) FROM COTIZACIONES"), 1);
    const std::optional<TCOTBEAN> cot = TCOTDAO(*conn).GET_COTIZA(501);
    ASSERT_TRUE(cot);
    EXPECT_EQ(cot->ID_COT, 501);
    EXPECT_EQ(cot->ID_CLI, 8);
    EXPECT_EQ(cot->USER, "CAJERO");
    EXPECT_EQ(cot->FECHA, "14/03/2024 10:15:00");  // day first, as typed
    EXPECT_EQ(value("SELECT FECHA_MOV FROM COTIZACIONES").toDateTime(), QDateTime(QDate(2024, 3, 14), QTime(10, 15)));

    // Without the settings the user is empty; a date that is none is refused.
    TDATA_GEN datos;
    // No PARAMS_S is set on this record, and its date has no time: both are accepted.
    datos.FOL = 502;
    datos.FECHA = "14/03/2024";
    TCOTDAO(*conn).SAVE_COT(datos);
    EXPECT_EQ(value("SELECT USUARIO FROM COTIZACIONES WHERE ID_COT=502").toString(), "");
    datos.FOL = 503;
    datos.FECHA = "SIN FECHA";
    EXPECT_THROW(TCOTDAO(*conn).SAVE_COT(datos), AppError);
}

TEST_F(QuotationsTest, ListRunsFromTheDayBeforeTheStartToTheEndOfTheLastDay)
{
    save(601, "09/03/2024 00:00:00", 8, "A");  // midnight of the day before: left out
    save(602, "09/03/2024 00:00:01", 8, "A");  // the day before the start: listed
    save(603, "10/03/2024 12:00:00", 9, "A");
    save(604, "12/03/2024 23:59:59", 8, "A");
    save(605, "13/03/2024 00:00:00", 8, "A");
    // The sale carries the quotation's id, 603, as its ID_PREVENTA; that is how 77T gets into the
    // row of 603 and the others stay blank.
    execSql(*conn, "INSERT INTO PREVENTA (ID_PREVENTA, TIPO_MOV, FECHA_MOV, ID_CLIENTE, STATUS, SERIE, FOLIO) "
                   "VALUES (603, 1, '2024-03-10 12:00:00', 9, 1, 'T', 77)");
    EXPECT_EQ(listed(QDate(2024, 3, 10), QDate(2024, 3, 12), -1),
              QStringList({"604|ABARROTES LUNA|", "603|CAFE SOL|77T", "602|ABARROTES LUNA|"}));
    EXPECT_EQ(listed(QDate(2024, 3, 10), QDate(2024, 3, 12), 8),
              QStringList({"604|ABARROTES LUNA|", "602|ABARROTES LUNA|"}));
}

TEST_F(QuotationsTest, LinesWithTheirAmountsAndDescriptions)
{
    quotation_data::addFreeTextLine(*conn);
    // The discount is per unit and comes whole off both prices: 116 - 11.6 = 104.4 with VAT and
    // 100 - 11.6 = 88.4 without, which is not 104.4 / 1.16 = 90.
    execSql(*conn, "UPDATE SAL_PROD SET IMPORTE_DESC_UNI=11.6 WHERE FOLIO=501 AND ID_CAJA=1");
    save(501, "14/03/2024 10:15:00", 8, "CAJERO");
    db::Query q;
    const double total = TCOTDAO(*conn).GET_DETAIL(q, 501);
    // The returned total is after discounts, with VAT: 313.2 for the notebooks, 58 for the pencil
    // and nothing for the free text line.
    EXPECT_DOUBLE_EQ(total, 3 * 104.4 + 58);
    q.first();
    const struct {
        const char* nombreYDesc;
        double cantidad, totalSinIva, precioUSinIva, precioVCd, total, totalSd;
    } expected[] = {{"CUADERNO PROFESIONAL", 3, 3 * 88.4, 88.4, 104.4, 3 * 104.4, 348},
                    {"LAPIZ PUNTA FINA", 1, 50, 50, 58, 58, 58},
                    {"ARMADO DE PAQUETES", 1, 0, 0, 0, 0, 0}};
    for (const auto& e : expected) {
        // Stops the test when a line is missing, so that no field is read past the end.
        ASSERT_FALSE(q.eof());
        SCOPED_TRACE(e.nombreYDesc);
        EXPECT_EQ(q.field("NOMBREYDESC").asString(), e.nombreYDesc);
        EXPECT_DOUBLE_EQ(q.field("CANTIDAD").asDouble(), e.cantidad);
        EXPECT_NEAR(q.field("TOTAL_SIN_IVA").asDouble(), e.totalSinIva, 1e-9);
        EXPECT_NEAR(q.field("PRECIOU_SIN_IVA").asDouble(), e.precioUSinIva, 1e-9);
        EXPECT_NEAR(q.field("PRECIOV_CD").asDouble(), e.precioVCd, 1e-9);
        EXPECT_NEAR(q.field("TOTAL").asDouble(), e.total, 1e-9);
        EXPECT_NEAR(q.field("TOTAL_SD").asDouble(), e.totalSd, 1e-9);
        q.next();
    }
    // The query must hold no line beyond the three expected.
    EXPECT_TRUE(q.eof());
    q.first();
    EXPECT_EQ(q.field("DES_UNIDAD").asString().trimmed(), "PIEZA");
    EXPECT_EQ(q.field("PRODUCTO").asString(), "000100");
}
