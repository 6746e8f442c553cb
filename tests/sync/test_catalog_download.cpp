/*
 * Downloads catalogs from the central double and checks what they leave: stored rows, process row
 * 1, trace files and the lines returned. A reply is "0", a date, two elements that are not read
 * and then the documents, each applied as one unit. Element 4 is therefore the first document, and
 * an error line such as "ERROR EN I5" names an element by that index. The fixture's tests store
 * their data before download(), since the run compares against it; the last two tests kill a child
 * process running the same download on a server database.
 */
#include "CatalogFixture.h"
#include "KillLoop.h"
#include "platform/base/Cp1252.h"
#include "support/StatementWatch.h"
#include "support/TestChild.h"
#include "support/TestErrors.h"
#include "support/TestServer.h"
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

namespace {

// The keys 7, 8 and 9 here are the ones the tests look up afterwards in UNIDAD, CLASIFICACION and
// MARCA. Tests that delete a unit or a line before a run delete these same keys, so that finding
// the row again proves that run wrote it.
const QString kUnits = CatalogFixture::document("UNIDADES", {{{"idUnidad", "7"}, {"descUnidad", "CAJA"}}});
const QString kLines = CatalogFixture::document("LINEAS", {{{"idLinea", "8"}, {"descLinea", "ABARROTES"}}});
const QString kBrands = CatalogFixture::document("MARCAS", {{{"idMarca", "9"}, {"descMarca", "LA PERLA"}}});
// The key group starts with "<", so document() writes it unescaped and its two fields arrive as
// nested elements. Its company 5 is not the one the row is stored under: the tests look for
// company 1.
const QString kGeneral = CatalogFixture::document(
    "PRODGRALES", {{{"prodGralPK", "<cia>5</cia><idMaterial>A1</idMaterial>"},
                    {"descProdGral", "AZUCAR"},
                    {"id_marca", "9"},
                    {"id_linea", "8"}}});

// Rejoins the lines with \n, so that a trace file can be compared with expected text as one
// string.
QString fileText(const QString& path) { return cp1252::readLines(path).join('\n'); }

// Passes the same arguments as the fixture's runDownload, for the child scenario and the tests
// that have no fixture. Keep the two alike, or the killed runs would no longer exercise the
// download the other tests check.
QStringList downloadOn(TCON_DB& conn)
{
    TWEB_PROCCES process;
    return process.LOAD_PROCESS_UPDATE_CAT_PRODUCTOS(conn, 5, "pc", QDateTime(QDate(2024, 3, 1), QTime(0, 0)), "ALM1",
                                                     3, "pp");
}

// A workstation running the catalog download of the database given, until it is killed.
const ChildScenarioRegistration downloadsCatalogs("descarga-catalogos", [](const QStringList& args) {
    TCON_DB conn(args.value(0), TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    // Announced once the connection is open and just before the download, so that what follows the
    // announcement is the download itself and not the time taken to attach.
    childReady();
    downloadOn(conn);
    return 0;
});

// Adds stored products, stock movements and a log of history writes to the catalog fixture, so
// that a test can tell what a download rebuilt as well as what it stored.
class CatalogDownload : public CatalogFixture {
protected:
    void product(const QString& material, const QString& cb, double factor)
    {
        execCommitted(path,
                      "INSERT INTO MATERIA (CIA,MATERIAL,CB,NOMBRE,FACTOR_CONV,UNIDAD,STATUS) VALUES "
                      "(1,:M,:C,'GUARDADO',:F,1,1)",
                      {{"M", material}, {"C", cb}, {"F", factor}});
    }
    // The date is fixed in February 2024, so the monthly history of these movements falls in the
    // M_02 columns of year 2024, which a later test reads by name.
    void movement(const QString& material, double quantity)
    {
        execCommitted(path,
                      "INSERT INTO MOVALM (CIA,ALMACEN,MATERIAL,FECHA,STATUS,CANTIDAD,VALE) VALUES "
                      "(1,'ALM1',:M,'2024-02-10 10:00:00',1,:Q,'T1')",
                      {{"M", material}, {"Q", quantity}});
    }
    // Records the products whose monthly history is rebuilt.
    void logHistory()
    {
        // The trigger adds one row for each history row written, so COUNT(*) measures how much was
        // rebuilt while the DISTINCT list tells for which products. It writes inside the
        // download's transaction, so a document that is rolled back leaves no trace in the log.
        execCommitted(path, "CREATE TABLE HISTORIA_LOG (PRODUCTO VARCHAR(30))");
        execCommitted(path, "CREATE TRIGGER HISTORIA_LOG_T FOR EXISTENCIASXMES AFTER INSERT OR UPDATE AS "
                            "BEGIN INSERT INTO HISTORIA_LOG VALUES (NEW.PRODUCTO); END");
    }
    // With an empty log LIST gives null, which turns into an empty string: "" therefore means that
    // no history was written.
    QString historyLog()
    {
        return value("SELECT LIST(DISTINCT TRIM(PRODUCTO)) FROM HISTORIA_LOG").toString();
    }
    // Gives an empty string when the barcode is not stored; TRIM removes the padding of the code,
    // so that it compares equal to a plain "P2".
    QString material(const QString& cb) { return value("SELECT TRIM(MATERIAL) FROM MATERIA WHERE CB=:C", {{"C", cb}}).toString(); }
};

}  // namespace

// Calls the parser and the script builder directly, with no reply or process row involved. The
// root element decides which local columns the fields map to, and fields without a column under
// that root are dropped, even when another root knows them.
TEST_F(CatalogDownload, DocumentsAreReadUnderTheirLocalColumns)
{
    struct Case {
        const char* name;
        QString xml;
        TListMapString rows;
    };
    // An empty expected list covers three different reasons: a known root without a table, records
    // left with no field after dropping, and a root that is not known. None of these is an error.
    const QList<Case> cases{
        {"a third element of another name is dropped",
         document("MARCAS", {{{"idMarca", "3"}, {"descMarca", "NORTE"}, {"idLinea", "4"}}}),
         {{{"CVE_MARCA", "3"}, {"DESCRIPCION", "NORTE"}}}},
        {"a key group's fields belong to the record",
         document("PRODGRALES", {{{"prodGralPK", "<cia>5</cia><idMaterial>A1</idMaterial>"}, {"descProdGral", "AZUCAR"}}}),
         {{{"CIA", "5"}, {"MATERIAL", "A1"}, {"NOMBRE", "AZUCAR"}}}},
        {"ratings have no table", document("CALIFICAIONES", {{{"idCalificacion", "1"}}}), {}},
        {"a brand in a line is dropped",
         document("LINEAS", {{{"idLinea", "4"}, {"descLinea", "LACTEOS"}, {"idMarca", "3"}}}),
         {{{"ID_CLASIFICACION", "4"}, {"DESC_CLASIFICACION", "LACTEOS"}}}},
        {"a record with no known field is dropped", document("UNIDADES", {{{"otro", "1"}}}), {}},
        {"another root reads nothing", "<OTRO><r><idUnidad>1</idUnidad></r></OTRO>", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TWEB_PROCCES::GET_LIST_DICTIONARY_FROM_XML(*conn, c.xml), c.rows) << c.name;

    // The same element twice in one record is ambiguous and throws instead of letting one value
    // win; XML cut off in the middle throws as well.
    EXPECT_THROW(TWEB_PROCCES::GET_LIST_DICTIONARY_FROM_XML(
                     *conn, document("MARCAS", {{{"idMarca", "3"}, {"idMarca", "4"}}})),
                 AppError);
    EXPECT_THROW(TWEB_PROCCES::GET_LIST_DICTIONARY_FROM_XML(*conn, "<MARCAS><r>"), AppError);

    // Excluded product fields are cut at commas only: a blank belongs to the name.
    const QString detalle = document("PRODUCTOSDETALLE", {{{"cb", "1"}, {"p_v_most", "2"}, {"p_v_cred", "3"}}});
    // Cutting "p_v_most, p_v_cred" gives "p_v_most" and " p_v_cred". The second keeps its blank
    // and matches no element, so P_V_CRED stays in the record. The parameter is changed between
    // two reads on the same connection, so the parser must not hold on to the first value.
    for (const auto& [excluded, kept] : {std::pair{QString("p_v_most,p_v_cred"), QStringList{"CB"}},
                                         {QString("p_v_most, p_v_cred"), QStringList{"CB", "P_V_CRED"}}}) {
        param("TMATERIA_EXCEPT_FIELDS", "WS", excluded);
        EXPECT_EQ(TWEB_PROCCES::GET_LIST_DICTIONARY_FROM_XML(*conn, detalle).value(0).keys(), kept)
            << excluded.toStdString();
    }

    // Three changes are visible in one statement: company 5 becomes 1, ID_USER 99 is added at the
    // end, and each quote inside the name is doubled within its quoted text. MATCHING takes the
    // key as given, though this record has no CB field.
    const QStringList script = TWEB_PROCCES::get_script_updateinser(
        {{{"CIA", "5"}, {"NOMBRE", "DI \"HOLA\""}}}, "MATERIA", "MATERIA", "CB");
    EXPECT_EQ(script, QStringList{"UPDATE OR INSERT INTO  MATERIA (CIA,NOMBRE,ID_USER) VALUES (\"1\",\"DI \"\"HOLA\"\"\",99) "
                                  "MATCHING (CB);"});
}

TEST_F(CatalogDownload, AReplyWritesItsCatalogsAndTheNextDate)
{
    // The five documents are elements 4 to 8 of a reply of nine. The general product and the
    // detail share the material A1, so one run covers both product tables.
    const QStringList lines = download({kUnits, kLines, kBrands, kGeneral, detail("750999", "A1", "1")});
    EXPECT_EQ(lines, QStringList{"PROCCESS SUCCESS..."});
    EXPECT_EQ(value("SELECT DESCRIPCION FROM UNIDAD WHERE CVE_UNIDAD=7").toString(), "CAJA");
    EXPECT_EQ(value("SELECT DESC_CLASIFICACION FROM CLASIFICACION WHERE ID_CLASIFICACION=8").toString(), "ABARROTES");
    EXPECT_EQ(value("SELECT DESCRIPCION FROM MARCA WHERE CVE_MARCA=9").toString(), "LA PERLA");
    EXPECT_EQ(value("SELECT NOMBRE FROM PRODUCTO_GRAL WHERE CIA=1 AND MATERIAL='A1'").toString(), "AZUCAR");
    // The general product came with company 5 and the detail with company 7. Both must be stored
    // under 1, so a row left under 5 would mean that the replacement was missed.
    EXPECT_EQ(value("SELECT COUNT(*) FROM PRODUCTO_GRAL WHERE CIA=5").toInt(), 0);
    EXPECT_EQ(value("SELECT CIA||'/'||ID_USER FROM MATERIA WHERE CB='750999'").toString(), "1/99");
    EXPECT_EQ(value("SELECT P_V_MOST FROM MATERIA WHERE CB='750999'").toDouble(), 10.5);
    EXPECT_EQ(row1("STATUS_EXEC_SCRIPT").toInt(), 10);
    // The description ends with the last index and the size of the reply: nine elements give 8/9,
    // and the reply of four further down gives 3/4.
    EXPECT_EQ(row1("DESCRIPCION_RES").toString(), "OK SUCCES8/9");
    EXPECT_EQ(row1("FECHA_PARAM_LAST").toString(), kFecha);
    EXPECT_EQ(row1("STATUS").toInt(), 10);
    // LOG_XML.XML starts with the reply's elements, one on each line. The next two files hold the
    // last document applied, here the product detail, which is why the script starts with MATERIA
    // and not with UNIDAD.
    EXPECT_TRUE(fileText(sync_trace::path("LOG_XML.XML")).startsWith("0\n" + kFecha + "\nx\ny\n"));
    EXPECT_EQ(fileText(sync_trace::path("test.xml")), detail("750999", "A1", "1"));
    EXPECT_TRUE(fileText(sync_trace::path("SCRIPT.SQL")).startsWith("UPDATE OR INSERT INTO  MATERIA ("));

    // Four elements: nothing to read, the date still moves on.
    central.reply("atualizaProductos", {"0", "07/03/2024 09:00:00", "", "<no es xml"});
    // The fourth element is broken XML on purpose: the run succeeds because elements before index
    // 4 are not parsed.
    EXPECT_EQ(runDownload(), QStringList{"PROCCESS SUCCESS..."});
    EXPECT_EQ(row1("DESCRIPCION_RES").toString(), "OK SUCCES3/4");
    EXPECT_EQ(row1("FECHA_PARAM_LAST").toString(), "07/03/2024 09:00:00");
}

// Products at rates the SAT's catalogue c_TasaOCuota does not hold (an IEPS of 304 % for 30.4 %, a
// VAT of 15 %) are stored as the central service sent them and told among the download's
// outcome lines, which the screens show: their sales could not be invoiced. Rates it holds, an
// IEPS without a rate of its own (by degrees) and a document that fails tell nothing.
TEST_F(CatalogDownload, AProductAtARateTheSatDoesNotListIsStoredAndTold)
{
    // Sets each tax's flag apart from its rate, since a rate matters when its flag is "1". The
    // flag and rate pairs are passed in the order VAT, then IEPS.
    const auto good = [](const QString& cb, const QString& nombre, const QString& iva, const QString& porcIva,
                         const QString& ieps, const QString& porcIeps) {
        return Record{{"cb", cb},        {"cia", "1"},          {"id_material", "A1"},    {"desc_prod", nombre},
                      {"fac_conv", "1"}, {"b_iva", iva},        {"porc_iva", porcIva},    {"b_ieps", ieps},
                      {"porc_ieps", porcIeps}};
    };
    // Two of the five are told. 75001 has IEPS 304 and 75003 has VAT 15, both with their flags on.
    // 75003 also carries an IEPS of 304 and 75005 a VAT of 15, but with those flags at "0" they
    // stay silent. 75004 has its IEPS flag on with rate 0, which is accepted.
    const QString details = document("PRODUCTOSDETALLE", {good("75001", "JABON", "1", "16", "1", "304"),
                                                         good("75002", "GALLETAS", "1", "16", "1", "30.4"),
                                                         good("75003", "LECHE", "1", "15", "0", "304"),
                                                         good("75004", "TEQUILA", "1", "16", "1", "0"),
                                                         good("75005", "PAN", "0", "15", "0", "0")});
    const QString held = "EN SU CATALOGO c_TasaOCuota Y NO TIMBRARIA SU VENTA: ";
    EXPECT_EQ(download({details}),
              (QStringList{"PROCCESS SUCCESS...",
                           "AVISO PRODUCTO 75001 JABON: EL SAT NO TIENE EL % IEPS 304 " + held
                               + "EL IEPS POR TASA SOLO PUEDE SER 0, 3, 6, 7, 8, 9, 25, 26.5, 30, 30.4, 50, 53 O 160 %",
                           "AVISO PRODUCTO 75003 LECHE: EL SAT NO TIENE EL % IVA 15 " + held
                               + "EL IVA SOLO PUEDE SER 0, 8 O 16 %"}));
    EXPECT_EQ(value("SELECT PORC_IEPS FROM MATERIA WHERE CB='75001'").toDouble(), 304);
    EXPECT_EQ(value("SELECT PORC_IVA FROM MATERIA WHERE CB='75003'").toDouble(), 15);

    // A document that fails is rolled back and tells nothing; the one before it, kept, tells its own.
    const QString kept = document("PRODUCTOSDETALLE", {good("75008", "CERVEZA", "1", "16", "1", "265")});
    // The first record would earn a notice, but the rate "no" of the second fails the document.
    // The notice for 75006 must go with its row, or the user would be told of a product that was
    // not stored.
    const QString failing = document("PRODUCTOSDETALLE", {good("75006", "OTRO", "1", "16", "1", "304"),
                                                         good("75007", "MAL", "1", "16", "1", "no")});
    const QString failed = download({kept, failing}).join('|');
    EXPECT_TRUE(failed.contains("AVISO PRODUCTO 75008 CERVEZA: EL SAT NO TIENE EL % IEPS 265 ")) << failed.toStdString();
    EXPECT_FALSE(failed.contains("AVISO PRODUCTO 75006")) << failed.toStdString();
    EXPECT_EQ(value("SELECT COUNT(*) FROM MATERIA WHERE CB='75006'").toInt(), 0);
    EXPECT_EQ(value("SELECT PORC_IEPS FROM MATERIA WHERE CB='75008'").toDouble(), 265);
}

TEST_F(CatalogDownload, SatCodesComeFromTheSatCatalogsOrAreLeftAsTheyWere)
{
    // A2 is stored beforehand with a code, so that the test can tell a code left alone from one
    // cleared or replaced.
    execCommitted(path, "INSERT INTO PRODUCTO_GRAL (CIA,MATERIAL,NOMBRE,ID_PRODSERV_SAT) VALUES (1,'A2','X','01010101')");
    // The code of A1 exists in the SAT catalogs, so it is stored and its description is copied to
    // CAT_SAT_PROD. The code of A2 does not: the product keeps 01010101 while its name still
    // changes to OTRO, and nothing is added to CAT_SAT_PROD.
    const QString general = document(
        "PRODGRALES", {{{"cia", "1"}, {"idMaterial", "A1"}, {"descProdGral", "REFRESCO"}, {"id_prodserv_sat", "50202306"}},
                       {{"cia", "1"}, {"idMaterial", "A2"}, {"descProdGral", "OTRO"}, {"id_prodserv_sat", "99999999"}}});
    ASSERT_EQ(download({general}), QStringList{"PROCCESS SUCCESS..."});
    EXPECT_EQ(value("SELECT DESC_PROD_SERV_SAT FROM CAT_SAT_PROD WHERE ID_PRODSERV_SAT='50202306'").toString(),
              "Refrescos");
    EXPECT_EQ(value("SELECT ID_PRODSERV_SAT FROM PRODUCTO_GRAL WHERE MATERIAL='A1'").toString(), "50202306");
    EXPECT_EQ(value("SELECT ID_PRODSERV_SAT||NOMBRE FROM PRODUCTO_GRAL WHERE MATERIAL='A2'").toString(), "01010101OTRO");
    EXPECT_EQ(value("SELECT COUNT(*) FROM CAT_SAT_PROD WHERE ID_PRODSERV_SAT='99999999'").toInt(), 0);
}

TEST_F(CatalogDownload, MovedBarcodesAndNewFactorsRebuildTheirHistoryOnce)
{
    // Sets up one product for each kind of change. 7501 will move from P1 to P2 with its factor
    // unchanged, 7502 stays with P3 while its factor falls from 12 to 6, and the factor of 7503
    // goes from 5 to 0, which is stored but rebuilds nothing.
    product("P1", "7501", 1);
    product("P2", "7511", 1);
    product("P3", "7502", 12);
    product("P4", "7503", 5);
    movement("P1", 10);
    movement("P2", 4);
    movement("P3", 24);
    movement("P4", 5);
    logHistory();
    // Quotes and a semicolon would break a statement built by pasting text. The name must reach
    // the table unchanged, while the trace script shows its quotes doubled.
    const QString nombre = "AZUCAR \"ESTANDAR\"; 1KG";
    const QString details = document("PRODUCTOSDETALLE",
                                     {{{"cb", "7501"}, {"id_material", "P2"}, {"fac_conv", "1"}, {"desc_prod", nombre}},
                                      {{"cb", "7502"}, {"id_material", "P3"}, {"fac_conv", "6"}},
                                      {{"cb", "7503"}, {"id_material", "P4"}, {"fac_conv", "0"}}});
    ASSERT_EQ(download({details}), QStringList{"PROCCESS SUCCESS..."});
    EXPECT_EQ(material("7501"), "P2");
    EXPECT_EQ(value("SELECT NOMBRE FROM MATERIA WHERE CB='7501'").toString(), nombre);
    EXPECT_TRUE(fileText(sync_trace::path("SCRIPT.SQL")).contains("\"AZUCAR \"\"ESTANDAR\"\"; 1KG\""));
    EXPECT_EQ(value("SELECT FACTOR_CONV FROM MATERIA WHERE CB='7503'").toDouble(), 0);
    EXPECT_EQ(value("SELECT FACTOR_CONV FROM MATERIA WHERE CB='7502'").toDouble(), 6);
    // The moved barcode's history now under P2, and P3's with its new factor; P4 untouched.
    EXPECT_EQ(historyLog(), "P2,P3");
    // Moving a barcode does not move stock: the movements stay under their own material, so P1
    // keeps its 10 and P2 its 4, and the sums are compared for each product.
    for (const char* m : {"P1", "P2"})
        EXPECT_EQ(value("SELECT SUM(FINAL) FROM EXISTENCIA WHERE MATERIAL=:M", {{"M", m}}).toDouble(),
                  value("SELECT SUM(CANTIDAD) FROM MOVALM WHERE MATERIAL=:M", {{"M", m}}).toDouble())
            << m;

    // The same reply again: the same rows, nothing to rebuild.
    execCommitted(path, "DELETE FROM HISTORIA_LOG");
    // LIST gathers the columns of the whole table into one string, so a single comparison notices
    // a change in any product. The log was emptied just before, so whatever appears in it comes
    // from the second run.
    const QVariant before = value("SELECT LIST(CB||MATERIAL||FACTOR_CONV||NOMBRE) FROM MATERIA");
    ASSERT_EQ(runDownload(), QStringList{"PROCCESS SUCCESS..."});
    EXPECT_EQ(value("SELECT LIST(CB||MATERIAL||FACTOR_CONV||NOMBRE) FROM MATERIA"), before);
    EXPECT_EQ(historyLog(), "");
}

TEST_F(CatalogDownload, TheChangesOfADocumentApplyOnceAfterIt)
{
    product("P1", "7501", 1);
    movement("P1", 10);
    movement("P2", 4);
    logHistory();
    // Counts history rows written, not products, so that a product rebuilt twice in one run shows
    // up as a larger number.
    const auto rebuilt = [&] { return value("SELECT COUNT(*) FROM HISTORIA_LOG").toInt(); };
    // The barcode moves, goes back by hand and moves again, alone and then with a later document.
    QList<int> rebuilds;
    // The first reply brings the barcode to P2 once, so that the two runs compared later start
    // from the same stored rows. The third repeats the second with a units document after it: if
    // the changes found in one document were carried on to the next, P2 would be rebuilt again and
    // the count would grow.
    for (const QStringList& reply : {QStringList{detail("7501", "P2", "1")}, QStringList{detail("7501", "P2", "1")},
                                     QStringList{detail("7501", "P2", "1"), kUnits}}) {
        // Puts the barcode back under P1 before each download. Otherwise the second run would find
        // it already under P2 and have nothing to rebuild.
        execCommitted(path, "UPDATE MATERIA SET MATERIAL='P1' WHERE CB='7501'");
        execCommitted(path, "DELETE FROM HISTORIA_LOG");
        ASSERT_EQ(download(reply), QStringList{"PROCCESS SUCCESS..."});
        rebuilds << rebuilt();
    }
    // Without this check, two runs that rebuilt nothing would also count as equal.
    EXPECT_GT(rebuilds[1], 0);
    EXPECT_EQ(rebuilds[2], rebuilds[1]);
}

TEST_F(CatalogDownload, EachProductIsRebuiltOnceHoweverManyOfItsBarcodesChange)
{
    product("P1", "7501", 1);
    product("P5", "7504", 1);
    product("P2", "7511", 1);
    movement("P1", 10);
    movement("P2", 4);
    movement("P5", 3);
    logHistory();
    // A barcode moves to P2 (twice, so that P2's rows exist), then again with a second barcode
    // moving to P2 and a new factor of P2's own barcode.
    const QString details = document("PRODUCTOSDETALLE", {{{"cb", "7501"}, {"id_material", "P2"}, {"fac_conv", "1"}},
                                                          {{"cb", "7504"}, {"id_material", "P2"}, {"fac_conv", "1"}},
                                                          {{"cb", "7511"}, {"id_material", "P2"}, {"fac_conv", "3"}}});
    QList<int> writes;
    // The last reply touches P2 three times, with two barcodes moving in and a new factor for
    // 7511, which P2 already had. The writes for P2 must still equal those of the run before,
    // where one barcode moved: changes are gathered by product before anything is rebuilt.
    for (const QString& reply : {detail("7501", "P2", "1"), detail("7501", "P2", "1"), details}) {
        execCommitted(path, "UPDATE MATERIA SET MATERIAL='P1' WHERE CB='7501'");
        execCommitted(path, "DELETE FROM HISTORIA_LOG");
        ASSERT_EQ(download({reply}), QStringList{"PROCCESS SUCCESS..."});
        writes << value("SELECT COUNT(*) FROM HISTORIA_LOG WHERE PRODUCTO='P2'").toInt();
    }
    // The first count is not compared, since P2's history rows may not have existed yet; from the
    // second run on they do.
    EXPECT_GT(writes[1], 0);
    EXPECT_EQ(writes[2], writes[1]);
    EXPECT_EQ(material("7504"), "P2");
    // Every stock the barcodes left or reached is folded.
    EXPECT_EQ(value("SELECT COUNT(*) FROM EXISTENCIA_MOV WHERE MATERIAL IN ('P1','P2','P5')").toInt(), 0);
    // P5 lost its barcode to P2, yet the 3 units of its movement remain its own balance.
    EXPECT_EQ(value("SELECT FINAL FROM EXISTENCIA_SALDO WHERE MATERIAL='P5'").toDouble(), 3);
}

TEST_F(CatalogDownload, ABarcodeMetAgainIsComparedWithWhatWasStoredBeforeIt)
{
    product("P1", "7501", 1);
    product("P4", "7504", 1);
    // Gives each product a different quantity, so that a balance or month computed from the wrong
    // product's movements cannot match by chance.
    for (const auto& [m, quantity] : {std::pair{"P1", 10.0}, {"P2", 4.0}, {"P3", 6.0}, {"P4", 5.0}, {"P5", 3.0}})
        movement(m, quantity);
    logHistory();
    // A new barcode twice with two factors (nothing stored, nothing to rebuild), a stored one
    // twice with the same new factor, and a stored barcode that moves in this document and
    // moves on in the next one of the same reply.
    const QString first = document("PRODUCTOSDETALLE",
                                   {{{"cb", "7605"}, {"cia", "7"}, {"id_material", "P5"}, {"fac_conv", "1"}},
                                    {{"cb", "7605"}, {"cia", "7"}, {"id_material", "P5"}, {"fac_conv", "6"}},
                                    {{"cb", "7504"}, {"id_material", "P4"}, {"fac_conv", "2"}},
                                    {{"cb", "7504"}, {"id_material", "P4"}, {"fac_conv", "2"}},
                                    {{"cb", "7501"}, {"id_material", "P2"}, {"fac_conv", "1"}}});
    // The second document sees what the first one stored: 7501 goes from P1 to P2 in the first and
    // from P2 to P3 in the second, so both P2 and P3 are rebuilt.
    ASSERT_EQ(download({first, detail("7501", "P3", "1")}), QStringList{"PROCCESS SUCCESS..."});
    EXPECT_EQ(material("7501"), "P3");
    // Of two records with the same barcode and product the later one stays: factor 1 and then 6
    // leaves 6. The same barcode under two different products is refused, as a later test shows.
    EXPECT_EQ(value("SELECT FACTOR_CONV FROM MATERIA WHERE CB='7605'").toDouble(), 6);
    EXPECT_EQ(value("SELECT FACTOR_CONV FROM MATERIA WHERE CB='7504'").toDouble(), 2);
    // P5 must be absent. Comparing the second record of 7605 with the first one, instead of with
    // what was stored before the document, would see a factor going from 1 to 6 and rebuild P5 for
    // a barcode that is new.
    EXPECT_EQ(historyLog(), "P2,P3,P4");
    // Each rebuilt month and each stock the barcodes left or reached is the ledger's.
    for (const auto& [m, quantity] : {std::pair{"P2", 4.0}, {"P3", 6.0}, {"P4", 5.0}})
        for (const char* column : {"M_02_ENTRADAS", "M_02_TOTAL"})
            EXPECT_EQ(value(QString("SELECT %1 FROM EXISTENCIASXMES WHERE ANIO=2024 AND ALMACEN='ALM1' AND "
                                    "PRODUCTO=:M")
                                .arg(column),
                            {{"M", m}})
                          .toDouble(),
                      quantity)
                << m << " " << column;
    // P1 is checked here though its monthly history was not rebuilt: it is the product the barcode
    // left, so its pending movements are folded into the balance as well.
    for (const char* m : {"P1", "P2", "P3", "P4"}) {
        EXPECT_EQ(value("SELECT COUNT(*) FROM EXISTENCIA_MOV WHERE MATERIAL=:M", {{"M", m}}).toInt(), 0) << m;
        EXPECT_EQ(value("SELECT SUM(FINAL) FROM EXISTENCIA_SALDO WHERE MATERIAL=:M", {{"M", m}}).toDouble(),
                  value("SELECT SUM(CANTIDAD) FROM MOVALM WHERE MATERIAL=:M", {{"M", m}}).toDouble())
            << m;
    }
}

TEST_F(CatalogDownload, StoredBarcodesAreFoundWhateverTheirNeighboursOrCharacters)
{
    // A thousand neighbours under P9: too many to read the range of 8000000 to 8000999 whole.
    for (int i = 0; i < 1000; ++i)
        execSql(*conn, "INSERT INTO MATERIA (CIA,MATERIAL,CB,NOMBRE,FACTOR_CONV,UNIDAD,STATUS) "
                       "VALUES (1,'P9',:C,'VECINO',1,1,1)",
                {{"C", QString::number(8000000 + i)}});
    // The thousand rows go in through one transaction of conn and are committed together;
    // execCommitted would open a connection for each of them.
    TCON_DB::COMMIT(conn.get(), false);
    // One barcode has a blank inside and the next a letter outside ASCII. Neither is a plain
    // number, so a search that treats barcodes as numeric ranges would miss them.
    product("P1", "75 01", 1);
    product("P1", "7502ñ", 1);
    product("P1", "7503", 2);
    const auto row = [](const QString& cb, const QString& material, const QString& factor) {
        return TMapString{{"CB", cb}, {"MATERIAL", material}, {"FACTOR_CONV", factor}};
    };
    // Calls the comparison directly, without a download, and shortens each change found to its
    // type, barcode and former product. An unchanged or unknown barcode adds nothing to the list.
    const auto changes = [](TListMapString rows, TCON_DB& conn) {
        QStringList found;
        for (const TMapString& change : TWEB_PROCCES::VALIDAR_CAMBIO_CODIGO_MATERIAL(rows, conn))
            found << change.value("TYPE_CHANGE") + ":" + change.value("CB") + ":" + change.value("ID_PROD_OLD");
        return found;
    };
    // The two neighbours are the ends of the stored range, so both limits are tried. "7503 " finds
    // the stored 7503 in spite of its trailing blank, and is reported as it was received, because
    // its factor goes from 2 to 3. 7504 is not stored, so it is no change.
    EXPECT_EQ(changes({row("8000000", "P2", "1"), row("8000999", "P2", "1"), row("7503 ", "P1", "3"),
                       row("7504", "P2", "1")},
                      *conn),
              QStringList({"ID_CHANGE:8000000:P9", "ID_CHANGE:8000999:P9", "FC_CHANGE:7503 :P1"}));
    // Mixes the unusual barcodes with one from the middle of the range, so both kinds must be
    // found in the same call.
    EXPECT_EQ(changes({row("75 01", "P2", "1"), row("7502ñ", "P2", "1"), row("8000500", "P2", "1")}, *conn),
              QStringList({"ID_CHANGE:75 01:P1", "ID_CHANGE:7502ñ:P1", "ID_CHANGE:8000500:P9"}));
}

TEST_F(CatalogDownload, DatesAreBoundAsDatesAndABadOneFailsItsDocument)
{
    // The three dates differ, so each column shows which element it came from: FECHA_FAC takes
    // fechaFac, and FECHA takes fechaEntrega with its time, not the earlier fechaMov.
    const auto purchase = [](const QString& fechaFac) {
        return document("COMPRAS", {{{"cia", "4"},
                                     {"idProv", "GRJ"},
                                     {"factura", "F-1"},
                                     {"fechaFac", fechaFac},
                                     {"fechaMov", "2024-03-04"},
                                     {"fechaEntrega", "2024-03-05 10:30:00"},
                                     {"total", "116.5"}}});
    };
    ASSERT_EQ(download({purchase("2024-03-05")}), QStringList{"PROCCESS SUCCESS..."});
    EXPECT_EQ(value("SELECT FECHA_FAC FROM DEUDAS WHERE CIA=1 AND FACTURA='F-1'").toDate(), QDate(2024, 3, 5));
    EXPECT_EQ(value("SELECT FECHA FROM DEUDAS WHERE CIA=1 AND FACTURA='F-1'").toDateTime(),
              QDateTime(QDate(2024, 3, 5), QTime(10, 30)));
    EXPECT_EQ(value("SELECT TOTAL FROM DEUDAS WHERE CIA=1 AND FACTURA='F-1'").toDouble(), 116.5);

    // The same purchase comes again with its invoice date written day first. The reply's own date
    // uses that order, but a field's date does not: the document fails, the message names the
    // column and the value, and the row keeps the date of the first run.
    const QStringList lines = download({purchase("05/03/2024")});
    EXPECT_TRUE(lines.last().contains("FECHA_FAC: 05/03/2024")) << lines.last().toStdString();
    EXPECT_EQ(value("SELECT FECHA_FAC FROM DEUDAS WHERE CIA=1 AND FACTURA='F-1'").toDate(), QDate(2024, 3, 5));
}

TEST_F(CatalogDownload, AFailedRebuildTakesItsDocumentWithIt)
{
    product("P1", "7501", 1);
    movement("P1", 10);
    movement("P2", 4);
    // The trigger makes the rebuild fail while it inserts history, after the barcode has been
    // given its new product. Rows of the same document therefore already exist in the transaction
    // when the error comes.
    execCommitted(path, "CREATE EXCEPTION E_HISTORIA 'historia rota'");
    execCommitted(path, "CREATE TRIGGER HISTORIA_ROTA FOR EXISTENCIASXMES BEFORE INSERT AS "
                        "BEGIN EXCEPTION E_HISTORIA; END");
    const QStringList lines = download({kUnits, detail("7501", "P2", "1")});
    // Element 4, the units, was committed before the detail at element 5 failed. That is why the
    // unit is found below, while 7501 is back under P1.
    EXPECT_TRUE(lines.contains("ERROR EN I5"));
    EXPECT_TRUE(lines.last().contains("historia rota")) << lines.last().toStdString();
    EXPECT_EQ(material("7501"), "P1");
    EXPECT_EQ(value("SELECT DESCRIPCION FROM UNIDAD WHERE CVE_UNIDAD=7").toString(), "CAJA");
    EXPECT_EQ(row1("STATUS_EXEC_SCRIPT").toInt(), 6);
}

TEST_F(CatalogDownload, AFailureStopsTheRunAtItsDocumentAndKeepsTheDate)
{
    execCommitted(path, "CREATE EXCEPTION E_MARCA 'marca rechazada'");
    execCommitted(path, "CREATE TRIGGER MARCA_RECHAZADA FOR MARCA BEFORE INSERT AS BEGIN EXCEPTION E_MARCA; END");
    struct Case {
        const char* name;
        QStringList reply;  // after the units (4) and the lines (5)
        // The index of the failing element in the reply. The fixed units and lines take 4 and 5,
        // so the first element of the case is 6 and a second one is 7.
        int failing;
        QString description;  // prefix of DESCRIPCION_RES
        QString message;      // part of the last line
    };
    // The cases fail at different moments. Broken XML, a missing or empty barcode and a barcode
    // under two products are described as errors in generating the script; a value or row refused
    // later leaves the description empty. The last case joins two details into one document by
    // cutting the closing root of one and the opening root of the other.
    const QList<Case> cases{
        {"a brand the database refuses", {kBrands}, 6, "", "marca rechazada"},
        {"an element that is not XML", {kUnits, "<PRODGRALES><r>"}, 7, "ERROR AL GENERAR SCRIPT", "XML"},
        {"a detail without barcode", {kUnits, document("PRODUCTOSDETALLE", {{{"id_material", "P1"}, {"fac_conv", "1"}}})},
         7, "ERROR AL GENERAR SCRIPT", "NO SE ENCONTRO PARAMETRO DEL SISTEMA:CB"},
        {"a price with a decimal comma", {detail("7509", "P9", "1", "12,50")}, 6, "", "P_V_MOST: 12,50"},
        {"a price that is no number", {kUnits, detail("7509", "P9", "1", "abc")}, 7, "", "MATERIA.P_V_MOST: abc"},
        {"an empty barcode",
         {detail("", "P9", "1")},
         6,
         "ERROR AL GENERAR SCRIPT",
         "NO SE ENCONTRO PARAMETRO DEL SISTEMA:CB"},
        {"a barcode under two products",
         {QString(detail("7509", "P9", "1")).replace("</PRODUCTOSDETALLE>", "")
          + QString(detail("7509", "P8", "1")).replace("<PRODUCTOSDETALLE>", "")},
         6,
         "ERROR AL GENERAR SCRIPT",
         "Error: EL CODIGO DE BARRAS 7509 VIENE EN DOS PRODUCTOS: P9 Y P8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The unit and the line are removed before each case, so that counting one of each
        // afterwards proves this run committed them before it failed, and not an earlier case.
        execCommitted(path, "DELETE FROM UNIDAD WHERE CVE_UNIDAD=7");
        execCommitted(path, "DELETE FROM CLASIFICACION WHERE ID_CLASIFICACION=8");
        // The failing document's lines, then what failed.
        const QStringList all = download(QStringList{kUnits, kLines} + c.reply);
        // The last four lines belong to the failure; the size is asserted first because the lines
        // are then read by fixed position.
        ASSERT_GE(all.size(), 4);
        const QStringList lines = all.mid(all.size() - 4);
        EXPECT_EQ(lines[0], "ERROR EN I" + QString::number(c.failing));
        EXPECT_TRUE(lines[2].startsWith("ERROR SCRIPT:"));
        EXPECT_TRUE(lines[3].contains(c.message)) << lines[3].toStdString();
        EXPECT_EQ(value("SELECT COUNT(*) FROM UNIDAD WHERE CVE_UNIDAD=7").toInt(), 1);
        EXPECT_EQ(value("SELECT COUNT(*) FROM CLASIFICACION WHERE ID_CLASIFICACION=8").toInt(), 1);
        EXPECT_EQ(row1("STATUS_EXEC_SCRIPT").toInt(), 6);
        EXPECT_TRUE(row1("DESCRIPCION_RES").toString().startsWith(c.description));
        // Every text starts with an empty prefix, so the check above says nothing for these cases
        // and the empty description needs one of its own.
        if (c.description.isEmpty()) {
            EXPECT_EQ(row1("DESCRIPCION_RES").toString(), "");
        }
        // The last date moves on after a whole run and not after part of one; moving it here would
        // leave the documents after the failure behind.
        EXPECT_EQ(row1("FECHA_PARAM_LAST").toString(), kOldFecha);
    }
    EXPECT_EQ(value("SELECT COUNT(*) FROM MATERIA WHERE CB='7509'").toInt(), 0);

    // 50,000 details with one bad price in the middle: the document is the unit, none is stored,
    // and the user is told which value failed; what is shown of the document is cut short.
    QList<Record> details;
    // Barcodes are "8" followed by the number padded to seven digits, so i = 25000 gives 80025000,
    // the one the error message must name.
    for (int i = 0; i < 50000; ++i)
        details << Record{{"cb", QString("8%1").arg(i, 7, 10, QChar('0'))},
                          {"cia", "7"},
                          {"id_material", "M1"},
                          {"desc_prod", "GRANEL"},
                          {"fac_conv", "1"},
                          {"id_unidad", "1"},
                          {"p_v_most", i == 25000 ? "doce" : "12"}};
    const QStringList lines = download({kUnits, document("PRODUCTOSDETALLE", details)});
    EXPECT_TRUE(lines.contains("ERROR EN I5"));
    EXPECT_EQ(lines.last(), "Error: VALOR NO VALIDO PARA MATERIA.P_V_MOST: doce (CB 80025000)");
    EXPECT_EQ(value("SELECT COUNT(*) FROM MATERIA WHERE CB STARTING WITH '8'").toInt(), 0);
    // The document runs to well over a million characters; the limit makes sure no returned line
    // carries it whole, and the text checked next shows that the cut is told.
    for (const QString& line : lines)
        EXPECT_LT(line.size(), 2100);
    EXPECT_TRUE(lines.join('\n').contains("caracteres en total"));

    // A success reply without a date, or with one that is no date: nothing is applied.
    execCommitted(path, "DELETE FROM UNIDAD WHERE CVE_UNIDAD=7");
    // The second reply has no element 1, so value(1) gives an empty string and the expected
    // message ends right after its colon. The first carries a valid units document, which must
    // stay unapplied because the date is checked before any document.
    for (const QStringList& reply : {QStringList{"0", "ayer", "x", "y", kUnits}, QStringList{"0"}}) {
        central.reply("atualizaProductos", reply);
        const QStringList lines = runDownload();
        EXPECT_TRUE(lines.contains("ERROR EN I1"));
        EXPECT_EQ(lines.last(), "Error: RESPUESTA NO VALIDA DEL SERVICIO CENTRAL: " + reply.value(1));
        EXPECT_EQ(value("SELECT COUNT(*) FROM UNIDAD WHERE CVE_UNIDAD=7").toInt(), 0);
        EXPECT_EQ(row1("FECHA_PARAM_LAST").toString(), kOldFecha);
        EXPECT_EQ(row1("STATUS_EXEC_SCRIPT").toInt(), 6);
    }
}

// A workstation killed after the second document's commit leaves those two documents; the
// next full run leaves the data of one clean run.
TEST(CatalogDownloadKilled, TheNextRunEndsTheWork)
{
    // The test, the lock holder and the child process all attach to the same database at once,
    // which is done here through a server; without one installed the test is skipped rather than
    // failed.
    if (!TestServer::installed())
        GTEST_SKIP() << "sin servidor Firebird";
    TestServer server;
    CentralDouble central("TresolanWSService", "TresolanWSPort");
    const QString path = server.freshCompany("catalog_killed");
    execCommitted(path,
                  "INSERT INTO FAC_ELEC_WS (ID_WS,DESC_WS,WSDL,PORT,SERVICE,ACTIVO,TIMEOUT) "
                  "VALUES (1000,'CENTRAL',:WSDL,'TresolanWSPort','TresolanWSService',0,0)",
                  {{"WSDL", central.wsdlUrl()}});
    // The date "X" is just a mark: finding it after the kill shows that the cut run did not touch
    // it.
    execCommitted(path, "INSERT INTO PROC_WS_VR (ID_PROC,ID_TRANS,STATUS,FECHA_PARAM_LAST) VALUES (1,4,10,'X')");
    execCommitted(path, "INSERT INTO MARCA (CVE_MARCA,DESCRIPCION) VALUES (9,'VIEJA')");
    execCommitted(path, "INSERT INTO MATERIA (CIA,MATERIAL,CB,NOMBRE,FACTOR_CONV,UNIDAD) VALUES (1,'P1','7501','X',1,1)");
    // Set before the child starts, so that the child inherits the folder; it is unset after the
    // second download, once it is no longer needed.
    qputenv("TRESOLAN_HOME", (TestDb::runDir() + "/").toUtf8());
    central.reply("atualizaProductos", {"0", "06/03/2024 08:00:00", "x", "y", kUnits, kLines, kBrands,
                                        CatalogFixture::detail("7501", "P2", "1")});
    {
        // Another workstation holds the brand: the killed one waits in its third document.
        TCON_DB holder(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        // Left uncommitted, this update keeps the row locked. The child stops at the brand, its
        // third document, so the kill always falls at the same point instead of depending on
        // timing.
        execSql(holder, "UPDATE MARCA SET DESCRIPCION='OCUPADA' WHERE CVE_MARCA=9");
        QString failure;
        ChildProgram workstation = startChild("descarga-catalogos", {path}, &failure);
        ASSERT_TRUE(workstation.process) << failure.toStdString();
        QElapsedTimer waited;
        waited.start();
        // Waits in two steps: first until the line, the second document, is visible to other
        // connections, and then until a statement on MARCA is seen waiting. Killing after the
        // first step alone could catch the child before it reached the brand.
        while (readCommitted(path, "SELECT COUNT(*) FROM CLASIFICACION WHERE ID_CLASIFICACION=8").toInt() == 0
               && waited.elapsed() < 30000)
            QThread::msleep(20);
        ASSERT_TRUE(waitForStatements(path, {.text = "MARCA"}));
        workstation.process->kill();
        ASSERT_TRUE(workstation.waitForEnd(10000));
        // Releases the row and restores its old name, so that the next run does not wait, and so
        // that VIEJA below shows neither the holder's change nor the killed child's.
        TCON_DB::ROLLBACK(&holder);
    }
    EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM UNIDAD WHERE CVE_UNIDAD=7").toInt(), 1);
    EXPECT_EQ(readCommitted(path, "SELECT DESCRIPCION FROM MARCA WHERE CVE_MARCA=9").toString(), "VIEJA");
    EXPECT_EQ(readCommitted(path, "SELECT FECHA_PARAM_LAST FROM PROC_WS_VR WHERE ID_PROC=1").toString(), "X");

    TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    // The reply still holds all four documents, so the unit and the line are sent again. They are
    // matched by key and updated, which is why the counts below stay at one.
    EXPECT_EQ(downloadOn(conn), QStringList{"PROCCESS SUCCESS..."});
    qunsetenv("TRESOLAN_HOME");
    EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM UNIDAD WHERE CVE_UNIDAD=7").toInt(), 1);
    EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM CLASIFICACION WHERE ID_CLASIFICACION=8").toInt(), 1);
    EXPECT_EQ(readCommitted(path, "SELECT DESCRIPCION FROM MARCA WHERE CVE_MARCA=9").toString(), "LA PERLA");
    EXPECT_EQ(readCommitted(path, "SELECT TRIM(MATERIAL) FROM MATERIA WHERE CB='7501'").toString(), "P2");
    EXPECT_EQ(readCommitted(path, "SELECT FECHA_PARAM_LAST FROM PROC_WS_VR WHERE ID_PROC=1").toString(),
              "06/03/2024 08:00:00");
}

// A workstation killed at random points of the download, ten times: each document is whole or
// absent, row 1 shows how the run was cut, and the next run applies every document.
TEST(CatalogDownloadKilled, KillsAtRandomPointsLeaveWholeDocuments)
{
    if (!TestServer::installed())
        GTEST_SKIP() << "sin servidor Firebird";
    TestServer server;
    CentralDouble central("TresolanWSService", "TresolanWSPort");
    const QString path = server.freshCompany("catalog_kills");
    execCommitted(path,
                  "INSERT INTO FAC_ELEC_WS (ID_WS,DESC_WS,WSDL,PORT,SERVICE,ACTIVO,TIMEOUT) "
                  "VALUES (1000,'CENTRAL',:WSDL,'TresolanWSPort','TresolanWSService',0,0)",
                  {{"WSDL", central.wsdlUrl()}});
    execCommitted(path, "INSERT INTO PROC_WS_VR (ID_PROC,ID_TRANS,STATUS,STATUS_EXEC_SCRIPT) VALUES (1,4,10,10)");
    QTemporaryDir home;
    qputenv("TRESOLAN_HOME", (home.path() + "/").toUtf8());
    // Reads a column as a number, which suits the status and counter columns; a null reads as 0.
    const auto row1 = [&](const QString& column) {
        return readCommitted(path, "SELECT " + column + " FROM PROC_WS_VR WHERE ID_PROC=1").toInt();
    };
    // Twelve documents of 20 brands use 240 keys, well under the 1000 between rounds, so rounds
    // never share a key. Document 3 of round 2 has keys 2060 to 2079. Raising either number beyond
    // a product of 1000 would mix the rounds.
    constexpr int kDocuments = 12, kBrandsEach = 20;
    // The brands of document d of a round: keys round*1000 + d*kBrandsEach + j, named after the round.
    const auto applied = [&](int round, int d) {
        // Counts the brands stored for one document: 20 means it is whole, 0 that it is absent,
        // and anything between that it was cut in the middle.
        return readCommitted(
                   path, "SELECT COUNT(*) FROM MARCA WHERE CVE_MARCA BETWEEN :A AND :B",
                   {{"A", round * 1000 + d * kBrandsEach}, {"B", round * 1000 + d * kBrandsEach + kBrandsEach - 1}})
            .toInt();
    };
    int idTrans = 0;
    // Leaves the loop's own defaults: up to ten rounds, a kill within 1.5 seconds, and a time
    // budget of 90 seconds.
    const KillLoop loop{"descarga-catalogos", {path}};
    const int rounds = loop.run(
        [&](int round) {
            QStringList reply{"0", "06/03/2024 08:00:00", "x", "y"};
            for (int d = 0; d < kDocuments; ++d) {
                QList<CatalogFixture::Record> brands;
                for (int j = 0; j < kBrandsEach; ++j)
                    brands << CatalogFixture::Record{{"idMarca", QString::number(round * 1000 + d * kBrandsEach + j)},
                                                     {"descMarca", "MARCA " + QString::number(round)}};
                reply << CatalogFixture::document("MARCAS", brands);
            }
            central.reply("atualizaProductos", reply);
            central.soap().script({{Step::Accept, int(QRandomGenerator::global()->bounded(400))}});
            // Kept before the child starts. A different ID_TRANS after the kill shows that the run
            // got as far as marking row 1.
            idTrans = row1("ID_TRANS");
        },
        [&](int round) {
            // Reads a count for each of the twelve documents and several columns of row 1, so one
            // connection is kept for them instead of attaching for each value.
            const ReadsOnOneConnection reads(path);
            int whole = 0;
            for (int d = 0; d < kDocuments; ++d) {
                const int brands = applied(round, d);
                EXPECT_TRUE(brands == 0 || brands == kBrandsEach) << d << ": " << brands;
                whole += brands == kBrandsEach ? 1 : 0;
            }
            const int status = row1("STATUS"), script = row1("STATUS_EXEC_SCRIPT");
            // Row 1 must agree with the documents found. An unchanged ID_TRANS or a STATUS of 1
            // allows no document at all. With STATUS 10, a script status of 0 allows any number of
            // whole documents, since the run was applying them, while 10 claims the end and needs
            // all twelve.
            if (row1("ID_TRANS") == idTrans) {
                EXPECT_EQ(whole, 0);  // killed before the run started
            } else if (status == 1) {
                EXPECT_EQ(script, 0);  // killed during the call
                EXPECT_EQ(whole, 0);
            } else {
                EXPECT_EQ(status, 10);
                EXPECT_TRUE(script == 0 || (script == 10 && whole == kDocuments)) << script << " " << whole;
            }
            // Plays the next start on a new connection, with the same reply still in the double.
            // Whatever the kill left, this run must succeed and complete every document.
            TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
            EXPECT_EQ(downloadOn(conn), QStringList{"PROCCESS SUCCESS..."});
            for (int d = 0; d < kDocuments; ++d)
                EXPECT_EQ(applied(round, d), kBrandsEach);
            EXPECT_EQ(row1("STATUS_EXEC_SCRIPT"), 10);
        });
    qunsetenv("TRESOLAN_HOME");
    // The loop can stop early on its time budget or on a failure; fewer than three rounds would
    // say little about random points.
    EXPECT_GE(rounds, 3);
}
