#include "CatalogFixture.h"
#include "CentralDouble.h"
#include "KillLoop.h"
#include "RowHold.h"
#include "StockFixture.h"
#include "finance/data/TCTAXPAG.h"
#include "finance/rules/InvoiceCapture.h"
#include "finance/rules/SupplierPayment.h"
#include "finance/rules/TCOMPRABUSSISNES.h"
#include "inventory/rules/PendingLayers.h"
#include "support/PrintTo.h"
#include "support/StatementWatch.h"
#include "support/TestChild.h"
#include "support/TestDb.h"
#include "support/TestFiles.h"
#include "support/TestServer.h"
#include "support/TestSql.h"
#include "sync/rules/TWEB_PROCCES.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

using Record = CatalogFixture::Record;
const QString USER = TestDb::USER_LINE;
const QString PASSWORD = TestDb::PASSWORD_LINE;
// Second element of a good reply. The tests expect it back in FECHA_PARAM_LAST character for
// character, and a reply carrying "2024-03-06 09:30" in its place is refused.
const QString kFecha = "06/03/2024 09:30:00";

// Product P1 (barcode CB-P1, VAT 16 %) and the purchase process; F-090 (web 3003, five of P1)
// is stored already with entry folio 41 of series E.
void prepare(const QString& database, const QString& wsdl)
{
    // F-090 gets a payable, a charge and a line here, but no movement, stock or layer. So
    // agreedStock starts at 0 and its five units never count there, and expectStoredOnce cannot be
    // used on F-090, since it wants one movement and one layer.
    for (const QString& sql : {
             QString("INSERT INTO PROC_WS_VR (ID_PROC,TIPO_PROC,ID_TRANS,STATUS,STATUS_EXEC_SCRIPT,"
                     "ULTIMA_TRANS_EXITOSA) VALUES (4,0,0,0,0,0)"),
             QString("INSERT INTO MATERIA (CIA,MATERIAL,CB,NOMBRE,FACTOR_CONV,UNIDAD,IVA,PORC_IVA,IEPS) VALUES "
                     "(1,'P1','CB-P1','PRODUCTO 1',1,1,'1',16,'0')"),
             QString("INSERT INTO DEUDAS (CIA,ALMACEN,ID_PROV,FACTURA,IMPORTE,TOTAL,STATUS,SERIE,FOLIO_ENTRADA,"
                     "TRX_WEB) VALUES (1,'ALM1','P01','F-090',500,580,0,'E',41,3003)"),
             QString("INSERT INTO CARTERA_PROV (CIA,TIPO_DOC,CVE_PROV,FOLIO,FACTURA,IMPORTE) VALUES "
                     "(1,1,'P01','F-090','F-090',580)"),
             QString("INSERT INTO DET_COMPRA (CIA,CTRL,PROD,CANTIDAD,PROV,FACTURA,PRECIO,CB) VALUES "
                     "(1,1,'P1',5,'P01','F-090',116,'CB-P1')")})
        execCommitted(database, sql);
    // The address comes from the double that the test has just started, so it is bound at run
    // time. Port and service repeat the names each CentralDouble is built with.
    execCommitted(database,
                  "INSERT INTO FAC_ELEC_WS (ID_WS,DESC_WS,WSDL,PORT,SERVICE,ACTIVO,TIMEOUT) "
                  "VALUES (1000,'CENTRAL',:WSDL,'TresolanWSPort','TresolanWSService',0,0)",
                  {{"WSDL", wsdl}});
}

// The default total fits ten units at 116.00 with 16 % VAT inside: 1160 / 1.16 = 1000 net and 160
// VAT. Callers with another quantity pass their own total, such as 464.00 for four. The status of
// 10 sent here is not what the payable gets: the first test expects 0 there.
Record header(const QString& trx, const QString& factura, const QString& total = "1160.00")
{
    return {{"cia", "1"},         {"factura", factura},        {"fechaFac", "2024-03-05"},
            {"fechaMov", "2024-03-05 10:00"}, {"fechaVen", "2024-04-05"}, {"fechaEntrega", "2024-03-06"},
            {"idAlmacen", "ALM1"},  {"idProv", "P01"},             {"idTrxcompras", trx},
            {"serie", "E"},         {"status", "10"},              {"total", total},
            {"idSocio", "0"}};
}

// The line number "ctrl" is fixed at 1, so two items with the same trx are a repeated line. The
// line total stays at 1160.00 whatever the quantity, and the download accepts that: F-101 loads
// with four units and a header total of 464.00.
Record item(const QString& trx, const QString& cantidad, const QString& cb = "CB-P1")
{
    return {{"cia", "1"},        {"ctrl", "1"},           {"cb", cb},         {"facConv", "1"},
            {"precioU", "116.00"}, {"total", "1160.00"}, {"cantidad", cantidad}, {"idProv", "P01"},
            {"idTrxcompras", trx}};
}

// Web purchases 3001 (F-100, ten of P1 at 116.00), 3002 (F-101, four) and 3003 (F-090, five).
QStringList reply(const QList<Record>& items = {item("3001", "10"), item("3002", "4"), item("3003", "5")})
{
    // The order matters: result word, date, headers, lines. Tests reach into it by position, with
    // index 2 for the headers, index 3 for the lines and mid(0, 3) to leave the lines out.
    return {"OK", kFecha,
            CatalogFixture::document("COMPRAS", {header("3001", "F-100"), header("3002", "F-101", "464.00"),
                                                 header("3003", "F-090", "580.00")}),
            CatalogFixture::document("COMPRAITEMS", items)};
}

QStringList run(TCON_DB& conn)
{
    // The process object is a temporary, so whatever carries over from one run to the next is in
    // the database or the connection. The last argument, 3000, is what the service is expected to
    // receive as folioTxnLast.
    return TWEB_PROCCES().LOAD_PROCESS_UPDATE_COMPRAS(conn, 5, "pc", QDateTime::currentDateTime(), "ALM1", 3, "pp",
                                                      3000);
}

// A NULL converts to 0, so a column that was left unset compares equal to a true zero.
double number(const QString& database, const QString& sql) { return readCommitted(database, sql).toDouble(); }

// Stock, ledger and open layers of P1 in ALM1, which must agree.
double agreedStock(const QString& database)
{
    // Each of the three sums falls back to 0 on an empty table. The comparisons are EXPECTs, so a
    // disagreement is reported and the EXISTENCIA figure is still returned for the caller's own
    // check.
    const double stock =
        number(database, "SELECT COALESCE(SUM(FINAL),0) FROM EXISTENCIA WHERE ALMACEN='ALM1' AND MATERIAL='P1'");
    // Movements with a STATUS under 20 add and the rest subtract. The purchase entries these tests
    // look for have STATUS 6, so ten units of F-100 count as +10.
    const double ledger = number(database, "SELECT COALESCE(SUM(IIF(STATUS<20,CANTIDAD,-CANTIDAD)),0) FROM MOVALM "
                                           "WHERE MATERIAL='P1' AND ALMACEN='ALM1'");
    // What is left of a layer is what came in less what went out. Layers still waiting to be
    // posted are missing from this sum, which is why the kill tests call PendingLayers::recover
    // before they compare.
    const double layers = number(database, "SELECT COALESCE(SUM(CANTIDAD_ENT-CANTIDAD_SAL),0) FROM DET_INV_PEPS "
                                           "WHERE ALMACEN='ALM1' AND PRODUCTO='P1'");
    EXPECT_DOUBLE_EQ(stock, ledger);
    EXPECT_DOUBLE_EQ(stock, layers);
    return stock;
}

// Each purchase stored once, with one payable, one line and one entry.
void expectStoredOnce(const QString& database, const QStringList& facturas = {"F-100", "F-101"})
{
    for (const QString& factura : facturas) {
        SCOPED_TRACE(factura.toStdString());
        // Each entry is a table name plus its supplier column, cut off before the value. The
        // invoice column is then picked by table: CARTERA_PROV keeps the invoice under FOLIO, the
        // other two under FACTURA, giving for example "CARTERA_PROV WHERE CVE_PROV='P01' AND
        // FOLIO='F-100'".
        for (const QString table : {"DEUDAS WHERE ID_PROV", "CARTERA_PROV WHERE CVE_PROV", "DET_COMPRA WHERE PROV"})
            EXPECT_EQ(number(database, "SELECT COUNT(*) FROM " + table + "='P01' AND "
                                           + (table.startsWith("CARTERA") ? "FOLIO" : "FACTURA") + "='" + factura
                                           + "'"),
                      1)
                << table.toStdString();
        // One movement and one layer are right because the purchases checked here have a single
        // line each. A purchase with two lines would need other counts.
        EXPECT_EQ(number(database, "SELECT COUNT(*) FROM MOVALM WHERE STATUS=6 AND VALE='" + factura + "'"), 1);
        EXPECT_EQ(number(database, "SELECT COUNT(*) FROM DET_INV_PEPS WHERE FACTURA='" + factura + "'"), 1);
    }
}

// The entry folios of series E of the given invoices, lowest first.
QList<int> entryFolios(const QString& database, const QStringList& facturas)
{
    QList<int> folios;
    for (const QString& factura : facturas)
        folios << number(database, "SELECT FOLIO_ENTRADA FROM DEUDAS WHERE SERIE='E' AND FACTURA='" + factura + "'");
    // Sorting takes away which invoice got which folio, so stations that race can be checked for
    // the set of numbers they used.
    std::sort(folios.begin(), folios.end());
    return folios;
}

// Fixture for the tests that run the download inside the test process, with one open connection
// that successive runs share.
class PurchaseDownload : public ::testing::Test {
protected:
    void SetUp() override
    {
        prepare(f.path, central.wsdlUrl());
        conn = f.connect();
        home = f.path + "-home/";
        QDir().mkpath(home);
        // The variable belongs to the whole process, so TearDown removes it before another test
        // can inherit this folder. The folder name ends in a slash because file names such as
        // SCRIPT.SQL are appended to it directly.
        qputenv("TRESOLAN_HOME", home.toUtf8());
    }
    void TearDown() override { qunsetenv("TRESOLAN_HOME"); }

    QStringList download(const QStringList& answer)
    {
        // The answer stays in force for later calls until it is replaced. The kill test depends on
        // that: it sets one reply, which serves both the child's run and its own.
        central.reply("atualizaCompras", answer);
        return run(*conn);
    }
    double scalar(const QString& sql) { return number(f.path, sql); }
    QVariant row4(const QString& column)
    {
        return readCommitted(f.path, "SELECT " + column + " FROM PROC_WS_VR WHERE ID_PROC=4");
    }
    QStringList reports()
    {
        // Goes over the calls recorded since the double was created, so reports of earlier runs in
        // the same test are included and a later run is checked through last(). An entry reads
        // like "3001,3002,3003|4|2": web numbers, process, status.
        QStringList sent;
        for (const SoapCall& call : central.soap().calls())
            if (call.operation == "sendStatusProc")
                sent << call.value("foliosRefList") + "|" + call.value("proceso") + "|" + call.value("status");
        return sent;
    }

    // Members are destroyed in reverse order, so conn closes before the double and the database
    // fixture it relies on go away. Keep f first.
    StockFixture f{"purchasedl"};
    CentralDouble central{"TresolanWSService", "TresolanWSPort"};
    std::unique_ptr<TCON_DB> conn;
    QString home;
};

TEST_F(PurchaseDownload, NewPurchasesBecomeInvoicesWithPayableStockAndLayers)
{
    // The count is of purchases stored, not received: the reply brings three, and F-090 is in the
    // database already.
    EXPECT_EQ(download(reply()), (QStringList{"OK", "PROCESS SUCCES COMPRAS:2"}));
    EXPECT_EQ(central.soap().calls().first().value("folioTxnLast"), "3000");
    EXPECT_EQ(scalar("SELECT FOLIO_ENTRADA FROM DEUDAS WHERE FACTURA='F-100'"), 42);
    EXPECT_EQ(scalar("SELECT FOLIO_ENTRADA FROM DEUDAS WHERE FACTURA='F-101'"), 43);
    const QString f100 = "FROM DEUDAS WHERE FACTURA='F-100' AND ID_PROV='P01'";
    // Ten units at 116.00 with VAT make 1160, which splits into 1000 net and 160 VAT at 16 %. P1
    // carries no IEPS, so that amount is 0.
    EXPECT_DOUBLE_EQ(scalar("SELECT IMPORTE " + f100), 1000);
    EXPECT_DOUBLE_EQ(scalar("SELECT IVA " + f100), 160);
    EXPECT_DOUBLE_EQ(scalar("SELECT IEPS " + f100), 0);
    EXPECT_DOUBLE_EQ(scalar("SELECT TOTAL " + f100), 1160);
    EXPECT_EQ(scalar("SELECT STATUS " + f100), 0);
    EXPECT_EQ(scalar("SELECT TRX_WEB " + f100), 3001);
    EXPECT_EQ(readCommitted(f.path, "SELECT FECHA_UPDATE_TRXWEB " + f100).toDate(), QDate(2024, 3, 6));
    EXPECT_DOUBLE_EQ(scalar("SELECT IMPORTE FROM CARTERA_PROV WHERE FOLIO='F-100'"), 1160);
    // The supplier payment screen lists it owing its whole total.
    bool listed = false;
    for (const TMapString& invoice : SupplierPayment::invoices(*conn, "P01"))
        if (invoice.value("FOLIO") == "F-100") {
            listed = true;
            EXPECT_DOUBLE_EQ(invoice.value("SALDO").toDouble(), 1160);
        }
    EXPECT_TRUE(listed);
    // Its charge is the one a captured invoice books, shown among the payable's movements.
    TCTAXPAG payables(*conn);
    db::Query movements;
    payables.GET_PAGOS(movements, "F-100", "P01");
    // A fatal check, since the field reads below need a current row. The next() further down must
    // then reach the end, which proves the invoice has exactly one movement.
    ASSERT_FALSE(movements.eof());
    EXPECT_EQ(movements.field("TIPO_DOC").asInt(), 1);
    EXPECT_EQ(movements.field("TIPO_MOV").asInt(), 1);
    EXPECT_EQ(movements.field("TIPO_PAGO").asInt(), 20);
    EXPECT_EQ(movements.field("CONCEPTO").asString(), "NUEVA FACTURA");
    EXPECT_DOUBLE_EQ(movements.field("CARGO").asDouble(), 1160);
    movements.next();
    EXPECT_TRUE(movements.eof());
    EXPECT_EQ(scalar("SELECT SUM(CANTIDAD) FROM DET_COMPRA WHERE FACTURA='F-100'"), 10);
    EXPECT_EQ(scalar("SELECT SUM(CANTIDAD) FROM MOVALM WHERE STATUS=6 AND ALMACEN='ALM1' AND VALE='F-100'"), 10);
    EXPECT_EQ(scalar("SELECT SUM(CANTIDAD_ENT) FROM DET_INV_PEPS WHERE FACTURA='F-100'"), 10);
    // 10 of F-100 plus 4 of F-101. The five of F-090 were seeded without stock and are not added
    // when the download meets it again.
    EXPECT_DOUBLE_EQ(agreedStock(f.path), 14);
    expectStoredOnce(f.path);
    // 3003 is reported together with the two new ones: a purchase already stored whose lines match
    // counts as received.
    EXPECT_EQ(reports(), QStringList{"3001,3002,3003|4|2"});
    EXPECT_EQ(row4("STATUS_EXEC_SCRIPT").toInt(), 10);
    EXPECT_EQ(row4("DESCRIPCION_RES").toString(), "OK SUCCES ");
    EXPECT_EQ(row4("FECHA_PARAM_LAST").toString(), kFecha);
    // The trace script names the purchases; it is never run.
    const QString script = QString::fromLatin1(readAll(home + "SCRIPT.SQL"));
    // Three and not two: the script also covers F-090, although nothing is written for it. The
    // same holds for the XML file below.
    EXPECT_EQ(script.count("DEUDAS ("), 3);
    EXPECT_EQ(QString::fromLatin1(readAll(home + "test.xml")).count("<factura>"), 3);

    // The same reply again writes nothing and reports the three again.
    EXPECT_EQ(download(reply()), (QStringList{"OK", "PROCESS SUCCES COMPRAS:0"}));
    expectStoredOnce(f.path);
    EXPECT_DOUBLE_EQ(agreedStock(f.path), 14);
    EXPECT_EQ(reports().last(), "3001,3002,3003|4|2");
}

TEST_F(PurchaseDownload, AKnownPurchaseWithOtherLinesIsNeitherWrittenNorReported)
{
    // Six units against the five stored under web number 3003. The run still ends in OK with a
    // count of 0, but 3003 is left out of the report, and the stored quantity of 5 and total of
    // 580 stay as they were.
    central.reply("atualizaCompras", {"OK", kFecha, CatalogFixture::document("COMPRAS", {header("3003", "F-090")}),
                                      CatalogFixture::document("COMPRAITEMS", {item("3003", "6")})});
    EXPECT_EQ(run(*conn), (QStringList{"OK", "PROCESS SUCCES COMPRAS:0"}));
    EXPECT_TRUE(reports().isEmpty());
    EXPECT_EQ(scalar("SELECT SUM(CANTIDAD) FROM DET_COMPRA WHERE FACTURA='F-090'"), 5);
    EXPECT_DOUBLE_EQ(scalar("SELECT TOTAL FROM DEUDAS WHERE FACTURA='F-090'"), 580);
}

TEST_F(PurchaseDownload, RepliesWithoutPurchasesOrWithoutLinesStoreNothing)
{
    // Two elements, the result word and the date, mean there is nothing to download. That is a
    // success and moves FECHA_PARAM_LAST forward, unlike the three-element reply below, which has
    // headers without lines and is an error.
    EXPECT_EQ(download({"OK", kFecha}), (QStringList{"OK", "PROCESS SUCCES COMPRAS:0"}));
    EXPECT_EQ(row4("DESCRIPCION_RES").toString(), "OK SUCCES SIN DATOS");
    EXPECT_EQ(row4("FECHA_PARAM_LAST").toString(), kFecha);
    EXPECT_TRUE(reports().isEmpty());

    struct Case {
        QStringList answer;
        QString message;
    };
    // One reply with its lines cut off, one whole but with the date in another format, and one
    // with the result word alone and so no date at all.
    const QList<Case> cases{
        {reply().mid(0, 3), "SIN DETALLE COMPRA ..."},
        {{"OK", "2024-03-06 09:30", reply()[2], reply()[3]},
         "Error: RESPUESTA NO VALIDA DEL SERVICIO CENTRAL: 2024-03-06 09:30"},
        {{"OK"}, "Error: RESPUESTA NO VALIDA DEL SERVICIO CENTRAL: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        const QStringList out = download(c.answer);
        // For these refusals the number in the marker equals the elements in the reply, so the
        // three cases give I3, I4 and I1.
        EXPECT_TRUE(out.contains("ERROR EN I" + QString::number(c.answer.size()))) << out.join('\n').toStdString();
        EXPECT_EQ(out.last(), c.message);
        EXPECT_EQ(row4("STATUS_EXEC_SCRIPT").toInt(), 6);
        EXPECT_EQ(row4("DESCRIPCION_RES").toString(), "ERROR AL GENERAR SCRIPT" + c.message);
        // The empty reply at the start of the test left kFecha here, so the first case shows that
        // a failed run clears the date instead of keeping the last good one.
        EXPECT_TRUE(row4("FECHA_PARAM_LAST").toString().isEmpty());
        // The one row is the seeded F-090.
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM DEUDAS"), 1);
    }
    EXPECT_TRUE(reports().isEmpty());
}

TEST_F(PurchaseDownload, AFailingPurchaseKeepsTheOnesBeforeItAndStopsTheRun)
{
    struct Case {
        const char* name;
        QList<Record> items;
        // Either empty or a field name and its new text, applied to the header of F-101 alone.
        QStringList heads;
        QString cause;
    };
    // Every case spoils F-101, the second of three purchases, so F-100 before it must survive.
    // "1O" ends in a letter O, not a zero. The 0.0004 is above zero as sent, but times a factor of
    // 1 and at three decimals it moves 0.000 units, so it is refused like a plain zero.
    const QList<Case> cases{
        {"unknown barcode",
         {item("3001", "10"), item("3002", "4", "CB-X"), item("3003", "5")},
         {},
         "Error PRODUCTO NO ENCONTRADO:F-101:1:CB-X"},
        {"garbled quantity",
         {item("3001", "10"), item("3002", "1O"), item("3003", "5")},
         {},
         "'1O' no es un valor de punto flotante válido"},
        {"garbled total",
         {item("3001", "10"), item("3002", "4"), item("3003", "5")},
         {"total", "1,160.00"},
         "'1,160.00' no es un valor de punto flotante válido"},
        {"garbled date",
         {item("3001", "10"), item("3002", "4"), item("3003", "5")},
         {"fechaFac", "05/03/2024"},
         "Error CONVERSION FECHA 05/03/2024"},
        {"negative quantity",
         {item("3001", "10"), item("3002", "-4"), item("3003", "5")},
         {},
         "LA LINEA 1 DE LA COMPRA WEB 3002 TIENE CANTIDAD -4: DEBE SER MAYOR QUE 0"},
        {"zero quantity",
         {item("3001", "10"), item("3002", "0"), item("3003", "5")},
         {},
         "LA LINEA 1 DE LA COMPRA WEB 3002 TIENE CANTIDAD 0: DEBE SER MAYOR QUE 0"},
        {"no unit at the stock's 3 decimals",
         {item("3001", "10"), item("3002", "0.0004"), item("3003", "5")},
         {},
         "LA LINEA 1 DE LA COMPRA WEB 3002 TIENE CANTIDAD 0.0004 POR 1: MUEVE 0.000 UNIDADES, DEBE SER MAYOR QUE 0"},
        {"repeated line",
         {item("3001", "10"), item("3002", "4"), item("3002", "4"), item("3003", "5")},
         {},
         "LA LINEA 1 DE LA COMPRA WEB 3002 ESTA REPETIDA"},
    };
    // Counts the cases run so far. Each stores F-100's ten units anew while earlier movements
    // stay, so the stock expected is 10 after the first case, 20 after the second and 80 after the
    // eighth.
    int stored = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the previous case stored, so that F-100 is new again and not skipped as
        // known. F-090 stays because its folio 41 is what makes the next one 42.
        for (const QString table : {"DEUDAS WHERE FACTURA", "CARTERA_PROV WHERE FOLIO", "PAGOS_COMPRAS WHERE FACTURA",
                                    "DET_COMPRA WHERE FACTURA"})
            execCommitted(f.path, "DELETE FROM " + table + "<>'F-090'");
        // Nor the folio its F-100 took, which the series' counter never hands out again.
        execCommitted(f.path, "DELETE FROM FOLIO_ENTRADA_SERIE");
        QStringList answer = reply(c.items);
        if (!c.heads.isEmpty()) {
            QList<Record> heads{header("3001", "F-100"), header("3002", "F-101"), header("3003", "F-090")};
            // Binding by reference changes the text inside the header record itself; a copy would
            // leave the reply good and the case would not fail as it should.
            for (auto& [name, text] : heads[1])
                if (name == c.heads[0])
                    text = c.heads[1];
            answer[2] = CatalogFixture::document("COMPRAS", heads);
        }
        const QStringList out = download(answer);
        // The marker is I1 although the reply has four elements: a purchase refused partway is
        // reported differently from a reply refused as a whole.
        EXPECT_TRUE(out.contains("ERROR EN I1")) << out.join('\n').toStdString();
        EXPECT_EQ(out.last(), c.cause);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM DEUDAS WHERE FACTURA='F-100'"), 1);
        // The refused purchases before it took no entry folio.
        EXPECT_EQ(scalar("SELECT FOLIO_ENTRADA FROM DEUDAS WHERE FACTURA='F-100'"), 42);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM DEUDAS WHERE FACTURA='F-101'"), 0);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM DET_COMPRA WHERE FACTURA='F-101'"), 0);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM MOVALM WHERE VALE='F-101'"), 0);
        EXPECT_EQ(row4("STATUS_EXEC_SCRIPT").toInt(), 6);
        EXPECT_EQ(row4("DESCRIPCION_RES").toString(), "ERROR AL GENERAR SCRIPT" + c.cause);
        EXPECT_TRUE(reports().isEmpty());
        // F-100 is stored again by each case, its rows above removed but not its movements.
        EXPECT_DOUBLE_EQ(agreedStock(f.path), 10 * ++stored);
        EXPECT_TRUE(PendingLayers::list(*conn).isEmpty());
        // The list was read through conn, so its transaction is finished here, before the next
        // case deletes rows through other connections.
        TCON_DB::COMMIT(conn.get(), false);
    }
}

// F-101 is refused for a product the branch does not have; once the product is known, it and
// the purchase after it take the folios that follow F-100's.
TEST_F(PurchaseDownload, ARefusedPurchaseLeavesNoGapInTheEntryFolios)
{
    // Gives the same reply to both runs. The line of F-101 asks for CB-P2, which the seed does not
    // contain, so the first run stops there and does not get to F-102.
    const auto answer = [] {
        return QStringList{
            "OK", kFecha,
            CatalogFixture::document("COMPRAS", {header("3001", "F-100"), header("3002", "F-101", "464.00"),
                                                 header("3004", "F-102", "116.00")}),
            CatalogFixture::document("COMPRAITEMS",
                                     {item("3001", "10"), item("3002", "4", "CB-P2"), item("3004", "1")})};
    };
    const QStringList refused = download(answer());
    EXPECT_EQ(refused.last(), "Error PRODUCTO NO ENCONTRADO:F-101:1:CB-P2");
    EXPECT_EQ(scalar("SELECT FOLIO_ENTRADA FROM DEUDAS WHERE FACTURA='F-100'"), 42);

    execCommitted(f.path, "INSERT INTO MATERIA (CIA,MATERIAL,CB,NOMBRE,FACTOR_CONV,UNIDAD,IVA,PORC_IVA,IEPS) VALUES "
                          "(1,'P2','CB-P2','PRODUCTO 2',1,1,'1',16,'0')");
    // F-100 is known by now, so two purchases are stored. They take 43 and 44, which shows that
    // the refused attempt used up no number.
    EXPECT_EQ(download(answer()), (QStringList{"OK", "PROCESS SUCCES COMPRAS:2"}));
    EXPECT_EQ(entryFolios(f.path, {"F-100", "F-101", "F-102"}), (QList<int>{42, 43, 44}));
    expectStoredOnce(f.path, {"F-100", "F-101", "F-102"});
    // 10 of F-100 plus 1 of F-102. The four units of F-101 are of P2, and agreedStock looks at P1
    // alone.
    EXPECT_DOUBLE_EQ(agreedStock(f.path), 11);
    EXPECT_TRUE(PendingLayers::list(*conn).isEmpty());
}

// A workstation that numbers purchases by the highest folio stored (an earlier build) stores
// one under folio 50, past the series' counter at 41, and then takes the folio each purchase
// is about to store: the purchase takes the counter's next. When it takes every folio tried,
// the run stops in Spanish with nothing of that purchase stored, and the next run stores it.
TEST_F(PurchaseDownload, AnEntryFolioAnotherWorkstationTookIsGivenUpForTheCountersNext)
{
    // With the counter at 41 and folio 50 already stored, the first number tried is 51. The other
    // workstation takes it as V-51, so F-100 gets 52 and F-101 gets 53.
    execCommitted(f.path, "INSERT INTO FOLIO_ENTRADA_SERIE (SERIE, ULTIMO) VALUES ('E', 41)");
    execCommitted(f.path, "INSERT INTO DEUDAS (CIA, ID_PROV, FACTURA, STATUS, SERIE, FOLIO_ENTRADA) VALUES "
                          "(1, 'VIEJA', 'V-50', 0, 'E', 50)");
    olderBuildTakesEntryFolios(f.path, 1);
    EXPECT_EQ(download(reply()), (QStringList{"OK", "PROCESS SUCCES COMPRAS:2"}));
    EXPECT_EQ(scalar("SELECT FOLIO_ENTRADA FROM DEUDAS WHERE FACTURA='V-51'"), 51);
    EXPECT_EQ(entryFolios(f.path, {"F-100", "F-101"}), (QList<int>{52, 53}));
    expectStoredOnce(f.path);
    EXPECT_DOUBLE_EQ(agreedStock(f.path), 14);

    // Enough takings left to beat every attempt the run makes.
    execCommitted(f.path, "UPDATE FOLIOS_VIEJA SET QUEDAN = 99");
    const QStringList answer{"OK", kFecha, CatalogFixture::document("COMPRAS", {header("3005", "F-102", "116.00")}),
                             CatalogFixture::document("COMPRAITEMS", {item("3005", "1")})};
    // The previous run ended at 53, so the attempts go 54, 55, 56, 57, 58: the run gives up after
    // the fifth and names the last one it tried. Changing the number of attempts changes this text
    // and the 59 expected below.
    const QString taken = "EL FOLIO DE ENTRADA 58 DE LA SERIE E YA ESTA EN OTRA COMPRA; INTENTE DE NUEVO";
    const QStringList refused = download(answer);
    EXPECT_EQ(refused.last(), taken);
    EXPECT_EQ(row4("DESCRIPCION_RES").toString(), "ERROR AL GENERAR SCRIPT" + taken);
    // The refusal comes while the purchase is being stored, so each table it writes is checked for
    // leftovers, stock movements included.
    for (const QString table : {"DEUDAS WHERE FACTURA", "CARTERA_PROV WHERE FOLIO", "DET_COMPRA WHERE FACTURA",
                                "MOVALM WHERE VALE", "PAGOS_COMPRAS WHERE FACTURA"})
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM " + table + "='F-102'"), 0) << table.toStdString();
    EXPECT_DOUBLE_EQ(agreedStock(f.path), 14);
    EXPECT_TRUE(PendingLayers::list(*conn).isEmpty());
    TCON_DB::COMMIT(conn.get(), false);

    execCommitted(f.path, "UPDATE FOLIOS_VIEJA SET QUEDAN = 0");
    EXPECT_EQ(download(answer), (QStringList{"OK", "PROCESS SUCCES COMPRAS:1"}));
    EXPECT_EQ(entryFolios(f.path, {"F-102"}), QList<int>{59});
    expectStoredOnce(f.path, {"F-100", "F-101", "F-102"});
    EXPECT_DOUBLE_EQ(agreedStock(f.path), 15);
}

// A workstation downloading the reply the parent's central double gives, once the start file
// exists (at once without one); "muere" kills it once the first purchase is committed.
const ChildScenarioRegistration purchaseScenario("descarga_compras", [](const QStringList& args) {
    // Arguments are database, home folder, start file and kill mode. value() gives an empty string
    // for one that is absent, so callers may leave out the last ones.
    const QString database = args.value(0), start = args.value(2);
    qputenv("TRESOLAN_HOME", args.value(1).toUtf8());
    // The hook runs just before the pending layers are committed. SIGKILL cannot be caught, so no
    // destructor or rollback code runs: the purchase is already committed and its layers are still
    // to be posted.
    if (args.value(3) == "muere")
        TINV_PEPS::beforePendingCommit = [] { std::raise(SIGKILL); };
    // Announced before the database is opened, so stations held back by a start file are all up
    // before one of them touches it.
    childReady();
    while (!start.isEmpty() && !QFile::exists(start))
        QThread::msleep(2);
    TCON_DB conn(database, USER, PASSWORD);
    QString outcome;
    try {
        outcome = run(conn).join('|');
    } catch (const std::exception& e) {
        outcome = "excepcion: " + errorText(e);
    }
    // The brackets mark out the result for resultOf and for the prefix that the two-station test
    // looks for, so the three must change together.
    std::printf("resultado [%s]\n", qPrintable(outcome));
    std::fflush(stdout);
    return 0;
});

// A workstation capturing invoice args[2] of supplier P01 in series E: one line of P1, 1 at
// 116.00 with its VAT.
const ChildScenarioRegistration captureScenario("captura_entrada", [](const QStringList& args) {
    const QString database = args.value(0), factura = args.value(2);
    qputenv("TRESOLAN_HOME", args.value(1).toUtf8());
    childReady();
    QString outcome;
    try {
        // The capture opens its connections through the factory it is given. The last callback
        // returns true whatever text it receives, so no question turns the capture down.
        InvoiceCapture capture([&] { return std::make_unique<TCON_DB>(database, USER, PASSWORD); },
                               {1, 3, "COMPRAS", "ALM1", {{"RFC_CIA", "EKU9003173C9"}, {"CN", "CAJA2"}}},
                               [](const QString&) { return true; });
        InvoiceCapture::Header h;
        h.proveedor = "P01";
        h.factura = factura;
        h.serie = "E";
        h.recepcion = QDateTime(QDate(2024, 3, 6), QTime(9, 0));
        h.fechaFactura = h.recepcion.date();
        h.vencimiento = h.recepcion.date().addDays(30);
        h.almacen = "ALM1";
        h.tipoPago = 1;
        capture.continuar(h);
        TMATERIA line;
        line.MATERIAL = "P1";
        line.COD_BAR = "CB-P1";
        line.NOMBRE = "PRODUCTO 1";
        line.CVE_UNIDAD = 1;
        line.FAC_CONV = 1;
        line.IVA = "1";
        line.IEPS = "0";
        capture.addProducts({line});
        // Runs on the capture's own connection, so it works in the same transaction as the line
        // just added. The amounts fit together: one unit, 100 net plus 16 VAT makes 116.
        execSql(capture.purchaseConnection(),
                "UPDATE DET_COMPRA SET CANTIDAD=1, PRECIO=116, PRECIO_SD=100, IMPORTE_DESC_UNI=0, PRECIOSINIVA=100, "
                "TOTAL_IVA=16, TOTAL_IEPS=0, PORC_IEPS=0, TOTAL=116, PRECIO_COMPRA_NETO=100 WHERE CIA=1 AND "
                "PROV='P01' AND FACTURA=:F",
                {{"F", factura}});
        const InvoiceCapture::Saved saved = capture.save(h);
        // The parent checks the start "guardada " and the end ": Datos Guardados correctamente",
        // and leaves the folio between them open because it depends on which station came first.
        outcome = "guardada " + h.folio + ": " + saved.messages.join(" / ");
        capture.close();
    } catch (const std::exception& e) {
        outcome = "excepcion: " + errorText(e);
    }
    std::printf("resultado [%s]\n", qPrintable(outcome));
    std::fflush(stdout);
    return 0;
});

// What a station printed as its result.
QString resultOf(ChildProgram& station)
{
    // Reading empties the output buffer, so a second call for the same station would not find the
    // result. For "resultado [OK|X]" the 11 characters of the marker are skipped and the closing
    // bracket is chopped, leaving "OK|X". Without a marker the last 400 characters come back, to
    // show in the failure message what the station did print.
    const QString out = QString::fromUtf8(station.process->readAllStandardOutput());
    const qsizetype at = out.lastIndexOf("resultado [");
    return at < 0 ? out.right(400) : out.mid(at + 11).trimmed().chopped(1);
}

TEST_F(PurchaseDownload, AKillAfterTheFirstCommitLeavesEachPurchaseStoredOnce)
{
    central.reply("atualizaCompras", reply());
    // Closes the test's connection before the child opens the same database; it is opened again
    // once the child is dead.
    conn.reset();
    QString failure;
    ChildProgram child = startChild("descarga_compras", {f.path, home, QString(), "muere"}, &failure);
    ASSERT_TRUE(child.process) << failure.toStdString();
    ASSERT_TRUE(child.waitForEnd(120000));
    // QProcess reports death by a signal as a crash. A normal exit would mean the hook did not
    // fire and the rest of the test proved nothing.
    EXPECT_EQ(child.process->exitStatus(), QProcess::CrashExit);
    // F-090 and F-100: the kill came after the first purchase was committed and before the second.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM DEUDAS"), 2);

    conn = f.connect();
    // Only F-101 is left to store. The single report checked next is this run's, so the killed one
    // sent none.
    EXPECT_EQ(run(*conn), (QStringList{"OK", "PROCESS SUCCES COMPRAS:1"}));
    EXPECT_EQ(reports(), QStringList{"3001,3002,3003|4|2"});
    // What the kill left to post is posted at the next start.
    EXPECT_EQ(PendingLayers::recover(f.path, USER, PASSWORD, 0), 1);
    expectStoredOnce(f.path);
    EXPECT_DOUBLE_EQ(agreedStock(f.path), 14);
}

// A workstation killed at random points of the download, ten times: each purchase is whole or
// absent, row 4 shows how the run was cut, and the next start and run store each one once.
TEST(PurchaseDownloadServer, KillsAtRandomPointsLeaveWholePurchasesAndTheNextRunEndsTheWork)
{
    if (!TestServer::installed())
        GTEST_SKIP() << "sin servidor Firebird";
    TestServer server;
    CentralDouble central{"TresolanWSService", "TresolanWSPort"};
    const QString name = server.freshCompany("compras_muertes");
    prepare(name, central.wsdlUrl());
    QTemporaryDir home;
    const auto row4 = [&](const QString& column) {
        return readCommitted(name, "SELECT " + column + " FROM PROC_WS_VR WHERE ID_PROC=4").toInt();
    };
    constexpr int kPerRound = 8;
    QStringList facturas;
    int idTrans = 0;
    // The start file is empty, so the child begins at once, and the kill mode is absent, so the
    // kill comes from the loop at a time of its own.
    const KillLoop loop{"descarga_compras", {name, home.path() + "/", QString()}};
    const int rounds = loop.run(
        [&](int round) {
            QList<Record> heads;
            QList<Record> items;
            facturas.clear();
            for (int k = 0; k < kPerRound; ++k) {
                // Web numbers do not repeat between rounds: round 1 uses 4008 to 4015. A repeated
                // number would be taken as stored already and would spoil the counts.
                const QString trx = QString::number(4000 + round * kPerRound + k);
                facturas << "F-" + trx;
                heads << header(trx, facturas.last(), "116.00");
                items << item(trx, "1");
            }
            central.reply("atualizaCompras", {"OK", kFecha, CatalogFixture::document("COMPRAS", heads),
                                              CatalogFixture::document("COMPRAITEMS", items)});
            central.soap().script({{Step::Accept, int(QRandomGenerator::global()->bounded(400))}});
            // Kept from before the child starts. If it is unchanged afterwards, the run had not
            // begun when the kill came.
            idTrans = row4("ID_TRANS");
        },
        [&](int) {
            const ReadsOnOneConnection reads(name);
            // The next start posts the layers the kill left; then each purchase is whole or absent.
            PendingLayers::recover(name, USER, PASSWORD, 0);
            int stored = 0;
            for (const QString& factura : facturas) {
                const int heads = number(name, "SELECT COUNT(*) FROM DEUDAS WHERE FACTURA='" + factura + "'");
                // A failure here returns from this lambda and not from the whole test.
                ASSERT_LE(heads, 1) << factura.toStdString();
                if (heads == 1) {
                    ++stored;
                    expectStoredOnce(name, {factura});
                }
            }
            // Row 4 tells how far the run got: ID_TRANS unchanged means it had not begun, STATUS 1
            // that it was waiting for the service, STATUS 10 that the reply was in.
            const int status = row4("STATUS"), script = row4("STATUS_EXEC_SCRIPT");
            if (row4("ID_TRANS") == idTrans) {
                EXPECT_EQ(stored, 0);  // killed before the run started
            } else if (status == 1) {
                EXPECT_EQ(script, 0);  // killed during the call
                EXPECT_EQ(stored, 0);
            } else {
                EXPECT_EQ(status, 10);
                // With the reply in, a script status of 0 means the run was cut before its end,
                // with some, none or even all of the purchases stored. A 10 is accepted only when
                // all eight are there.
                EXPECT_TRUE(script == 0 || (script == 10 && stored == kPerRound)) << script << " " << stored;
            }
            // Each purchase is one unit, so the stock equals the number of payables less the
            // seeded F-090.
            EXPECT_DOUBLE_EQ(agreedStock(name), number(name, "SELECT COUNT(*) FROM DEUDAS") - 1);
            TCON_DB conn(name, USER, PASSWORD);
            // The same reply again stores just what is missing: if the kill left 3 of the 8, this
            // run must report 5.
            EXPECT_EQ(run(conn), (QStringList{"OK", "PROCESS SUCCES COMPRAS:" + QString::number(kPerRound - stored)}));
            expectStoredOnce(name, facturas);
            EXPECT_TRUE(PendingLayers::list(conn).isEmpty());
            TCON_DB::COMMIT(&conn, true);
        });
    // Guards against a loop that ended early: with fewer than three rounds the kills would say
    // little.
    EXPECT_GE(rounds, 3);
    EXPECT_DOUBLE_EQ(agreedStock(name), rounds * kPerRound);
}

// Two workstations on the server download one reply at once, both finding the first purchase
// missing: each purchase is stored once and neither run fails.
TEST(PurchaseDownloadServer, TwoWorkstationsStoreEachPurchaseOnce)
{
    if (!TestServer::installed())
        GTEST_SKIP() << "sin servidor Firebird";
    TestServer server;
    CentralDouble central{"TresolanWSService", "TresolanWSPort"};
    QList<Record> heads;
    QList<Record> items;
    QStringList facturas;
    // Four purchases of one unit each, so the stock expected at the end equals the number of
    // invoices.
    for (int trx = 3101; trx <= 3104; ++trx) {
        facturas << "F-" + QString::number(trx);
        heads << header(QString::number(trx), facturas.last(), "116.00");
        items << item(QString::number(trx), "1");
    }
    central.reply("atualizaCompras", {"OK", kFecha, CatalogFixture::document("COMPRAS", heads),
                                      CatalogFixture::document("COMPRAITEMS", items)});
    const QString name = server.freshCompany("compras_servidor");
    prepare(name, central.wsdlUrl());
    int loaded = 0;
    // The INSERT is for the payable of F-3101, the row both stations want first. The wrapper ends
    // the test if the helper fails fatally, which would otherwise return from the helper alone.
    // loaded gets what the two stations stored between them, for example 3 and 1, and must come to
    // 4.
    ASSERT_NO_FATAL_FAILURE(runTwoWaitingStations("descarga_compras", name,
                                                  "INSERT INTO DEUDAS (CIA,ID_PROV,FACTURA) VALUES (1,'P01','F-3101')",
                                                  "resultado [OK|PROCESS SUCCES COMPRAS:", &loaded));
    EXPECT_EQ(loaded, facturas.size());
    expectStoredOnce(name, facturas);
    // The folios follow F-090's 41 with no repeat and no gap.
    EXPECT_EQ(entryFolios(name, facturas), (QList<int>{42, 43, 44, 45}));
    EXPECT_DOUBLE_EQ(agreedStock(name), facturas.size());
    TCON_DB check(name, USER, PASSWORD);
    EXPECT_TRUE(PendingLayers::list(check).isEmpty());
    TCON_DB::COMMIT(&check, true);
}

// One workstation captures purchases in series E while another downloads purchases of the same
// series, round after round, each holding its new entry folio uncommitted (its payable waits on
// a held row) while the other takes one: each purchase is stored once under a folio of its own,
// and no capture or download fails.
TEST(PurchaseDownloadServer, CapturesAndDownloadsInOneSeriesNeverTakeTheSameEntryFolio)
{
    if (!TestServer::installed())
        GTEST_SKIP() << "sin servidor Firebird";
    TestServer server;
    CentralDouble central{"TresolanWSService", "TresolanWSPort"};
    const QString name = server.freshCompany("compras_capturas");
    prepare(name, central.wsdlUrl());
    QTemporaryDir home;
    constexpr int kRounds = 8;
    QStringList facturas;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("vuelta " + std::to_string(round));
        const QString trx = QString::number(5000 + round);
        const QString downloaded = "F-" + trx, captured = "C-" + trx;
        facturas << downloaded << captured;
        central.reply("atualizaCompras",
                      {"OK", kFecha, CatalogFixture::document("COMPRAS", {header(trx, downloaded, "116.00")}),
                       CatalogFixture::document("COMPRAITEMS", {item(trx, "1")})});
        const auto start = [&](bool capture) {
            QString failure;
            ChildProgram station = capture
                                       ? startChild("captura_entrada", {name, home.path() + "/", captured}, &failure)
                                       : startChild("descarga_compras", {name, home.path() + "/", QString()}, &failure);
            // An EXPECT because ASSERT macros need a function that returns void. The callers
            // assert on the process instead.
            EXPECT_TRUE(station.process) << failure.toStdString();
            return station;
        };
        // Even rounds the capture holds its folio first, odd rounds the download.
        const bool captureFirst = round % 2 == 0;
        // Declared outside the block below so that both stations outlive the hold and can finish
        // after it is released.
        ChildProgram first, second;
        {
            // Takes the payable row that the first station will insert, without committing it.
            // That station has its entry folio by then and stops here, still uncommitted, until
            // the block ends and gives the row up.
            RowHold hold(name, "INSERT INTO CARTERA_PROV (CIA, TIPO_DOC, CVE_PROV, FOLIO) VALUES (1, 1, 'P01', '"
                                   + (captureFirst ? captured : downloaded) + "')");
            first = start(captureFirst);
            ASSERT_TRUE(first.process);
            // The second station must not start earlier: before this point the first may not have
            // its folio yet, and the two would not overlap.
            ASSERT_TRUE(hold.waitUntilWaiting(1));
            second = start(!captureFirst);
            ASSERT_TRUE(second.process);
            // The second ends, or waits on the first's folio.
            QElapsedTimer waited;
            waited.start();
            // Each pass looks for the second station's end and for statements on two connections,
            // the sign that it is blocked as well. Either one lets the hold go; neither within 120
            // seconds fails the test.
            while (!second.process->waitForFinished(100)
                   && !waitForStatements(name, {.text = {}, .connections = 2}, 100))
                ASSERT_LT(waited.elapsed(), 120000);
        }
        ASSERT_TRUE(first.waitForEnd(120000));
        ASSERT_TRUE(second.waitForEnd(120000));
        // The roles swap each round, so the results are sorted by kind before they are compared.
        const QString captureResult = resultOf(captureFirst ? first : second);
        const QString downloadResult = resultOf(captureFirst ? second : first);
        EXPECT_TRUE(captureResult.startsWith("guardada ") && captureResult.endsWith(": Datos Guardados correctamente"))
            << captureResult.toStdString();
        EXPECT_EQ(downloadResult, "OK|PROCESS SUCCES COMPRAS:1");
    }
    expectStoredOnce(name, facturas);
    const QList<int> folios = entryFolios(name, facturas);
    // A set drops repeats, so 16 invoices from eight rounds must leave 16 numbers. Gaps are not
    // checked here, unlike in the test with two downloads.
    EXPECT_EQ(QSet<int>(folios.begin(), folios.end()).size(), facturas.size());
    EXPECT_DOUBLE_EQ(agreedStock(name), facturas.size());
    TCON_DB check(name, USER, PASSWORD);
    EXPECT_TRUE(PendingLayers::list(check).isEmpty());
    TCON_DB::COMMIT(&check, true);
}

}  // namespace
