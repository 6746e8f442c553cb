/*
 * Runs the download of web transfers and of physical counts against test databases, with a double
 * of the central service giving the replies. A test sets a reply, runs the download through
 * TWEB_PROCCES, and then compares the returned lines, the stored rows and the state kept in row 6
 * of PROC_WS_VR. Stock is checked by three separate sums that have to agree. The server tests
 * start workstations as child processes, either two at once or one that is killed, and look at
 * what the database holds afterwards.
 */
#include "CatalogFixture.h"
#include "CentralDouble.h"
#include "KillLoop.h"
#include "StockFixture.h"
#include "RowHold.h"
#include "inventory/records/MovementCodes.h"
#include "inventory/rules/TTRASPASOSBUS.h"
#include "support/TestDb.h"
#include "support/TestFiles.h"
#include "support/TestSql.h"
#include "inventory/rules/PendingLayers.h"
#include "support/TestChild.h"
#include "support/TestServer.h"
#include "sync/rules/TWEB_PROCCES.h"
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

const QString USER = TestDb::USER_LINE;
const QString PASSWORD = TestDb::PASSWORD_LINE;

// ALM1 holds 100 of P1 (barcode CB-P1) in one layer at 2.50; ALM2 receives. The entry-folio
// counter stands at 120 and web transfer 900 is already here.
void prepare(const QString& database, const QString& wsdl)
{
    execCommitted(database,
                  "INSERT INTO FAC_ELEC_WS (ID_WS,DESC_WS,WSDL,PORT,SERVICE,ACTIVO,TIMEOUT) "
                  "VALUES (1000,'CENTRAL',:WSDL,'TresolanWSPort','TresolanWSService',0,0)",
                  {{"WSDL", wsdl}});
    // Row 6 is where the transfer download records its progress and outcome; the tests read it
    // back through row6().
    execCommitted(database, "INSERT INTO PROC_WS_VR (ID_PROC,TIPO_PROC,ID_TRANS,STATUS,STATUS_EXEC_SCRIPT,"
                            "ULTIMA_TRANS_EXITOSA) VALUES (6,0,0,0,0,0)");
    execCommitted(database, "INSERT INTO MATERIA (CIA,MATERIAL,CB,NOMBRE,FACTOR_CONV,UNIDAD) VALUES "
                            "(1,'P1','CB-P1','PRODUCTO 1',1,1)");
    // This row makes 900 a known transfer, so a reply naming it again must not store it. It also
    // means that ENT_CAJAS counts start at 1: two new transfers give 3.
    execCommitted(database, "INSERT INTO ENT_CAJAS (CIA,FOLIO,FECHA,TIPO_ING,CAM_OR,CAM_DEST,STATUS,FOLIO_WEB) "
                            "VALUES (1,5,'2024-03-01',3,'ALM1','ALM2',0,'900')");
    TCON_DB conn(database, USER, PASSWORD);
    StockFixture::post(conn, {.almacen = "ALM1", .material = "P1", .status = MovCode::ENTRADA_DIRECTA,
                              .cantidad = 100, .compra = 2.5});
    // The inner call with 0 reads the counter and the outer one adds the difference, so it ends at
    // 120 whatever it held before. The next two transfers then take folios 121 and 122.
    TTRASPASOSBUS::GET_LAST_FOLIO(120 - TTRASPASOSBUS::GET_LAST_FOLIO(0, conn), conn);
    // TINV_PEPS is given the database name rather than this connection, so the movement and the
    // counter are committed before it starts.
    TCON_DB::COMMIT(&conn, true);
    TINV_PEPS peps(database, USER, PASSWORD);
    // The layer repeats the quantity and cost of the movement posted above. Without it the ledger
    // would show 100 and the layers 0, and agreedStock() would fail from the start.
    EXPECT_EQ(peps.EXEC_INVPEPS({StockFixture::layerRow("ALM1", "P1", MovCode::ENTRADA_DIRECTA, 100, 2.5)}), "");
    peps.FREE_OBJ();
}

// The arguments are fixed so that the tests differ in the reply and the database state alone; ALM2
// is the receiving warehouse.
QStringList receive(TCON_DB& conn)
{
    return TWEB_PROCCES().LOAD_PROCESS_TRASPASO_DESTINO(conn, 5, "pc", QDateTime::currentDateTime(), "ALM2", 3, "pp",
                                                        900);
}

double number(const QString& database, const QString& sql) { return readCommitted(database, sql).toDouble(); }

// Stock, ledger and open layers of P1 in a warehouse, which must agree.
double agreedStock(const QString& database, const QString& alm)
{
    const QString where = " WHERE MATERIAL='P1' AND ALMACEN='" + alm + "'";
    // COALESCE turns the null sum of a warehouse without rows into 0, so an untouched ALM2 reads
    // as 0.
    const double stock = number(database, "SELECT COALESCE(SUM(FINAL),0) FROM EXISTENCIA" + where);
    // Status codes below 20 add stock and the rest subtract it. A transfer writes status 3 in ALM2
    // and 23 in ALM1, so ALM1 after two transfers of 24 gives 100 - 24 - 24 = 52.
    const double ledger =
        number(database, "SELECT COALESCE(SUM(IIF(STATUS<20,CANTIDAD,-CANTIDAD)),0) FROM MOVALM" + where);
    // What remains open in a layer is its entries less its issues. Warehouse and product have
    // other column names here, so the shared WHERE text cannot be used.
    const double layers = number(database, "SELECT COALESCE(SUM(CANTIDAD_ENT-CANTIDAD_SAL),0) FROM DET_INV_PEPS "
                                           "WHERE PRODUCTO='P1' AND ALMACEN='" + alm + "'");
    // These checks do not stop the caller: a mismatch is reported with the warehouse name and the
    // stock figure is still returned for the caller's own comparison.
    EXPECT_DOUBLE_EQ(stock, ledger) << alm.toStdString();
    EXPECT_DOUBLE_EQ(stock, layers) << alm.toStdString();
    return stock;
}

// The transfers document and its lines document.
struct TransferDocs {
    // The heads differ in num_trx alone. The folio_mov of 7 is the sender's number and is not the
    // folio the transfer gets here, which comes from the local counter.
    static QString heads(const QStringList& webs)
    {
        QList<CatalogFixture::Record> rows;
        for (const QString& web : webs)
            rows << CatalogFixture::Record{{"folio_mov", "7"}, {"fechaMov", "2024-03-05"}, {"id_alm", "ALM1"},
                                           {"id_alm_dest", "ALM2"}, {"num_trx", web}};
        return CatalogFixture::document("DOCTOSITEMS", rows);
    }
    // One box of 2 × 12 per web transfer.
    static QString lines(const QList<QPair<QString, QString>>& webAndCb, const QString& cantidad = "2")
    {
        // The cantidad argument applies to web transfer 902 alone and the others keep 2. A test
        // can so spoil the second transfer of a reply while the first stays good.
        QList<CatalogFixture::Record> rows;
        for (const auto& [web, cb] : webAndCb)
            rows << CatalogFixture::Record{{"idMaterial", "P1"}, {"cantidad", web == "902" ? cantidad : "2"},
                                           {"cb", cb},           {"item", "1"},
                                           {"fac_conv", "12"},   {"num_trx", web},
                                           {"pVenta", "10.5"}};
        return CatalogFixture::document("DOCTOITEMS", rows);
    }
};

// Gives each test its own company with the stock of prepare(), a service double and an open
// connection. CountDownload derives from it to reuse the same set-up.
class TransferDownload : public ::testing::Test, protected TransferDocs {
protected:
    void SetUp() override
    {
        // The seed data is committed through connections of its own before conn is opened, and it
        // needs the double's address, which is stored as the service's WSDL.
        prepare(f.path, central.wsdlUrl());
        conn = f.connect();
        home = f.path + "-home/";
        QDir().mkpath(home);
        // The download writes files under this folder, such as the TEST4.XML read by the first
        // test. The variable belongs to the whole process, so TearDown() clears it for the tests
        // that follow.
        qputenv("TRESOLAN_HOME", home.toUtf8());
    }
    void TearDown() override { qunsetenv("TRESOLAN_HOME"); }

    // Sets the reply before the run, because the download makes its call inside receive(). The
    // elements of the reply are the status, the date, the heads and the lines, in that order.
    QStringList run(const QStringList& reply)
    {
        central.reply("obtenerTraspasoDestino", reply);
        return receive(*conn);
    }
    double scalar(const QString& sql) { return f.scalar(sql); }
    // Reads one column of the run's state row. The column name is joined into the SQL, so it has
    // to be a literal from the tests.
    QVariant row6(const QString& column)
    {
        return readCommitted(f.path, "SELECT " + column + " FROM PROC_WS_VR WHERE ID_PROC=6");
    }
    // The leading :: is needed because this member hides the free function of the same name, which
    // takes the database as well.
    double agreedStock(const QString& alm) { return ::agreedStock(f.path, alm); }

    // Members are destroyed in reverse order, so conn closes before the service double and the
    // database fixture go away. Keep conn declared after f.
    StockFixture f{"transferdl"};
    CentralDouble central{"TresolanWSService", "TresolanWSPort"};
    std::unique_ptr<TCON_DB> conn;
    QString home;
};

TEST_F(TransferDownload, NewTransfersAreStoredOnceWithFoliosMovementsAndLayers)
{
    // Transfer 900 is already stored, so two of these three are new and the run must report 2.
    const QStringList reply{"OK", "06/03/2024 09:30:00", heads({"900", "901", "902"}),
                            lines({{"900", "CB-P1"}, {"901", "CB-P1"}, {"902", "CB-P1"}})};
    EXPECT_EQ(run(reply), (QStringList{"OK", "PROCESS SUCCES OBTENER TRASPASOS:2"}));
    // The request carries the folio 900 that receive() passes as its last argument.
    EXPECT_EQ(central.soap().calls().last().value("folioTxnLast"), "900");
    // The counter stood at 120, so the new transfers take the next two folios in the order of the
    // reply.
    EXPECT_EQ(scalar("SELECT FOLIO FROM ENT_CAJAS WHERE FOLIO_WEB='901'"), 121);
    EXPECT_EQ(scalar("SELECT FOLIO FROM ENT_CAJAS WHERE FOLIO_WEB='902'"), 122);
    for (const QString vale : {"121", "122"}) {
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM INV_CAJAS WHERE FOLIO_ENT=" + vale), 1) << vale.toStdString();
        // The quantity is 2 boxes of 12, which makes 24 units. The movement takes its date from
        // the reply and not from the clock: 06/03/2024 is read day first, as 6 March.
        EXPECT_EQ(scalar("SELECT SUM(CANTIDAD) FROM MOVALM WHERE ALMACEN='ALM2' AND STATUS=3 AND "
                         "FECHA='2024-03-06 09:30:00' AND VALE='" + vale + "'"),
                  24);
        // The other half of the transfer: the same 24 units leave ALM1 under the same folio and
        // date.
        EXPECT_EQ(scalar("SELECT SUM(CANTIDAD) FROM MOVALM WHERE ALMACEN='ALM1' AND STATUS=23 AND "
                         "FECHA='2024-03-06 09:30:00' AND VALE='" + vale + "'"),
                  24);
    }
    // Two transfers of 24 leave ALM1 with 100 - 48 = 52 and give ALM2 its 48.
    EXPECT_DOUBLE_EQ(agreedStock("ALM1"), 52);
    EXPECT_DOUBLE_EQ(agreedStock("ALM2"), 48);
    EXPECT_EQ(row6("STATUS_EXEC_SCRIPT").toInt(), 10);
    EXPECT_EQ(row6("DESCRIPCION_RES").toString(), "OK SUCCES ");
    // The date is kept as the text the service sent, and it is stored when the run succeeds; a
    // failing run leaves the column empty.
    EXPECT_EQ(row6("FECHA_PARAM_LAST").toString(), "06/03/2024 09:30:00");
    // The pattern matches the opening tags DOCTOSITEMS and DOCTOITEMS, one from each document.
    // Closing tags begin with "</" and are not counted, so 2 means both documents are in the file.
    EXPECT_EQ(QString::fromLatin1(readAll(home + "TEST4.XML")).count("<DOCTO"), 2);

    // The same reply again stores nothing.
    EXPECT_EQ(run(reply), (QStringList{"OK", "PROCESS SUCCES OBTENER TRASPASOS:0"}));
    // The three rows are the seeded 900 with 901 and 902; a repeated reply adds no row and moves
    // no stock.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ENT_CAJAS"), 3);
    EXPECT_DOUBLE_EQ(agreedStock("ALM2"), 48);
}

TEST_F(TransferDownload, AFailingTransferKeepsTheOnesBeforeItAndEndsWithItsCause)
{
    struct Case {
        const char* name;
        QString cb;
        QString cantidad;
        QString cause;
    };
    const QList<Case> cases{
        {"unknown barcode", "CB-X", "2", "ERROR:  NO SE ENCUENTRA CVE MATERIAL CB:CB-X"},
        {"garbled quantity", "CB-P1", "1O", "'1O' no es un valor de punto flotante válido"},
    };
    int stored = 0;
    for (const Case& c : cases) {
        // Each case leaves its first transfer stored, so the next case needs fresh numbers: 901
        // and 902 first, then 903 and 904.
        const QString web = QString::number(901 + 2 * stored);
        const QString next = QString::number(902 + 2 * stored);
        // The bad line belongs to the second transfer of the reply.
        QString doc = lines({{"901", "CB-P1"}, {"902", c.cb}}, c.cantidad);
        // The document is built with 901 and 902 because lines() gives the special quantity to 902
        // alone, and the numbers are changed afterwards. The tag is part of the pattern so that no
        // other text is touched.
        doc.replace("<num_trx>901<", "<num_trx>" + web + "<").replace("<num_trx>902<", "<num_trx>" + next + "<");
        const QStringList out = run({"OK", "06/03/2024 09:30:00", heads({web, next}), doc});
        // Counted before the checks, because the good first transfer of this case is already part
        // of the expected stock.
        ++stored;
        const QString failure = "ERROR AL INSERTAR TRASPSO FOLWEB:" + next + " :" + c.cause;
        EXPECT_TRUE(out.contains("ERROR EN I1")) << c.name;
        EXPECT_TRUE(out.contains(failure)) << c.name;
        // The cause comes last in the returned lines, while the line naming the web folio is
        // somewhere before it.
        EXPECT_EQ(out.last(), "EXECPTION:" + c.cause) << c.name;
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM ENT_CAJAS WHERE FOLIO_WEB='" + web + "'"), 1) << c.name;
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM ENT_CAJAS WHERE FOLIO_WEB='" + next + "'"), 0) << c.name;
        // Status 6 marks a run that failed after its reply had arrived. It is set even though one
        // transfer was stored.
        EXPECT_EQ(row6("STATUS_EXEC_SCRIPT").toInt(), 6) << c.name;
        EXPECT_EQ(row6("DESCRIPCION_RES").toString(), "ERROR AL GENERAR SCRIPT" + failure) << c.name;
        EXPECT_TRUE(row6("FECHA_PARAM_LAST").toString().isEmpty()) << c.name;
        // One transfer of 24 per case stays: after the second case ALM2 has 48 and ALM1 has 52.
        // The failed transfer has left no trace in either.
        EXPECT_DOUBLE_EQ(agreedStock("ALM2"), 24 * stored) << c.name;
        EXPECT_DOUBLE_EQ(agreedStock("ALM1"), 100 - 24 * stored) << c.name;
    }
}

// A line that moves no unit of stock, or a line number twice in one transfer, refuses that transfer: the
// ones before it stay, nothing of it is stored and the run stops there.
TEST_F(TransferDownload, BadQuantitiesAndRepeatedLinesRefuseTheirTransfer)
{
    // Builds one line with a free item number and quantity, which lines() cannot do since it gives
    // a transfer a single line numbered 1.
    const auto line = [](const QString& web, const QString& item, const QString& cantidad) {
        return CatalogFixture::Record{{"idMaterial", "P1"}, {"cantidad", cantidad}, {"cb", "CB-P1"},   {"item", item},
                                      {"fac_conv", "12"},   {"num_trx", web},       {"pVenta", "10.5"}};
    };
    struct Case {
        const char* name;
        QList<QPair<QString, QString>> badLines;  // item and quantity of the second transfer's lines
        QString cause;
    };
    // The %1 stands for the web number, which is filled in once the case has its numbers. The
    // third quantity is above zero but 0.00001 × 12 = 0.00012, which is 0.000 at three decimals
    // and so moves nothing. In the last case the repeat is not next to its twin, so comparing
    // neighbouring lines would miss it.
    const QList<Case> cases{
        {"negative quantity", {{"1", "-5"}}, "LA LINEA 1 DEL TRASPASO WEB %1 TIENE CANTIDAD -5: DEBE SER MAYOR QUE 0"},
        {"zero quantity", {{"1", "0"}}, "LA LINEA 1 DEL TRASPASO WEB %1 TIENE CANTIDAD 0: DEBE SER MAYOR QUE 0"},
        {"no unit at the stock's 3 decimals",
         {{"1", "0.00001"}},
         "LA LINEA 1 DEL TRASPASO WEB %1 TIENE CANTIDAD 0.00001 POR 12: MUEVE 0.000 UNIDADES, DEBE SER MAYOR QUE 0"},
        {"repeated line", {{"1", "2"}, {"2", "1"}, {"1", "2"}}, "LA LINEA 1 DEL TRASPASO WEB %1 ESTA REPETIDA"},
    };
    int stored = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case takes three numbers: 901 to 903, then 904 to 906. The third transfer is a good
        // one placed after the bad one, and its absence shows that the run stopped.
        const QString good = QString::number(901 + 3 * stored), bad = QString::number(902 + 3 * stored),
                      after = QString::number(903 + 3 * stored);
        QList<CatalogFixture::Record> rows{line(good, "1", "2")};
        for (const auto& [item, cantidad] : c.badLines)
            rows << line(bad, item, cantidad);
        rows << line(after, "1", "2");
        // Earlier cases leave their good transfers behind, so the row counts are compared with the
        // values before this run.
        const double boxes = scalar("SELECT COUNT(*) FROM INV_CAJAS"), moves = scalar("SELECT COUNT(*) FROM MOVALM");
        const QStringList out =
            run({"OK", "06/03/2024 09:30:00", heads({good, bad, after}), CatalogFixture::document("DOCTOITEMS", rows)});
        ++stored;
        const QString failure = "ERROR AL INSERTAR TRASPSO FOLWEB:" + bad + " :" + c.cause.arg(bad);
        EXPECT_TRUE(out.contains("ERROR EN I1")) << out.join('\n').toStdString();
        EXPECT_TRUE(out.contains(failure)) << out.join('\n').toStdString();
        for (const auto& [web, count] : {qMakePair(good, 1), qMakePair(bad, 0), qMakePair(after, 0)})
            EXPECT_EQ(scalar("SELECT COUNT(*) FROM ENT_CAJAS WHERE FOLIO_WEB='" + web + "'"), count)
                << web.toStdString();
        // The good transfer adds one box line and two movements, one out of ALM1 and one into
        // ALM2. A larger difference would mean that part of the bad transfer was stored before it
        // was refused.
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM INV_CAJAS"), boxes + 1);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM MOVALM"), moves + 2);
        EXPECT_EQ(row6("STATUS_EXEC_SCRIPT").toInt(), 6);
        EXPECT_EQ(row6("DESCRIPCION_RES").toString(), "ERROR AL GENERAR SCRIPT" + failure);
        EXPECT_DOUBLE_EQ(agreedStock("ALM2"), 24 * stored);
        EXPECT_DOUBLE_EQ(agreedStock("ALM1"), 100 - 24 * stored);
        // The refused transfer must not leave layers waiting to be posted, as a later recovery
        // would then post stock for a transfer that does not exist.
        EXPECT_TRUE(PendingLayers::list(*conn).isEmpty());
        // Ends the transaction in which the listing above read, before the next case runs on the
        // same connection.
        TCON_DB::COMMIT(conn.get(), false);
    }
}

// Replies that cannot be read end as a failure naming what and where, and store nothing.
TEST_F(TransferDownload, UnreadableRepliesFailNamingWhereTheReadingStopped)
{
    const QString goodLines = lines({{"901", "CB-P1"}});
    struct Case {
        const char* name;
        QString heads;
        QString lines;
        QString message;
    };
    // Positions count from 0 and columns from 1. In the malformed lines, position 26 is the r of
    // the closing tag that arrives while cb is still open. The heads and the lines are both
    // covered, since either document can be the unreadable one.
    const QList<Case> cases{
        {"truncated transfers", heads({"901"}).left(60), goodLines,
         "Error: DOCUMENTO XML NO VALIDO: El documento XML no es válido: una etiqueta de cierre no corresponde a la "
         "abierta, o el texto termina antes de cerrarla en la posición 59 (línea 1, columna 60)"},
        {"malformed lines", heads({"901"}), "<DOCTOITEMS><r><cb>CB-P1</r></DOCTOITEMS>",
         "Error: DOCUMENTO XML NO VALIDO: El documento XML no es válido: una etiqueta de cierre no corresponde a la "
         "abierta, o el texto termina antes de cerrarla en la posición 26 (línea 1, columna 27)"},
        {"unexpected root", heads({"901"}), QString(goodLines).replace("DOCTOITEMS", "PRODUCTOS"),
         "Error: DOCUMENTO XML NO VALIDO: SE ESPERABA LA RAIZ DOCTOITEMS Y LLEGO PRODUCTOS"},
        {"entity declaration", "<!DOCTYPE d [<!ENTITY a \"x\">]>" + heads({"901"}), goodLines,
         "Error: DOCUMENTO XML NO VALIDO: El documento XML no es válido: no se admite una declaración DOCTYPE en la "
         "posición 0 (línea 1, columna 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList out = run({"OK", "06/03/2024 09:30:00", c.heads, c.lines});
        // The number follows the four elements of the reply, and not a transfer: the reading
        // failed before a transfer could be handled.
        EXPECT_TRUE(out.contains("ERROR EN I4")) << out.join('\n').toStdString();
        EXPECT_TRUE(out.contains(c.message)) << out.join('\n').toStdString();
        EXPECT_EQ(row6("STATUS_EXEC_SCRIPT").toInt(), 6);
        // The stored description is cut at 500 characters, so the expected text is cut in the same
        // way.
        EXPECT_EQ(row6("DESCRIPCION_RES").toString(), ("ERROR AL GENERAR SCRIPT" + c.message).left(500));
        // The one row is the seeded transfer 900.
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM ENT_CAJAS"), 1);
        EXPECT_DOUBLE_EQ(agreedStock("ALM1"), 100);
    }

    // What a failure shows of a large document is cut short and says how long it was.
    const QStringList out = run({"OK", "06/03/2024 09:30:00", "<DOCTOSITEMS>" + QString(100000, 'x'), goodLines});
    // The root tag has 13 characters and the filler 100000, which gives the 100013 of the message.
    // The lines returned must stay short all the same, as they are shown and logged.
    for (const QString& line : out)
        EXPECT_LT(line.size(), 2100);
    EXPECT_TRUE(out.join('\n').contains("... (100013 caracteres en total)")) << out.join('\n').left(300).toStdString();
}

// A reply past the client's limit is refused while it arrives, a reply that is no SOAP message
// is refused naming where its reading stopped: the call failed, and nothing is stored.
TEST_F(TransferDownload, RepliesTheClientCannotTakeEndTheCallAsFailed)
{
    const QString address = "Error: RESPUESTA NO VALIDA DE " + central.soap().url() + ": ";
    struct Case {
        const char* name;
        Scripted step;
        QString message;
    };
    // The flood sends 40 × 1024 × 1024 = 41943040 bytes, and the error names the host and port it
    // came from. The other body has 14 bytes and no root element, so its reading stops at position
    // 14, just past the last byte.
    const QList<Case> cases{
        {"past the limit",
         {Step::Flood, 0, {}, qint64(40) * 1024 * 1024},
         "Error: RESPUESTA DEMASIADO GRANDE DE 127.0.0.1:" + QString::number(QUrl(central.soap().url()).port())},
        {"not XML",
         {Step::NotXml},
         address
             + "NO ES UN MENSAJE SOAP: El documento XML no es válido: no tiene elemento raíz en la posición 14 "
               "(línea 1, columna 15) (14 bytes recibidos)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The scripted step spoils the answer, while the reply set in run() is a good one. The
        // failure can so come from the transport alone.
        central.soap().script({c.step});
        const QStringList out = run({"OK", "06/03/2024 09:30:00", heads({"901"}), lines({{"901", "CB-P1"}})});
        // Compared as a whole: a failed call returns its message and nothing else, without the
        // "ERROR EN" line of the later failures.
        EXPECT_EQ(out, QStringList{c.message});
        // A failed call leaves STATUS 5 with the script status still 0. A failure while handling
        // the reply is told apart by script status 6.
        EXPECT_EQ(row6("STATUS").toInt(), 5);
        EXPECT_EQ(row6("STATUS_EXEC_SCRIPT").toInt(), 0);
        EXPECT_EQ(row6("DESCRIPCION_RES").toString(), c.message + "\n");
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM ENT_CAJAS"), 1);
        EXPECT_DOUBLE_EQ(agreedStock("ALM1"), 100);
    }
}

TEST_F(TransferDownload, ALineWithoutSalePriceIsStoredWithoutOne)
{
    QString doc = lines({{"901", "CB-P1"}});
    // The whole element is removed, so the field is missing from the line and not merely empty.
    doc.remove("<pVenta>10.5</pVenta>");
    EXPECT_EQ(run({"OK", "06/03/2024 09:30:00", heads({"901"}), doc}),
              (QStringList{"OK", "PROCESS SUCCES OBTENER TRASPASOS:1"}));
    EXPECT_EQ(scalar("SELECT PVENTA FROM INV_CAJAS WHERE FOLIO_ENT=121"), 0);
}

TEST_F(TransferDownload, RepliesWithoutTransfersOrWithoutADateStoreNothing)
{
    // A reply that ends after the date is a success with no data, and it still ends with script
    // status 10.
    EXPECT_EQ(run({"OK", "06/03/2024 09:30:00"}), (QStringList{"OK", "PROCESS SUCCES OBTENER TRASPASOS:0"}));
    EXPECT_EQ(row6("DESCRIPCION_RES").toString(), "OK SUCCES SIN DATOS");
    EXPECT_EQ(row6("STATUS_EXEC_SCRIPT").toInt(), 10);

    struct Case {
        QStringList reply;
        QString message;
    };
    // The first reply has heads but no lines document. In the second the date is not in the
    // day-first form with a time, so the reply is refused although both of its documents are good.
    const QList<Case> cases{
        {{"OK", "06/03/2024 09:30:00", heads({"901"})}, "SIN DETALLE TRASPASO ..."},
        {{"OK", "2024-03-06", heads({"901"}), lines({{"901", "CB-P1"}})},
         "Error: RESPUESTA NO VALIDA DEL SERVICIO CENTRAL: 2024-03-06"},
    };
    for (const Case& c : cases) {
        const QStringList out = run(c.reply);
        // The number in the error equals the size of the reply: 3 for the one without lines and 4
        // for the one with the bad date.
        EXPECT_TRUE(out.contains("ERROR EN I" + QString::number(c.reply.size()))) << c.message.toStdString();
        EXPECT_TRUE(out.contains(c.message)) << c.message.toStdString();
        EXPECT_EQ(row6("STATUS_EXEC_SCRIPT").toInt(), 6);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM ENT_CAJAS"), 1);
    }
    EXPECT_DOUBLE_EQ(agreedStock("ALM1"), 100);
}

// A workstation receiving the reply the parent's central double gives once the start file exists
// (at once without one).
const ChildScenarioRegistration transferScenario("recibe_traspasos", [](const QStringList& args) {
    // The arguments are the database, the home folder and the start file; an empty start file name
    // makes the station begin at once.
    const QString database = args.value(0), start = args.value(2);
    qputenv("TRESOLAN_HOME", args.value(1).toUtf8());
    // Ready is signalled before the wait, so the parent can bring up its stations first and then
    // release them together by creating the file.
    childReady();
    while (!start.isEmpty() && !QFile::exists(start))
        QThread::msleep(2);
    TCON_DB conn(database, USER, PASSWORD);
    QString outcome;
    // An exception is turned into the printed outcome, so the parent sees its text and not just a
    // process that ended badly.
    try {
        outcome = receive(conn).join('|');
    } catch (const std::exception& e) {
        outcome = "excepcion: " + errorText(e);
    }
    // The parent looks for this exact form, with the returned lines joined by "|" inside the
    // brackets. A change here has to be made in the expected prefix of the two-station test too.
    std::printf("resultado [%s]\n", qPrintable(outcome));
    // Output to a pipe is buffered, so it is flushed to reach the parent at once.
    std::fflush(stdout);
    return 0;
});

// Two workstations on the server receive one reply at once, both finding the first transfer
// missing: each transfer is stored once, its stock moved once, and neither run fails.
TEST(TransferDownloadServer, TwoWorkstationsReceiveEachTransferOnce)
{
    if (!TestServer::installed())
        GTEST_SKIP() << "sin servidor Firebird";
    TestServer server;
    CentralDouble central{"TresolanWSService", "TresolanWSPort"};
    // Transfers of one box of 2 × 12 each.
    QStringList webs;
    QList<QPair<QString, QString>> boxes;
    for (int web = 901; web <= 904; ++web) {
        webs << QString::number(web);
        boxes << qMakePair(webs.last(), QString("CB-P1"));
    }
    central.reply("obtenerTraspasoDestino",
                  {"OK", "06/03/2024 09:30:00", TransferDocs::heads(webs), TransferDocs::lines(boxes)});
    const QString name = server.freshCompany("traspasos_servidor");
    // The fresh server company gets its receiving warehouse here, before prepare() and the
    // stations use it.
    execCommitted(name, "INSERT INTO ALMACEN (CIA, CLAVE, DESCRIPCION, UBICACION) VALUES (1, 'ALM2', 'SUCURSAL', 0)");
    prepare(name, central.wsdlUrl());
    int received = 0;
    // The insert takes web folio 901 in TRASPASO_WEB_RECIBIDO, so both stations meet at the first
    // transfer. The expected prefix stops just before the count, because how the four transfers
    // are shared out depends on timing. The macro ends this test if the helper fails fatally,
    // which an ASSERT inside the helper cannot do by itself.
    ASSERT_NO_FATAL_FAILURE(runTwoWaitingStations("recibe_traspasos", name,
                                                  "INSERT INTO TRASPASO_WEB_RECIBIDO (FOLIO_WEB,FOLIO) VALUES ('901',0)",
                                                  "resultado [OK|PROCESS SUCCES OBTENER TRASPASOS:", &received));
    // The counts of the two stations add up to 4 however they shared the work. A transfer stored
    // by both would make the total larger.
    EXPECT_EQ(received, webs.size());
    for (const QString& web : webs)
        EXPECT_EQ(number(name, "SELECT COUNT(*) FROM ENT_CAJAS WHERE FOLIO_WEB='" + web + "'"), 1) << web.toStdString();
    // Four transfers of 24 units take 96 of the 100 in ALM1.
    EXPECT_DOUBLE_EQ(agreedStock(name, "ALM1"), 4);
    EXPECT_DOUBLE_EQ(agreedStock(name, "ALM2"), 96);
    TCON_DB check(name, USER, PASSWORD);
    EXPECT_TRUE(PendingLayers::list(check).isEmpty());
    TCON_DB::COMMIT(&check, true);
}

// A workstation killed at random points of the download, ten times: each transfer is whole or
// absent, row 6 shows how the run was cut, and the next start and run store each one once.
TEST(TransferDownloadServer, KillsAtRandomPointsLeaveWholeTransfersAndTheNextRunEndsTheWork)
{
    if (!TestServer::installed())
        GTEST_SKIP() << "sin servidor Firebird";
    TestServer server;
    CentralDouble central{"TresolanWSService", "TresolanWSPort"};
    const QString name = server.freshCompany("traspasos_muertes");
    execCommitted(name, "INSERT INTO ALMACEN (CIA, CLAVE, DESCRIPCION, UBICACION) VALUES (1, 'ALM2', 'SUCURSAL', 0)");
    prepare(name, central.wsdlUrl());
    {
        // Adds 1000 units to the 100 of prepare(), which gives the 1100 of the last check. The
        // block closes this connection before the stations start.
        TCON_DB conn(name, USER, PASSWORD);
        StockFixture::post(
            conn,
            {.almacen = "ALM1", .material = "P1", .status = MovCode::ENTRADA_DIRECTA, .cantidad = 1000, .compra = 2.5});
        TCON_DB::COMMIT(&conn, true);
        TINV_PEPS peps(name, USER, PASSWORD);
        EXPECT_EQ(peps.EXEC_INVPEPS({StockFixture::layerRow("ALM1", "P1", MovCode::ENTRADA_DIRECTA, 1000, 2.5)}), "");
        peps.FREE_OBJ();
    }
    QTemporaryDir home;
    const auto row6 = [&](const QString& column) {
        return readCommitted(name, "SELECT " + column + " FROM PROC_WS_VR WHERE ID_PROC=6").toInt();
    };
    constexpr int kPerRound = 8;
    QStringList webs;
    // Holds ID_TRANS as it was before the round. If it is unchanged after the kill, the station
    // had not yet recorded the start of its run.
    int idTrans = 0;
    // The empty third argument is the start file, so the station begins without waiting.
    const KillLoop loop{"recibe_traspasos", {name, home.path() + "/", QString()}};
    // The first function prepares a reply before the station starts, and the second checks the
    // database after the kill and finishes the round's work.
    const int rounds = loop.run(
        [&](int round) {
            // One box of one unit per transfer; the reply comes after a while, so that some kills
            // come during the call.
            webs.clear();
            QList<CatalogFixture::Record> boxes;
            for (int k = 0; k < kPerRound; ++k) {
                // Numbers do not repeat between rounds: round 0 uses 2000 to 2007 and round 1 uses
                // 2008 to 2015. What an earlier round stored can so not hide a loss in this one.
                webs << QString::number(2000 + round * kPerRound + k);
                boxes << CatalogFixture::Record{{"idMaterial", "P1"}, {"cantidad", "1"}, {"cb", "CB-P1"},
                                                {"item", "1"},        {"fac_conv", "1"}, {"num_trx", webs.last()}};
            }
            central.reply("obtenerTraspasoDestino", {"OK", "06/03/2024 09:30:00", TransferDocs::heads(webs),
                                                     CatalogFixture::document("DOCTOITEMS", boxes)});
            // The delay is drawn from 0 to 399, so the kills fall at different stages of the run.
            central.soap().script({{Step::Accept, int(QRandomGenerator::global()->bounded(400))}});
            // Read here, before the station starts, for the comparison made after the kill.
            idTrans = row6("ID_TRANS");
        },
        [&](int) {
            const ReadsOnOneConnection reads(name);
            int stored = 0;
            for (const QString& web : webs) {
                const int heads = number(name, "SELECT COUNT(*) FROM ENT_CAJAS WHERE FOLIO_WEB='" + web + "'");
                // A fatal failure here leaves this function alone, not the whole test.
                ASSERT_LE(heads, 1) << web.toStdString();
                if (heads == 1) {
                    ++stored;
                    const QString vale =
                        readCommitted(name, "SELECT FOLIO FROM ENT_CAJAS WHERE FOLIO_WEB='" + web + "'").toString();
                    // A head that is present must have its box line and both movements, out and
                    // in. Fewer would mean that the kill had split a transfer.
                    EXPECT_EQ(number(name, "SELECT COUNT(*) FROM INV_CAJAS WHERE FOLIO_ENT=" + vale), 1);
                    EXPECT_EQ(number(name, "SELECT COUNT(*) FROM MOVALM WHERE VALE='" + vale + "'"), 2);
                }
            }
            const int status = row6("STATUS"), script = row6("STATUS_EXEC_SCRIPT");
            // Tells from row 6 how far the run came. An unchanged ID_TRANS means it had not
            // started, and STATUS 1 means the call was still open; in both cases nothing can be
            // stored.
            if (row6("ID_TRANS") == idTrans) {
                EXPECT_EQ(stored, 0);  // killed before the run started
            } else if (status == 1) {
                EXPECT_EQ(script, 0);  // killed during the call
                EXPECT_EQ(stored, 0);
            } else {
                // The call had ended. With script status 0 some of the eight transfers may be
                // stored, for example five, but script status 10 requires all eight.
                EXPECT_EQ(status, 10);
                EXPECT_TRUE(script == 0 || (script == 10 && stored == kPerRound))
                    << script << " " << stored;  // killed while storing, or after the end
            }
            // The next start posts the layers the kill left, the next run stores the rest once.
            PendingLayers::recover(name, USER, PASSWORD, 0);
            // Each new transfer moves one unit, and the 1 taken off is the seeded 900, which moved
            // none. This check has to follow the recovery: a kill can leave movements whose layers
            // are not yet posted, and the three sums would differ.
            EXPECT_DOUBLE_EQ(agreedStock(name, "ALM2"), number(name, "SELECT COUNT(*) FROM ENT_CAJAS") - 1);
            TCON_DB conn(name, USER, PASSWORD);
            // The run must store exactly what the kill left out: with five already there it
            // reports 3.
            EXPECT_EQ(receive(conn),
                      (QStringList{"OK", "PROCESS SUCCES OBTENER TRASPASOS:" + QString::number(kPerRound - stored)}));
            for (const QString& web : webs)
                EXPECT_EQ(number(name, "SELECT COUNT(*) FROM ENT_CAJAS WHERE FOLIO_WEB='" + web + "'"), 1);
            EXPECT_TRUE(PendingLayers::list(conn).isEmpty());
            TCON_DB::COMMIT(&conn, true);
        });
    // Guards against a loop that ended so early that it proved little.
    EXPECT_GE(rounds, 3);
    // Over the whole test the units moved equal the transfers stored, less the seeded one, and
    // they are missing from the 1100 in ALM1.
    const double moved = number(name, "SELECT COUNT(*) FROM ENT_CAJAS") - 1;
    EXPECT_DOUBLE_EQ(agreedStock(name, "ALM2"), moved);
    EXPECT_DOUBLE_EQ(agreedStock(name, "ALM1"), 1100 - moved);
}

// Physical counts over the same company: P1 is counted in ALM2.
class CountDownload : public TransferDownload {
protected:
    static QString counts(const QStringList& trxs)
    {
        QList<CatalogFixture::Record> rows;
        for (const QString& trx : trxs)
            rows << CatalogFixture::Record{{"fechaIni", "2024-03-06"}, {"idAlmacen", "ALM2"}, {"noTrx", trx}};
        return CatalogFixture::document("INVENTARIOS", rows);
    }
    static QString countLines(const QList<CatalogFixture::Record>& rows)
    {
        return CatalogFixture::document("INVENTARIODETITEM", rows);
    }
    // The order of the fields matters: tests change the quantity as field 0, remove cb as field 1
    // and set the count's number as the last field.
    static CatalogFixture::Record item(const QString& trx, const QString& ctrl)
    {
        return {{"cantidadFisica", "3"}, {"cb", "CB-P1"}, {"ctrl", ctrl}, {"idMaterial", "P1"}, {"noTrx", trx}};
    }
    // With duplicar set, counts that are already stored are loaded again; without it they are
    // passed over.
    QStringList count(bool duplicar, const QStringList& reply)
    {
        central.reply("obtenerInventarios", reply);
        return TWEB_PROCCES().LOAD_PROCESS_OBTENER_INVENTARIOS(duplicar, *conn, 5, "pc", "ALM2");
    }
    // Joins the status reports received so far into one text each. "55,|8|8|0|" reads as the folio
    // list "55,", process 8, status 8, point of sale 0 and an empty password. Calls of other
    // operations are left out.
    QStringList reports()
    {
        QStringList sent;
        for (const SoapCall& call : central.soap().calls())
            if (call.operation == "sendStatusProc")
                sent << call.value("foliosRefList") + "|" + call.value("proceso") + "|" + call.value("status") + "|"
                            + call.value("idPV") + "|" + call.value("pVPassW");
        return sent;
    }
};

TEST_F(CountDownload, EachCountBecomesOnePackingListUnlessDuplicated)
{
    // The lines of both counts are sent each time, although the first reply has the head of 55
    // alone. The line of 56 must then create nothing by itself.
    const QString lines55and56 = countLines({item("55", "1"), item("55", "2"), item("56", "1")});
    EXPECT_EQ(count(false, {"OK", "x", counts({"55"}), lines55and56}),
              (QStringList{"OK", "PROCESS SUCCES COMPRAS:1"}));
    const double before = scalar("SELECT COUNT(*) FROM ROMANEO_DATA_GRAL");

    // Count 55 is already stored, so 56 is the one new packing list.
    EXPECT_EQ(count(false, {"OK", "x", counts({"55", "56"}), lines55and56}),
              (QStringList{"OK", "PROCESS SUCCES COMPRAS:1"}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ROMANEO_DATA_GRAL"), before + 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ROMANEO_DATA_GRAL WHERE NOTRXWEB=56"), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ROMANEO_DATA_DET D JOIN ROMANEO_DATA_GRAL G ON G.NOTRX=D.NOTRX "
                     "WHERE G.NOTRXWEB=56"),
              1);
    // A run reports the counts it stored and not those it passed over: the second report names 56
    // alone.
    EXPECT_EQ(reports(), (QStringList{"55,|8|8|0|", "56,|8|8|0|"}));

    EXPECT_EQ(count(true, {"OK", "x", counts({"55", "56"}), lines55and56}),
              (QStringList{"OK", "PROCESS SUCCES COMPRAS:2"}));
    // With duplicates allowed both counts are stored again, and one report names the two.
    EXPECT_EQ(reports().last(), "55,56,|8|8|0|");
    // Loading a count creates a packing list but moves no stock, so ALM2 stays at 0.
    EXPECT_DOUBLE_EQ(agreedStock("ALM2"), 0);
}

TEST_F(CountDownload, EmptyOrBrokenRepliesSaveNothingAndLeaveNothingPending)
{
    // A reply without documents ends well with its own text, and not with a count of 0.
    EXPECT_EQ(count(false, {"OK", "x"}), (QStringList{"OK", "SIN DATOS"}));
    CatalogFixture::Record noCb = item("56", "1");
    // Field 1 is cb in the order used by item().
    noCb.removeAt(1);
    CatalogFixture::Record noCount = item("x", "1");
    const QList<QPair<CatalogFixture::Record, QString>> broken{
        {noCb, "NO SE ENCONTRO PARAMETRO DEL SISTEMA:cb"},
        {noCount, "'x' no es un valor entero válido"},
    };
    for (const auto& [line, cause] : broken) {
        const QStringList out = count(false, {"OK", "x", counts({"56"}), countLines({line})});
        EXPECT_TRUE(out.contains("ERROR EN I4")) << out.join('\n').toStdString();
        EXPECT_EQ(out.last(), cause);
        // Whatever the caller commits next, the run left nothing behind.
        TCON_DB::COMMIT(conn.get(), false);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM ROMANEO_DATA_GRAL"), 0);
    }
    // No count was stored by these runs, so the service is told of none.
    EXPECT_TRUE(reports().isEmpty());
}

// Each count is saved on its own: a bad line leaves out its count alone, and says which and why.
TEST_F(CountDownload, ABadLineLeavesOutOnlyItsCount)
{
    // Field 0 is the quantity. It stays text, so values that are not numbers can be sent as well.
    const auto with = [](const QString& trx, const QString& ctrl, const QString& quantity) {
        CatalogFixture::Record line = item(trx, ctrl);
        line[0].second = quantity;
        return line;
    };
    struct Case {
        const char* name;
        QList<CatalogFixture::Record> badLines;
        QString reason;
    };
    // The "%1" given as the count's number is a placeholder which the loop replaces before
    // sending. "3,5" is refused because a comma is not taken as a decimal point, and 1.5 is a
    // valid number but not a valid line number.
    const QList<Case> cases{
        {"quantity not a number", {with("%1", "1", "3,5")}, "LA LINEA 1 TIENE CANTIDAD '3,5', QUE NO ES UN NUMERO"},
        {"negative quantity", {with("%1", "2", "-1")}, "LA LINEA 2 TIENE CANTIDAD -1: NO PUEDE SER NEGATIVA"},
        {"repeated line", {with("%1", "1", "2"), with("%1", "1", "2")}, "LA LINEA 1 ESTA REPETIDA"},
        {"line number not whole", {with("%1", "1.5", "2")}, "LA LINEA 1.5 TIENE UN NUMERO DE LINEA QUE NO ES ENTERO"},
    };
    int trx = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two numbers are taken per case, 60 and 61 first and then 62 and 63, so the good count is
        // new each time.
        const QString good = QString::number(trx++), bad = QString::number(trx++);
        QList<CatalogFixture::Record> lines{item(good, "1")};
        for (CatalogFixture::Record line : c.badLines) {
            // The number of the count is the last field of a record built by item().
            line.last().second = bad;
            lines << line;
        }
        const double before = scalar("SELECT COUNT(*) FROM ROMANEO_DATA_GRAL");
        // The bad count adds a line after the success text and does not turn the run into a
        // failure. Transfers differ here, as a bad one stops their run.
        EXPECT_EQ(
            count(false, {"OK", "x", counts({good, bad}), countLines(lines)}),
            (QStringList{"OK", "PROCESS SUCCES COMPRAS:1", "INVENTARIO WEB " + bad + " NO CARGADO: " + c.reason}));
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM ROMANEO_DATA_GRAL"), before + 1);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM ROMANEO_DATA_GRAL WHERE NOTRXWEB=" + bad), 0);
        // The report names the good count alone, so the service is not told that the bad one was
        // received.
        EXPECT_EQ(reports().last(), good + ",|8|8|0|");
    }
    EXPECT_DOUBLE_EQ(agreedStock("ALM2"), 0);
}

// A workstation downloading the counts of ALM2 (DUPLICAR off) at once.
const ChildScenarioRegistration countScenario("descarga_inventarios", [](const QStringList& args) {
    qputenv("TRESOLAN_HOME", args.value(1).toUtf8());
    TCON_DB conn(args.value(0), USER, PASSWORD);
    // Ready is signalled after connecting, so a kill that follows it finds the station connected
    // and about to download.
    childReady();
    // The result is not printed: the parent judges the run by what the database holds.
    TWEB_PROCCES().LOAD_PROCESS_OBTENER_INVENTARIOS(false, conn, 5, "pc", "ALM2");
    return 0;
});

// A workstation killed at random points of the counts download, ten times: each count is a whole
// packing list or absent, and the next run stores each once.
TEST(CountDownloadServer, KillsAtRandomPointsLeaveWholePackingLists)
{
    if (!TestServer::installed())
        GTEST_SKIP() << "sin servidor Firebird";
    TestServer server;
    CentralDouble central{"TresolanWSService", "TresolanWSPort"};
    const QString name = server.freshCompany("inventarios_muertes");
    execCommitted(name, "INSERT INTO ALMACEN (CIA, CLAVE, DESCRIPCION, UBICACION) VALUES (1, 'ALM2', 'SUCURSAL', 0)");
    prepare(name, central.wsdlUrl());
    QTemporaryDir home;
    // Three lines per count make a half-stored list visible, since it would have one or two.
    constexpr int kPerRound = 8, kLines = 3;
    QStringList trxs;
    const auto lists = [&](const QString& trx) {
        return number(name, "SELECT COUNT(*) FROM ROMANEO_DATA_GRAL WHERE NOTRXWEB=" + trx);
    };
    const KillLoop loop{"descarga_inventarios", {name, home.path() + "/"}};
    const int rounds = loop.run(
        [&](int round) {
            trxs.clear();
            QList<CatalogFixture::Record> heads, lines;
            for (int k = 0; k < kPerRound; ++k) {
                // Rounds use separate numbers, 500 to 507 and then 508 to 515, so lists of earlier
                // rounds do not count in this one.
                trxs << QString::number(500 + round * kPerRound + k);
                heads << CatalogFixture::Record{
                    {"fechaIni", "2024-03-06"}, {"idAlmacen", "ALM2"}, {"noTrx", trxs.last()}};
                for (int line = 1; line <= kLines; ++line)
                    lines << CatalogFixture::Record{{"cantidadFisica", "3"},
                                                    {"cb", "CB-P1"},
                                                    {"ctrl", QString::number(line)},
                                                    {"idMaterial", "P1"},
                                                    {"noTrx", trxs.last()}};
            }
            central.reply("obtenerInventarios", {"OK", "x", CatalogFixture::document("INVENTARIOS", heads),
                                                 CatalogFixture::document("INVENTARIODETITEM", lines)});
            // A random delay of the reply, from 0 to 399, spreads the kills over the call and the
            // storing.
            central.soap().script({{Step::Accept, int(QRandomGenerator::global()->bounded(400))}});
        },
        [&](int) {
            const ReadsOnOneConnection reads(name);
            int stored = 0;
            for (const QString& trx : trxs) {
                ASSERT_LE(lists(trx), 1) << trx.toStdString();
                if (lists(trx) == 1) {
                    ++stored;
                    // A head with fewer than three lines would be a list cut in half by the kill.
                    EXPECT_EQ(number(name, "SELECT COUNT(*) FROM ROMANEO_DATA_DET D JOIN ROMANEO_DATA_GRAL G ON "
                                           "G.NOTRX=D.NOTRX WHERE G.NOTRXWEB="
                                               + trx),
                              kLines);
                }
            }
            TCON_DB conn(name, USER, PASSWORD);
            // No recovery comes first, as it does for transfers, because counts post no layers.
            // The run stores the lists still missing, so five found after the kill leave 3 to
            // report.
            EXPECT_EQ(TWEB_PROCCES().LOAD_PROCESS_OBTENER_INVENTARIOS(false, conn, 5, "pc", "ALM2"),
                      (QStringList{"OK", "PROCESS SUCCES COMPRAS:" + QString::number(kPerRound - stored)}));
            TCON_DB::COMMIT(&conn, true);
            for (const QString& trx : trxs)
                EXPECT_EQ(lists(trx), 1) << trx.toStdString();
        });
    EXPECT_GE(rounds, 3);
    // However many lists were stored, killed or repeated, the stock of ALM2 has not moved.
    EXPECT_DOUBLE_EQ(agreedStock(name, "ALM2"), 0);
}

}  // namespace
