/*
 * Tests that turn a delivery route into a Carta Porte, the transport complement of a CFDI, and
 * follow it through XML, storage, reading back and preparation for stamping. Database tests share
 * a fixture that seeds a fresh database copy with one route, its sales, vehicle and driver. The
 * usual path is to fill a DTO from the route, add the weights and distances the fill leaves out,
 * compute the totals, obtain a row, save the DTO as XML under that row's id and ask for the text
 * to stamp. That order matters, because totals sum what the DTO holds at that moment and a save
 * needs an existing row. Expected texts are mostly compared exactly, while finished XML also goes
 * through a CFDI checker.
 */
#include "cfdi/data/TCARTAPORTEDAO.h"
#include "cfdi/records/cfdv40.h"
#include "cfdi/rules/RouteCartaPorteService.h"
#include "cfdi/rules/TCartaPorteService.h"
#include "cfdi/rules/TEditField.h"
#include "cfdi/rules/TUTILERIAS_CFDI_3_3.h"
#include "cfdi/rules/TUTILERIAS_CFDI_4_0.h"
#include "core/base/TCON_DB.h"
#include "inventory/rules/TTRASLADOSERVICE.h"
#include "platform/base/AppError.h"
#include "platform/xml/TXMLDocument.h"
#include "support/CfdiChecker.h"
#include "support/PrintTo.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs the work and turns an AppError into its message, so a refusal can be compared as text. An
// empty result means nothing was thrown, which lets a test expect success by comparing with "".
// Exceptions of other types are not caught here and fail the test that called it.
QString errorOf(const std::function<void()>& work)
{
    try {
        work();
    } catch (const AppError& e) {
        return e.message();
    }
    return {};
}

// The issuer's data as the fill expects it, keyed by name. RouteFill checks that these values
// become the "Origen" location. It is const and shared by the tests, so a test that needs a key
// missing works on a copy.
const TMapString kCompany{{"RFC_CIA", "EKU9003173C9"}, {"NOMBRE", "EMPRESA DEMOSTRACION"},
                          {"CALLE_CIA", "HIDALGO"},    {"NUMERO_CIA", "100"},
                          {"IDCOLONIA", "0001"},       {"IDMUNICIPIO", "039"},
                          {"IDESTADO", "NLE"},         {"CP_CIA", "64000"}};

// Route 7: folio 501 of customer 123 (generic RFC) with 2 of A, folio 502 of customer 45 with 3
// of A and 1 of B; vehicle 2 and driver 3. The fill's trace file lands in a folder of its own.
class CartaPorteService : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = TestDb::freshCopy("cartaporte_service");
        conn = std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        // The current directory has to be read before the switch, since TearDown goes back to it.
        // Going back also matters for the cleanup of the temporary folder, which some platforms
        // cannot delete while it is the current directory.
        previous = QDir::currentPath();
        QDir::setCurrent(work.path());
        // This customer has a name, a street and an exterior and interior number on purpose,
        // although its RFC is the generic one. RouteFill can then show that the fill drops those
        // values for the general public, not that they were absent from the table.
        sql("INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE, RFC, DIRECCION, NO_EXTERIOR, NO_INTERIOR, IDCOLONIA, "
            "IDLOCALIDAD, IDMUNICIPIO, IDESTADO, CP) VALUES (1, 123, 'MOSTRADOR', 'XAXX010101000', 'CALLE 1', '5', "
            "'B', '0001', '01', '039', 'JAL', '44100')");
        sql("INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE, RFC, DIRECCION, NO_EXTERIOR, NO_INTERIOR, REFERENCIA, "
            "IDCOLONIA, IDLOCALIDAD, IDMUNICIPIO, IDESTADO, CP) VALUES (1, 45, 'UNIVERSIDAD ROBOTICA', "
            "'URE180429TM6', 'AV. SUR', '20', '3', 'ESQUINA', '0001', '02', '039', 'NLE', '64000')");
        sql("INSERT INTO UNIDAD (CVE_UNIDAD, DESCRIPCION, ID_UNIDAD_SAT) VALUES (1, 'PIEZA', 'H87')");
        sql("INSERT INTO PRODUCTO_GRAL (CIA, MATERIAL, NOMBRE, ID_PRODSERV_SAT) VALUES (1, 'LEC001', 'LECHE', "
            "'50131700')");
        sql("INSERT INTO PRODUCTO_GRAL (CIA, MATERIAL, NOMBRE, ID_PRODSERV_SAT) VALUES (1, 'AZU001', 'AZUCAR', "
            "'50161509')");
        sale(501, 123);
        sale(502, 45);
        // Product A is sold in both folios and B in one, so the fill has to merge lines: A becomes
        // a single good of 2 + 3 = 5 with two deliveries, and B a good of 1 with one delivery.
        line(501, 1, "A", "LEC001", 2);
        line(502, 1, "A", "LEC001", 3);
        line(502, 2, "B", "AZU001", 1);
        sql("INSERT INTO RUTA (ID_RUTA, ID_CHOFER, ID_VEHICULO) VALUES (7, 3, 2)");
        sql("INSERT INTO VEHICULO (ID_VEHICULO, IDPERMISOSCT, NUMPERMISOSCT, IDCONFVEHICULAR, PLACAS, ANIO, "
            "ASEGURADORA, POLIZASEGURO) VALUES (2, 'TPAF01', 'P-1', 'C2', 'ABC123', 2020, 'SEGUROS', 'POL-9')");
        sql("INSERT INTO EMPLEADO (ID_EMPLEADO, RFC_EMP, LICENCIA, TIPO_FIGURA, NOMBRES, APELLIDOS) "
            "VALUES (3, 'VAAM130719H60', 'LIC-1', '01', 'MARIO', 'VAZQUEZ')");
    }
    void TearDown() override
    {
        QDir::setCurrent(previous);
        // The transfer service keeps its Carta Porte service in static state, which outlives the
        // fixture. Clearing it here stops the one installed by a test from reaching the tests that
        // run after it.
        TTRASLADOSERVICE::setCartaPorte(nullptr);
    }
    // Writes by database path and not through conn, so the seeded rows reach the service as data
    // that another connection has put there.
    void sql(const QString& text, const QVariantMap& params = {}) { execCommitted(path, text, params); }
    void sale(int folio, int cliente)
    {
        // A sale needs two rows to count for a route: the document itself and its entry in
        // RUTA_DET. The route is fixed at 7 here; route() does the same for other route numbers.
        sql("INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, FECHA, TOTAL, STATUS, CLIENTE) VALUES (1, 1, 'A', :F, "
            "CURRENT_TIMESTAMP, 100, 0, :C)",
            {{"F", folio}, {"C", cliente}});
        sql("INSERT INTO RUTA_DET (ID_RUTA, CIA, TIPO_DOC, SERIE, FOLIO, STATUS_RD) VALUES (7, 1, 1, 'A', :F, 0)",
            {{"F", folio}});
    }
    void line(int folio, int ctrl, const QString& cb, const QString& producto, double cantidad)
    {
        // The line's own name is "PRODUCTO " plus the code, so code A gives "PRODUCTO A", which
        // differs from the catalogue name "LECHE". The expected Descripcion therefore shows that
        // the text comes from the sale line. Unit 1 leads to the SAT key H87 through UNIDAD.
        sql("INSERT INTO FAC_DET (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, PRODUCTO, CB, CANTIDAD, NOMBRE, CVE_UNIDAD, "
            "FACTOR_CONV) VALUES (1, 1, 'A', :F, :C, :P, :CB, :Q, :N, 1, 1)",
            {{"F", folio}, {"C", ctrl}, {"P", producto}, {"CB", cb}, {"Q", cantidad}, {"N", "PRODUCTO " + cb}});
    }
    QString stored(int trx) const
    {
        // Reads by path instead of through conn, so the check looks at what was stored
        // independently of the connection the service used to store it.
        return readCommitted(path, "SELECT XML FROM FAC_ELEC_CARTAPORTE WHERE TRX_CP=:T", {{"T", trx}}).toString();
    }
    // Route `ruta` (driver `chofer`, vehicle 2) delivering sale `folio` of customer 45 with one
    // line of `cantidad` of product A.
    void route(int ruta, int folio, double cantidad, int chofer)
    {
        sql("INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, FECHA, TOTAL, STATUS, CLIENTE) VALUES (1, 1, 'A', :F, "
            "CURRENT_TIMESTAMP, 100, 0, 45)",
            {{"F", folio}});
        sql("INSERT INTO RUTA_DET (ID_RUTA, CIA, TIPO_DOC, SERIE, FOLIO, STATUS_RD) VALUES (:R, 1, 1, 'A', :F, 0)",
            {{"R", ruta}, {"F", folio}});
        line(folio, 1, "A", "LEC001", cantidad);
        // The driver must already exist in EMPLEADO for the figure to be filled, so callers insert
        // theirs first. Vehicle 2 comes from SetUp.
        sql("INSERT INTO RUTA (ID_RUTA, ID_CHOFER, ID_VEHICULO) VALUES (:R, :C, 2)", {{"R", ruta}, {"C", chofer}});
    }
    // The Carta Porte filled from the route and completed as the editor does (each good weighing
    // `peso` kg, the vehicle's gross weight, each destination's distance), saved for exit folio
    // `folioSalida`, as it goes to be stamped.
    QString forStamping(int ruta, int folioSalida, const QString& peso)
    {
        TCARTA_PORTE cp;
        TCartaPorteService::FILL_PRODUCTOS_TO_CP_FROM_RUTA(ruta, *conn, cp, kCompany);
        // The fill sets only the number of goods in this header. The weight unit, like the weights
        // below, is something the user supplies in the editor, so it is added by hand here.
        cp.CP_MERCANCIA->CP_MERCANCIA_HEAD.insert("UnidadPeso", "KGM");
        for (TMERCANCIA& good : cp.CP_MERCANCIA->MERCANCIAS)
            good.MERCANCIA_HEAD.insert("PesoEnKg", peso);
        // The map is empty when the fill found no vehicle. The guard keeps the gross weight from
        // becoming the sole attribute of a vehicle that is not there.
        if (!cp.CP_MERCANCIA->AUTOTRANSPORTE.AUTOTRASPORTE_IDENTVEHI.isEmpty())
            cp.CP_MERCANCIA->AUTOTRANSPORTE.AUTOTRASPORTE_IDENTVEHI.insert("PesoBrutoVehicular", "7.5");
        // Distances belong to destinations, so the origin is skipped. A route built by route() has
        // one sale and so one destination, which makes the total distance 18.5.
        for (TUBICACION& u : cp.CP_UBICACIONES)
            if (u.UBICACION_HEAD.value("TipoUbicacion") == "Destino")
                u.UBICACION_HEAD.insert("DistanciaRecorrida", "18.5");
        // Both totals read the goods and locations as they are now, so they must follow the loops
        // above. Called earlier, they would sum goods without weights and destinations without
        // distances.
        TCartaPorteService::VALIDAR_PESO_TOTAL_MERCANCIA(cp);
        TCartaPorteService::VALIDAR_TOTAL_DISTANCIA_RECORRIDA_TOTAL(cp);
        TCARTAPORTEBEAN row;
        // Gives the row whose TRX_CP the save needs. The save refuses an id without a row, so it
        // cannot come first.
        TCartaPorteService::find_OR_Create_CartaProteDTO(folioSalida, *conn, TCartaPorteService::kCARTA_PORTE, row);
        TCartaPorteService::SAVE_CP_FROM_DTO_TO_XML(row.TRX_CP, cp, *conn);
        // The row variable was filled before the save, so the record is looked up again to hand
        // over the one that now holds the XML.
        return TCartaPorteService::FOR_STAMPING(*TCartaPorteService::FIND_CARTAPORTE(row, *conn), *conn);
    }

    QString path;
    // This is the connection handed to the service under test, while path serves the fixture's own
    // reads and writes.
    std::unique_ptr<TCON_DB> conn;
    // Becomes the current directory in SetUp, so files the service writes with a relative name,
    // such as cpresult3.XML, end up here and disappear with the object.
    QTemporaryDir work;
    QString previous;
};

// Date and time change from run to run, so the tests check their form and not their value. The
// pattern takes whole seconds, with no fraction and no time zone, as in 2026-05-04T12:30:00.
const QRegularExpression kCfdiDateTime("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$");

}  // namespace

// Checks what the fill alone produces, before anything is typed in the editor. Maps are compared
// whole, so an unexpected extra attribute fails the test just like a missing one.
TEST_F(CartaPorteService, RouteFill)
{
    TCARTA_PORTE cp;
    TCartaPorteService::FILL_PRODUCTOS_TO_CP_FROM_RUTA(7, *conn, cp, kCompany);

    // The total distance is already present as "0", because the fill gives the destinations no
    // distance yet. It takes its real value from a later call to
    // VALIDAR_TOTAL_DISTANCIA_RECORRIDA_TOTAL.
    EXPECT_EQ(cp.CP_HEAD, (TCP_ATRIBUTOS{{"Version", "3.0"}, {"TranspInternac", "No"}, {"TotalDistRec", "0"}}));
    // One origin for the company plus one destination for each of the two customers.
    ASSERT_EQ(cp.CP_UBICACIONES.size(), 3);
    TCP_ATRIBUTOS origen = cp.CP_UBICACIONES[0].UBICACION_HEAD;
    // take() removes the time from this local copy while checking it, so what remains is fixed and
    // can be compared exactly. The DTO itself keeps its value.
    EXPECT_TRUE(kCfdiDateTime.match(origen.take("FechaHoraSalidaLlegada")).hasMatch());
    EXPECT_EQ(origen, (TCP_ATRIBUTOS{{"TipoUbicacion", "Origen"},
                                     {"IDUbicacion", "OR000001"},
                                     {"RFCRemitenteDestinatario", "EKU9003173C9"},
                                     {"NombreRemitenteDestinatario", "EMPRESA DEMOSTRACION"}}));
    // The company map has no country, so "MEX" comes from the fill. The same holds for the
    // customers' addresses below.
    EXPECT_EQ(cp.CP_UBICACIONES[0].UBICACION_DOMICILIO, (TCP_ATRIBUTOS{{"Calle", "HIDALGO"},
                                                                       {"NumeroExterior", "100"},
                                                                       {"Colonia", "0001"},
                                                                       {"Municipio", "039"},
                                                                       {"Estado", "NLE"},
                                                                       {"CodigoPostal", "64000"},
                                                                       {"Pais", "MEX"}}));
    // The general public: no name, street, colonia, locality or numbers.
    TCP_ATRIBUTOS publico = cp.CP_UBICACIONES[1].UBICACION_HEAD;
    EXPECT_TRUE(kCfdiDateTime.match(publico.take("FechaHoraSalidaLlegada")).hasMatch());
    EXPECT_EQ(publico, (TCP_ATRIBUTOS{{"TipoUbicacion", "Destino"},
                                      {"IDUbicacion", "DE000123"},
                                      {"RFCRemitenteDestinatario", "XAXX010101000"}}));
    EXPECT_EQ(cp.CP_UBICACIONES[1].UBICACION_DOMICILIO,
              (TCP_ATRIBUTOS{{"Municipio", "039"}, {"Estado", "JAL"}, {"CodigoPostal", "44100"}, {"Pais", "MEX"}}));
    // A destination's id is "DE" and the customer number padded to six digits: 45 gives DE000045
    // and 123 gives DE000123. The carried quantities below refer to destinations by these ids, so
    // both places have to build them alike.
    EXPECT_EQ(cp.CP_UBICACIONES[2].UBICACION_HEAD.value("IDUbicacion"), "DE000045");
    EXPECT_EQ(cp.CP_UBICACIONES[2].UBICACION_HEAD.value("NombreRemitenteDestinatario"), "UNIVERSIDAD ROBOTICA");
    EXPECT_EQ(cp.CP_UBICACIONES[2].UBICACION_DOMICILIO, (TCP_ATRIBUTOS{{"Calle", "AV. SUR"},
                                                                       {"NumeroExterior", "20"},
                                                                       {"NumeroInterior", "3"},
                                                                       {"Referencia", "ESQUINA"},
                                                                       {"Colonia", "0001"},
                                                                       {"Localidad", "02"},
                                                                       {"Municipio", "039"},
                                                                       {"Estado", "NLE"},
                                                                       {"CodigoPostal", "64000"},
                                                                       {"Pais", "MEX"}}));

    ASSERT_TRUE(cp.CP_MERCANCIA);
    // Counts the goods after merging: 2, not the 3 sale lines nor the 6 units sold. The total
    // weight is missing because no good has a weight yet.
    EXPECT_EQ(cp.CP_MERCANCIA->CP_MERCANCIA_HEAD, (TCP_ATRIBUTOS{{"NumTotalMercancias", "2"}}));
    ASSERT_EQ(cp.CP_MERCANCIA->MERCANCIAS.size(), 2);
    const TMERCANCIA& a = cp.CP_MERCANCIA->MERCANCIAS[0];
    EXPECT_EQ(a.MERCANCIA_HEAD, (TCP_ATRIBUTOS{{"BienesTransp", "50131700"},
                                               {"ClaveUnidad", "H87"},
                                               {"Descripcion", "PRODUCTO A"},
                                               {"MaterialPeligroso", "No"},
                                               {"Cantidad", "5"}}));
    // One entry per delivery, each linking the origin to a destination. The entries add up to the
    // good's own Cantidad, here 2 + 3 = 5.
    EXPECT_EQ(a.CANTIDAD_TRANSPORTA_LISTA,
              (QList<TCP_ATRIBUTOS>{{{"Cantidad", "2"}, {"IDOrigen", "OR000001"}, {"IDDestino", "DE000123"}},
                                    {{"Cantidad", "3"}, {"IDOrigen", "OR000001"}, {"IDDestino", "DE000045"}}}));
    EXPECT_EQ(cp.CP_MERCANCIA->MERCANCIAS[1].MERCANCIA_HEAD.value("Cantidad"), "1");
    EXPECT_EQ(cp.CP_MERCANCIA->MERCANCIAS[1].CANTIDAD_TRANSPORTA_LISTA.size(), 1);

    const TAUTOTRASPORTE& t = cp.CP_MERCANCIA->AUTOTRANSPORTE;
    EXPECT_EQ(t.AUTOTRASPORTE_HEAD, (TCP_ATRIBUTOS{{"PermSCT", "TPAF01"}, {"NumPermisoSCT", "P-1"}}));
    // The vehicle's gross weight is not filled from the table, which is why tests that go on to
    // stamping insert PesoBrutoVehicular themselves.
    EXPECT_EQ(t.AUTOTRASPORTE_IDENTVEHI,
              (TCP_ATRIBUTOS{{"ConfigVehicular", "C2"}, {"PlacaVM", "ABC123"}, {"AnioModeloVM", "2020"}}));
    EXPECT_EQ(t.AUTOTRASPORTE_SEGUROS, (TCP_ATRIBUTOS{{"AseguraRespCivil", "SEGUROS"}, {"PolizaRespCivil", "POL-9"}}));
    ASSERT_EQ(cp.CP_TIPOFIGURA.size(), 1);
    // The figure's name is NOMBRES and APELLIDOS joined by one space.
    EXPECT_EQ(cp.CP_TIPOFIGURA[0].TIPO_FIGURA_HEAD, (TCP_ATRIBUTOS{{"RFCFigura", "VAAM130719H60"},
                                                                   {"NumLicencia", "LIC-1"},
                                                                   {"TipoFigura", "01"},
                                                                   {"NombreFigura", "MARIO VAZQUEZ"}}));

    // A second fill into goods that already hold their count fails.
    EXPECT_EQ(errorOf([&] { TCartaPorteService::FILL_PRODUCTOS_TO_CP_FROM_ITEMS({}, cp, *conn); }),
              "Duplicates not allowed");
}

TEST_F(CartaPorteService, RouteFillRefusalsAndEmptyRoutes)
{
    TCARTA_PORTE cp;
    // The key is removed from a copy. The route does have documents, so the fill needs the
    // sender's RFC for the origin and refuses without it.
    TMapString sinRfc = kCompany;
    sinRfc.remove("RFC_CIA");
    EXPECT_EQ(errorOf([&] { TCartaPorteService::FILL_PRODUCTOS_TO_CP_FROM_RUTA(7, *conn, cp, sinRfc); }),
              "Error al obetener RFC emisor");

    // A route without documents: no locations, no lines, a count of 0; no vehicle row, no figure.
    TCARTA_PORTE vacio;
    // Route 8 was never seeded. The company map is empty as well and the fill still succeeds, so
    // the RFC refused above is not demanded when the route has no documents.
    TCartaPorteService::FILL_PRODUCTOS_TO_CP_FROM_RUTA(8, *conn, vacio, {});
    EXPECT_TRUE(vacio.CP_UBICACIONES.isEmpty());
    ASSERT_TRUE(vacio.CP_MERCANCIA);
    EXPECT_TRUE(vacio.CP_MERCANCIA->MERCANCIAS.isEmpty());
    EXPECT_EQ(vacio.CP_MERCANCIA->CP_MERCANCIA_HEAD.value("NumTotalMercancias"), "0");
    EXPECT_TRUE(vacio.CP_TIPOFIGURA.isEmpty());
}

// Covers the two totals on DTOs built by hand, including the cases of no goods, a weight that is
// not a number and no locations.
TEST_F(CartaPorteService, Totals)
{
    TCARTA_PORTE cp;
    TCartaPorteService::VALIDAR_PESO_TOTAL_MERCANCIA(cp);
    EXPECT_FALSE(cp.CP_MERCANCIA) << "no goods object: nothing changes";
    cp.CP_MERCANCIA.emplace();
    // The weight "abc" counts as zero in the sum, 10.5 + 0 + 4 = 14.5, but its good still counts,
    // so NumTotalMercancias is 3.
    for (const char* peso : {"10.5", "abc", "4"}) {
        TMERCANCIA m;
        m.MERCANCIA_HEAD.insert("PesoEnKg", peso);
        cp.CP_MERCANCIA->MERCANCIAS.append(m);
    }
    TCartaPorteService::VALIDAR_PESO_TOTAL_MERCANCIA(cp);
    EXPECT_EQ(cp.CP_MERCANCIA->CP_MERCANCIA_HEAD.value("PesoBrutoTotal"), "14.5");
    EXPECT_EQ(cp.CP_MERCANCIA->CP_MERCANCIA_HEAD.value("NumTotalMercancias"), "3");

    TCartaPorteService::VALIDAR_TOTAL_DISTANCIA_RECORRIDA_TOTAL(cp);
    // Without locations the total is still written, as "0", and not left out.
    EXPECT_EQ(cp.CP_HEAD.value("TotalDistRec"), "0");
    cp.CP_UBICACIONES.resize(3);
    // The origin carries a distance here to prove that it is ignored: 12.5 + 30 = 42.5, whereas
    // counting the 99 would give 141.5.
    cp.CP_UBICACIONES[0].UBICACION_HEAD = {{"TipoUbicacion", "Origen"}, {"DistanciaRecorrida", "99"}};
    cp.CP_UBICACIONES[1].UBICACION_HEAD = {{"TipoUbicacion", "Destino"}, {"DistanciaRecorrida", "12.5"}};
    cp.CP_UBICACIONES[2].UBICACION_HEAD = {{"TipoUbicacion", "Destino"}, {"DistanciaRecorrida", "30"}};
    TCartaPorteService::VALIDAR_TOTAL_DISTANCIA_RECORRIDA_TOTAL(cp);
    EXPECT_EQ(cp.CP_HEAD.value("TotalDistRec"), "42.5");
}

// Loads the goods of a single document, folio 502, instead of a whole route. With no route there
// are no origins and destinations to link, so the goods carry no delivery entries.
TEST_F(CartaPorteService, DocumentLinesAsGoods)
{
    TCARTA_PORTE cp;
    TCartaPorteService::LOAD_PRODUCTOS_FROM_TRASLADO_TO_CP("A", 1, cp, *conn, 502);
    ASSERT_TRUE(cp.CP_MERCANCIA);
    ASSERT_EQ(cp.CP_MERCANCIA->MERCANCIAS.size(), 2);
    EXPECT_EQ(cp.CP_MERCANCIA->MERCANCIAS[0].MERCANCIA_HEAD, (TCP_ATRIBUTOS{{"BienesTransp", "50131700"},
                                                                            {"Descripcion", "PRODUCTO A"},
                                                                            {"ClaveUnidad", "H87"},
                                                                            {"Cantidad", "3"},
                                                                            {"MaterialPeligroso", "No"}}));
    EXPECT_TRUE(cp.CP_MERCANCIA->MERCANCIAS[0].CANTIDAD_TRANSPORTA_LISTA.isEmpty());
    // The header stays empty after this load, unlike after the route fill. The writer leaves out
    // goods whose header is empty, as WriterGolden shows, so the totals have to be computed before
    // such a DTO is written.
    EXPECT_TRUE(cp.CP_MERCANCIA->CP_MERCANCIA_HEAD.isEmpty());
}

namespace {

// A complete DTO for the writing and reading tests. Its attributes are listed in another order
// than the expected XML has them, so WriterGolden also shows that the order comes from the writer.
// Two figures and two locations exercise the repeated elements.
TCARTA_PORTE fullDto()
{
    TCARTA_PORTE cp;
    cp.CP_HEAD = {{"IdCCP", "CCC5B1D0-1A2B-4C3D-8E4F-5A6B7C8D9E0F"},
                  {"TotalDistRec", "12"},
                  {"TranspInternac", "No"},
                  {"Version", "3.0"}};
    cp.CP_UBICACIONES.resize(2);
    cp.CP_UBICACIONES[0].UBICACION_HEAD = {{"FechaHoraSalidaLlegada", "2026-05-04T12:30:00"},
                                           {"RFCRemitenteDestinatario", "EKU9003173C9"},
                                           {"TipoUbicacion", "Origen"},
                                           {"IDUbicacion", "OR000001"}};
    cp.CP_UBICACIONES[0].UBICACION_DOMICILIO = {
        {"CodigoPostal", "64000"}, {"Pais", "MEX"}, {"Estado", "NLE"}, {"Municipio", "039"}, {"Calle", "HIDALGO"}};
    // This location has no address on purpose: the writer must then omit the Domicilio element and
    // not write an empty one.
    cp.CP_UBICACIONES[1].UBICACION_HEAD = {{"TipoUbicacion", "Destino"},
                                           {"IDUbicacion", "DE000045"},
                                           {"RFCRemitenteDestinatario", "URE180429TM6"},
                                           {"FechaHoraSalidaLlegada", "2026-05-04T14:00:00"},
                                           {"DistanciaRecorrida", "12"}};
    cp.CP_MERCANCIA.emplace();
    cp.CP_MERCANCIA->CP_MERCANCIA_HEAD = {{"NumTotalMercancias", "1"}, {"UnidadPeso", "KGM"}, {"PesoBrutoTotal", "5"}};
    TMERCANCIA m;
    m.MERCANCIA_HEAD = {{"PesoEnKg", "5"},
                        {"Cantidad", "5"},
                        {"Descripcion", "LECHE"},
                        {"ClaveUnidad", "H87"},
                        {"BienesTransp", "50131700"},
                        {"MaterialPeligroso", "No"}};
    m.DETALLE_MERCANCIA = {
        {"NumPiezas", "5"}, {"PesoTara", "0.5"}, {"PesoNeto", "4.5"}, {"PesoBruto", "5"}, {"UnidadPesoMerc", "KGM"}};
    m.CANTIDAD_TRANSPORTA_LISTA = {{{"IDDestino", "DE000045"}, {"IDOrigen", "OR000001"}, {"Cantidad", "5"}}};
    cp.CP_MERCANCIA->MERCANCIAS.append(m);
    TAUTOTRASPORTE& t = cp.CP_MERCANCIA->AUTOTRANSPORTE;
    t.AUTOTRASPORTE_HEAD = {{"NumPermisoSCT", "P-1"}, {"PermSCT", "TPAF01"}};
    t.AUTOTRASPORTE_IDENTVEHI = {
        {"PesoBrutoVehicular", "8.5"}, {"AnioModeloVM", "2020"}, {"PlacaVM", "ABC123"}, {"ConfigVehicular", "C2"}};
    t.AUTOTRASPORTE_SEGUROS = {{"PolizaRespCivil", "POL-9"}, {"AseguraRespCivil", "SEGUROS"}};
    cp.CP_TIPOFIGURA.resize(2);
    cp.CP_TIPOFIGURA[0].TIPO_FIGURA_HEAD = {{"NombreFigura", "MARIO VAZQUEZ"},
                                            {"RFCFigura", "VAAM130719H60"},
                                            {"TipoFigura", "01"},
                                            {"NumLicencia", "LIC-0001"}};
    cp.CP_TIPOFIGURA[1].TIPO_FIGURA_HEAD = {{"NombreFigura", "ANA RUIZ"},
                                            {"TipoFigura", "01"},
                                            {"RFCFigura", "RUAA800101AB1"},
                                            {"NumLicencia", "LIC-0002"}};
    return cp;
}

const QByteArray kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
// A start tag left open, so that a test can append attributes or close it with ">". The same
// namespace is bound both as the default and to a prefix, while the elements themselves are
// written without the prefix.
const QByteArray kRoot = "<CartaPorte xmlns=\"http://www.sat.gob.mx/CartaPorte30\" "
                         "xmlns:cartaporte30=\"http://www.sat.gob.mx/CartaPorte30\"";

}  // namespace

// Compares the XML as one exact string, so a change in element order, attribute order or spacing
// fails here.
TEST_F(CartaPorteService, WriterGolden)
{
    EXPECT_EQ(
        TCartaPorteService::CP_TO_XML(fullDto()),
        kDeclaration + kRoot
            + " Version=\"3.0\" TranspInternac=\"No\" TotalDistRec=\"12\" "
              "IdCCP=\"CCC5B1D0-1A2B-4C3D-8E4F-5A6B7C8D9E0F\"><Ubicaciones>"
              "<Ubicacion IDUbicacion=\"OR000001\" TipoUbicacion=\"Origen\" RFCRemitenteDestinatario=\"EKU9003173C9\" "
              "FechaHoraSalidaLlegada=\"2026-05-04T12:30:00\"><Domicilio Calle=\"HIDALGO\" "
              "Municipio=\"039\" Estado=\"NLE\" Pais=\"MEX\" CodigoPostal=\"64000\"/></Ubicacion>"
              "<Ubicacion IDUbicacion=\"DE000045\" TipoUbicacion=\"Destino\" RFCRemitenteDestinatario=\"URE180429TM6\" "
              "FechaHoraSalidaLlegada=\"2026-05-04T14:00:00\" DistanciaRecorrida=\"12\"/></Ubicaciones>"
              "<Mercancias PesoBrutoTotal=\"5\" UnidadPeso=\"KGM\" NumTotalMercancias=\"1\">"
              "<Mercancia BienesTransp=\"50131700\" PesoEnKg=\"5\" Descripcion=\"LECHE\" Cantidad=\"5\" "
              "ClaveUnidad=\"H87\" MaterialPeligroso=\"No\"><CantidadTransporta Cantidad=\"5\" IDOrigen=\"OR000001\" "
              "IDDestino=\"DE000045\"/><DetalleMercancia UnidadPesoMerc=\"KGM\" PesoBruto=\"5\" PesoNeto=\"4.5\" "
              "PesoTara=\"0.5\" NumPiezas=\"5\"/></Mercancia>"
              "<Autotransporte PermSCT=\"TPAF01\" NumPermisoSCT=\"P-1\"><IdentificacionVehicular "
              "ConfigVehicular=\"C2\" "
              "PlacaVM=\"ABC123\" AnioModeloVM=\"2020\" PesoBrutoVehicular=\"8.5\"/><Seguros "
              "AseguraRespCivil=\"SEGUROS\" "
              "PolizaRespCivil=\"POL-9\"/></Autotransporte></Mercancias>"
              "<FiguraTransporte><TiposFigura TipoFigura=\"01\" RFCFigura=\"VAAM130719H60\" NumLicencia=\"LIC-0001\" "
              "NombreFigura=\"MARIO VAZQUEZ\"/><TiposFigura TipoFigura=\"01\" RFCFigura=\"RUAA800101AB1\" "
              "NumLicencia=\"LIC-0002\" NombreFigura=\"ANA RUIZ\"/></FiguraTransporte></CartaPorte>");

    // The three sections are written even for an empty DTO, as empty elements, whereas attributes
    // without a value are left out entirely.
    EXPECT_EQ(TCartaPorteService::CP_TO_XML(TCARTA_PORTE()),
              kDeclaration + kRoot + "><Ubicaciones/><Mercancias/><FiguraTransporte/></CartaPorte>");

    // Goods without header attributes: neither goods nor road transport are written.
    TCARTA_PORTE sinEncabezado = fullDto();
    // Only the header is cleared; the goods and the vehicle are still in the DTO. Their
    // disappearance from the XML is thus caused by the empty header alone.
    sinEncabezado.CP_MERCANCIA->CP_MERCANCIA_HEAD.clear();
    const QByteArray xml = TCartaPorteService::CP_TO_XML(sinEncabezado);
    EXPECT_TRUE(xml.contains("<Mercancias/>")) << xml.toStdString();
    EXPECT_FALSE(xml.contains("Autotransporte"));
}

// Follows one stored row through saving, reading and saving again, then checks that failed saves
// leave the stored text alone.
TEST_F(CartaPorteService, StoredWrittenReadAndWrittenAgain)
{
    TCARTAPORTEBEAN row;
    TCartaPorteService::find_OR_Create_CartaProteDTO(900, *conn, 1, row);
    const QString first = TCartaPorteService::SAVE_CP_FROM_DTO_TO_XML(row.TRX_CP, fullDto(), *conn);
    EXPECT_EQ(stored(row.TRX_CP), first);
    EXPECT_TRUE(cfdichecker::passes(first.toUtf8()));
    // The save also leaves a copy of the XML in the current directory, which SetUp pointed at the
    // temporary folder.
    QFile trace(work.filePath("cpresult3.XML"));
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(trace.readAll()), first);

    const auto read = TCartaPorteService::GET_CP_DTO(row.TRX_CP, *conn);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->CP_TIPOFIGURA.size(), 2);
    EXPECT_EQ(read->CP_MERCANCIA->MERCANCIAS[0].DETALLE_MERCANCIA,
              fullDto().CP_MERCANCIA->MERCANCIAS[0].DETALLE_MERCANCIA);
    // Saving what was just read must reproduce the first text exactly, so a value lost or altered
    // on reading would show up here.
    EXPECT_EQ(TCartaPorteService::SAVE_CP_FROM_DTO_TO_XML(row.TRX_CP, *read, *conn), first);

    // A count of pieces that is no number: the conversion error, nothing stored.
    TCARTA_PORTE malo = fullDto();
    // NumPiezas has to be a whole number, so "x" makes the save fail. The row must still hold the
    // earlier text, which means the conversion fails before anything is stored.
    malo.CP_MERCANCIA->MERCANCIAS[0].DETALLE_MERCANCIA["NumPiezas"] = "x";
    EXPECT_EQ(errorOf([&] { TCartaPorteService::SAVE_CP_FROM_DTO_TO_XML(row.TRX_CP, malo, *conn); }),
              "'x' no es un valor entero válido");
    EXPECT_EQ(stored(row.TRX_CP), first);

    // Unknown row id: refused, nothing stored.
    const int rows = readCommitted(path, "SELECT COUNT(*) FROM FAC_ELEC_CARTAPORTE").toInt();
    EXPECT_EQ(errorOf([&] { TCartaPorteService::SAVE_CP_FROM_DTO_TO_XML(row.TRX_CP + 50, fullDto(), *conn); }),
              "Error: NO EXISTE EL COMPLEMENTO " + QString::number(row.TRX_CP + 50));
    EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM FAC_ELEC_CARTAPORTE").toInt(), rows);

    // An empty row reads as none; so does a missing one.
    TCARTAPORTEBEAN empty;
    // A newly created row has no XML yet. Callers see it just like an absent row, so an empty
    // result from GET_CP_DTO does not prove that the row is missing.
    TCartaPorteService::find_OR_Create_CartaProteDTO(901, *conn, 1, empty);
    EXPECT_FALSE(TCartaPorteService::GET_CP_DTO(empty.TRX_CP, *conn));
    EXPECT_FALSE(TCartaPorteService::GET_CP_DTO(99999, *conn));
}

// A route's quantities and weights go into its Carta Porte as plain decimals, never in exponent
// form, which the SAT's schema refuses: the goods' and the carried quantities, and the total weight.
TEST_F(CartaPorteService, ARoutesNumbersAreWrittenWithoutExponent)
{
    // Driver 3 has the licence "LIC-1", only five characters long. The XML of this test has to
    // pass the checker, so it brings a driver with a longer one.
    sql("INSERT INTO EMPLEADO (ID_EMPLEADO, RFC_EMP, LICENCIA, TIPO_FIGURA, NOMBRES, APELLIDOS) "
        "VALUES (4, 'GORP850202CD2', 'LIC1234567', '01', 'PEDRO', 'GOMEZ')");
    // Each case gives a quantity, a weight and the texts expected for them. Large and small values
    // are the risky ones: Qt's general number format with its default six digits would turn
    // 1000000 into "1e+06".
    const struct {
        double cantidad;
        const char* peso;
        const char* cantidadTexto;
        const char* pesoTotal;
    } cases[] = {
        {100000, "1", "100000", "1"},   {300000, "1", "300000", "1"},   {1000000, "1", "1000000", "1"},
        {0.0001, "1", "0.0001", "1"},   {99999.5, "1", "99999.5", "1"}, {1, "100000", "1", "100000"},
        {1, "1000000", "1", "1000000"},
    };
    int ruta = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cantidadTexto) + " de " + c.peso + " kg");
        // Each case gets its own route, sale and exit folio, so their rows never mix: route 20
        // delivers sale 620 and is saved under exit folio 720, the next uses 21, 621 and 721.
        route(ruta, 600 + ruta, c.cantidad, 4);
        const QString xml = forStamping(ruta, 700 + ruta, c.peso);
        // The quantity must appear twice, once in the good and once in its single delivery. The
        // leading space keeps the search from matching the end of a longer attribute name.
        EXPECT_EQ(xml.count(QString(" Cantidad=\"%1\" ").arg(c.cantidadTexto)), 2) << xml.toStdString();
        // PesoEnKg is the weight of the whole good, not of one unit, so 100000 units with a weight
        // of "1" still total "1".
        EXPECT_TRUE(xml.contains(QString("PesoBrutoTotal=\"%1\"").arg(c.pesoTotal))) << xml.toStdString();
        EXPECT_TRUE(cfdichecker::passes(xml.toUtf8()));
        ++ruta;
    }
}

// Sums of quantities, weights and distances are written at the decimals the schema takes, not
// with the binary tail of their doubles (0.1 + 0.2 is "0.3", never "0.30000000000000004").
TEST_F(CartaPorteService, ARoutesSumsAreWrittenAtTheSchemasDecimals)
{
    sql("UPDATE FAC_DET SET CANTIDAD = 0.1 WHERE FOLIO = 501");
    // Folio 502 has two lines and both become 0.2. Good A then sums 0.1 + 0.2 over the two folios,
    // while B is 0.2 alone.
    sql("UPDATE FAC_DET SET CANTIDAD = 0.2 WHERE FOLIO = 502");
    // The driver's seeded licence is replaced by a longer one because the finished XML goes
    // through the checker below.
    sql("UPDATE EMPLEADO SET LICENCIA = 'LIC1234567' WHERE ID_EMPLEADO = 3");
    TCARTA_PORTE cp;
    TCartaPorteService::FILL_PRODUCTOS_TO_CP_FROM_RUTA(7, *conn, cp, kCompany);
    cp.CP_MERCANCIA->CP_MERCANCIA_HEAD.insert("UnidadPeso", "KGM");
    ASSERT_EQ(cp.CP_MERCANCIA->MERCANCIAS.size(), 2);
    cp.CP_MERCANCIA->MERCANCIAS[0].MERCANCIA_HEAD.insert("PesoEnKg", "0.1");
    cp.CP_MERCANCIA->MERCANCIAS[1].MERCANCIA_HEAD.insert("PesoEnKg", "0.2");
    cp.CP_MERCANCIA->AUTOTRANSPORTE.AUTOTRASPORTE_IDENTVEHI.insert("PesoBrutoVehicular", "7.5");
    // The two values are handed out in the order of the destinations. The list must hold one for
    // each destination, since takeFirst() may not be called on an empty list.
    QStringList distances{"0.1", "0.2"};
    for (TUBICACION& u : cp.CP_UBICACIONES)
        if (u.UBICACION_HEAD.value("TipoUbicacion") == "Destino")
            u.UBICACION_HEAD.insert("DistanciaRecorrida", distances.takeFirst());
    TCartaPorteService::VALIDAR_PESO_TOTAL_MERCANCIA(cp);
    TCartaPorteService::VALIDAR_TOTAL_DISTANCIA_RECORRIDA_TOTAL(cp);
    // This sum was made by the fill, while the weight and the distance below come from the two
    // total calls. The three are computed in separate places, so each one is checked.
    EXPECT_EQ(cp.CP_MERCANCIA->MERCANCIAS[0].MERCANCIA_HEAD.value("Cantidad"), "0.3");
    EXPECT_EQ(cp.CP_MERCANCIA->CP_MERCANCIA_HEAD.value("PesoBrutoTotal"), "0.3");
    EXPECT_EQ(cp.CP_HEAD.value("TotalDistRec"), "0.3");

    TCARTAPORTEBEAN row;
    TCartaPorteService::find_OR_Create_CartaProteDTO(801, *conn, TCartaPorteService::kCARTA_PORTE, row);
    TCartaPorteService::SAVE_CP_FROM_DTO_TO_XML(row.TRX_CP, cp, *conn);
    const QString xml = TCartaPorteService::FOR_STAMPING(*TCartaPorteService::FIND_CARTAPORTE(row, *conn), *conn);
    EXPECT_TRUE(cfdichecker::passes(xml.toUtf8())) << xml.toStdString();
}

// The operator (figure kind 01) of road transport carries the licence the SAT requires: a route
// whose driver has none is refused naming the figure; with a licence it goes out.
TEST_F(CartaPorteService, TheOperatorOfRoadTransportCarriesALicence)
{
    sql("INSERT INTO EMPLEADO (ID_EMPLEADO, RFC_EMP, LICENCIA, TIPO_FIGURA, NOMBRES, APELLIDOS) "
        "VALUES (4, 'GORP850202CD2', 'LIC1234567', '01', 'PEDRO', 'GOMEZ')");
    // LICENCIA is left out of the insert, so this driver exists and is a figure of kind 01 but has
    // no licence.
    sql("INSERT INTO EMPLEADO (ID_EMPLEADO, RFC_EMP, TIPO_FIGURA, NOMBRES, APELLIDOS) "
        "VALUES (5, 'LOAL900303EF3', '01', 'LUIS', 'LOPEZ')");
    // An empty refusal means the route must go through. The expected message is built with the
    // service's own missing(), so the case fixes which field and which figure are named, not the
    // wording around them. Figures are numbered from 1.
    const struct {
        const char* name;
        int chofer;
        QString refusal;
    } cases[] = {
        {"an operator without licence", 5, TCartaPorteService::missing("NumLicencia EN LA FIGURA 1")},
        {"an operator with a licence of 10 characters", 4, ""},
    };
    int ruta = 30;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        route(ruta, 600 + ruta, 3, c.chofer);
        QString xml;
        // The refusal may come from any step inside forStamping. The XML is assigned only when
        // none of them throws, so it is checked only in the case that expects no refusal.
        EXPECT_EQ(errorOf([&] { xml = forStamping(ruta, 700 + ruta, "2"); }), c.refusal);
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(cfdichecker::passes(xml.toUtf8()));
        }
        ++ruta;
    }
}

// The editors copy a control into a map by the attribute's name.
TEST(CartaPorteEditFields, TextIsStoredEmptyIsRemovedOrRefused)
{
    // A control without a user interface. It supplies the text and the tag that the service reads,
    // and records whether the service asked for the focus.
    struct Field : TEditField {
        QString value;
        int tagValue = 0;
        bool focused = false;
        QString text() const override { return value; }
        int tag() const override { return tagValue; }
        void setFocus() override { focused = true; }
    } field;
    // The map starts with an old value, so the first call proves that it is overwritten and the
    // second that clearing the control removes the key instead of storing an empty text.
    TCP_ATRIBUTOS map{{"Calle", "VIEJA"}};
    field.value = "NUEVA";
    TCartaPorteService::setData_from_edit_To_map(map, field, "Calle");
    EXPECT_EQ(map.value("Calle"), "NUEVA");
    field.value.clear();
    TCartaPorteService::setData_from_edit_To_map(map, field, "Calle");
    EXPECT_FALSE(map.contains("Calle"));
    // Tag 1 marks the control as required; with tag 0, as above, an empty text was accepted. The
    // refusal names the attribute and puts the focus on the control, so the user lands on the
    // field to complete.
    field.tagValue = 1;
    EXPECT_EQ(errorOf([&] { TCartaPorteService::setData_from_edit_To_map(map, field, "Municipio"); }),
              "Error NO PUEDE ESTAR VACIO EL DATO Municipio");
    EXPECT_TRUE(field.focused);
}

// The transfer service's route step goes through the Carta Porte service: the exit folio's
// Carta Porte row is created and filled from the route.
TEST_F(CartaPorteService, TransferServiceFillsTheRoutesCartaPorte)
{
    // Ownership passes to the transfer service, which keeps the object until TearDown clears it.
    // The company data is supplied by a function instead of a fixed map.
    TTRASLADOSERVICE::setCartaPorte(std::make_unique<RouteCartaPorteService>([] { return kCompany; }));
    TTRASLADOSERVICE::FILL_TRASLADO_Y_CARTAPORTE_FROM_RUTA(7, 950, "ALM1", *conn);
    const auto row = TCARTAPORTEDAO::GET_CP_FROM_FOLSAL(950, 1, *conn);
    ASSERT_TRUE(row);
    const auto cp = TCartaPorteService::GET_CP_DTO(row->TRX_CP, *conn);
    ASSERT_TRUE(cp);
    // These are the counts RouteFill expects for route 7, but here the DTO was read back from the
    // stored row, so they also show that the filled data was saved.
    EXPECT_EQ(cp->CP_UBICACIONES.size(), 3);
    EXPECT_EQ(cp->CP_MERCANCIA->CP_MERCANCIA_HEAD.value("NumTotalMercancias"), "2");
    EXPECT_EQ(cp->CP_TIPOFIGURA.size(), 1);
}

// A stamped CFDI's Carta Porte is read back through the read-back classes.
TEST(CartaPorteReadBack, FromTheComplementoOfAStampedCfdi)
{
    // The XML declaration is cut off by its length, because it may stand only at the very start of
    // a document and this text is placed inside another one.
    const QByteArray cartaPorte = TCartaPorteService::CP_TO_XML(fullDto()).mid(kDeclaration.size());
    // As another issuer writes it: every element prefixed, the prefix declared on the Comprobante.
    const QByteArray prefixed = QByteArray(cartaPorte)
                                    .replace(" xmlns=\"http://www.sat.gob.mx/CartaPorte30\" "
                                             "xmlns:cartaporte30=\"http://www.sat.gob.mx/CartaPorte30\"",
                                             "")
                                    .replace("</", "</cartaporte30:")
                                    .replace("<C", "<cartaporte30:C")
                                    .replace("<U", "<cartaporte30:U")
                                    .replace("<M", "<cartaporte30:M")
                                    .replace("<D", "<cartaporte30:D")
                                    .replace("<A", "<cartaporte30:A")
                                    .replace("<I", "<cartaporte30:I")
                                    .replace("<S", "<cartaporte30:S")
                                    .replace("<F", "<cartaporte30:F")
                                    .replace("<T", "<cartaporte30:T");
    // The replacements above name the initials of the elements in fullDto()'s XML; one starting
    // with another letter would need its own. Closing tags begin with "</", so the later patterns
    // do not touch them, and the added prefix starts with a small c, so "<C" cannot match it
    // again.
    for (const QByteArray& complement : {cartaPorte, prefixed}) {
        TXMLDocument doc;
        // The stamp is placed before the Carta Porte, so a reader that simply took the first child
        // would fail. The prefix is declared on the outer element because the prefixed variant no
        // longer declares it itself.
        doc.LoadFromXML(
            "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" "
            "xmlns:cartaporte30=\"http://www.sat.gob.mx/CartaPorte30\"><cfdi:Complemento>"
            "<tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" Version=\"1.1\"/>"
            + complement + "</cfdi:Complemento></cfdi:Comprobante>");
        // The readers receive the Complemento node, the first child of the Comprobante, and look
        // for the Carta Porte among its children.
        const TXMLNode complemento = doc.DocumentElement().ChildNode(0);
        const auto read = TUTILERIAS_CFDI_4_0::LOAD_COMP_cartaporte_FROM_XML(complemento);
        ASSERT_TRUE(read);
        // Both DTOs are written out and their texts compared, which covers everything the writer
        // emits, in both the prefixed and the unprefixed form.
        EXPECT_EQ(TCartaPorteService::CP_TO_XML(*read).toStdString(),
                  TCartaPorteService::CP_TO_XML(fullDto()).toStdString());
        // The 3.3 reader gets the same node, but the test only asks that it finds a Carta Porte,
        // not what it contains.
        EXPECT_TRUE(TUTILERIAS_CFDI_3_3::LOAD_COMP_cartaporte_FROM_XML(complemento));
    }
    TXMLDocument sin;
    // Here the root itself plays the Complemento and holds some other complement. The reader must
    // return nothing, not an empty Carta Porte.
    sin.LoadFromXML("<Complemento><Otro Version=\"1\"/></Complemento>");
    EXPECT_FALSE(TUTILERIAS_CFDI_4_0::LOAD_COMP_cartaporte_FROM_XML(sin.DocumentElement()));
}
