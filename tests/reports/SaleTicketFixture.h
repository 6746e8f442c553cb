/*
 * Prepares a database with one complete ticket, plus the settings and the record that print forms
 * read, and offers helpers to add more rows. SetUp() registers three ticket forms, opens the
 * database, writes the ticket through sale(), line() and payment(), and last points datos at conn
 * and settings. The helpers write to company 1 and series "0", so rows belong together when they
 * are given the same kind and folio. textsOf() and besideOf() turn a rendered document back into
 * text for the checks.
 */
#pragma once
#include "core/base/TCON_DB.h"
#include "core/records/TDATA_GEN.h"
#include "platform/report/ReportDocument.h"
#include "platform/report/ReportEngine.h"
#include "reports/print/TFQRNR_GRAL.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// A company database holding ticket 15 of exit folio 880: 2 at 10.00 after a 1.50 discount
// with a detail text of 28 characters, a 20.00 cash payment of the sale's own date, 50.00
// received and 30.00 change; and the settings with the company values and no switches.
class SaleTicketFixture : public ::testing::Test {
protected:
    static inline const QDateTime SALE_TIME{QDate(2026, 5, 4), QTime(12, 30, 0)};
    static inline const QString DETAIL = "SABOR COLA SIN AZUCAR 600 ML";  // 28 characters

    void SetUp() override
    {
        ReportClasses::registerClass("TFQR_TICKET_SUPER", [] { return std::make_unique<TFQR_TICKET_SUPER>(); });
        ReportClasses::registerClass("TFQR_TICKET_SUPER5", [] { return std::make_unique<TFQR_TICKET_SUPER5>(); });
        ReportClasses::registerClass("TFQR_TICKET_SUPER6", [] { return std::make_unique<TFQR_TICKET_SUPER6>(); });
        conn = std::make_unique<TCON_DB>(TestDb::freshCopy("ticket"), TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        // UPDATE OR INSERT works whether or not the fresh copy already holds the row. This payment
        // type is the one payment() uses.
        execSql(*conn, "UPDATE OR INSERT INTO TIPO_PAGOS (ID_TIPO_PAGO, DESC_TIPO_PAGO) VALUES (1, 'EFECTIVO') "
                       "MATCHING (ID_TIPO_PAGO)");
        execSql(*conn, "UPDATE OR INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE) VALUES (1, 2, 'COMERCIALIZADORA DEL "
                       "NORTE SA DE CV') MATCHING (CIA, CLAVE)");
        // A plain update: it relies on the fresh copy already holding ALM1, and would change
        // nothing, without an error, if it did not.
        execSql(*conn, "UPDATE ALMACEN SET DIRECCION='AV. JUAREZ', NO_EXTERIOR='100', CP='64000' "
                       "WHERE CIA=1 AND CLAVE='ALM1'");
        // Its key 880 is the FOLIO_SAL that sale() writes, which ties the ticket to this pre-sale.
        // VENDEDOR1 differs from the ticket's CAJERO1, so a test can tell who attended from who
        // charged.
        execSql(*conn,
                "INSERT INTO PREVENTA (ID_PREVENTA, TIPO_MOV, FECHA_MOV, ID_CLIENTE, USUARIO, STATUS) "
                "VALUES (880, 1, :D, 2, 'VENDEDOR1', 1)",
                {{"D", SALE_TIME}});
        sale(2, 15);
        line(2, 15, 1, "REFRESCO", 2, 10.00, 1.50, DETAIL);
        payment(2, 15, 20.00);

        ASSERT_TRUE(QDir(dir.path()).mkpath("app/CFDI"));
        settings = {{"NOM_SYS", "ABARROTES DEMO"},
                    {"NOMBRE", "EMPRESA DEMOSTRACION SA DE CV"},
                    {"RFC_CIA", "EKU9003173C9"},
                    {"DOM_FISCAL", "AV. JUAREZ 100 CENTRO MONTERREY"},
                    {"REGIMEN_FISCAL", "601 GENERAL DE LEY"},
                    {"MAIL_CIA", "ventas@demo.example"},
                    {"TEL_CIA", "8180000000"},
                    {"MSG_TICKET_PAGEFOOT", "GRACIAS POR SU COMPRA"},
                    {"PATH_APP", dir.path() + "/app/"},
                    {"DIR_CFDI", "CFDI"}};
        // These fields are the key of the ticket written above. A test that prints another
        // document changes them before it fills the form.
        datos.VCIA = 1;
        datos.SERIE = "0";
        datos.FOL = 15;
        datos.TIPO_DOC = 2;
        datos.ALM = "ALM1";
        datos.CONN = conn.get();
        datos.USUARIO = "ADMIN";
        datos.PARAMS_S = &settings;
    }

    // RECIBO is fixed at 50, so a caller that passes another total should pass the matching change
    // too: a total of 35.00 goes with 15.00. The credit value is stored in FORMA_PAGO.
    void sale(int kind, int folio, double total = 20.00, int status = 0, int credit = 0, double cambio = 30.00)
    {
        execSql(*conn,
                "INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, TOTAL, FECHA, CLIENTE, STATUS, FOLIO_SAL, FAC_ALM, "
                "USUARIO, PUNTO_VENTA, FORMA_PAGO, RECIBO, CAMBIO, TIPO_FAC, ORIGEN) VALUES (1, :K, '0', :F, :T, :D, "
                "2, :ST, 880, 'ALM1', 'CAJERO1', 'CAJA 1', :CR, 50, :CA, 0, 'N')",
                {{"K", kind},
                 {"F", folio},
                 {"T", total},
                 {"D", SALE_TIME},
                 {"ST", status},
                 {"CR", credit},
                 {"CA", cambio}});
    }

    // A line with its unit price after discount (taxes included), discount per unit and
    // taxes per unit: price without taxes 8.00 of which IEPS 0.50, and VAT 1.50.
    void line(int kind, int folio, int ctrl, const QString& name, double qty, double price, double discount,
              const QString& detail = {})
    {
        // The price and discount given go to TOTALMIVA and IMPORTE_DESC_UNI; PRECIO, the taxes and
        // the product key stay the same whatever is passed.
        execSql(*conn,
                "INSERT INTO FAC_DET (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, PRODUCTO, NOMBRE, CANTIDAD, PRECIO, IVA, "
                "IEPS, PORC_IVA, PORC_IEPS, TOTALMIVA, IMPORTE_DESC_UNI, DESC_UNIDAD, FACTOR_CONV) VALUES "
                "(1, :K, '0', :F, :C, 'PRO001', :N, :Q, 8, 1.5, 0.5, 16, 8, :P, :DS, 'PIEZA', 1)",
                {{"K", kind}, {"F", folio}, {"C", ctrl}, {"N", name}, {"Q", qty}, {"P", price}, {"DS", discount}});
        // Without a detail text no row is stored, so the ticket has a line with no detail at all
        // rather than an empty one.
        if (!detail.isEmpty())
            execSql(*conn,
                    "INSERT INTO FAC_DET_DESC (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, DESC_DET) "
                    "VALUES (1, :K, '0', :F, :C, :D)",
                    {{"K", kind}, {"F", folio}, {"C", ctrl}, {"D", detail}});
    }

    void payment(int kind, int folio, double amount, const QDateTime& when = SALE_TIME)
    {
        execSql(*conn,
                "INSERT INTO PAGOS (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, TIPO_PAGO, ID_BANCO, FECHA, IMPORTE, "
                "TIPO_MOV) VALUES (1, :K, '0', :F, 'ALM1', 1, 1, :D, :I, 2)",
                {{"K", kind}, {"F", folio}, {"D", when}, {"I", amount}});
    }

    // conn and settings are declared before datos, which holds raw pointers to both, so they are
    // destroyed after it.
    QTemporaryDir dir;
    std::unique_ptr<TCON_DB> conn;
    TMapString settings;
    TDATA_GEN datos;
};

// The printed lines of a rendering, in order.
inline QStringList textsOf(const rpt::Document& document)
{
    // The order is that of the pages and of the elements in each, not a sort by position.
    QStringList texts;
    for (const rpt::Page& page : document.pages)
        for (const rpt::Element& e : page.elements)
            if (e.kind == rpt::Element::Kind::Text)
                texts << e.text;
    return texts;
}

// The text printed on the same line as a title and right of it; empty when none.
inline QString besideOf(const rpt::Document& document, const QString& title)
{
    // The title must match whole, and tops less than 1 apart count as the same line: 0.5 lower
    // matches, 1.0 does not. The first match in element order is returned, not the nearest. A
    // title with nothing to its right does not end the search, which goes on to the next equal
    // title.
    for (const rpt::Page& page : document.pages)
        for (const rpt::Element& t : page.elements)
            if (t.kind == rpt::Element::Kind::Text && t.text == title)
                for (const rpt::Element& e : page.elements)
                    if (e.kind == rpt::Element::Kind::Text && &e != &t && std::abs(e.rect.y() - t.rect.y()) < 1
                        && e.rect.x() > t.rect.x())
                        return e.text;
    // Also the answer when the title was not printed at all, so an empty result alone does not
    // show that the title is there.
    return {};
}
