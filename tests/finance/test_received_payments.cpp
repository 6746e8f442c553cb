/*
 * Checks the list of received payments (filters, totals, ordering, picking for a payment
 * complement, text export) and then whether three separate readers of collected money agree. The
 * first fixture keeps one connection, one ReceivedPayments and one result set for a whole test:
 * BBCONSULTARClick fills the rows and returns the total, and reorder and exportRows work on from
 * that last query, so a listing has to come before them. The second fixture shares nothing but a
 * database path: its steps commit their work so that the next connection finds the rows. It issues
 * invoices and takes a payment through the sales and reception rules, then compares statement,
 * monthly summary and cash cut.
 */
#include "ReceivedPaymentsFixture.h"
#include "core/base/FormatFloat.h"
#include "core/base/TUTILS_DB.h"
#include "finance/rules/PaymentReception.h"
#include "finance/rules/ReceivedPayments.h"
#include "sales/data/TCOR_CAJADAO.h"
#include "sales/rules/ServiceSale.h"
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

class ReceivedPaymentsTest : public ReceivedPaymentsFixture {
protected:
    // The base SetUp runs first because the connection is opened on the path it prepares. The
    // query object is built on that connection for company 1 and warehouse ALM1, which is why no
    // filter names a warehouse.
    void SetUp() override
    {
        ReceivedPaymentsFixture::SetUp();
        conn = std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        query = std::make_unique<ReceivedPayments>(*conn, 1, "ALM1");
    }
    // The result set is closed before the commit, so the transaction does not end under an open
    // cursor.
    void TearDown() override
    {
        rows.close();
        TCON_DB::COMMIT(conn.get(), true);
    }

    // Folio and serie stay empty and credit keeps its default; the tests below rely on that
    // default meaning credit sales. Both dates are days without a time, and the last one counts in
    // full.
    static ReceivedPayments::Filter march(ReceivedPayments::Documents documents = ReceivedPayments::TODOS)
    {
        ReceivedPayments::Filter f;
        f.from = QDate(2024, 3, 1);
        f.to = QDate(2024, 3, 31);
        f.documents = documents;
        return f;
    }

    // Each listed payment as "serie-folio importe".
    QStringList listed(const ReceivedPayments::Filter& filter, double* total = nullptr)
    {
        // The total is the call's return value, not a sum of the rows walked below, so a test can
        // compare the two independently.
        const double sum = query->BBCONSULTARClick(filter, rows);
        if (total)
            *total = sum;
        QStringList out;
        // The walk leaves the result set at its end. A caller that wants to read rows afterwards
        // has to fill it again, as the ordering test does with reorder.
        for (; !rows.eof(); rows.next())
            out << rows.field("SERIE").asString() + "-" + rows.field("FOLIO").asString() + " "
                       + rows.field("IMPORTE").asString();
        return out;
    }

    // Builds the map that pickOne and marked take: upper-case column names with trimmed display
    // texts, as a grid would hold them. It reads the first row found, so it suits documents with a
    // single payment; F-30 has two and needs the longer way used in the pick test.
    TMapString rowOf(const QString& serie, int folio)
    {
        ReceivedPayments::Filter f = march(ReceivedPayments::FACTURAS);
        f.folio = QString::number(folio);
        f.serie = serie;
        query->BBCONSULTARClick(f, rows);
        TMapString row;
        for (int i = 0; i < rows.fieldCount(); ++i)
            row.insert(rows.fieldName(i).toUpper(), db::displayText(rows.field(i).value()).trimmed());
        return row;
    }

    // Members are destroyed in reverse order: the rows go first, then the query object, and the
    // connection both work on goes last. Keep this order when adding members.
    std::unique_ptr<TCON_DB> conn;
    std::unique_ptr<ReceivedPayments> query;
    db::Query rows;
};

}  // namespace

TEST_F(ReceivedPaymentsTest, TheFiltersListTheirPaymentsOnly)
{
    struct Case {
        const char* what;
        ReceivedPayments::Filter filter;
        QStringList payments;
    };
    ReceivedPayments::Filter folioAll = march();
    folioAll.folio = "30";
    folioAll.serie = "F";
    ReceivedPayments::Filter folioF = march(ReceivedPayments::FACTURAS);
    folioF.folio = "30";
    folioF.serie = "F";
    // G-30 was paid on 1 April, as the last case shows, yet this filter still carries the March
    // dates and is expected to find it. A search by folio and serie is therefore not bound by the
    // period.
    ReceivedPayments::Filter folioG = folioF;
    folioG.serie = "G";
    ReceivedPayments::Filter cash = march();
    cash.credit = false;
    ReceivedPayments::Filter april = march();
    april.from = april.to = QDate(2024, 4, 1);
    const QList<Case> cases{
        {"TODOS con folio", folioAll, {}},
        {"folio y serie F", folioF, {"F-30 0.25", "F-30 1000.5"}},
        {"folio y serie G", folioG, {"G-30 5"}},
        // The last day is included to its end; the next day is not; ALM2's payment never shows.
        {"marzo a credito", march(), {"F-30 1000.5", "F-30 0.25", "F-32 3", "F-34 6"}},
        {"contado", cash, {"T-40 7"}},
        {"tickets a credito", march(ReceivedPayments::TICKET), {}},
        {"1 de abril", april, {"G-30 5"}},
    };
    for (const Case& c : cases) {
        // Order is not what this test is about, so both lists are sorted as text before they are
        // compared; ordering has its own test.
        QStringList got = listed(c.filter);
        QStringList want = c.payments;
        got.sort();
        want.sort();
        EXPECT_EQ(got, want) << c.what;
    }
}

TEST_F(ReceivedPaymentsTest, TheTotalSumsInTheDatabaseAndShowsWithItsMask)
{
    // Two payments match, 1000.5 and 0.25, so the total is 1000.75 and the mask shows it as
    // 1,000.75.
    ReceivedPayments::Filter f = march(ReceivedPayments::FACTURAS);
    f.folio = "30";
    f.serie = "F";
    double total = 0;
    listed(f, &total);
    EXPECT_EQ(formatFloat("###,###,###.00", total), "1,000.75");

    // The second character is the letter O, not a zero. A folio that is no number must raise an
    // AppError instead of giving an empty list.
    f.folio = "3O";
    EXPECT_THROW(query->BBCONSULTARClick(f, rows), AppError);
}

// orderOf turns a column title into the expression to sort by. A text it does not know, such as
// one with SQL appended or a column position, becomes P.FOLIO and is not passed on.
TEST_F(ReceivedPaymentsTest, ATitleOrdersOnlyByAGridColumn)
{
    EXPECT_EQ(ReceivedPayments::orderOf("IMPORTE"), "P.IMPORTE");
    EXPECT_EQ(ReceivedPayments::orderOf("NOMBRE"), "CL.NOMBRE");
    EXPECT_EQ(ReceivedPayments::orderOf("C.FOLIO"), "P.FOLIO");
    EXPECT_EQ(ReceivedPayments::orderOf("IMPORTE; DELETE FROM PAGOS"), "P.FOLIO");
    EXPECT_EQ(ReceivedPayments::orderOf("1 DESC"), "P.FOLIO");

    listed(march());
    // No filter is passed: reorder repeats the last query, here all of March, and refills the rows
    // that listed had walked to the end.
    query->reorder("IMPORTE", rows);
    QList<double> amounts;
    for (; !rows.eof(); rows.next())
        amounts << rows.field("IMPORTE").asDouble();
    // The order is numeric. Sorted as text, 1000.5 would come before 3. The four amounts add up to
    // 1009.75, the total expected from the next reorder.
    EXPECT_EQ(amounts, (QList<double>{0.25, 3, 6, 1000.5}));
    // A column of another table orders the whole result; the total stays.
    EXPECT_DOUBLE_EQ(query->reorder("NOMBRE", rows), 1009.75);
    EXPECT_EQ(rows.field("NOMBRE").asString(), "ABARROTES LUNA");
}

// pickOne answers with a message when it refuses a payment and with an empty text when it fills
// the shared record. FILL_PAGOS_SELEC applies the same refusals to several rows at once.
TEST_F(ReceivedPaymentsTest, APickRefusesCoveredUnstampedAndAlreadyChosenPayments)
{
    tcomplemento_pago complement;
    tpago_docto_rel chosen;
    chosen.TD = 1;
    chosen.Serie = "F";
    chosen.Folio = "34";
    // The movement time carries 250 milliseconds. The pick still has to recognise the payment in a
    // row whose values have all passed through display text, so the comparison must survive that
    // conversion.
    chosen.fecha_mov = QDateTime(QDate(2024, 3, 15), QTime(10, 1, 0, 250));
    chosen.tipo_pago = 0;
    complement.DoctosRelacionados << chosen;
    // The list of payments already chosen has to be loaded before the picks, since the refusal of
    // F-34 depends on it.
    query->FILL_LISTDETPAGOS({complement});

    const TMapString covered = rowOf("F", 32), unstamped = rowOf("G", 30), already = rowOf("F", 34);
    TMapString good;
    {
        // Sorting by amount puts 0.25 first and 1000.5 second, so one step forward reaches the
        // payment wanted here. Without the explicit order the step could land on either one.
        ReceivedPayments::Filter f = march(ReceivedPayments::FACTURAS);
        f.folio = "30";
        f.serie = "F";
        query->BBCONSULTARClick(f, rows, "IMPORTE");
        rows.next();  // 1,000.50
        for (int i = 0; i < rows.fieldCount(); ++i)
            good.insert(rows.fieldName(i).toUpper(), db::displayText(rows.field(i).value()).trimmed());
    }

    TPAGOS shared;
    EXPECT_EQ(query->pickOne(covered, shared), "EL PAGO YA ESTA ASIGNADO EN OTRO COMPLEMENTO NUM 7");
    EXPECT_EQ(query->pickOne(unstamped, shared), "NO TIENE TIMBRE FISCAL ");
    EXPECT_EQ(query->pickOne(already, shared), "ESTE PAGO YA ESTA SELECCIONADO PARA ESTE COMPLEMENTO DE PAGO");
    // After three refusals the record still holds its initial folio, so a refused pick does not
    // leave half of a payment behind.
    EXPECT_EQ(shared.VFOLIO_OR, 0);

    EXPECT_EQ(query->pickOne(good, shared), "");
    EXPECT_EQ(shared.VCIA, 1);
    EXPECT_EQ(shared.VTD_OR, 1);
    EXPECT_EQ(shared.VSERIE_OR, "F");
    EXPECT_EQ(shared.VFOLIO_OR, 30);
    // Payment and movement time differ by one minute, 23:30 and 23:31, so a mix-up of the two
    // fields would show.
    EXPECT_EQ(shared.VFECHA_PAGO, QDateTime(QDate(2024, 3, 31), QTime(23, 30)));
    EXPECT_EQ(shared.VFECHA_MOV, QDateTime(QDate(2024, 3, 31), QTime(23, 31)));
    EXPECT_EQ(shared.VUUID, "UUID-F30");
    EXPECT_DOUBLE_EQ(shared.VMONTO_ABONO, 1000.5);

    // Refused rows are dropped without a message: of the four passed in, one comes back.
    const QList<TPAGOS> many = query->FILL_PAGOS_SELEC({covered, unstamped, already, good});
    ASSERT_EQ(many.size(), 1);
    EXPECT_EQ(many[0].VFOLIO_OR, 30);
    EXPECT_DOUBLE_EQ(many[0].VMONTO_ABONO, 1000.5);

    // Covered rows are marked under a customer restriction only.
    EXPECT_FALSE(query->marked(covered));
    // The same covered row changes from unmarked to marked once a customer is set, so marking
    // depends on the state of the query object and not on the row alone.
    query->set_idcliente(8);
    EXPECT_TRUE(query->marked(covered));
    EXPECT_FALSE(query->marked(good));
}

TEST_F(ReceivedPaymentsTest, TheExportWritesTheListWithItsTitle)
{
    QTemporaryDir files;
    // The folder is made beforehand, and both settings end in a slash because the target path is
    // expected to be their plain concatenation.
    QDir(files.path()).mkpath("REPORTES");
    const TMapString settings{{"PATH_COMPARTIDOS", files.path() + "/"}, {"REPORTES", "REPORTES/"}};
    // Runs the query whose period and rows the export writes. The rows have been read to the end
    // by then, and the export must still contain all four.
    listed(march());
    query->exportRows(settings);
    const QStringList written = QDir(files.path() + "/REPORTES").entryList({"PAGOS.TXT_*"});
    ASSERT_EQ(written.size(), 1);
    // Date and time parts other than the year may have one or two digits, because the name is not
    // padded with zeros.
    EXPECT_TRUE(QRegularExpression("^PAGOS\\.TXT_\\d{4}_\\d{1,2}_\\d{1,2}_\\d{1,2}_\\d{1,2}_\\d{1,2}\\.TXT$")
                    .match(written[0])
                    .hasMatch())
        << written[0].toStdString();
    QFile file(files.path() + "/REPORTES/" + written[0]);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file is read as Latin-1 with CRLF line ends. Every heading is followed by a blank and a
    // tab, the last one too.
    const QStringList lines = QString::fromLatin1(file.readAll()).split("\r\n");
    EXPECT_EQ(lines.value(0), "PAGOS DEL 01/03/2024 AL 31/03/2024");
    EXPECT_TRUE(lines.value(1).startsWith("CIA \tIMPORTE \tFECHA_COB \t")) << lines.value(1).toStdString();
    EXPECT_TRUE(lines.value(1).endsWith("FAC_REL \tTOTAL \t")) << lines.value(1).toStdString();
    // Title, headings and four payments make six lines; the seventh is the empty piece that split
    // leaves after the closing line end.
    EXPECT_EQ(lines.size(), 2 + 4 + 1);
}

namespace {

// Service invoices of series "A" (from A-101) of till CAJA1 in warehouse ALM1: to the counter
// customer 1 or, on 30 days of credit, to customer 2; what the readers of money received make of
// them, each read on a connection of its own as another workstation finds the rows.
class ServiceCollectionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = TestDb::freshCopy("cobros_servicios");
        TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        execSql(conn, "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE, LIM_CRED) VALUES (1, 1, 'PUBLICO', 0)");
        execSql(conn, "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE, LIM_CRED) VALUES (1, 2, 'TALLER', 30)");
        execSql(conn, "INSERT INTO UNIDAD (CVE_UNIDAD, DESCRIPCION) VALUES (7, 'SERVICIO')");
        // Moves the invoice counter by the difference to 100: if the inner call returns 40, the
        // outer one gets 60. The first invoice is then A-101, whatever the copied database held.
        TUTILS_DB::GET_FOLIO_FAC(1, 100 - TUTILS_DB::GET_FOLIO_FAC(1, 0, conn), conn);
        TCON_DB::COMMIT(&conn, true);
    }

    // A service invoice of one line of that price without VAT (16 %), cash (0) or credit (1).
    int invoice(double precio, int saleKind)
    {
        TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        ServiceSale::Request r;
        r.order = ServiceSale::newOrder(conn);
        ServiceSale::Line line;
        // The line must exist before it can be posted: addLine returns the control number under
        // which postLine stores the description, price and quantity.
        line.ctrl = ServiceSale::addLine(r.order, std::nullopt, conn);
        line.description = "MANTENIMIENTO";
        line.unit = 7;
        line.cantidad = 1;
        line.precio = precio;
        ServiceSale::postLine(r.order, line, "16", conn);
        // save works on connections of its own, opened from the path and the login, so the order
        // and its line must be committed before it runs.
        TCON_DB::COMMIT(&conn, true);
        r.document = ServiceSale::documentOf("TFVentaServicios", 0);
        r.serie = "A";
        r.customer = saleKind == 1 ? 2 : 1;
        r.creditDays = saleKind == 1 ? 30 : 0;
        r.saleKind = saleKind;
        r.reference = "MOSTRADOR";
        r.pointOfSale = "CAJA1";
        r.warehouse = "ALM1";
        r.login = "CAJERO";
        return ServiceSale::save(r, {path, {TestDb::USER_LINE, TestDb::PASSWORD_LINE}}).folio;
    }

    // A payment of customer 2's invoice taken today on "RECEPCION PAGO".
    void payAtTheCounter(int folio, double amount)
    {
        // The reception gets a function that opens connections instead of a connection, and an
        // empty callback in place of whatever would handle the finished document.
        const PaymentReception::Session session{1, "ALM1", "CAJERO", "S", {{"CN", "CAJA1"}, {"TRECPAG", "N"}}};
        PaymentReception reception(
            [this] { return std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE); }, session,
            [](const PaymentReception::Document&) {});
        TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        // The payment must carry the row as the reception lists it, so the invoice is looked up
        // among what customer 2 owes. The commit ends this read before save opens its own
        // connection.
        const TListMapString owed = reception.documents(conn, 2, "N");
        TCON_DB::COMMIT(&conn, true);
        for (const TMapString& row : owed) {
            if (row.value("FOLIO").toInt() != folio)
                continue;
            PaymentReception::Payment p;
            p.document = row;
            p.paymentForm = 0;
            p.date = QDate::currentDate();
            p.amount = amount;
            reception.save(p, [] {});
            return;
        }
        // Reached when no owed row has the folio. Without it a missing invoice would show up later
        // as a wrong sum, far from its cause.
        ADD_FAILURE() << "A-" << folio << " is not owed";
    }

    // One shape for both the statement and the cash cut, with amounts formatted alike, so their
    // lists can be compared directly.
    struct Reading {
        QStringList listed;  // "folio amount", as the statement lists them
        double total = 0;    // the statement's total
    };
    // "CONSULTA RECEPCION DE PAGOS VENTA A CREDITO" on invoices of cash or credit sales, from one day
    // to another.
    Reading statement(bool credit, const QDate& from, const QDate& to) const
    {
        TCON_DB c(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        ReceivedPayments query(c, 1, "ALM1");
        ReceivedPayments::Filter f;
        f.from = from;
        f.to = to;
        f.documents = ReceivedPayments::FACTURAS;
        f.credit = credit;
        db::Query rows;
        Reading r;
        r.total = query.BBCONSULTARClick(f, rows);
        for (; !rows.eof(); rows.next())
            r.listed << rows.field("FOLIO").asString() + " " + formatFloat("0.00", rows.field("IMPORTE").asDouble());
        rows.close();
        TCON_DB::COMMIT(&c, true);
        return r;
    }
    // What the monthly summary holds of this month's collections on invoices of cash (0) or credit (1) sales.
    double summarised(int tipoPago) const
    {
        const QDate today = QDate::currentDate();
        // A month without collections gives 0 instead of null. The month is stored as its first
        // day, so any date in March 2024 is looked up as 2024-03-01.
        return readCommitted(path,
                             "SELECT COALESCE(SUM(IMPORTE), 0) FROM RESUMEN_COBRO WHERE CIA=1 AND FAC_ALM='ALM1' "
                             "AND TIPO_DOC=1 AND TIPO_PAGO=:TP AND MES=:M",
                             {{"TP", tipoPago}, {"M", QDate(today.year(), today.month(), 1)}})
            .toDouble();
    }
    // The open cut of CAJA1: the total of a selection and the payments a breakdown lists.
    Reading cut(int totals, int listing) const
    {
        // Total and list come from two calls with separate selection numbers, so they need not
        // cover the same payments; the credit cut below is such a case.
        TCON_DB c(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        Reading r;
        r.total = TCOR_CAJADAO::CREATE_CC_GLOBAL(c, 1, 0, totals, "ALM1", "CAJA1", QString());
        db::Query rows;
        c.SET_PROPERTIES(rows);
        for (const TMapString& row : TCOR_CAJADAO::GET_CC_DETAIL_LIST(rows, 1, 0, listing, "ALM1", "CAJA1"))
            r.listed << row.value("FOLIO") + " " + formatFloat("0.00", row.value("IMPORTE").toDouble());
        TCON_DB::COMMIT(&c, true);
        return r;
    }

    QString path;
};

}  // namespace

// Cash service invoice A-102 of 290.00 and credit service invoice A-101 of 116.00 with 50.00 paid
// on it today at the counter: the statement of today and of the whole month (whose total the
// monthly summary gives), the summary itself and the open cash cut list and count the same money.
TEST_F(ServiceCollectionsTest, ACashServiceInvoiceAndACreditOnePaidAtTheCounterAgreeEverywhere)
{
    // The folios are asserted because everything after refers to 101 and 102. With 16 % VAT the
    // prices 100 and 250 become 116.00 and 290.00.
    ASSERT_EQ(invoice(100, 1), 101);
    ASSERT_EQ(invoice(250, 0), 102);
    payAtTheCounter(101, 50);

    const QDate today = QDate::currentDate();
    const QDate first(today.year(), today.month(), 1);
    const Reading cashCut = cut(3, 1), creditCut = cut(1, 3);
    EXPECT_EQ(cashCut.listed, QStringList({"102 290.00"}));
    EXPECT_DOUBLE_EQ(cashCut.total, 290);
    EXPECT_EQ(creditCut.listed, QStringList({"101 50.00"}));
    // The list holds the 50.00 collected on credit, but this total also includes the cash invoice:
    // 290 + 50 = 340. For that reason the loop below checks statement totals against received and
    // not against the cut's total.
    EXPECT_DOUBLE_EQ(creditCut.total, 340);  // every peso the till received

    for (const bool credit : {false, true}) {
        SCOPED_TRACE(credit ? "CREDITO" : "CONTADO");
        const Reading& cutOf = credit ? creditCut : cashCut;
        const double received = credit ? 50 : 290;
        // The second period ends on the last day of the month, found as one month after the first,
        // less a day: from 1 February 2024 that is 29 February.
        for (const auto& [from, to] : {std::pair(today, today), std::pair(first, first.addMonths(1).addDays(-1))}) {
            const Reading s = statement(credit, from, to);
            EXPECT_EQ(s.listed, cutOf.listed) << from.toString(Qt::ISODate).toStdString();
            EXPECT_DOUBLE_EQ(s.total, received) << from.toString(Qt::ISODate).toStdString();
        }
        EXPECT_DOUBLE_EQ(summarised(credit ? 1 : 0), received);
    }
}
