/*
 * Runs the accounting journal against a test database, from the numbering of entries and the
 * period statements to the account rules, the printouts and capture on several connections. The
 * tests store entries and lines through the fixture, call the journal classes on the same
 * connection and compare the results with literal amounts. Books are told apart by a kind number,
 * 1 for expenses and 2 for income, so several tests store the same entry number in both. The
 * printout tests export a filled form to PDF and search its text. The last two tests need an
 * installed server and are skipped without one; they check what is stored when captures compete or
 * an attachment is ended.
 */
#include "JournalFixture.h"
#include "core/records/TDATA_GEN.h"
#include "finance/data/TCTAS.h"
#include "finance/data/tPolGral.h"
#include "finance/rules/JournalAccounts.h"
#include "finance/rules/JournalCapture.h"
#include "finance/rules/JournalQuery.h"
#include "finance/rules/TDATA_REPORT.h"
#include "platform/db/DbError.h"
#include "platform/db/LostTransactions.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportOutput.h"
#include "reports/print/JournalPrintouts.h"
#include "support/TestServer.h"
#include "support/TestTools.h"
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// A filter dictionary of the period with every account.
TMapString period(const QString& first, const QString& last, const QString& subClass = "-1",
                  const QString& account = "-1", const QString& sub = "-1")
{
    // Dates are text with the day first, and "-1" in any of the last three keys means no
    // restriction on it. Every key is present even when it restricts nothing, since the statements
    // refuse a dictionary that lacks the first date.
    return {
        {"FECHAINI", first}, {"FECHAFIN", last}, {"TIPO_SUBCTA", subClass}, {"ID_CTA", account}, {"ID_SUBCTA", sub}};
}

// Turns an exception into its text so that a refusal can be compared like a value. An empty result
// means the work went through, which is why the tests compare with "" for success; anything not
// derived from std::exception passes through to the test framework.
QString failureOf(const std::function<void()>& work)
{
    try {
        work();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

class JournalTest : public JournalFixture {
protected:
    // Entry numbers and line amounts of the period's lines, by entry and line.
    QStringList lines(int kind, const TMapString& filter)
    {
        db::Query q;
        entries.GET_DATOS(kind, ORDER_POLIZA, filter, q, *conn);
        QStringList out;
        for (; !q.eof(); q.next())
            out << QString("%1/%2:%3")
                       .arg(q.field("ID_POLIZA").asInt())
                       .arg(q.field("CTRL").asString())
                       .arg(q.field("CARGO").asString());
        return out;
    }

    // The expense book of the printouts: 600 with 1,000.00 (01) and 234.56 (02) in March.
    void marchBook()
    {
        entry(1, 1, at(2024, 3, 10));
        line(1, 1, 1, "600", "01", 1000.00);
        line(1, 1, 2, "600", "02", 234.56);
    }

    tPolGral entries;
};

}  // namespace

TEST_F(JournalTest, NewEntriesTakeTheGreaterOfTheCounterAndTheHighestStoredNumber)
{
    EXPECT_EQ(entries.GET_LAST_ID_POLIZA(1, *conn), 1);
    EXPECT_EQ(entries.GET_LAST_ID_POLIZA(1, *conn), 2);  // a number once taken is not handed out again
    EXPECT_EQ(entries.GET_LAST_ID_POLIZA(2, *conn), 1);  // each book counts its own
    // Storing entry 7 directly moves the highest stored number past the counter, which stood at 2,
    // so the next number is 8. The call after it gives 9 although no entry 8 was stored, because
    // the counter has followed.
    entry(1, 7, at(2024, 3, 1));
    EXPECT_EQ(entries.GET_LAST_ID_POLIZA(1, *conn), 8);
    EXPECT_EQ(entries.GET_LAST_ID_POLIZA(1, *conn), 9);
    // Book 2 had handed out 1 before the jump in book 1, so it goes on with 2.
    EXPECT_EQ(entries.GET_LAST_ID_POLIZA(2, *conn), 2);
    TCON_DB::COMMIT(conn.get(), false);
}

TEST_F(JournalTest, PeriodStatementsKeepTheirBookPeriodAndFilters)
{
    // The three expense entries sit on the edges of March: 23:59 of the last day and 00:00 of the
    // first belong to it, 00:00 of 1 April does not. A period that ended at midnight of its last
    // date would lose entry 1.
    entry(1, 1, at(2024, 3, 31, 23, 59));
    line(1, 1, 1, "600", "01", 1000.00);
    line(1, 1, 2, "600", "02", 234.56);
    entry(1, 2, at(2024, 4, 1, 0, 0));
    line(1, 2, 1, "600", "01", 50.00);
    entry(1, 3, at(2024, 3, 1, 0, 0));
    line(1, 3, 1, "601", "01", 100.00);
    entry(2, 1, at(2024, 3, 15));  // income with the same number never shows among expenses
    line(2, 1, 1, "700", "01", 500.00);

    struct Case {
        const char* name;
        TMapString filter;
        QStringList lines;
        double sum;
    };
    // Entry 3 is dated before entry 1 yet listed after it, because the order asked for is by entry
    // number. Subclass "1" keeps the 01 sub-accounts, 1000 + 100 = 1100, and "0" keeps 600-02 with
    // 234.56. A sub-account filter counts only together with an account, so "07" alone still
    // returns all three lines.
    const QList<Case> cases{
        {"marzo entero", period("01/03/2024", "31/03/2024"), {"1/1:1000", "1/2:234.56", "3/1:100"}, 1334.56},
        {"sin cuenta la subcuenta no cuenta",
         period("01/03/2024", "31/03/2024", "-1", "-1", "07"),
         {"1/1:1000", "1/2:234.56", "3/1:100"},
         1334.56},
        {"fiscal", period("01/03/2024", "31/03/2024", "1"), {"1/1:1000", "3/1:100"}, 1100.00},
        {"no contable", period("01/03/2024", "31/03/2024", "0"), {"1/2:234.56"}, 234.56},
        {"cuenta 600", period("01/03/2024", "31/03/2024", "-1", "600"), {"1/1:1000", "1/2:234.56"}, 1234.56},
        {"subcuenta 600-02", period("01/03/2024", "31/03/2024", "-1", "600", "02"), {"1/2:234.56"}, 234.56},
        {"abril", period("01/04/2024", "30/04/2024"), {"2/1:50"}, 50.00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The listing and the sum are separate statements given the same filter; checking both for
        // each case keeps the total in step with the rows listed.
        EXPECT_EQ(lines(1, c.filter), c.lines);
        EXPECT_DOUBLE_EQ(entries.GET_SUM_DATOS(1, c.filter, *conn), c.sum);
    }
    EXPECT_EQ(lines(2, period("01/03/2024", "31/03/2024")), QStringList{"1/1:500"});

    db::Query q;
    // One row per main account: 600 joins its two sub-accounts, 1000 + 234.56, and 601 keeps its
    // 100. The account code is trimmed before comparing so that padding in the column does not
    // matter.
    entries.GET_DATOS_POLIZA_GROUP_BY_MAYOR(1, period("01/03/2024", "31/03/2024"), q, *conn);
    QStringList grouped;
    for (; !q.eof(); q.next())
        grouped << q.field("ID_CTA_MAYOR").asString().trimmed() + "=" + q.field("TOTAL").asString();
    EXPECT_EQ(grouped, (QStringList{"600=1234.56", "601=100"}));

    // A missing key is an error that names the key, not an open-ended period. The listing and the
    // sum must both answer this way.
    TMapString missing = period("01/03/2024", "31/03/2024");
    missing.remove("FECHAINI");
    EXPECT_EQ(failureOf([&] { lines(1, missing); }), "NO SE ENCONTRO PARAMETRO DEL SISTEMA:FECHAINI");
    EXPECT_EQ(failureOf([&] { entries.GET_SUM_DATOS(1, missing, *conn); }),
              "NO SE ENCONTRO PARAMETRO DEL SISTEMA:FECHAINI");
}

TEST_F(JournalTest, LinesChargeOnlySubAccountsOfTheirBookAndAccountsInUseStay)
{
    struct Case {
        int kind;
        const char* account;
        const char* sub;
        QString refusal;
    };
    // An empty refusal means the line is accepted. The main account is looked up within the book,
    // so 700, which the income book uses, counts as nonexistent for expenses, and 600 likewise for
    // income. When the main account exists but the sub-account does not, the message names the
    // pair.
    for (const Case& c : QList<Case>{{1, "600", "01", ""},
                                     {1, "999", "01", "Error: NO EXISTE LA CUENTA DE MAYOR 999"},
                                     {1, "600", "99", "Error: NO EXISTE LA SUBCUENTA 600-99"},
                                     {1, "700", "01", "Error: NO EXISTE LA CUENTA DE MAYOR 700"},
                                     {2, "600", "01", "Error: NO EXISTE LA CUENTA DE MAYOR 600"}}) {
        SCOPED_TRACE(QString("%1 %2-%3").arg(c.kind).arg(c.account, c.sub).toStdString());
        EXPECT_EQ(failureOf([&] { JournalAccounts::checkLine(c.kind, c.account, c.sub, *conn); }), c.refusal);
    }

    entry(1, 1, at(2024, 3, 1));
    line(1, 1, 1, "600", "01", 10.00);
    const QString inUse = "Error: LA CUENTA TIENE SUBCUENTAS O MOVIMIENTOS";
    // One line on 600-01 blocks both that sub-account and its main account, while 600-02, which
    // has no lines, stays free. Asking about 600 in book 2 finds nothing in use, because usage is
    // counted per book.
    EXPECT_EQ(failureOf([&] { JournalAccounts::checkAccountFree(1, "600", *conn); }), inUse);
    EXPECT_EQ(failureOf([&] { JournalAccounts::checkSubAccountFree(1, "600", "01", *conn); }), inUse);
    EXPECT_EQ(failureOf([&] { JournalAccounts::checkSubAccountFree(1, "600", "02", *conn); }), "");
    EXPECT_EQ(failureOf([&] { JournalAccounts::checkAccountFree(2, "600", *conn); }), "");
    // The database keeps the same rules whoever writes.
    EXPECT_NE(failureOf([&] { run("DELETE FROM MAYOR WHERE TIPO_GASTOS = 1 AND ID_CTA_MAYOR = '601'"); }), "");
    // This insert goes straight to the table without checkLine, so the refusal must come from the
    // database itself.
    EXPECT_NE(failureOf([&] { line(1, 1, 2, "600", "99", 5.00); }), "");
}

TEST_F(JournalTest, TheYearlyFoldAddsEveryAmountOfAMonthAndSkipsEntriesWithoutLines)
{
    entry(1, 1, at(2023, 3, 5));
    line(1, 1, 1, "600", "01", 100.00);
    entry(1, 2, at(2024, 3, 5));
    line(1, 2, 1, "600", "01", 200.00);
    entry(1, 3, at(2024, 5, 5));
    line(1, 3, 1, "601", "01", 250.00);
    entry(1, 4, at(2024, 6, 5));  // no lines yet
    const QList<TDATA_cTA> accounts = TDATA_REPORT::LOAD_DATA(1, period("01/01/2023", "31/12/2024"), *conn);
    // Two accounts are expected from four entries: the June entry has no lines and therefore adds
    // neither an account nor a month. The size is asserted first because the checks below index
    // the list.
    ASSERT_EQ(accounts.size(), 2);
    EXPECT_EQ(accounts[0].ID_CTA, "600");
    EXPECT_EQ(accounts[0].NOMBRE_CTA, "GASTOS DE VENTA");
    // The details of an account are kept per year and month, in date order: March 2023 with 100
    // and March 2024 with 200 stay separate. Months without amounts have no element, so a position
    // in the list is not a month number.
    ASSERT_EQ(accounts[0].LIST_DET.size(), 2);
    EXPECT_EQ(accounts[0].LIST_DET[0].VYEAR, 2023);
    EXPECT_EQ(accounts[0].LIST_DET[1].VMES, 3);
    EXPECT_DOUBLE_EQ(accounts[0].LIST_DET[1].VMONTO, 200.00);
    EXPECT_EQ(accounts[1].ID_CTA, "601");
    EXPECT_TRUE(TDATA_REPORT::LOAD_DATA(2, period("01/01/2023", "31/12/2024"), *conn).isEmpty());
}

TEST_F(JournalTest, TheQueryBuildsItsFilterTitlesAndExport)
{
    marchBook();
    JournalQuery expenses(1, *conn);
    JournalQuery::Filter f;
    f.first = QDate(2024, 3, 1);
    f.last = QDate(2024, 3, 31);
    f.subClass = 1;
    // The subtitle is compared character by character, with no space between DEL and the date.
    EXPECT_EQ(expenses.subtitle(f), "EGRESOS DEL01/03/2024 AL 31/03/2024");
    EXPECT_EQ(JournalQuery(2, *conn).titleWord(), "INGRESOS ");
    db::Query rows;
    // The book holds 1,234.56 in March, but subclass 1 leaves out the 234.56 of 600-02, so the
    // search returns 1,000.00 as its total.
    EXPECT_DOUBLE_EQ(expenses.search(f, rows), 1000.00);
    // The parameters for the printouts carry numbers as text, and the title word keeps its
    // trailing space.
    const TMapString params = expenses.reportParams(f);
    EXPECT_EQ(params.value("TIPO_GASTOS"), "1");
    EXPECT_EQ(params.value("TIPO_SUBCTA"), "1");
    EXPECT_EQ(params.value("VTIT"), "EGRESOS ");
}

namespace {

// Adds PDF output to the journal tests. A test keeps its form after the first printing, so it can
// render the same report again and check that the totals start afresh.
class JournalPrintoutsTest : public JournalTest {
protected:
    // The printout filled for the expense book of March 2024 (or the given period), as PDF text.
    template <class Form>
    QString printed(Form& form, int kind = 1, TMapString filter = period("01/03/2024", "31/03/2024"))
    {
        // The dictionary is taken by value, so these keys never reach the caller's copy. The
        // headings stay those of March expenses whatever kind or period is passed; a test of
        // another period should not rely on them.
        filter.insert("TIPO_GASTOS", QString::number(kind));
        filter.insert("VTIT", "EGRESOS ");
        filter.insert("VSUBTIT", "EGRESOS DEL01/03/2024 AL 31/03/2024");
        TDATA_GEN datos;
        datos.CONN = conn.get();
        datos.PARAMS_R = &filter;
        form.PRINT_RPT(datos);
        return pdf(form.report());
    }
    QString pdf(rpt::Report& report)
    {
        // Each export in a test writes over the same file, and its text is read back before the
        // next one. Pages are joined with a form feed so that one search covers the whole
        // printout.
        const QString file = dir.path() + "/reporte.pdf";
        rpt::exportPdf(report, file);
        return pdfPages(file).join("\f");
    }
    // The words of the first line holding text.
    static QStringList lineWith(const QString& text, const QString& part)
    {
        // Column padding collapses to single spaces, so "GASTOS DE VENTA" becomes three items and
        // an amount one. When no line matches, the list is empty and a comparison with the
        // expected words fails.
        for (const QString& l : text.split('\n'))
            if (l.contains(part))
                return l.simplified().split(' ');
        return {};
    }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(JournalPrintoutsTest, GlobalShowsEachAccountAndTheGrandTotalOfItsBookOnly)
{
    marchBook();
    // An income entry with the same number and month as the expense entry: a printout that ignored
    // the book would show its 500.00.
    entry(2, 1, at(2024, 3, 12));
    line(2, 1, 1, "700", "01", 500.00);
    TQRFGASTOSGROUP form;
    const QString text = printed(form);
    EXPECT_EQ(lineWith(text, "GASTOS DE VENTA"), (QStringList{"600", "GASTOS", "DE", "VENTA", "1,234.56"}));
    EXPECT_EQ(lineWith(text, "TOTAL GASTOS"), (QStringList{"TOTAL", "GASTOS", "1,234.56"}));
    for (const char* header : {"ID CUENTA", "NOMBRE CUENTA", "EGRESOS DEL01/03/2024 AL 31/03/2024", "Pag. 1"})
        EXPECT_TRUE(text.contains(header)) << header;
    EXPECT_FALSE(text.contains("500.00"));
    EXPECT_FALSE(text.contains("INGRESOS POR SERVICIOS"));
    // Another rendering of the same form (a preview, then the export) adds from zero again.
    rpt::render(form.report());
    // A total carried over from one earlier pass would read 2,469.12 here instead of 1,234.56.
    EXPECT_EQ(lineWith(pdf(form.report()), "TOTAL GASTOS"), (QStringList{"TOTAL", "GASTOS", "1,234.56"}));
}

TEST_F(JournalPrintoutsTest, DetailGroupsTheLinesByAccountWithTheirTotals)
{
    marchBook();
    entry(1, 2, at(2024, 3, 20));
    line(1, 2, 1, "601", "01", 100.00);
    TFQRGASTOS_DET form;
    const QString text = printed(form);
    EXPECT_EQ(lineWith(text, "TOTAL CTA: 600"), (QStringList{"TOTAL", "CTA:", "600", "1,234.56"}));
    EXPECT_EQ(lineWith(text, "TOTAL CTA: 601"), (QStringList{"TOTAL", "CTA:", "601", "100.00"}));
    EXPECT_EQ(lineWith(text, "TOTAL GASTOS"), (QStringList{"TOTAL", "GASTOS", "1,334.56"}));
    // These two positions fix the layout: the heading of 600 comes before its total, and that
    // total before the heading of 601.
    EXPECT_LT(text.indexOf("GASTOS DE VENTA"), text.indexOf("TOTAL CTA: 600"));
    EXPECT_LT(text.indexOf("TOTAL CTA: 600"), text.indexOf("GASTOS DE ADMINISTRACION"));
    EXPECT_TRUE(text.contains("PAPELERIA"));
    rpt::render(form.report());
    // The group totals are checked after rendering again too, since they must restart with each
    // group and with each pass.
    EXPECT_EQ(lineWith(pdf(form.report()), "TOTAL CTA: 601"), (QStringList{"TOTAL", "CTA:", "601", "100.00"}));
}

TEST_F(JournalPrintoutsTest, YearlyPutsEachMonthInItsColumnWithRowAndMonthTotals)
{
    entry(1, 1, at(2024, 3, 10));
    line(1, 1, 1, "600", "01", 1000.00);
    entry(1, 2, at(2024, 5, 10));
    line(1, 2, 1, "600", "02", 250.00);
    entry(1, 3, at(2024, 3, 11));
    line(1, 3, 1, "601", "01", 100.00);
    entry(1, 4, at(2024, 6, 1));  // an entry without lines is left out
    const TMapString year = period("01/01/2024", "31/12/2024");
    TFQRGASTOANUAL form;
    const QString text = printed(form, 1, year);
    const QStringList months = lineWith(text, "ENERO");
    // Three words of the account headings come first, then twelve months and TOTAL, which makes
    // 16. The next check skips those three.
    ASSERT_EQ(months.size(), 16);
    EXPECT_EQ(months.mid(3), (QStringList{"ENERO", "FEBRERO", "MARZO", "ABRIL", "MAYO", "JUNIO", "JULIO", "AGOSTO",
                                          "SEPTIEMBRE", "OCTUBRE", "NOVIEMBRE", "DICIEMBRE", "TOTAL"}));
    // Months without amounts print nothing in an account row, so the March and May amounts end up
    // side by side, followed by the row total of 1,250.00. This line alone does not show which
    // column an amount is in; the summary below does.
    EXPECT_EQ(lineWith(text, "GASTOS DE VENTA"),
              (QStringList{"600", "GASTOS", "DE", "VENTA", "1,000.00", "250.00", "1,250.00"}));
    // The summary: twelve month sums, then the grand total.
    const QStringList sums = lineWith(text, "1,350.00");
    ASSERT_EQ(sums.size(), 13);
    EXPECT_EQ(sums[2], "1,100.00");
    EXPECT_EQ(sums[4], "250.00");
    EXPECT_EQ(sums[12], "1,350.00");
    rpt::render(form.report());
    EXPECT_EQ(lineWith(pdf(form.report()), "1,350.00"), sums);
}

TEST_F(JournalPrintoutsTest, YearlyOverMoreThanTwelveMonthsAddsBothYearsInTheMonthCell)
{
    entry(1, 1, at(2023, 3, 10));
    line(1, 1, 1, "600", "01", 100.00);
    entry(1, 2, at(2024, 3, 10));
    line(1, 2, 1, "600", "01", 200.00);
    TFQRGASTOANUAL form;
    // The period spans fifteen months but there are twelve columns, so both Marches share a cell:
    // 100.00 + 200.00 gives 300.00, and the row total is the same.
    const QString text = printed(form, 1, period("01/01/2023", "31/03/2024"));
    EXPECT_EQ(lineWith(text, "GASTOS DE VENTA"), (QStringList{"600", "GASTOS", "DE", "VENTA", "300.00", "300.00"}));
}

TEST_F(JournalPrintoutsTest, AReportWithoutItsKindSaysSo)
{
    // Calls PRINT_RPT directly because printed() would add the kind that this test leaves out.
    TQRFGASTOSGROUP form;
    TMapString filter = period("01/03/2024", "31/03/2024");
    TDATA_GEN datos;
    datos.CONN = conn.get();
    datos.PARAMS_R = &filter;
    EXPECT_EQ(failureOf([&] { form.PRINT_RPT(datos); }), "NO SE ENCONTRO PARAMETRO DEL SISTEMA:TIPO_GASTOS");
}

// Two workstations on one server capture expense entries at once: each gets its own number at
// once; a typed number another open capture holds is refused after the lock time-out.
TEST(JournalServer, TwoWorkstationsCaptureEntriesAtOnce)
{
    if (!TestServer::installed())
        GTEST_SKIP() << "sin servidor Firebird";
    TestServer server;
    const QString name = server.freshCompany("journal");
    TCON_DB one(name, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    TCON_DB two(name, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    // Each capture works on its own connection and is declared after it, so it is destroyed before
    // the connection it refers to.
    JournalCapture first(1, one), second(1, two);
    const QDateTime when(QDate(2024, 3, 1), QTime(9, 0));
    // An empty number asks for the next free one. The second capture must get 2 while entry 1 is
    // still unsaved, without waiting for the first to finish.
    EXPECT_EQ(first.open("", when), JournalCapture::State::Capturing);
    EXPECT_EQ(second.open("", when), JournalCapture::State::Capturing);
    EXPECT_EQ(first.folio(), 1);
    EXPECT_EQ(second.folio(), 2);

    TCON_DB third(name, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    JournalCapture typed(1, third);
    QString refusal;
    try {
        // Number 1 is held by the first capture, still unsaved at this point. Saving it before
        // this call would take away the conflict being tested.
        typed.open("1", when);
    } catch (const std::exception& e) {
        refusal = QString::fromUtf8(e.what());
    }
    EXPECT_TRUE(refusal.startsWith("Error BUSCAR: ")) << refusal.toStdString();

    // Saved in the opposite order of opening: the numbers were fixed when the captures opened, so
    // the stored entries are still 1 and 2.
    second.save();
    first.save();
    db::Query q;
    third.SET_PROPERTIES(q);
    q.setSQL("SELECT LIST(ID_POLIZA, ',') FROM (SELECT ID_POLIZA FROM POLIZA WHERE TIPO_GASTOS = 1 ORDER BY 1)");
    q.open();
    EXPECT_EQ(q.field(0).asString(), "1,2");
    q.close();
    TCON_DB::COMMIT(&third, true);
}

namespace {

// The journal's accounts on the private server, so that the server can end the capture's
// attachment while its transaction holds an entry.
class JournalOnServer : public JournalFixture {
protected:
    void SetUp() override
    {
        // The skip macro returns from here, so nothing below runs and the test body is not
        // executed.
        if (!TestServer::installed())
            GTEST_SKIP() << "sin servidor Firebird";
        server = std::make_unique<TestServer>();
        JournalFixture::SetUp();
        // The base set-up leaves a connection to the new database. It is dropped before the path
        // is replaced by the server's name for it, so that the test works through an attachment
        // the server can end.
        conn.reset();
        path = server->remoteName(path);
        conn = std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    }
    // A line as the screen's grid posts it: in the capture's transaction, unsaved.
    void typeLine(int number, int ctrl, double amount) const
    {
        // The account is always 600-01; only the entry, line number and amount vary. Nothing is
        // committed here, so the line is stored or lost with the capture's transaction.
        db::Query q;
        conn->SET_PROPERTIES(q);
        q.setSQL("INSERT INTO POLIZA_DET (TIPO_GASTOS, ID_POLIZA, CTRL, ID_CTA_MAYOR, ID_CTA_AUX, DESC_DET, "
                 "REFERENCIA, CARGO, ABONO) VALUES (1, :N, :C, '600', '01', 'LINEA', 'REF', :CARGO, 0)");
        q.bind("N", number).bind("C", ctrl).bind("CARGO", amount);
        q.exec();
    }

    std::unique_ptr<TestServer> server;
};

}  // namespace

// An entry of two unsaved lines whose attachment the server ends, then the user's next action:
// it answers (the screen's failure helper then ends what was lost) or works, the same action again
// works, a third line is typed when the capture goes on and the entry saved. What is stored is the
// entry with its three lines, or nothing of it: never lines without their entry or part of them.
TEST_F(JournalOnServer, AnEntryWhoseTransactionTheServerEndedIsStoredWholeOrNotAtAll)
{
    // The action takes the capture as an argument and keeps no state, so the same one can be
    // repeated after a failure.
    struct Case {
        const char* action;
        std::function<void(JournalCapture&)> act;
    };
    const QList<Case> cases{
        {"RENGLON NUEVO", [](JournalCapture& c) { c.nextLine(); }},
        {"SUBCUENTA", [](JournalCapture& c) { c.checkLine("600", "01"); }},
        {"TOTAL", [](JournalCapture& c) { c.total(); }},
        {"GUARDAR", [](JournalCapture& c) { c.save(); }},
    };
    const QDateTime when(QDate(2024, 3, 1), QTime(9, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        JournalCapture capture(1, *conn);
        ASSERT_EQ(capture.open("", when), JournalCapture::State::Capturing);
        // Kept aside because the lines typed later and the final counts need the number whatever
        // happens to the capture.
        const int folio = capture.folio();
        typeLine(folio, 1, 100);
        typeLine(folio, 2, 50);
        server->endAttachments(path);

        // Both outcomes are accepted: the action works at once, or it fails with the lost-work
        // message or one saying the server is not there. Any other text is a failure.
        const QString first = failureOf([&] { c.act(capture); });
        if (!first.isEmpty()) {
            EXPECT_TRUE(first == KeptWork::MSG_LOST || first.contains(db::kNoServer)) << first.toStdString();
            db::endLostTransactions();  // as the screens' failure helper does
            EXPECT_EQ(failureOf([&] { c.act(capture); }), "");
        }
        // An action that leaves the capture open must also allow one more line and a save. Once
        // the capture has left that state, nothing more is typed.
        if (capture.state() == JournalCapture::State::Capturing) {
            EXPECT_EQ(failureOf([&] {
                          typeLine(folio, 3, 25);
                          capture.save();
                      }),
                      "");
        }
        const int entries = committed("SELECT COUNT(*) FROM POLIZA WHERE TIPO_GASTOS=1 AND ID_POLIZA=:N", {{"N", folio}})
                                .toInt();
        const int lines =
            committed("SELECT COUNT(*) FROM POLIZA_DET WHERE TIPO_GASTOS=1 AND ID_POLIZA=:N", {{"N", folio}}).toInt();
        EXPECT_TRUE((entries == 1 && lines == 3) || (entries == 0 && lines == 0))
            << "polizas " << entries << " renglones " << lines;
        // Lines are deleted before the entries they belong to, and the next case starts with both
        // tables empty.
        run("DELETE FROM POLIZA_DET");
        run("DELETE FROM POLIZA");
    }
}
