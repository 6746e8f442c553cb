#include "ReturnedTickets.h"
#include "TicketFixture.h"
#include "cfdi/rules/TCFDI_4_0.h"
#include "core/base/TUTILS_DB.h"
#include "einvoice_admin/rules/TicketInvoiceSave.h"
#include "support/CfdiChecker.h"
#include <QDir>
#include <QRegularExpression>

namespace {

// The day's grouped invoice of the tickets given back in part, invoice series "A" for the general
// public.
class ReturnedTicketsInvoice : public ReturnedTickets {
protected:
    void SetUp() override
    {
        ReturnedTickets::SetUp();
        for (const char* sql : {
                 "INSERT INTO FOLIOS_FAC_SERIES (ID_SERIE,NOM_SERIE) VALUES (1,'A')",
                 "INSERT INTO MONEDA (ID_MONEDA,DESCRIPCION,ID_MON_SAT,DATO_SAT) VALUES (0,'PESOS','MXN','2')",
                 "INSERT INTO CLIENTES (CIA,CLAVE,NOMBRE,RFC,CP,ID_REG_FISCAL) "
                 "VALUES (1,1,'PUBLICO EN GENERAL','XAXX010101000','64000','616')",
                 "INSERT INTO MATERIA (CIA,MATERIAL,CB,NOMBRE,FACTOR_CONV,UNIDAD,IVA,PORC_IVA,IEPS,PORC_IEPS,GRADOS,"
                 "STATUS) VALUES (1,'PGEN','PRODGENSINCOD','PRODUCTO GENERAL',1,1,'1',16,'0',0,0,1)",
             })
            execSql(*conn, sql);
        TCON_DB::COMMIT(conn.get(), false);
    }

    int invoice(int from, int to)
    {
        TicketInvoiceOrder o = TicketFixture::order(1, "S01", from, to);
        o.almacen = "ALM1";
        o.global = o.agrupado = true;
        o.valoresGlobales = {"01", QString("%1").arg(SALE_TIME.date().month(), 2, 10, QChar('0')),
                             QString::number(SALE_TIME.date().year())};
        TCON_DB formConn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        TicketInvoiceSave saving(formConn, TicketDayLimit(0, QDateTime::currentDateTime()), [](const QString&) {});
        TCON_DB saveConn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        return saving.save(o, saveConn);
    }
    QByteArray cfdi(int folio)
    {
        const QString shared = QDir(TestDb::runDir()).filePath("compartidos") + "/";
        QDir().mkpath(shared);
        TCON_DB c(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        TCFDI_4_0 builder(c);
        return builder
            .GENERAR_CFD({{"PATH_COMPARTIDOS", shared}}, TTypeCFDI::m_CFDI_4_0,
                         {{"CIA", "1"}, {"TIPO_DOC", "1"}, {"SERIE", "A"}, {"FOLIO", QString::number(folio)},
                          {"VAL_LAST_NOT", "0"}, {"CLAVE", "1"}, {"ID_CLAVE", "01"}},
                         {{"FOL_CFDI_ASSIG", QString::number(folio)}}, nullptr)
            .XML();
    }
    // The sum of a column of the tickets.
    double tickets(const QString& column, int from, int to) const
    {
        return committedNumber("SELECT SUM(" + column + ") FROM VENTA WHERE TIPO_DOC=2 AND FOLIO BETWEEN :A AND :B",
                               {{"A", from}, {"B", to}});
    }
};

QStringList attributes(const QByteArray& xml, const QString& element, const QString& attribute)
{
    QStringList found;
    const QRegularExpression re("<(?:cfdi:)?" + element + " [^>]*\\b" + attribute + "=\"([^\"]*)\"");
    for (auto m = re.globalMatch(QString::fromUtf8(xml)); m.hasNext();)
        found << m.next().captured(1);
    return found;
}

}  // namespace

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
