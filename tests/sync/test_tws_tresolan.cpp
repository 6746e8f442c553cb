#include "CentralDouble.h"
#include "core/base/TCON_DB.h"
#include "platform/base/AppError.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include "sync/rules/TWS_TRESOLAN.h"
#include <QElapsedTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString service = "TresolanWSService";
const QString port = "TresolanWSPort";

class CentralClient : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = TestDb::freshCopy("central_client");
        conn = std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    }

    // Row 1000 aimed at the double's description; its URL names another address on purpose.
    void addRow(const QString& wsdl, int timeout = 0)
    {
        execCommitted(path,
                      "INSERT INTO FAC_ELEC_WS (ID_WS,DESC_WS,WSDL,URL,PORT,SERVICE,ACTIVO,TIMEOUT) "
                      "VALUES (1000,'CENTRAL',:WSDL,'http://127.0.0.1:9/otro',:PORT,:SERVICE,0,:TIMEOUT)",
                      {{"WSDL", wsdl}, {"PORT", port}, {"SERVICE", service}, {"TIMEOUT", timeout}});
    }
    TRESULT_WS run(const std::function<void(TWS_TRESOLAN&)>& call)
    {
        TWS_TRESOLAN client(*conn, 1000);
        call(client);
        return client.RESULTADO;
    }
    TRESULT_WS insertVenta(int cia = 5)
    {
        return run([cia](TWS_TRESOLAN& ws) { ws.EXEC_WS_INSERT_VENTA(cia, 2, "pc", "pp", "<VENTAS/>", "A1"); });
    }

    CentralDouble central{service, port};
    QString path;
    std::unique_ptr<TCON_DB> conn;
};

struct MethodCase {
    const char* operation;
    std::function<void(TWS_TRESOLAN&)> call;
    QList<QPair<QString, QString>> sent;  // parameter names and values in wire order
};

TEST_F(CentralClient, EachMethodSendsItsOperationsParametersInOrder)
{
    addRow(central.wsdlUrl());
    const QList<MethodCase> cases{
        {"obtenerInventarios",
         [](TWS_TRESOLAN& ws) { ws.EXEC_WS_OBTENER_INVENTARIOS(5, "pc", "01/02/2024", "A1"); },
         {{"cia", "5"}, {"ciaPassW", "pc"}, {"idPV", "0"}, {"idAlmacen", "A1"}}},
        {"atualizaProductos",
         [](TWS_TRESOLAN& ws) { ws.EXEC_WS_UPDATE_CAT_PRODUCTOS(5, "pc", "01/02/2024", "A1", 3, "pp"); },
         {{"fechaactualizacion", "01/02/2024"},
          {"cia", "5"},
          {"ciaPassW", "pc"},
          {"idalmacen", "A1"},
          {"idPV", "3"},
          {"passWord", "pp"}}},
        {"getChangeDataStructure",
         [](TWS_TRESOLAN& ws) { ws.EXEC_WS_PROCESSES_SYS(5, "pc", "01/02/2024", "A1", 3, "pp"); },
         {{"idPV", "3"},
          {"cia", "5"},
          {"ciaPassW", "pc"},
          {"pVPassW", "pp"},
          {"idAlmacen", "A1"},
          {"data2Proc", ""},
          {"idUser", "0"},
          {"foliosRefList", ""}}},
        {"actualizaExistencias",
         [](TWS_TRESOLAN& ws) { ws.EXEC_WS_EXIST_PRODUCTOS("<E/>", 5, "pc", "", "A1", 3, "pp"); },
         {{"data", "<E/>"},
          {"fechaactualizacion", ""},
          {"cia", "5"},
          {"ciaPassW", "pc"},
          {"idalmacen", "A1"},
          {"idPV", "3"},
          {"passWord", "pp"}}},
        {"obtenerTraspasoDestino",
         [](TWS_TRESOLAN& ws) { ws.EXEC_WS_GET_TRASPASO_DEST(5, "pc", "F", "A1", 3, "pp", 70000); },
         {{"fechaactualizacion", "F"},
          {"cia", "5"},
          {"ciaPassW", "pc"},
          {"idalmacen", "A1"},
          {"idPV", "3"},
          {"passWord", "pp"},
          {"folioTxnLast", "70000"}}},
        {"insertarventa",
         [](TWS_TRESOLAN& ws) { ws.EXEC_WS_INSERT_VENTA(5, 3, "pc", "pp", "<V/>", "A1"); },
         {{"data", "<V/>"}, {"cia", "5"}, {"ciaPassW", "pc"}, {"id_almacen", "A1"}, {"pv", "3"}, {"password", "pp"}}},
        {"sendStatusProc",
         [](TWS_TRESOLAN& ws) {
             ws.EXEC_WS_UPDATE_STATUS_PROC_WS(5, "pc", "A1", 3, "pp", "1,2", 7, "VENTAS", "", 10, 4);
         },
         {{"idPV", "3"},
          {"cia", "5"},
          {"ciaPassW", "pc"},
          {"pVPassW", "pp"},
          {"idAlmacen", "A1"},
          {"modulo", "VENTAS"},
          {"proceso", "7"},
          {"status", "10"},
          {"descripcion", ""},
          {"idUser", "4"},
          {"foliosRefList", "1,2"}}},
        {"altaTraspaso",
         [](TWS_TRESOLAN& ws) { ws.EXEC_WS_INSERT_TRASPASO(5, 3, "pc", "pp", "<T/>", "A1"); },
         {{"data", "<T/>"}, {"cia", "5"}, {"ciaPassW", "pc"}, {"pvPassW", "pp"}, {"id_almacen", "A1"}, {"pv", "3"}}},
        {"enviarprecompra",
         [](TWS_TRESOLAN& ws) { ws.EXEC_WS_INSERT_PRECOMPRA(5, 3, "pc", "pp", "{}", "A1"); },
         {{"data", "{}"},
          {"fechamov", ""},
          {"cia", "5"},
          {"ciaPassW", "pc"},
          {"idalmacen", "A1"},
          {"passWord", "pp"},
          {"idPV", "3"}}},
        {"verificaTraspaso",
         [](TWS_TRESOLAN& ws) { ws.EXEC_WS_VERIFICAR_TRASPASO(5, 3, 2, 123456, "pc", "pp", "F", "A1", "obs"); },
         {{"fechaactualizacion", "F"},
          {"cia", "5"},
          {"ciaPassW", "pc"},
          {"idalmacen", "A1"},
          {"idPV", "3"},
          {"passWord", "pp"},
          {"statusVerifi", "2"},
          {"idTraspaso", "123456"},
          {"observaciones", "obs"}}},
        {"atualizaCompras",
         [](TWS_TRESOLAN& ws) { ws.EXEC_WS_UPDATE_COMPRAS(5, "pc", "F", "A1", 3, "pp", 9); },
         {{"fechaactualizacion", "F"},
          {"cia", "5"},
          {"ciaPassW", "pc"},
          {"idalmacen", "A1"},
          {"idPV", "3"},
          {"passWord", "pp"},
          {"folioTxnLast", "9"}}},
    };
    for (const MethodCase& c : cases) {
        SCOPED_TRACE(c.operation);
        const TRESULT_WS result = run(c.call);
        EXPECT_TRUE(result.CORRECTO);
        const SoapCall call = central.soap().calls().last();
        EXPECT_EQ(call.operation, c.operation);
        EXPECT_EQ(call.operationNs, CentralDouble::ns);
        QList<QPair<QString, QString>> sent;
        for (const SoapParamRecord& param : call.params) {
            EXPECT_TRUE(param.ns.isEmpty()) << param.name.toStdString();
            sent.append({param.name, param.value});
        }
        EXPECT_EQ(sent, c.sent);
        const HttpRecord request = central.soap().requests().last();
        EXPECT_EQ(request.header("SOAPAction"), "\"\"");
        EXPECT_TRUE(request.header("Content-Type").contains("charset=utf-8"));
    }
    EXPECT_EQ(central.soap().calls().size(), cases.size());
}

struct ReplyCase {
    const char* name;
    const char* operation;
    QStringList reply;
    bool correct;
};

TEST_F(CentralClient, RepliesAreComparedWithTheOperationsOwnCode)
{
    addRow(central.wsdlUrl());
    const QList<ReplyCase> cases{
        {"zero code", "insertarventa", {"0", "F-77", "x"}, true},
        {"OK code", "atualizaCompras", {"OK", "<COMPRAS/>"}, true},
        {"single element", "insertarventa", {"0"}, true},
        {"OK where 0", "insertarventa", {"OK", "x"}, false},
        {"lower case ok", "atualizaCompras", {"ok", "x"}, false},
        {"0 where OK", "atualizaCompras", {"0", "a", "b"}, false},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        central.reply(c.operation, c.reply);
        const TRESULT_WS result = run([&c](TWS_TRESOLAN& ws) {
            if (QString(c.operation) == "insertarventa")
                ws.EXEC_WS_INSERT_VENTA(5, 3, "pc", "pp", "<V/>", "A1");
            else
                ws.EXEC_WS_UPDATE_COMPRAS(5, "pc", "F", "A1", 3, "pp", 9);
        });
        EXPECT_EQ(result.CORRECTO, c.correct);
        EXPECT_EQ(result.GET_IDWS(), 0);
        EXPECT_TRUE(result.ERROR.isEmpty());
        if (c.correct) {
            EXPECT_EQ(result.CODIGO, "OK");
            EXPECT_EQ(result.result_tresolan, c.reply);
            EXPECT_FALSE(result.LIST_ERRORS);
        } else {
            EXPECT_TRUE(result.CODIGO.isEmpty());
            EXPECT_TRUE(result.result_tresolan.isEmpty());
            ASSERT_TRUE(result.LIST_ERRORS);
            EXPECT_EQ(*result.LIST_ERRORS, c.reply);
        }
    }
}

TEST_F(CentralClient, FailedCallsBecomeErrorResults)
{
    addRow(central.wsdlUrl());
    central.reply("insertarventa", {});
    TRESULT_WS result = insertVenta();
    EXPECT_EQ(result.CODIGO, "-001");
    EXPECT_EQ(result.ERROR, "Error: RESPUESTA SIN ELEMENTOS DEL SERVICIO CENTRAL");
    central.reply("insertarventa", {"0"});

    for (Step step : {Step::Fault, Step::Http500, Step::Close}) {
        SCOPED_TRACE(int(step));
        central.soap().script({{step}});
        result = insertVenta();
        EXPECT_FALSE(result.CORRECTO);
        EXPECT_EQ(result.CODIGO, "-001");
        EXPECT_FALSE(result.ERROR.isEmpty());
        ASSERT_TRUE(result.LIST_ERRORS);
        EXPECT_EQ(result.LIST_ERRORS->join('\n'), result.ERROR);
        if (step == Step::Fault) {
            EXPECT_EQ(result.ERROR, "javax.xml.bind.JAXBException");
        }
    }
}

TEST_F(CentralClient, ARefusedPortAndAnUnloadableDescriptionAreErrorResults)
{
    QString gone;
    {
        const CentralDouble stopped(service, port);
        gone = stopped.wsdlUrl();
    }
    addRow(gone);
    TRESULT_WS result = insertVenta();
    EXPECT_EQ(result.CODIGO, "-001");
    EXPECT_FALSE(result.ERROR.isEmpty());

    execCommitted(path, "UPDATE FAC_ELEC_WS SET WSDL=:W WHERE ID_WS=1000", {{"W", central.soap().url() + "/nada"}});
    result = insertVenta();
    EXPECT_EQ(result.CODIGO, "-001");
    EXPECT_TRUE(central.soap().calls().isEmpty());
}

TEST_F(CentralClient, TheAddressComesFromTheDescriptionNotFromTheRowsUrl)
{
    addRow(central.wsdlUrl(), 3000);
    EXPECT_TRUE(insertVenta().CORRECTO);
    EXPECT_EQ(central.soap().calls().size(), 1);
}

TEST_F(CentralClient, AMissingRowRaisesBeforeAnyRequest)
{
    try {
        TWS_TRESOLAN client(*conn, 1000);
        ADD_FAILURE();
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), "Error: NO SE ECONTRO CONFIGURACION DE WS ");
    }
    EXPECT_TRUE(central.soap().requests().isEmpty());
}

TEST_F(CentralClient, CreateCommitsTheCallersPendingWork)
{
    addRow(central.wsdlUrl());
    execSql(*conn, "INSERT INTO PARAMS_SYSTEM (ID_PARAM,MODULO,VALOR) VALUES ('PENDIENTE','PRUEBA','1')");
    TWS_TRESOLAN client(*conn, 1000);
    TCON_DB::ROLLBACK(conn.get());
    EXPECT_EQ(readCommitted(path, "SELECT VALOR FROM PARAMS_SYSTEM WHERE ID_PARAM='PENDIENTE'").toString(), "1");
    EXPECT_TRUE(conn->DB_ != nullptr);
}

TEST_F(CentralClient, AStalledServiceEndsAtTheTotalTimeout)
{
    addRow(central.wsdlUrl());
    execCommitted(path, "INSERT INTO PARAMS_SYSTEM (ID_PARAM,MODULO,VALOR) VALUES ('WS_TIMEOUT_TOTAL','WS','1000')");
    central.soap().script({{Step::Accept, 5000}});
    QElapsedTimer clock;
    clock.start();
    const TRESULT_WS result = insertVenta();
    EXPECT_EQ(result.CODIGO, "-001");
    EXPECT_LT(clock.elapsed(), 2000);
}

TEST_F(CentralClient, ShortsOutOfRangeAreRefusedNotCut)
{
    addRow(central.wsdlUrl());
    const TRESULT_WS refused = insertVenta(40000);
    EXPECT_EQ(refused.CODIGO, "-001");
    EXPECT_TRUE(refused.ERROR.contains("cia")) << refused.ERROR.toStdString();
    EXPECT_TRUE(central.soap().requests().isEmpty());

    for (int cia : {32767, -32768}) {
        EXPECT_TRUE(insertVenta(cia).CORRECTO);
        EXPECT_EQ(central.soap().calls().last().value("cia"), QString::number(cia));
    }
}

TEST_F(CentralClient, ARejectionOutlivesItsClient)
{
    addRow(central.wsdlUrl());
    central.reply("insertarventa", {"-1", "VENTA DUPLICADA"});
    std::optional<QStringList> errors;
    {
        auto client = std::make_unique<TWS_TRESOLAN>(*conn, 1000);
        client->EXEC_WS_INSERT_VENTA(5, 3, "pc", "pp", "<V/>", "A1");
        errors = client->RESULTADO.LIST_ERRORS;
    }
    ASSERT_TRUE(errors);
    EXPECT_EQ(*errors, QStringList({"-1", "VENTA DUPLICADA"}));
}

TEST_F(CentralClient, SelectorOneTakesTheActiveRow)
{
    execCommitted(path,
                  "INSERT INTO FAC_ELEC_WS (ID_WS,DESC_WS,WSDL,PORT,SERVICE,ACTIVO,TIMEOUT) "
                  "VALUES (7,'ACTIVA',:WSDL,:PORT,:SERVICE,1,-5)",
                  {{"WSDL", central.wsdlUrl()}, {"PORT", port}, {"SERVICE", service}});
    TWS_TRESOLAN client(*conn, 1);
    EXPECT_EQ(client.WS_BEAN.ID_WS, 7);
    client.EXEC_WS_OBTENER_INVENTARIOS(5, "pc", "F", "A1");
    EXPECT_TRUE(client.RESULTADO.CORRECTO);
}

}  // namespace
