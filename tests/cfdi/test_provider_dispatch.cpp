/*
 * Runs TWS against local SOAP doubles and checks which call goes out for a configured row, what
 * RESULTADO holds afterwards and what the log table keeps. A test adds rows of FAC_ELEC_WS, builds
 * a TWS, which looks its row up in the constructor, and then stamps, cancels or asks for a status.
 * The doubles share one ledger, so a stamp or cancellation set up there shows in later answers.
 * Rows and logs are written and read by database path, apart from the connection handed to TWS, so
 * log checks see committed data. The working directory is a temporary folder during each test,
 * because the traces use relative names.
 */
#include "StampDoubles.h"
#include "cfdi/rules/TResultadoTimbre.h"
#include "cfdi/rules/TWS.h"
#include "core/base/TCON_DB.h"
#include "core/base/TENCRYP_DECRYPT.h"
#include "core/base/TUTILS_DB.h"
#include "platform/base/Cp1252.h"
#include "platform/xml/TXMLDocument.h"
#include "support/TestDb.h"
#include "support/TestErrors.h"
#include "support/TestSql.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The accented letters take two bytes each in UTF-8, so a wrong conversion on the way to the
// provider would show when the sent bytes are compared with the document.
const QByteArray cfdi = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cfdi:Comprobante "
                        "xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" Version=\"4.0\" Serie=\"A\" Folio=\"12\" "
                        "Sello=\"c2VsbG8=\" Total=\"116.00\"><cfdi:Emisor Nombre=\"JOSÉ ÑANDÚ ARTÍCULOS Y "
                        "SERVICIOS DEL NORTE SA DE CV\" Rfc=\"EKU9003173C9\"/></cfdi:Comprobante>";
const QString uuid = "5FB2822E-396D-4725-8521-CDC4BDD20CCF";

class ProviderDispatch : public ::testing::Test {
protected:
    // The database copy has to exist before the connection opens on it, and the old working
    // directory must be read before it is replaced.
    void SetUp() override
    {
        path = TestDb::freshCopy("dispatch");
        conn = std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        doc.LoadFromXML(cfdi);
        previous = QDir::currentPath();
        QDir::setCurrent(home.path());  // the traces of the calls go there
    }
    // Runs before the members are destroyed, so the process has left the temporary folder by the
    // time QTemporaryDir removes it.
    void TearDown() override { QDir::setCurrent(previous); }

    // An endpoint row aimed at the double of its protocol; rows without one get no address.
    void addRow(int id, bool active, const QString& url = {}, const QString& wsdl = {})
    {
        // PORT and SERVICE match the names in the service description served by the transaction
        // test. PASS is stored encrypted, while the tests expect the clear text in the call, so
        // the round trip through the cipher is covered too.
        execCommitted(path,
                      "INSERT INTO FAC_ELEC_WS (ID_WS,DESC_WS,WSDL,URL,PORT,SERVICE,ACTIVO,USUARIO,PASS,TIMEOUT) "
                      "VALUES (:ID,'PRUEBA',:WSDL,:URL,'TimbradoSoap','Timbrado',:ACT,'usuario1',:PASS,0)",
                      {{"ID", id},
                       {"WSDL", wsdl},
                       {"URL", url},
                       {"ACT", active ? 1 : 0},
                       {"PASS", TENCRYP_DECRYPT::Cifrar("clave-secreta", CLAVE_CIFRADO)}});
    }
    // Rows 3, 97 and 98 share one double. Rows that support no operation still get a working
    // address, so a call sent by mistake is counted instead of failing to connect.
    QString urlOf(int row)
    {
        switch (row) {
        case 2:
            return wsTimbrado.soap().url();
        case 4:
            return proFact32.soap().url();
        case 6:
            return sat.soap().url();
        case 3:
        case 97:
        case 98:
            return proFact.soap().url();
        default:
            return proFact.soap().url();  // a row without its call must not reach anyone
        }
    }
    // The total grows over the whole test, so callers take the difference between two readings.
    int allCalls()
    {
        return int(wsTimbrado.soap().calls().size() + proFact.soap().calls().size() + proFact32.soap().calls().size()
                   + sat.soap().calls().size());
    }

    // ID_TRAN 77 is also the default of logged(). The expected idComprobante "A1277" fits serie A,
    // folio 12 and transaction 77 written one after the other, so changing one of them here
    // changes that expectation.
    static TFCDI_BEAN attempt()
    {
        TFCDI_BEAN bean;
        bean.ID_TRAN = 77;
        bean.TIPO_CFDI = 1;
        bean.SERIE_CFDI = "A";
        bean.FOLIO_CFDI = 12;
        bean.XML_TO_SEND = QString::fromUtf8(cfdi);
        bean.FEC_INI = QDateTime(QDate(2024, 5, 10), QTime(10, 0));
        bean.SERIE_REMISION = "A";
        bean.FOLIO_REMISION = 12;
        return bean;
    }
    // Cancellation and status queries need a document that already has its UUID; the motive is the
    // extra value a cancellation carries.
    static TFCDI_BEAN stamped()
    {
        TFCDI_BEAN bean = attempt();
        bean.UUID = uuid;
        bean.MOTIVO_CANCELACION = "02";
        return bean;
    }
    TMapString settings() const { return {{"PATH_APP", home.path() + "/"}}; }
    // The column text is pasted into the SQL, so an expression such as COALESCE(XML,'') works as
    // well as a name. Only the transaction id is bound.
    QVariant logged(const QString& column, int idTran = 77) const
    {
        return readCommitted(path, "SELECT " + column + " FROM FAC_ELEC_LOGS_TIMB WHERE ID_TRAN=:ID", {{"ID", idTran}});
    }
    int folio(const QString& letter) const { return TUTILS_DB::GET_FOLIO(letter, 0, *conn); }

    QString path;
    std::unique_ptr<TCON_DB> conn;
    TXMLDocument doc;
    QTemporaryDir home;
    QString previous;
    // Declared ahead of the four doubles because their initializers use it, and members are
    // constructed in declaration order.
    SatLedger ledger;
    WsTimbradoDouble wsTimbrado{ledger};
    ProFactDouble proFact{ledger};
    ProFactDouble proFact32{ledger, ProFactDouble::Interface::Timbrado3_2};
    SatStatusDouble sat{ledger};
};

// Follows one successful stamp from the request on the wire to the log row, then feeds the
// provider's list to the class that reads it.
TEST_F(ProviderDispatch, ProFactStampSendsTheDocumentAndLogsTheStamp)
{
    addRow(3, true, proFact.soap().url());
    // With 1 as second argument the active row is used: row 3 is the one added, and GET_IDWS()
    // below answers 3.
    TWS ws(*conn, 1);
    TFCDI_BEAN bean = attempt();
    ws.EXEC_WS_TIMBRADO(doc, settings(), *conn, bean);

    const QList<SoapCall> calls = proFact.soap().calls();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].operation, "TimbraCFDI");
    EXPECT_EQ(calls[0].value("usuarioIntegrador"), "clave-secreta");
    EXPECT_EQ(calls[0].value("idComprobante"), "A1277");
    // The receiving parser reads CR LF as LF; the wire carries CR LF.
    const QStringList lines = calls[0].value("xmlComprobanteBase64").split("\n");
    ASSERT_GT(lines.size(), 1);
    EXPECT_TRUE(proFact.soap().requests()[0].body.contains((lines[0] + "\r\n" + lines[1]).toLatin1()));
    // Lines before the last must be exactly 76 characters. The last one is compared with itself
    // here, and its upper limit is checked after the loop.
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].size(), i + 1 < lines.size() ? 76 : lines[i].size()) << i;
    EXPECT_LE(lines.last().size(), 76);
    // Joining the lines and decoding them must give the bytes of the document's own serialization,
    // not those of the constant it was loaded from.
    EXPECT_EQ(QByteArray::fromBase64(lines.join("").toLatin1()), doc.XML());

    const TRESULT_WS& r = ws.RESULTADO;
    EXPECT_TRUE(r.CORRECTO);
    EXPECT_TRUE(r.RESULTADO.startsWith("<tfd:TimbreFiscalDigital")) << r.RESULTADO.toStdString();
    EXPECT_TRUE(r.RESULTADO.endsWith("/>"));
    EXPECT_EQ(r.CODIGO, "OK");
    EXPECT_EQ(r.GET_IDWS(), 3);
    EXPECT_EQ(r.result_PROFAC.size(), 6);
    EXPECT_FALSE(r.LIST_ERRORS);
    // The log uses 100 for a success, 0 for an operation that was refused or failed, and -1 when
    // an exception ended it, as the other tests show.
    EXPECT_EQ(logged("STATUS").toInt(), 100);
    EXPECT_EQ(logged("DESC_RESULT").toString(), r.RESULTADO);
    EXPECT_FALSE(logged("FEC_FIN").isNull());

    const TResultadoTimbre read(r.result_PROFAC);
    EXPECT_EQ(read.FolioUUID, uuid);
    EXPECT_FALSE(read.FechaCertificacion.isEmpty());
}

// The same two failures go through different rows, because the rows differ in where they leave the
// reason. A rejection comes back as a six-item list with an empty code. A fault comes back as a
// single item, and only row 3 adds the code "-001".
TEST_F(ProviderDispatch, ProFactStampFailuresKeepTheirReason)
{
    struct Case {
        int row;
        Step step;
        QString error;
        int listSize;
        QString codigo;
    };
    const QList<Case> cases{
        {3, Step::Reject, "301 - XML mal formado", 6, ""},
        {97, Step::Reject, "301 - XML mal formado", 6, ""},
        {3, Step::Fault, "Error interno del servicio", 1, "-001"},
        // Rows 97 and 98 keep the reason only in the list; the error and the log still say it.
        {97, Step::Fault, "Error interno del servicio", 1, ""},
        {98, Step::Fault, "Error interno del servicio", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // Leaves the row of this case as the only configuration, so an earlier case cannot be
        // picked up.
        execCommitted(path, "DELETE FROM FAC_ELEC_WS");
        addRow(c.row, true, proFact.soap().url());
        proFact.soap().script({{c.step}});
        TWS ws(*conn, c.row);
        TFCDI_BEAN bean = attempt();
        // Gives each case a log row of its own: the thousands tell the steps apart and the rest
        // tells the rows apart, so row 97 ends in 197 for both of its steps.
        bean.ID_TRAN = 100 + c.row + int(c.step) * 1000;
        ws.EXEC_WS_TIMBRADO(doc, settings(), *conn, bean);
        const TRESULT_WS& r = ws.RESULTADO;
        EXPECT_FALSE(r.CORRECTO);
        EXPECT_EQ(r.ERROR, c.error);
        ASSERT_TRUE(r.LIST_ERRORS);
        EXPECT_EQ(r.LIST_ERRORS->size(), c.listSize);
        EXPECT_EQ(r.CODIGO, c.codigo);
        EXPECT_EQ(logged("STATUS", bean.ID_TRAN).toInt(), 0);
        EXPECT_EQ(logged("DESC_RESULT", bean.ID_TRAN).toString(), c.error);
    }
}

// The document is written to TEMP/CFDI_TEM.XML under PATH_APP and the call carries that file's
// content, so the test compares the two directly. The returned stamp must not contain the
// provider's esValido attribute.
TEST_F(ProviderDispatch, WsTimbradoStampsThroughTheTempFileWithoutTheProvidersFlag)
{
    addRow(2, true, wsTimbrado.soap().url());
    TWS ws(*conn, 1);
    TFCDI_BEAN bean = attempt();
    ws.EXEC_WS_TIMBRADO(doc, settings(), *conn, bean);  // TEMP does not exist yet

    QFile file(home.path() + "/TEMP/CFDI_TEM.XML");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<SoapCall> calls = wsTimbrado.soap().calls();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].value("CFDIcliente"), QString::fromUtf8(file.readAll()));
    EXPECT_EQ(calls[0].value("Usuario"), "usuario1");
    EXPECT_EQ(calls[0].value("password"), "clave-secreta");
    EXPECT_TRUE(ws.RESULTADO.CORRECTO);
    EXPECT_EQ(ws.RESULTADO.CODIGO, "OK");
    EXPECT_TRUE(ws.RESULTADO.RESULTADO.startsWith("<tfd:TimbreFiscalDigital"));
    EXPECT_TRUE(ws.RESULTADO.RESULTADO.contains(uuid));
    EXPECT_FALSE(ws.RESULTADO.RESULTADO.contains("esValido"));

    // On a rejection the provider's whole Resultado element becomes the error text, with the
    // reason inside it.
    wsTimbrado.soap().script({{Step::Reject}});
    bean.ID_TRAN = 78;
    ws.EXEC_WS_TIMBRADO(doc, settings(), *conn, bean);
    EXPECT_FALSE(ws.RESULTADO.CORRECTO);
    EXPECT_EQ(ws.RESULTADO.CODIGO, "-002");
    EXPECT_TRUE(ws.RESULTADO.ERROR.startsWith("<Resultado")) << ws.RESULTADO.ERROR.toStdString();
    EXPECT_TRUE(ws.RESULTADO.ERROR.contains("XML mal formado"));

    // Without PATH_APP the method throws. The attempt is still logged, with -1, and the call count
    // stays at the two made before, so nothing was sent.
    bean.ID_TRAN = 79;
    EXPECT_EQ(errorOf([&] { ws.EXEC_WS_TIMBRADO(doc, {}, *conn, bean); }),
              "NO SE ENCONTRO PARAMETRO DEL SISTEMA:PATH_APP");
    EXPECT_EQ(logged("STATUS", 79).toInt(), -1);
    EXPECT_EQ(wsTimbrado.soap().calls().size(), 2);
}

// Tries all three operations on each row. An operation the row lacks must set an error, and must
// not reach any double.
TEST_F(ProviderDispatch, RowsWithoutACallSendNothingAndSaySo)
{
    struct Case {
        int row;
        bool stamps, cancels, queries;
    };
    const QList<Case> cases{
        {1, false, false, false}, {2, true, false, false},  {4, false, true, false},   {6, false, false, true},
        {7, false, false, false}, {98, true, false, false}, {99, false, false, false},
    };
    // Incremented before use, so the seven cases log their stamps under 201 to 207.
    int idTran = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        execCommitted(path, "DELETE FROM FAC_ELEC_WS");
        addRow(c.row, true, urlOf(c.row));
        TWS ws(*conn, 1);
        const int before = allCalls();

        TFCDI_BEAN bean = attempt();
        bean.ID_TRAN = ++idTran;
        ws.EXEC_WS_TIMBRADO(doc, settings(), *conn, bean);
        EXPECT_EQ(ws.RESULTADO.CORRECTO, c.stamps);
        if (!c.stamps) {
            // The message ends in a blank, and the comparison is exact.
            EXPECT_EQ(ws.RESULTADO.ERROR, "SIN LLAMADO A TIMBRADO WS ");
            EXPECT_EQ(ws.RESULTADO.LIST_ERRORS, QStringList{"SIN LLAMADO A TIMBRADO WS "});
            EXPECT_EQ(ws.RESULTADO.CODIGO, "");
            EXPECT_EQ(logged("STATUS", idTran).toInt(), 0);
            EXPECT_EQ(logged("DESC_RESULT", idTran).toString(), "SIN LLAMADO A TIMBRADO WS ");
        }

        // The cancellation is logged under the ID_TRAN of the returned bean, not the 77 passed in,
        // so the log has to be read with the returned id.
        const TFCDI_BEAN cancel = ws.CANCELAR_CFDI(stamped(), "EKU9003173C9", *conn);
        EXPECT_EQ(ws.RESULTADO.CORRECTO, c.cancels);
        if (!c.cancels) {
            EXPECT_EQ(ws.RESULTADO.ERROR, "SIN LLAMADO A CANCELACION WS ");
            EXPECT_EQ(ws.RESULTADO.LIST_ERRORS, QStringList{"SIN LLAMADO A CANCELACION WS "});
            EXPECT_EQ(logged("STATUS", cancel.ID_TRAN).toInt(), 0);
            EXPECT_EQ(logged("DESC_RESULT", cancel.ID_TRAN).toString(), "SIN LLAMADO A CANCELACION WS ");
        }

        EXPECT_EQ(ws.GET_STATUS_CFDI(stamped(), nullptr, *conn), c.queries ? 0 : -1);
        EXPECT_EQ(ws.RESULTADO.CORRECTO, c.queries);
        if (!c.queries) {
            EXPECT_EQ(ws.RESULTADO.ERROR, "SIN LLAMADO A CONSULTA CFDI WS ");
            EXPECT_EQ(ws.RESULTADO.CODIGO, "-001");
        }

        // One call for each supported operation: row 2 adds one for its stamp, row 99 adds none.
        EXPECT_EQ(allCalls() - before, int(c.stamps) + int(c.cancels) + int(c.queries));
    }
}

// Covers a receipt, a fault and an empty receipt in turn, and then the older interface of row 4.
TEST_F(ProviderDispatch, CancellationLogsAndReturnsTheReceipt)
{
    addRow(3, true, proFact.soap().url());
    TWS ws(*conn, 1);
    // Each cancellation moves both counters on by one, the failed one included, so after two of
    // them the values are y + 2 and u + 2.
    const int y = folio("Y"), u = folio("U");
    TFCDI_BEAN cancel = ws.CANCELAR_CFDI(stamped(), "EKU9003173C9", *conn);
    ASSERT_EQ(proFact.soap().calls().size(), 1);
    const SoapCall call = proFact.soap().calls()[0];
    EXPECT_EQ(call.operation, "CancelaCFDI");
    EXPECT_EQ(call.value("usuarioIntegrador"), "clave-secreta");
    EXPECT_EQ(call.value("rfcEmisor"), "EKU9003173C9");
    EXPECT_EQ(call.value("folioUUID"), uuid);
    EXPECT_TRUE(ws.RESULTADO.CORRECTO);
    EXPECT_TRUE(cancel.XML.startsWith("<Acuse")) << cancel.XML.toStdString();
    EXPECT_EQ(cancel.TIPO_CFDI, 50);
    EXPECT_EQ(logged("TIPO_CFDI", cancel.ID_TRAN).toInt(), 50);
    // COALESCE turns a NULL into an empty text. The receipt is handed back in the bean and is not
    // stored in the XML column.
    EXPECT_EQ(logged("COALESCE(XML,'')", cancel.ID_TRAN).toString(), "");
    EXPECT_EQ(logged("STATUS", cancel.ID_TRAN).toInt(), 100);

    proFact.soap().script({{Step::Fault}});
    cancel = ws.CANCELAR_CFDI(stamped(), "EKU9003173C9", *conn);
    EXPECT_FALSE(ws.RESULTADO.CORRECTO);
    EXPECT_EQ(ws.RESULTADO.CODIGO, "-001");
    // After a failure the bean carries this description of the attempt in place of a receipt.
    EXPECT_EQ(cancel.XML, "CANCELACION UUDI: " + uuid + " FOL FCFDI:12 NOT REM: 12 TIPO DOC: 1 SERIE: A");
    EXPECT_EQ(logged("STATUS", cancel.ID_TRAN).toInt(), 0);
    EXPECT_EQ(folio("Y"), y + 2);
    EXPECT_EQ(folio("U"), u + 2);

    // With no receipt from the provider, a fixed text fills XML.
    proFact.script.receipt = "";
    cancel = ws.CANCELAR_CFDI(stamped(), "EKU9003173C9", *conn);
    EXPECT_EQ(cancel.XML, "Solicitud de cancelación recibida");

    execCommitted(path, "DELETE FROM FAC_ELEC_WS");
    addRow(4, true, proFact32.soap().url());
    // The constructor looks the configuration up, so the exchanged row gets a TWS of its own.
    TWS older(*conn, 1);
    older.CANCELAR_CFDI(stamped(), "EKU9003173C9", *conn);
    ASSERT_EQ(proFact32.soap().calls().size(), 1);
    EXPECT_EQ(proFact32.soap().calls()[0].operation, "CancelaCFDIAck");
    EXPECT_EQ(proFact32.soap().calls()[0].operationNs, "http://tempuri.org/3_2/");
    EXPECT_TRUE(older.RESULTADO.CORRECTO);
}

TEST_F(ProviderDispatch, StatusReadsTheProvidersCode)
{
    addRow(3, true, proFact.soap().url());
    ledger.stamped(uuid);
    TWS ws(*conn, 1);
    EXPECT_EQ(ws.GET_STATUS_CFDI(stamped(), nullptr, *conn), 0);
    EXPECT_TRUE(ws.RESULTADO.CORRECTO);
    EXPECT_TRUE(ws.RESULTADO.RESULTADO.startsWith("<ResultadoServicioConsultaEstatusSat>"));

    // The code is not a number, and the method returns an int: the caller gets -1 and CODIGO gets
    // "-001".
    proFact.script.rejectCode = "abc";
    proFact.soap().script({{Step::Reject}});
    EXPECT_EQ(ws.GET_STATUS_CFDI(stamped(), nullptr, *conn), -1);
    EXPECT_FALSE(ws.RESULTADO.CORRECTO);
    EXPECT_EQ(ws.RESULTADO.CODIGO, "-001");
}

// Row 6 asks the SAT with the printed expression of the keys; RFCs keep their "&" escaped.
TEST_F(ProviderDispatch, TheSatsStatusServiceAnswersTheExpression)
{
    // The row is inactive and is still found, because 6 asks for it by its id.
    addRow(6, false, sat.soap().url());
    SatStatus status;
    // Leaves the optional field out of the answer; it must arrive as absent, not as an empty text.
    status.estatusCancelacion.reset();
    ledger.set(uuid, status);
    TWS ws(*conn, 6);
    const TMapString keys{{"RE", "S&S010101AA1"}, {"RR", "URE180429TM6"}, {"TO", "116.500000"}, {"SE", "c2VsbG8="}};
    EXPECT_EQ(ws.GET_STATUS_CFDI(stamped(), &keys, *conn), 0);
    // Only the "&" inside the RFC is escaped, while those between the parameters stay plain. The
    // id comes from the bean and the other four values from the keys.
    const QString expression = "?re=S&amp;S010101AA1&rr=URE180429TM6&tt=116.500000&id=" + uuid + "&fe=c2VsbG8=";
    ASSERT_EQ(sat.soap().calls().size(), 1);
    EXPECT_EQ(sat.soap().calls()[0].value("expresionImpresa"), expression);
    EXPECT_EQ(sat.soap().calls()[0].action, "http://tempuri.org/IConsultaCFDIService/Consulta");
    const TRESULT_WS& r = ws.RESULTADO;
    EXPECT_TRUE(r.CORRECTO);
    EXPECT_EQ(r.CODIGO, "OK");
    EXPECT_EQ(r.RESULTADO, "Vigente - Cancelable sin aceptación");
    ASSERT_TRUE(r.consultaSAT_conectia);
    EXPECT_EQ(r.consultaSAT_conectia->Estado, "Vigente");
    EXPECT_EQ(r.consultaSAT_conectia->CodigoEstatus, "S - Comprobante obtenido satisfactoriamente.");
    EXPECT_EQ(r.consultaSAT_conectia->ValidacionEFOS, "200");
    EXPECT_FALSE(r.consultaSAT_conectia->EstatusCancelacion);
    // The trace is written under a relative name and lands in home because SetUp changed the
    // working directory.
    EXPECT_EQ(cp1252::readLines(home.filePath("WS_STATUS.txt")),
              (QStringList{"BEFORE GetIConsultaCFDIService", "expresionImpresa" + expression,
                           "AFTER GetIConsultaCFDIService"}));

    sat.soap().script({{Step::Fault}});
    EXPECT_EQ(ws.GET_STATUS_CFDI(stamped(), &keys, *conn), -1);
    EXPECT_FALSE(ws.RESULTADO.CORRECTO);
    // The answer of the earlier successful query must not survive a failed one.
    EXPECT_FALSE(ws.RESULTADO.consultaSAT_conectia);
    EXPECT_EQ(ws.RESULTADO.CODIGO, "");
    EXPECT_EQ(ws.RESULTADO.ERROR, "Error interno del servicio");
    EXPECT_EQ(cp1252::readLines(home.filePath("WS_STATUS.txt")).last(), "error on load ws:Error interno del servicio");
}

// A document the SAT shows cancelled is cancelled again with error number "202".
TEST_F(ProviderDispatch, CancellingAgainAnswers202)
{
    addRow(3, true, proFact.soap().url());
    // The first cancellation changes the state in the shared ledger, which is what makes the
    // second one answer 202.
    ledger.stamped(uuid);
    TWS ws(*conn, 1);
    ws.CANCELAR_CFDI(stamped(), "EKU9003173C9", *conn);
    EXPECT_TRUE(ws.RESULTADO.CORRECTO);
    const TFCDI_BEAN again = ws.CANCELAR_CFDI(stamped(), "EKU9003173C9", *conn);
    EXPECT_FALSE(ws.RESULTADO.CORRECTO);
    EXPECT_EQ(ws.RESULTADO.CODIGO, "202");
    EXPECT_EQ(ws.RESULTADO.ERROR, "UUID Previamente cancelado");
    EXPECT_EQ(logged("STATUS", again.ID_TRAN).toInt(), 0);
}

TEST_F(ProviderDispatch, TheCallersTransactionIsLeftToTheCaller)
{
    // The row has no URL, only a description address, so the endpoint has to come from the
    // soap:address of the port and service named in the row.
    addRow(3, true, {}, proFact.soap().url() + "?wsdl");
    proFact.soap().serveDescription("<definitions xmlns=\"http://schemas.xmlsoap.org/wsdl/\" "
                                    "xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\" "
                                    "targetNamespace=\"http://tempuri.org/\"><service name=\"Timbrado\">"
                                    "<port name=\"TimbradoSoap\"><soap:address location=\""
                                    + proFact.soap().url().toUtf8() + "\"/></port></service></definitions>");
    // Stays uncommitted on the caller's connection. If TWS committed that connection, row 555
    // would survive the rollback below; the log entry must survive it, so it has to be committed
    // separately.
    execSql(*conn, "INSERT INTO FAC_ELEC_WS (ID_WS,DESC_WS) VALUES (555,'SIN CONFIRMAR')");
    TWS ws(*conn, 1);
    TFCDI_BEAN bean = attempt();
    ws.EXEC_WS_TIMBRADO(doc, settings(), *conn, bean);
    EXPECT_TRUE(ws.RESULTADO.CORRECTO) << ws.RESULTADO.ERROR.toStdString();
    TCON_DB::ROLLBACK(conn.get());
    EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM FAC_ELEC_WS WHERE ID_WS=555").toInt(), 0);
    EXPECT_EQ(logged("STATUS").toInt(), 100);
}

// No row is added here, so neither the search for the active row nor the one for row 3 finds
// anything. The message is compared as spelled.
TEST_F(ProviderDispatch, AMissingRowIsRaised)
{
    EXPECT_EQ(errorOf([&] { TWS(*conn, 1); }), "Error: NO SE ECONTRO CONFIGURACION DE WS ");
    EXPECT_EQ(errorOf([&] { TWS(*conn, 3); }), "Error: NO SE ECONTRO CONFIGURACION DE WS ");
}

}  // namespace
