#include "SalesFixture.h"
#include "cfdi/rules/CfdiSaveCheck.h"
#include "core/base/FormatFloat.h"
#include "core/base/TUTILS_DB.h"
#include "finance/rules/CreditNoteRoom.h"
#include "finance/rules/ManualDocuments.h"
#include "platform/base/AppError.h"
#include "sales/data/TSERVICIO_DAO.h"
#include "sales/records/TVENTAGRAL.h"
#include "sales/rules/CreditNoteApplication.h"
#include "sales/rules/ServiceCreditNote.h"
#include "sales/rules/ServicePlaces.h"
#include "sales/rules/ServiceSale.h"
#include "sales/rules/TVENTAD.h"
#include "support/TestErrors.h"
#include "support/TestSql.h"
#include <algorithm>
#include <cmath>
#include <future>
#include <random>

namespace {

// A company with a counter customer and customer 2 (30 days of credit), series "A" and the
// credit-note series; tickets from 1001, invoices of "A" from 101, credit notes from 51.
class ServiceSaleTest : public SalesFixture {
protected:
    void SetUp() override
    {
        SalesFixture::SetUp();
        for (const char* sql : {
                 "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE, RFC, LIM_CRED) VALUES (1, 1, 'PUBLICO', 'XAXX010101000', "
                 "0)",
                 "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE, RFC, LIM_CRED) VALUES (1, 2, 'TALLER', 'TAL150101AB3', 30)",
                 "INSERT INTO UNIDAD (CVE_UNIDAD, DESCRIPCION) VALUES (7, 'SERVICIO')",
             })
            execCommitted(path, sql);
        TUTILS_DB::GET_FOLIO("T", 1000 - TUTILS_DB::GET_FOLIO("T", 0, *conn), *conn);
        TUTILS_DB::GET_FOLIO_FAC(1, 100 - TUTILS_DB::GET_FOLIO_FAC(1, 0, *conn), *conn);
        TUTILS_DB::GET_FOLIO("Z", 50 - TUTILS_DB::GET_FOLIO("Z", 0, *conn), *conn);
        TCON_DB::COMMIT(conn.get(), false);
    }

    // A service order with the lines given as (quantity, price without VAT).
    int order(const QList<std::pair<double, double>>& lines, const QString& iva = "16")
    {
        const int folio = ServiceSale::newOrder(*conn);
        for (const auto& [cantidad, precio] : lines) {
            ServiceSale::Line line;
            line.ctrl = ServiceSale::addLine(folio, std::nullopt, *conn);
            line.description = "SERVICIO " + QString::number(line.ctrl);
            line.unit = 7;
            line.cantidad = cantidad;
            line.precio = precio;
            ServiceSale::postLine(folio, line, iva, *conn);
        }
        TCON_DB::COMMIT(conn.get(), false);
        return folio;
    }

    ServiceSale::Request request(int orderFolio, int printIndex, int saleKind, const QString& iva = "16")
    {
        ServiceSale::Request r;
        r.document = ServiceSale::documentOf("TFVentaServicios", printIndex);
        r.serie = printIndex == 0 ? "A" : "0";
        r.order = orderFolio;
        r.customer = saleKind == 1 ? 2 : 1;
        r.creditDays = saleKind == 1 ? 30 : 0;
        r.saleKind = saleKind;
        r.reference = "REF 7";
        r.pointOfSale = "CAJA1";
        r.warehouse = "ALM1";
        r.login = "CAJERO";
        r.ivaSetting = iva;
        return r;
    }

    ServiceSale::Stored save(const ServiceSale::Request& r)
    {
        return ServiceSale::save(r, {path, {TestDb::USER_LINE, TestDb::PASSWORD_LINE}});
    }

    QVariant committed(const QString& sql) { return readCommitted(path, sql); }

    // Invoice A-folio's CFDI, stamped and in force.
    void stamp(int folio, const QString& uuid)
    {
        execCommitted(path,
                      "INSERT INTO FAC_ELEC_DATOS (ID_TRAN, TIPO_CFDI, SERIE_CFDI, FOLIO_CFDI, STATUS, "
                      "SERIE_FOLIO_REMISION, FOLIO_REMISION, UUID, TOTAL) VALUES (:F, 1, 'A', :F, 0, 'A', :F, :U, 0)",
                      {{"F", folio}, {"U", uuid}});
    }
    // A credit note on services to customer 2 of the order, naming what the payment record names.
    ServiceSale::Request note(int orderFolio, const TPAGOS& payment)
    {
        ServiceSale::Request r = request(orderFolio, 1, 1);
        r.className = "TFNOTASCRED_SERV";
        r.document = ServiceSale::documentOf("TFNOTASCRED_SERV", 1);
        r.serie = "NC";
        r.payment = payment;
        return r;
    }
    // The payment record of a note's pick in "DOC. REL.": the document it credits.
    static TPAGOS picked(int folio, const QString& serie = "A", int tipoDoc = 1)
    {
        TPAGOS p;
        p.VCIA = 1;
        p.VTD_OR = tipoDoc;
        p.VSERIE_OR = serie;
        p.VFOLIO_OR = folio;
        return p;
    }
    // What invoice A-folio owes, at cents.
    QString owed(int folio = 101)
    {
        // At cents, as every reader of what is owed says it (never "-0.00").
        const double owes =
            committed(
                QString("SELECT IMPORTE-PAGADO FROM CARTERA WHERE TIPO_DOC=1 AND SERIE='A' AND FOLIO=%1").arg(folio))
                .toDouble();
        return QString::number(std::round(owes * 100) / 100 + 0.0, 'f', 2);
    }
};

TEST_F(ServiceSaleTest, ALineTakesItsVatFromTheSettingAsPercentOrFraction)
{
    for (const char* iva : {"16", "0.16"}) {
        SCOPED_TRACE(iva);
        const ServiceSale::LineAmounts a = ServiceSale::amounts(100, 3, iva);
        EXPECT_DOUBLE_EQ(a.totalMiva, 116);
        EXPECT_DOUBLE_EQ(a.iva, 16);
        EXPECT_DOUBLE_EQ(a.total, 348);
        EXPECT_DOUBLE_EQ(a.totalSinIva, 300);
    }
    EXPECT_DOUBLE_EQ(ServiceSale::amounts(100, 1, "8").totalMiva, 108);
}

TEST_F(ServiceSaleTest, ACashTicketStoresServiceLinesChargePaymentAndAPaidReceivableWithoutStock)
{
    const int os = order({{1, 100}, {2, 50}});
    const ServiceSale::Stored s = save(request(os, 1, 0));
    EXPECT_EQ(s.folio, 1001);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM FAC_DET_SERVICIOS WHERE TIPO_DOC=2 AND FOLIO=1001").toInt(), 2);
    const QString line2 = " FROM FAC_DET_SERVICIOS WHERE FOLIO=1001 AND CTRL=2";
    EXPECT_DOUBLE_EQ(committed("SELECT TOTALMIVA" + line2).toDouble(), 58);
    EXPECT_DOUBLE_EQ(committed("SELECT IVA" + line2).toDouble(), 8);
    EXPECT_DOUBLE_EQ(committed("SELECT PORC_IVA" + line2).toDouble(), 16);
    EXPECT_DOUBLE_EQ(committed("SELECT PRECIO" + line2).toDouble(), 50);
    const QString ticket = " FROM VENTA WHERE TIPO_DOC=2 AND FOLIO=1001";
    EXPECT_DOUBLE_EQ(committed("SELECT SUBTOTAL" + ticket).toDouble(), 200);
    EXPECT_DOUBLE_EQ(committed("SELECT IVA" + ticket).toDouble(), 32);
    EXPECT_DOUBLE_EQ(committed("SELECT TOTAL" + ticket).toDouble(), 232);
    EXPECT_EQ(committed("SELECT SERIE || ' ' || TIPO_FAC || ' ' || FOLIO_SAL || ' ' || COALESCE(FACTURA, -1) || ' ' || "
                        "COALESCE(FACTURA_SERIE, 'NULA') || ' ' || FORMA_PAGO"
                        + ticket)
                  .toString(),
              QString("0 1 %1 -1 NULA 0").arg(os));
    EXPECT_EQ(committed("SELECT LIST(TIPO_PAGO || ':' || TIPO_MOV || ':' || CAST(IMPORTE AS NUMERIC(18,2)) || ':' || "
                        "REFERENCIA, ' ') FROM (SELECT * FROM PAGOS WHERE FOLIO=1001 AND TIPO_DOC=2 ORDER BY TIPO_MOV)")
                  .toString(),
              "-3:1:232.00:CREDITO 0:2:232.00:REF 7");
    EXPECT_EQ(committed("SELECT IMPORTE - PAGADO FROM CARTERA WHERE TIPO_DOC=2 AND FOLIO=1001").toDouble(), 0);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM MOVALM").toInt(), 0);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM PREVENTA").toInt(), 0);
}

TEST_F(ServiceSaleTest, ACreditInvoiceOwesItsTotalFromTodayPlusTheCreditDays)
{
    const ServiceSale::Stored s = save(request(order({{1, 100}}), 0, 1));
    EXPECT_EQ(s.folio, 101);
    EXPECT_EQ(committed("SELECT TIPO_PAGO || ' ' || CAST(IMPORTE AS NUMERIC(18,2)) FROM PAGOS WHERE TIPO_DOC=1 "
                        "AND FOLIO=101")
                  .toString(),
              "-1 116.00");
    EXPECT_EQ(committed("SELECT CAST(PAGADO AS INTEGER) || ' ' || TIPO_PAGO || ' ' || TIPO_FAC || ' ' || "
                        "IIF(CAST(FECHA_VCTO AS DATE) = CURRENT_DATE + 30, 'VENCE', 'MAL') FROM CARTERA WHERE "
                        "TIPO_DOC=1 AND SERIE='A' AND FOLIO=101")
                  .toString(),
              "0 1 1 VENCE");
    EXPECT_EQ(committed("SELECT COALESCE(FACTURA, 0) FROM VENTA WHERE TIPO_DOC=1 AND FOLIO=101").toInt(), 0);
}

TEST_F(ServiceSaleTest, TheVatSettingPricesTheDocumentAndIsStoredWithItsLines)
{
    const int os = order({{1, 100}}, "8");
    save(request(os, 1, 0, "8"));
    EXPECT_DOUBLE_EQ(committed("SELECT TOTAL FROM VENTA WHERE FOLIO=1001").toDouble(), 108);
    EXPECT_DOUBLE_EQ(committed("SELECT PORC_IVA FROM FAC_DET_SERVICIOS WHERE FOLIO=1001").toDouble(), 8);
}

TEST_F(ServiceSaleTest, AnOrderMayHoldAsManyLinesAsNumProdAndNoMore)
{
    const int os = order({{1, 10}, {1, 10}, {1, 10}});
    EXPECT_EQ(ServiceSale::tooManyLines(os, 3, *conn), "");
    ServiceSale::addLine(os, std::nullopt, *conn);
    EXPECT_EQ(ServiceSale::tooManyLines(os, 3, *conn), "Son mas de 3 PRODUCTOS");
}

TEST_F(ServiceSaleTest, AFailingSaveStoresNothingAndSaysSo)
{
    execCommitted(path, "CREATE EXCEPTION E_PRUEBA 'LINEA RECHAZADA'");
    execCommitted(path, "CREATE TRIGGER T_PRUEBA FOR FAC_DET_SERVICIOS BEFORE INSERT AS BEGIN "
                        "IF (NEW.CTRL = 2) THEN EXCEPTION E_PRUEBA; END");
    const int os = order({{1, 100}, {2, 50}});
    try {
        save(request(os, 1, 0));
        FAIL() << "guardó";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.message().startsWith("Error inesperado: No se guardaron los datos: "))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("LINEA RECHAZADA")) << e.message().toStdString();
    }
    for (const char* table : {"VENTA", "FAC_DET_SERVICIOS", "PAGOS", "CARTERA"})
        EXPECT_EQ(committed(QString("SELECT COUNT(*) FROM %1").arg(table)).toInt(), 0) << table;
    EXPECT_EQ(ServiceSale::lineCount(os, *conn), 2);  // the order's lines stay
}

// A credit note on services names the invoice it credits, an active invoice of its customer with
// its CFDI stamped and in force: without one, or naming another document, it is refused before its
// folio with nothing stored. Naming A-101 (1,160.00 owed), it carries the invoice's folio and
// series, its CFDI relates the invoice's UUID as TipoRelacion 01, and it credits the invoice: a
// payment row of type 3 made by the note and A-101 paid as much. It writes no charge, payment or
// receivable of its own; the invoice's own rows keep no link to it. Cancelled, it gives its credit
// back.
TEST_F(ServiceSaleTest, ACreditNoteOnServicesRelatesAndCreditsTheStampedInvoiceItNames)
{
    const ServiceSale::Stored invoice = save(request(order({{1, 1000}}), 0, 1));
    ASSERT_EQ(invoice.folio, 101);
    stamp(101, "6F2E8C1A-3B4D-4E5F-9A0B-1C2D3E4F5A6B");
    const ServiceSale::Stored unstamped = save(request(order({{1, 10}}), 0, 1));
    const ServiceSale::Stored ticket = save(request(order({{1, 10}}), 1, 0));
    // Stamped, then one with its CFDI cancelled and one cancelled as a sale.
    const ServiceSale::Stored cfdiCancelled = save(request(order({{1, 10}}), 0, 1));
    stamp(cfdiCancelled.folio, "UUID-CFDI-CANCELADO");
    execCommitted(path, "UPDATE FAC_ELEC_DATOS SET STATUS=5 WHERE UUID='UUID-CFDI-CANCELADO'");
    const ServiceSale::Stored saleCancelled = save(request(order({{1, 10}}), 0, 1));
    stamp(saleCancelled.folio, "UUID-VENTA-CANCELADA");
    TVENTAD::cancelar_documento(1, saleCancelled.folio, "A", 1, "ALM1", *conn);
    TCON_DB::COMMIT(conn.get(), false);
    const auto named = [](int tipoDoc, const QString& serie, int folio) { return picked(folio, serie, tipoDoc); };
    const struct {
        const char* what;
        TPAGOS payment;
        int customer;
        QString refusal;
    } refused[] = {
        {"none", TPAGOS(), 2, ServiceCreditNote::kNone.arg("A-101 POR ACREDITAR 1,160.00")},
        {"another customer's", named(1, "A", 101), 1,
         CreditNoteRoom::kOtherCustomer.arg("1 (PUBLICO)", "LA FACTURA A-101", "2 (TALLER)")},
        {"unstamped", named(1, "A", unstamped.folio), 2,
         ServiceCreditNote::kNotCreditable.arg("A-" + QString::number(unstamped.folio))},
        {"a ticket", named(2, "0", ticket.folio), 2,
         ServiceCreditNote::kNotCreditable.arg("0-" + QString::number(ticket.folio))},
        {"its CFDI cancelled", named(1, "A", cfdiCancelled.folio), 2,
         ServiceCreditNote::kNotCreditable.arg("A-" + QString::number(cfdiCancelled.folio))},
        {"cancelled", named(1, "A", saleCancelled.folio), 2,
         ServiceCreditNote::kNotCreditable.arg("A-" + QString::number(saleCancelled.folio))},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        ServiceSale::Request r = note(order({{1, 100}}), c.payment);
        r.customer = c.customer;
        EXPECT_EQ(errorOf([&] { save(r); }), c.refusal);
        EXPECT_EQ(committed("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=3").toInt(), 0);
        EXPECT_EQ(TUTILS_DB::GET_FOLIO("Z", 0, *conn), 50) << "no folio taken";
        TCON_DB::COMMIT(conn.get(), false);
    }
    EXPECT_EQ(owed(), "1160.00");

    const ServiceSale::Stored s = save(note(order({{1, 500}}), named(1, "A", 101)));
    EXPECT_EQ(s.folio, 51);
    EXPECT_DOUBLE_EQ(s.total, 580);
    EXPECT_EQ(owed(), "580.00");
    EXPECT_EQ(committed("SELECT FACTURA || ' ' || FACTURA_SERIE || ' ' || TIPO_RELACION FROM VENTA WHERE TIPO_DOC=3 "
                        "AND FOLIO=51")
                  .toString(),
              "101 A 01");
    EXPECT_EQ(committed("SELECT CIA || ' ' || TIPO_DOC || ' ' || SERIE || ' ' || FOLIO || ' ' || UUID_REL || ' ' || "
                        "COALESCE(FOL_SAL, '-') FROM FAC_ELEC_CFDI_REL")
                  .toString(),
              "1 3 NC 51 6F2E8C1A-3B4D-4E5F-9A0B-1C2D3E4F5A6B -1");
    EXPECT_EQ(committed("SELECT LIST(TIPO_PAGO || ':' || TIPO_MOV || ':' || CAST(IMPORTE AS NUMERIC(18,2)) || ':' || "
                        "COALESCE(TD_REL, '-') || ':' || COALESCE(FOLIO_PAGO, '-') || ':' || "
                        "COALESCE(SERIE_FOLIO_PAGOS, '-'), ' ') FROM (SELECT * FROM PAGOS WHERE TIPO_DOC=1 AND "
                        "FOLIO=101 ORDER BY ID_PAGO)")
                  .toString(),
              "-1:1:1160.00:-:-:- 3:2:580.00:3:51:NC");
    EXPECT_EQ(committed("SELECT COUNT(*) FROM PAGOS WHERE TIPO_DOC=3").toInt(), 0);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM CARTERA WHERE TIPO_DOC=3").toInt(), 0);

    TVENTAD::cancelar_documento(3, 51, "NC", 1, "ALM1", *conn);
    TCON_DB::COMMIT(conn.get(), false);
    EXPECT_EQ(owed(), "1160.00");
}

// Invoice A-101 of customer 2 takes no note of the counter customer: the service note and the office
// note refuse it before anything is written, naming the invoice and both customers; customer 2's
// notes are taken.
TEST_F(ServiceSaleTest, AnInvoiceTakesNotesOfItsOwnCustomerOnlyOnTheServiceAndOfficeNotes)
{
    const ServiceSale::Stored invoice = save(request(order({{1, 1000}}), 0, 1));
    stamp(invoice.folio, "UUID-A-101");
    const ManualDocuments office(
        [this] { return std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE); }, 1);
    const ManualDocuments::Document ofOffice{1, 1, "A", invoice.folio, "ALM1"};
    const auto service = [&](int customer) {
        ServiceSale::Request r = note(order({{1, 100}}), picked(invoice.folio));
        r.customer = customer;
        return errorOf([&] { save(r); });
    };
    const QString refusal = CreditNoteRoom::kOtherCustomer.arg("1 (PUBLICO)", "LA FACTURA A-101", "2 (TALLER)");
    const int counter = TUTILS_DB::GET_FOLIO("Z", 0, *conn);
    TCON_DB::COMMIT(conn.get(), false);
    EXPECT_EQ(service(1), refusal);
    EXPECT_EQ(errorOf([&] { office.checkCreditNote(ofOffice, 116, 1); }), refusal);
    EXPECT_EQ(errorOf([&] { office.applyCreditNote(ofOffice, 116, 1, "CAJA1"); }), refusal);
    EXPECT_EQ(TUTILS_DB::GET_FOLIO("Z", 0, *conn), counter) << "no folio taken";
    TCON_DB::COMMIT(conn.get(), false);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM PAGOS WHERE TIPO_PAGO=3").toInt(), 0);
    EXPECT_EQ(owed(), "1160.00");

    EXPECT_EQ(service(2), "(no error)");
    office.applyCreditNote(ofOffice, 116, 2, "CAJA1");
    EXPECT_EQ(owed(), "928.00");
}

// Invoice A-101 whose CFDI's cancellation is only requested (status 1) is still in force at the SAT,
// and every note screen takes it alike: the service note lists it in "DOC. REL." and credits it,
// the goods note's save credits it (creditnote::credit) and the office note too.
TEST_F(ServiceSaleTest, AnInvoiceWhoseCancellationIsOnlyRequestedTakesANoteOnEveryNoteScreen)
{
    const ServiceSale::Stored invoice = save(request(order({{1, 1000}}), 0, 1));
    stamp(invoice.folio, "UUID-POR-CANCELAR");
    execCommitted(path, "UPDATE FAC_ELEC_DATOS SET STATUS=1 WHERE UUID='UUID-POR-CANCELAR'");

    QStringList listed;
    for (const ServiceCreditNote::Invoice& i : ServiceCreditNote::creditable(1, 2, *conn))
        listed << i.listed();
    TCON_DB::COMMIT(conn.get(), false);
    EXPECT_EQ(listed, QStringList{"A-101 POR ACREDITAR 1,160.00"});
    EXPECT_EQ(errorOf([&] { save(note(order({{1, 100}}), picked(invoice.folio))); }), "(no error)");
    EXPECT_EQ(owed(), "1044.00");

    TVENTAGRAL goods;
    goods.vcia = 1;
    goods.vtipo_doc = 3;
    goods.VSERIE = "NC";
    goods.vfolio = 90;
    goods.VCLIENTE = 2;
    goods.vtotal = 116;
    goods.VALM_MOV = "ALM1";
    goods.VFEHAMOV = QDateTime::currentDateTime();
    EXPECT_EQ(errorOf([&] { creditnote::credit(goods, {1, invoice.folio, "A", "UUID-POR-CANCELAR"}, *conn); }),
              "(no error)");
    TCON_DB::COMMIT(conn.get(), false);
    EXPECT_EQ(owed(), "928.00");

    const ManualDocuments office(
        [this] { return std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE); }, 1);
    EXPECT_EQ(errorOf([&] { office.applyCreditNote({1, 1, "A", invoice.folio, "ALM1"}, 116, 2, "CAJA1"); }),
              "(no error)");
    EXPECT_EQ(owed(), "812.00");
}

// Invoices of random lines, each credited by three notes of random amounts that together never
// pass what it owes: after each note the invoice owes its total less what the notes add up to, at
// cents, each note crediting exactly its total. A fourth note past what is left is refused before
// its folio, saying what is left, with nothing stored; the note for exactly the rest credits it
// and the invoice owes 0.00. One of the four cancelled, it owes again what that note credited.
TEST_F(ServiceSaleTest, NotesOfRandomAmountsCreditTheirInvoiceNeverPastWhatItOwes)
{
    std::mt19937 rng(81403);
    const auto upTo = [&](double amount) {
        return std::uniform_int_distribution<int>(1, std::max(1, int(amount * 100)))(rng) / 100.0;
    };
    const auto round2 = [](double v) { return std::round(v * 100) / 100; };
    const auto money = [](double v) { return formatFloat("###,###,##0.00", v); };
    const auto credited = [this](const ServiceSale::Stored& note) {
        return QString::number(committed(QString("SELECT COALESCE(SUM(IMPORTE),0) FROM PAGOS WHERE TIPO_PAGO=3 AND "
                                                 "TIPO_MOV=2 AND TD_REL=3 AND FOLIO_PAGO=%1")
                                             .arg(note.folio))
                                   .toDouble(),
                               'f', 2);
    };
    for (int round = 0; round < 5; ++round) {
        QList<std::pair<double, double>> lines;
        for (int i = 0; i < 4; ++i)
            lines << std::pair{double(std::uniform_int_distribution<int>(1, 3)(rng)), upTo(5000)};
        const ServiceSale::Stored invoice = save(request(order(lines), 0, 1));
        stamp(invoice.folio, QString("UUID-%1").arg(invoice.folio));
        const TPAGOS named = picked(invoice.folio);
        double owes = invoice.total;
        QList<ServiceSale::Stored> notes;
        QStringList credits;
        for (int n = 0; n < 3; ++n) {
            // A net amount whose total with its VAT stays within what is owed.
            notes << save(note(order({{1, upTo((owes - 0.01) / 1.16 / (3 - n))}}), named));
            credits << credited(notes.last());
            EXPECT_EQ(credits.last(), QString::number(notes.last().total, 'f', 2));
            owes = round2(owes - notes.last().total);
            ASSERT_GE(owes, 0);
            EXPECT_EQ(owed(invoice.folio), QString::number(owes, 'f', 2));
        }
        const int notesBefore = committed("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=3").toInt();
        const int folioBefore = TUTILS_DB::GET_FOLIO("Z", 0, *conn);
        TCON_DB::COMMIT(conn.get(), false);
        const ServiceSale::Request past = note(order({{1, round2(owes / 1.16) + upTo(2000)}}), named);
        const QString refusal = errorOf([&] { save(past); });
        EXPECT_TRUE(refusal.startsWith("Error: LA NOTA DE CREDITO DE ")) << refusal.toStdString();
        EXPECT_TRUE(refusal.contains(" PASA LO QUE LA FACTURA A-" + QString::number(invoice.folio)
                                     + " ADMITE TODAVIA EN NOTAS: " + money(owes) + " (SU IMPORTE "
                                     + money(invoice.total) + " MENOS " + money(invoice.total - owes)))
            << refusal.toStdString();
        EXPECT_EQ(committed("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=3").toInt(), notesBefore);
        EXPECT_EQ(TUTILS_DB::GET_FOLIO("Z", 0, *conn), folioBefore) << "no folio taken";
        TCON_DB::COMMIT(conn.get(), false);
        EXPECT_EQ(owed(invoice.folio), QString::number(owes, 'f', 2));

        notes << save(note(order({{1, owes / 1.16}}), named));
        EXPECT_DOUBLE_EQ(notes.last().total, owes) << "the rest";
        credits << credited(notes.last());
        EXPECT_EQ(credits.last(), QString::number(owes, 'f', 2));
        EXPECT_EQ(owed(invoice.folio), "0.00");
        const int cancelled = std::uniform_int_distribution<int>(0, 3)(rng);
        TVENTAD::cancelar_documento(3, notes.at(cancelled).folio, "NC", 1, "ALM1", *conn);
        TCON_DB::COMMIT(conn.get(), false);
        EXPECT_EQ(owed(invoice.folio), credits.at(cancelled)) << "note " << cancelled + 1 << " cancelled";
    }
}

// A service invoice paid in cash (A-102, 580.00) is offered in "DOC. REL." with what notes may
// still credit it, and credited (a refund) in part and for the rest; fully credited it is no longer
// offered, and a note naming it is refused before its folio saying it takes 0.00. A credit invoice
// stays offered with what it takes. Without a pick the refusal says what the list holds,
// or that it holds none.
TEST_F(ServiceSaleTest, APaidServiceInvoiceIsCreditedInPartAndForTheRestThenNoLongerOffered)
{
    const ServiceSale::Stored onCredit = save(request(order({{1, 1000}}), 0, 1));
    stamp(onCredit.folio, "UUID-A-101");
    ServiceSale::Request cash = request(order({{1, 500}}), 0, 0);
    cash.customer = 2;
    const ServiceSale::Stored paid = save(cash);
    ASSERT_EQ(paid.folio, 102);
    stamp(paid.folio, "UUID-A-102");
    EXPECT_EQ(owed(102), "0.00");
    const auto offered = [this] {
        QStringList listed;
        for (const ServiceCreditNote::Invoice& invoice : ServiceCreditNote::creditable(1, 2, *conn))
            listed << invoice.listed();
        TCON_DB::COMMIT(conn.get(), false);
        return listed;
    };
    const auto pick = [](const QString& serie, int folio) { return picked(folio, serie); };
    EXPECT_EQ(offered(), (QStringList{"A-102 POR ACREDITAR 580.00", "A-101 POR ACREDITAR 1,160.00"}));
    EXPECT_EQ(errorOf([&] {
                  save(note(order({{1, 100}}), TPAGOS()));
              }),
              ServiceCreditNote::kNone.arg("A-102 POR ACREDITAR 580.00, A-101 POR ACREDITAR 1,160.00"));

    const ServiceSale::Stored part = save(note(order({{1, 200}}), pick("A", 102)));
    EXPECT_DOUBLE_EQ(part.total, 232);
    EXPECT_EQ(owed(102), "-232.00") << "in the customer's favour";
    EXPECT_EQ(offered(), (QStringList{"A-102 POR ACREDITAR 348.00", "A-101 POR ACREDITAR 1,160.00"}));
    const ServiceSale::Stored rest = save(note(order({{1, 300}}), pick("A", 102)));
    EXPECT_DOUBLE_EQ(rest.total, 348);
    EXPECT_EQ(owed(102), "-580.00");
    EXPECT_EQ(offered(), QStringList{"A-101 POR ACREDITAR 1,160.00"});

    const int folio = TUTILS_DB::GET_FOLIO("Z", 0, *conn);
    TCON_DB::COMMIT(conn.get(), false);
    EXPECT_EQ(errorOf([&] {
                  save(note(order({{1, 10}}), pick("A", 102)));
              }),
              "Error: LA NOTA DE CREDITO DE 11.60 PASA LO QUE LA FACTURA A-102 ADMITE TODAVIA EN NOTAS: 0.00 (SU "
              "IMPORTE 580.00 MENOS 580.00 DE SUS NOTAS DE CREDITO VIGENTES)");
    EXPECT_EQ(TUTILS_DB::GET_FOLIO("Z", 0, *conn), folio) << "no folio taken";
    TCON_DB::COMMIT(conn.get(), false);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=3").toInt(), 2);

    TVENTAD::cancelar_documento(1, onCredit.folio, "A", 1, "ALM1", *conn);
    TCON_DB::COMMIT(conn.get(), false);
    EXPECT_EQ(offered(), QStringList());
    EXPECT_EQ(errorOf([&] { save(note(order({{1, 100}}), TPAGOS())); }), ServiceCreditNote::kNoneListed);
}

// A service note or invoice whose CFDI the SAT would refuse for carrying nothing is refused before
// its folio by the check its screen runs there: a note of 0.00, and a line priced 0 beside others;
// nothing is stored, no counter moves.
TEST_F(ServiceSaleTest, ANoteOfNothingOrALineWorthNothingIsRefusedBeforeItsFolio)
{
    const auto save = [this](const ServiceSale::Request& r) {
        return ServiceSale::save(r, {path, {TestDb::USER_LINE, TestDb::PASSWORD_LINE}}, cfdisave::refuseOrderLines);
    };
    const ServiceSale::Stored invoice = save(request(order({{1, 1000}}), 0, 1));
    stamp(invoice.folio, "UUID-A-101");
    const TPAGOS pick = picked(invoice.folio);
    const auto counters = [this] {
        const QString read = QString("%1 %2 %3")
                                 .arg(TUTILS_DB::GET_FOLIO("Z", 0, *conn))
                                 .arg(TUTILS_DB::GET_FOLIO_FAC(1, 0, *conn))
                                 .arg(committed("SELECT COUNT(*) FROM VENTA").toInt());
        TCON_DB::COMMIT(conn.get(), false);
        return read;
    };
    const QString before = counters();
    EXPECT_EQ(errorOf([&] { save(note(order({{1, 0}}), pick)); }),
              "Error: LA NOTA DE CREDITO TIENE TOTAL 0.00: NO ACREDITA NADA, NI SE GUARDA NI SE TIMBRA");
    for (const auto& refused : {errorOf([&] { save(note(order({{1, 100}, {2, 0}}), pick)); }),
                                errorOf([&] { save(request(order({{1, 100}, {1, 0}}), 0, 1)); })})
        EXPECT_TRUE(refused.startsWith("Error: LA PARTIDA 2 (SERVICIO 2) NO VALE NADA")) << refused.toStdString();
    EXPECT_EQ(counters(), before);
    EXPECT_EQ(owed(invoice.folio), "1160.00");
}

// A note goes in its invoice's currency: a peso note naming a dollar invoice (1,160.00 USD) and a
// dollar note naming a peso invoice are refused before their folio, naming both currencies; a
// dollar note credits the dollar invoice its total in dollars.
TEST_F(ServiceSaleTest, ANoteInAnotherCurrencyThanItsInvoiceIsRefusedBeforeItsFolio)
{
    execCommitted(path, "INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION, ID_MON_SAT) VALUES (0, 'PESO MEXICANO', 'MXN')");
    execCommitted(path, "INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION, ID_MON_SAT) VALUES (1, 'DOLAR AMERICANO', 'USD')");
    ServiceSale::Request dollars = request(order({{1, 1000}}), 0, 1);
    dollars.currency = 1;
    const ServiceSale::Stored inDollars = save(dollars);
    stamp(inDollars.folio, "UUID-USD");
    const ServiceSale::Stored inPesos = save(request(order({{1, 100}}), 0, 1));
    stamp(inPesos.folio, "UUID-MXN");
    TPAGOS named = picked(0);
    const struct {
        const char* what;
        int invoice, currency;
        QString refusal;
    } cases[] = {
        {"pesos a dolares", inDollars.folio, 0,
         CreditNoteRoom::kOtherCurrency.arg("PESO MEXICANO", "LA FACTURA A-101", "DOLAR AMERICANO")},
        {"dolares a pesos", inPesos.folio, 1,
         CreditNoteRoom::kOtherCurrency.arg("DOLAR AMERICANO", "LA FACTURA A-102", "PESO MEXICANO")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        named.VFOLIO_OR = c.invoice;
        ServiceSale::Request r = note(order({{1, 100}}), named);
        r.currency = c.currency;
        EXPECT_EQ(errorOf([&] { save(r); }), c.refusal);
        EXPECT_EQ(committed("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=3").toInt(), 0);
        EXPECT_EQ(TUTILS_DB::GET_FOLIO("Z", 0, *conn), 50) << "no folio taken";
        TCON_DB::COMMIT(conn.get(), false);
    }
    EXPECT_EQ(owed(inDollars.folio), "1160.00");
    EXPECT_EQ(owed(inPesos.folio), "116.00");

    named.VFOLIO_OR = inDollars.folio;
    ServiceSale::Request r = note(order({{1, 100}}), named);
    r.currency = 1;
    EXPECT_DOUBLE_EQ(save(r).total, 116);
    EXPECT_EQ(owed(inDollars.folio), "1044.00");
    EXPECT_EQ(committed("SELECT ID_MONEDA FROM VENTA WHERE TIPO_DOC=3").toInt(), 1);
}

// Seeded: peso and dollar service invoices, on credit or paid, each stamped, take notes on the
// service note's save in part, for the rest and past it, in their currency or another; notes are
// cancelled, invoices are cancelled in the books or see their CFDI cancelled. A note is stored
// crediting exactly its total, or refused before its folio saying why (what is left, the two
// currencies, the invoice no longer taking one); after every step the notes in force credit an
// invoice no more than it carries, and "DOC. REL." offers exactly the invoices that take a cent
// more, each with what it takes.
TEST_F(ServiceSaleTest, NotesCancellationsAndCurrenciesAtRandomKeepEachInvoiceWithinWhatItCarries)
{
    execCommitted(path, "INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION, ID_MON_SAT) VALUES (0, 'PESO MEXICANO', 'MXN')");
    execCommitted(path, "INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION, ID_MON_SAT) VALUES (1, 'DOLAR AMERICANO', 'USD')");
    const auto money = [](qint64 c) { return formatFloat("###,###,##0.00", double(c) / 100); };
    const QString currencyName[] = {"PESO MEXICANO", "DOLAR AMERICANO"};
    struct Invoice {
        int folio;
        qint64 amount;
        int currency;
        bool live = true;
        QMap<int, qint64> notes;  // in force, by folio
        qint64 credited() const
        {
            qint64 sum = 0;
            for (qint64 c : notes)
                sum += c;
            return sum;
        }
    };
    QList<Invoice> invoices;  // every seed's, as "DOC. REL." lists them all
    for (const unsigned seed : {16611u, 16612u, 16613u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        const auto upTo = [&](qint64 a, qint64 b) { return std::uniform_int_distribution<qint64>(a, b)(rng); };
        for (int i = 0; i < 6; ++i) {
            ServiceSale::Request r =
                request(order({{double(upTo(1, 4)), double(upTo(100, 200000)) / 100}}), 0, int(upTo(0, 1)));
            r.customer = 2;
            r.currency = int(upTo(0, 1));
            const ServiceSale::Stored s = save(r);
            stamp(s.folio, QString("UUID-%1-%2").arg(seed).arg(s.folio));
            invoices << Invoice{s.folio, std::llround(s.total * 100), r.currency, true, {}};
        }
        for (int step = 0; step < 40; ++step) {
            Invoice& inv = invoices[upTo(0, invoices.size() - 1)];
            SCOPED_TRACE(QString("paso %1 factura A-%2").arg(step).arg(inv.folio).toStdString());
            const qint64 roll = upTo(0, 19);
            if (roll == 0 && inv.live && inv.notes.isEmpty()) {
                TVENTAD::cancelar_documento(1, inv.folio, "A", 1, "ALM1", *conn);
                TCON_DB::COMMIT(conn.get(), false);
                inv.live = false;
            } else if (roll == 1 && inv.live) {
                execCommitted(path, "UPDATE FAC_ELEC_DATOS SET STATUS=5 WHERE TIPO_CFDI=1 AND FOLIO_CFDI=:F",
                              {{"F", inv.folio}});
                inv.live = false;
            } else if (roll <= 4 && !inv.notes.isEmpty()) {
                const int note = inv.notes.keys().at(upTo(0, inv.notes.size() - 1));
                TVENTAD::cancelar_documento(3, note, "NC", 1, "ALM1", *conn);
                TCON_DB::COMMIT(conn.get(), false);
                inv.notes.remove(note);
            } else {
                const qint64 left = inv.amount - inv.credited();
                const qint64 kind = upTo(0, 3);
                const qint64 total = kind == 0   ? std::max<qint64>(left, 1)
                                     : kind == 1 ? upTo(left + 1, left + 5000)
                                                 : upTo(1, std::max<qint64>(left, 1));
                const int currency = upTo(0, 9) == 0 ? 1 - inv.currency : inv.currency;
                const TPAGOS pick = picked(inv.folio);
                ServiceSale::Request r = note(order({{1, double(total) / 100 / 1.16}}), pick);
                r.currency = currency;
                const int counter = TUTILS_DB::GET_FOLIO("Z", 0, *conn);
                TCON_DB::COMMIT(conn.get(), false);
                ServiceSale::Stored stored;
                const QString said = errorOf([&] { stored = save(r); });
                QString expected = "(no error)";
                if (!inv.live)
                    expected = ServiceCreditNote::kNotCreditable.arg("A-" + QString::number(inv.folio));
                else if (currency != inv.currency)
                    expected = CreditNoteRoom::kOtherCurrency.arg(currencyName[currency],
                                                                  "LA FACTURA A-" + QString::number(inv.folio),
                                                                  currencyName[inv.currency]);
                else if (total > left)
                    expected = CreditNoteRoom::kPastLeft.arg(money(total), "LA FACTURA A-" + QString::number(inv.folio),
                                                             money(std::max<qint64>(left, 0)), money(inv.amount),
                                                             money(inv.credited()));
                ASSERT_EQ(said, expected) << "total " << total << " left " << left;
                if (expected == "(no error)") {
                    ASSERT_EQ(std::llround(stored.total * 100), total);
                    inv.notes.insert(stored.folio, total);
                    const QVariantMap f{{"F", stored.folio}};
                    EXPECT_EQ(std::llround(readCommitted(path,
                                                         "SELECT SUM(P.IMPORTE) FROM PAGOS P WHERE P.TIPO_PAGO=3 "
                                                         "AND P.TIPO_MOV=2 AND P.TD_REL=3 AND P.FOLIO_PAGO=:F",
                                                         f)
                                               .toDouble()
                                           * 100),
                              total);
                    EXPECT_EQ(
                        std::llround(
                            readCommitted(path, "SELECT TOTAL FROM VENTA WHERE TIPO_DOC=3 AND FOLIO=:F", f).toDouble()
                            * 100),
                        total);
                } else {
                    EXPECT_EQ(TUTILS_DB::GET_FOLIO("Z", 0, *conn), counter) << "no folio taken";
                    TCON_DB::COMMIT(conn.get(), false);
                }
            }
            QStringList offered, expected;
            for (const ServiceCreditNote::Invoice& o : ServiceCreditNote::creditable(1, 2, *conn))
                offered << o.listed();
            TCON_DB::COMMIT(conn.get(), false);
            QList<Invoice> newest = invoices;
            std::reverse(newest.begin(), newest.end());
            for (const Invoice& i : newest) {
                const QVariantMap f{{"F", i.folio}};
                const qint64 inForce = std::llround(
                    readCommitted(path,
                                  "SELECT COALESCE(SUM(IMPORTE),0) FROM PAGOS WHERE TIPO_DOC=1 AND SERIE='A' AND "
                                  "FOLIO=:F AND TIPO_PAGO=3 AND TIPO_MOV=2",
                                  f)
                        .toDouble()
                    * 100);
                ASSERT_EQ(inForce, i.credited()) << "A-" << i.folio;
                ASSERT_LE(inForce, i.amount) << "A-" << i.folio;
                if (i.live && i.amount - i.credited() > 0)
                    expected << QString("A-%1 POR ACREDITAR %2").arg(i.folio).arg(money(i.amount - i.credited()));
            }
            ASSERT_EQ(offered, expected);
        }
    }
}

// Service invoice A-101 of 200.00 and, at once on three workstations, two service notes of 116.00
// and an office note of 116.00 on it: each fits what it takes alone, no two do. One is stored
// crediting its 116.00 and the others are refused; the notes in force never credit the invoice more
// than it carries.
TEST_F(ServiceSaleTest, NotesOfOneInvoiceSavedAtOnceOnSeveralWorkstationsNeverPassIt)
{
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        const ServiceSale::Stored invoice = save(request(order({{1, 200 / 1.16}}), 0, 1));
        ASSERT_DOUBLE_EQ(invoice.total, 200);
        stamp(invoice.folio, "UUID-AT-ONCE-" + QString::number(round));
        const TPAGOS pick = picked(invoice.folio);
        const ServiceSale::Request first = note(order({{1, 100}}), pick), second = note(order({{1, 100}}), pick);
        const ManualDocuments office(
            [this] { return std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE); }, 1);
        const auto service = [&](const ServiceSale::Request& r) {
            return std::async(std::launch::async, [&] { return errorOf([&] { save(r); }); });
        };
        auto a = service(first);
        auto b = service(second);
        auto c = std::async(std::launch::async, [&] {
            return errorOf([&] { office.applyCreditNote({1, 1, "A", invoice.folio, "ALM1"}, 116, 2, "CAJA1"); });
        });
        const QStringList results{a.get(), b.get(), c.get()};
        EXPECT_EQ(results.count("(no error)"), 1) << results.join(" | ").toStdString();
        EXPECT_DOUBLE_EQ(committed(QString("SELECT SUM(IMPORTE) FROM PAGOS WHERE TIPO_DOC=1 AND SERIE='A' AND "
                                           "FOLIO=%1 AND TIPO_PAGO=3 AND TIPO_MOV=2")
                                       .arg(invoice.folio))
                             .toDouble(),
                         116)
            << results.join(" | ").toStdString();
    }
}

// Service invoice A-101 of 200.00 and a service note of 116.00 measured before its folio; another
// workstation's office note of 116.00 is stored on it before this one takes its folio. The note is
// measured again, the invoice held, before its folio: refused saying the 84.00 left, its folio not
// taken, nothing of it stored.
TEST_F(ServiceSaleTest, ANoteOvertakenByAnotherWorkstationsNoteIsRefusedBeforeItsFolio)
{
    const ServiceSale::Stored invoice = save(request(order({{1, 200 / 1.16}}), 0, 1));
    stamp(invoice.folio, "UUID-A-101");
    const TPAGOS pick = picked(invoice.folio);
    const ServiceSale::Request r = note(order({{1, 100}}), pick);
    const ManualDocuments office(
        [this] { return std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE); }, 1);
    const auto otherWorkstation = [&](const TVENTAGRAL&, TCON_DB&) {
        office.applyCreditNote({1, 1, "A", invoice.folio, "ALM1"}, 116, 2, "CAJA2");
    };
    const int counter = TUTILS_DB::GET_FOLIO("Z", 0, *conn);
    TCON_DB::COMMIT(conn.get(), false);
    EXPECT_EQ(errorOf([&] {
                  ServiceSale::save(r, {path, {TestDb::USER_LINE, TestDb::PASSWORD_LINE}}, otherWorkstation);
              }),
              "Error: LA NOTA DE CREDITO DE 116.00 PASA LO QUE LA FACTURA A-101 ADMITE TODAVIA EN NOTAS: 84.00 (SU "
              "IMPORTE 200.00 MENOS 116.00 DE SUS NOTAS DE CREDITO VIGENTES)");
    EXPECT_EQ(TUTILS_DB::GET_FOLIO("Z", 0, *conn), counter) << "no folio taken";
    TCON_DB::COMMIT(conn.get(), false);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=3").toInt(), 0);
    EXPECT_EQ(committed("SELECT SUM(IMPORTE) FROM PAGOS WHERE TIPO_DOC=1 AND TIPO_PAGO=3 AND TIPO_MOV=2").toDouble(),
              116);
}

// A service document's order folio is no exit folio: what a sale entered on the exit folio of the
// same number relates (as the relation editor keeps it while the sale is entered) is not the
// service document's. The service invoice of that order relates nothing, so the check before its
// folio, which refuses a document relating CFDI without a relation type, saves it.
TEST_F(ServiceSaleTest, AServiceInvoiceReadsNoRelationOfTheSaleOnTheExitFolioOfItsOrdersNumber)
{
    const int os = order({{1, 100}});
    execCommitted(path, "INSERT INTO FAC_ELEC_CFDI_REL (FOL_SAL, UUID_REL) VALUES (:F, 'UUID-DE-OTRA-VENTA')",
                  {{"F", os}});
    ServiceSale::Request r = request(os, 0, 1);
    r.version = "4.0";
    const auto checked = [](const TVENTAGRAL& v, TCON_DB& c) { cfdisave::refuseUnstampable(v, c); };
    ServiceSale::Stored invoice;
    EXPECT_EQ(errorOf([&] {
                  invoice = ServiceSale::save(r, {path, {TestDb::USER_LINE, TestDb::PASSWORD_LINE}}, checked);
              }),
              "(no error)");
    EXPECT_EQ(invoice.folio, 101);
}

// Places: a start is one update of a free place; a second start, or one meeting another
// workstation's start, is refused.
TEST_F(ServiceSaleTest, APlaceStartsOnceEvenWhenTwoWorkstationsStartItTogether)
{
    execCommitted(path, "INSERT INTO SERVICIOS (ID_SERVICIO, DESCRIPCION_SERV, STATUS) VALUES (1, 'MESA 1', 0)");
    TCON_DB other(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    ASSERT_TRUE(TSERVICIO_DAO::UPDATE_STATUS_ON(1, 901, other, 1));  // not committed yet
    EXPECT_FALSE(ServicePlaces::start(1, 902, *conn));
    TCON_DB::COMMIT(&other, true);
    EXPECT_FALSE(ServicePlaces::start(1, 903, *conn));
    EXPECT_EQ(committed("SELECT STATUS || ' ' || FOL_SAL FROM SERVICIOS").toString(), "1 901");
    ServicePlaces::close(1, *conn);
    EXPECT_TRUE(ServicePlaces::start(1, 904, *conn));
    EXPECT_EQ(committed("SELECT STATUS || ' ' || FOL_SAL FROM SERVICIOS").toString(), "1 904");
}

}  // namespace
