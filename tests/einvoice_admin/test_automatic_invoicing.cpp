#include "TicketFixture.h"
#include "cfdi/rules/CfdiProcessRun.h"
#include "core/base/TIBQ_CONV.h"
#include "einvoice_admin/data/TTICKETSFACDAO.h"
#include "einvoice_admin/rules/AutomaticTicketInvoicing.h"
#include "einvoice_admin/rules/TFAC_TICKETS_SERVICES.h"
#include "sales/records/TVENTAGRAL.h"
#include "sales/rules/SaleFollowUps.h"

namespace {

// Answers each monitor run with the next outcome of its script.
class ScriptedMonitor : public CfdiMonitor {
public:
    explicit ScriptedMonitor(QList<bool> script) : script_(std::move(script)) {}
    void run(TCON_DB&, const CfdiMonitorJob& job) override
    {
        folios << job.folio;
        autoClose = job.autoClose;
        CfdiProcessRun::TIMBRADO_OK = !script_.isEmpty() && script_.takeFirst();
    }
    static inline QList<int> folios;
    static inline bool autoClose = false;

private:
    QList<bool> script_;
};

class AutomaticInvoicingTest : public TicketFixture {
protected:
    void SetUp() override
    {
        TicketFixture::SetUp();
        for (const char* sql : {
                 "INSERT INTO FOLIOS_FAC_SERIES (ID_SERIE,NOM_SERIE) VALUES (1,'A')",
                 "INSERT INTO CLIENTES (CIA,CLAVE,NOMBRE,RFC) VALUES (1,1,'PUBLICO EN GENERAL','XAXX010101000')",
                 "INSERT INTO CLIENTES (CIA,CLAVE,NOMBRE,RFC,USO_CFDI_DEFAULT) VALUES (1,7,'CLIENTE SIETE',"
                 "'SIE010101AAA','G01')",
             })
            execSql(*conn, sql);
        ScriptedMonitor::folios.clear();
    }
    void TearDown() override { SaleFollowUps::setMonitor(nullptr); }

    AutomaticTicketInvoicing automatic() const
    {
        return AutomaticTicketInvoicing(1, "01", TicketDayLimit(0, QDateTime::currentDateTime()));
    }
    std::unique_ptr<TCON_DB> newConnection() const
    {
        return std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    }
    // The rows the automatic screen shows for the folios.
    TListMapString shown(int from, int to)
    {
        TTIPO_SELECCION range;
        range.TICK_INI = from;
        range.TICK_FIN = to;
        db::Query q;
        TTICKETSFACDAO::LOCATE_TIKETS_TO_FAC(false, "01", *conn, q, "FOLIO", range);
        return TIBQ_CONV::IBQTOLIST(q);
    }
    // The global values of this month, as "<<EXTRA DATOS>>" sets them.
    static GlobalInvoiceValues thisMonth()
    {
        const QDate today = QDate::currentDate();
        return {"04", today.toString("MM"), QString::number(today.year())};
    }
    QString invoiceOf(int ticket)
    {
        return value("SELECT FACTURA FROM VENTA WHERE TIPO_DOC=2 AND FOLIO=:F", {{"F", ticket}}).toString();
    }

    QStringList log;
};

}  // namespace

TEST_F(AutomaticInvoicingTest, PastedFoliosAreMarkedForTheGeneralPublicAndTheRestLogged)
{
    ticket(3001, "01", 1, 100, 0, 116, 1, 9301);
    ticket(3003, "01", 1, 100, 0, 116, 1, 9303);
    ticket(3004, "01", 1, 100, 0, 116, 1, 9304);
    execSql(*conn, "UPDATE VENTA SET STATUS=5 WHERE FOLIO=3004");
    ticket(3006, "01", 1, 100, 0, 116, 7, 9306);
    execSql(*conn, "INSERT INTO VENTA_EXTRADATA (CIA,FOL_SAL,TIPO_DOC,FOLIO,SERIE,ID_CLIENTE_FACTURA,BAN_FACTURA) "
                   "VALUES (1,9306,2,3006,'0',7,'1')");
    const QList<int> done = automatic().validarlistaTicketsParaFacturar(
        {"3001", "30x2", " 3003 ", "3004", "3006"}, *conn, [this](const QString& m) { log << m; });
    EXPECT_EQ(done, (QList<int>{3001, 3003, 3004, 3006}));
    ASSERT_EQ(log.size(), 2) << log.join('|').toStdString();
    EXPECT_TRUE(log[0].endsWith(":30x2")) << log[0].toStdString();
    EXPECT_EQ(log[1], "TICKET CANCELADO O CON FACTURA ASIGNADA :3004");
    const QString marks = "SELECT LIST(FOLIO||':'||BAN_FACTURA||':'||ID_CLIENTE_FACTURA, ' ') FROM (SELECT * FROM "
                          "VENTA_EXTRADATA ORDER BY FOLIO)";
    EXPECT_EQ(value(marks).toString(), "3001:1:1 3003:1:1 3006:1:7");
}

TEST_F(AutomaticInvoicingTest, EachMarkedTicketBecomesAnInvoiceOfItsOwnButCreditOwingIsSkipped)
{
    ticket(3001, "01", 1, 100, 0, 116, 1, 9301);
    payment(3001, 0, 116);
    ticket(3005, "01", 1, 100, 1, 16, 1, 9305);  // owes 100.00
    payment(3005, 0, 16);
    ticket(3006, "01", 1, 100, 0, 116, 7, 9306);
    payment(3006, 0, 116);
    execSql(*conn, "INSERT INTO VENTA_EXTRADATA (CIA,FOL_SAL,TIPO_DOC,FOLIO,SERIE,ID_CLIENTE_FACTURA,BAN_FACTURA) "
                   "VALUES (1,9306,2,3006,'0',7,'1')");
    automatic().validarlistaTicketsParaFacturar({"3001", "3005", "3006"}, *conn, [this](const QString& m) { log << m; });
    TCON_DB::COMMIT(conn.get(), false);

    int walked = 0;
    const QList<int> made = AutomaticTicketInvoicing::generarFacturas(
        shown(3001, 3006), 1, {{{"ID_TIPO_PAGO", "0"}, {"ID_TP_SAT", "01"}}}, {{"VERSION_CFDI", "4.0"}}, thisMonth(), 1,
        [this] { return newConnection(); }, [this](const QString& m) { log << m; }, [&walked](int n) { walked = n; });
    ASSERT_EQ(made.size(), 2) << log.join('|').toStdString();
    EXPECT_EQ(walked, 3);
    EXPECT_EQ(log, QStringList{AutomaticTicketInvoicing::kCreditExcluded + "3005"});
    TCON_DB::COMMIT(conn.get(), false);
    EXPECT_EQ(invoiceOf(3001).toInt(), made[0]);
    EXPECT_EQ(invoiceOf(3006).toInt(), made[1]);
    EXPECT_TRUE(invoiceOf(3005).isEmpty());
    EXPECT_EQ(value("SELECT CLIENTE||':'||USOCFDI FROM VENTA WHERE TIPO_DOC=1 AND FOLIO=:F", {{"F", made[0]}})
                  .toString(),
              "1:S01");
    EXPECT_EQ(value("SELECT CLIENTE||':'||USOCFDI FROM VENTA WHERE TIPO_DOC=1 AND FOLIO=:F", {{"F", made[1]}})
                  .toString(),
              "7:G01");
}

// An invoice to the general public is made only with global values the SAT takes; the others are
// refused, logged and nothing of them kept, and the run goes on. The log line is the cause after
// one "Error:".
TEST_F(AutomaticInvoicingTest, GeneralPublicInvoicesWithoutTheGlobalValuesAreRefused)
{
    const int year = QDate::currentDate().year();
    const struct {
        GlobalInvoiceValues global;
        QString refusal;
    } cases[] = {
        {{}, "FALTA LA INFORMACION GLOBAL DE LA FACTURA AL PUBLICO EN GENERAL"},
        {{"04", "03", ""}, "FALTA LA INFORMACION GLOBAL DE LA FACTURA AL PUBLICO EN GENERAL"},
        {{"04", "03", QString::number(year - 2)},
         "EL AÑO " + QString::number(year - 2) + " DEBE SER " + QString::number(year) + " O "
             + QString::number(year - 1)},
        {{"04", "14", QString::number(year)}, "LOS MESES 14 NO CORRESPONDEN A LA PERIODICIDAD 04 (01 A 12)"},
    };
    int folio = 3001;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusal.toStdString());
        log.clear();
        ticket(folio, "01", 1, 100, 0, 116, 1, 9300 + folio % 100);
        payment(folio, 0, 116);
        automatic().validarlistaTicketsParaFacturar({QString::number(folio)}, *conn, [this](const QString& m) { log << m; });
        TCON_DB::COMMIT(conn.get(), false);
        const int invoices = count("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=1");
        const QList<int> made = AutomaticTicketInvoicing::generarFacturas(
            shown(folio, folio), 1, {{{"ID_TIPO_PAGO", "0"}, {"ID_TP_SAT", "01"}}}, {{"VERSION_CFDI", "4.0"}}, c.global,
            1, [this] { return newConnection(); }, [this](const QString& m) { log << m; });
        EXPECT_TRUE(made.isEmpty());
        EXPECT_EQ(log, QStringList{"Error:" + c.refusal});
        TCON_DB::COMMIT(conn.get(), false);
        EXPECT_TRUE(invoiceOf(folio).isEmpty());
        EXPECT_EQ(count("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=1"), invoices);
        ++folio;
    }
}

// Four failed runs in a row end the batch; a success starts the count again; a folio whose
// invoice is not in the series is skipped without counting.
TEST_F(AutomaticInvoicingTest, TheStampingBatchStopsAfterFourFailuresInARow)
{
    for (int folio = 1; folio <= 9; ++folio)
        execSql(*conn, "INSERT INTO VENTA (CIA,TIPO_DOC,SERIE,FOLIO,TOTAL,FECHA,CLIENTE,STATUS,FAC_ALM,FOLIO_SAL) "
                       "VALUES (1,1,'A',:F,116,'2024-05-02 10:00:00',1,0,'01',-1)",
                {{"F", folio}});
    TCON_DB::COMMIT(conn.get(), false);
    const struct {
        QList<bool> script;
        QList<int> folios, runs;
    } cases[] = {
            {{false, false, false, false, true}, {1, 2, 3, 4, 5}, {1, 2, 3, 4}},
            {{false, false, false, true, false, false, false, false, true},
             {1, 2, 3, 4, 5, 6, 7, 8, 9},
             {1, 2, 3, 4, 5, 6, 7, 8}},
            {{false, false, false, true}, {1, 99, 2, 98, 3, 4}, {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        ScriptedMonitor::folios.clear();
        SaleFollowUps::setMonitor(std::make_unique<ScriptedMonitor>(c.script));
        AutomaticTicketInvoicing::timbrarfac(c.folios, "A", *conn, 1, [this] { return newConnection(); });
        EXPECT_EQ(ScriptedMonitor::folios, c.runs);
    }
    EXPECT_TRUE(ScriptedMonitor::autoClose);
}

// Credit tickets of customer 7 owing the cash invoice's tolerance at cents (66.23 - 66.13, a little
// above 0.10, and 116.00 - 115.90, a little below) become invoices of their own, which settle them;
// one owing 0.11 is left out.
TEST_F(AutomaticInvoicingTest, CreditTicketsOwingTheToleranceAreInvoicedAndSettled)
{
    const struct {
        int folio;
        double total, paid;
        bool invoiced;
    } cases[] = {{3101, 66.23, 66.13, true}, {3102, 116, 115.9, true}, {3103, 26.92, 26.81, false}};
    QStringList folios;
    for (const auto& c : cases) {
        const QVariantMap keys{{"F", c.folio}, {"T", c.total}};
        ticket(c.folio, "01", 1, c.total, 1, c.paid, 7, 9000 + c.folio % 1000, false);
        execSql(*conn, "UPDATE VENTA SET SUBTOTAL=:T,IVA=0,TOTAL=:T WHERE TIPO_DOC=2 AND FOLIO=:F", keys);
        execSql(*conn, "UPDATE CARTERA SET IMPORTE=:T,TIPO_PAGO=1 WHERE TIPO_DOC=2 AND FOLIO=:F", keys);
        execSql(*conn,
                "INSERT INTO FAC_DET (CIA,TIPO_DOC,SERIE,FOLIO,CTRL,PRODUCTO,NOMBRE,CANTIDAD,PRECIO,IVA,PORC_IVA,"
                "TOTALMIVA,FAC_ALM,B_IVA,B_IEPS) VALUES (1,2,'0',:F,1,'P1','PRODUCTO',1,:T,0,0,:T,'01','0','0')",
                keys);
        payment(c.folio, 0, c.paid);
        folios << QString::number(c.folio);
    }
    automatic().validarlistaTicketsParaFacturar(folios, *conn, [this](const QString& m) { log << m; });
    TCON_DB::COMMIT(conn.get(), false);
    ASSERT_EQ(log, QStringList());

    const QList<int> made = AutomaticTicketInvoicing::generarFacturas(
        shown(3101, 3103), 1, {{{"ID_TIPO_PAGO", "0"}, {"ID_TP_SAT", "01"}}}, {{"VERSION_CFDI", "4.0"}}, thisMonth(), 1,
        [this] { return newConnection(); }, [this](const QString& m) { log << m; });
    EXPECT_EQ(made.size(), 2);
    EXPECT_EQ(log, QStringList{AutomaticTicketInvoicing::kCreditExcluded + "3103"});
    TCON_DB::COMMIT(conn.get(), false);
    for (const auto& c : cases) {
        EXPECT_EQ(invoiceOf(c.folio).isEmpty(), !c.invoiced) << c.folio;
        EXPECT_NEAR(value("SELECT IMPORTE-PAGADO FROM CARTERA WHERE TIPO_DOC=2 AND FOLIO=:F", {{"F", c.folio}})
                        .toDouble(),
                    c.invoiced ? 0 : 0.11, 0.001)
            << c.folio;
    }
}

// Ticket 3001 of exit folio 9301 marked to be invoiced to customer 7, and service ticket 3002 of
// order 9301 (its FOLIO_SAL): the extra data of exit folio 9301 is the ticket's, never the
// service ticket's. The screen lists only 3001 marked (and 3002, shown, names no exit folio and is
// not to be invoiced); marking 3002 is refused, changing nothing; taking it out ("DESHABILITAR")
// leaves 3001 marked; and 3002 invoiced on its own goes to its own customer, not to customer 7.
TEST_F(AutomaticInvoicingTest, AServiceTicketIsNeverTakenForTheSaleOnTheExitFolioOfItsOrdersNumber)
{
    ticket(3001, "01", 1, 100, 0, 116, 1, 9301);
    payment(3001, 0, 116);
    ticket(3002, "01", 1, 100, 0, 116, 1, 9301);
    payment(3002, 0, 116);
    execSql(*conn, "UPDATE VENTA SET TIPO_FAC=1 WHERE TIPO_DOC=2 AND FOLIO=3002");
    execSql(*conn, "INSERT INTO VENTA_EXTRADATA (CIA,FOL_SAL,TIPO_DOC,FOLIO,SERIE,ID_CLIENTE_FACTURA,BAN_FACTURA) "
                   "VALUES (1,9301,2,3001,'0',7,'1')");
    TCON_DB::COMMIT(conn.get(), false);
    const QString marks = "SELECT LIST(FOL_SAL||':'||FOLIO||':'||BAN_FACTURA||':'||ID_CLIENTE_FACTURA, ' ') FROM "
                          "VENTA_EXTRADATA";

    QStringList listed;
    for (const TMapString& row : shown(3001, 3002))
        listed << row.value("FOLIO") + ":" + row.value("FACTURAR");
    EXPECT_EQ(listed, QStringList{"3001:SI"});
    TTIPO_SELECCION both;
    both.TICK_INI = 3001;
    both.TICK_FIN = 3002;
    db::Query all;
    TTICKETSFACDAO::LOCATE_TIKETS_TO_FAC(true, "01", *conn, all, "FOLIO", both);
    listed.clear();
    QList<TVENTAGRAL> headers;
    for (const TMapString& row : TIBQ_CONV::IBQTOLIST(all)) {
        listed << row.value("FOLIO") + ":" + row.value("FACTURAR") + ":" + row.value("FOLIO_SAL");
        TVENTAGRAL h;
        h.vtipo_doc = 2;
        h.VSERIE = "0";
        h.vfolio = row.value("FOLIO").toInt();
        h.VFOL_SAL = row.value("FOLIO_SAL").toInt();
        h.VCLIENTE = 1;
        if (h.vfolio == 3002)
            headers << h;
    }
    EXPECT_EQ(listed, (QStringList{"3001:SI:9301", "3002:NO:-1"}));

    EXPECT_EQ(automatic().pasarTicketParaFacturar(3002, *conn), "TICKET DE SERVICIO, NO SE MARCA PARA FACTURAR :3002");
    TFAC_TICKETS_SERVICES::deshabilitarTicketsToFac(headers, *conn);
    EXPECT_EQ(value(marks).toString(), "9301:3001:1:7");

    const QString folio =
        TFAC_TICKETS_SERVICES({{"VERSION_CFDI", "3.3"}}, thisMonth())
            .facturarTicket(1, 2, *conn, 1, {{{"ID_TIPO_PAGO", "0"}, {"ID_TP_SAT", "01"}}}, "0", 3002);
    TCON_DB::COMMIT(conn.get(), false);
    EXPECT_EQ(value("SELECT CLIENTE FROM VENTA WHERE TIPO_DOC=1 AND FOLIO=:F", {{"F", folio.toInt()}}).toInt(), 1);
    EXPECT_EQ(value(marks).toString(), "9301:3001:1:7");
}
