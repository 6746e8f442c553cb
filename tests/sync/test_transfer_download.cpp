#include "CatalogFixture.h"
#include "CentralDouble.h"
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
#include <QThread>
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
    execCommitted(database, "INSERT INTO PROC_WS_VR (ID_PROC,TIPO_PROC,ID_TRANS,STATUS,STATUS_EXEC_SCRIPT,"
                            "ULTIMA_TRANS_EXITOSA) VALUES (6,0,0,0,0,0)");
    execCommitted(database, "INSERT INTO MATERIA (CIA,MATERIAL,CB,NOMBRE,FACTOR_CONV,UNIDAD) VALUES "
                            "(1,'P1','CB-P1','PRODUCTO 1',1,1)");
    execCommitted(database, "INSERT INTO ENT_CAJAS (CIA,FOLIO,FECHA,TIPO_ING,CAM_OR,CAM_DEST,STATUS,FOLIO_WEB) "
                            "VALUES (1,5,'2024-03-01',3,'ALM1','ALM2',0,'900')");
    TCON_DB conn(database, USER, PASSWORD);
    StockFixture::post(conn, {.almacen = "ALM1", .material = "P1", .status = MovCode::ENTRADA_DIRECTA,
                              .cantidad = 100, .compra = 2.5});
    TTRASPASOSBUS::GET_LAST_FOLIO(120 - TTRASPASOSBUS::GET_LAST_FOLIO(0, conn), conn);
    TCON_DB::COMMIT(&conn, true);
    TINV_PEPS peps(database, USER, PASSWORD);
    EXPECT_EQ(peps.EXEC_INVPEPS({StockFixture::layerRow("ALM1", "P1", MovCode::ENTRADA_DIRECTA, 100, 2.5)}), "");
    peps.FREE_OBJ();
}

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
    const double stock = number(database, "SELECT COALESCE(SUM(FINAL),0) FROM EXISTENCIA" + where);
    const double ledger =
        number(database, "SELECT COALESCE(SUM(IIF(STATUS<20,CANTIDAD,-CANTIDAD)),0) FROM MOVALM" + where);
    const double layers = number(database, "SELECT COALESCE(SUM(CANTIDAD_ENT-CANTIDAD_SAL),0) FROM DET_INV_PEPS "
                                           "WHERE PRODUCTO='P1' AND ALMACEN='" + alm + "'");
    EXPECT_DOUBLE_EQ(stock, ledger) << alm.toStdString();
    EXPECT_DOUBLE_EQ(stock, layers) << alm.toStdString();
    return stock;
}

// The transfers document and its lines document.
struct TransferDocs {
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
        QList<CatalogFixture::Record> rows;
        for (const auto& [web, cb] : webAndCb)
            rows << CatalogFixture::Record{{"idMaterial", "P1"}, {"cantidad", web == "902" ? cantidad : "2"},
                                           {"cb", cb},           {"item", "1"},
                                           {"fac_conv", "12"},   {"num_trx", web},
                                           {"pVenta", "10.5"}};
        return CatalogFixture::document("DOCTOITEMS", rows);
    }
};

class TransferDownload : public ::testing::Test, protected TransferDocs {
protected:
    void SetUp() override
    {
        prepare(f.path, central.wsdlUrl());
        conn = f.connect();
        home = f.path + "-home/";
        QDir().mkpath(home);
        qputenv("TRESOLAN_HOME", home.toUtf8());
    }
    void TearDown() override { qunsetenv("TRESOLAN_HOME"); }

    QStringList run(const QStringList& reply)
    {
        central.reply("obtenerTraspasoDestino", reply);
        return receive(*conn);
    }
    double scalar(const QString& sql) { return f.scalar(sql); }
    QVariant row6(const QString& column)
    {
        return readCommitted(f.path, "SELECT " + column + " FROM PROC_WS_VR WHERE ID_PROC=6");
    }
    double agreedStock(const QString& alm) { return ::agreedStock(f.path, alm); }

    StockFixture f{"transferdl"};
    CentralDouble central{"TresolanWSService", "TresolanWSPort"};
    std::unique_ptr<TCON_DB> conn;
    QString home;
};

TEST_F(TransferDownload, NewTransfersAreStoredOnceWithFoliosMovementsAndLayers)
{
    const QStringList reply{"OK", "06/03/2024 09:30:00", heads({"900", "901", "902"}),
                            lines({{"900", "CB-P1"}, {"901", "CB-P1"}, {"902", "CB-P1"}})};
    EXPECT_EQ(run(reply), (QStringList{"OK", "PROCESS SUCCES OBTENER TRASPASOS:2"}));
    EXPECT_EQ(central.soap().calls().last().value("folioTxnLast"), "900");
    EXPECT_EQ(scalar("SELECT FOLIO FROM ENT_CAJAS WHERE FOLIO_WEB='901'"), 121);
    EXPECT_EQ(scalar("SELECT FOLIO FROM ENT_CAJAS WHERE FOLIO_WEB='902'"), 122);
    for (const QString vale : {"121", "122"}) {
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM INV_CAJAS WHERE FOLIO_ENT=" + vale), 1) << vale.toStdString();
        EXPECT_EQ(scalar("SELECT SUM(CANTIDAD) FROM MOVALM WHERE ALMACEN='ALM2' AND STATUS=3 AND "
                         "FECHA='2024-03-06 09:30:00' AND VALE='" + vale + "'"),
                  24);
        EXPECT_EQ(scalar("SELECT SUM(CANTIDAD) FROM MOVALM WHERE ALMACEN='ALM1' AND STATUS=23 AND "
                         "FECHA='2024-03-06 09:30:00' AND VALE='" + vale + "'"),
                  24);
    }
    EXPECT_DOUBLE_EQ(agreedStock("ALM1"), 52);
    EXPECT_DOUBLE_EQ(agreedStock("ALM2"), 48);
    EXPECT_EQ(row6("STATUS_EXEC_SCRIPT").toInt(), 10);
    EXPECT_EQ(row6("DESCRIPCION_RES").toString(), "OK SUCCES ");
    EXPECT_EQ(row6("FECHA_PARAM_LAST").toString(), "06/03/2024 09:30:00");
    EXPECT_EQ(QString::fromLatin1(readAll(home + "TEST4.XML")).count("<DOCTO"), 2);

    // The same reply again stores nothing.
    EXPECT_EQ(run(reply), (QStringList{"OK", "PROCESS SUCCES OBTENER TRASPASOS:0"}));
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
        const QString web = QString::number(901 + 2 * stored);
        const QString next = QString::number(902 + 2 * stored);
        // The bad line belongs to the second transfer of the reply.
        QString doc = lines({{"901", "CB-P1"}, {"902", c.cb}}, c.cantidad);
        doc.replace("<num_trx>901<", "<num_trx>" + web + "<").replace("<num_trx>902<", "<num_trx>" + next + "<");
        const QStringList out = run({"OK", "06/03/2024 09:30:00", heads({web, next}), doc});
        ++stored;
        const QString failure = "ERROR AL INSERTAR TRASPSO FOLWEB:" + next + " :" + c.cause;
        EXPECT_TRUE(out.contains("ERROR EN I1")) << c.name;
        EXPECT_TRUE(out.contains(failure)) << c.name;
        EXPECT_EQ(out.last(), "EXECPTION:" + c.cause) << c.name;
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM ENT_CAJAS WHERE FOLIO_WEB='" + web + "'"), 1) << c.name;
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM ENT_CAJAS WHERE FOLIO_WEB='" + next + "'"), 0) << c.name;
        EXPECT_EQ(row6("STATUS_EXEC_SCRIPT").toInt(), 6) << c.name;
        EXPECT_EQ(row6("DESCRIPCION_RES").toString(), "ERROR AL GENERAR SCRIPT" + failure) << c.name;
        EXPECT_TRUE(row6("FECHA_PARAM_LAST").toString().isEmpty()) << c.name;
        EXPECT_DOUBLE_EQ(agreedStock("ALM2"), 24 * stored) << c.name;
        EXPECT_DOUBLE_EQ(agreedStock("ALM1"), 100 - 24 * stored) << c.name;
    }
}

TEST_F(TransferDownload, ALineWithoutSalePriceIsStoredWithoutOne)
{
    QString doc = lines({{"901", "CB-P1"}});
    doc.remove("<pVenta>10.5</pVenta>");
    EXPECT_EQ(run({"OK", "06/03/2024 09:30:00", heads({"901"}), doc}),
              (QStringList{"OK", "PROCESS SUCCES OBTENER TRASPASOS:1"}));
    EXPECT_EQ(scalar("SELECT PVENTA FROM INV_CAJAS WHERE FOLIO_ENT=121"), 0);
}

TEST_F(TransferDownload, RepliesWithoutTransfersOrWithoutADateStoreNothing)
{
    EXPECT_EQ(run({"OK", "06/03/2024 09:30:00"}), (QStringList{"OK", "PROCESS SUCCES OBTENER TRASPASOS:0"}));
    EXPECT_EQ(row6("DESCRIPCION_RES").toString(), "OK SUCCES SIN DATOS");
    EXPECT_EQ(row6("STATUS_EXEC_SCRIPT").toInt(), 10);

    struct Case {
        QStringList reply;
        QString message;
    };
    const QList<Case> cases{
        {{"OK", "06/03/2024 09:30:00", heads({"901"})}, "SIN DETALLE TRASPASO ..."},
        {{"OK", "2024-03-06", heads({"901"}), lines({{"901", "CB-P1"}})},
         "Error: RESPUESTA NO VALIDA DEL SERVICIO CENTRAL: 2024-03-06"},
    };
    for (const Case& c : cases) {
        const QStringList out = run(c.reply);
        EXPECT_TRUE(out.contains("ERROR EN I" + QString::number(c.reply.size()))) << c.message.toStdString();
        EXPECT_TRUE(out.contains(c.message)) << c.message.toStdString();
        EXPECT_EQ(row6("STATUS_EXEC_SCRIPT").toInt(), 6);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM ENT_CAJAS"), 1);
    }
    EXPECT_DOUBLE_EQ(agreedStock("ALM1"), 100);
}

// A workstation receiving the reply the parent's central double gives once the start file exists.
const ChildScenarioRegistration transferScenario("recibe_traspasos", [](const QStringList& args) {
    const QString database = args.value(0), start = args.value(2);
    qputenv("TRESOLAN_HOME", args.value(1).toUtf8());
    childReady();
    while (!QFile::exists(start))
        QThread::msleep(2);
    TCON_DB conn(database, USER, PASSWORD);
    QString outcome;
    try {
        outcome = receive(conn).join('|');
    } catch (const std::exception& e) {
        outcome = "excepcion: " + errorText(e);
    }
    std::printf("resultado [%s]\n", qPrintable(outcome));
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
    execCommitted(name, "INSERT INTO ALMACEN (CIA, CLAVE, DESCRIPCION, UBICACION) VALUES (1, 'ALM2', 'SUCURSAL', 0)");
    prepare(name, central.wsdlUrl());
    int received = 0;
    ASSERT_NO_FATAL_FAILURE(runTwoWaitingStations("recibe_traspasos", name,
                                                  "INSERT INTO TRASPASO_WEB_RECIBIDO (FOLIO_WEB,FOLIO) VALUES ('901',0)",
                                                  "resultado [OK|PROCESS SUCCES OBTENER TRASPASOS:", &received));
    EXPECT_EQ(received, webs.size());
    for (const QString& web : webs)
        EXPECT_EQ(number(name, "SELECT COUNT(*) FROM ENT_CAJAS WHERE FOLIO_WEB='" + web + "'"), 1) << web.toStdString();
    EXPECT_DOUBLE_EQ(agreedStock(name, "ALM1"), 4);
    EXPECT_DOUBLE_EQ(agreedStock(name, "ALM2"), 96);
    TCON_DB check(name, USER, PASSWORD);
    EXPECT_TRUE(PendingLayers::list(check).isEmpty());
    TCON_DB::COMMIT(&check, true);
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
    static CatalogFixture::Record item(const QString& trx, const QString& ctrl)
    {
        return {{"cantidadFisica", "3"}, {"cb", "CB-P1"}, {"ctrl", ctrl}, {"idMaterial", "P1"}, {"noTrx", trx}};
    }
    QStringList count(bool duplicar, const QStringList& reply)
    {
        central.reply("obtenerInventarios", reply);
        return TWEB_PROCCES().LOAD_PROCESS_OBTENER_INVENTARIOS(duplicar, *conn, 5, "pc", "ALM2");
    }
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
    const QString lines55and56 = countLines({item("55", "1"), item("55", "2"), item("56", "1")});
    EXPECT_EQ(count(false, {"OK", "x", counts({"55"}), lines55and56}),
              (QStringList{"OK", "PROCESS SUCCES COMPRAS:1"}));
    const double before = scalar("SELECT COUNT(*) FROM ROMANEO_DATA_GRAL");

    EXPECT_EQ(count(false, {"OK", "x", counts({"55", "56"}), lines55and56}),
              (QStringList{"OK", "PROCESS SUCCES COMPRAS:1"}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ROMANEO_DATA_GRAL"), before + 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ROMANEO_DATA_GRAL WHERE NOTRXWEB=56"), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ROMANEO_DATA_DET D JOIN ROMANEO_DATA_GRAL G ON G.NOTRX=D.NOTRX "
                     "WHERE G.NOTRXWEB=56"),
              1);
    EXPECT_EQ(reports(), (QStringList{"55,|8|8|0|", "56,|8|8|0|"}));

    EXPECT_EQ(count(true, {"OK", "x", counts({"55", "56"}), lines55and56}),
              (QStringList{"OK", "PROCESS SUCCES COMPRAS:2"}));
    EXPECT_EQ(reports().last(), "55,56,|8|8|0|");
    EXPECT_DOUBLE_EQ(agreedStock("ALM2"), 0);
}

TEST_F(CountDownload, EmptyOrBrokenRepliesSaveNothingAndLeaveNothingPending)
{
    EXPECT_EQ(count(false, {"OK", "x"}), (QStringList{"OK", "SIN DATOS"}));
    CatalogFixture::Record noCb = item("56", "1");
    noCb.removeAt(1);
    CatalogFixture::Record garbled = item("56", "1");
    garbled[0].second = "3,5";
    const QList<QPair<CatalogFixture::Record, QString>> broken{
        {noCb, "NO SE ENCONTRO PARAMETRO DEL SISTEMA:cb"},
        {garbled, "'3,5' no es un valor de punto flotante válido"},
    };
    for (const auto& [line, cause] : broken) {
        const QStringList out = count(false, {"OK", "x", counts({"56"}), countLines({line})});
        EXPECT_TRUE(out.contains("ERROR EN I4")) << out.join('\n').toStdString();
        EXPECT_EQ(out.last(), cause);
        // Whatever the caller commits next, the run left nothing behind.
        TCON_DB::COMMIT(conn.get(), false);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM ROMANEO_DATA_GRAL"), 0);
    }
    EXPECT_TRUE(reports().isEmpty());
}

}  // namespace
