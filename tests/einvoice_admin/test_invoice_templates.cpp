/*
 * Runs invoice templates against a real database and checks what each run leaves behind.
 * runTemplate reads the template, its line and its period, then makes a pre-sale, a sale with its
 * stock exit, and a history row. The first test follows one sale further, through its CFDI 4.0 XML
 * and its stamping at a local double of the REST provider. The other two check that a failing or
 * refused run changes nothing. Results are mostly read by database path, outside the connection
 * the run uses, so only committed work counts.
 */
#include "RestStampDouble.h"
#include "StockFixture.h"
#include "cfdi/CfdiChecks.h"
#include "cfdi/rules/TCFDI_4_0.h"
#include "core/base/TENCRYP_DECRYPT.h"
#include "core/base/TIBQ_CONV.h"
#include "core/base/TUTILS_DB.h"
#include "einvoice_admin/data/TCOMPROBANTE.h"
#include "einvoice_admin/rules/CfdiStampingAdmin.h"
#include "einvoice_admin/rules/TPROGSERVICES.h"
#include "inventory/records/MovementCodes.h"
#include "support/CfdiChecker.h"
#include "support/QuietProgress.h"
#include "support/TestSql.h"
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Template 1: customer 5 (regime 601), "PPD", use "G03", one line of barcode 750100 (2 × 580.00); its period
// issues invoices of series "B" numbered by the counter of series 2 ("G", at 40). The product
// has 10 in stock in ALM1 in one layer.
class InvoiceTemplates : public ::testing::Test {
public:
    // The rows are committed by path before conn is opened, so the run finds them from its first
    // transaction. The counters are set last because they need conn.
    void SetUp() override
    {
        for (const char* sql :
             {"INSERT INTO UNIDAD (CVE_UNIDAD, DESCRIPCION, ID_UNIDAD_SAT) VALUES (1, 'PIEZA', 'H87')",
              "INSERT INTO CLIENTES (CIA,CLAVE,NOMBRE,RFC,ID_REG_FISCAL) VALUES (1,5,'CLIENTE CINCO','CLI050505AAA',"
              "'601')",
              "INSERT INTO PRODUCTO_GRAL (CIA, MATERIAL, NOMBRE, ID_PRODSERV_SAT) VALUES (1,'ACE001','ACEITE',"
              "'50181900')",
              "INSERT INTO MATERIA (CIA,MATERIAL,CB,NOMBRE,FACTOR_CONV,UNIDAD,P_COMPRA,P_V_MOST,P_V_CRED,P_V_ESP,"
              "IVA,PORC_IVA,IEPS,PORC_IEPS,GRADOS,STATUS,TIPO_CATALOGO) VALUES (1,'ACE001','750100','ACEITE 1L',1,"
              "1,400,600,600,600,'1',16,'0',0,0,1,1)",
              "INSERT INTO PLANTILLA (ID_PLANTILLA,ID_CLIENTE,FORMA_PAGO,USOCFDI,TIPOPAGO) VALUES (1,5,'PPD','G03',"
              "'99')",
              "INSERT INTO PLANTILLA_DET (ID_PLANTILLA,CTRL,CB,CANTIDAD,IMPORTE) VALUES (1,1,'750100',2,580)",
              "INSERT INTO FAC_PERIODO (ID_PLANTILLA,ID_PERIODO,ID_SERIE,SERIE,TD,STATUS) VALUES (1,1,2,'B',1,0)"})
            execCommitted(f.path, sql);
        // The entry of 10 is posted as a movement and, just below, as a cost layer. Both are
        // needed: agreedStock compares them, and a sale takes from both.
        f.postCommitted({.almacen = "ALM1",
                         .material = "ACE001",
                         .status = MovCode::ENTRADA_DIRECTA,
                         .cantidad = 10,
                         .compra = 400});
        EXPECT_EQ(f.postLayers({StockFixture::layerRow("ALM1", "ACE001", MovCode::ENTRADA_DIRECTA, 10, 400)}), "");
        conn = f.connect();
        setCounter("G", 40);
        setCounter("F", 70);
    }
    void setCounter(const QString& letter, int value)
    {
        // GET_FOLIO adds its second argument to the counter and returns the result, so adding 0
        // just reads it. The difference brings the counter to value from wherever it was: from 0
        // to 40 it adds 40, from 45 it adds -5.
        TUTILS_DB::GET_FOLIO(letter, value - TUTILS_DB::GET_FOLIO(letter, 0, *conn), *conn);
        TCON_DB::COMMIT(conn.get(), false);
    }
    // Gives "OK", or a text beginning with "Error:" when the run fails.
    QString run() { return TPROGSERVICES::runTemplate(1, data, *conn); }
    // Sees committed data only; work still open in conn does not show.
    QVariant value(const QString& sql) { return readCommitted(f.path, sql); }
    int count(const QString& table) { return value("SELECT COUNT(*) FROM " + table).toInt(); }
    // The invoices of the sale's day as the stamping administration lists them.
    TListMapString stampingList(int folio, int cliente)
    {
        // cliente is either a customer's key or kSIN_TIMBRAR, which lists the invoices not yet
        // stamped. The day comes from the sale itself and not from the clock, so a test running
        // past midnight still finds it.
        TCOMPROBANTE::Filtro filtro;
        filtro.tipoDoc = 1;
        filtro.cliente = cliente;
        filtro.desde = filtro.hasta =
            readCommitted(f.path, "SELECT CAST(FECHA AS DATE) FROM VENTA WHERE FOLIO=:F", {{"F", folio}}).toDate();
        TCOMPROBANTE list(*conn);
        return TIBQ_CONV::IBQTOLIST(list.CONSULTA_NOTASREMXCLI(filtro));
    }
    double agreedStock()
    {
        // Takes the stock from three places that a sale must move together: the stock record, the
        // sum of the movements (STATUS under 20 adds, the rest subtracts) and what remains in the
        // open layers. With the entry of 10 and one sale of 2, all three must give 8.
        const double stock = f.stock("ALM1", "ACE001").final;
        const double ledger = f.scalar("SELECT COALESCE(SUM(IIF(STATUS<20,CANTIDAD,-CANTIDAD)),0) FROM MOVALM "
                                       "WHERE MATERIAL='ACE001' AND ALMACEN='ALM1'");
        double layers = 0;
        for (const auto& l : f.openLayers("ALM1", "ACE001"))
            layers += l.remaining;
        EXPECT_DOUBLE_EQ(stock, ledger);
        EXPECT_DOUBLE_EQ(stock, layers);
        return stock;
    }

    // Declared before conn so that it is destroyed after it: the connection closes while the
    // database is still there.
    StockFixture f{"invoice_templates"};
    std::unique_ptr<TCON_DB> conn;
    // The parameters each run receives. Tests change them to provoke failures, and each test
    // starts with a fresh map.
    TMapString data{{"IVA", "16"},   {"ID_ALMACEN", "ALM1"}, {"LOGIN", "ADMIN"},
                    {"CN", "CAJA1"}, {"VERSION", "4.0"},     {"EJEC_INV_PEPS_EN_VENTAS", "S"}};
};

}  // namespace

TEST_F(InvoiceTemplates, EachClickIssuesOneSaleFromTheTemplateAndRecordsTheRun)
{
    EXPECT_EQ(run(), "OK");
    // The letter comes from the period and the number from the counter of its series id: "G" stood
    // at 40, so the sale is B-41.
    EXPECT_EQ(value("SELECT TIPO_DOC||','||SERIE||'-'||FOLIO||','||CLIENTE||','||FORMA_PAGO||','||USOCFDI||','||"
                    "TIPO_FAC FROM VENTA")
                  .toString(),
              "1,B-41,5,1,G03,2");
    EXPECT_EQ(
        value("SELECT COUNT(*)||','||CAST(MAX(CANTIDAD) AS NUMERIC(18,3)) FROM FAC_DET WHERE SERIE='B' AND FOLIO=41")
            .toString(),
        "1,2.000");
    // The exit folio ties the run's records together: the history row, the period and the
    // pre-sale's ID_PREVENTA must all carry it.
    const int exitFolio = value("SELECT FOLIO_SAL FROM VENTA WHERE FOLIO=41").toInt();
    EXPECT_EQ(value("SELECT FOL_SAL_ALM||','||TD||','||SERIE||'-'||FOLIO FROM FAC_PERIODO_HIS").toString(),
              QString::number(exitFolio) + ",1,B-41");
    EXPECT_EQ(value("SELECT FOL_SAL_ALM FROM FAC_PERIODO").toInt(), exitFolio);
    EXPECT_EQ(readCommitted(f.path, "SELECT SERIE||'-'||FOLIO FROM PREVENTA WHERE ID_PREVENTA=:P", {{"P", exitFolio}})
                  .toString(),
              "B-41");
    EXPECT_FALSE(value("SELECT FECHA_ULT_FAC FROM FAC_PERIODO").isNull());
    // The template's method is PPD, so the sale leaves one unpaid receivable.
    EXPECT_EQ(value("SELECT COUNT(*) FROM CARTERA WHERE SERIE='B' AND FOLIO=41 AND PAGADO=0").toInt(), 1);
    EXPECT_DOUBLE_EQ(agreedStock(), 8);

    // The sale is the document a CFDI 4.0 is built from, as the SAT wants it.
    execCommitted(f.path, "UPDATE CLIENTES SET CP='64700', ID_REG_FISCAL='601' WHERE CLAVE=5");
    // Sets currency 0 to MXN whether or not the row already exists.
    execCommitted(f.path, "UPDATE OR INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION, ID_MON_SAT, DATO_SAT) VALUES "
                          "(0, 'PESOS', 'MXN', '2') MATCHING (ID_MONEDA)");
    const TMapString job{{"CIA", "1"},          {"TIPO_DOC", "1"}, {"SERIE", "B"},      {"FOLIO", "41"},
                         {"VAL_LAST_NOT", "0"}, {"CLAVE", "5"},    {"ID_CLAVE", "ALM1"}};
    TMapString params{{"PATH_COMPARTIDOS", f.path + "-compartidos/"}};
    QDir().mkpath(params["PATH_COMPARTIDOS"]);
    const QByteArray xml =
        TCFDI_4_0(*conn).GENERAR_CFD(params, TTypeCFDI::m_CFDI_4_0, job, {{"FOL_CFDI_ASSIG", "41"}}, nullptr).XML();
    EXPECT_TRUE(cfdichecker::passes(xml)) << xml.toStdString();
    // Drops whatever building the XML did in conn's transaction, so the stamping below starts from
    // committed data.
    TCON_DB::ROLLBACK(conn.get());

    // Stamped from the stamping administration's list at the REST provider, it is listed as
    // stamped and its stamped document passes the checks too.
    QTemporaryDir work;
    // Comes before rest, which is built on it and so is destroyed first.
    SatLedger ledger;
    RestStampDouble rest{ledger, "tok-PLANTILLA"};
    // The service row leads the stamping to the double: its address is the double's own, and its
    // token must be the one the double was given. Password and token are stored encrypted under
    // CLAVE_CIFRADO.
    execCommitted(f.path,
                  "INSERT INTO FAC_ELEC_WS (ID_WS,DESC_WS,URL,PORT,SERVICE,ACTIVO,USUARIO,PASS,TIMEOUT,TOKEN) "
                  "VALUES (5,'PRUEBA',:URL,'','',1,'usuario1',:PASS,0,:TOKEN)",
                  {{"URL", rest.baseUrl()},
                   {"PASS", TENCRYP_DECRYPT::Cifrar("clave-secreta", CLAVE_CIFRADO)},
                   {"TOKEN", TENCRYP_DECRYPT::Cifrar("tok-PLANTILLA", CLAVE_CIFRADO)}});
    params.insert("PATH_APP", work.path() + "/");
    params.insert("VERSION_CFDI", "4.0");
    const TListMapString pending = stampingList(41, TCOMPROBANTE::kSIN_TIMBRAR);
    // Stops here if the list is empty, since pending[0] is the row handed to the stamping.
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending[0].value("SERIE") + "-" + pending[0].value("FOLIO"), "B-41");
    QuietProgress progress;
    ICFDIPtr builder;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(work.path());  // the provider's trace file is written there
    const CfdiStampingAdmin::Timbrado done = CfdiStampingAdmin::timbrar(
        *conn, params, pending[0], CfdiStampingAdmin::jobMap(pending[0], 1, "ALM1", false, false), progress, false, {},
        builder);
    QDir::setCurrent(previous);
    EXPECT_TRUE(done.correcto) << done.memo.toStdString();
    EXPECT_EQ(done.etiqueta, "TIMBRADO EXITOSAMENTE");
    EXPECT_EQ(rest.requests().size(), 1);
    // The same filter that found the sale before must now miss it, while the customer's own list
    // still shows it.
    EXPECT_TRUE(stampingList(41, TCOMPROBANTE::kSIN_TIMBRAR).isEmpty());
    const TListMapString listed = stampingList(41, 5);
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].value("UUID"), rest.uuid);
    EXPECT_EQ(listed[0].value("STAT_CFDI"), "ACTIVA");
    EXPECT_EQ(listed[0].value("SERIE_CFDI") + "-" + listed[0].value("FOLIO_CFDI"), "B-41");
    // Checks the XML as stored, not as returned, since the stored one is what later readers get.
    const QByteArray stamped = value("SELECT XML FROM FAC_ELEC_DATOS WHERE TIPO_CFDI=1 AND SERIE_FOLIO_REMISION='B' "
                                     "AND FOLIO_REMISION=41")
                                   .toString()
                                   .toUtf8();
    EXPECT_TRUE(stamped.contains("UUID=\"" + rest.uuid.toUtf8() + "\"")) << stamped.toStdString();
    EXPECT_TRUE(cfdichecker::passes(stamped));
    EXPECT_TRUE(passesSatChecks(stamped, 5));
    // The spaces around the attributes are part of the check: without the leading one, the Total
    // looked for below would also match inside SubTotal.
    EXPECT_TRUE(stamped.contains(" Serie=\"B\" Folio=\"41\" ")) << stamped.toStdString();
    // 2 pieces at 580.00 make 1160.00, so the template's price already includes the VAT.
    EXPECT_TRUE(stamped.contains(" Total=\"1160.00\" ")) << stamped.toStdString();

    EXPECT_EQ(run(), "OK");
    EXPECT_EQ(value("SELECT MAX(FOLIO) FROM VENTA WHERE SERIE='B'").toInt(), 42);
    EXPECT_EQ(count("FAC_PERIODO_HIS"), 2);
    // The period keeps only the latest exit folio, while the history keeps a row for each run.
    EXPECT_EQ(value("SELECT FOL_SAL_ALM FROM FAC_PERIODO").toInt(),
              value("SELECT FOLIO_SAL FROM VENTA WHERE FOLIO=42").toInt());
    EXPECT_DOUBLE_EQ(agreedStock(), 6);

    // Series ids other than 1 to 4 take the "F" counter.
    for (int idSerie : {0, 7}) {
        execCommitted(f.path, "UPDATE FAC_PERIODO SET ID_SERIE=:S", {{"S", idSerie}});
        // Read before the run, because the run moves the counter. With "F" at 70 the sale expected
        // is B-71: the letter stays the period's, only the numbering changes.
        const int next = TUTILS_DB::GET_FOLIO("F", 0, *conn) + 1;
        EXPECT_EQ(run(), "OK");
        EXPECT_EQ(
            readCommitted(f.path, "SELECT COUNT(*) FROM VENTA WHERE SERIE='B' AND FOLIO=:F", {{"F", next}}).toInt(), 1)
            << idSerie;
    }
}

TEST_F(InvoiceTemplates, AFailedRunLeavesNothing)
{
    struct Case {
        const char* name;
        // Receives the fixture because the lambdas capture nothing. It may change the database or
        // the run's parameters.
        std::function<void(InvoiceTemplates&)> arrange;
        QString message;
    };
    // Each case adds its fault to those before it, in an order where it is the first one met.
    const QList<Case> cases{
        // The sale's folio is already taken: the save fails after the pre-sale and the history row.
        {"sale fails",
         [](InvoiceTemplates& t) {
             // Counter "G" stands at 40, so 41 is the folio the run will try to use.
             execCommitted(t.f.path, "INSERT INTO VENTA (CIA,TIPO_DOC,SERIE,FOLIO,FECHA,STATUS) VALUES "
                                     "(1,1,'B',41,CURRENT_TIMESTAMP,0)");
         },
         "Error: Venta:"},
        {"no warehouse", [](InvoiceTemplates& t) { t.data.remove("ID_ALMACEN"); },
         "Error: Preventa:NO SE ENCONTRO PARAMETRO DEL SISTEMA:ID_ALMACEN"},
        {"three lines",
         [](InvoiceTemplates& t) {
             execCommitted(t.f.path, "INSERT INTO PLANTILLA_DET (ID_PLANTILLA,CTRL,CB,CANTIDAD,IMPORTE) VALUES "
                                     "(1,2,'750100',1,580)");
             execCommitted(t.f.path, "INSERT INTO PLANTILLA_DET (ID_PLANTILLA,CTRL,CB,CANTIDAD,IMPORTE) VALUES "
                                     "(1,3,'750100',1,580)");
         },
         "Error: LA PLANTILLA 1 TIENE MAS DE UNA LINEA"},
        {"no lines", [](InvoiceTemplates& t) { execCommitted(t.f.path, "DELETE FROM PLANTILLA_DET"); },
         "Error: LA PLANTILLA 1 NO TIENE LINEAS"},
        {"no period", [](InvoiceTemplates& t) { execCommitted(t.f.path, "DELETE FROM FAC_PERIODO"); },
         "Error: LA PLANTILLA 1 NO TIENE PERIODO"},
        {"no template", [](InvoiceTemplates& t) { execCommitted(t.f.path, "DELETE FROM PLANTILLA"); },
         "Error: NO EXISTE LA PLANTILLA 1"},
    };
    for (const Case& c : cases) {
        // Faults pile up in the reverse of the order in which the run meets them. By "no period"
        // the lines are gone too, yet the period's message is the one returned. A new case has to
        // be placed by that order.
        c.arrange(*this);
        // Counted after arranging, since the first case adds a sale of its own: the number to keep
        // is 1, not 0.
        const int sales = count("VENTA");
        const int preSales = count("PREVENTA");
        const QString message = run();
        // Only the beginning is compared, as the failed save adds its own detail after "Error:
        // Venta:".
        EXPECT_TRUE(message.startsWith(c.message)) << c.name << ": " << message.toStdString();
        // Commits on purpose after the failure: anything the run had left pending in conn would
        // become visible to the counts below.
        TCON_DB::COMMIT(conn.get(), false);
        EXPECT_EQ(count("VENTA"), sales) << c.name;
        EXPECT_EQ(count("PREVENTA"), preSales) << c.name;
        EXPECT_EQ(count("FAC_PERIODO_HIS"), 0) << c.name;
        // The one movement is the entry of 10 made in SetUp.
        EXPECT_EQ(count("MOVALM"), 1) << c.name;
    }
}

// A template whose invoice stamping would refuse issues nothing and says which template it is: a
// deferred payment (PPD) with another form than 99, an immediate one (PUE) with 99, a use the
// version's catalog lacks. The refusal comes before the folio: the series' counter stays where it was.
TEST_F(InvoiceTemplates, ATemplateWhoseInvoiceStampingWouldRefuseIssuesNothing)
{
    // P01 and S01 are each tried with the version that lacks them, so the use is judged by the
    // version's own catalog and not by one common list.
    const struct {
        const char *version, *metodo, *forma, *uso;
        QString refusal;
    } cases[] = {
        {"4.0", "PUE", "99", "G03",
         "LA FormaPago 99 (POR DEFINIR) NO LA ACEPTA EL SAT CON MetodoPago PUE: ELIJA LA FORMA CON QUE SE "
         "PAGA, O HAGALA A CREDITO (PPD)"},
        {"4.0", "PPD", "01", "G03",
         "LA FormaPago 01 NO LA ACEPTA EL SAT CON MetodoPago PPD: DEBE SER 99 (POR DEFINIR)"},
        {"4.0", "PPD", "99", "P01", "EL UsoCFDI P01 NO EXISTE EN CFDI 4.0: ELIJA EL USO DEL CFDI DEL CLIENTE"},
        {"3.3", "PPD", "99", "S01", "EL UsoCFDI S01 NO EXISTE EN CFDI 3.3: ELIJA EL USO DEL CFDI DEL CLIENTE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1 %2 %3 %4").arg(c.version, c.metodo, c.forma, c.uso).toStdString());
        // The payment method goes into FORMA_PAGO and the payment form into TIPOPAGO, whatever the
        // column names suggest. All three columns are rewritten each time, so no case depends on
        // the one before.
        execCommitted(f.path, "UPDATE PLANTILLA SET FORMA_PAGO=:M, TIPOPAGO=:F, USOCFDI=:U WHERE ID_PLANTILLA=1",
                      {{"M", c.metodo}, {"F", c.forma}, {"U", c.uso}});
        data["VERSION"] = c.version;
        // The refusal arises while saving the sale, hence the "Error: Venta:" in front of the
        // message that names the template.
        EXPECT_EQ(run(), "Error: Venta:Error: LA PLANTILLA 1: " + c.refusal);
        TCON_DB::COMMIT(conn.get(), false);
        EXPECT_EQ(count("VENTA"), 0);
        EXPECT_EQ(count("FAC_PERIODO_HIS"), 0);
        // A refused run must not use up a number, or the series would have a gap: the next invoice
        // is still 41.
        EXPECT_EQ(TUTILS_DB::GET_FOLIO("G", 0, *conn), 40);
        // Ends the transaction the counter was read in before the next case changes the template.
        TCON_DB::COMMIT(conn.get(), false);
    }
}
