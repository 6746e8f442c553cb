/*
 * Checks an extra discount given to a credit ticket that is already stored. Each test writes a
 * ticket into a fresh database, applies the extra through the service on conn, and reads the
 * outcome back by path, so what it compares is what was committed. A change must reach the lines,
 * the header, the receivable, the payments and the notification together, or none of them when it
 * is refused.
 */
#include "TicketShop.h"
#include "sales/rules/TDescuentosExtraService.h"
#include "support/PrintTo.h"
#include "support/TestErrors.h"
#include "sync/rules/TNOTIFIC.h"
#include <gtest/gtest.h>

namespace {

// Credit ticket 20: line 1 3 x 116.00 without discount, line 2 2 x 104.40 at 10 % (556.80).
const QList<shop::Line> kTicket20{{"ARROZ", 3, 116, 100, 16, 16}, {"FRIJOL", 2, 104.4, 90, 14.4, 16, 10, 11.6}};

class ExtraDiscount : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = TestDb::freshCopy("extra_discount");
        shop::prepare(path);
        shop::ticket(path, 20, 1, kTicket20);
        conn = std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        // The slot outlives the test object, so TearDown empties it again; with this entry in
        // place the service's notice ends up in the NOTIFICATION table.
        SaleNoticesSlot::set(std::make_unique<NotificationNotices>());
    }
    void TearDown() override { SaleNoticesSlot::set(nullptr); }

    void apply(int folio, double extra)
    {
        TDescuentosExtraService::addDescuentoExtraVenta({{"IDUSER", "7"}}, "0", *conn, extra, 2, folio, 1);
    }
    QString line(int folio, int ctrl) const
    {
        // The casts fix two decimals so that the figures compare as text: percent, discount, price
        // with VAT, price without it, and VAT, all per unit. One null among them would make the
        // whole text null.
        return readCommitted(path, QString("SELECT CAST(PORC_DESC_UNI AS NUMERIC(18,2))||' '||CAST(IMPORTE_DESC_UNI AS "
                                           "NUMERIC(18,2))||' '||CAST(TOTALMIVA AS NUMERIC(18,2))||' '||CAST(PRECIO AS "
                                           "NUMERIC(18,2))||' '||CAST(IVA AS NUMERIC(18,2)) FROM FAC_DET WHERE "
                                           "TIPO_DOC=2 AND FOLIO=%1 AND CTRL=%2")
                                       .arg(folio)
                                       .arg(ctrl))
            .toString();
    }

    QString path;
    std::unique_ptr<TCON_DB> conn;
};

}  // namespace

// Ten points more on every line: the preview, the lines, the header, the receivable, the
// charge that settles the difference and the notification.
TEST_F(ExtraDiscount, TenPointsMoreOnACreditTicket)
{
    const TVENTA_ ticket = TDescuentosExtraService::loadTicket(20, *conn, 1);
    // 3 x 104.40 + 2 x 92.80 = 313.20 + 185.60. The preview is taken from the loaded ticket before
    // anything is applied.
    EXPECT_NEAR(TDescuentosExtraService::previewTotal(ticket.LIST_V, 10), 498.80, 1e-9);
    apply(20, 10);
    EXPECT_EQ(line(20, 1), "10.00 11.60 104.40 90.00 14.40");
    // The points add up and are taken off the price before discount: 10 + 10 = 20 % of 104.40 +
    // 11.60 = 116, which is 23.20, and not another 10 % off 104.40.
    EXPECT_EQ(line(20, 2), "20.00 23.20 92.80 80.00 12.80");
    EXPECT_EQ(readCommitted(path, "SELECT CAST(SUBTOTAL AS NUMERIC(18,2))||' '||CAST(IVA AS NUMERIC(18,2))||' '||"
                                  "CAST(TOTAL AS NUMERIC(18,2)) FROM VENTA WHERE TIPO_DOC=2 AND FOLIO=20")
                  .toString(),
              "430.00 68.80 498.80");
    EXPECT_DOUBLE_EQ(readCommitted(path, "SELECT IMPORTE FROM CARTERA WHERE TIPO_DOC=2 AND FOLIO=20").toDouble(),
                     498.80);
    // The new total less the old one: 498.80 - 556.80 = -58.00.
    EXPECT_EQ(readCommitted(path, "SELECT LIST(TIPO_PAGO||' '||CAST(IMPORTE AS NUMERIC(18,2))) FROM PAGOS WHERE "
                                  "FOLIO=20 AND TIPO_MOV=1 AND IMPORTE<0")
                  .toString(),
              "-1 -58.00");
    EXPECT_EQ(readCommitted(path, "SELECT TRIM(MODULO)||'|'||ID_USER||'|'||TRIM(ACTION)||'|'||TRIM(REASON)||'|'||VALE"
                                  "||'|'||TRIM(SERIE)||'|'||ENVIAR||'|'||ENVIADO FROM NOTIFICATION")
                  .toString(),
              "TDescuentosExtraService|7|DESCUENTOS_EXTRAS|PORCENTAJE EXTRA:10|20|0|0|0");
}

// A negative extra never takes a line below no discount; one above 100 % is refused whole.
TEST_F(ExtraDiscount, LimitsOfTheNewPercent)
{
    shop::ticket(path, 21, 1, {{"AGUA", 1, 95, 95, 0, 0, 5, 5}});
    // 5 - 10 would be -5 %, so the percent stops at 0 and the price returns to 95 + 5 = 100.
    apply(21, -10);
    EXPECT_EQ(line(21, 1), "0.00 0.00 100.00 100.00 0.00");

    shop::ticket(path, 22, 1, {{"AGUA", 1, 10, 10, 0, 0, 90, 90}, {"AGUA", 1, 5, 5, 0, 0, 95, 95}});
    EXPECT_EQ(errorOf([&] { apply(22, 10); }), "EL DESCUENTO DE LA PARTIDA 2 REBASA EL 100%");
    EXPECT_EQ(line(22, 1), "90.00 90.00 10.00 10.00 0.00");
    EXPECT_DOUBLE_EQ(readCommitted(path, "SELECT TOTAL FROM VENTA WHERE TIPO_DOC=2 AND FOLIO=22").toDouble(), 15);
    EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM NOTIFICATION WHERE VALE=22").toInt(), 0);

    // The price before discount is the price plus the discount, not the discount over a rounded percent.
    TVENTADETAILBEAN third;
    third.vPRECIOMIVA = 20;
    third.VIMPORTE_DESC = 10;
    third.VPORC_DESC = 33.33;
    // Dividing 10 by 33.33 % would give 30.003.
    EXPECT_DOUBLE_EQ(TDescuentosExtraService::undiscountedPrice(third), 30);

    shop::ticket(path, 23, 0, kTicket20);
    EXPECT_EQ(errorOf([&] { TDescuentosExtraService::loadTicket(23, *conn, 1); }), "E: Venta de contado ");
}
