#include "ReturnedTicketsInvoice.h"
#include "core/base/TUTILS_DB.h"
#include "support/CfdiChecker.h"

// The tickets given back in part go to the day's grouped invoice with the discount their sales
// store for what was kept: the invoice carries the tickets' discount and total, its concepts the
// money the tickets kept, and the SAT takes its CFDI.
TEST_F(ReturnedTicketsInvoice, TheDaysGroupedInvoiceCarriesTheDiscountTheTicketsKept)
{
    int folio = 100;
    double kept = 0;
    for (const ReturnedTicket& t : kReturnedTickets) {
        sell(++folio, t.goods, [](const Sold& s) { return s.quantity; });
        giveBack(folio, t.goods);
        kept += t.kept;
    }
    // The download's rate mended: 30.4 %.
    execCommitted(path, "UPDATE MATERIA SET PORC_IEPS=30.4 WHERE MATERIAL='TAB304'");
    TUTILS_DB::GET_FOLIO_FAC(1, 76 - TUTILS_DB::GET_FOLIO_FAC(1, 0, *conn), *conn);
    TCON_DB::COMMIT(conn.get(), false);
    ASSERT_EQ(invoice(101, folio), 77);

    const QString header = "SELECT %1 FROM VENTA WHERE TIPO_DOC=1 AND SERIE='A' AND FOLIO=77";
    EXPECT_NEAR(committedNumber(header.arg("DESCUENTO")), kept, 1e-9);
    EXPECT_NEAR(committedNumber(header.arg("DESCUENTO")), tickets("DESCUENTO", 101, folio), 1e-9);
    const double total = tickets("TOTAL", 101, folio);
    EXPECT_NEAR(committedNumber(header.arg("TOTAL")), total, 1e-9);

    const QByteArray xml = cfdi(77);
    EXPECT_TRUE(cfdichecker::passes(xml));
    // The concepts carry the tickets' money after their discounts: no discount is shown again.
    EXPECT_EQ(attributes(xml, "Comprobante", "Descuento"), QStringList());
    EXPECT_EQ(attributes(xml, "Concepto", "Descuento"), QStringList());
    double importes = 0;
    for (const QString& importe : attributes(xml, "Concepto", "Importe"))
        importes += importe.toDouble();
    EXPECT_EQ(attributes(xml, "Comprobante", "SubTotal"), QStringList{QString::number(importes, 'f', 2)});
    EXPECT_EQ(attributes(xml, "Comprobante", "Total"), QStringList{QString::number(total, 'f', 2)});
}
