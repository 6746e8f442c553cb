/*
 * Runs SoapClient against local doubles of several SOAP services and checks both directions: how a
 * request is written for each service, and how replies and failures come back to the caller.
 * SoapServices ties a row number to its double and its endpoint, and its call() joins that
 * endpoint with the dialect found by services::forRow. A double records the requests it gets and
 * can be scripted beforehand to reject, fail or delay. The doubles for stamping and status share a
 * SatLedger, which holds the state of the documents, while the central double instead answers with
 * replies set by the test.
 */
#include "CentralDouble.h"
#include "StampDoubles.h"
#include "TestCa.h"
#include "platform/net/NetError.h"
#include "platform/net/SoapClient.h"
#include "platform/net/SoapServices.h"
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using namespace net;

namespace {

// The seal value given here is expected back in the stamp as SelloCFD, so changing it means
// changing that check too.
const QString cfdi = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><cfdi:Comprobante "
                     "xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" Version=\"4.0\" Serie=\"A\" Folio=\"7\" "
                     "Sello=\"c2VsbG8=\" Total=\"116.00\"></cfdi:Comprobante>";

// Every double of a SOAP service, each at its own address.
struct SoapServices {
    // Must stay the first member: members are initialized in the order they are declared, and the
    // doubles below are built from it.
    SatLedger ledger;
    WsTimbradoDouble wsTimbrado{ledger};
    ProFactDouble proFact{ledger};
    ProFactDouble proFact32{ledger, ProFactDouble::Interface::Timbrado3_2};
    SatStatusDouble sat{ledger};
    CentralDouble central{"TresolanWSService", "TresolanWSPort"};

    // The endpoint of a row as its configuration gives it: the central service by its
    // description, the others by address.
    SoapEndpoint endpoint(int row)
    {
        // Any row not listed falls to the central service, as 1000 does. The switch in soap() has
        // to keep the same mapping, or a test would call one double and inspect another.
        switch (row) {
        case 2:
            return {wsTimbrado.soap().url(), {}, {}, {}};
        case 3:
            return {proFact.soap().url(), {}, {}, {}};
        case 4:
            return {proFact32.soap().url(), {}, {}, {}};
        case 6:
            return {sat.soap().url(), {}, {}, {}};
        default:
            // The address is left empty, so the client has to find it in the description under
            // this service and port name.
            return {{}, central.wsdlUrl(), "TresolanWSService", "TresolanWSPort"};
        }
    }
    SoapDouble& soap(int row)
    {
        switch (row) {
        case 2:
            return wsTimbrado.soap();
        case 3:
            return proFact.soap();
        case 4:
            return proFact32.soap();
        case 6:
            return sat.soap();
        default:
            return central.soap();
        }
    }
    SoapReply call(int row, const QString& operation, const QList<SoapParam>& params)
    {
        // Builds a new client for each call, so nothing kept in a client object carries over from
        // one call to the next. The result of forRow is dereferenced unchecked, so the row must be
        // one it knows.
        return SoapClient(*services::forRow(row), endpoint(row)).call(operation, params);
    }
};

}  // namespace

TEST(SoapRows, EachRowSpeaksItsServicesDialect)
{
    struct Case {
        int row;
        QString operation;
        QList<SoapParam> params;
        QString version;
        QString contentType;
        QString action;
        QString ns;
        // Tells whether the parameter elements carry the operation's namespace. When false, they
        // are expected with none, although the operation itself still has one.
        bool qualified;
    };
    // The rows differ in more than the address. Row 2 speaks SOAP 1.2, where the action travels
    // inside the content type, while the 1.1 rows send it apart from a plain text/xml type. Row
    // 1000 has an empty action and unqualified parameters. Empty strings are included to show that
    // such a parameter is still sent, and -3 and 32767 try a negative number and the upper limit
    // of a short.
    const QList<Case> cases{
        {2,
         "obtenerTimbrado",
         {SoapParam::string("CFDIcliente", cfdi), SoapParam::string("Usuario", ""),
          SoapParam::string("password", "pw")},
         "1.2",
         "application/soap+xml; charset=utf-8; action=\"http://tempuri.org/wsTimbrado/obtenerTimbrado\"",
         "http://tempuri.org/wsTimbrado/obtenerTimbrado",
         "http://tempuri.org/wsTimbrado/",
         true},
        {3,
         "CancelaCFDI",
         {SoapParam::string("usuarioIntegrador", "key"), SoapParam::string("rfcEmisor", ""),
          SoapParam::string("folioUUID", "U-1")},
         "1.1",
         "text/xml; charset=utf-8",
         "http://tempuri.org/CancelaCFDI",
         "http://tempuri.org/",
         true},
        {4,
         "CancelaCFDIAck",
         {SoapParam::string("usuarioIntegrador", ""), SoapParam::string("rfcEmisor", "EKU9003173C9"),
          SoapParam::string("folioUUID", "U-2")},
         "1.1",
         "text/xml; charset=utf-8",
         "http://tempuri.org/3_2/CancelaCFDIAck",
         "http://tempuri.org/3_2/",
         true},
        {6,
         "Consulta",
         {SoapParam::string("expresionImpresa", "")},
         "1.1",
         "text/xml; charset=utf-8",
         "http://tempuri.org/IConsultaCFDIService/Consulta",
         "http://tempuri.org/",
         true},
        {1000,
         "insertarventa",
         {SoapParam::string("data", "<VENTAS/>"), SoapParam::shortInt("cia", -3), SoapParam::string("ciaPassW", ""),
          SoapParam::string("id_almacen", "ALM1"), SoapParam::shortInt("pv", 32767),
          SoapParam::string("password", "p")},
         "1.1",
         "text/xml; charset=utf-8",
         "",
         "http://central.ws/",
         false},
    };
    // Shared by all the cases, which works because each case uses a different double. A second
    // case for the same row, or another one that falls to the central service, would find two
    // calls where one is expected.
    SoapServices services;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        services.call(c.row, c.operation, c.params);
        const QList<SoapCall> calls = services.soap(c.row).calls();
        // Fetching the description of the central service is not counted here: calls() holds SOAP
        // calls, while requests() also holds the GET.
        ASSERT_EQ(calls.size(), 1);
        const SoapCall& sent = calls.first();
        EXPECT_EQ(sent.version, c.version);
        EXPECT_EQ(QString::fromUtf8(sent.contentType), c.contentType);
        EXPECT_EQ(sent.action, c.action);
        EXPECT_EQ(sent.operation, c.operation);
        EXPECT_EQ(sent.operationNs, c.ns);
        // Sizes are asserted first because the loop indexes both lists by the same position, which
        // also fixes the order of the parameters.
        ASSERT_EQ(sent.params.size(), c.params.size());
        for (qsizetype i = 0; i < c.params.size(); ++i) {
            EXPECT_EQ(sent.params[i].name, c.params[i].name());
            EXPECT_EQ(sent.params[i].value, c.params[i].wireText());
            EXPECT_EQ(sent.params[i].ns, c.qualified ? c.ns : QString());
        }
    }
}

TEST(SoapRows, ReplyKindsDecode)
{
    SoapServices services;
    // Fixes the UUID the double will stamp with, so that the reply can be compared with a known
    // value.
    services.wsTimbrado.script.uuid = "AAAA-1111";
    const QString fragment = services
                                 .call(2, "obtenerTimbrado",
                                       {SoapParam::string("CFDIcliente", cfdi), SoapParam::string("Usuario", "u"),
                                        SoapParam::string("password", "p")})
                                 .resultXml();
    EXPECT_TRUE(
        fragment.startsWith("<tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\""));
    EXPECT_TRUE(fragment.contains(" UUID=\"AAAA-1111\" "));
    EXPECT_TRUE(fragment.contains(" SelloCFD=\"c2VsbG8=\" "));
    EXPECT_TRUE(fragment.endsWith(" esValido=\"true\"/>"));

    // A rejection by the service is an ordinary reply: resultXml() returns the refusing fragment
    // and nothing is thrown, so callers have to look at esValido.
    services.wsTimbrado.soap().script({{Step::Reject}});
    EXPECT_EQ(services
                  .call(2, "obtenerTimbrado",
                        {SoapParam::string("CFDIcliente", cfdi), SoapParam::string("Usuario", "u"),
                         SoapParam::string("password", "p")})
                  .resultXml(),
              "<Resultado esValido=\"false\">XML mal formado</Resultado>");

    services.proFact.script.uuid = "BBBB-2222";
    const QStringList stamped = services
                                    .call(3, "TimbraCFDI",
                                          {SoapParam::string("usuarioIntegrador", "key"),
                                           SoapParam::string("xmlComprobanteBase64", cfdi.toUtf8().toBase64()),
                                           SoapParam::string("idComprobante", "A71")})
                                    .items();
    // The reply is a list read by position, so its length is checked before any item is indexed.
    ASSERT_EQ(stamped.size(), 6);
    EXPECT_EQ(stamped[1], "0");
    EXPECT_TRUE(stamped[3].startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?><cfdi:Comprobante"));
    EXPECT_TRUE(stamped[3].contains("<cfdi:Complemento><tfd:TimbreFiscalDigital"));
    EXPECT_TRUE(stamped[3].contains(" UUID=\"BBBB-2222\" "));
    EXPECT_TRUE(stamped[5].startsWith("||1.1|BBBB-2222|"));

    // Asks about the UUID stamped just above, so this call has to come after that one.
    const QStringList status =
        services
            .call(3, "ConsultaEstatusSat",
                  {SoapParam::string("usuarioIntegrador", "key"), SoapParam::string("folioUUID", "BBBB-2222")})
            .items();
    ASSERT_EQ(status.size(), 6);
    // The item is itself XML carried as text; it must come out unescaped, with its empty
    // EstadoCancelacion element still in place.
    EXPECT_EQ(status[3],
              "<ResultadoServicioConsultaEstatusSat><RespuestaSat><CodigoEstatus>S - Comprobante obtenido "
              "satisfactoriamente.</CodigoEstatus><EsCancelable>true</EsCancelable><EstadoComprobante>Vigente"
              "</EstadoComprobante><EstadoCancelacion></EstadoCancelacion></RespuestaSat>"
              "</ResultadoServicioConsultaEstatusSat>");

    SatStatus withoutCancellation;
    withoutCancellation.esCancelable = QString("No cancelable");
    // Leaves the field without a value, as opposed to an empty one, so that the reply omits the
    // element altogether.
    withoutCancellation.estatusCancelacion.reset();
    // The ledger has to hold this state before the query below, which names the same UUID in its
    // id field.
    services.ledger.set("CCCC-3333", withoutCancellation);
    const SoapRecord acuse =
        services
            .call(6, "Consulta",
                  {SoapParam::string("expresionImpresa",
                                     "?re=EKU9003173C9&rr=XAXX010101000&tt=116.000000&id=CCCC-3333&fe=bG8=")})
            .record();
    EXPECT_EQ(acuse.value("Estado"), "Vigente");
    EXPECT_EQ(acuse.value("EsCancelable"), "No cancelable");
    EXPECT_EQ(acuse.value("CodigoEstatus"), "S - Comprobante obtenido satisfactoriamente.");
    EXPECT_TRUE(acuse.has("ValidacionEFOS"));
    EXPECT_FALSE(acuse.has("EstatusCancelacion"));
    // An absent field reads as an empty string, so value() cannot tell missing from empty; has()
    // is the way to know.
    EXPECT_EQ(acuse.value("EstatusCancelacion"), "");

    // The accented item checks the decoding of text, and the 40000 sent below needs a 32-bit
    // parameter because a short ends at 32767.
    services.central.reply("atualizaCompras", {"OK", "<COMPRAS/>", "últimos"});
    EXPECT_EQ(services
                  .call(1000, "atualizaCompras",
                        {SoapParam::string("fechaactualizacion", "01/02/2024 10:00:00"), SoapParam::shortInt("cia", 1),
                         SoapParam::string("ciaPassW", "c"), SoapParam::string("idalmacen", "A"),
                         SoapParam::shortInt("idPV", 2), SoapParam::string("passWord", "p"),
                         SoapParam::int32("folioTxnLast", 40000)})
                  .items(),
              (QStringList{"OK", "<COMPRAS/>", "últimos"}));
}

TEST(SoapErrors, EachFailureRaisesItsOwnKind)
{
    SatLedger ledger;
    const QList<SoapParam> status{SoapParam::string("usuarioIntegrador", "k"), SoapParam::string("folioUUID", "U")};
    // Decodes the reply with items() inside the same call, so an error raised while reading the
    // result reaches the caller's catch as well as one raised while sending.
    const auto proFactCall = [&](ProFactDouble& proFact, int totalTimeoutMs = 0) {
        SoapEndpoint endpoint{proFact.soap().url(), {}, {}, {}};
        endpoint.totalTimeoutMs = totalTimeoutMs;
        SoapClient(services::timbradoSoap, endpoint).call("ConsultaEstatusSat", status).items();
    };
    struct Case {
        const char* name;
        Scripted step;
        SSL_CTX* tls;
        int totalTimeoutMs;
        Failure failure;
        QString message;  // exact, when not empty
    };
    // Each case provokes one kind of failure. In the last, the double waits 3000 ms while the
    // client has 1000 ms in total, so the time-out must win over a reply that would otherwise be
    // good.
    const QList<Case> cases{
        {"1.1 fault", {Step::Fault}, nullptr, 0, Failure::Fault, "Error interno del servicio"},
        {"500 without envelope", {Step::Http500}, nullptr, 0, Failure::Http, {}},
        {"closed connection", {Step::Close}, nullptr, 0, Failure::Transport, {}},
        {"not XML", {Step::NotXml}, nullptr, 0, Failure::Reply, {}},
        {"unknown CA", {}, TestCa::stranger().serverContext(), 0, Failure::Tls, {}},
        {"3 s under a 1 s total", {Step::Accept, 3000}, nullptr, 1000, Failure::Timeout, {}},
    };
    // The result is unused: the call makes sure the trusted authority is set up before the client
    // meets a certificate issued by the stranger.
    TestCa::trusted();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case because the TLS context is fixed at construction, and so that
        // no scripted step is left over from the case before.
        ProFactDouble proFact(ledger, ProFactDouble::Interface::Timbrado, c.tls);
        proFact.soap().script({c.step});
        try {
            proFactCall(proFact, c.totalTimeoutMs);
            ADD_FAILURE() << "no error";
        } catch (const NetError& e) {
            EXPECT_EQ(e.failure(), c.failure) << e.what();
            if (!c.message.isEmpty()) {
                EXPECT_EQ(e.message(), c.message);
            }
        }
    }

    // The same scripted fault through the other service, caught here as SoapFault, the type that
    // also gives the HTTP status. Any other exception would leave the test and fail it.
    WsTimbradoDouble wsTimbrado(ledger);
    wsTimbrado.soap().script({{Step::Fault}});
    try {
        SoapClient(services::wsTimbradoSoap, {wsTimbrado.soap().url(), {}, {}, {}})
            .call("obtenerTimbrado", {SoapParam::string("CFDIcliente", cfdi), SoapParam::string("Usuario", ""),
                                      SoapParam::string("password", "")});
        ADD_FAILURE() << "no fault";
    } catch (const SoapFault& e) {
        EXPECT_EQ(e.message(), "Error interno del servicio");
        EXPECT_EQ(e.httpStatus(), 500);
    }

    // Declared outside the block so that the number outlives the double. Once the block ends,
    // nothing of this test listens on that port and the connection is refused.
    quint16 closedPort;
    {
        ProFactDouble gone(ledger);
        closedPort = QUrl(gone.soap().url()).port();
    }
    try {
        SoapClient(services::timbradoSoap, {QString("http://127.0.0.1:%1/service").arg(closedPort), {}, {}, {}})
            .call("ConsultaEstatusSat", status);
        ADD_FAILURE() << "no error";
    } catch (const NetError& e) {
        EXPECT_EQ(e.failure(), Failure::Connect) << e.what();
        // The message has to name the host and port, which is what a user needs to find out which
        // service is down.
        EXPECT_TRUE(e.message().contains(QString("127.0.0.1:%1").arg(closedPort))) << e.what();
    }
}

TEST(SoapErrors, ShortOutOfRangeIsRefusedBeforeSending)
{
    CentralDouble central("S", "P");
    const SoapClient client(services::tresolanWs, {{}, central.wsdlUrl(), "S", "P"});
    // One value well above the upper limit of 32767, and one just below the lower limit of -32768.
    // The other parameter is valid, so the error must name the right one.
    for (int value : {40000, -32769}) {
        try {
            client.call("sendStatusProc", {SoapParam::shortInt("idPV", 1), SoapParam::shortInt("proceso", value)});
            ADD_FAILURE() << value;
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), QString("Error VALOR FUERA DE RANGO EN EL PARAMETRO proceso: %1").arg(value));
        }
    }
    // Looks at requests() rather than calls(), so it also proves that the description was not
    // fetched: the range is checked before any traffic.
    EXPECT_TRUE(central.soap().requests().isEmpty());
}

TEST(SoapEndpoints, AddressComesFromTheDescriptionWhenNoUrl)
{
    CentralDouble central("TresolanWSService", "TresolanWSPort");
    const QList<SoapParam> params{SoapParam::shortInt("cia", 1)};
    // The two calls use separate clients, yet the description is fetched once, so it has to be
    // kept somewhere that outlives a client.
    SoapClient(services::tresolanWs, {{}, central.wsdlUrl(), "TresolanWSService", "TresolanWSPort"})
        .call("getCuartosOcupados", params);
    SoapClient(services::tresolanWs, {{}, central.wsdlUrl(), "TresolanWSService", "TresolanWSPort"})
        .call("getCuartosOcupados", params);
    const QList<HttpRecord> requests = central.soap().requests();
    ASSERT_EQ(requests.size(), 3);  // the description once, then the two calls
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(central.soap().calls().size(), 2);

    // The description may also be a local file. Its service and port names differ from the
    // double's own, so the address can only have come from this file.
    QTemporaryDir dir;
    QFile file(dir.filePath("central.wsdl"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("<definitions xmlns=\"http://schemas.xmlsoap.org/wsdl/\" "
                          "xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\" targetNamespace=\"http://central.ws/\">"
                          "<service name=\"F\"><port name=\"P\"><soap:address location=\"")
               + central.soap().url().toUtf8() + "\"/></port></service></definitions>");
    // Closing writes out what is still buffered; without it the client could read an incomplete
    // description.
    file.close();
    SoapClient(services::tresolanWs, {{}, file.fileName(), "F", "P"}).call("getCuartosOcupados", params);
    EXPECT_EQ(central.soap().calls().size(), 3);

    try {
        SoapClient(services::tresolanWs, {{}, central.wsdlUrl(), "TresolanWSService", "OtroPort"})
            .call("getCuartosOcupados", params);
        ADD_FAILURE() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), "Error: NO SE ENCONTRO EL SERVICIO TresolanWSService/OtroPort EN " + central.wsdlUrl());
    }
    // Still three: an unknown port stops the call instead of falling back on another address in
    // the description.
    EXPECT_EQ(central.soap().calls().size(), 3);
}
