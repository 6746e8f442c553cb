/*
 * Stamps sales from a scratch database through local doubles of the providers and follows each
 * document from its text to the stored row. stamp() asks the factory for a builder, which builds
 * the CFDI or takes the logged text, sends it to the active FAC_ELEC_WS row, logs the attempt in
 * FAC_ELEC_LOGS_TIMB and stores an accepted stamp in FAC_ELEC_DATOS. That log decides what a
 * repeated call does: resend, rebuild, store a stamp already obtained, or refuse. A test therefore
 * calls provider() first and clears both tables when it wants the same note stamped anew. Later
 * tests run the step through the monitor and the batch, and with complements.
 */
#include "CfdiChecks.h"
#include "Fixtures.h"
#include "RestStampDouble.h"
#include "Stamp.h"
#include "StampDoubles.h"
#include "cfdi/rules/Cfdi40Prefixes.h"
#include "cfdi/rules/CfdiProcessRun.h"
#include "cfdi/rules/CfdiSatRefusals.h"
#include "cfdi/rules/TCFDI_4_0.h"
#include "cfdi/rules/TCartaPorteService.h"
#include "cfdi/rules/TComercioExteriorServices.h"
#include "cfdi/rules/TResultadoTimbre.h"
#include "cfdi/rules/TTIMBRES.h"
#include "cfdi/rules/TUTILERIAS_CFDI_4_0.h"
#include "cfdi/rules/tCFDIFactory.h"
#include "core/base/TCON_DB.h"
#include "core/base/TENCRYP_DECRYPT.h"
#include "core/base/TPARAMS_DAO.h"
#include "einvoice_admin/rules/CfdiStampingAdmin.h"
#include "support/CfdiChecker.h"
#include "support/StatementWatch.h"
#include "support/TestDb.h"
#include "support/TestErrors.h"
#include "support/TestServer.h"
#include "support/TestSql.h"
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QXmlStreamReader>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {

// Prefixing works on the serializer's own spelling: unprefixed elements in the CFDI's default
// namespace, the root also declaring "cfdi:", no blanks between elements.
const QString kRootOpen =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Comprobante xmlns=\"http://www.sat.gob.mx/cfd/4\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\"";
// Prefixing drops the default namespace declaration and keeps the "cfdi:" one; the order of what
// remains is unchanged because the comparison is textual.
const QString kPrefixedRootOpen = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><cfdi:Comprobante "
                                  "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                                  "xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\"";

TEST(Cfdi40Prefixes, GoldenTexts)
{
    // Names shared by several vocabularies show why the enclosing block matters: Emisor and
    // Receptor become "cfdi:" under the root but "cce11:" inside ComercioExterior, and Domicilio
    // and Mercancias become "cce11:" or "cartaporte30:" according to their complement. Inside INE
    // only the block itself is prefixed; its Entidad is left as it is.
    const struct {
        const char* name;
        QString serialized;
        // In both Comercio Exterior cases the expected text has one blank after the closing
        // cce11:ComercioExterior tag. It belongs to the exact output and must not be tidied away.
        QString sent;
    } cases[] = {
        {"invoice with related CFDI, withholdings and INE",
         kRootOpen
             + " Version=\"4.0\" TipoDeComprobante=\"I\"><InformacionGlobal Periodicidad=\"04\"/>"
               "<CfdiRelacionados TipoRelacion=\"01\"><CfdiRelacionado UUID=\"U1\"/></CfdiRelacionados>"
               "<Emisor Rfc=\"E\"/><Receptor Rfc=\"R\"/><Conceptos><Concepto Importe=\"100.00\"><Impuestos>"
               "<Traslados><Traslado Base=\"100.00\"/></Traslados><Retenciones><Retencion Base=\"100.00\"/>"
               "</Retenciones></Impuestos></Concepto></Conceptos><Impuestos TotalImpuestosTrasladados=\"16.00\">"
               "<Retenciones><Retencion Impuesto=\"001\"/></Retenciones><Traslados><Traslado Impuesto=\"002\"/>"
               "</Traslados></Impuestos><Complemento><INE Version=\"1.1\"><Entidad Ambito=\"Local\"/></INE>"
               "</Complemento></Comprobante>",
         kPrefixedRootOpen
             + " Version=\"4.0\" TipoDeComprobante=\"I\"><cfdi:InformacionGlobal Periodicidad=\"04\"/>"
               "<cfdi:CfdiRelacionados TipoRelacion=\"01\"><cfdi:CfdiRelacionado UUID=\"U1\"/>"
               "</cfdi:CfdiRelacionados><cfdi:Emisor Rfc=\"E\"/><cfdi:Receptor Rfc=\"R\"/><cfdi:Conceptos>"
               "<cfdi:Concepto Importe=\"100.00\"><cfdi:Impuestos><cfdi:Traslados><cfdi:Traslado "
               "Base=\"100.00\"/></cfdi:Traslados><cfdi:Retenciones><cfdi:Retencion Base=\"100.00\"/>"
               "</cfdi:Retenciones></cfdi:Impuestos></cfdi:Concepto></cfdi:Conceptos><cfdi:Impuestos "
               "TotalImpuestosTrasladados=\"16.00\"><cfdi:Retenciones><cfdi:Retencion Impuesto=\"001\"/>"
               "</cfdi:Retenciones><cfdi:Traslados><cfdi:Traslado Impuesto=\"002\"/></cfdi:Traslados>"
               "</cfdi:Impuestos><cfdi:Complemento><ine:INE Version=\"1.1\"><Entidad Ambito=\"Local\"/>"
               "</ine:INE></cfdi:Complemento></cfdi:Comprobante>"},
        {"payment document",
         kRootOpen
             + " TipoDeComprobante=\"P\"><Emisor Rfc=\"E\"/><Receptor Rfc=\"R\"/><Conceptos><Concepto "
               "Importe=\"0\"/></Conceptos><Complemento><Pagos xmlns=\"http://www.sat.gob.mx/Pagos20\" "
               "Version=\"2.0\"><Totales MontoTotalPagos=\"580.00\"/><Pago Monto=\"580.00\"><DoctoRelacionado "
               "Folio=\"30\"><ImpuestosDR><RetencionesDR><RetencionDR ImporteDR=\"1.00\"/></RetencionesDR>"
               "<TrasladosDR><TrasladoDR ImporteDR=\"80.00\"/></TrasladosDR></ImpuestosDR></DoctoRelacionado>"
               "<ImpuestosP><RetencionesP><RetencionP ImporteP=\"1.00\"/></RetencionesP><TrasladosP><TrasladoP "
               "ImporteP=\"80.00\"/></TrasladosP></ImpuestosP></Pago></Pagos></Complemento></Comprobante>",
         kPrefixedRootOpen
             + " TipoDeComprobante=\"P\"><cfdi:Emisor Rfc=\"E\"/><cfdi:Receptor Rfc=\"R\"/>"
               "<cfdi:Conceptos><cfdi:Concepto Importe=\"0\"/></cfdi:Conceptos><cfdi:Complemento>"
               "<pago20:Pagos xmlns=\"http://www.sat.gob.mx/Pagos20\" Version=\"2.0\"><pago20:Totales "
               "MontoTotalPagos=\"580.00\"/><pago20:Pago Monto=\"580.00\"><pago20:DoctoRelacionado "
               "Folio=\"30\"><pago20:ImpuestosDR><pago20:RetencionesDR><pago20:RetencionDR "
               "ImporteDR=\"1.00\"/></pago20:RetencionesDR><pago20:TrasladosDR><pago20:TrasladoDR "
               "ImporteDR=\"80.00\"/></pago20:TrasladosDR></pago20:ImpuestosDR></pago20:DoctoRelacionado>"
               "<pago20:ImpuestosP><pago20:RetencionesP><pago20:RetencionP ImporteP=\"1.00\"/>"
               "</pago20:RetencionesP><pago20:TrasladosP><pago20:TrasladoP ImporteP=\"80.00\"/>"
               "</pago20:TrasladosP></pago20:ImpuestosP></pago20:Pago></pago20:Pagos></cfdi:Complemento>"
               "</cfdi:Comprobante>"},
        {"Comercio Exterior: the block moves first under Complemento",
         kRootOpen
             + " TipoDeComprobante=\"I\"><Emisor Rfc=\"E\"/><Receptor Rfc=\"R\"/><Conceptos><Concepto "
               "Importe=\"1\"/></Conceptos><Complemento><INE Version=\"1.1\"/><ComercioExterior Version=\"1.1\">"
               "<Emisor Curp=\"C\"><Domicilio Calle=\"A\"/></Emisor><Receptor NumRegIdTrib=\"N\"></Receptor>"
               "<Mercancias><Mercancia NoIdentificacion=\"M\"/></Mercancias></ComercioExterior></Complemento>"
               "</Comprobante>",
         kPrefixedRootOpen
             + " TipoDeComprobante=\"I\"><cfdi:Emisor Rfc=\"E\"/><cfdi:Receptor Rfc=\"R\"/>"
               "<cfdi:Conceptos><cfdi:Concepto Importe=\"1\"/></cfdi:Conceptos><cfdi:Complemento>"
               "<cce11:ComercioExterior Version=\"1.1\"><cce11:Emisor Curp=\"C\"><cce11:Domicilio "
               "Calle=\"A\"/></cce11:Emisor><cce11:Receptor NumRegIdTrib=\"N\"></cce11:Receptor>"
               "<cce11:Mercancias><cce11:Mercancia NoIdentificacion=\"M\"/></cce11:Mercancias>"
               "</cce11:ComercioExterior> <ine:INE Version=\"1.1\"/></cfdi:Complemento>"
               "</cfdi:Comprobante>"},
        {"Comercio Exterior whose receiver carries only its address",
         kRootOpen
             + " TipoDeComprobante=\"I\"><Emisor Rfc=\"E\"/><Receptor Rfc=\"R\"/><Complemento><ComercioExterior "
               "xmlns=\"http://www.sat.gob.mx/ComercioExterior11\" Version=\"1.1\"><Emisor><Domicilio Calle=\"A\"/>"
               "</Emisor><Receptor><Domicilio Calle=\"B\"/></Receptor><Mercancias><Mercancia "
               "NoIdentificacion=\"M\"></Mercancia></Mercancias></ComercioExterior></Complemento></Comprobante>",
         kPrefixedRootOpen
             + " TipoDeComprobante=\"I\"><cfdi:Emisor Rfc=\"E\"/><cfdi:Receptor Rfc=\"R\"/><cfdi:Complemento>"
               "<cce11:ComercioExterior xmlns=\"http://www.sat.gob.mx/ComercioExterior11\" Version=\"1.1\">"
               "<cce11:Emisor><cce11:Domicilio Calle=\"A\"/></cce11:Emisor><cce11:Receptor><cce11:Domicilio "
               "Calle=\"B\"/></cce11:Receptor><cce11:Mercancias><cce11:Mercancia NoIdentificacion=\"M\">"
               "</cce11:Mercancia></cce11:Mercancias></cce11:ComercioExterior> </cfdi:Complemento>"
               "</cfdi:Comprobante>"},
        {"transfer with Carta Porte",
         kRootOpen
             + " TipoDeComprobante=\"T\"><Emisor Rfc=\"E\"/><Complemento><CartaPorte Version=\"3.0\">"
               "<Ubicaciones><Ubicacion TipoUbicacion=\"Origen\"><Domicilio Estado=\"NLE\"/></Ubicacion>"
               "</Ubicaciones><Mercancias PesoBrutoTotal=\"1\"><Mercancia BienesTransp=\"B\"></Mercancia>"
               "<Autotransporte PermSCT=\"P\"><IdentificacionVehicular Placa=\"X\"/><Seguros A=\"S\"/>"
               "</Autotransporte></Mercancias><FiguraTransporte><TiposFigura Tipo=\"01\"></TiposFigura>"
               "</FiguraTransporte></CartaPorte></Complemento></Comprobante>",
         kPrefixedRootOpen
             + " TipoDeComprobante=\"T\"><cfdi:Emisor Rfc=\"E\"/><cfdi:Complemento>"
               "<cartaporte30:CartaPorte Version=\"3.0\"><cartaporte30:Ubicaciones><cartaporte30:Ubicacion "
               "TipoUbicacion=\"Origen\"><cartaporte30:Domicilio Estado=\"NLE\"/></cartaporte30:Ubicacion>"
               "</cartaporte30:Ubicaciones><cartaporte30:Mercancias PesoBrutoTotal=\"1\">"
               "<cartaporte30:Mercancia BienesTransp=\"B\"></cartaporte30:Mercancia>"
               "<cartaporte30:Autotransporte PermSCT=\"P\"><cartaporte30:IdentificacionVehicular "
               "Placa=\"X\"/><cartaporte30:Seguros A=\"S\"/></cartaporte30:Autotransporte>"
               "</cartaporte30:Mercancias><cartaporte30:FiguraTransporte><cartaporte30:TiposFigura "
               "Tipo=\"01\"></cartaporte30:TiposFigura></cartaporte30:FiguraTransporte>"
               "</cartaporte30:CartaPorte></cfdi:Complemento></cfdi:Comprobante>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString sent = cfdi40::prefixed(c.serialized);
        EXPECT_EQ(sent, c.sent);
        // Prefixing has to be idempotent because a logged text has already been through it once
        // and may pass through it again.
        EXPECT_EQ(cfdi40::prefixed(sent), sent) << "a logged text is sent again unchanged";
    }
}

// Written into each sale, so the document's date and the customid header can be compared with a
// literal 2026-05-04T12:30:00.
const QDateTime SALE_TIME{QDate(2026, 5, 4), QTime(12, 30, 0)};
const QString kToken = "tok-ABC.123";
// Three constants follow the screen's texts exactly. The heading and the reason are joined without
// a separator, as in XMLError, and GENARACION is part of the compared text.
const QString kYaTimbrado = "ERROR EN LA GENARACION DEL XMLError esta nota de remision ya fue timbrado exitosamente, "
                            "hablar a sistemas";
// Only the start of the message; the database error that made the storing fail is appended to it.
const QString kStoreFailed = "ERROR EN EL TIMBRADO DEL XMLTIMBRADO EXITOSO, ERROR EN INSERTADO DE DATOS";
const QString kNotStamped = "Error: EL PROVEEDOR NO DEVOLVIO UN CFDI TIMBRADO VALIDO";

// The maximum can be chosen because the halfway mark is derived from it; the positions are kept so
// that a test can see how far a stamping got.
class Progress : public TCFDIProgress {
public:
    explicit Progress(int max = 5) : max_(max) {}
    int Max() const override { return max_; }
    void SetPosition(int position) override { positions << position; }
    QList<int> positions;

private:
    int max_;
};

// A saved invoice F-12 of 1000.00 + IVA whose stored total is five cents off its lines, and the
// builder of a stamping screen on a connection of its own.
class Cfdi40Stamp : public ::testing::Test {
protected:
    // The database comes first, then the working directory, where the trace PRUEBA.XML is later
    // looked for. The parameters name version 4.0, which the factory receives together with the
    // connection when stamp() asks it for a builder.
    void SetUp() override
    {
        path = TestDb::freshCopy("stamp40");
        conn = std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        previous = QDir::currentPath();
        QDir::setCurrent(work.path());
        QDir().mkpath(work.filePath("compartidos"));
        params = {{"PATH_COMPARTIDOS", work.filePath("compartidos") + "/"},
                  {"PATH_APP", work.path() + "/"},
                  {"VERSION_CFDI", "4.0"}};
        // Currency 1 is the default of sale(); currency 4, XXX with no decimals, is the one the
        // payment document uses.
        sql("INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION, ID_MON_SAT, DATO_SAT) VALUES (1, 'PESOS', 'MXN', '2')");
        sql("INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION, ID_MON_SAT, DATO_SAT) VALUES (4, 'PAGO', 'XXX', '0')");
        sql("INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE, RFC, CP, ID_REG_FISCAL) "
            "VALUES (1, 8, 'FERRETERIA LA NORA', 'FER010101AB1', '64700', '601')");
        // The line adds up to 1000 + 160 = 1160.00 while the header says 1160.05. The five cents
        // tell a corrected sale (1160) from one whose correction was rolled back (1160.05).
        sale(1, "F", 12, 1160.05, 1000, 160);
        line(1, "F", 12, "TORNILLO", 1000, 160, "1");
    }
    // Restores the directory before the temporary one is removed with the fixture.
    void TearDown() override { QDir::setCurrent(previous); }

    void sql(const QString& text, const QVariantMap& params = {}) { execCommitted(path, text, params); }
    // Writes the three rows a document needs: the sale, its balance in CARTERA with the same
    // total, and its CFDI 4.0 extra data. folioSalida is the exit folio by which payments and
    // complements are found.
    void sale(int tipoDoc, const QString& serie, int folio, double total, double subtotal, double iva,
              const QString& uso = "G01", int moneda = 1, int folioSalida = 0)
    {
        // The extra data statement has just these three placeholders, so it gets a map of its own
        // instead of the full set of values.
        const QVariantMap keys{{"TD", tipoDoc}, {"S", serie}, {"F", folio}};
        const QVariantMap values{{"TD", tipoDoc}, {"S", serie},     {"F", folio}, {"T", total},  {"SUB", subtotal},
                                 {"IVA", iva},    {"D", SALE_TIME}, {"USO", uso}, {"M", moneda}, {"FS", folioSalida}};
        sql("INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, SUBTOTAL, DESCUENTO, IVA, IEPS, TOTAL, FECHA, CLIENTE, "
            "STATUS, FAC_ALM, ORIGEN, ID_MONEDA, FORMA_PAGO, FORMA_PAGO_CFDI, DESC_TIPO_PAGO, USOCFDI, TIPO_FAC, "
            "TIPO_IMPRESION, FOLIO_SAL) VALUES (1, :TD, :S, :F, :SUB, 0, :IVA, 0, :T, :D, 8, 0, 'ALM1', 'N', :M, 0, "
            "'PUE', '03', :USO, 0, 0, :FS)",
            values);
        sql("INSERT INTO CARTERA (CIA, TIPO_DOC, SERIE, FOLIO, CLIENTE, IMPORTE) VALUES (1, :TD, :S, :F, 8, :T)",
            {{"TD", tipoDoc}, {"S", serie}, {"F", folio}, {"T", total}});
        sql("INSERT INTO FAC_ELEC_EXTRADATA (CIA, TIPO_DOC, FOLIO, SERIE, EXPORTACION, VERSION) "
            "VALUES (1, :TD, :F, :S, '01', '4.0')",
            keys);
    }
    // Adds the single line of a document, since CTRL is fixed at 1. A second call for the same
    // folio would repeat that number.
    void line(int tipoDoc, const QString& serie, int folio, const QString& nombre, double precio, double iva,
              const QString& bIva, const QString& producto = "PRO001", QVariant unidad = {})
    {
        // The rate follows from the amount: any tax above zero is stored as 16 percent, otherwise
        // 0. A price of 100 therefore goes with a tax of 16.
        sql("INSERT INTO FAC_DET (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, PRODUCTO, NOMBRE, CANTIDAD, PRECIO, IVA, "
            "PORC_IVA, IEPS, PORC_IEPS, IMPORTE_DESC_UNI, PU_SD, DESC_UNIDAD, B_IVA, CVE_UNIDAD) VALUES (1, :TD, :S, "
            ":F, 1, :P, :N, 1, :PR, :IVA, :PIVA, 0, 0, 0, 0, 'PIEZA', :B, :U)",
            {{"TD", tipoDoc},
             {"S", serie},
             {"F", folio},
             {"P", producto},
             {"N", nombre},
             {"PR", precio},
             {"IVA", iva},
             {"PIVA", iva > 0 ? 16 : 0},
             {"B", bIva},
             {"U", unidad}});
    }
    // The active endpoint row.
    void provider(int id, const QString& url)
    {
        // The table keeps one row, so a later call replaces the provider for the rest of the test.
        // Password and token are enciphered, and the token must be the one the double expects.
        sql("DELETE FROM FAC_ELEC_WS");
        sql("INSERT INTO FAC_ELEC_WS (ID_WS,DESC_WS,URL,PORT,SERVICE,ACTIVO,USUARIO,PASS,TIMEOUT,TOKEN) "
            "VALUES (:ID,'PRUEBA',:URL,'TimbradoSoap','Timbrado',1,'usuario1',:PASS,0,:TOKEN)",
            {{"ID", id},
             {"URL", url},
             {"PASS", TENCRYP_DECRYPT::Cifrar("clave-secreta", CLAVE_CIFRADO)},
             {"TOKEN", TENCRYP_DECRYPT::Cifrar(kToken, CLAVE_CIFRADO)}});
    }
    // Describes the note to stamp as the screen would, with all values as text. Customer 8 and
    // warehouse ALM1 match what sale() writes; the payment test adds FOLIO_SALIDA on top.
    TWHERE job(int tipoDoc = 1, const QString& serie = "F", int folio = 12) const
    {
        return {{"CIA", "1"},          {"TIPO_DOC", QString::number(tipoDoc)},
                {"SERIE", serie},      {"FOLIO", QString::number(folio)},
                {"VAL_LAST_NOT", "0"}, {"CLAVE", "8"},
                {"ID_CLAVE", "ALM1"}};
    }
    // Each call gets a new builder, so repeated stampings communicate through the database and not
    // through the object. delLog asks for a rebuild instead of the logged text, and an empty where
    // means invoice F-12.
    TRESULT_WS stamp(bool delLog = false, const TWHERE& where = {}, TCON_DB* on = nullptr)
    {
        TTypeCFDI kind;
        // The factory also fills kind, which has to be passed on to the stamping call, so it must
        // run first.
        const ICFDIPtr builder = tCFDIFactory::getVersionCFD(params, on ? *on : *conn, kind);
        return builder->GENERARYTIMBRARFAC(params, kind, where.isEmpty() ? job() : where, progress, delLog, {},
                                           nullptr);
    }
    // Returns the raised message, or "(no error)" when the call returned. A rejection by the
    // provider is returned as a result and not raised, so it also reads as "(no error)" here.
    QString stampError(bool delLog = false, const TWHERE& where = {})
    {
        return errorOf([&] { stamp(delLog, where); });
    }
    QVariant read(const QString& sql, const QVariantMap& keys = {}) const { return readCommitted(path, sql, keys); }
    // fromLast counts back from the newest attempt: 0 is the latest, 1 the one before. The column
    // is pasted into the statement, so an SQL expression works as well.
    QVariant attempt(const QString& column, int fromLast = 0) const
    {
        return read("SELECT FIRST 1 SKIP " + QString::number(fromLast) + " " + column
                    + " FROM FAC_ELEC_LOGS_TIMB ORDER BY ID_TRAN DESC");
    }
    int stored() const { return read("SELECT COUNT(*) FROM FAC_ELEC_DATOS").toInt(); }
    // Looks by note F-12, so tests on other notes need a query of their own.
    QVariant storedColumn(const QString& column) const
    {
        return read("SELECT " + column
                    + " FROM FAC_ELEC_DATOS WHERE TIPO_CFDI=1 AND SERIE_FOLIO_REMISION='F' "
                      "AND FOLIO_REMISION=12");
    }
    double saleTotal() const { return read("SELECT TOTAL FROM VENTA WHERE SERIE='F' AND FOLIO=12").toDouble(); }
    // Needs at least one recorded request, since last() must not be called on an empty list.
    QByteArray lastUpload() const { return uploadOf(rest.requests().last()).data; }

    QString path;
    std::unique_ptr<TCON_DB> conn;
    QTemporaryDir work;
    QString previous;
    TMapString params;
    Progress progress;
    // Declared before the double that is built with it, so it is constructed earlier and destroyed
    // later.
    SatLedger ledger;
    RestStampDouble rest{ledger, kToken};
};

TEST_F(Cfdi40Stamp, ASavedInvoiceIsStampedThroughTheRestProviderAndStoredWithTheSalesCorrections)
{
    provider(5, rest.baseUrl());
    const TRESULT_WS r = stamp();
    ASSERT_TRUE(r.CORRECTO) << r.ERROR.toStdString();
    EXPECT_EQ(r.CODIGO, "OK");
    // Half of 5 is 2.5, which rounds to the even 2; the second position is the maximum, reached
    // once the stamp is stored.
    EXPECT_EQ(progress.positions, (QList<int>{2, 5}));

    ASSERT_EQ(rest.requests().size(), 1);
    const HttpRecord request = rest.requests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/cfdi33/issue/v4/");
    EXPECT_TRUE(request.headerLines.contains("Authorization:Bearer " + kToken.toUtf8()));
    // The id is made of date, series, folio and issuer, and two blanks follow the colon.
    EXPECT_TRUE(request.headerLines.contains("customid:  2026-05-04T12:30:00_F_12_EKU9003173C9"))
        << request.headerLines.join("\n").toStdString();
    // The logged text is the reference for the rest of the test: the upload, the trace file and a
    // later resend all have to agree with it.
    const QString sent = attempt("XML").toString();
    const RestUpload upload = uploadOf(request);
    EXPECT_EQ(upload.name, "XML");
    EXPECT_EQ(upload.fileName, "xml.xml");
    // The upload is the logged text between a UTF-8 byte order mark and a CRLF. Neither is in the
    // log, so a comparison of both has to add them.
    EXPECT_EQ(upload.data, "\xEF\xBB\xBF" + sent.toUtf8() + "\r\n");
    EXPECT_TRUE(sent.startsWith(kPrefixedRootOpen)) << sent.toStdString();
    EXPECT_FALSE(sent.contains("xmlns=\"http://www.sat.gob.mx/cfd/4\""));
    EXPECT_TRUE(sent.contains("<cfdi:Emisor Rfc=\"EKU9003173C9\""));
    EXPECT_TRUE(sent.contains(" Folio=\"12\" "));
    // The document states the sum of its concepts, 1160.00, and not the 1160.05 stored with the
    // sale.
    EXPECT_TRUE(sent.contains(" Total=\"1160.00\" "));
    EXPECT_EQ(cfdi40::prefixed(sent), sent);
    EXPECT_TRUE(passesSatChecks(sent.toUtf8()));
    QFile trace(work.filePath("PRUEBA.XML"));
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(trace.readAll()), sent);

    EXPECT_EQ(read("SELECT COUNT(*) FROM FAC_ELEC_LOGS_TIMB").toInt(), 1);
    EXPECT_EQ(attempt("STATUS").toInt(), 100);
    EXPECT_EQ(attempt("DESC_RESULT").toString(), r.RESULTADO);
    EXPECT_EQ(stored(), 1);
    EXPECT_EQ(storedColumn("XML").toString(), r.XML_RESULT);
    EXPECT_TRUE(passesSatChecks(r.XML_RESULT.toUtf8(), 5));
    EXPECT_EQ(storedColumn("UUID").toString(), rest.uuid);
    // The REST provider's date is kept in the form day/month/year, while the SOAP test below finds
    // stamp::fecha in the same column. Code reading it must not assume one format.
    EXPECT_EQ(storedColumn("FECHATIMBRADO").toString(), "10/05/2024");
    EXPECT_EQ(storedColumn("TOTAL").toDouble(), 1160);
    EXPECT_EQ(storedColumn("STATUS").toInt(), 0);
    EXPECT_EQ(storedColumn("FOLIO_CFDI").toInt(), 12);
    EXPECT_EQ(storedColumn("SERIE_CFDI").toString(), "F");
    EXPECT_EQ(storedColumn("FECHA_CFDI").toString(), "2026-05-04T12:30:00");
    // The stored CFDI takes the number of the attempt that produced it, which links both tables.
    EXPECT_EQ(storedColumn("ID_TRAN").toInt(), attempt("ID_TRAN").toInt());
    // The corrected total is written back to the sale in the end, so the invoice and its CFDI
    // state the same amount.
    EXPECT_EQ(saleTotal(), 1160);
}

TEST_F(Cfdi40Stamp, TheSoapProvidersStampsAreStoredAsEachReturnsThem)
{
    // Both doubles use the fixture's ledger; the active provider row decides which of them is
    // called.
    WsTimbradoDouble wsTimbrado(ledger);
    ProFactDouble proFact(ledger);

    provider(3, proFact.soap().url());
    TRESULT_WS r = stamp();
    ASSERT_TRUE(r.CORRECTO) << r.ERROR.toStdString();
    const QString profactXml = storedColumn("XML").toString();
    EXPECT_TRUE(profactXml.contains("UUID=\"" + proFact.script.uuid + "\"")) << profactXml.toStdString();
    // This provider returns the whole stamped document, and its text is stored as the result
    // object gives it.
    EXPECT_EQ(profactXml, TResultadoTimbre(r.result_PROFAC)._xml);
    EXPECT_TRUE(passesSatChecks(profactXml.toUtf8(), 3));
    EXPECT_EQ(storedColumn("UUID").toString(), proFact.script.uuid);
    EXPECT_EQ(storedColumn("FECHATIMBRADO").toString(), stamp::fecha);
    EXPECT_EQ(storedColumn("TOTAL").toDouble(), 1160);

    // Both tables are emptied so that the same note can be stamped again; a stored CFDI would be
    // refused.
    sql("DELETE FROM FAC_ELEC_DATOS");
    sql("DELETE FROM FAC_ELEC_LOGS_TIMB");
    provider(2, wsTimbrado.soap().url());
    r = stamp();
    ASSERT_TRUE(r.CORRECTO) << r.ERROR.toStdString();
    const QString sent = attempt("XML").toString();
    const QString kept = storedColumn("XML").toString();
    // This provider returns only the stamp. The stored document is the sent text up to its closing
    // root tag, then a new Complemento around the stamp, then the root tag again. The last
    // occurrence is searched because that is the one that closes the document.
    const qsizetype end = sent.lastIndexOf("</cfdi:Comprobante>");
    EXPECT_EQ(kept, sent.left(end) + "<cfdi:Complemento>" + r.RESULTADO + "</cfdi:Complemento></cfdi:Comprobante>");
    EXPECT_TRUE(passesSatChecks(kept.toUtf8(), 2));
    // The joined text is parsed again and read by TTIMBRES, which proves that the inserted stamp
    // is found as part of the tree and not merely present as a string.
    TXMLDocument reloaded;
    reloaded.LoadFromXML(kept.toUtf8());
    TTIMBRES read;
    read.LOAD_TIMBRE_FROM_XMLDOC(cfdv40::GetComprobante40(reloaded).Find_Complemento());
    EXPECT_EQ(read.UUID, wsTimbrado.script.uuid);
    EXPECT_EQ(storedColumn("UUID").toString(), wsTimbrado.script.uuid);
    EXPECT_EQ(storedColumn("FECHATIMBRADO").toString(), stamp::fecha);
}

TEST_F(Cfdi40Stamp, AStampedNoteIsRefusedEvenWhenARebuildIsAsked)
{
    provider(5, rest.baseUrl());
    ASSERT_TRUE(stamp().CORRECTO);
    // Asking for a rebuild must not get round the refusal, or one sale could end up with two valid
    // CFDI.
    for (bool delLog : {false, true})
        EXPECT_EQ(stampError(delLog), kYaTimbrado) << delLog;
    EXPECT_EQ(rest.requests().size(), 1);
    // The refused calls add no log row and no request.
    EXPECT_EQ(read("SELECT COUNT(*) FROM FAC_ELEC_LOGS_TIMB").toInt(), 1);
}

TEST_F(Cfdi40Stamp, ARejectedAttemptIsSentAgainAsLoggedOrRebuiltOnRequest)
{
    provider(5, rest.baseUrl());
    // Two replies are scripted; the third sending finds the script used up, and the double accepts
    // it.
    rest.script({{Step::Reject}, {Step::Reject}});
    const TRESULT_WS rejected = stamp();
    EXPECT_FALSE(rejected.CORRECTO);
    EXPECT_EQ(progress.positions, QList<int>{2});  // the bar stays at half
    EXPECT_EQ(stored(), 0);
    EXPECT_EQ(attempt("STATUS").toInt(), 0);
    TCON_DB::COMMIT(conn.get(), false);  // as the screen's next operation would
    // The commit above would have saved a correction still pending on the connection, so the old
    // total proves that it was rolled back.
    EXPECT_EQ(saleTotal(), 1160.05);     // the sale's correction went back with the failure
    const QByteArray first = lastUpload();

    // The sale changes; the logged text is what goes again, byte for byte.
    sql("UPDATE FAC_DET SET NOMBRE='TUERCA'");
    // The changed line does not show up because a failed attempt not set aside is resent from the
    // log. A second row is added for it, so attempt(..., 1) now means the first one.
    EXPECT_FALSE(stamp().CORRECTO);
    EXPECT_EQ(lastUpload(), first);
    EXPECT_EQ(attempt("XML").toString(), attempt("XML", 1).toString());
    EXPECT_EQ(attempt("STATUS_LOG", 1).toInt(), 0);

    // A forced rebuild sets the failed attempt aside and sends the sale as it now is.
    const TRESULT_WS rebuilt = stamp(true);
    ASSERT_TRUE(rebuilt.CORRECTO);
    EXPECT_TRUE(lastUpload().contains("Descripcion=\"TUERCA\""));
    // STATUS_LOG 5 marks an attempt as set aside, so it is no longer the text to resend; the new
    // attempt has 0.
    EXPECT_EQ(attempt("STATUS_LOG", 1).toInt(), 5);
    EXPECT_EQ(attempt("STATUS_LOG").toInt(), 0);
    EXPECT_EQ(attempt("STATUS").toInt(), 100);
    EXPECT_EQ(stored(), 1);
    // Only the accepted stamping makes the correction of the sale permanent.
    EXPECT_EQ(saleTotal(), 1160);
}

// An attempt logged without concepts (before such documents were refused) is not sent again: it
// is refused before any request, and a rebuild sends the sale with its lines.
TEST_F(Cfdi40Stamp, ALoggedAttemptWithoutConceptsIsNotSentAgain)
{
    provider(5, rest.baseUrl());
    rest.script({{Step::Reject}});
    EXPECT_FALSE(stamp().CORRECTO);
    const QString logged = attempt("XML").toString();
    // The pattern has to span the whole block, line breaks included, hence the option. One empty
    // element takes its place, so the document stays well formed.
    const QString withoutConcepts = QString(logged).replace(
        QRegularExpression("<cfdi:Conceptos>.*</cfdi:Conceptos>", QRegularExpression::DotMatchesEverythingOption),
        "<cfdi:Conceptos/>");
    // Guards the setup: if the pattern matched nothing, the logged text would be valid and the
    // refusal below would be tested on the wrong document.
    ASSERT_NE(withoutConcepts, logged);
    // No WHERE is needed, since the rejected stamping left a single attempt.
    sql("UPDATE FAC_ELEC_LOGS_TIMB SET XML=:X", {{"X", withoutConcepts}});
    // The rule is applied to the text taken from the log as well as to a newly built one, and
    // before the provider is called: the request count stays at the first sending.
    EXPECT_EQ(stampError(), "ERROR EN LA GENARACION DEL XML" + cfdirefusal::kSinConceptos);
    EXPECT_EQ(rest.requests().size(), 1);
    EXPECT_EQ(stored(), 0);

    // With a rebuild, the broken text is left aside and the document comes from the sale, whose
    // line was never touched.
    ASSERT_TRUE(stamp(true).CORRECTO);
    EXPECT_TRUE(lastUpload().contains("<cfdi:Concepto ")) << lastUpload().toStdString();
}

// An export (Exportacion 02) logged without its Comercio Exterior (before such documents were
// refused) is not sent again: it is refused before any request.
TEST_F(Cfdi40Stamp, ALoggedExportWithoutItsComercioExteriorIsNotSentAgain)
{
    provider(5, rest.baseUrl());
    rest.script({{Step::Reject}});
    EXPECT_FALSE(stamp().CORRECTO);
    const QString logged = attempt("XML").toString();
    // The attribute alone is changed to 02, so the document claims to be an export without the
    // complement that an export must carry.
    const QString exported = QString(logged).replace(" Exportacion=\"01\"", " Exportacion=\"02\"");
    ASSERT_NE(exported, logged);
    sql("UPDATE FAC_ELEC_LOGS_TIMB SET XML=:X", {{"X", exported}});
    EXPECT_EQ(stampError(), "ERROR EN LA GENARACION DEL XML" + cfdirefusal::kExportSinComercioExterior);
    EXPECT_EQ(rest.requests().size(), 1);
    EXPECT_EQ(stored(), 0);
}

// An attempt logged with a Total its figures do not add up to (as the totals were once left when
// they parted by more than 0.1) is not sent again: it is refused, saying why, before any request,
// and a rebuild sends the sale as it adds up.
TEST_F(Cfdi40Stamp, ALoggedAttemptWhoseTotalDoesNotAddUpIsNotSentAgain)
{
    provider(5, rest.baseUrl());
    rest.script({{Step::Reject}});
    EXPECT_FALSE(stamp().CORRECTO);
    const QString logged = attempt("XML").toString();
    QString unbalanced = logged;
    // The leading blank matters: it matches the attribute Total and not the end of SubTotal.
    unbalanced.replace(QRegularExpression(" Total=\"[0-9.]+\""), " Total=\"1000.00\"");
    ASSERT_NE(unbalanced, logged);
    sql("UPDATE FAC_ELEC_LOGS_TIMB SET XML=:X", {{"X", unbalanced}});
    const QString error = stampError();
    // Only the start is compared; the message goes on with the figures that do not add up to
    // 1000.00.
    EXPECT_TRUE(error.startsWith("ERROR EN LA GENARACION DEL XMLError: EL TOTAL 1000.00 NO ES EL SUBTOTAL "))
        << error.toStdString();
    EXPECT_EQ(rest.requests().size(), 1);
    EXPECT_EQ(stored(), 0);

    ASSERT_TRUE(stamp(true).CORRECTO);
    // Looks at the document sent by the rebuild: the altered total must not have come along from
    // the log.
    EXPECT_FALSE(lastUpload().contains(" Total=\"1000.00\"")) << lastUpload().toStdString();
}

TEST_F(Cfdi40Stamp, AnAttemptSetAsideIsRebuiltAndLeftAlone)
{
    provider(5, rest.baseUrl());
    // The number -7 lies below any that the counter gives out, so attempt() finds the new row as
    // the latest. STATUS_LOG 5 marks this one as set aside, and its text could not be stamped if
    // it were sent.
    sql("INSERT INTO FAC_ELEC_LOGS_TIMB (ID_TRAN, TIPO_CFDI, SERIE_FOLIO_CFDI, FOLIO_CFDI, XML, FOLIO_REMISION, "
        "SERIE_FOLIO_REMISION, STATUS, STATUS_LOG) VALUES (-7, 1, 'F', 12, '<viejo/>', 12, 'F', 0, 5)");
    ASSERT_TRUE(stamp().CORRECTO);
    EXPECT_TRUE(lastUpload().contains("Descripcion=\"TORNILLO\""));
    // Three columns are read as one string, so a change to any of them shows up.
    EXPECT_EQ(
        read("SELECT STATUS_LOG || ' ' || STATUS || ' ' || XML FROM FAC_ELEC_LOGS_TIMB WHERE ID_TRAN=-7").toString(),
        "5 0 <viejo/>");
}

TEST_F(Cfdi40Stamp, APaymentDocumentStoresTheSumOfItsPayments)
{
    provider(5, rest.baseUrl());
    // The paid invoice F-30 needs a sale and a stored CFDI, because the payment refers to it by
    // UUID and takes its taxes from that document.
    sale(1, "F", 30, 1160, 1000, 160);
    sql("INSERT INTO FAC_ELEC_DATOS (ID_TRAN, TIPO_CFDI, SERIE_CFDI, FOLIO_CFDI, SERIE_FOLIO_REMISION, "
        "FOLIO_REMISION, UUID, XML, TOTAL) VALUES (1, 1, 'F', 30, 'F', 30, '6F2E8C1A-3B4D-4E5F-9A0B-1C2D3E4F5A6B', "
        ":X, 1160)",
        {{"X", QString::fromUtf8(kStamped40)}});
    // The payment document itself is a sale of 0 in currency XXX. Its exit folio 900 is the
    // FOL_SAL under which the payment rows below are found.
    sale(10, "P", 7, 0, 0, 0, "CP01", 4, 900);
    sql("INSERT INTO PRODUCTO_GRAL (CIA, MATERIAL, NOMBRE, ID_PRODSERV_SAT) VALUES (1, 'PAGO', 'PAGO', '84111506')");
    sql("INSERT INTO UNIDAD (CVE_UNIDAD, DESCRIPCION, ID_UNIDAD_SAT) VALUES (9, 'ACTIVIDAD', 'ACT')");
    line(10, "P", 7, "Pago", 0, 0, "0", "PAGO", 9);
    // One payment of 580 against an invoice of 1160: the previous balance 1160 less 580 paid
    // leaves 580 outstanding, as the detail row states.
    sql("INSERT INTO FAC_ELEC_PAGO (FOL_SAL, CTRL, FECHA_PAGO, FORMADEPAGO, MONEDAP, MONTO) "
        "VALUES (900, 1, '2026-05-10 09:15:00', '03', 'MXN', 580)");
    sql("INSERT INTO FAC_ELEC_PAGO_DET (FOL_SAL, CTRL, CTRL_DET, IDDOCUMENTO, SERIE, FOLIO, TD, MONEDADR, "
        "NUMPARCIALIDAD, IMPSALDOANT, IMPPAGADO, IMPSALDOINS) VALUES (900, 1, 1, "
        "'6F2E8C1A-3B4D-4E5F-9A0B-1C2D3E4F5A6B', 'F', '30', 1, 'MXN', 1, 1160, 580, 580)");

    TWHERE where = job(10, "P", 7);
    where["FOLIO_SALIDA"] = "900";
    // The where map carries the exit folio 900 as well; it is the key from this note to its
    // payments.
    const TRESULT_WS r = stamp(false, where);
    ASSERT_TRUE(r.CORRECTO) << r.ERROR.toStdString();
    const QString sent = attempt("XML").toString();
    // The CFDI states a total of 0, as a payment document must, while the stored row below holds
    // the 580 paid. The two figures differ on purpose.
    EXPECT_TRUE(sent.contains(" Total=\"0\" "));
    EXPECT_TRUE(sent.contains("<pago20:Pagos ") && sent.contains("<pago20:TrasladoP ")) << sent.toStdString();
    // An unprefixed payment element would be outside its expected spelling; this catches one that
    // the prefixing missed.
    EXPECT_FALSE(sent.contains("<Pago"));
    EXPECT_TRUE(passesSatChecks(sent.toUtf8()));
    // Asks by type 10, since storedColumn() is tied to invoice F-12.
    EXPECT_EQ(read("SELECT TOTAL FROM FAC_ELEC_DATOS WHERE TIPO_CFDI=10").toDouble(), 580);
}

// Credit note NC-5 of 116.00 on F-12 (what it credits F-12 written as its save writes it), a line
// of it altered so that its concepts add to 115.95: the stamp refuses to correct the note, naming
// both figures, and nothing is sent, stored or rewritten; with its line as saved it is stamped and
// states and credits one figure.
TEST_F(Cfdi40Stamp, ACreditNoteWhoseConceptsAddToOtherCentsIsNotCorrectedButRefused)
{
    provider(5, rest.baseUrl());
    // Saved consistently: 100 + 16 = 116, the same figure as the payment row and the paid amount
    // of F-12 below.
    sale(3, "NC", 5, 116, 100, 16);
    line(3, "NC", 5, "DEVOLUCION", 100, 16, "1");
    sql("UPDATE VENTA SET TIPO_RELACION='01' WHERE TIPO_DOC=3");
    sql("INSERT INTO FAC_ELEC_CFDI_REL (FOL_SAL, CIA, TIPO_DOC, SERIE, FOLIO, UUID_REL) "
        "VALUES (0, 1, 3, 'NC', 5, '6F2E8C1A-3B4D-4E5F-9A0B-1C2D3E4F5A6B')");
    // The credit as the note's save leaves it: a payment on F-12 whose TD_REL, series and folio
    // point back to NC-5.
    sql("INSERT INTO PAGOS (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, TIPO_PAGO, FECHA, REFERENCIA, IMPORTE, TIPO_MOV, "
        "TD_REL, FOLIO_PAGO, SERIE_FOLIO_PAGOS) VALUES (1, 1, 'F', 12, 'ALM1', 3, :D, 'NOTA DE CREDITO', 116, 2, 3, 5, "
        "'NC')",
        {{"D", SALE_TIME}});
    sql("UPDATE CARTERA SET PAGADO=116 WHERE TIPO_DOC=1 AND SERIE='F' AND FOLIO=12");
    // Joins the note's total, its balance and the amount credited to F-12 into one string. The
    // casts fix two decimals, so a drift of a cent in any of them changes the text.
    const auto figures = [this] {
        return read("SELECT CAST(V.TOTAL AS NUMERIC(18,2))||' '||CAST(C.IMPORTE AS NUMERIC(18,2))||' '||"
                    "(SELECT CAST(SUM(P.IMPORTE) AS NUMERIC(18,2)) FROM PAGOS P WHERE P.TD_REL=3 AND "
                    "P.SERIE_FOLIO_PAGOS='NC' AND P.FOLIO_PAGO=5) FROM VENTA V JOIN CARTERA C ON C.TIPO_DOC=V.TIPO_DOC "
                    "AND C.SERIE=V.SERIE AND C.FOLIO=V.FOLIO WHERE V.TIPO_DOC=3 AND V.SERIE='NC' AND V.FOLIO=5")
            .toString();
    };

    // Now 99.96 + 15.99 = 115.95, five cents below the note. An invoice would be corrected; here
    // that would leave the credit already given to F-12 at another figure.
    sql("UPDATE FAC_DET SET PRECIO=99.96, IVA=15.99 WHERE TIPO_DOC=3 AND SERIE='NC' AND FOLIO=5");
    EXPECT_EQ(stampError(false, job(3, "NC", 5)),
              "ERROR EN LA GENARACION DEL XMLError: LOS CONCEPTOS DE LA NOTA DE CREDITO SUMAN 115.95 Y LA NOTA DICE Y "
              "ACREDITA 116.00: UNA NOTA DE CREDITO NO SE AJUSTA AL TIMBRAR");
    EXPECT_TRUE(rest.requests().isEmpty());
    EXPECT_EQ(stored(), 0);
    // The refusal must leave all three amounts alone, including the sale's own total.
    EXPECT_EQ(figures(), "116.00 116.00 116.00");

    sql("UPDATE FAC_DET SET PRECIO=100, IVA=16 WHERE TIPO_DOC=3 AND SERIE='NC' AND FOLIO=5");
    // The line is back to 100 + 16, so the concepts agree with the 116.00 that the note states and
    // credits, and no correction is needed.
    const TRESULT_WS r = stamp(true, job(3, "NC", 5));
    ASSERT_TRUE(r.CORRECTO) << r.ERROR.toStdString();
    EXPECT_TRUE(attempt("XML").toString().contains(" Total=\"116.00\" "));
    EXPECT_EQ(figures(), "116.00 116.00 116.00");
}

TEST_F(Cfdi40Stamp, ABlankSeriesIsRefusedBeforeAnything)
{
    provider(5, rest.baseUrl());
    // Three blanks count as no series, so the check cannot be a plain test for an empty string.
    TWHERE where = job();
    where["SERIE"] = "   ";
    EXPECT_EQ(stampError(false, where), "ERROR EN LA GENARACION DEL XMLError SERIE NO ENCONTRADA ");
    EXPECT_TRUE(rest.requests().isEmpty());
    // The refusal comes before the halfway mark, which is set once a document is on its way.
    EXPECT_TRUE(progress.positions.isEmpty());
}

TEST_F(Cfdi40Stamp, TheHalfwayMarkRoundsHalvesToEven)
{
    provider(5, rest.baseUrl());
    rest.script({{Step::Reject}, {Step::Reject}});
    // 7 / 2 = 3.5 goes up to 4 and 100 / 2 is 50 exactly. With the 5 of the other tests, 2.5 goes
    // down to 2, which tells this rounding from the usual half-up rule.
    for (const auto& [max, half] : {std::pair{7, 4}, std::pair{100, 50}}) {
        // A new Progress brings the other maximum and also empties the recorded positions. The
        // rejections leave the note unstamped, so the second round may run.
        progress = Progress(max);
        stamp();
        EXPECT_EQ(progress.positions, QList<int>{half}) << max;
    }
}

// Storing fails once after the stamp: the stamp is kept on the attempt, and the next call stores
// it without asking the provider again.
TEST_F(Cfdi40Stamp, AStampThatCouldNotBeStoredIsStoredFromTheLogLater)
{
    provider(5, rest.baseUrl());
    // Prepares the database to fail the storing of the first stamp, after the provider has
    // accepted it.
    failFirstStampStore(path);

    const QString error = stampError();
    EXPECT_TRUE(error.startsWith(kStoreFailed + "Error INS_TIMBRE:")) << error.toStdString();
    EXPECT_TRUE(error.contains("FALLA DE PRUEBA")) << error.toStdString();
    EXPECT_EQ(stored(), 0);
    EXPECT_EQ(saleTotal(), 1160.05);
    // The attempt keeps status 100 and the stamped XML although the storing and the sale's
    // correction went back. Without it the stamp would be lost, and a new sending could give the
    // sale a second CFDI.
    EXPECT_EQ(attempt("STATUS").toInt(), 100);
    const QString stampedXml = attempt("XML_TIMBRADO").toString();
    EXPECT_TRUE(stampedXml.contains(rest.uuid));

    progress.positions.clear();
    const TRESULT_WS r = stamp();
    EXPECT_TRUE(r.CORRECTO);
    EXPECT_EQ(r.CODIGO, "OK");
    EXPECT_EQ(progress.positions, (QList<int>{2, 5}));
    // Still one request: the second call takes the stamp from the log. The bar moves over the same
    // two positions as in a normal stamping.
    EXPECT_EQ(rest.requests().size(), 1);
    EXPECT_EQ(storedColumn("XML").toString(), stampedXml);
    EXPECT_EQ(storedColumn("UUID").toString(), rest.uuid);
    EXPECT_EQ(storedColumn("TOTAL").toDouble(), 1160);
    // The row stored later keeps the number of the original attempt, and no second attempt is
    // logged.
    EXPECT_EQ(storedColumn("ID_TRAN").toInt(), attempt("ID_TRAN").toInt());
    EXPECT_EQ(read("SELECT COUNT(*) FROM FAC_ELEC_LOGS_TIMB").toInt(), 1);
    EXPECT_EQ(saleTotal(), 1160);

    // From here on the note counts as stamped like any other.
    EXPECT_EQ(stampError(), kYaTimbrado);
}

// What the SAT would refuse is refused only before a sending: a stamp whose storing failed is
// stored later even when the note, built again for its corrections, would now be refused (its
// customer turned into the general public, regime 616, with the use G01 still on the sale).
TEST_F(Cfdi40Stamp, AStampIsStoredEvenWhenTheNoteBuiltAgainWouldBeRefused)
{
    provider(5, rest.baseUrl());
    failFirstStampStore(path);
    EXPECT_TRUE(stampError().startsWith(kStoreFailed));
    const QString stampedXml = attempt("XML_TIMBRADO").toString();
    // The change is made between the two calls, so the stamp in the log is of the old customer
    // while a document built now would be refused for its use of CFDI.
    sql("UPDATE CLIENTES SET RFC = 'XAXX010101000', ID_REG_FISCAL = '616' WHERE CLAVE = 8");

    // The checks made before a sending are skipped for a stamp already obtained: it is valid at
    // the SAT whatever the sale says now, and not storing it would leave the note without its
    // CFDI.
    EXPECT_EQ(stampError(), "(no error)");
    EXPECT_EQ(rest.requests().size(), 1);
    EXPECT_EQ(storedColumn("XML").toString(), stampedXml);
    EXPECT_EQ(storedColumn("UUID").toString(), rest.uuid);
}

TEST_F(Cfdi40Stamp, TheUuidIsReadByTheStampsNamespaceAndAStampWithoutOneIsNotStored)
{
    provider(5, rest.baseUrl());
    // Returns a function that adds a stamp with the prefix "t:". A search for a fixed prefix would
    // miss it; the namespace is the same. The attributes are captured by value because the
    // function is called after this one has returned.
    const auto stampedWith = [](const QString& attributes) {
        return [attributes](const QString& cfdi) {
            QString doc = cfdi;
            return doc.replace("</cfdi:Comprobante>",
                               "<cfdi:Complemento><t:TimbreFiscalDigital xmlns:t=\"http://www.sat.gob.mx/"
                               "TimbreFiscalDigital\" Version=\"1.1\" FechaTimbrado=\"2024-05-10T12:30:45\" "
                                   + attributes + "/></cfdi:Complemento></cfdi:Comprobante>");
        };
    };
    rest.stamper = stampedWith("SelloSAT=\"U0FU\" UUID=\"AB12CD34-0000-4000-8000-00000000000F\"");
    ASSERT_TRUE(stamp().CORRECTO);
    EXPECT_EQ(storedColumn("UUID").toString(), "AB12CD34-0000-4000-8000-00000000000F");

    sql("DELETE FROM FAC_ELEC_DATOS");
    sql("DELETE FROM FAC_ELEC_LOGS_TIMB");
    sql("UPDATE FAC_DET SET NOMBRE='TUERCA'");  // not the document the double stamped before
    rest.stamper = stampedWith("SelloSAT=\"U0FU\"");
    // The double's own uuid is emptied as well, so the reply offers no identifier next to the
    // document either.
    rest.uuid = "";
    const TRESULT_WS withoutUuid = stamp();
    EXPECT_FALSE(withoutUuid.CORRECTO);
    EXPECT_EQ(withoutUuid.ERROR, kNotStamped);
    EXPECT_EQ(stored(), 0);
    EXPECT_EQ(attempt("STATUS").toInt(), 0);
    EXPECT_EQ(attempt("DESC_RESULT").toString(), kNotStamped);
    // The useless document is not kept as a stamp, or the next call would try to store it from the
    // log instead of asking again.
    EXPECT_EQ(attempt("COALESCE(XML_TIMBRADO, '')").toString(), "");
}

// Whatever a provider answers that is not a stamp of the note's document leaves the note
// unstamped, its attempt failed with a reason, and free to be stamped through a good provider.
TEST_F(Cfdi40Stamp, AReplyThatIsNoStampLeavesTheNoteStampable)
{
    // A first rejected stamping provides the exact text the builder sends. The double exists only
    // inside this lambda, so the provider row has to be set again before the next call.
    const QString sentNow = [&] {
        RestStampDouble first(ledger, kToken);
        provider(5, first.baseUrl());
        first.script({{Step::Reject}});
        stamp();
        return attempt("XML").toString();
    }();
    // A good stamp of that text. Each case below spoils one thing in it, so the refusal can be put
    // down to that difference.
    const QString stampedDoc = stamp::stamped(sentNow, "AB12CD34-0000-4000-8000-00000000000F");
    // Wraps a document in the reply format. The uuid beside it is always X, so a document without
    // a UUID must not be completed from there.
    const auto data = [](const QString& cfdi) {
        return QJsonDocument(QJsonObject{{"data", QJsonObject{{"cfdi", cfdi}, {"uuid", "X"}}}}).toJson();
    };
    const struct {
        const char* name;
        QByteArray body;
        QString error;
    } cases[] = {
        {"a cut document", data("<cfdi:Comprobante"), kNotStamped},
        {"another document", data("<a/>"), kNotStamped},
        {"without UUID", data(QString(stampedDoc).replace("AB12CD34-0000-4000-8000-00000000000F", "")), kNotStamped},
        {"another folio", data(QString(stampedDoc).replace(" Folio=\"12\"", " Folio=\"13\"")), kNotStamped},
        {"another total", data(QString(stampedDoc).replace(" Total=\"1160.00\"", " Total=\"1.00\"")), kNotStamped},
        {"another receiver", data(QString(stampedDoc).replace("Rfc=\"FER010101AB1\"", "Rfc=\"XAXX010101000\"")),
         kNotStamped},
        {"success without data", R"({"status":"success"})",
         "Error: RESPUESTA DEL PROVEEDOR SIN DETALLE: ID_WS 5, HTTP 200"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new double per case, with a single scripted body, keeps its request list to the one
        // call.
        RestStampDouble bad(ledger, kToken);
        provider(5, bad.baseUrl());
        bad.script({{Step::Body, 0, c.body}});
        const TRESULT_WS r = stamp();
        EXPECT_FALSE(r.CORRECTO);
        EXPECT_EQ(r.ERROR, c.error);
        EXPECT_EQ(stored(), 0);
        EXPECT_EQ(attempt("STATUS").toInt(), 0);
        EXPECT_EQ(attempt("DESC_RESULT").toString(), c.error);
        // All cases resend the first logged text unchanged: the failed attempts remain usable and
        // none of the bad replies altered what is sent.
        EXPECT_EQ(uploadOf(bad.requests().last()).data, "\xEF\xBB\xBF" + sentNow.toUtf8() + "\r\n");
    }
    ProFactDouble proFact(ledger);
    proFact.script.uuid = "";
    provider(3, proFact.soap().url());
    EXPECT_EQ(stamp().ERROR, kNotStamped);
    // No bad reply may be logged as accepted, since status 100 is what makes a later call store
    // from the log.
    EXPECT_EQ(read("SELECT COUNT(*) FROM FAC_ELEC_LOGS_TIMB WHERE STATUS=100").toInt(), 0);

    provider(5, rest.baseUrl());
    const TRESULT_WS good = stamp();
    ASSERT_TRUE(good.CORRECTO) << good.ERROR.toStdString();
    EXPECT_EQ(storedColumn("UUID").toString(), rest.uuid);
    EXPECT_EQ(stored(), 1);
}

// Two workstations stamp the same note: the second waits for the first and is then refused.
TEST_F(Cfdi40Stamp, ASecondWorkstationWaitsForTheNoteAndIsRefused)
{
    provider(5, rest.baseUrl());
    // The provider's answer is held back, so the first stamping stays open with its locks until
    // release().
    rest.hold();
    TCON_DB other(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    TRESULT_WS first;
    std::thread a([&] { first = stamp(); });
    while (rest.requests().isEmpty())
        QThread::msleep(20);
    // The attempt is already visible to another connection with status -1, so it was committed
    // before the answer came. A workstation that dies now leaves evidence that a call was under
    // way.
    EXPECT_EQ(attempt("STATUS").toInt(), -1);  // the call is under way

    QString second;
    // A bar of its own, because the first thread is writing to the fixture's; for the same reason
    // stamp() is not used for the second workstation.
    Progress otherBar;
    std::thread b([&] {
        // The rebuild flag is set, so this also shows that a forced rebuild waits and is refused
        // like a plain request. errorOf keeps the exception inside the thread.
        second = errorOf([&] {
            TTypeCFDI kind;
            tCFDIFactory::getVersionCFD(params, other, kind)
                ->GENERARYTIMBRARFAC(params, kind, job(), otherBar, true, {}, nullptr);
        });
    });
    // The second waits on the rows the first holds; only then does the provider answer the first.
    EXPECT_TRUE(waitForStatements(path, {.text = "WITH LOCK"}));
    rest.release();
    a.join();
    b.join();
    EXPECT_TRUE(first.CORRECTO) << first.ERROR.toStdString();
    EXPECT_EQ(second, kYaTimbrado);
    EXPECT_EQ(rest.requests().size(), 1);
    EXPECT_EQ(stored(), 1);
}

// The monitor's stamping step: only its stamping switch on, no window.
class StampStepView : public CfdiProcessView {
public:
    void clearLines() override {}
    void addLine(const QString& text, bool) override { lines << text; }
    void replaceLines(const QStringList& replaced) override { lines = replaced; }
    void setStepMaximum(int) override {}
    void advanceStep() override {}
    void setButtonEnabled(int, bool) override {}
    void setImageEnabled(int, bool) override {}
    QString failureText(const std::exception& e) override { return errorText(e); }
    void showError(const QString&) override {}
    void showInfo(const QString&) override {}
    void showMailDialog(const std::shared_ptr<TMAIL>&) override {}
    TCFDIProgress& builderProgress() override { return progress; }

    QStringList lines;
    Progress progress;
};

// Answers OK for any report, so a run never depends on printing.
class NoReports : public CfdiReports {
public:
    QString CHOOSE_SIMPLE_REPORT(const QString&, qint16, TDATA_GEN&) override { return "OK"; }
};

// The monitor leaves the seal out only when the stamping screen's parameter says so; with the
// parameter off the document keeps the layout's seal (none in the seeded layout).
TEST_F(Cfdi40Stamp, TheMonitorOmitsTheSealOnlyWhenItsParameterIsOn)
{
    provider(5, rest.baseUrl());
    // Inserts or updates, matching on parameter and module, so each round of the loop can set the
    // same key again.
    const auto param = [&](const QString& key, const QString& module, const QString& value) {
        sql("UPDATE OR INSERT INTO PARAMS_SYSTEM (ID_PARAM,MODULO,VALOR) VALUES (:K,:M,:V) MATCHING (ID_PARAM,MODULO)",
            {{"K", key}, {"M", module}, {"V", value}});
    };
    // Stamping is switched on and saving, sending and printing off, so a run touches neither files
    // nor mail nor printers.
    param("GENERARYTIMBRAR_ALL", "FAC_ELEC_PROC", "true");
    for (const char* step : {"SAVE_FILES_ALL", "SEND_FILES_ALL", "PRINT_CFDI_TICKET_ALL"})
        param(step, "FAC_ELEC_PROC", "false");
    for (const bool omit : {false, true}) {
        SCOPED_TRACE(omit);
        // The same note is stamped in both rounds, so its CFDI and its log are removed first.
        sql("DELETE FROM FAC_ELEC_DATOS");
        sql("DELETE FROM FAC_ELEC_LOGS_TIMB");
        param("OMITIR_SELLOCFDI", "TFAC_ELEC_ADM_TIMBRAR", omit ? "S" : "N");
        StampStepView view;
        NoReports reports;
        CfdiProcessRun run(*conn, params, "CAJERO", "ALM1", reports, view);
        // The values name note F-12 of customer 8. The module's parameters are read at this point,
        // after they were written, because the run works with the copy it is handed.
        run.SET_PROC_cFDI({1, 1, 12, 8, 0, "F", TPARAMS_DAO::GET_PARAMS_OF_ALL_MODULE(*conn, "FAC_ELEC_PROC")});
        run.INI_VAR();
        ASSERT_EQ(stored(), 1) << view.lines.join("\n").toStdString();
        // Holds in both directions: an empty Sello attribute has to be there when the parameter is
        // S and must be missing when it is N.
        EXPECT_EQ(attempt("XML").toString().contains(" Sello=\"\""), omit);
    }
}

}  // namespace

// Two workstations on the private server run the stamping administration's batch over the same
// three notes at once: each note is stamped once, the other workstation's attempt waiting for it
// and then refused.
TEST_F(Cfdi40Stamp, TwoWorkstationsBatchTheSameNotesAndEachIsStampedOnce)
{
    if (!TestServer::installed())
        GTEST_SKIP() << "no Firebird server";
    // Set while the fixture's connection still opens the file; the REST double is reached over the
    // network by both workstations alike.
    provider(5, rest.baseUrl());
    for (int folio : {13, 14}) {
        sale(1, "F", folio, 1160.05, 1000, 160);
        line(1, "F", folio, "TORNILLO", 1000, 160, "1");
    }
    sql("UPDATE OR INSERT INTO PARAMS_SYSTEM (ID_PARAM,MODULO,VALOR) VALUES ('GENERARYTIMBRAR_ALL','FAC_ELEC_PROC',"
        "'true') MATCHING (ID_PARAM,MODULO)");
    // Each answer takes 300 ms, long enough for the second workstation to run into a note the
    // first is still stamping.
    rest.script({{Step::Accept, 300}, {Step::Accept, 300}, {Step::Accept, 300}});
    // The list both workstations show: newest folio first, none stamped yet.
    TListMapString rows;
    // The UUIDs are empty in the shared list and stay so for both threads, so the second
    // workstation does not learn from it that a note was stamped meanwhile; the database has to
    // stop it.
    for (int folio : {14, 13, 12})
        rows << TMapString{{"FOLIO", QString::number(folio)}, {"UUID", ""}, {"STAT_NOT_REM_NUM", "0"}};
    conn.reset();  // the server alone opens the database from here
    // Atomic because both threads count in it.
    std::atomic<int> tried = 0;
    {
        // The server lives in this block, so it is gone before the checks below open the database
        // file again.
        TestServer server;
        const QString remote = server.remoteName(path);
        // Each thread opens its own connection and reads its own parameters; what they share is
        // the list, the parameter map and the database.
        const auto workstation = [&] {
            TCON_DB batchConn(remote, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
            const auto procesos = TPARAMS_DAO::GET_PARAMS_OF_ALL_MODULE(batchConn, "FAC_ELEC_PROC");
            CfdiStampingAdmin::batch(rows, 0, [&](const TMapString& row) {
                ++tried;
                StampStepView view;
                NoReports reports;
                CfdiProcessRun run(batchConn, params, "CAJERO", "ALM1", reports, view);
                run.SET_PROC_cFDI({1, 1, row.value("FOLIO").toInt(), 8, 0, "F", procesos});
                run.INI_VAR();
                // Ends the transaction after each note, which releases its locks. Without it, the
                // other workstation would wait for notes already finished.
                TCON_DB::COMMIT(&batchConn, false);
                return true;
            });
            TCON_DB::COMMIT(&batchConn, true);
        };
        std::thread a(workstation);
        std::thread b(workstation);
        a.join();
        b.join();
    }
    // Two workstations times three notes. The refused attempts count too, so a batch that stopped
    // at the first refusal would fall short of 6.
    EXPECT_EQ(tried, 6);  // both walked the three notes
    // Three requests, three stored CFDI and three different notes together rule out a double stamp
    // that hides a missing one.
    EXPECT_EQ(rest.requests().size(), 3);
    EXPECT_EQ(read("SELECT COUNT(*) FROM FAC_ELEC_DATOS WHERE TIPO_CFDI=1").toInt(), 3);
    EXPECT_EQ(read("SELECT COUNT(DISTINCT FOLIO_REMISION) FROM FAC_ELEC_DATOS WHERE TIPO_CFDI=1").toInt(), 3);
}

namespace {

// Every element inside a complement's root, read by namespace: the namespaces they are in, and
// an empty list when the text is not namespace-well-formed.
QSet<QString> namespacesUnder(const QString& xml, const QString& rootName)
{
    QXmlStreamReader reader(xml);
    QSet<QString> found;
    // Depth 0 means outside the root. CartaPorte, Ubicaciones and Ubicacion give 1, 2 and 3, and
    // each end tag takes one off, so elements after the closing root are not collected.
    int depth = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            if (depth > 0 || reader.name() == rootName)
                ++depth;
            if (depth > 0)
                found << reader.namespaceUri().toString();
        } else if (reader.isEndElement() && depth > 0) {
            --depth;
        }
    }
    // A parse error ends the loop and comes back as one entry with the parser's message. It can
    // never equal the expected set, and a failed comparison prints the cause.
    if (reader.hasError())
        return {QStringLiteral("ERROR: ") + reader.errorString()};
    return found;
}

// A complete Carta Porte that passes the checks. Tests copy it and spoil or add one thing, so its
// parts have to stay consistent with each other.
TCARTA_PORTE transferCartaPorte()
{
    TCARTA_PORTE cp;
    cp.CP_HEAD = {{"Version", "3.0"}, {"TranspInternac", "No"}, {"TotalDistRec", "12"}};
    cp.CP_UBICACIONES.resize(2);
    // The ids OR000001 and DE000008 are the ones the transported quantity refers to further down,
    // and the 12 travelled to the destination equals TotalDistRec.
    cp.CP_UBICACIONES[0].UBICACION_HEAD = {{"TipoUbicacion", "Origen"},
                                           {"IDUbicacion", "OR000001"},
                                           {"RFCRemitenteDestinatario", "EKU9003173C9"},
                                           {"FechaHoraSalidaLlegada", "2026-05-04T12:30:00"}};
    cp.CP_UBICACIONES[0].UBICACION_DOMICILIO = {{"Estado", "NLE"}, {"Pais", "MEX"}, {"CodigoPostal", "64000"}};
    cp.CP_UBICACIONES[1].UBICACION_HEAD = {{"TipoUbicacion", "Destino"},
                                           {"IDUbicacion", "DE000008"},
                                           {"RFCRemitenteDestinatario", "FER010101AB1"},
                                           {"FechaHoraSalidaLlegada", "2026-05-04T14:00:00"},
                                           {"DistanciaRecorrida", "12"}};
    // The goods are an optional part: they have to be created before any of their fields is
    // reached.
    cp.CP_MERCANCIA.emplace();
    // Gross weight 5 and one kind of goods match the single item added below; a further item would
    // call for other totals.
    cp.CP_MERCANCIA->CP_MERCANCIA_HEAD = {{"PesoBrutoTotal", "5"}, {"UnidadPeso", "KGM"}, {"NumTotalMercancias", "1"}};
    TMERCANCIA m;
    m.MERCANCIA_HEAD = {{"BienesTransp", "50131700"},
                        {"Descripcion", "LECHE"},
                        {"Cantidad", "5"},
                        {"ClaveUnidad", "H87"},
                        {"PesoEnKg", "5"}};
    m.CANTIDAD_TRANSPORTA_LISTA = {{{"Cantidad", "5"}, {"IDOrigen", "OR000001"}, {"IDDestino", "DE000008"}}};
    // Net 4.5 plus tare 0.5 gives the gross weight of 5.
    m.DETALLE_MERCANCIA = {{"UnidadPesoMerc", "KGM"}, {"PesoBruto", "5"}, {"PesoNeto", "4.5"}, {"PesoTara", "0.5"}};
    cp.CP_MERCANCIA->MERCANCIAS.append(m);
    cp.CP_MERCANCIA->AUTOTRANSPORTE.AUTOTRASPORTE_HEAD = {{"PermSCT", "TPAF01"}, {"NumPermisoSCT", "P-1"}};
    cp.CP_MERCANCIA->AUTOTRANSPORTE.AUTOTRASPORTE_IDENTVEHI = {
        {"ConfigVehicular", "C2"}, {"PlacaVM", "ABC123"}, {"AnioModeloVM", "2020"}, {"PesoBrutoVehicular", "8"}};
    cp.CP_MERCANCIA->AUTOTRANSPORTE.AUTOTRASPORTE_SEGUROS = {{"AseguraRespCivil", "SEGUROS DEMO"},
                                                             {"PolizaRespCivil", "POL-123"}};
    // One figure, whose licence has 10 characters, inside the accepted range of 6 to 16.
    cp.CP_TIPOFIGURA.resize(1);
    cp.CP_TIPOFIGURA[0].TIPO_FIGURA_HEAD = {{"TipoFigura", "01"},
                                            {"RFCFigura", "VAAM130719H60"},
                                            {"NumLicencia", "LIC1234567"},
                                            {"NombreFigura", "MARIO VAZQUEZ"}};
    return cp;
}

// The figures agree: 2 at 50.00 is 100.00, 1 at 30.00 is 30.00, together the 130.00 of TotalUSD.
cce::tComercioExterior exportDollars()
{
    cce::tComercioExterior ce;
    ce.CE_HEAD = {{"Version", "1.1"},
                  {"TipoOperacion", "2"},
                  {"CertificadoOrigen", "0"},
                  {"TotalUSD", "130.00"},
                  {"TipoCambioUSD", "17.50"}};
    ce.CE_RECEPTOR.RECEPTOR_HEAD = {{"NumRegIdTrib", "123456789"}};
    ce.CE_MERCANCIAS.resize(2);
    ce.CE_MERCANCIAS[0].MERCANCIA_HEAD = {{"NoIdentificacion", "PRO001"},
                                          {"CantidadAduana", "2"},
                                          {"ValorUnitarioAduana", "50.00"},
                                          {"ValorDolares", "100.00"}};
    ce.CE_MERCANCIAS[1].MERCANCIA_HEAD = {{"NoIdentificacion", "PRO002"},
                                          {"CantidadAduana", "1"},
                                          {"ValorUnitarioAduana", "30.00"},
                                          {"ValorDolares", "30.00"}};
    return ce;
}

// The caller supplies the document, so it stays alive as long as the node taken from it. The
// complement is looked up by namespace and therefore found with or without a prefix.
TXMLNode complementoOf(TXMLDocument& doc, const QString& xml)
{
    doc.LoadFromXML(xml.toUtf8());
    return doc.DocumentElement().FindChild("Complemento", "http://www.sat.gob.mx/cfd/4");
}

}  // namespace

// A transfer stamped with the Carta Porte filled for its exit folio: every element of the
// complement, the quantities and details the sending step does not prefix included, is in the
// Carta Porte 3.0 namespace, and the stored CFDI gives the complement back.
TEST_F(Cfdi40Stamp, ATransferCarriesItsCartaPorteInItsNamespace)
{
    // Exit folio 700 is the only link between this transfer and its Carta Porte, which is created
    // for the same number just below.
    sale(6, "T", 3, 0, 0, 0, "G01", 1, 700);
    line(6, "T", 3, "TRASPASO DE LECHE", 20, 0, "0");
    TCARTAPORTEBEAN row;
    // The row must exist before it can be filled: this call creates it and returns the TRX_CP
    // under which the content is saved.
    TCartaPorteService::find_OR_Create_CartaProteDTO(700, *conn, 1, row);
    TCartaPorteService::SAVE_CP_FROM_DTO_TO_XML(row.TRX_CP, transferCartaPorte(), *conn);
    provider(5, rest.baseUrl());

    const TRESULT_WS r = stamp(false, job(6, "T", 3));
    ASSERT_TRUE(r.CORRECTO) << r.ERROR.toStdString();
    const QString sent = attempt("XML").toString();
    EXPECT_TRUE(sent.contains("<cartaporte30:CartaPorte ")) << sent.toStdString();
    // Unprefixed is acceptable only together with the next check: the element still has to resolve
    // to the Carta Porte namespace, which textual comparison cannot show.
    EXPECT_TRUE(sent.contains("<CantidadTransporta ")) << "left unprefixed by the sending step";
    EXPECT_EQ(namespacesUnder(sent, "CartaPorte"), QSet<QString>{"http://www.sat.gob.mx/CartaPorte30"});
    EXPECT_TRUE(cfdichecker::passes(sent.toUtf8()));

    EXPECT_TRUE(passesSatChecks(r.XML_RESULT.toUtf8(), 5));

    // The complement read back is the one saved, with the id it got for its stamping.
    TXMLDocument doc;
    const auto read = TUTILERIAS_CFDI_4_0::LOAD_COMP_cartaporte_FROM_XML(complementoOf(doc, r.XML_RESULT));
    ASSERT_TRUE(read);
    TCARTA_PORTE saved = transferCartaPorte();
    // The saved original had no IdCCP. The one given at stamping is copied from the database into
    // the expectation, since its value cannot be known beforehand.
    saved.CP_HEAD.insert("IdCCP", TCartaPorteService::GET_CP_DTO(row.TRX_CP, *conn)->CP_HEAD.value("IdCCP"));
    // Both sides are written as XML by the same function, which compares all parts at once.
    EXPECT_EQ(TCartaPorteService::CP_TO_XML(*read), TCartaPorteService::CP_TO_XML(saved));
}

// A Carta Porte filled with the route's vehicle and driver, saved with the editor's id "0", gets
// its IdCCP once, stored with it before the first sending; a rebuild after a rejection sends the
// same id, with the vehicle's insurance.
TEST_F(Cfdi40Stamp, ACartaPorteKeepsTheIdItGotAcrossAttempts)
{
    sql("INSERT INTO VEHICULO (ID_VEHICULO, IDPERMISOSCT, NUMPERMISOSCT, IDCONFVEHICULAR, PLACAS, ANIO, "
        "ASEGURADORA, POLIZASEGURO) VALUES (2, 'TPAF01', 'P-1', 'C2', 'ABC123', 2020, 'SEGUROS RUTA', 'POL-9')");
    sql("INSERT INTO EMPLEADO (ID_EMPLEADO, RFC_EMP, LICENCIA, TIPO_FIGURA, NOMBRES, APELLIDOS) "
        "VALUES (3, 'VAAM130719H60', 'LIC123456', '01', 'MARIO', 'VAZQUEZ')");
    sale(6, "T", 4, 0, 0, 0, "G01", 1, 701);
    line(6, "T", 4, "TRASPASO DE LECHE", 20, 0, "0");
    TCARTA_PORTE cp = transferCartaPorte();
    // The value "0" stands for no id yet and has to be replaced at the first stamping.
    cp.CP_HEAD.insert("IdCCP", "0");
    // Vehicle and driver are filled over the sample data, so the insurer becomes SEGUROS RUTA; the
    // last upload is checked for it.
    TCartaPorteService::FILL_VEHICULO_TO_CP_FROM_RUTA(2, *conn, cp);
    TCartaPorteService::FILL_AUTOTRANS_TO_CP_FROM_RUTA(3, *conn, cp);
    TCARTAPORTEBEAN row;
    TCartaPorteService::find_OR_Create_CartaProteDTO(701, *conn, 1, row);
    TCartaPorteService::SAVE_CP_FROM_DTO_TO_XML(row.TRX_CP, cp, *conn);
    provider(5, rest.baseUrl());
    // The first sending fails, so the id has to survive a rejection whose other changes are rolled
    // back.
    rest.script({{Step::Reject}, {Step::Accept}});

    EXPECT_FALSE(stamp(false, job(6, "T", 4)).CORRECTO);
    const QString id = TCartaPorteService::GET_CP_DTO(row.TRX_CP, *conn)->CP_HEAD.value("IdCCP");
    EXPECT_EQ(id.size(), 36);
    // The form is a UUID whose first three characters are CCC: 8 + 3 groups of 5 + 13, dashes
    // included, gives the 36 checked above.
    EXPECT_TRUE(QRegularExpression("^CCC[0-9a-fA-F]{5}(-[0-9a-fA-F]{4}){3}-[0-9a-fA-F]{12}$").match(id).hasMatch())
        << id.toStdString();
    EXPECT_TRUE(lastUpload().contains("IdCCP=\"" + id.toUtf8() + "\""));

    const TRESULT_WS r = stamp(true, job(6, "T", 4));  // built again
    ASSERT_TRUE(r.CORRECTO) << r.ERROR.toStdString();
    // The same id in the database and in the second upload: a rebuild must reuse it, since it
    // identifies the transport and not the attempt.
    EXPECT_EQ(TCartaPorteService::GET_CP_DTO(row.TRX_CP, *conn)->CP_HEAD.value("IdCCP"), id);
    EXPECT_TRUE(lastUpload().contains("IdCCP=\"" + id.toUtf8() + "\""));
    EXPECT_TRUE(lastUpload().contains("<cartaporte30:Seguros AseguraRespCivil=\"SEGUROS RUTA\" "
                                      "PolizaRespCivil=\"POL-9\"/>"))
        << lastUpload().toStdString();
    EXPECT_TRUE(passesSatChecks(r.XML_RESULT.toUtf8(), 5));
}

// A Carta Porte without an origin, a destination, its insurance, a weight the schema requires or
// its operator's licence is refused before it is sent, naming what it lacks; so is one with a
// distance or a driver's licence out of the schema's bounds, naming the attribute.
TEST_F(Cfdi40Stamp, ACartaPorteTheSatWouldRefuseIsNotSent)
{
    // Takes the valid sample, applies one change and returns the copy, so each case fails for a
    // single reason.
    const auto without = [](auto change) {
        TCARTA_PORTE cp = transferCartaPorte();
        change(cp);
        return cp;
    };
    // Builds on the lambda above and varies just the length of the driver's licence, the attribute
    // checked for its bounds rather than its presence.
    const auto licence = [&without](const QString& number) {
        return without(
            [&number](TCARTA_PORTE& cp) { cp.CP_TIPOFIGURA[0].TIPO_FIGURA_HEAD.insert("NumLicencia", number); });
    };
    const QString bounds = "Error: LA CARTA PORTE TIENE ";
    const struct {
        TCARTA_PORTE cp;
        QString refusal;
    } cases[] = {
        {without([](TCARTA_PORTE& cp) { cp.CP_UBICACIONES.removeLast(); }),
         TCartaPorteService::missing("UBICACION DE DESTINO")},
        {without([](TCARTA_PORTE& cp) { cp.CP_UBICACIONES.removeFirst(); }),
         TCartaPorteService::missing("UBICACION DE ORIGEN")},
        {without([](TCARTA_PORTE& cp) { cp.CP_MERCANCIA->AUTOTRANSPORTE.AUTOTRASPORTE_SEGUROS.clear(); }),
         TCartaPorteService::missing("AseguraRespCivil EN LOS SEGUROS DEL AUTOTRANSPORTE")},
        {without(
             [](TCARTA_PORTE& cp) { cp.CP_MERCANCIA->AUTOTRANSPORTE.AUTOTRASPORTE_SEGUROS.remove("PolizaRespCivil"); }),
         TCartaPorteService::missing("PolizaRespCivil EN LOS SEGUROS DEL AUTOTRANSPORTE")},
        {without([](TCARTA_PORTE& cp) { cp.CP_MERCANCIA->CP_MERCANCIA_HEAD.remove("PesoBrutoTotal"); }),
         TCartaPorteService::missing("PesoBrutoTotal EN LAS MERCANCIAS")},
        {without([](TCARTA_PORTE& cp) { cp.CP_MERCANCIA->CP_MERCANCIA_HEAD.remove("UnidadPeso"); }),
         TCartaPorteService::missing("UnidadPeso EN LAS MERCANCIAS")},
        {without([](TCARTA_PORTE& cp) {
             // Copies the first item and takes the weight from the copy alone. The refusal must
             // name item 2, which shows that all goods are checked and counted from 1.
             cp.CP_MERCANCIA->MERCANCIAS.append(cp.CP_MERCANCIA->MERCANCIAS.first());
             cp.CP_MERCANCIA->MERCANCIAS.last().MERCANCIA_HEAD.remove("PesoEnKg");
         }),
         TCartaPorteService::missing("PesoEnKg EN LA MERCANCIA 2")},
        {without([](TCARTA_PORTE& cp) {
             cp.CP_MERCANCIA->AUTOTRANSPORTE.AUTOTRASPORTE_IDENTVEHI.remove("PesoBrutoVehicular");
         }),
         TCartaPorteService::missing("PesoBrutoVehicular EN LA IDENTIFICACION VEHICULAR")},
        {without([](TCARTA_PORTE& cp) { cp.CP_HEAD.insert("TotalDistRec", "0"); }),
         bounds + "TotalDistRec 0: DEBE SER DE 0.01 A 99999"},
        {without([](TCARTA_PORTE& cp) { cp.CP_HEAD.insert("TotalDistRec", "100000"); }),
         bounds + "TotalDistRec 100000: DEBE SER DE 0.01 A 99999"},
        {without([](TCARTA_PORTE& cp) { cp.CP_TIPOFIGURA[0].TIPO_FIGURA_HEAD.remove("NumLicencia"); }),
         TCartaPorteService::missing("NumLicencia EN LA FIGURA 1")},
        {licence("LIC-1"), bounds + "NumLicencia DE 5 CARACTERES EN LA FIGURA 1: DEBE TENER DE 6 A 16"},
        {licence("LIC-1234567890123"), bounds + "NumLicencia DE 17 CARACTERES EN LA FIGURA 1: DEBE TENER DE 6 A 16"},
    };
    provider(5, rest.baseUrl());
    // Each case gets a note and an exit folio of its own, 5 with 705, 6 with 706 and so on, so no
    // case finds the complement or the log of an earlier one.
    int folio = 5;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusal.toStdString());
        sale(6, "T", folio, 0, 0, 0, "G01", 1, 700 + folio);
        line(6, "T", folio, "TRASPASO DE LECHE", 20, 0, "0");
        TCARTAPORTEBEAN row;
        TCartaPorteService::find_OR_Create_CartaProteDTO(700 + folio, *conn, 1, row);
        TCartaPorteService::SAVE_CP_FROM_DTO_TO_XML(row.TRX_CP, c.cp, *conn);
        // The refusal is raised while the document is being made, hence the heading about the XML,
        // and it ends the call before the provider.
        EXPECT_EQ(stampError(false, job(6, "T", folio)), "ERROR EN LA GENARACION DEL XML" + c.refusal);
        ++folio;
    }
    // Checked once at the end: no request at all was sent in the whole table.
    EXPECT_TRUE(rest.requests().isEmpty());
}

// An export invoice whose exit folio has a Carta Porte row and a newer Comercio Exterior row
// carries both: the Comercio Exterior first under Complemento as "cce11:", each in its namespace.
TEST_F(Cfdi40Stamp, AnExportInvoiceCarriesItsComercioExteriorAndItsCartaPorte)
{
    // Exit folio 800 is shared by both complements, so each has to be recognised by its kind and
    // not by the folio alone.
    sale(1, "F", 13, 1160, 1000, 160, "G01", 1, 800);
    line(1, "F", 13, "TORNILLO", 1000, 160, "1");
    TCARTAPORTEBEAN cartaPorte;
    TCartaPorteService::find_OR_Create_CartaProteDTO(800, *conn, 1, cartaPorte);
    TCartaPorteService::SAVE_CP_FROM_DTO_TO_XML(cartaPorte.TRX_CP, transferCartaPorte(), *conn);
    TCARTAPORTEBEAN comercio;
    TComercioExteriorServices::find_OR_Create_CartaProteDTO(800, *conn, comercio);
    // The Comercio Exterior row must be the newer one. This is the arrangement in which taking
    // merely the latest row for the folio would lose the Carta Porte.
    ASSERT_GT(comercio.TRX_CP, cartaPorte.TRX_CP);
    TComercioExteriorServices::SAVE_CE_FROM_DTO_TO_XML(comercio.TRX_CP, exportDollars(), *conn);
    provider(5, rest.baseUrl());

    const TRESULT_WS r = stamp(false, job(1, "F", 13));
    ASSERT_TRUE(r.CORRECTO) << r.ERROR.toStdString();
    const QString sent = attempt("XML").toString();
    // Directly after the opening Complemento, so the block was moved or placed ahead of the Carta
    // Porte.
    EXPECT_TRUE(sent.contains("<cfdi:Complemento><cce11:ComercioExterior ")) << sent.toStdString();
    EXPECT_TRUE(sent.contains("<cce11:Mercancia NoIdentificacion=\"PRO001\" CantidadAduana=\"2\" "
                              "ValorUnitarioAduana=\"50.00\" ValorDolares=\"100.00\"/>"));
    // Each block is checked separately: both contain Mercancias and Mercancia, and a wrong prefix
    // on one would show up as a second namespace in its set.
    EXPECT_EQ(namespacesUnder(sent, "ComercioExterior"), QSet<QString>{"http://www.sat.gob.mx/ComercioExterior11"});
    EXPECT_EQ(namespacesUnder(sent, "CartaPorte"), QSet<QString>{"http://www.sat.gob.mx/CartaPorte30"});
    EXPECT_TRUE(cfdichecker::passes(sent.toUtf8()));

    TXMLDocument doc;
    const TXMLNode complemento = complementoOf(doc, r.XML_RESULT);
    // Both complements are read back from the stamped document through the services' own readers,
    // so neither hides the other once they share one Complemento.
    const auto ce = TComercioExteriorServices::GET_CE_DTO_FROM_NODE_XML(complemento, conn.get());
    ASSERT_TRUE(ce);
    EXPECT_EQ(ce->CE_HEAD.value("TotalUSD"), "130.00");
    EXPECT_EQ(ce->CE_MERCANCIAS.size(), 2);
    EXPECT_TRUE(TUTILERIAS_CFDI_4_0::LOAD_COMP_cartaporte_FROM_XML(complemento));
    EXPECT_TRUE(passesSatChecks(r.XML_RESULT.toUtf8(), 5));
}
