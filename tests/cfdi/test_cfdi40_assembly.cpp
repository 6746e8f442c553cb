#include "cfdi/rules/TCFDI_4_0.h"
#include "core/base/TCON_DB.h"
#include "support/PrintTo.h"
#include "support/TestDb.h"
#include "support/TestErrors.h"
#include "support/TestFiles.h"
#include "support/TestSql.h"
#include <QDir>
#include <cfenv>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QDateTime SALE_TIME{QDate(2026, 5, 4), QTime(12, 30, 0)};

// The parts of the documents below that do not change from one to the other, written by hand.
const QByteArray kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
const QByteArray kRoot = "<Comprobante xmlns=\"http://www.sat.gob.mx/cfd/4\" "
                         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                         "xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\"";
const QByteArray kCfdiLocation =
    " xsi:schemaLocation=\"http://www.sat.gob.mx/cfd/4 http://www.sat.gob.mx/sitio_internet/cfd/4/cfdv40.xsd\"";
const QByteArray kEmisor = "<Emisor Rfc=\"EKU9003173C9\" Nombre=\"EMPRESA DEMOSTRACION SA DE CV\" RegimenFiscal=\"601\"/>";
const QByteArray kReceptor = "<Receptor Rfc=\"FER010101AB1\" Nombre=\"FERRETERIA LA NORA\" UsoCFDI=\"G01\" "
                             "DomicilioFiscalReceptor=\"64700\" RegimenFiscalReceptor=\"612\"/>";

struct Sale {
    int tipoDoc = 1;
    QString serie = "F";
    int folio = 12;
    int cliente = 8;
    double subtotal = 1000;
    double descuento = 0;
    double iva = 160;
    double ieps = 0;
    double total = 1160;
    int tipoFac = 0;     // 2: discounts shown per concept
    int desglosar = 0;   // 1: IEPS shown apart
    QString origen = "N";
    int moneda = 1;
    int folioSalida = 0;
    QString tipoRelacion;
    int status = 0;
    int cia = 1;
    QString usoCfdi = "G01";
};

struct Line {
    int ctrl = 1;
    QString producto = "PRO001";
    QString nombre = "TORNILLO";
    double cantidad = 1;
    double precio = 1000;
    double iva = 160;
    double porcIva = 16;
    double ieps = 0;
    double porcIeps = 0;
    double importeDesc = 0;
    double precioSinDesc = 0;
    QString bIva = "1";
    QString detalle;
};

// A company database with the currencies and the customer the documents use, and a builder
// on its connection.
class Cfdi40Assembly : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = TestDb::freshCopy("cfdi40");
        conn = std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        execSql(*conn, "INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION, ID_MON_SAT, DATO_SAT) VALUES (1, 'PESOS', 'MXN', '2')");
        execSql(*conn, "INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION, ID_MON_SAT, DATO_SAT) VALUES (3, 'MAL', 'MAL', 'DOS')");
        execSql(*conn, "INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION, ID_MON_SAT, DATO_SAT) VALUES (4, 'PAGO', 'XXX', '0')");
        execSql(*conn, "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE, RFC, CP, ID_REG_FISCAL) "
                       "VALUES (1, 8, 'FERRETERIA LA NORA', 'FER010101AB1', '64700', '612')");
        execSql(*conn, "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE, RFC, CP, ID_REG_FISCAL) "
                       "VALUES (1, 1, 'PUBLICO EN GENERAL', 'XAXX010101000', '64000', '616')");
        shared = QDir(TestDb::runDir()).filePath("compartidos") + "/";
        QDir().mkpath(shared);
        params["PATH_COMPARTIDOS"] = shared;
        builder = std::make_unique<TCFDI_4_0>(*conn);
    }

    void sale(const Sale& s)
    {
        execSql(*conn,
                "INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, SUBTOTAL, DESCUENTO, IVA, IEPS, TOTAL, FECHA, CLIENTE, "
                "STATUS, FAC_ALM, ORIGEN, ID_MONEDA, FORMA_PAGO, FORMA_PAGO_CFDI, DESC_TIPO_PAGO, USOCFDI, TIPO_FAC, "
                "TIPO_IMPRESION, FOLIO_SAL, TIPO_RELACION) VALUES (:CIA, :TD, :S, :F, :SUB, :DES, :IVA, :IEPS, :T, :D, "
                ":CLI, :ST, 'ALM1', :O, :M, 0, 'PUE', '03', :USO, :TF, :DI, :FS, :REL)",
                {{"CIA", s.cia},
                 {"TD", s.tipoDoc},
                 {"S", s.serie},
                 {"F", s.folio},
                 {"SUB", s.subtotal},
                 {"DES", s.descuento},
                 {"IVA", s.iva},
                 {"IEPS", s.ieps},
                 {"T", s.total},
                 {"D", SALE_TIME},
                 {"CLI", s.cliente},
                 {"ST", s.status},
                 {"O", s.origen},
                 {"M", s.moneda},
                 {"USO", s.usoCfdi},
                 {"TF", s.tipoFac},
                 {"DI", s.desglosar},
                 {"FS", s.folioSalida},
                 {"REL", s.tipoRelacion.isEmpty() ? QVariant() : QVariant(s.tipoRelacion)}});
        execSql(*conn,
                "INSERT INTO CARTERA (CIA, TIPO_DOC, SERIE, FOLIO, CLIENTE, IMPORTE) VALUES (:CIA, :TD, :S, :F, :C, :T)",
                {{"CIA", s.cia}, {"TD", s.tipoDoc}, {"S", s.serie}, {"F", s.folio}, {"C", s.cliente}, {"T", s.total}});
        extraData(s, {}, {}, {});
    }

    void extraData(const Sale& s, const QString& periodicidad, const QString& meses, const QString& anio)
    {
        execSql(*conn,
                "UPDATE OR INSERT INTO FAC_ELEC_EXTRADATA (CIA, TIPO_DOC, FOLIO, SERIE, EXPORTACION, PERIODICIDAD, "
                "MESES, ANIO, VERSION) VALUES (:CIA, :TD, :F, :S, '01', :P, :M, :A, '4.0') MATCHING (CIA, TIPO_DOC, "
                "FOLIO, SERIE)",
                {{"CIA", s.cia},
                 {"TD", s.tipoDoc},
                 {"F", s.folio},
                 {"S", s.serie},
                 {"P", periodicidad.isEmpty() ? QVariant() : QVariant(periodicidad)},
                 {"M", meses.isEmpty() ? QVariant() : QVariant(meses)},
                 {"A", anio.isEmpty() ? QVariant() : QVariant(anio)}});
    }

    void line(const Sale& s, const Line& l)
    {
        execSql(*conn,
                "INSERT INTO FAC_DET (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, PRODUCTO, NOMBRE, CANTIDAD, PRECIO, IVA, "
                "PORC_IVA, IEPS, PORC_IEPS, IMPORTE_DESC_UNI, PU_SD, DESC_UNIDAD, B_IVA) VALUES (:CIA, :TD, :S, :F, "
                ":C, :P, :N, :Q, :PR, :IVA, :PIVA, :IEPS, :PIEPS, :DESC, :PUSD, 'PIEZA', :BIVA)",
                {{"CIA", s.cia},
                 {"TD", s.tipoDoc},
                 {"S", s.serie},
                 {"F", s.folio},
                 {"C", l.ctrl},
                 {"P", l.producto},
                 {"N", l.nombre},
                 {"Q", l.cantidad},
                 {"PR", l.precio},
                 {"IVA", l.iva},
                 {"PIVA", l.porcIva},
                 {"IEPS", l.ieps},
                 {"PIEPS", l.porcIeps},
                 {"DESC", l.importeDesc},
                 {"PUSD", l.precioSinDesc},
                 {"BIVA", l.bIva}});
        if (!l.detalle.isEmpty())
            execSql(*conn,
                    "INSERT INTO FAC_DET_DESC (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, DESC_DET) VALUES (:CIA, :TD, :S, :F, "
                    ":C, :D)",
                    {{"CIA", s.cia}, {"TD", s.tipoDoc}, {"S", s.serie}, {"F", s.folio}, {"C", l.ctrl}, {"D", l.detalle}});
    }

    TWHERE where(const Sale& s) const
    {
        return {{"CIA", QString::number(s.cia)},        {"TIPO_DOC", QString::number(s.tipoDoc)},
                {"SERIE", s.serie},                      {"FOLIO", QString::number(s.folio)},
                {"VAL_LAST_NOT", "0"},                   {"CLAVE", QString::number(s.cliente)},
                {"ID_CLAVE", "ALM1"}};
    }

    QByteArray build(const TWHERE& job, const TCOMPLEMENTOS* complementos = nullptr)
    {
        return builder->GENERAR_CFD(params, TTypeCFDI::m_CFDI_4_0, job, vars, complementos).XML();
    }
    QByteArray build(const Sale& s) { return build(where(s)); }
    QString buildError(const TWHERE& job)
    {
        return errorOf([&] { build(job); });
    }

    double value(const QString& sql, const QVariantMap& keys = {})
    {
        db::Query q;
        conn->SET_PROPERTIES(q);
        q.setSQL(sql);
        for (auto it = keys.cbegin(); it != keys.cend(); ++it)
            q.bind(it.key(), it.value());
        q.open();
        return q.field(0).asDouble();
    }

    QString path;
    QString shared;
    std::unique_ptr<TCON_DB> conn;
    std::unique_ptr<TCFDI_4_0> builder;
    TMapString params;
    TMapString vars{{"FOL_CFDI_ASSIG", "2001"}};
};

}  // namespace

// (i) IVA 16 and IEPS 8 broken out, discounts shown per concept; the rounding mode is left alone.
TEST_F(Cfdi40Assembly, InvoiceWithIepsBrokenOutAndDiscountsShownPerConcept)
{
    Sale s;
    s.subtotal = 266;
    s.descuento = 20;
    s.iva = 42.56;
    s.ieps = 16;
    s.total = 308.56;
    s.tipoFac = 2;
    s.desglosar = 1;
    sale(s);
    Line refresco;
    refresco.nombre = "REFRESCO";
    refresco.cantidad = 2;
    refresco.precio = 108;
    refresco.iva = 17.28;
    refresco.ieps = 8;
    refresco.porcIeps = 8;
    refresco.importeDesc = 10;
    refresco.precioSinDesc = 110;
    line(s, refresco);
    Line martillo;
    martillo.ctrl = 2;
    martillo.producto = "PRO002";
    martillo.nombre = "MARTILLO";
    martillo.precio = 50;
    martillo.iva = 8;
    martillo.precioSinDesc = 50;
    line(s, martillo);

    const QByteArray xml = build(s);
    const QByteArray expected =
        kDeclaration + kRoot + kCfdiLocation
        + " Version=\"4.0\" Serie=\"F\" Folio=\"2001\" Fecha=\"2026-05-04T12:30:00\" FormaPago=\"03\" "
          "CondicionesDePago=\"CONTADO\" SubTotal=\"270.00\" Descuento=\"20.00\" Moneda=\"MXN\" Total=\"308.56\" "
          "TipoDeComprobante=\"I\" MetodoPago=\"PUE\" LugarExpedicion=\"64000\" Exportacion=\"01\">"
        + kEmisor + kReceptor
        + "<Conceptos>"
          "<Concepto Importe=\"220.00\" ClaveProdServ=\"01010101\" NoIdentificacion=\"PRO001\" Cantidad=\"2.000000\" "
          "ClaveUnidad=\"H87\" Unidad=\"PIEZA\" Descripcion=\"REFRESCO\" ValorUnitario=\"110.000000\" Descuento=\"20\" "
          "ObjetoImp=\"02\"><Impuestos><Traslados>"
          "<Traslado Base=\"200.00\" Impuesto=\"003\" TipoFactor=\"Tasa\" TasaOCuota=\"0.080000\" Importe=\"16.00\"/>"
          "<Traslado Base=\"216.00\" Impuesto=\"002\" TipoFactor=\"Tasa\" TasaOCuota=\"0.160000\" Importe=\"34.56\"/>"
          "</Traslados></Impuestos></Concepto>"
          "<Concepto Importe=\"50.00\" ClaveProdServ=\"01010101\" NoIdentificacion=\"PRO002\" Cantidad=\"1.000000\" "
          "ClaveUnidad=\"H87\" Unidad=\"PIEZA\" Descripcion=\"MARTILLO\" ValorUnitario=\"50.000000\" "
          "ObjetoImp=\"02\"><Impuestos><Traslados>"
          "<Traslado Base=\"50.00\" Impuesto=\"002\" TipoFactor=\"Tasa\" TasaOCuota=\"0.160000\" Importe=\"8.00\"/>"
          "</Traslados></Impuestos></Concepto>"
          "</Conceptos>"
          "<Impuestos TotalImpuestosTrasladados=\"58.56\"><Traslados>"
          "<Traslado Impuesto=\"002\" TasaOCuota=\"0.160000\" Importe=\"42.56\" TipoFactor=\"Tasa\" Base=\"266.00\"/>"
          "<Traslado Impuesto=\"003\" TasaOCuota=\"0.080000\" Importe=\"16.00\" TipoFactor=\"Tasa\" Base=\"200.00\"/>"
          "</Traslados></Impuestos>"
          "</Comprobante>";
    EXPECT_EQ(xml, expected);
    EXPECT_EQ(readAll(shared + "PRUEBA.XML"), expected);
    EXPECT_EQ(fegetround(), FE_TONEAREST);
}

// (ii) A credit note relating one stamped invoice.
TEST_F(Cfdi40Assembly, CreditNoteRelatesItsUuid)
{
    Sale s;
    s.tipoDoc = 3;
    s.serie = "NC";
    s.folio = 5;
    s.subtotal = 100;
    s.iva = 16;
    s.total = 116;
    s.tipoRelacion = "01";
    sale(s);
    Line l;
    l.nombre = "DEVOLUCION";
    l.precio = 100;
    l.iva = 16;
    line(s, l);
    execSql(*conn, "INSERT INTO FAC_ELEC_CFDI_REL (FOL_SAL, CIA, TIPO_DOC, SERIE, FOLIO, UUID_REL) "
                   "VALUES (0, 1, 3, 'NC', 5, '6F2E8C1A-3B4D-4E5F-9A0B-1C2D3E4F5A6B')");

    EXPECT_EQ(build(s),
              kDeclaration + kRoot + kCfdiLocation
                  + " Version=\"4.0\" Serie=\"NC\" Folio=\"2001\" Fecha=\"2026-05-04T12:30:00\" FormaPago=\"03\" "
                    "CondicionesDePago=\"CONTADO\" SubTotal=\"100.00\" Moneda=\"MXN\" Total=\"116.00\" "
                    "TipoDeComprobante=\"E\" MetodoPago=\"PUE\" LugarExpedicion=\"64000\" Exportacion=\"01\">"
                    "<CfdiRelacionados TipoRelacion=\"01\">"
                    "<CfdiRelacionado UUID=\"6F2E8C1A-3B4D-4E5F-9A0B-1C2D3E4F5A6B\"/></CfdiRelacionados>"
                  + kEmisor + kReceptor
                  + "<Conceptos><Concepto Importe=\"100.00\" ClaveProdServ=\"01010101\" NoIdentificacion=\"PRO001\" "
                    "Cantidad=\"1.000000\" ClaveUnidad=\"H87\" Unidad=\"PIEZA\" Descripcion=\"DEVOLUCION\" "
                    "ValorUnitario=\"100.000000\" ObjetoImp=\"02\"><Impuestos><Traslados>"
                    "<Traslado Base=\"100.00\" Impuesto=\"002\" TipoFactor=\"Tasa\" TasaOCuota=\"0.160000\" "
                    "Importe=\"16.00\"/></Traslados></Impuestos></Concepto></Conceptos>"
                    "<Impuestos TotalImpuestosTrasladados=\"16.00\"><Traslados>"
                    "<Traslado Impuesto=\"002\" TasaOCuota=\"0.160000\" Importe=\"16.00\" TipoFactor=\"Tasa\" "
                    "Base=\"100.00\"/></Traslados></Impuestos></Comprobante>");
}

// (iii) An invoice to the general public of "VENTA" lines takes the global-invoice data and names
// each line by its detail; a line with another name ends that from itself on.
TEST_F(Cfdi40Assembly, GlobalInvoiceToTheGeneralPublic)
{
    const auto document = [&](int folio, const QString& secondName) {
        Sale s;
        s.serie = "G";
        s.folio = folio;
        s.cliente = 1;
        s.usoCfdi = "S01";
        s.subtotal = 150;
        s.iva = 24;
        s.total = 174;
        sale(s);
        extraData(s, "04", "05", "2026");
        Line first;
        first.nombre = "VENTA";
        first.detalle = "TICKET 101";
        first.precio = 100;
        first.iva = 16;
        line(s, first);
        Line second;
        second.ctrl = 2;
        second.producto = "PRO002";
        second.nombre = secondName;
        second.detalle = "TICKET 102";
        second.precio = 50;
        second.iva = 8;
        line(s, second);
        return build(s);
    };
    const auto expected = [&](const QByteArray& secondConcept) {
        return kDeclaration + kRoot + kCfdiLocation + " Version=\"4.0\" Serie=\"G\" Folio=\"2001\" "
               + "Fecha=\"2026-05-04T12:30:00\" FormaPago=\"03\" CondicionesDePago=\"CONTADO\" SubTotal=\"150.00\" "
                 "Moneda=\"MXN\" Total=\"174.00\" TipoDeComprobante=\"I\" MetodoPago=\"PUE\" "
                 "LugarExpedicion=\"64000\" Exportacion=\"01\">"
                 "<InformacionGlobal Periodicidad=\"04\" Meses=\"05\" Año=\"2026\"/>"
               + kEmisor
               + "<Receptor Rfc=\"XAXX010101000\" Nombre=\"PUBLICO EN GENERAL\" UsoCFDI=\"S01\" "
                 "DomicilioFiscalReceptor=\"64000\" RegimenFiscalReceptor=\"616\"/>"
                 "<Conceptos>"
                 "<Concepto Importe=\"100.00\" ClaveProdServ=\"01010101\" NoIdentificacion=\"TICKET 101\" "
                 "Cantidad=\"1.000000\" ClaveUnidad=\"H87\" Unidad=\"PIEZA\" Descripcion=\"VENTA\" "
                 "ValorUnitario=\"100.000000\" ObjetoImp=\"02\"><Impuestos><Traslados>"
                 "<Traslado Base=\"100.00\" Impuesto=\"002\" TipoFactor=\"Tasa\" TasaOCuota=\"0.160000\" "
                 "Importe=\"16.00\"/></Traslados></Impuestos></Concepto>"
               + secondConcept
               + "<Traslado Base=\"50.00\" Impuesto=\"002\" TipoFactor=\"Tasa\" TasaOCuota=\"0.160000\" "
                 "Importe=\"8.00\"/></Traslados></Impuestos></Concepto></Conceptos>"
                 "<Impuestos TotalImpuestosTrasladados=\"24.00\"><Traslados>"
                 "<Traslado Impuesto=\"002\" TasaOCuota=\"0.160000\" Importe=\"24.00\" TipoFactor=\"Tasa\" "
                 "Base=\"150.00\"/></Traslados></Impuestos></Comprobante>";
    };
    EXPECT_EQ(document(40, "VENTA"),
              expected("<Concepto Importe=\"50.00\" ClaveProdServ=\"01010101\" NoIdentificacion=\"TICKET 102\" "
                             "Cantidad=\"1.000000\" ClaveUnidad=\"H87\" Unidad=\"PIEZA\" Descripcion=\"VENTA\" "
                             "ValorUnitario=\"50.000000\" ObjetoImp=\"02\"><Impuestos><Traslados>"));
    EXPECT_EQ(document(41, "REFRESCO"),
              expected("<Concepto Importe=\"50.00\" ClaveProdServ=\"01010101\" NoIdentificacion=\"PRO002\" "
                             "Cantidad=\"1.000000\" ClaveUnidad=\"H87\" Unidad=\"PIEZA\" "
                             "Descripcion=\"REFRESCO TICKET 102\" ValorUnitario=\"50.000000\" ObjetoImp=\"02\">"
                             "<Impuestos><Traslados>"));
}
