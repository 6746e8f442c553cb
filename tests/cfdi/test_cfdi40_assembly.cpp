/*
 * Builds CFDI 4.0 documents from sales stored in a fresh test database and compares the XML, or
 * the refusal text, with what was worked out by hand. A fixture test stores a sale header, then
 * its lines and whatever else the case needs (tax rows, payments, complements, exchange rates),
 * turns the header into a job of keys, and lets the builder read it all back over the same
 * connection. The common build helper also holds each result to two separate checks, so a fault
 * outside the attribute under test still shows. A payment test first stores the invoice it pays,
 * with its stamped XML where taxes are to be figured from it. The tests without the fixture feed
 * short XML texts to those checks and to the refusal code directly.
 */
#include "CfdiChecks.h"
#include "Fixtures.h"
#include "cfdi/data/TQUERY.h"
#include "cfdi/rules/Cfdi40Prefixes.h"
#include "cfdi/rules/CfdiSatRefusals.h"
#include "cfdi/rules/TCFDI_4_0.h"
#include "core/base/TCON_DB.h"
#include "platform/db/EngineErrors.h"
#include "platform/xml/TXMLDocument.h"
#include "support/CartaPorteFixture.h"
#include "support/CfdiChecker.h"
#include "support/PrintTo.h"
#include "support/TestDb.h"
#include "support/TestErrors.h"
#include "support/TestFiles.h"
#include "support/TestSql.h"
#include <QDir>
#include <QRegularExpression>
#include <cfenv>
#include <gtest/gtest.h>
#include <memory>

namespace {

// This one moment dates the stored sales, keys the day's exchange rate rows through its date part,
// and appears as Fecha in the expected XML and as 04/05/2026 in the missing-rate refusal. Its year
// also decides which global-invoice years are taken (2026 or 2025), so moving it means changing
// those expectations too.
const QDateTime SALE_TIME{QDate(2026, 5, 4), QTime(12, 30, 0)};

// The parts of the documents below that do not change from one to the other, written by hand.
const QByteArray kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
// The start tag is left open here: each expected document goes on with extra namespaces, the
// schema location and the root's attributes, and closes the tag itself. Whole documents are
// compared byte by byte, so the order of the attributes counts as much as their values.
const QByteArray kRoot = "<Comprobante xmlns=\"http://www.sat.gob.mx/cfd/4\" "
                         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                         "xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\"";
// Ends with the closing quote of the attribute. Tests of documents with a complement call
// chopped(1) to take off that one character, append the complement's namespace and schema pair,
// and close the quote again.
const QByteArray kCfdiLocation =
    " xsi:schemaLocation=\"http://www.sat.gob.mx/cfd/4 http://www.sat.gob.mx/sitio_internet/cfd/4/cfdv40.xsd\"";
// SetUp inserts no issuer, so these values have to agree with the company that the copied test
// database already holds.
const QByteArray kEmisor =
    "<Emisor Rfc=\"EKU9003173C9\" Nombre=\"EMPRESA DEMOSTRACION SA DE CV\" RegimenFiscal=\"601\"/>";
// Mirrors customer 8 as SetUp stores it, together with the default use G01 of Sale. A test that
// changes the customer or the use writes its own Receptor element instead of this one.
const QByteArray kReceptor = "<Receptor Rfc=\"FER010101AB1\" Nombre=\"FERRETERIA LA NORA\" UsoCFDI=\"G01\" "
                             "DomicilioFiscalReceptor=\"64700\" RegimenFiscalReceptor=\"601\"/>";

// The defaults describe a consistent invoice F-12 to customer 8: 1000.00 plus 160.00 of IVA is
// 1160.00, the same figures as one default Line. A test that changes the amounts of one has to
// change the other as well, because the builder moves totals that are up to ten cents off and
// refuses those that are further away.
struct Sale {
    // The kinds used here and the TipoDeComprobante expected for them: 1 invoice, 4 advance and 7
    // charge note go as I, 3 credit note as E, 6 transfer as T, 10 payment document as P.
    int tipoDoc = 1;
    QString serie = "F";
    // The folio of the sale in the database. It is not the Folio of the XML, which comes from the
    // assigned number 2001 held in the fixture's vars.
    int folio = 12;
    int cliente = 8;
    double subtotal = 1000;
    double descuento = 0;
    double iva = 160;
    double ieps = 0;
    double total = 1160;
    int tipoFac = 0;    // 2: discounts shown per concept
    int desglosar = 0;  // 1: IEPS shown apart
    // With N the expected taxes follow from the lines' own amounts and rates. The test of stored
    // rows sets T to have the transferred taxes taken from the IMPUESTOS table instead.
    QString origen = "N";
    // Refers to the rows SetUp inserts: 1 is MXN, 3 has an unusable number of decimals, 4 is the
    // XXX of payment documents. Currency 2, USD, exists only in tests that insert it themselves.
    int moneda = 1;
    // The key that ties a sale to its payments, to a stored Carta Porte or Comercio Exterior and
    // to an INE complement handed in. The tests store complements and payments under numbers from
    // 55 up, so the default 0 finds none of them.
    int folioSalida = 0;
    // Left empty it is stored as NULL, which makes a document with related UUIDs fail for want of
    // a relation type.
    QString tipoRelacion;
    // 0 is a live sale; the value 5 makes the builder answer that the note was already cancelled.
    int status = 0;
    int cia = 1;
    QString usoCfdi = "G01";
};

// One row of FAC_DET. Amounts are per unit, not per line: a quantity of 2 with iva 17.28 gives
// 34.56 of tax in the concept.
struct Line {
    // Position within the document. A second line takes 2, and tax rows and detail texts find
    // their line by this number.
    int ctrl = 1;
    QString producto = "PRO001";
    QString nombre = "TORNILLO";
    double cantidad = 1;
    // Unit price after the discount and without IVA, but with IEPS inside. For example 108 is 100
    // net plus 8 of IEPS, and the IVA of 17.28 is 16 % of the 108.
    double precio = 1000;
    double iva = 160;
    double porcIva = 16;
    double ieps = 0;
    double porcIeps = 0;
    // Unit discount as the sale stores it, which may include taxes: 4.5 is 10 % of a price of
    // 45.00 with taxes. The Descuento expected in the XML is on the basis without IVA, so it is
    // smaller than this figure in such cases.
    double importeDesc = 0;
    // Unit price before the discount and without taxes. The expected ValorUnitario comes from it
    // when discounts are shown: 35.91954 goes as it is with IEPS apart, or times 1.08, 38.793103,
    // with IEPS inside.
    double precioSinDesc = 0;
    QString bIva = "1";
    // Extra text of the line, kept in a table of its own. An empty one writes no row there.
    QString detalle;
    // No test sets it, so it is stored as NULL, and the expected concepts still carry the unit key
    // H87.
    QVariant cveUnidad;
};

// A company database with the currencies and the customer the documents use, and a builder
// on its connection.
class Cfdi40Assembly : public ::testing::Test {
protected:
    // Runs before each test, so rows inserted by one test, and changes to the layout tables, do
    // not reach the next one. The database is copied before the connection opens on it, and the
    // builder comes last because it works on that connection.
    void SetUp() override
    {
        path = TestDb::freshCopy("cfdi40");
        conn = std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        execSql(*conn,
                "INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION, ID_MON_SAT, DATO_SAT) VALUES (1, 'PESOS', 'MXN', '2')");
        // DATO_SAT holds the number of decimals of the currency. The word DOS is not a number,
        // which is what the refusal about the currency's decimals in BuildErrors relies on.
        execSql(*conn,
                "INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION, ID_MON_SAT, DATO_SAT) VALUES (3, 'MAL', 'MAL', 'DOS')");
        // The currency of payment documents: XXX with 0 decimals, which is why their SubTotal and
        // Total are expected as a bare 0 rather than 0.00.
        execSql(*conn,
                "INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION, ID_MON_SAT, DATO_SAT) VALUES (4, 'PAGO', 'XXX', '0')");
        execSql(*conn, "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE, RFC, CP, ID_REG_FISCAL) "
                       "VALUES (1, 8, 'FERRETERIA LA NORA', 'FER010101AB1', '64700', '601')");
        // The counter customer. Both its RFC and its exact name matter: the pair makes the builder
        // ask for the global information, while the same RFC under another name does not.
        execSql(*conn, "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE, RFC, CP, ID_REG_FISCAL) "
                       "VALUES (1, 1, 'PUBLICO EN GENERAL', 'XAXX010101000', '64000', '616')");
        // The trailing slash belongs to the value, because file names are appended to it directly,
        // as the test that reads PRUEBA.XML does.
        shared = QDir(TestDb::runDir()).filePath("compartidos") + "/";
        QDir().mkpath(shared);
        params["PATH_COMPARTIDOS"] = shared;
        builder = std::make_unique<TCFDI_4_0>(*conn);
    }

    // Stores the header, its receivable and its extra data, in the builder's transaction. Payment
    // method and form are fixed to PUE and 03, so a test that needs others updates the row
    // afterwards. Lines are added separately; a header without lines serves for refusals that
    // concern the header.
    void sale(const Sale& s)
    {
        execSql(
            *conn,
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
        // The receivable starts with the same total as the sale. When the builder corrects a total
        // by a few cents it has to change both, and the tests read this row to see that it did.
        execSql(
            *conn,
            "INSERT INTO CARTERA (CIA, TIPO_DOC, SERIE, FOLIO, CLIENTE, IMPORTE) VALUES (:CIA, :TD, :S, :F, :C, :T)",
            {{"CIA", s.cia}, {"TD", s.tipoDoc}, {"S", s.serie}, {"F", s.folio}, {"C", s.cliente}, {"T", s.total}});
        // Gives the document Exportacion 01 and no global information. A test that wants global
        // information calls extraData again after this, and one that wants no row deletes it.
        extraData(s, {}, {}, {});
    }

    // Replaces the row of the same company, kind, folio and series, so it can follow sale()
    // without a duplicate. Empty texts become NULL, which stands for information that was not
    // captured, and Exportacion is always 01.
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

    // The line takes its company, kind, series and folio from the sale passed in, so the same Line
    // can be stored under two sales, as the test of the two companies needs. The sale's totals are
    // not touched: they have to be given to match.
    void line(const Sale& s, const Line& l)
    {
        execSql(
            *conn,
            "INSERT INTO FAC_DET (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, PRODUCTO, NOMBRE, CANTIDAD, PRECIO, IVA, "
            "PORC_IVA, IEPS, PORC_IEPS, IMPORTE_DESC_UNI, PU_SD, DESC_UNIDAD, B_IVA, CVE_UNIDAD) VALUES (:CIA, :TD, "
            ":S, :F, :C, :P, :N, :Q, :PR, :IVA, :PIVA, :IEPS, :PIEPS, :DESC, :PUSD, 'PIEZA', :BIVA, :U)",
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
             {"BIVA", l.bIva},
             {"U", l.cveUnidad}});
        if (!l.detalle.isEmpty())
            execSql(
                *conn,
                "INSERT INTO FAC_DET_DESC (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, DESC_DET) VALUES (:CIA, :TD, :S, :F, "
                ":C, :D)",
                {{"CIA", s.cia}, {"TD", s.tipoDoc}, {"S", s.serie}, {"F", s.folio}, {"C", l.ctrl}, {"D", l.detalle}});
    }

    // The keys that tell the builder which sale to read, all as text. VAL_LAST_NOT at 0 skips the
    // question whether an earlier note is still unstamped, and ID_CLAVE names the same warehouse
    // that sale() stores. Tests copy this map and change a key to ask for other behaviour.
    TWHERE where(const Sale& s) const
    {
        return {{"CIA", QString::number(s.cia)},
                {"TIPO_DOC", QString::number(s.tipoDoc)},
                {"SERIE", s.serie},
                {"FOLIO", QString::number(s.folio)},
                {"VAL_LAST_NOT", "0"},
                {"CLAVE", QString::number(s.cliente)},
                {"ID_CLAVE", "ALM1"}};
    }

    // The document of the job; every one must pass what the SAT checks.
    QByteArray build(const TWHERE& job, const TCOMPLEMENTOS* complementos = nullptr)
    {
        // An exception from the builder leaves here before either check runs, which is what lets
        // buildError read the refusal. The checks use EXPECT, so a document that fails them is
        // still returned and the caller's own comparisons add their messages.
        const QByteArray xml = buildUnchecked(job, complementos);
        EXPECT_TRUE(passesSatChecks(xml));
        EXPECT_TRUE(cfdichecker::passes(xml));
        return xml;
    }
    QByteArray build(const Sale& s) { return build(where(s)); }
    // A document left as the sale holds it, which the SAT may refuse.
    QByteArray buildUnchecked(const TWHERE& job, const TCOMPLEMENTOS* complementos = nullptr)
    {
        // The same params and vars serve each call, so two documents built in one test both carry
        // the folio 2001.
        return builder->GENERAR_CFD(params, TTypeCFDI::m_CFDI_4_0, job, vars, complementos).XML();
    }

    // A tax row of a line of invoice F of that folio: transferred (1) or retained (2).
    void taxRow(int tipoImp, int folio, const QString& id, const QString& tasa, int ctrl, double importe, double base)
    {
        // The kind 1 and series F are fixed in the statement, so these rows can belong to invoices
        // of series F and to no other document. The line is named by ctrl, and the amounts are
        // written as given, without rounding.
        execSql(*conn,
                "INSERT INTO IMPUESTOS (ID_IMP, TIPO_IMP, PORCENTAJE, TIPO_DOC, SERIE, FOLIO, CTRL, IMPORTE, BASE) "
                "VALUES (:I, :TI, :T, 1, 'F', :F, :C, :M, :B)",
                {{"I", id}, {"TI", tipoImp}, {"T", tasa}, {"F", folio}, {"C", ctrl}, {"M", importe}, {"B", base}});
    }

    // The document stored as stamped for its sale, prefixed as the provider returns it.
    void stamped(const Sale& s, const QByteArray& xml, const QString& uuid)
    {
        // Static, so the transaction number keeps growing over the calls of the whole run. Tests
        // that write their own row in this table use the number 1 in it and do not call this
        // method.
        static int transaction = 0;
        // The payment tests depend on this row: the builder finds the paid invoice by its UUID
        // here and takes the taxes to share out from the stored XML. The text passes through
        // prefixed() because the builder writes elements without the cfdi prefix.
        execSql(*conn,
                "INSERT INTO FAC_ELEC_DATOS (ID_TRAN, TIPO_CFDI, SERIE_CFDI, FOLIO_CFDI, SERIE_FOLIO_REMISION, "
                "FOLIO_REMISION, UUID, XML, TOTAL) VALUES (:T, :TD, :S, 2001, :S, :F, :U, :X, :TOT)",
                {{"T", ++transaction},
                 {"TD", s.tipoDoc},
                 {"S", s.serie},
                 {"F", s.folio},
                 {"U", uuid},
                 {"X", cfdi40::prefixed(QString::fromUtf8(xml))},
                 {"TOT", s.total}});
    }

    // A payment document of the exit folio (its payments are added apart).
    Sale paymentDocument(int folio, int folioSalida, int cliente = 8)
    {
        // Zero amounts, currency XXX and use CP01 are what a payment document has on its root. The
        // line named PAGO is stored like any other, although the concept expected in the XML is a
        // fixed one that takes nothing from it.
        Sale pago;
        pago.cliente = cliente;
        pago.tipoDoc = 10;
        pago.serie = "P";
        pago.folio = folio;
        pago.folioSalida = folioSalida;
        pago.moneda = 4;
        pago.subtotal = 0;
        pago.iva = 0;
        pago.total = 0;
        pago.usoCfdi = "CP01";
        sale(pago);
        Line l;
        l.producto = "PAGO";
        l.nombre = "Pago";
        l.precio = 0;
        l.iva = 0;
        l.porcIva = 0;
        l.bIva = "0";
        line(pago, l);
        return pago;
    }
    // Writes payment number 1 of the exit folio, so one call per folio. A null rate stands for a
    // payment in pesos. The stored hour is 09:15, while the document is expected to state
    // FechaPago at 12:00:00 of the same day.
    void payment(int folioSalida, const QString& monedaP, const QVariant& tipoCambioP, double monto)
    {
        execSql(*conn,
                "INSERT INTO FAC_ELEC_PAGO (FOL_SAL, CTRL, FECHA_PAGO, FORMADEPAGO, MONEDAP, TIPO_CAMBIO, MONTO) "
                "VALUES (:FS, 1, '2026-05-10 09:15:00', '03', :M, :TC, :MONTO)",
                {{"FS", folioSalida}, {"M", monedaP}, {"TC", tipoCambioP}, {"MONTO", monto}});
    }
    // Ties one document to payment 1 of the exit folio. The previous balance is the invoice's
    // whole total and the remaining one is the difference: 580 paid of 1160 leaves 580, and 1200
    // paid leaves -40, which a test of overpayment uses.
    void paid(int folioSalida, const QString& uuid, const Sale& factura, const QString& monedaDR,
              const QVariant& tipoCambioDR, double pagado)
    {
        execSql(*conn,
                "INSERT INTO FAC_ELEC_PAGO_DET (FOL_SAL, CTRL, CTRL_DET, IDDOCUMENTO, SERIE, FOLIO, TD, MONEDADR, "
                "TIPOCAMBIODR, NUMPARCIALIDAD, IMPSALDOANT, IMPPAGADO, IMPSALDOINS) VALUES (:FS, 1, 1, :U, :S, :F, 1, "
                ":M, :TC, 1, :T, :P, :I)",
                {{"FS", folioSalida},
                 {"U", uuid},
                 {"S", factura.serie},
                 {"F", QString::number(factura.folio)},
                 {"M", monedaDR},
                 {"TC", tipoCambioDR},
                 {"T", factura.total},
                 {"P", pagado},
                 {"I", factura.total - pagado}});
    }
    // Returns the text of the refusal, or "(no error)" when the document is built. In that case it
    // went through build(), so it also passed the checks, not just the builder.
    QString buildError(const TWHERE& job)
    {
        return errorOf([&] { build(job); });
    }
    // A one-line document of the kind to the customer with the use goes out with that use, or is
    // refused with the refusal given.
    void expectUse(int tipoDoc, int cliente, const char* uso, int folio, const QString& refusal)
    {
        // Names the case in failure messages, since this method is called from loops. Each call
        // inserts a sale, so the caller gives a different folio each time. Credit notes (kind 3)
        // go under series NC and the rest under F.
        SCOPED_TRACE(QString("%1 %2 %3").arg(tipoDoc).arg(cliente).arg(uso).toStdString());
        Sale s;
        s.tipoDoc = tipoDoc;
        s.serie = tipoDoc == 3 ? "NC" : "F";
        s.folio = folio;
        s.cliente = cliente;
        s.usoCfdi = uso;
        sale(s);
        line(s, Line{});
        if (refusal.isEmpty())
            EXPECT_TRUE(build(s).contains(QString(" UsoCFDI=\"%1\" ").arg(uso).toUtf8()));
        else
            EXPECT_EQ(buildError(where(s)), refusal);
    }

    // Reads on the builder's own connection, so it sees corrections that are not committed yet. It
    // gives the first field of the first row as a number; compare readCommitted, which looks from
    // another connection.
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

    // Kept so that a test can open a second connection to the same database, to see what is
    // committed or to cut the first one off.
    QString path;
    QString shared;
    std::unique_ptr<TCON_DB> conn;
    // Declared after conn so that it is destroyed before it: the builder works on that connection.
    std::unique_ptr<TCFDI_4_0> builder;
    TMapString params;
    // The number assigned to the document before it is built, expected as Folio in the XML
    // whatever folio the sale has.
    TMapString vars{{"FOL_CFDI_ASSIG", "2001"}};
};

}  // namespace

// (i) IVA 16 and IEPS 8 broken out, discounts shown per concept; the rounding mode is left alone.
// A line credited in full on a document that shows its discounts goes as a concept at its price
// with its whole amount as discount: worth nothing, it carries no tax (ObjetoImp 01, no Traslado
// of base 0.00, which the SAT's schema does not take) and adds none to the document's.
TEST_F(Cfdi40Assembly, AConceptWorthNothingGoesWithoutTaxes)
{
    // The document's figures: two concepts of 50.00 make 100.00, less the discount of 50.00 of the
    // credited one, plus 8.00 of IVA on the other, is 58.00.
    Sale s;
    s.subtotal = 100;
    s.descuento = 50;
    s.iva = 8;
    s.total = 58;
    s.tipoFac = 2;
    sale(s);
    Line credited;
    credited.nombre = "REFRESCO";
    credited.precio = 0;
    credited.iva = 0;
    // 58 is the 50 of the price plus its 16 % of IVA, the discount as the sale keeps it. The
    // concept must show 50, the amount without tax, or the document would no longer add up to
    // 58.00.
    credited.importeDesc = 58;
    credited.precioSinDesc = 50;
    line(s, credited);
    Line martillo;
    martillo.ctrl = 2;
    martillo.producto = "PRO002";
    martillo.nombre = "MARTILLO";
    martillo.precio = 50;
    martillo.iva = 8;
    martillo.precioSinDesc = 50;
    line(s, martillo);

    const QByteArray xml = build(s);
    // The text ends in "/>", which proves that the concept has no Impuestos child, besides the
    // ObjetoImp of 01.
    EXPECT_TRUE(xml.contains("Descripcion=\"REFRESCO\" ValorUnitario=\"50.000000\" Descuento=\"50\" "
                             "ObjetoImp=\"01\"/>"))
        << xml.toStdString();
    EXPECT_FALSE(xml.contains("Base=\"0.00\"")) << xml.toStdString();
    EXPECT_TRUE(xml.contains(" Total=\"58.00\" ")) << xml.toStdString();
}

// Compares the whole document, traced as follows. The first line is 2 x 110 = 220.00 less 20.00,
// so 200.00 is the IEPS base and gives 16.00; IVA is charged on 216.00 and gives 34.56. The second
// adds 50.00 and 8.00 of IVA. So SubTotal is 270.00, the taxes 42.56 + 16.00 = 58.56, and 270.00 -
// 20.00 + 58.56 = 308.56.
TEST_F(Cfdi40Assembly, InvoiceWithIepsBrokenOutAndDiscountsShownPerConcept)
{
    Sale s;
    // The sale's subtotal is after the discount and with IEPS inside: 200 + 16 + 50 = 266. The
    // SubTotal of the XML is built from the concepts instead and is therefore 270.00.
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
    // In the concepts IEPS (003) comes before IVA (002), but in the document's summary the two are
    // the other way round. The attribute order also differs between both places, and the
    // comparison depends on it.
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
    // The builder leaves a copy of the document in the shared folder, and the copy has to be the
    // same bytes as the returned text.
    EXPECT_EQ(readAll(shared + "PRUEBA.XML"), expected);
    // The rounding mode is state of the whole thread. If building left another one set, later
    // floating-point results, in the program or in the following tests, could differ in the last
    // digit.
    EXPECT_EQ(fegetround(), FE_TONEAREST);
}

// Biscuits (IEPS 8 %, IVA 16 %, 45.00 with taxes) sold at 10 % off with discounts shown, as the
// sale stores the line: the price before the discount is kept without taxes. The discount and
// ValorUnitario are on the net price's basis, IEPS inside it or broken out, so that Descuento,
// SubTotal and the IVA base agree; broken out, the line's amount without taxes is its amount
// without VAT less its IEPS, each at cents, so the Total is the sale's either way.
TEST_F(Cfdi40Assembly, DiscountOfAProductWithIeps)
{
    // The two ways of showing the same sale. With IEPS inside: 38.79 - 3.88 = 34.91, plus IVA of
    // 5.59, is 40.50. With IEPS apart: 35.92 - 3.60 = 32.32, plus 2.59 of IEPS gives the IVA base
    // 34.91, and with 5.59 of IVA it is again 40.50.
    const struct {
        int desglosar;
        QByteArray concepto, ivaBase, amounts;
    } cases[] = {
        {0,
         " ValorUnitario=\"38.793103\" Descuento=\"3.88\" ObjetoImp=\"02\"><Impuestos><Traslados>"
         "<Traslado Base=\"34.91\" Impuesto=\"002\"",
         "Base=\"34.91\"/></Traslados>", " SubTotal=\"38.79\" Descuento=\"3.88\" Moneda=\"MXN\" Total=\"40.50\" "},
        {1,
         " ValorUnitario=\"35.919540\" Descuento=\"3.6\" ObjetoImp=\"02\"><Impuestos><Traslados>"
         "<Traslado Base=\"32.32\" Impuesto=\"003\"",
         "Base=\"34.91\"/>", " SubTotal=\"35.92\" Descuento=\"3.60\" Moneda=\"MXN\" Total=\"40.50\" "},
    };
    int folio = 60;
    for (const auto& c : cases) {
        Sale s;
        s.folio = folio++;
        s.subtotal = 35.92;
        s.descuento = 3.59;
        s.iva = 5.59;
        s.ieps = 2.59;
        s.total = 40.50;
        s.tipoFac = 2;
        s.desglosar = c.desglosar;
        sale(s);
        // How the stored figures follow from 45.00: without IVA and IEPS it is 45 / 1.16 / 1.08 =
        // 35.91954, and 10 % off leaves 32.327586. IEPS at 8 % of that is 2.586207, which makes
        // the price 34.913793, and IVA at 16 % is 5.586207.
        Line galletas;
        galletas.producto = "GAL001";
        galletas.nombre = "GALLETAS SURTIDAS 500 G";
        galletas.precio = 34.913793;
        galletas.iva = 5.586207;
        galletas.ieps = 2.586207;
        galletas.porcIeps = 8;
        galletas.importeDesc = 4.5;
        galletas.precioSinDesc = 35.91954;
        line(s, galletas);

        // The stored discount is 3.59, but the document with IEPS apart states 3.60. It is the
        // difference of two amounts already at cents, 35.92 - 32.32, and that keeps SubTotal less
        // Descuento equal to the tax base.
        const QByteArray xml = build(s);
        for (const QByteArray& expected : {c.concepto, c.ivaBase, c.amounts})
            EXPECT_TRUE(xml.contains(expected)) << c.desglosar << "\n"
                                                << expected.toStdString() << "\n"
                                                << xml.toStdString();
    }
}

// A line with its IEPS apart (8 %) whose net amount less its IEPS, each at cents, is a cent above
// its quantity times its price without taxes (9.74 less 0.72 against 9.01393), discounted by less
// than a cent with discounts shown: its amount is never below its net amount, so its Descuento is
// never negative. A discount worth 0.00 at cents is none: the concept goes without Descuento, at
// its net amount, and so does the document, which the SAT takes.
TEST_F(Cfdi40Assembly, ADiscountBelowACentIsNeverNegative)
{
    // Net amount 9.02, IEPS 0.72 and IVA 1.56 make the total of 11.30. Taking the amount from the
    // price instead would give 9.01, one cent below the net 9.02, and so a discount of -0.01.
    Sale s;
    s.folio = 70;
    s.subtotal = 9.74;
    s.descuento = 0;
    s.iva = 1.56;
    s.ieps = 0.72;
    s.total = 11.30;
    s.tipoFac = 2;
    s.desglosar = 1;
    sale(s);
    Line l;
    l.precio = 9.735044;
    l.iva = 1.557607;
    l.ieps = 0.721114;
    l.porcIeps = 8;
    l.importeDesc = 0.0004;
    l.precioSinDesc = 9.01433;
    line(s, l);

    const QByteArray xml = build(s);
    // The search covers the whole text, so it rules out a Descuento on the concept and on the root
    // alike.
    EXPECT_TRUE(xml.contains(" Importe=\"9.02\"") && !xml.contains(" Descuento=")) << xml.toStdString();
    EXPECT_TRUE(xml.contains(" Total=\"11.30\"")) << xml.toStdString();
}

// (ii) A credit note relating one stamped invoice.
TEST_F(Cfdi40Assembly, CreditNoteRelatesItsUuid)
{
    // The relation type comes from the header and the UUID from a row of its own, matched by kind,
    // series and folio with exit folio 0. Both are needed to write the CfdiRelacionados element,
    // which goes before the issuer.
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
    // Stores and builds one global invoice whose second line has the given name, everything else
    // being equal. extraData has to come after sale(), which writes the row with those columns
    // empty.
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
        // The ticket text becomes the NoIdentificacion of the concept while the lines are named
        // VENTA, taking the place of the product code.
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
    // The two documents differ only in the opening of the second concept, up to its Traslados. The
    // caller passes that part and the rest is shared. The sales' folios 40 and 41 do not show,
    // since both documents carry the folio 2001.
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
    // Both lines are named VENTA, so both concepts are identified by their ticket, and the
    // description stays VENTA.
    EXPECT_EQ(document(40, "VENTA"),
              expected("<Concepto Importe=\"50.00\" ClaveProdServ=\"01010101\" NoIdentificacion=\"TICKET 102\" "
                       "Cantidad=\"1.000000\" ClaveUnidad=\"H87\" Unidad=\"PIEZA\" Descripcion=\"VENTA\" "
                       "ValorUnitario=\"50.000000\" ObjetoImp=\"02\"><Impuestos><Traslados>"));
    // The line named REFRESCO keeps its product code and has its detail appended to the
    // description. The first line, which comes before it, is still identified by its ticket.
    EXPECT_EQ(document(41, "REFRESCO"),
              expected("<Concepto Importe=\"50.00\" ClaveProdServ=\"01010101\" NoIdentificacion=\"PRO002\" "
                       "Cantidad=\"1.000000\" ClaveUnidad=\"H87\" Unidad=\"PIEZA\" "
                       "Descripcion=\"REFRESCO TICKET 102\" ValorUnitario=\"50.000000\" ObjetoImp=\"02\">"
                       "<Impuestos><Traslados>"));
}

// A total a few cents off the concepts follows them, as money text, in the XML and in the sale
// and its receivable on the builder's connection, left uncommitted; ten cents more is left alone.
// Ten cents exactly is within reach whatever the binary noise of the amounts (1000.10 - 1000 is
// a hair above 0.1 as doubles).
TEST_F(Cfdi40Assembly, ATotalAFewCentsOffFollowsTheConcepts)
{
    // Here total is what the sale is stored with, totalText what the XML or the refusal shows, and
    // stored what the database holds after the build. Concepts add up to 1160.00 with IVA or
    // 1000.00 without: 1160.05 and 1160.10 are pulled to 1160.00, while 1160.11 is left and
    // refused.
    const struct {
        int folio;
        double total;
        QByteArray totalText;
        double stored;
        double iva;
    } cases[] = {{21, 1160.05, "1160.00", 1160, 160},  {22, 1160.11, "1160.11", 1160.11, 160},
                 {23, 1160, "1160.00", 1160, 160},     {24, 1000.10, "1000.00", 1000, 0},
                 {25, 1000.11, "1000.11", 1000.11, 0}, {26, 1160.10, "1160.00", 1160, 160}};
    for (const auto& c : cases) {
        Sale s;
        s.folio = c.folio;
        s.total = c.total;
        s.iva = c.iva;
        sale(s);
        Line l;
        l.iva = c.iva;
        // Without IVA the line carries a rate of 0 and its mark at 0, so the concepts add up to
        // exactly 1000.00 and the same limits can be tried around that amount.
        l.porcIva = c.iva > 0 ? 16 : 0;
        l.bIva = c.iva > 0 ? "1" : "0";
        line(s, l);
    }
    // Commits the sales as first stored and keeps the transaction going. Without it the second
    // connection used below would not see the rows at all, and there would be nothing to compare
    // the uncommitted corrections with.
    conn->commitRetaining();
    for (const auto& c : cases) {
        Sale s;
        s.folio = c.folio;
        // A total more than ten cents off is left as the sale holds it, which the SAT refuses: the
        // build refuses it, saying so, before any provider is asked.
        QByteArray xml;
        // The document is assigned inside the lambda because errorOf returns the error text. After
        // a refusal it stays empty, so it is examined only in the branch without error.
        const QString refused = errorOf([&] { xml = buildUnchecked(where(s)); });
        // Tells the totals that end up equal to the concepts, corrected or right from the start,
        // from those left alone. The expected totals of the first group are whole numbers, so
        // comparing them as doubles is exact.
        if (c.stored == 1000 + c.iva) {
            EXPECT_EQ(refused, "(no error)");
            EXPECT_TRUE(passesSatChecks(xml)) << c.folio;
            EXPECT_TRUE(xml.contains(" SubTotal=\"1000.00\" ")) << c.folio;
            EXPECT_TRUE(xml.contains(" Total=\"" + c.totalText + "\" ")) << xml.toStdString();
        } else {
            EXPECT_EQ(refused, QString("Error: EL TOTAL %1 NO ES EL SUBTOTAL 1000.00 MENOS EL DESCUENTO 0.00 MAS LOS "
                                       "IMPUESTOS TRASLADADOS %2 MENOS LOS RETENIDOS 0.00 (%3) Y EL SAT NO LO ACEPTA")
                                   .arg(QString::fromUtf8(c.totalText))
                                   .arg(c.iva, 0, 'f', 2)
                                   .arg(1000 + c.iva, 0, 'f', 2));
        }
        // From here on the checks are for both outcomes: a refused document must leave the sale
        // and its receivable as they were.
        const QVariantMap keys{{"F", c.folio}};
        EXPECT_EQ(value("SELECT TOTAL FROM VENTA WHERE CIA=1 AND TIPO_DOC=1 AND SERIE='F' AND FOLIO=:F", keys),
                  c.stored);
        EXPECT_EQ(value("SELECT IMPORTE FROM CARTERA WHERE CIA=1 AND TIPO_DOC=1 AND SERIE='F' AND FOLIO=:F", keys),
                  c.stored);
        // The correction concerns the total alone. The subtotal of the sale stays at 1000 in each
        // case.
        EXPECT_EQ(value("SELECT SUBTOTAL FROM VENTA WHERE CIA=1 AND TIPO_DOC=1 AND SERIE='F' AND FOLIO=:F", keys),
                  1000);
        // Seen from another connection the sale still has its first total, so the builder has not
        // committed: whoever called it can still roll the correction back.
        EXPECT_EQ(
            readCommitted(path, "SELECT TOTAL FROM VENTA WHERE CIA=1 AND TIPO_DOC=1 AND SERIE='F' AND FOLIO=:F", keys)
                .toDouble(),
            c.total);
    }
}

// The job's company is the one whose sale is read and corrected; its twin in company 1 stays.
TEST_F(Cfdi40Assembly, TheJobsCompanySaleIsReadAndCorrected)
{
    execSql(*conn, "INSERT INTO EMPRESA (CIA, NOMBRE, NOM_SYS, RFC, CALLE, CODPOS, ID_REG_FISCAL_SAT) "
                   "VALUES (2, 'SEGUNDA EMPRESA SA DE CV', 'SEGUNDA', 'SEG010101AB1', 'REFORMA 1', 64100, '601')");
    // The twin has the same kind, series and folio 12 as the second sale, so the company is the
    // one key that tells them apart. A query that leaves the company out would mix the two.
    Sale twin;
    twin.total = 1160.05;
    sale(twin);
    line(twin, Line());
    Sale second = twin;
    second.cia = 2;
    sale(second);
    Line own;
    own.nombre = "TUERCA";
    line(second, own);

    // The issuer's name shows that the company's data followed the job, and TUERCA without
    // TORNILLO shows that the lines did too.
    const QByteArray xml = build(second);
    EXPECT_TRUE(xml.contains("<Emisor Rfc=\"SEG010101AB1\" Nombre=\"SEGUNDA EMPRESA SA DE CV\"")) << xml.toStdString();
    EXPECT_TRUE(xml.contains(" Descripcion=\"TUERCA\" "));
    EXPECT_FALSE(xml.contains("TORNILLO"));
    EXPECT_TRUE(xml.contains(" Total=\"1160.00\" "));
    // Both sales started five cents off. The one built is corrected to 1160.00 in the sale and its
    // receivable, and the twin, though just as correctable, keeps 1160.05.
    for (const auto& [cia, total] : {std::pair{2, 1160.0}, std::pair{1, 1160.05}}) {
        const QVariantMap keys{{"C", cia}};
        EXPECT_EQ(value("SELECT TOTAL FROM VENTA WHERE CIA=:C AND TIPO_DOC=1 AND SERIE='F' AND FOLIO=12", keys), total);
        EXPECT_EQ(value("SELECT IMPORTE FROM CARTERA WHERE CIA=:C AND TIPO_DOC=1 AND SERIE='F' AND FOLIO=12", keys),
                  total);
    }
}

namespace {

// The fields of a concept node with one line, as the layout engine leaves them.
TLIST_DATOS conceptFields(const TMapString& changed)
{
    // A plain concept of 1 x 100.00 with IVA at 16 %. The cases below name just the values in
    // which they differ.
    TMapString values{{"NOMBRE_PROD", "TORNILLO"},
                      {"NOMBRE_PROD_DET", ""},
                      {"CANTIDAD", "1.000000"},
                      {"UNIDAD", "PIEZA"},
                      {"NOIDENTIFICACION", "PRO001"},
                      {"VALOR_UNI", "100.000000"},
                      {"PORC_IEPS", "0"},
                      {"PORC_IVA", "16"},
                      {"TOT_IEPS", "0.000000"},
                      {"TOT_IVA", "16.000000"},
                      {"ID_PRODSERV_SAT", "01010101"},
                      {"ID_UNIDAD_SAT", "H87"},
                      {"IMPORTE_DESC_UNI", "0.000000"},
                      {"PU_SIN_DESC", "100.000000"},
                      {"B_IVA", "1"},
                      {"CTRL", "1"}};
    // Must come after the defaults are in place: a key given by the case replaces the value
    // already there.
    values.insert(changed);
    TLIST_DATOS fields;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        TDATOS d;
        d.ALIAS_CAMPO = it.key();
        // VALOR_FINAL is a list with one value per line of the document. One value in each field
        // therefore describes a single line.
        d.VALOR_FINAL << it.value();
        fields << d;
    }
    return fields;
}

}  // namespace

// Calls the step that turns layout values into concepts by itself, without a stored sale, so that
// quantities, prices and ObjetoImp can be read from the objects instead of from the XML.
TEST_F(Cfdi40Assembly, ConceptLinesFromTheLayoutValues)
{
    // In the payment case the quantity 1.6 goes as 2 and the price 99.5 as 100, but the amount is
    // 199.00, that is 2 x 99.5, from the price before it is rounded. A rate of 0 and a missing
    // rate differ as well: the first gives a Traslado at 0.000000, the second one with an empty
    // rate. A quantity of 0 or no name gives no concept.
    const struct {
        const char* name;
        int tipoDoc;
        bool mostrarDescuentos;
        TMapString changed;
        int conceptos;
        QString cantidad, valorUnitario, importe, descuento, porcIva, objetoImp;
        double descuentos;
    } cases[] = {
        {"pago",
         10,
         false,
         {{"CANTIDAD", "1.600000"}, {"VALOR_UNI", "99.500000"}, {"B_IVA", "0"}, {"PORC_IVA", ""}},
         1,
         "2",
         "100",
         "199.00",
         "",
         "",
         "01",
         0},
        {"iva 16", 1, false, {}, 1, "1.000000", "100.000000", "100.00", "", "0.160000", "02", 0},
        {"iva 0", 1, false, {{"PORC_IVA", "0"}}, 1, "1.000000", "100.000000", "100.00", "", "0.000000", "02", 0},
        {"sin tasa", 1, false, {{"PORC_IVA", ""}}, 1, "1.000000", "100.000000", "100.00", "", "", "02", 0},
        {"cantidad 0", 1, false, {{"CANTIDAD", "0"}}, 0, {}, {}, {}, {}, {}, {}, 0},
        {"sin nombres", 1, false, {{"NOMBRE_PROD", ""}}, 0, {}, {}, {}, {}, {}, {}, 0},
        {"descuento oculto",
         1,
         false,
         {{"VALOR_UNI", "90.000000"}, {"IMPORTE_DESC_UNI", "10.000000"}},
         1,
         "1.000000",
         "90.000000",
         "90.00",
         "",
         "0.160000",
         "02",
         0},
        {"descuento visible",
         1,
         true,
         {{"VALOR_UNI", "90.000000"}, {"IMPORTE_DESC_UNI", "10.000000"}, {"CANTIDAD", "3.000000"}},
         1,
         "3.000000",
         "100.000000",
         "300.00",
         "30",
         "0.160000",
         "02",
         30},
        {"traslado", 6, false, {{"PORC_IEPS", "8"}}, 1, "1.000000", "100.000000", "100.00", "", "0.160000", "01", 0},
    };
    for (const auto& c : cases) {
        // The builder keeps this setting between calls, so each case sets it. With discounts
        // shown, 90 + 10 becomes a price of 100.00, an amount of 300.00 for 3 units and a discount
        // of 30; hidden, the price stays 90.00.
        builder->MOSTRAR_DESCUENTOS = c.mostrarDescuentos;
        TConceptos partes = builder->LOAD_PARTES_FROM_TDATOS(conceptFields(c.changed), "F", 12, c.tipoDoc);
        // Stops the test on a wrong count, because reading concept 0 below needs one to be there.
        ASSERT_EQ(partes.Conceptos.size(), c.conceptos) << c.name;
        EXPECT_DOUBLE_EQ(partes.TOTDESCUENTO, c.descuentos) << c.name;
        if (c.conceptos == 0) {
            EXPECT_EQ(partes.TOTALSUBTOTAL, 0) << c.name;
            continue;
        }
        TConceptos_Concepto& parte = partes.Get_Concepto(0);
        EXPECT_EQ(parte.Get_Cantidad(), c.cantidad) << c.name;
        EXPECT_EQ(parte.Get_ValorUnitario(), c.valorUnitario) << c.name;
        EXPECT_EQ(parte.Get_Importe(), c.importe) << c.name;
        EXPECT_EQ(parte.Get_Descuento(), c.descuento) << c.name;
        EXPECT_EQ(parte.PORC_IVA, c.porcIva) << c.name;
        EXPECT_EQ(parte.OBJETOIMPUESTO, c.objetoImp) << c.name;
        EXPECT_DOUBLE_EQ(partes.TOTALSUBTOTAL, c.importe.toDouble()) << c.name;
        const auto& traslados = parte.Get_Impuestos().Get_Traslados().Traslados;
        // The transfer case is left out by its ObjetoImp of 01, although it keeps the rate of
        // 0.160000 in PORC_IVA. Having a rate does not by itself mean that a concept is taxed.
        if (QString(c.objetoImp) == "02" && c.tipoDoc != 6) {
            ASSERT_EQ(traslados.size(), 1) << c.name;
            EXPECT_EQ(traslados[0].Get_TasaOCuota(), c.porcIva) << c.name;
        }
    }
}

// Calls the header step directly for each kind, with an empty sale and no complements handed in,
// so the schema pairs come from the kind alone.
TEST_F(Cfdi40Assembly, SchemaLocationsByKind)
{
    const QString cfdi = "http://www.sat.gob.mx/cfd/4 http://www.sat.gob.mx/sitio_internet/cfd/4/cfdv40.xsd";
    const struct {
        int tipoDoc;
        QString location;
        const char* declared;
    } cases[] = {
        {1, cfdi, nullptr},
        {3, cfdi, nullptr},
        {4, "", nullptr},
        {6,
         cfdi
             + " http://www.sat.gob.mx/CartaPorte30 "
               "http://www.sat.gob.mx/sitio_internet/cfd/CartaPorte/CartaPorte30.xsd",
         "xmlns:cartaporte30"},
        {7, "", nullptr},
        {10, cfdi + " http://www.sat.gob.mx/Pagos20 http://www.sat.gob.mx/sitio_internet/cfd/Pagos/Pagos20.xsd",
         "xmlns:pago20"},
    };
    for (const auto& c : cases) {
        builder->SET_ENCABEZADO(TVENTAGRAL(), c.tipoDoc, nullptr, *conn);
        // Kinds 4 and 7 are expected to have the attribute with an empty value. Reading the value
        // alone could not tell that from a missing attribute, so the two are checked apart.
        EXPECT_TRUE(builder->fXmlComprobante.HasAttribute("xsi:schemaLocation")) << c.tipoDoc;
        EXPECT_EQ(builder->fXmlComprobante.Attribute("xsi:schemaLocation"), c.location) << c.tipoDoc;
        EXPECT_EQ(builder->fXmlComprobante.Get_Version(), "4.0");
        if (c.declared) {
            EXPECT_TRUE(builder->fXmlComprobante.HasAttribute(c.declared)) << c.tipoDoc;
        }
    }
}

// The refusals that stop a build, one after another on the same database. The order matters: the
// steps at the end delete parts of the layout, and no document can be built after them.
TEST_F(Cfdi40Assembly, BuildErrors)
{
    // An earlier note of the same series that was not stamped. It matters when the job asks for
    // that check, and it has no lines because it is never built itself.
    Sale earlier;
    earlier.folio = 10;
    sale(earlier);
    Sale current;
    sale(current);
    line(current, Line());
    // Copies of the good sale with one fault each: currency 3 has no usable number of decimals,
    // and status 5 means cancelled. They have no lines, and the refusals expected for them concern
    // the header.
    Sale moneda = current;
    moneda.folio = 13;
    moneda.moneda = 3;
    sale(moneda);
    Sale cancelada = current;
    cancelada.folio = 14;
    cancelada.status = 5;
    sale(cancelada);

    // With this key at 1 the builder asks whether an earlier note is pending, and the refusal
    // names its folio, 10. A row for that note in the stamping log is enough to let the same job
    // through.
    TWHERE lastNote = where(current);
    lastNote["VAL_LAST_NOT"] = "1";
    EXPECT_EQ(buildError(lastNote), "ERROR PRIMERO DEBES DE TIMBRAR ESTA NOTA DE REMISION:10");
    execSql(*conn, "INSERT INTO FAC_ELEC_LOGS_TIMB (ID_TRAN, TIPO_CFDI, FOLIO_REMISION, SERIE_FOLIO_REMISION) "
                   "VALUES (1, 1, 10, 'F')");
    EXPECT_EQ(buildError(lastNote), "(no error)");

    EXPECT_EQ(buildError(where(moneda)), "Error al obetenr num. decimales de la moneda");
    EXPECT_EQ(buildError(where(cancelada)), "Error: La nota de remision ya fue cancelada");

    // The seal is the provider's: left out, or empty when the job asks so.
    EXPECT_FALSE(build(current).contains("Sello="));
    // Two different outputs: normally the Sello attribute is not written at all, and with
    // OMITIR_SELLOCFDI at S it is written with an empty value.
    TWHERE sinSello = where(current);
    sinSello["OMITIR_SELLOCFDI"] = "S";
    EXPECT_TRUE(build(sinSello).contains(" Sello=\"\""));

    // A related UUID with no relation type to hold it.
    Sale sinTipoRelacion = current;
    // The UUID row is there but the sale's TIPO_RELACION is NULL. The message names the layout
    // node and property where the value was to go.
    sinTipoRelacion.folio = 15;
    sale(sinTipoRelacion);
    line(sinTipoRelacion, Line());
    execSql(*conn, "INSERT INTO FAC_ELEC_CFDI_REL (FOL_SAL, CIA, TIPO_DOC, SERIE, FOLIO, UUID_REL) "
                   "VALUES (0, 1, 1, 'F', 15, '6F2E8C1A-3B4D-4E5F-9A0B-1C2D3E4F5A6B')");
    EXPECT_EQ(buildError(where(sinTipoRelacion)),
              "Error: EL DOCUMENTO TIENE CFDI RELACIONADOS Y NO TIENE TIPO DE RELACION:NODO-LISTA_FOL_FIS_REL,"
              "PROPIEDAD:UUID");

    // Takes the receiver's regime out of the layout, so that the missing value is reported with
    // the node and property it belongs to.
    execSql(*conn, "DELETE FROM LAYOUT WHERE ID_CAT_GRAL=4 AND ID_LAYOUT=6 AND NUM_CAMPO=27");
    EXPECT_TRUE(buildError(where(current)).endsWith(":NODO-RECEPTOR,PROPIEDAD:REGFISRECEPTOR"))
        << buildError(where(current)).toStdString();
    // Takes the nodes from 7 on out of the layout. The receiver's field is still missing from the
    // step before, yet the refusal is now about the concept node, so that is found first.
    execSql(*conn, "DELETE FROM CAT_LAYOUT WHERE ID_CAT_GRAL=4 AND ID_LAYOUT>=7");
    EXPECT_EQ(buildError(where(current)), "Error: EL LAYOUT NO TIENE NODO DE CONCEPTOS");
}

// A layout's source table that cannot be read names the statement; the engine's words of the
// failure are kept for the error log.
TEST_F(Cfdi40Assembly, AFailedLayoutReadKeepsTheEngineWordsForTheLog)
{
    // Checks that an engine failure is split in two: a message with the statement for the user,
    // and the engine's own words for the log.
    Sale current;
    sale(current);
    const TMapString keys{{"FOLIO", "12"}, {"TIPO_DOC", "1"}, {"SERIE", "F"}, {"CIA", "1"}};
    TQUERY query(conn->DB_.get(), conn->DBT_.get());
    // Runs while the connection is still good, so that the failure below comes from reading and
    // not from this check.
    query.CHECK({"TOTAL"}, keys, "VENTA");
    // In Firebird, deleting a row of MON$ATTACHMENTS closes that connection. The statement runs on
    // a connection of its own and spares itself through CURRENT_CONNECTION, so it is the fixture's
    // connection that is cut. Nothing in the test may use conn after this.
    execCommitted(path, "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
    try {
        query.EXEC_QRY({"TOTAL"}, keys, "VENTA");
        // Reached when the read did not fail, which would leave the two checks in the handler
        // without being run.
        ADD_FAILURE() << "sin falla";
    } catch (const std::exception& e) {
        EXPECT_TRUE(db::describeError(e).startsWith("SQL:SELECT TOTAL FROM VENTA WHERE"))
            << db::describeError(e).toStdString();
        EXPECT_TRUE(db::wordsLeftOut(e).contains("connection shutdown")) << db::wordsLeftOut(e).toStdString();
    }
}

// The INE complement handed in belongs to the document of its exit folio only.
TEST_F(Cfdi40Assembly, IneComplementOfTheSameExitFolio)
{
    // The builder writes COMP_INE2.XML to the current directory, so the test moves to a folder of
    // its own and goes back at the end. Later tests in the same process would otherwise run from
    // that folder.
    const QString previous = QDir::currentPath();
    QDir().mkpath(TestDb::runDir() + "/ine");
    QDir::setCurrent(TestDb::runDir() + "/ine");
    Sale s;
    s.folioSalida = 55;
    sale(s);
    line(s, Line());
    auto ine = std::make_shared<TCOMP_INE>();
    // The complement is started for exit folio 55, the one of the sale. The two numbers have to be
    // equal for the document to carry it.
    ine->INI_XML_INE(55);
    ine->SET_VALUES({{"TipoProceso", "Ordinario"}, {"Version", "1.1"}, {"TipoComite", "Ejecutivo Nacional"}});
    const TCOMPLEMENTOS complementos{{kCOMP_INE, ine}};

    const QByteArray xml = build(where(s), &complementos);
    EXPECT_TRUE(xml.contains(" xmlns:ine=\"http://www.sat.gob.mx/ine\" ")) << xml.toStdString();
    // The INE schema pair is added to the same attribute after the CFDI's own, so the closing
    // quote is taken off before the texts are joined.
    EXPECT_TRUE(xml.contains(kCfdiLocation.chopped(1)
                             + " http://www.sat.gob.mx/ine http://www.sat.gob.mx/sitio_internet/cfd/ine/INE11.xsd\""));
    EXPECT_TRUE(xml.endsWith(
        "<Complemento><ine:INE xmlns:ine=\"http://www.sat.gob.mx/ine\" TipoProceso=\"Ordinario\" Version=\"1.1\" "
        "TipoComite=\"Ejecutivo Nacional\"/></Complemento></Comprobante>"))
        << xml.toStdString();
    EXPECT_EQ(readAll("COMP_INE2.XML"), ine->XML_INE_DOC->XML());

    // The same complement is handed in again for the same sale, but now it belongs to folio 56.
    // The document must then have no trace of it: no namespace, no schema pair and no Complemento
    // element.
    ine->FOLIO_SAL = 56;
    const QByteArray other = build(where(s), &complementos);
    EXPECT_FALSE(other.contains("ine"));
    EXPECT_FALSE(other.contains("Complemento"));
    QDir::setCurrent(previous);
}

// (v) A payment document paying 580.00 of a stamped invoice of 1160.00 (IVA 0.160000 on 1000.00).
// Whatever the layout and the sale's lines hold, the root carries no payment terms and the one
// concept is the SAT's fixed one.
TEST_F(Cfdi40Assembly, PaymentDocumentWithProportionalTaxes)
{
    // The paid part is 580 / 1160, one half, so half of the invoice's base and tax goes to the
    // payment: 500.00 and 80.00. The invoice's taxes are read from the stored stamped XML, not
    // from its sale, which has no lines here.
    Sale factura;
    factura.folio = 30;
    sale(factura);
    execSql(*conn,
            "INSERT INTO FAC_ELEC_DATOS (ID_TRAN, TIPO_CFDI, SERIE_CFDI, FOLIO_CFDI, SERIE_FOLIO_REMISION, "
            "FOLIO_REMISION, UUID, XML, TOTAL) VALUES (1, 1, 'F', 2001, 'F', 30, "
            "'6F2E8C1A-3B4D-4E5F-9A0B-1C2D3E4F5A6B', :X, 1160)",
            {{"X", QString::fromUtf8(kStamped40)}});

    const Sale pago = paymentDocument(7, 900);
    // Gives the product of the payment line the key 01010101 on purpose: the expected concept has
    // 84111506 all the same.
    execSql(*conn, "INSERT INTO PRODUCTO_GRAL (CIA, MATERIAL, NOMBRE, ID_PRODSERV_SAT) VALUES (1, 'PAGO', 'PAGO', "
                   "'01010101')");
    payment(900, "MXN", QVariant(), 580);
    paid(900, "6F2E8C1A-3B4D-4E5F-9A0B-1C2D3E4F5A6B", factura, "MXN", QVariant(), 580);

    // The default sale has a payment form, method and terms stored, and none of them appears on
    // this root. In Totales the amounts are in pesos, and as the payment is in pesos too they
    // equal those of the payment.
    EXPECT_EQ(build(pago),
              kDeclaration + kRoot + " xmlns:pago20=\"http://www.sat.gob.mx/Pagos20\"" + kCfdiLocation.chopped(1)
                  + " http://www.sat.gob.mx/Pagos20 http://www.sat.gob.mx/sitio_internet/cfd/Pagos/Pagos20.xsd\""
                    " Version=\"4.0\" Serie=\"P\" Folio=\"2001\" Fecha=\"2026-05-04T12:30:00\" SubTotal=\"0\" "
                    "Moneda=\"XXX\" Total=\"0\" TipoDeComprobante=\"P\" LugarExpedicion=\"64000\" "
                    "Exportacion=\"01\">"
                  + kEmisor
                  + "<Receptor Rfc=\"FER010101AB1\" Nombre=\"FERRETERIA LA NORA\" UsoCFDI=\"CP01\" "
                    "DomicilioFiscalReceptor=\"64700\" RegimenFiscalReceptor=\"601\"/>"
                    "<Conceptos><Concepto Importe=\"0\" ClaveProdServ=\"84111506\" Cantidad=\"1\" ClaveUnidad=\"ACT\" "
                    "Descripcion=\"Pago\" ValorUnitario=\"0\" ObjetoImp=\"01\"/></Conceptos>"
                    "<Complemento><Pagos xmlns=\"http://www.sat.gob.mx/Pagos20\" Version=\"2.0\">"
                    "<Totales TotalTrasladosBaseIVA16=\"500.00\" TotalTrasladosImpuestoIVA16=\"80.00\" "
                    "MontoTotalPagos=\"580.00\"/>"
                    "<Pago FechaPago=\"2026-05-10T12:00:00\" FormaDePagoP=\"03\" MonedaP=\"MXN\" Monto=\"580.00\">"
                    "<DoctoRelacionado IdDocumento=\"6F2E8C1A-3B4D-4E5F-9A0B-1C2D3E4F5A6B\" Serie=\"F\" Folio=\"30\" "
                    "MonedaDR=\"MXN\" EquivalenciaDR=\"1\" NumParcialidad=\"1\" ImpSaldoAnt=\"1160.00\" "
                    "ImpPagado=\"580.00\" ImpSaldoInsoluto=\"580.00\" ObjetoImpDR=\"02\"><ImpuestosDR><TrasladosDR>"
                    "<TrasladoDR BaseDR=\"500.00\" ImporteDR=\"80.00\" ImpuestoDR=\"002\" TipoFactorDR=\"Tasa\" "
                    "TasaOCuotaDR=\"0.160000\"/></TrasladosDR></ImpuestosDR></DoctoRelacionado>"
                    "<ImpuestosP><TrasladosP><TrasladoP BaseP=\"500.00\" ImpuestoP=\"002\" TipoFactorP=\"Tasa\" "
                    "TasaOCuotaP=\"0.160000\" ImporteP=\"80.00\"/></TrasladosP></ImpuestosP></Pago></Pagos>"
                    "</Complemento></Comprobante>");
}

// A payment document stored without a payment's Monto or a paid document's amount paid is refused
// with what is missing before its taxes are figured from them.
TEST_F(Cfdi40Assembly, APaymentDocumentStoredWithoutItsFiguresIsRefusedByWhatIsMissing)
{
    // The invoice is stored without any stamped XML, so there is nothing to figure taxes from. The
    // refusal expected has to come before the builder looks for it.
    Sale factura;
    factura.folio = 30;
    sale(factura);
    execSql(*conn, "INSERT INTO PRODUCTO_GRAL (CIA, MATERIAL, NOMBRE, ID_PRODSERV_SAT) VALUES (1, 'PAGO', 'PAGO', "
                   "'01010101')");
    // The text is the middle of an UPDATE statement: table, SET and column, to which the loop adds
    // "=NULL". This way a payment is first stored complete and then loses exactly one figure.
    const struct {
        const char* column;
        QString refusal;
    } cases[] = {
        {"FAC_ELEC_PAGO SET MONTO", "Error: FALTA EL MONTO DEL PAGO 1: CAPTURELO EN ADMINISTRAR COMPLEMENTOS PAGOS"},
        {"FAC_ELEC_PAGO_DET SET IMPPAGADO",
         "Error: FALTA EL IMPORTE PAGADO DEL DOCUMENTO F-30 DEL PAGO 1: CAPTURELO EN ADMINISTRAR COMPLEMENTOS PAGOS"},
    };
    int folio = 7;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        // Taken before the folio is advanced, so the documents are P-7 with exit folio 907 and P-8
        // with 908, and the rows of the first case do not mix with the second.
        const int folioSalida = 900 + folio;
        const Sale pago = paymentDocument(folio++, folioSalida);
        payment(folioSalida, "MXN", QVariant(), 580);
        paid(folioSalida, "6F2E8C1A-3B4D-4E5F-9A0B-1C2D3E4F5A6B", factura, "MXN", QVariant(), 580);
        execSql(*conn, QString("UPDATE %1=NULL WHERE FOL_SAL=:FS").arg(c.column), {{"FS", folioSalida}});
        EXPECT_EQ(buildError(where(pago)), c.refusal);
    }
}

// A dollar invoice of 10.00 (8.62 and IVA 1.38), paid in dollars at 17.50 and in pesos at an
// equivalence of 0.057143: the paid document's taxes stay in dollars, the payment's are in its
// own currency and Totales in pesos.
TEST_F(Cfdi40Assembly, PaymentsAcrossCurrencies)
{
    execSql(*conn,
            "INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION, ID_MON_SAT, DATO_SAT) VALUES (2, 'DOLARES', 'USD', '2')");
    Sale factura;
    factura.folio = 31;
    factura.moneda = 2;
    factura.subtotal = 8.62;
    factura.iva = 1.38;
    factura.total = 10;
    sale(factura);
    Line l;
    l.precio = 8.62;
    l.iva = 1.38;
    line(factura, l);
    // The rate of the sale's own date. The invoice cannot be built without it, so it has to be
    // stored first.
    execSql(*conn, "INSERT INTO TIPO_CAMBIO (FECHA, MONEDA, TIPO_CAMBIO) VALUES (:F, 2, 17.5)",
            {{"F", SALE_TIME.date()}});
    const QByteArray invoice = build(factura);
    EXPECT_TRUE(invoice.contains(" Moneda=\"USD\" TipoCambio=\"17.5\" Total=\"10.00\" ")) << invoice.toStdString();
    const QString uuid = "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D";
    // Stores the document just built as the stamped one, so the payments work from the builder's
    // own invoice and not from a fixed sample.
    stamped(factura, invoice, uuid);

    // Dollar payment: 8.62 x 17.5 = 150.85 and 1.38 x 17.5 = 24.15, total 175.00 pesos. Peso
    // payment: 10.00 / 0.057143 = 175.00, and the base and tax divided the same way give 150.85
    // and 24.15 again. The equivalence is in units of the document's currency per unit of the
    // payment's, so it divides.
    const struct {
        const char* name;
        QString monedaP;
        QVariant tipoCambioP;
        double monto;
        QVariant tipoCambioDR;
        QByteArray pago, docto, impuestosP, totales;
    } cases[] = {
        {"en dolares", "USD", "17.50", 10, QVariant(), "MonedaP=\"USD\" TipoCambioP=\"17.50\" Monto=\"10.00\"",
         "MonedaDR=\"USD\" EquivalenciaDR=\"1\" NumParcialidad=\"1\" ImpSaldoAnt=\"10.00\" ImpPagado=\"10.00\" "
         "ImpSaldoInsoluto=\"0.00\"",
         "<TrasladoP BaseP=\"8.62\" ImpuestoP=\"002\" TipoFactorP=\"Tasa\" TasaOCuotaP=\"0.160000\" "
         "ImporteP=\"1.38\"/>",
         "<Totales TotalTrasladosBaseIVA16=\"150.85\" TotalTrasladosImpuestoIVA16=\"24.15\" "
         "MontoTotalPagos=\"175.00\"/>"},
        {"en pesos", "MXN", QVariant(), 175, "0.057143", "MonedaP=\"MXN\" Monto=\"175.00\"",
         "MonedaDR=\"USD\" EquivalenciaDR=\"0.057143\" NumParcialidad=\"1\" ImpSaldoAnt=\"10.00\" "
         "ImpPagado=\"10.00\" ImpSaldoInsoluto=\"0.00\"",
         "<TrasladoP BaseP=\"150.85\" ImpuestoP=\"002\" TipoFactorP=\"Tasa\" TasaOCuotaP=\"0.160000\" "
         "ImporteP=\"24.15\"/>",
         "<Totales TotalTrasladosBaseIVA16=\"150.85\" TotalTrasladosImpuestoIVA16=\"24.15\" "
         "MontoTotalPagos=\"175.00\"/>"},
    };
    int folioSalida = 910;
    for (const auto& c : cases) {
        const Sale pago = paymentDocument(folioSalida, folioSalida);
        payment(folioSalida, c.monedaP, c.tipoCambioP, c.monto);
        paid(folioSalida, uuid, factura, "USD", c.tipoCambioDR, 10);
        ++folioSalida;

        const QByteArray xml = build(pago);
        for (const QByteArray& expected :
             {c.pago, c.docto,
              QByteArray("<TrasladoDR BaseDR=\"8.62\" ImporteDR=\"1.38\" ImpuestoDR=\"002\" TipoFactorDR=\"Tasa\" "
                         "TasaOCuotaDR=\"0.160000\"/>"),
              c.impuestosP, c.totales})
            EXPECT_TRUE(xml.contains(expected)) << c.name << "\n"
                                                << expected.toStdString() << "\n"
                                                << xml.toStdString();
    }

    // A document in another currency without its equivalence, or a payment whose exchange rate
    // is no number, stops the build.
    const Sale sinEquivalencia = paymentDocument(folioSalida, folioSalida);
    // A peso payment of a dollar document needs an equivalence, and this one has none stored. The
    // message ends after the colon because the value it quotes is empty.
    payment(folioSalida, "MXN", QVariant(), 175);
    paid(folioSalida, uuid, factura, "USD", QVariant(), 10);
    EXPECT_EQ(buildError(where(sinEquivalencia)), "Error: EQUIVALENCIA INVALIDA DEL DOCUMENTO F-31: ");
    ++folioSalida;
    const Sale sinTipoCambio = paymentDocument(folioSalida, folioSalida);
    // The column takes text, so a word can be stored as the rate. The refusal quotes it as typed,
    // for the user to find it.
    payment(folioSalida, "USD", "DIECISIETE", 10);
    paid(folioSalida, uuid, factura, "USD", QVariant(), 10);
    EXPECT_EQ(buildError(where(sinTipoCambio)), "Error: TIPO DE CAMBIO INVALIDO DEL PAGO: DIECISIETE");
}

// A payment document the SAT would refuse is not sent: without payments, with a payment without
// documents, with a document paid above its previous balance or left below 0, or with a Monto
// below what its documents were paid: 580.00 pesos at 17.1234567 pesos per dollar are 33.8718
// dollars, which the SAT takes from 33.87 on (the lower limit of the amount and the rate as
// written, cut to cents).
TEST_F(Cfdi40Assembly, APaymentTheSatRefusesIsNotSent)
{
    execSql(*conn,
            "INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION, ID_MON_SAT, DATO_SAT) VALUES (2, 'DOLARES', 'USD', '2')");
    Sale factura;
    factura.folio = 36;
    factura.subtotal = 1000;
    factura.iva = 160;
    factura.total = 1160;
    sale(factura);
    Line l;
    l.precio = 1000;
    l.iva = 160;
    line(factura, l);
    const QString uuid = "1B2C3D4E-5F6A-4B7C-8D9E-0F1A2B3C4D5E";
    // The invoice is built and stored as stamped first, so the last case, which must go through,
    // has taxes to share out.
    stamped(factura, build(factura), uuid);

    // Each case brings a function that adds its rows under the exit folio it is given, because the
    // cases differ in which rows exist and not just in values.
    const struct {
        const char* name;
        std::function<void(int folioSalida)> rows;
        QString refusal;
    } cases[] = {
        {"sin pagos", [](int) {},
         "Error: EL DOCUMENTO DE PAGO NO TIENE PAGOS: CAPTURELOS EN ADMINISTRAR COMPLEMENTOS PAGOS"},
        {"sin documentos", [&](int fs) { payment(fs, "MXN", QVariant(), 580); },
         "Error: EL PAGO 1 NO TIENE DOCUMENTOS RELACIONADOS: ELIJA EN ADMINISTRAR COMPLEMENTOS PAGOS LOS PAGOS QUE "
         "CUBRE"},
        {"pagado de mas",
         [&](int fs) {
             // Paying 1200 of 1160 also leaves a balance of -40. The message is about the amount
             // paid, so that is looked at before the remaining balance.
             payment(fs, "MXN", QVariant(), 1200);
             paid(fs, uuid, factura, "MXN", QVariant(), 1200);
         },
         "Error: EL IMPORTE PAGADO 1200.00 DEL DOCUMENTO F-36 ES MAYOR QUE SU SALDO ANTERIOR 1160.00"},
        {"saldo negativo",
         [&](int fs) {
             payment(fs, "MXN", QVariant(), 580);
             paid(fs, uuid, factura, "MXN", QVariant(), 580);
             // The helper figures the balance itself, so a negative one with a correct amount paid
             // has to be written over it afterwards.
             execSql(*conn, "UPDATE FAC_ELEC_PAGO_DET SET IMPSALDOINS=-100 WHERE FOL_SAL=:FS", {{"FS", fs}});
         },
         "Error: EL SALDO INSOLUTO -100.00 DEL DOCUMENTO F-36 ES MENOR QUE 0"},
        {"monto corto",
         [&](int fs) {
             // One cent decides: at this equivalence a payment of 33.86 dollars is short for
             // 580.00 pesos and the next case, with 33.87, is accepted. The message states the
             // least amount that would do.
             payment(fs, "USD", "17.1234567", 33.86);
             paid(fs, uuid, factura, "MXN", "17.1234567", 580);
         },
         "Error: EL MONTO 33.86 DEL PAGO 1 ES MENOR QUE LO PAGADO DE SUS DOCUMENTOS EN USD: DEBE SER AL MENOS 33.87"},
        {"monto completo",
         [&](int fs) {
             payment(fs, "USD", "17.1234567", 33.87);
             paid(fs, uuid, factura, "MXN", "17.1234567", 580);
         },
         "(no error)"},
    };
    int folioSalida = 940;
    for (const auto& c : cases) {
        const Sale pago = paymentDocument(folioSalida, folioSalida);
        // Runs after the payment document is stored and with the same exit folio, which is what
        // ties the payments to it.
        c.rows(folioSalida);
        ++folioSalida;
        EXPECT_EQ(buildError(where(pago)), c.refusal) << c.name;
    }
}

// Each exchange rate at no more decimals than its schema takes, rounded half away from zero: the
// day's rate of a dollar invoice and the typed rates of a dollar payment of a peso invoice of
// 1,160,000.00. The payment's peso totals are computed with the rates as written.
TEST_F(Cfdi40Assembly, ExchangeRatesGoAtTheSchemasDecimals)
{
    execSql(*conn,
            "INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION, ID_MON_SAT, DATO_SAT) VALUES (2, 'DOLARES', 'USD', '2')");
    Sale dolares;
    dolares.folio = 34;
    dolares.moneda = 2;
    sale(dolares);
    line(dolares, Line{});

    Sale pesos;
    pesos.folio = 35;
    pesos.subtotal = 1000000;
    pesos.iva = 160000;
    pesos.total = 1160000;
    sale(pesos);
    Line l;
    l.precio = 1000000;
    l.iva = 160000;
    line(pesos, l);
    const QString uuid = "7C8D9E0F-1A2B-4C3D-8E4F-5A6B7C8D9E0F";
    stamped(pesos, build(pesos), uuid);

    // The invoice's and the payment's rate take 6 decimals and the equivalence 10: 17.1234567
    // becomes 17.123457 but stays whole as equivalence. Totals use the rounded rate: 22640963.90 x
    // 0.051235 = 1160009.79, although the equivalence makes the payment worth 1,160,000.00.
    const struct {
        const char* typed;
        QByteArray tipoCambio, equivalencia;  // at 6 and at 10 decimals
        double monto;                         // dollars that pay the pesos at the equivalence
        QByteArray montoTotalPagos;           // monto x tipoCambio, at cents
    } cases[] = {
        {"17.1234567", "17.123457", "17.1234567", 67743.33, "1160000.00"},
        {"17.5", "17.5", "17.5", 66285.72, "1160000.10"},
        {"0.0512345678", "0.051235", "0.0512345678", 22640963.90, "1160009.79"},
        {"20", "20", "20", 58000, "1160000.00"},
        {"0.05123456786", "0.051235", "0.0512345679", 22640963.86, "1160009.78"},
    };
    int folioSalida = 930;
    for (const auto& c : cases) {
        // Replaces the one rate of that day, so the same dollar invoice is built again with each
        // rate.
        execSql(*conn, "UPDATE OR INSERT INTO TIPO_CAMBIO (FECHA, MONEDA, TIPO_CAMBIO) VALUES (:F, 2, :TC)",
                {{"F", SALE_TIME.date()}, {"TC", QString(c.typed).toDouble()}});
        const QByteArray invoice = build(dolares);
        EXPECT_TRUE(invoice.contains(" Moneda=\"USD\" TipoCambio=\"" + c.tipoCambio + "\" ")) << c.typed << "\n"
                                                                                              << invoice.toStdString();

        const Sale pago = paymentDocument(folioSalida, folioSalida);
        payment(folioSalida, "USD", c.typed, c.monto);
        // The typed text itself is stored as equivalence, with all its decimals. Cutting it to
        // what the schema takes is left to the builder.
        paid(folioSalida, uuid, pesos, "MXN", c.typed, 1160000);
        ++folioSalida;
        const QByteArray xml = build(pago);
        for (const QByteArray& expected :
             {" TipoCambioP=\"" + c.tipoCambio + "\" ", " EquivalenciaDR=\"" + c.equivalencia + "\" ",
              " MontoTotalPagos=\"" + c.montoTotalPagos + "\""})
            EXPECT_TRUE(xml.contains(expected)) << c.typed << "\n"
                                                << expected.toStdString() << "\n"
                                                << xml.toStdString();
    }
}

// An invoice of two concepts (3,000.00 and 1,000.00) with ISR retained at 10 % and IVA at two
// thirds of its rate, as the sale stores them: the concepts' retentions add up to the document's,
// and the payment of the whole invoice states the document's retained bases and amounts.
TEST_F(Cfdi40Assembly, RetainedIsrAndIvaOfAnInvoiceAndItsPayment)
{
    // 4000.00 plus 640.00 of IVA, less 400.00 of ISR and 426.66 of retained IVA, is 3813.34. The
    // retained IVA is 0.106666 x 4000 = 426.664, at cents 426.66.
    Sale factura;
    factura.folio = 32;
    factura.subtotal = 4000;
    factura.iva = 640;
    factura.total = 3813.34;
    sale(factura);
    Line primera;
    primera.precio = 3000;
    primera.iva = 480;
    line(factura, primera);
    Line segunda;
    segunda.ctrl = 2;
    segunda.producto = "PRO002";
    segunda.nombre = "ASESORIA";
    segunda.precio = 1000;
    segunda.iva = 160;
    line(factura, segunda);
    // The rows the sale's save writes: ISR per line, the retained VAT of 426.66 on 4,000.00
    // spread over the lines at cents.
    taxRow(2, 32, "ISR", "0.100000", 1, 300, 3000);
    taxRow(2, 32, "ISR", "0.100000", 2, 100, 1000);
    taxRow(2, 32, "IVA", "0.106666", 1, 320, 3000);
    // The last line takes what is left, 426.66 - 320.00 = 106.66. Rounding 106.666 by itself would
    // give 106.67, and the concepts would add up to one cent more than the document.
    taxRow(2, 32, "IVA", "0.106666", 2, 106.66, 1000);

    const QByteArray invoice = build(factura);
    EXPECT_TRUE(invoice.contains("<Impuestos TotalImpuestosRetenidos=\"826.66\" TotalImpuestosTrasladados=\"640.00\">"
                                 "<Retenciones><Retencion Impuesto=\"001\" Importe=\"400.00\"/>"
                                 "<Retencion Impuesto=\"002\" Importe=\"426.66\"/></Retenciones>"))
        << invoice.toStdString();
    EXPECT_TRUE(invoice.contains("<Retencion Base=\"1000\" Impuesto=\"002\" TipoFactor=\"Tasa\" "
                                 "TasaOCuota=\"0.106666\" Importe=\"106.66\"/>"));
    EXPECT_TRUE(invoice.contains(" Total=\"3813.34\" "));
    const QString uuid = "5E6F7A8B-9C0D-4E1F-8A2B-3C4D5E6F7A8B";
    stamped(factura, invoice, uuid);

    // Paying the whole 3813.34 makes the share 1, so the payment has to show the invoice's
    // retained bases and amounts unchanged, without rounding differences.
    const Sale pago = paymentDocument(33, 920);
    payment(920, "MXN", QVariant(), 3813.34);
    paid(920, uuid, factura, "MXN", QVariant(), 3813.34);
    const QByteArray xml = build(pago);
    // The same amounts are looked for at three levels: the paid document with base and rate, the
    // payment with the amount per tax, and Totales with one attribute per tax.
    for (const QByteArray& expected :
         {QByteArray("<RetencionesDR><RetencionDR BaseDR=\"4000.00\" ImporteDR=\"400.00\" ImpuestoDR=\"001\" "
                     "TipoFactorDR=\"Tasa\" TasaOCuotaDR=\"0.100000\"/><RetencionDR BaseDR=\"4000.00\" "
                     "ImporteDR=\"426.66\" ImpuestoDR=\"002\" TipoFactorDR=\"Tasa\" TasaOCuotaDR=\"0.106666\"/>"
                     "</RetencionesDR>"),
          QByteArray("<RetencionesP><RetencionP ImpuestoP=\"001\" ImporteP=\"400.00\"/><RetencionP ImpuestoP=\"002\" "
                     "ImporteP=\"426.66\"/></RetencionesP>"),
          QByteArray("TotalRetencionesISR=\"400.00\" TotalRetencionesIVA=\"426.66\" MontoTotalPagos=\"3813.34\"")})
        EXPECT_TRUE(xml.contains(expected)) << expected.toStdString() << "\n" << xml.toStdString();
}

// (iv) A transfer carries its stored Carta Porte, no taxes and a subtotal of zero.
TEST_F(Cfdi40Assembly, TransferWithItsStoredCartaPorte)
{
    Sale s;
    s.tipoDoc = 6;
    s.serie = "T";
    s.folio = 3;
    s.folioSalida = 700;
    s.subtotal = 0;
    s.iva = 0;
    s.total = 0;
    sale(s);
    // The line has IVA and an IEPS rate on purpose. The document must ignore them: the concept
    // goes with ObjetoImp 01 and its amount of 5 x 20 = 100.00, while SubTotal and Total stay at
    // 0.00.
    Line l;
    l.nombre = "TRASPASO DE MERCANCIA";
    l.cantidad = 5;
    l.precio = 20;
    l.iva = 3.2;
    l.porcIeps = 8;
    line(s, l);
    // Written with its own namespace declaration, as stored. The expected document repeats these
    // bytes, so the complement has to be copied in without being changed.
    const QByteArray cartaPorte =
        "<cartaporte30:CartaPorte xmlns:cartaporte30=\"http://www.sat.gob.mx/CartaPorte30\" Version=\"3.0\" "
        "IdCCP=\"CCC1A2B3-4D5E-6F70-8192-A3B4C5D6E7F8\" TranspInternac=\"No\" TotalDistRec=\"12\">"
        "<cartaporte30:Ubicaciones><cartaporte30:Ubicacion TipoUbicacion=\"Origen\" "
        "RFCRemitenteDestinatario=\"EKU9003173C9\" FechaHoraSalidaLlegada=\"2026-05-04T12:30:00\"/>"
        "<cartaporte30:Ubicacion TipoUbicacion=\"Destino\" RFCRemitenteDestinatario=\"FER010101AB1\" "
        "FechaHoraSalidaLlegada=\"2026-05-04T14:00:00\" DistanciaRecorrida=\"12\"/></cartaporte30:Ubicaciones>"
        "<cartaporte30:Mercancias PesoBrutoTotal=\"5\" UnidadPeso=\"KGM\" NumTotalMercancias=\"1\">"
        "<cartaporte30:Mercancia BienesTransp=\"50131700\" Descripcion=\"LECHE\" Cantidad=\"5\" "
        "ClaveUnidad=\"H87\" PesoEnKg=\"5\"/><cartaporte30:Autotransporte PermSCT=\"TPAF01\" "
        "NumPermisoSCT=\"P-1\"><cartaporte30:IdentificacionVehicular ConfigVehicular=\"C2\" "
        "PesoBrutoVehicular=\"8\" PlacaVM=\"ABC123\" AnioModeloVM=\"2020\"/><cartaporte30:Seguros "
        "AseguraRespCivil=\"SEGUROS DEMO\" PolizaRespCivil=\"POL-123\"/></cartaporte30:Autotransporte>"
        "</cartaporte30:Mercancias></cartaporte30:CartaPorte>";
    // The exit folio 700 is the sale's, and type 1 marks the row as Carta Porte; the Comercio
    // Exterior test uses 2 in the same table.
    execSql(*conn,
            "INSERT INTO FAC_ELEC_CARTAPORTE (TRX_CP, FOLIO_SALIDA, XML, TYPE_COMPLEMENTO) VALUES (1, 700, :X, 1)",
            {{"X", QString::fromUtf8(cartaPorte)}});

    EXPECT_EQ(build(s),
              kDeclaration + kRoot + " xmlns:cartaporte30=\"http://www.sat.gob.mx/CartaPorte30\""
                  + kCfdiLocation.chopped(1)
                  + " http://www.sat.gob.mx/CartaPorte30 "
                    "http://www.sat.gob.mx/sitio_internet/cfd/CartaPorte/CartaPorte30.xsd\""
                    " Version=\"4.0\" Serie=\"T\" Folio=\"2001\" Fecha=\"2026-05-04T12:30:00\" "
                    "SubTotal=\"0.00\" Moneda=\"MXN\" Total=\"0.00\" TipoDeComprobante=\"T\" "
                    "LugarExpedicion=\"64000\" Exportacion=\"01\">"
                  + kEmisor + kReceptor
                  + "<Conceptos><Concepto Importe=\"100.00\" ClaveProdServ=\"01010101\" NoIdentificacion=\"PRO001\" "
                    "Cantidad=\"5.000000\" ClaveUnidad=\"H87\" Unidad=\"PIEZA\" Descripcion=\"TRASPASO DE MERCANCIA\" "
                    "ValorUnitario=\"20.000000\" ObjetoImp=\"01\"/></Conceptos>"
                    "<Complemento>"
                  + cartaPorte + "</Complemento></Comprobante>");
}

// An invoice whose exit folio has a stored Comercio Exterior complement declares it and carries it.
TEST_F(Cfdi40Assembly, InvoiceWithItsStoredComercioExterior)
{
    Sale s;
    s.folioSalida = 800;
    sale(s);
    line(s, Line());
    const QByteArray comercio = "<cce11:ComercioExterior xmlns:cce11=\"http://www.sat.gob.mx/ComercioExterior11\" "
                                "Version=\"1.1\" TipoOperacion=\"2\"/>";
    execSql(*conn,
            "INSERT INTO FAC_ELEC_CARTAPORTE (TRX_CP, FOLIO_SALIDA, XML, TYPE_COMPLEMENTO) VALUES (2, 800, :X, 2)",
            {{"X", QString::fromUtf8(comercio)}});
    // An empty set of complements, not a null pointer. The stored complement has to come out in
    // this case too.
    const TCOMPLEMENTOS sinIne;
    const QByteArray xml = build(where(s), &sinIne);
    // The root is checked up to Version: the complement's namespace comes before the schema
    // location, and its schema pair follows the CFDI's inside it.
    EXPECT_TRUE(xml.startsWith(kDeclaration + kRoot + " xmlns:cce11=\"http://www.sat.gob.mx/ComercioExterior11\""
                               + kCfdiLocation.chopped(1)
                               + " http://www.sat.gob.mx/ComercioExterior11 http://www.sat.gob.mx/sitio_internet/cfd/"
                                 "ComercioExterior11/ComercioExterior11.xsd\" Version=\"4.0\" "))
        << xml.toStdString();
    EXPECT_TRUE(xml.endsWith("<Complemento>" + comercio + "</Complemento></Comprobante>"));
}

// A retained income tax row of the line: the concept's Retencion, the document's retained total,
// and a total that counts it off.
TEST_F(Cfdi40Assembly, RetainedTaxOfALine)
{
    // Stored with the retention already counted off: 1000 + 160 - 100 = 1060. The builder has to
    // arrive at the same figure, or it would change the total or refuse the document.
    Sale s;
    s.total = 1060;
    sale(s);
    line(s, Line());
    taxRow(2, 12, "ISR", "0.100000", 1, 100, 1000);

    const QByteArray xml = build(s);
    EXPECT_TRUE(xml.contains("<Retenciones><Retencion Base=\"1000\" Impuesto=\"001\" TipoFactor=\"Tasa\" "
                             "TasaOCuota=\"0.100000\" Importe=\"100\"/></Retenciones></Impuestos></Concepto>"))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains("<Impuestos TotalImpuestosRetenidos=\"100.00\" TotalImpuestosTrasladados=\"160.00\">"
                             "<Retenciones><Retencion Impuesto=\"001\" Importe=\"100.00\"/></Retenciones><Traslados>"));
    EXPECT_TRUE(xml.contains(" Total=\"1060.00\" "));
    // The stored total is unchanged, so the retention was not mistaken for a difference to be
    // corrected.
    EXPECT_EQ(value("SELECT TOTAL FROM VENTA WHERE CIA=1 AND TIPO_DOC=1 AND SERIE='F' AND FOLIO=12"), 1060);
}

// A sale not typed directly takes its transferred taxes from its stored tax rows, per line and
// for the document.
TEST_F(Cfdi40Assembly, TransferredTaxesFromTheStoredRows)
{
    // 1100 plus 176 of IVA plus 8 of IEPS is 1284. The second line has no IEPS rate of its own, so
    // the 8.00 expected in the XML can come from nowhere but the stored row.
    Sale s;
    s.origen = "T";
    s.subtotal = 1100;
    s.iva = 176;
    s.total = 1284;
    sale(s);
    line(s, Line());
    Line second;
    second.ctrl = 2;
    second.producto = "PRO002";
    second.cantidad = 2;
    second.precio = 50;
    second.iva = 8;
    line(s, second);
    // Amounts with a third decimal show that the stored figures are brought to cents: 160.004 and
    // 1000.004 go as 160.00 and 1000.00, and the document's IVA as 176.00.
    taxRow(1, 12, "IVA", "0.160000", 1, 160.004, 1000.004);
    taxRow(1, 12, "IVA", "0.160000", 2, 16, 100);
    taxRow(1, 12, "IEPS", "0.080000", 2, 8, 100);

    const QByteArray xml = build(s);
    EXPECT_TRUE(xml.contains("<Traslados><Traslado Base=\"1000.00\" Impuesto=\"002\" TipoFactor=\"Tasa\" "
                             "TasaOCuota=\"0.160000\" Importe=\"160.00\"/></Traslados>"))
        << xml.toStdString();
    // The IVA base is 100.00 although the line also has IEPS: base and amount are those of the row
    // and are not figured again from the line.
    EXPECT_TRUE(xml.contains("<Traslados><Traslado Base=\"100.00\" Impuesto=\"003\" TipoFactor=\"Tasa\" "
                             "TasaOCuota=\"0.080000\" Importe=\"8.00\"/><Traslado Base=\"100.00\" Impuesto=\"002\" "
                             "TipoFactor=\"Tasa\" TasaOCuota=\"0.160000\" Importe=\"16.00\"/></Traslados>"));
    EXPECT_TRUE(xml.contains("<Impuestos TotalImpuestosTrasladados=\"184.00\"><Traslados>"
                             "<Traslado Impuesto=\"003\" TasaOCuota=\"0.080000\" Importe=\"8.00\" TipoFactor=\"Tasa\" "
                             "Base=\"100.00\"/><Traslado Impuesto=\"002\" TasaOCuota=\"0.160000\" Importe=\"176.00\" "
                             "TipoFactor=\"Tasa\" Base=\"1100.00\"/></Traslados></Impuestos>"));
    EXPECT_TRUE(xml.contains(" Total=\"1284.00\" "));
}

// A document in a foreign currency goes with the day's exchange rate: without one it is refused,
// as it is when the day's row holds its rate empty or as 0, and it is built once the rate is stored.
TEST_F(Cfdi40Assembly, AForeignCurrencyGoesWithItsExchangeRate)
{
    execSql(*conn,
            "INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION, ID_MON_SAT, DATO_SAT) VALUES (2, 'DOLARES', 'USD', '2')");
    Sale factura;
    factura.folio = 32;
    factura.moneda = 2;
    sale(factura);
    line(factura, Line{});
    // No row for that day at all. The message names the currency and the date to be captured.
    EXPECT_EQ(buildError(where(factura)), "Error: NO HAY TIPO DE CAMBIO DE USD PARA EL 04/05/2026");
    // A row that exists with no rate, or with 0, has to count as no rate: otherwise the document
    // would go with a TipoCambio of 0.
    for (const QVariant& rate : {QVariant(), QVariant(0)}) {
        execSql(*conn, "UPDATE OR INSERT INTO TIPO_CAMBIO (FECHA, MONEDA, TIPO_CAMBIO) VALUES (:F, 2, :TC)",
                {{"F", SALE_TIME.date()}, {"TC", rate}});
        EXPECT_EQ(buildError(where(factura)), "Error: NO HAY TIPO DE CAMBIO DE USD PARA EL 04/05/2026")
            << rate.toString().toStdString();
    }

    execSql(*conn, "UPDATE OR INSERT INTO TIPO_CAMBIO (FECHA, MONEDA, TIPO_CAMBIO) VALUES (:F, 2, 17.25)",
            {{"F", SALE_TIME.date()}});
    const QByteArray xml = build(factura);
    EXPECT_TRUE(xml.contains(" Moneda=\"USD\" TipoCambio=\"17.25\" ")) << xml.toStdString();
}

// An invoice to the general public under the counter customer's name carries its global
// information; without it, or with values the SAT refuses, it is not built.
TEST_F(Cfdi40Assembly, AnInvoiceToTheGeneralPublicCarriesItsGlobalInformation)
{
    // The first two rows show what is taken: months 01 to 12 with periodicity 04, months 13 to 18
    // with 05, and the sale's year or the one before. Each of the others breaks one thing, except
    // the empty one, which has no information at all.
    const struct {
        const char* periodicidad;
        const char* meses;
        const char* anio;
        QString refusal;
    } cases[] = {
        {"04", "03", "2026", ""},
        {"05", "14", "2025", ""},
        {"", "", "", "Error: FALTA LA INFORMACION GLOBAL DE LA FACTURA AL PUBLICO EN GENERAL"},
        {"04", "03", "2024", "Error: EL AÑO 2024 DEBE SER 2026 O 2025"},
        {"04", "14", "2026", "Error: LOS MESES 14 NO CORRESPONDEN A LA PERIODICIDAD 04 (01 A 12)"},
        {"05", "03", "2026", "Error: LOS MESES 03 NO CORRESPONDEN A LA PERIODICIDAD 05 (13 A 18)"},
        {"07", "03", "2026", "Error: LA PERIODICIDAD 07 NO ESTA EN EL CATALOGO DEL SAT (01 A 05)"},
    };
    int folio = 40;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusal.toStdString());
        Sale publico;
        publico.folio = folio++;
        publico.cliente = 1;
        publico.usoCfdi = "S01";
        sale(publico);
        line(publico, Line{});
        // Overwrites the empty information that sale() has just stored, and with three empty texts
        // leaves it as it was.
        extraData(publico, c.periodicidad, c.meses, c.anio);
        if (c.refusal.isEmpty()) {
            const QByteArray xml = build(publico);
            EXPECT_TRUE(QString::fromUtf8(xml).contains(
                QString("<InformacionGlobal Periodicidad=\"%1\" Meses=\"%2\" Año=\"%3\"/>")
                    .arg(c.periodicidad, c.meses, c.anio)))
                << xml.toStdString();
        } else {
            EXPECT_EQ(buildError(where(publico)), c.refusal);
        }
    }
}

// The global information stored with a document goes into its CFDI only when the receiver is the
// general public (XAXX010101000 "PUBLICO EN GENERAL"): a customer with its own RFC, or the generic
// RFC under another name, gets none and its CFDI is one the SAT takes.
TEST_F(Cfdi40Assembly, TheGlobalInformationGoesOnlyToTheGeneralPublic)
{
    // Has the generic RFC but not the counter customer's name, the case that tells a rule on the
    // RFC alone from one on RFC and name together.
    execSql(*conn, "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE, RFC, CP, ID_REG_FISCAL) "
                   "VALUES (1, 10, 'MOSTRADOR SUR', 'XAXX010101000', '64000', '616')");
    const struct {
        int cliente;
        const char* uso;
        bool carried;
    } cases[] = {{8, "G03", false}, {10, "S01", false}, {1, "S01", true}};
    int folio = 60;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cliente);
        Sale s;
        s.folio = folio++;
        s.cliente = c.cliente;
        s.usoCfdi = c.uso;
        sale(s);
        line(s, Line{});
        // Stored for the three customers alike, so whether the element appears depends on the
        // receiver and not on the data.
        extraData(s, "01", "12", "2026");
        const QByteArray xml = build(s);
        EXPECT_EQ(xml.contains("<InformacionGlobal Periodicidad=\"01\" Meses=\"12\" Año=\"2026\"/>"), c.carried)
            << xml.toStdString();
        EXPECT_TRUE(cfdichecker::passes(xml));
    }
}

// A document to the generic RFC XAXX010101000 is built only with the use and the tax regime the
// SAT takes for it, S01 and 616, whatever name it goes under; it is refused naming the field.
TEST_F(Cfdi40Assembly, ADocumentToTheGenericRfcGoesWithTheUseAndRegimeTheSatTakes)
{
    execSql(*conn, "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE, RFC, CP, ID_REG_FISCAL) "
                   "VALUES (1, 9, 'MOSTRADOR NORTE', 'XAXX010101000', '64000', '601')");
    execSql(*conn, "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE, RFC, CP, ID_REG_FISCAL) "
                   "VALUES (1, 10, 'MOSTRADOR SUR', 'XAXX010101000', '64000', '616')");
    // Customer 9 has the right use and the wrong regime, customer 10 the opposite in its second
    // row. Customer 1 shows that the counter's name gives no exception.
    const struct {
        int cliente;
        const char* uso;
        QString refusal;
    } cases[] = {
        {10, "S01", ""},
        {10, "G01", "Error: EL UsoCFDI G01 NO LO ACEPTA EL SAT PARA EL RFC XAXX010101000: DEBE SER S01"},
        {1, "G03", "Error: EL UsoCFDI G03 NO LO ACEPTA EL SAT PARA EL RFC XAXX010101000: DEBE SER S01"},
        {9, "S01", "Error: EL RegimenFiscalReceptor 601 NO LO ACEPTA EL SAT PARA EL RFC XAXX010101000: DEBE SER 616"},
    };
    int folio = 50;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusal.toStdString());
        Sale mostrador;
        mostrador.folio = folio++;
        mostrador.cliente = c.cliente;
        mostrador.usoCfdi = c.uso;
        sale(mostrador);
        line(mostrador, Line{});
        // Valid global information is given to each sale, so that for customer 1 the refusal can
        // come from the use and not from its absence.
        extraData(mostrador, "04", "03", "2026");
        if (c.refusal.isEmpty())
            EXPECT_TRUE(build(mostrador).contains(" UsoCFDI=\"S01\" "));
        else
            EXPECT_EQ(buildError(where(mostrador)), c.refusal);
    }
}

// A document to the foreign customer's RFC XEXX010101000 goes with regime 616, and a receiver of
// regime 616 (as a customer without a stored regime is written) with a use the SAT's catalog
// c_UsoCFDI gives that regime; otherwise it is refused before it is sent, naming the field.
TEST_F(Cfdi40Assembly, AReceiverOfRegime616GoesWithAUseTheSatGivesIt)
{
    execSql(*conn, "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE, RFC, CP, ID_REG_FISCAL) "
                   "VALUES (1, 20, 'IMPORTADORA DEL NORTE', 'XEXX010101000', '64000', '616')");
    execSql(*conn, "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE, RFC, CP, ID_REG_FISCAL) "
                   "VALUES (1, 21, 'IMPORTADORA DEL SUR', 'XEXX010101000', '64000', '601')");
    // Stored without a regime, so the builder writes 616 for it. The refusals then ask for the
    // regime to be captured, since the use may be right for the customer's real one.
    execSql(*conn, "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE, RFC, CP) "
                   "VALUES (1, 22, 'ABARROTES SIN REGIMEN', 'AASA010101AB1', '64700')");
    execSql(*conn, "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE, RFC, CP, ID_REG_FISCAL) "
                   "VALUES (1, 23, 'COMERCIAL MORAL', 'CMO010101AB1', '64700', '601')");
    const QString use616 = "Error: EL UsoCFDI %1 NO LO ACEPTA EL SAT PARA EL RegimenFiscalReceptor 616 (SIN "
                           "OBLIGACIONES FISCALES): CAPTURE EL REGIMEN FISCAL DEL CLIENTE O USE S01";
    // The same use may depend on the kind of document: customer 22 is refused with G03 on an
    // invoice, yet a credit note with G02 goes through.
    const struct {
        int tipoDoc;
        int cliente;
        const char* uso;
        QString refusal;
    } cases[] = {
        {1, 20, "G03", use616.arg("G03")},
        {1, 20, "S01", ""},
        {1, 21, "S01",
         "Error: EL RegimenFiscalReceptor 601 NO LO ACEPTA EL SAT PARA EL RFC XEXX010101000: DEBE SER 616"},
        {1, 22, "G03", use616.arg("G03")},
        {1, 22, "G01", use616.arg("G01")},
        {1, 22, "I04", use616.arg("I04")},
        {1, 22, "D10", use616.arg("D10")},
        {1, 23, "G03", ""},
        {3, 22, "G02", ""},
    };
    int folio = 60;
    for (const auto& c : cases)
        expectUse(c.tipoDoc, c.cliente, c.uso, folio++, c.refusal);

    // A payment to a receiver of regime 616 goes with CP01.
    Sale factura;
    // Outside the folios 60 to 68 that the loop used, since it goes in the same series F.
    factura.folio = 70;
    factura.cliente = 22;
    sale(factura);
    execSql(*conn,
            "INSERT INTO FAC_ELEC_DATOS (ID_TRAN, TIPO_CFDI, SERIE_CFDI, FOLIO_CFDI, SERIE_FOLIO_REMISION, "
            "FOLIO_REMISION, UUID, XML, TOTAL) VALUES (1, 1, 'F', 2001, 'F', 70, "
            "'6F2E8C1A-3B4D-4E5F-9A0B-1C2D3E4F5A6B', :X, 1160)",
            {{"X", QString::fromUtf8(kStamped40)}});
    const Sale pago = paymentDocument(8, 901, 22);
    execSql(*conn, "INSERT INTO PRODUCTO_GRAL (CIA, MATERIAL, NOMBRE, ID_PRODSERV_SAT) VALUES (1, 'PAGO', 'PAGO', "
                   "'01010101')");
    payment(901, "MXN", QVariant(), 580);
    paid(901, "6F2E8C1A-3B4D-4E5F-9A0B-1C2D3E4F5A6B", factura, "MXN", QVariant(), 580);
    // The regime 616 in the text is the one written for lack of a stored one, and it is accepted
    // here with CP01.
    EXPECT_TRUE(build(pago).contains(" UsoCFDI=\"CP01\" DomicilioFiscalReceptor=\"64700\" "
                                     "RegimenFiscalReceptor=\"616\""));
}

// The receiver goes with a use the SAT's catalog c_UsoCFDI gives its regime, under a regime
// c_RegimenFiscal gives the kind of person its RFC is (12 characters a company, 13 a person);
// otherwise the document is refused before it is numbered and sent, naming both. A customer
// without a stored regime goes as 616 and is asked for it. The generic RFCs and the demo's
// customers go as they are.
TEST_F(Cfdi40Assembly, AReceiverGoesWithTheUseAndRegimeTheSatCatalogsGiveIt)
{
    // Customers in pairs of company and person, with fitting and unfitting regimes. EMPS010101AB
    // looks like a person's RFC by its four letters but has 12 characters, so it counts as a
    // company: the length decides.
    const struct {
        int cliente;
        const char *rfc, *regimen;  // no regime: none stored
    } customers[] = {
        {30, "PERA800101AB1", "612"}, {31, "COM010101AB1", "601"},  {32, "SINR800101AB1", nullptr},
        {33, "EMP010101AB1", "612"},  {34, "PERB800101AB1", "601"}, {35, "CNO150101AB3", "601"},
        {36, "PELJ800101AB1", "612"}, {37, "XEXX010101000", "616"}, {38, "EMPS010101AB", nullptr},
    };
    for (const auto& c : customers)
        execSql(*conn,
                "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE, RFC, CP, ID_REG_FISCAL) VALUES (1, :K, 'CLIENTE', "
                ":RFC, '64700', :R)",
                {{"K", c.cliente}, {"RFC", c.rfc}, {"R", c.regimen ? QVariant(c.regimen) : QVariant()}});
    // The refusals are put together from pieces. The ending depends on the cause: with regime 616
    // the customer's regime is asked for, with another one a different use.
    const QString use = "Error: EL UsoCFDI %1 NO LO ACEPTA EL SAT PARA EL RegimenFiscalReceptor %2";
    const QString without = " (SIN OBLIGACIONES FISCALES): CAPTURE EL REGIMEN FISCAL DEL CLIENTE O USE S01";
    const QString other = ": ELIJA UN USO DEL CFDI QUE EL SAT DE A ESE REGIMEN";
    const QString regime = "Error: EL RegimenFiscalReceptor %1 NO LO ACEPTA EL SAT PARA EL RFC %2 DE PERSONA %3";
    // Customer 38 has no stored regime and goes as 616, which a company cannot have, so it is told
    // to capture the regime. Customers 33 and 34 have a wrong one stored and are told to correct
    // it.
    const struct {
        int tipoDoc;
        int cliente;
        const char* uso;
        QString refusal;  // empty: sent
    } cases[] = {
        {1, 32, "CN01", use.arg("CN01", "616") + without},
        {1, 31, "D01", use.arg("D01", "601") + other},
        {1, 32, "G03", use.arg("G03", "616") + without},
        {1, 33, "G03", regime.arg("612", "EMP010101AB1", "MORAL") + ": CORRIJA EL REGIMEN FISCAL DEL CLIENTE"},
        {1, 34, "G03", regime.arg("601", "PERB800101AB1", "FISICA") + ": CORRIJA EL REGIMEN FISCAL DEL CLIENTE"},
        {1, 38, "G03", regime.arg("616", "EMPS010101AB", "MORAL") + ": CAPTURE EL REGIMEN FISCAL DEL CLIENTE"},
        {1, 30, "D01", ""},
        {1, 31, "G03", ""},
        {1, 32, "S01", ""},
        {1, 32, "CP01", ""},
        {3, 32, "G02", ""},
        {1, 35, "G03", ""},
        {1, 36, "G01", ""},
        {1, 37, "S01", ""},
    };
    int folio = 80;
    for (const auto& c : cases)
        expectUse(c.tipoDoc, c.cliente, c.uso, folio++, c.refusal);
}

// Paid in parts or deferred (PPD), a CFDI 4.0 goes with the payment form 99 (to be defined); a
// cash one (PUE) with the form its payment type gives, never 99. Otherwise it is refused before it
// is sent.
TEST_F(Cfdi40Assembly, ADeferredInvoiceGoesWithThePaymentFormToBeDefined)
{
    // The four combinations of method and form. Each method has one accepted and one refused row,
    // so a rule that always refuses 99, or never does, fails here.
    const struct {
        const char *metodo, *forma;
        QString refusal;
    } cases[] = {
        {"PPD", "99", ""},
        {"PUE", "01", ""},
        {"PPD", "01", "Error: LA FormaPago 01 NO LA ACEPTA EL SAT CON MetodoPago PPD: DEBE SER 99 (POR DEFINIR)"},
        {"PUE", "99",
         "Error: LA FormaPago 99 (POR DEFINIR) NO LA ACEPTA EL SAT CON MetodoPago PUE: ELIJA LA FORMA CON QUE SE PAGA, "
         "O HAGALA A CREDITO (PPD)"},
    };
    int folio = 90;
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1 %2").arg(c.metodo, c.forma).toStdString());
        Sale s;
        s.folio = folio++;
        sale(s);
        line(s, Line{});
        // sale() stores PUE with form 03, so the two columns are changed afterwards.
        // FORMA_PAGO_CFDI holds the method and DESC_TIPO_PAGO the form.
        execSql(*conn, "UPDATE VENTA SET FORMA_PAGO_CFDI=:M, DESC_TIPO_PAGO=:F WHERE FOLIO=:FOLIO",
                {{"M", c.metodo}, {"F", c.forma}, {"FOLIO", s.folio}});
        if (c.refusal.isEmpty())
            EXPECT_TRUE(build(s).contains(QString(" FormaPago=\"%1\" ").arg(c.forma).toUtf8()));
        else
            EXPECT_EQ(buildError(where(s)), c.refusal);
    }
}

// A receiver with a generic RFC, a foreigner (XEXX010101000) or the counter (XAXX010101000), goes
// with the place of issue as its postal code, whatever postal code its customer keeps; any other
// receiver with its own.
TEST_F(Cfdi40Assembly, AGenericReceiverGoesWithThePlaceOfIssueAsItsPostalCode)
{
    // The two generic customers keep postal codes other than 64000, the place of issue, so it can
    // be seen which of the two is written.
    execSql(*conn, "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE, RFC, CP, ID_REG_FISCAL) "
                   "VALUES (1, 40, 'IMPORTADORA DEL NORTE', 'XEXX010101000', '64700', '616')");
    execSql(*conn, "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE, RFC, CP, ID_REG_FISCAL) "
                   "VALUES (1, 41, 'MOSTRADOR NORTE', 'XAXX010101000', '64710', '616')");
    const struct {
        int cliente;
        const char *uso, *domicilio;
    } cases[] = {{40, "S01", "64000"}, {41, "S01", "64000"}, {8, "G03", "64700"}};
    // Customer 8 is the counterpart: with an RFC of its own it keeps 64700, different from the
    // place of issue.
    int folio = 120;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cliente);
        Sale s;
        s.folio = folio++;
        s.cliente = c.cliente;
        s.usoCfdi = c.uso;
        sale(s);
        line(s, Line{});
        const QByteArray xml = build(s);
        EXPECT_TRUE(xml.contains(" LugarExpedicion=\"64000\" ")) << xml.toStdString();
        EXPECT_TRUE(xml.contains(QString(" DomicilioFiscalReceptor=\"%1\" ").arg(c.domicilio).toUtf8()))
            << xml.toStdString();
    }
}

// The checker holds a generic RFC's postal code to the place of issue, and no other receiver's.
TEST(SatCatalogChecks, HoldAGenericReceiversPostalCodeToThePlaceOfIssue)
{
    const QString documento = "<Comprobante Version=\"4.0\" SubTotal=\"0\" Total=\"0\" TipoDeComprobante=\"I\" "
                              "LugarExpedicion=\"64000\"><Receptor Rfc=\"%1\" DomicilioFiscalReceptor=\"%2\" "
                              "UsoCFDI=\"S01\" RegimenFiscalReceptor=\"616\"/></Comprobante>";
    // The last row has a postal code other than the place of issue and breaks nothing, because its
    // RFC is a person's own.
    const struct {
        const char *rfc, *domicilio;
        bool broken;
    } cases[] = {
        {"XAXX010101000", "64000", false}, {"XAXX010101000", "64700", true},  {"XEXX010101000", "64000", false},
        {"XEXX010101000", "64700", true},  {"PERA800101AB1", "64700", false},
    };
    for (const auto& c : cases) {
        const QByteArray xml = documento.arg(c.rfc, c.domicilio).toUtf8();
        // The text is just a fragment and may break other rules, so the test asks whether this one
        // rule is among the broken ones instead of asking for none.
        EXPECT_EQ(cfdichecker::brokenRules(xml).contains(cfdichecker::kGenericReceiverAddress), c.broken)
            << xml.toStdString();
    }
}

// Whatever the day's rate row held when it was built, a document whose TipoCambio is not above 0
// (the schemas' minimum is 0.000001) is not sent, in either version.
TEST(CfdiSatRefusals, ARateNotAboveZeroIsRefused)
{
    // The limit is tried from both sides: 0.000000 is refused as well as 0 and a negative rate, so
    // the value counts and not the way it is written, and 0.000001 is accepted.
    const struct {
        const char *version, *tipoCambio;
        bool refused;
    } cases[] = {{"4.0", "17.50", false}, {"4.0", "0", true},     {"4.0", "0.000000", true}, {"4.0", "-17.5", true},
                 {"3.3", "0", true},      {"3.3", "18.5", false}, {"4.0", "0.000001", false}};
    for (const auto& c : cases) {
        TXMLDocument doc;
        doc.LoadFromXML(QString("<Comprobante Version=\"%1\" Fecha=\"2026-05-04T10:00:00\" Moneda=\"USD\" "
                                "TipoCambio=\"%2\" Exportacion=\"01\"/>")
                            .arg(c.version, c.tipoCambio)
                            .toUtf8());
        // Calls the refusal directly on a parsed document. No stored sale or rate is involved, so
        // it holds for documents however they were made.
        const QString error = errorOf([&] { cfdirefusal::refuseUnstampable(doc.DocumentElement()); });
        EXPECT_EQ(error, c.refused ? "Error: EL TipoCambio " + QString(c.tipoCambio)
                                         + " NO LO ACEPTA EL SAT: DEBE SER MAYOR QUE 0"
                                   : "(no error)")
            << c.version << " " << c.tipoCambio;
    }
}

// The tests' own reading of the SAT's catalogs, kept apart from the program's: each receiver is
// held to the use its regime may take, to the kind of person of its RFC, and a PPD to form 99.
TEST(SatCatalogChecks, HoldTheReceiverAndTheDeferredPaymentForm)
{
    const QString documento = "<Comprobante Version=\"4.0\" SubTotal=\"0\" Total=\"0\" TipoDeComprobante=\"I\"%1>"
                              "<Receptor Rfc=\"%2\" UsoCFDI=\"%3\" RegimenFiscalReceptor=\"%4\"/></Comprobante>";
    // Each broken row has one fault, so exactly one rule is expected. The person with regime 612
    // and the company with 601 are accepted, 626 goes with both kinds, and the payment form is
    // tried with both methods.
    const struct {
        const char *root, *rfc, *uso, *regimen;
        QStringList broken;  // of the rules below
    } cases[] = {
        {"", "PERA800101AB1", "CN01", "616", {cfdichecker::kUse}},
        {"", "COM010101AB1", "D01", "601", {cfdichecker::kUse}},
        {"", "PERA800101AB1", "G03", "616", {cfdichecker::kUse}},
        {"", "EMP010101AB1", "G03", "612", {cfdichecker::kRegime}},
        {"", "PERB800101AB1", "G03", "601", {cfdichecker::kRegime}},
        {"", "PERA800101AB1", "D01", "612", {}},
        {"", "COM010101AB1", "G03", "601", {}},
        {"", "PERA800101AB1", "S01", "616", {}},
        {"", "PERA800101AB1", "CP01", "616", {}},
        {"", "PERA800101AB1", "G02", "616", {}},
        {"", "XAXX010101000", "S01", "616", {}},
        {"", "XEXX010101000", "S01", "616", {}},
        {"", "COM010101AB1", "G03", "626", {}},
        {"", "PERA800101AB1", "G03", "626", {}},
        {" FormaPago=\"01\" MetodoPago=\"PPD\"", "COM010101AB1", "G03", "601", {cfdichecker::kPaymentForm}},
        {" FormaPago=\"99\" MetodoPago=\"PPD\"", "COM010101AB1", "G03", "601", {}},
        {" FormaPago=\"01\" MetodoPago=\"PUE\"", "COM010101AB1", "G03", "601", {}},
        {" FormaPago=\"99\" MetodoPago=\"PUE\"", "COM010101AB1", "G03", "601", {cfdichecker::kPaymentForm}},
    };
    const QStringList held = {cfdichecker::kUse, cfdichecker::kRegime, cfdichecker::kPaymentForm};
    for (const auto& c : cases) {
        const QByteArray xml = documento.arg(c.root, c.rfc, c.uso, c.regimen).toUtf8();
        QStringList broken = cfdichecker::brokenRules(xml);
        // The fragments lack much of a real document and break rules that are not the subject
        // here. Those are taken out, and what is left has to be exactly the expected list.
        broken.removeIf([&](const QString& rule) { return !held.contains(rule); });
        EXPECT_EQ(broken, c.broken) << xml.toStdString();
    }
}

// The check the built documents pass refuses each fault it stands for; each document here is a
// part of one, built for the rule, so the SAT's schemas are not asked.
TEST(SatChecks, RefuseTheFaultsTheyStandFor)
{
    // A dollar payment in which the places %1 and %2 take extra attributes for the root and the
    // concept and %3 the IVA base in Totales. The right base is 8.62 x 17.50 = 150.85, which goes
    // with the tax of 24.15 and the 175.00 in pesos.
    const QByteArray pago =
        "<Comprobante Version=\"4.0\" SubTotal=\"0\" Moneda=\"XXX\" Total=\"0\" TipoDeComprobante=\"P\"%1>"
        "<Receptor UsoCFDI=\"CP01\"/><Conceptos><Concepto Importe=\"0\" ClaveProdServ=\"84111506\" Cantidad=\"1\" "
        "ClaveUnidad=\"ACT\" Descripcion=\"Pago\" ValorUnitario=\"0\" ObjetoImp=\"01\"%2/></Conceptos>"
        "<Complemento><Pagos Version=\"2.0\"><Totales TotalTrasladosBaseIVA16=\"%3\" "
        "TotalTrasladosImpuestoIVA16=\"24.15\" MontoTotalPagos=\"175.00\"/>"
        "<Pago MonedaP=\"USD\" TipoCambioP=\"17.50\" Monto=\"10.00\"><DoctoRelacionado MonedaDR=\"USD\" "
        "EquivalenciaDR=\"1\" ImpPagado=\"10.00\"><ImpuestosDR><TrasladosDR><TrasladoDR BaseDR=\"8.62\" "
        "ImporteDR=\"1.38\" ImpuestoDR=\"002\" TasaOCuotaDR=\"0.160000\"/></TrasladosDR></ImpuestosDR>"
        "</DoctoRelacionado><ImpuestosP><TrasladosP><TrasladoP BaseP=\"8.62\" ImpuestoP=\"002\" "
        "TasaOCuotaP=\"0.160000\" ImporteP=\"1.38\"/></TrasladosP></ImpuestosP></Pago></Pagos></Complemento>"
        "</Comprobante>";
    const auto payment = [&](const char* root, const char* concepto, const char* base) {
        return QString::fromUtf8(pago).arg(root, concepto, base).toUtf8();
    };
    // The fragment without faults has to pass first. Otherwise the refusals below would prove
    // nothing, as they could come from something else in the text.
    EXPECT_TRUE(passesSatRulesOfAPart(payment("", "", "150.85")));
    EXPECT_FALSE(passesSatRulesOfAPart(payment(" FormaPago=\"03\"", "", "150.85")));
    EXPECT_FALSE(passesSatRulesOfAPart(payment("", " Unidad=\"PIEZA\"", "150.85")));
    EXPECT_FALSE(passesSatRulesOfAPart(payment("", "", "8.62")));  // Totales in dollars
    // Puts the generic RFC in the place of the plain receiver. On a payment the use must still be
    // CP01, although S01 is the right one for that RFC on an invoice.
    const auto toGenericRfc = [&](const char* uso) {
        return QString::fromUtf8(payment("", "", "150.85"))
            .replace("<Receptor UsoCFDI=\"CP01\"/>",
                     QString("<Receptor Rfc=\"XAXX010101000\" UsoCFDI=\"%1\" RegimenFiscalReceptor=\"616\"/>").arg(uso))
            .toUtf8();
    };
    EXPECT_TRUE(passesSatRulesOfAPart(toGenericRfc("CP01")));
    EXPECT_FALSE(passesSatRulesOfAPart(toGenericRfc("S01")));

    // Two concepts with retained IVA. The total is 4000.00 + 640.00 - 426.66 = 4213.34, and the
    // retentions of the concepts, 320.00 + 106.66, have to add up to the document's 426.66.
    const QByteArray factura =
        "<Comprobante SubTotal=\"4000.00\" Total=\"%1\" TipoDeComprobante=\"I\"><Receptor UsoCFDI=\"%2\"/>"
        "<Conceptos><Concepto><Impuestos><Retenciones><Retencion Impuesto=\"002\" Importe=\"%3\"/></Retenciones>"
        "</Impuestos></Concepto><Concepto><Impuestos><Retenciones><Retencion Impuesto=\"002\" Importe=\"106.66\"/>"
        "</Retenciones></Impuestos></Concepto></Conceptos><Impuestos TotalImpuestosRetenidos=\"426.66\" "
        "TotalImpuestosTrasladados=\"640.00\"><Retenciones><Retencion Impuesto=\"002\" Importe=\"426.66\"/>"
        "</Retenciones></Impuestos></Comprobante>";
    const auto invoice = [&](const char* total, const char* uso, const char* retencion) {
        return QString::fromUtf8(factura).arg(total, uso, retencion).toUtf8();
    };
    EXPECT_TRUE(passesSatRulesOfAPart(invoice("4213.34", "G03", "320.00")));
    // One cent above the right total is already refused, so the checker has no tolerance for this
    // difference.
    EXPECT_FALSE(passesSatRulesOfAPart(invoice("4213.35", "G03", "320.00")));
    EXPECT_FALSE(passesSatRulesOfAPart(invoice("4213.34", "P01", "320.00")));
    // With the document's whole retention on the first line the concepts add up to 533.32 against
    // the 426.66 stated below.
    EXPECT_FALSE(passesSatRulesOfAPart(invoice("4213.34", "G03", "426.66")));  // copied whole onto the line

    // A document of its own per rule: the root's attributes, the part under the root and the
    // provider it was stored from.
    const QString documento =
        "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" Version=\"%1\" Fecha=\"2026-03-10T10:00:00\" "
        "SubTotal=\"100.00\" Total=\"116.00\" TipoDeComprobante=\"%2\"%3>%4<cfdi:Conceptos/>"
        "<cfdi:Impuestos TotalImpuestosTrasladados=\"16.00\"/>%5</cfdi:Comprobante>";
    const QString publico = "<cfdi:Receptor Rfc=\"XAXX010101000\" Nombre=\"PUBLICO EN GENERAL\" UsoCFDI=\"S01\" "
                            "RegimenFiscalReceptor=\"616\"/>";
    // The generic RFC under another name, so that the use and the regime can be tried without
    // global information being asked for.
    const auto mostrador = [](const char* uso, const char* regimen) {
        return QString("<cfdi:Receptor Rfc=\"XAXX010101000\" Nombre=\"MOSTRADOR\" UsoCFDI=\"%1\" "
                       "RegimenFiscalReceptor=\"%2\"/>")
            .arg(uso, regimen);
    };
    const auto receptor = [](const char* rfc, const char* uso, const char* regimen) {
        return QString("<cfdi:Receptor Rfc=\"%1\" Nombre=\"CLIENTE\" UsoCFDI=\"%2\" RegimenFiscalReceptor=\"%3\"/>")
            .arg(rfc, uso, regimen);
    };
    // Includes the receiver, because the rule depends on both. The document is dated 2026, so 2025
    // and 2026 are the years that pass.
    const auto global = [&](const char* periodicidad, const char* meses, const char* anio) {
        return QString("<cfdi:InformacionGlobal Periodicidad=\"%1\" Meses=\"%2\" Año=\"%3\"/>")
                   .arg(periodicidad, meses, anio)
               + publico;
    };
    const QString seal = " Sello=\"U2VsbG8=\" NoCertificado=\"30001000000500003416\" Certificado=\"TUlJ\"";
    // The three places take the id, the locations and the insurance, so each case can leave out or
    // spoil one of them while the rest stays right.
    const QString cartaPorte =
        "<cfdi:Complemento><cartaporte30:CartaPorte xmlns:cartaporte30=\"http://www.sat.gob.mx/CartaPorte30\" "
        "Version=\"3.0\" IdCCP=\"%1\" TranspInternac=\"No\"><cartaporte30:Ubicaciones>%2</cartaporte30:Ubicaciones>"
        "<cartaporte30:Mercancias><cartaporte30:Autotransporte PermSCT=\"TPAF01\">%3</cartaporte30:Autotransporte>"
        "</cartaporte30:Mercancias></cartaporte30:CartaPorte></cfdi:Complemento>";
    const QString origen = "<cartaporte30:Ubicacion TipoUbicacion=\"Origen\"/>";
    const QString destino = "<cartaporte30:Ubicacion TipoUbicacion=\"Destino\"/>";
    const QString seguros = "<cartaporte30:Seguros AseguraRespCivil=\"SEGUROS DEMO\" PolizaRespCivil=\"POL-123\"/>";
    const QString idCcp = "CCC5B1D0-1A2B-4C3D-8E4F-5A6B7C8D9E0F";
    const auto ine = [](const char* ambito) {
        return QString("<cfdi:Complemento><ine:INE xmlns:ine=\"http://www.sat.gob.mx/ine\" Version=\"1.1\" "
                       "TipoProceso=\"Ordinario\"><ine:Entidad ClaveEntidad=\"MEX\" Ambito=\"%1\"/></ine:INE>"
                       "</cfdi:Complemento>")
            .arg(ambito);
    };
    // storedFrom is 0 for a document not sent yet, which needs no seal. Otherwise it is the number
    // of the provider it was stored from: the rows with 5, 97 and 3 require seal and certificate,
    // while the one with 2 passes without them.
    const struct {
        const char* name;
        QString version, tipo, root, receptor, complemento;
        int storedFrom;
        bool passes;
    } rules[] = {
        {"global information as the SAT wants it", "4.0", "I", "", global("04", "03", "2026"), "", 0, true},
        {"global information of the year before", "4.0", "I", "", global("04", "12", "2025"), "", 0, true},
        {"bimonthly global information", "4.0", "I", "", global("05", "14", "2026"), "", 0, true},
        {"the general public without global information", "4.0", "I", "", publico, "", 0, false},
        {"a global year two years back", "4.0", "I", "", global("04", "03", "2024"), "", 0, false},
        {"a global year ahead", "4.0", "I", "", global("04", "03", "2027"), "", 0, false},
        {"bimonthly months with a monthly periodicity", "4.0", "I", "", global("04", "14", "2026"), "", 0, false},
        {"monthly months with a bimonthly periodicity", "4.0", "I", "", global("05", "03", "2026"), "", 0, false},
        {"a periodicity out of the catalog", "4.0", "I", "", global("06", "03", "2026"), "", 0, false},
        {"the generic RFC with use S01 and regime 616", "4.0", "I", "", mostrador("S01", "616"), "", 0, true},
        {"the generic RFC with use G01", "4.0", "I", "", mostrador("G01", "616"), "", 0, false},
        {"the generic RFC with regime 601", "4.0", "I", "", mostrador("S01", "601"), "", 0, false},
        {"a transfer to the generic RFC with use S01", "4.0", "T", "", mostrador("S01", "616"), "", 0, true},
        {"a 3.3 to the generic RFC with use G01", "3.3", "I", "", mostrador("G01", "616"), "", 0, true},
        {"a foreign receiver with S01 and 616", "4.0", "I", "", receptor("XEXX010101000", "S01", "616"), "", 0, true},
        {"a foreign receiver with regime 601", "4.0", "I", "", receptor("XEXX010101000", "S01", "601"), "", 0, false},
        {"a foreign receiver with use G03", "4.0", "I", "", receptor("XEXX010101000", "G03", "616"), "", 0, false},
        {"regime 616 with use G03", "4.0", "I", "", receptor("FER010101AB1", "G03", "616"), "", 0, false},
        {"regime 616 with use D01", "4.0", "I", "", receptor("FER010101AB1", "D01", "616"), "", 0, false},
        {"regime 616 with use I08", "4.0", "I", "", receptor("FER010101AB1", "I08", "616"), "", 0, false},
        {"a credit note to regime 616 with G02", "4.0", "E", "", receptor("FER010101AB1", "G02", "616"), "", 0, true},
        {"regime 601 with use G03", "4.0", "I", "", receptor("FER010101AB1", "G03", "601"), "", 0, true},
        {"dollars with their exchange rate", "4.0", "I", " Moneda=\"USD\" TipoCambio=\"17.50\"", "", "", 0, true},
        {"dollars without exchange rate", "4.0", "I", " Moneda=\"USD\"", "", "", 0, false},
        {"a 3.3 in dollars without exchange rate", "3.3", "I", " Moneda=\"USD\"", "", "", 0, false},
        {"pesos without exchange rate", "4.0", "I", " Moneda=\"MXN\"", "", "", 0, true},
        {"a 3.3 sealed, stored from the REST provider", "3.3", "I", seal, "", "", 5, true},
        {"a 3.3 without seal, stored from the REST provider", "3.3", "I", "", "", "", 5, false},
        {"a 4.0 without seal, stored from ProFact", "4.0", "I", "", "", "", 97, false},
        {"a 4.0 without certificate, stored from ProFact", "4.0", "I",
         QString(seal).remove(QRegularExpression(" Certificado=\"[^\"]*\"")), "", "", 3, false},
        {"a document without seal before it is sent", "4.0", "I", "", "", "", 0, true},
        {"a document without seal from a provider that returns the stamp alone", "3.3", "I", "", "", "", 2, true},
        {"a Carta Porte as the SAT wants it", "4.0", "T", "", "", cartaPorte.arg(idCcp, origen + destino, seguros), 0,
         true},
        {"a Carta Porte id \"0\"", "4.0", "T", "", "", cartaPorte.arg("0", origen + destino, seguros), 0, false},
        {"a Carta Porte id of 37 characters", "4.0", "T", "", "",
         cartaPorte.arg("CCC1A2B3C-4D5E-6F70-8192-A3B4C5D6E7F8", origen + destino, seguros), 0, false},
        {"a Carta Porte without destination", "4.0", "T", "", "", cartaPorte.arg(idCcp, origen, seguros), 0, false},
        {"a Carta Porte without origin", "4.0", "T", "", "", cartaPorte.arg(idCcp, destino, seguros), 0, false},
        {"a Carta Porte without insurance", "4.0", "T", "", "", cartaPorte.arg(idCcp, origen + destino, ""), 0, false},
        {"a Carta Porte without policy", "4.0", "T", "", "",
         cartaPorte.arg(idCcp, origen + destino, QString(seguros).remove(" PolizaRespCivil=\"POL-123\"")), 0, false},
        {"an INE Ambito as its schema spells it", "4.0", "I", "", "", ine("Federal"), 0, true},
        {"an INE Ambito in capitals", "4.0", "I", "", "", ine("FEDERAL"), 0, false},
    };
    for (const auto& r : rules) {
        const QByteArray xml = documento.arg(r.version, r.tipo, r.root, r.receptor, r.complemento).toUtf8();
        // The check returns a gtest result with a message, so it is turned into a bool to be
        // compared with the expected value. A case fails both when a fault is let through and when
        // a good document is refused.
        EXPECT_EQ(bool(passesSatRulesOfAPart(xml, r.storedFrom)), r.passes) << r.name << "\n" << xml.toStdString();
    }
}

// A Carta Porte stored for its document is held to the schema of its version and to the SAT's
// rules: the stored fixture passes, each broken copy fails under the rule it breaks.
TEST(SatChecks, HoldAStoredCartaPorteToItsSchema)
{
    const QString stored = storedCartaPorte();
    EXPECT_TRUE(cfdichecker::passes(stored.toUtf8()));
    const auto replaced = [&](const char* from, const char* to) {
        // If the fixture changed and the text were no longer in it, replace would do nothing and
        // the case would test an unbroken copy. This makes that visible.
        EXPECT_TRUE(stored.contains(from)) << from;
        return QString(stored).replace(from, to).toUtf8();
    };
    const QString version20 = storedCartaPorte20();
    // Two separate answers are expected per case, since the schema and the SAT's rules catch
    // different things. A driver without licence fits the schema and breaks a rule; a licence of 5
    // characters is the opposite. Limits are tried on both sides: distance 0 and 0.01, licences of
    // 16 and 17 characters.
    const struct {
        const char* name;
        QByteArray xml;
        bool schema, rules;  // passes the schema, passes the SAT rules alone
    } cases[] = {
        {"an empty Carta Porte", "<CartaPorte Version=\"3.0\"/>", false, false},
        {"without goods", QString(stored).remove(QRegularExpression("<Mercancias .*</Mercancias>")).toUtf8(), false,
         true},
        {"a good without its weight", replaced(" PesoEnKg=\"5\"", ""), false, true},
        {"a vehicle without its gross weight", replaced(" PesoBrutoVehicular=\"8\"", ""), false, true},
        {"a road transport without insurance",
         replaced("<Seguros AseguraRespCivil=\"SEGUROS DEMO\" PolizaRespCivil=\"POL-123\"/>", ""), false, false},
        {"a driver without name", replaced(" NombreFigura=\"MARIO VAZQUEZ\"", ""), false, true},
        {"a location without its date", replaced(" FechaHoraSalidaLlegada=\"2026-05-04T14:00:00\"", ""), false, true},
        {"an id of 37 characters", replaced("CCC5B1D0", "CCC5B1D0A"), false, false},
        {"a version the system does not write", replaced("Version=\"3.0\"", "Version=\"3.1\""), false, true},
        {"a total distance of 0", replaced("TotalDistRec=\"12\"", "TotalDistRec=\"0\""), false, true},
        {"a total distance of 0.01", replaced("TotalDistRec=\"12\"", "TotalDistRec=\"0.01\""), true, true},
        {"a distance over 99999", replaced("DistanciaRecorrida=\"12\"", "DistanciaRecorrida=\"100000\""), false, true},
        {"a driver's licence of 5 characters", replaced("LIC-0001", "LIC-1"), false, true},
        {"a driver's licence of 16 characters", replaced("LIC-0001", "LIC-000000000001"), true, true},
        {"a driver's licence of 17 characters", replaced("LIC-0001", "LIC-0000000000001"), false, true},
        {"a driver without licence", replaced(" NumLicencia=\"LIC-0001\"", ""), true, false},
        {"a figure of another kind without licence",
         replaced("TipoFigura=\"01\" RFCFigura=\"VAAM130719H60\" NumLicencia=\"LIC-0001\"",
                  "TipoFigura=\"02\" RFCFigura=\"VAAM130719H60\""),
         true, true},
        {"a quantity in exponent form", replaced("Cantidad=\"5\" ClaveUnidad", "Cantidad=\"5e+00\" ClaveUnidad"), false,
         true},
        {"a gross weight in exponent form", replaced("PesoBrutoTotal=\"5\"", "PesoBrutoTotal=\"1e+05\""), false, true},
        {"a carried quantity of 100000",
         replaced("<CantidadTransporta Cantidad=\"5\"", "<CantidadTransporta Cantidad=\"100000\""), true, true},
        {"a policy of 2 characters", replaced("POL-123", "PO"), false, true},
        {"a good weighing nothing", replaced(" PesoEnKg=\"5\"", " PesoEnKg=\"0\""), false, true},
        {"a model year out of its range", replaced("AnioModeloVM=\"2020\"", "AnioModeloVM=\"1899\""), false, true},
        {"a 2.0 under a CFDI 3.3", version20.toUtf8(), true, true},
        {"a 2.0 with the vehicle's gross weight of 3.0",
         QString(version20)
             .replace("ConfigVehicular=\"C2\"", "ConfigVehicular=\"C2\" PesoBrutoVehicular=\"8\"")
             .toUtf8(),
         false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Asks whether the schema is among the broken rules, so the column is negated. The rules
        // alone are asked for in the next check, without the schema.
        EXPECT_EQ(cfdichecker::brokenRules(c.xml).contains(cfdichecker::kSchema), !c.schema)
            << cfdichecker::passes(c.xml).message();
        EXPECT_EQ(bool(passesSatRulesOfAPart(c.xml)), c.rules) << passesSatRulesOfAPart(c.xml).message();
    }
    // Inside a stamped document, as a transfer carries it.
    const auto inDocument = [](const QString& cartaPorte) {
        // Puts the complement first inside the Complemento of the stamped sample, ahead of what
        // that already has, so the checker has to find it within a whole document.
        return QByteArray(kStamped40).replace("<cfdi:Complemento>", "<cfdi:Complemento>" + cartaPorte.toUtf8());
    };
    EXPECT_TRUE(cfdichecker::passes(inDocument(stored)));
    // An exact list and not a search: inside a document the empty Carta Porte is reported under
    // the schema rule and under no other.
    EXPECT_EQ(cfdichecker::brokenRules(inDocument("<CartaPorte Version=\"3.0\"/>")), QStringList{cfdichecker::kSchema});
}

// Every CFDI 4.0 goes with Exportacion: its extra data's, or the layout's default when the
// document has no extra-data row (a charge note or an advance stored so); an advance is an
// income CFDI. A document without Exportacion, or with the use P01 that the 4.0 catalog no longer
// has, is refused before it is sent, naming the attribute.
TEST_F(Cfdi40Assembly, ADocumentGoesWithExportacionAndACfdi40Use)
{
    // The accepted cases are kinds 4 and 7 without their extra data row, which leaves the layout's
    // default as the source of Exportacion. The invoice with P01 keeps its row, so that the use is
    // its only fault.
    const struct {
        const char* name;
        int tipoDoc;
        const char* serie;
        bool extraData;
        const char* uso;
        QString refusal;
    } cases[] = {
        {"a charge note without extra data", 7, "NCA", false, "G03", ""},
        {"an advance without extra data", 4, "AN", false, "G03", ""},
        {"an invoice with P01", 1, "F", true, "P01",
         "Error: EL UsoCFDI P01 NO EXISTE EN CFDI 4.0: ELIJA EL USO DEL CFDI DEL CLIENTE"},
    };
    int folio = 80;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sale s;
        s.tipoDoc = c.tipoDoc;
        s.serie = c.serie;
        s.folio = folio++;
        s.usoCfdi = c.uso;
        sale(s);
        line(s, Line{});
        if (!c.extraData)
            execSql(*conn, "DELETE FROM FAC_ELEC_EXTRADATA WHERE TIPO_DOC=:TD AND FOLIO=:F",
                    {{"TD", s.tipoDoc}, {"F", s.folio}});
        // A refused case has no document to look at, so the loop goes on to the next one.
        if (!c.refusal.isEmpty()) {
            EXPECT_EQ(buildError(where(s)), c.refusal);
            continue;
        }
        const QByteArray xml = build(s);
        EXPECT_TRUE(xml.contains(" TipoDeComprobante=\"I\" ")) << xml.toStdString();
        EXPECT_TRUE(xml.contains(" Exportacion=\"01\"")) << xml.toStdString();
    }

    // A layout without a default leaves a document without extra data with no Exportacion.
    execSql(*conn, "UPDATE DATOS SET VALOR_DEFAULT=NULL WHERE ALIAS='EXPORTACION'");
    // Comes after the loop because the default has just been removed from the layout, and the
    // charge note and the advance above depend on it. With neither default nor row, Exportacion
    // has no source left.
    Sale sinExportacion;
    sinExportacion.folio = folio;
    sale(sinExportacion);
    line(sinExportacion, Line{});
    execSql(*conn, "DELETE FROM FAC_ELEC_EXTRADATA WHERE TIPO_DOC=1 AND FOLIO=:F", {{"F", sinExportacion.folio}});
    EXPECT_EQ(buildError(where(sinExportacion)),
              "Error: FALTA EL ATRIBUTO Exportacion DEL COMPROBANTE, QUE EL SAT EXIGE EN CFDI 4.0");
}
