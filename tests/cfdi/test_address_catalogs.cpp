/*
 * Checks how codes in an address become readable names, using a copy of the SAT catalog database.
 * A key such as Municipio selects the catalog, and the parent code, a state or a postal code,
 * selects among rows that share a code. The tests go from single lookups, to the tables that map
 * keys to catalogs and parents, to the one-line addresses built from those lookups. The Carta
 * Porte address opens its own connection from the settings, while the Comercio Exterior one works
 * on the connection it is handed.
 */
#include "cfdi/rules/TCP_PLANTILLA.h"
#include "cfdi/rules/TCartaPorteService.h"
#include "cfdi/rules/TComercioExteriorServices.h"
#include "core/base/TCON_DB.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include <gtest/gtest.h>

namespace {

// An address code is looked up in its key's catalog under its parent code: the filter given, or
// the parent's attribute of the address when one is given.
TEST(AddressCatalogs, CodesAreLookedUpUnderTheirParent)
{
    TCON_DB sat(TestDb::satCopy("address_catalogs"), TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    // Code 001 now exists under two states, so only the parent can tell Acatic from
    // Aguascalientes.
    execSql(sat, "INSERT INTO CAT_SAT VALUES ('c_Municipio', '001', 'Acatic', NULL, 'JAL')");
    execSql(sat, "INSERT INTO CAT_SAT VALUES ('c_Municipio', '001', 'Aguascalientes', NULL, 'AGU')");
    const TCP_ATRIBUTOS guadalajara = {{"Estado", "JAL"}, {"CodigoPostal", "44100"}, {"Pais", "MEX"}};
    const TCP_ATRIBUTOS sinEstado = {{"CodigoPostal", "64000"}};
    struct Case {
        const char* key;
        const char* code;
        const char* filter;
        const TCP_ATRIBUTOS* source;
        const char* description;  // null: not found
    };
    // Source wins over filter wherever both are given: Colonia 0001 with filter NLE still gives
    // Guadalajara Centro, because the node's postal code is 44100. The key alone decides the
    // catalog: MEX is found as ResidenciaFiscal but not as Pais.
    const Case cases[] = {
        {"Estado", "NLE", "", nullptr, "Nuevo León"},
        {"Estado", "JAL", "", &guadalajara, "Jalisco"},  // a state has no filter, whatever the node holds
        {"Municipio", "039", "NLE", nullptr, "Monterrey"},
        {"Municipio", "039", "", &guadalajara, "Guadalajara"},
        {"Municipio", "039", "CMX", nullptr, nullptr},
        {"Municipio", "001", "", &guadalajara, "Acatic"},
        {"Municipio", "001", "AGU", &guadalajara, "Acatic"},  // the node's state, not the filter given
        {"Municipio", "001", "", &sinEstado, nullptr},        // a node without state: an empty filter finds one
        {"Colonia", "0001", "64000", nullptr, "Monterrey Centro"},
        {"Colonia", "0001", "NLE", &guadalajara, "Guadalajara Centro"},
        {"Estado", "XXX", "", nullptr, nullptr},
        {"ResidenciaFiscal", "MEX", "", nullptr, "México"},
        {"ClaveUnidad", "H87", "", nullptr, "Pieza"},
        {"BienesTransp", "01010101ABCD", "", nullptr, nullptr},
        {"BienesTransp", "01010101", "", nullptr, "No existe en el catálogo"},
        {"CvesTransporte", "01", "", nullptr, nullptr},
        {"Pais", "MEX", "", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // Names the key and the code in a failure message, since the cases share the same
        // assertions.
        SCOPED_TRACE(std::string(c.key) + " " + c.code);
        const auto found = TCartaPorteService::LOAD_DESCRIPCION_FROM_CATALOGOS(c.key, c.code, sat, c.filter, c.source);
        if (!c.description) {
            // The one null description that does not mean "not found". Two rows match and no order
            // between them is promised, so either name is accepted, and the continue keeps this
            // case away from the check below that nothing was found.
            if (QLatin1String(c.key) == QLatin1String("Municipio") && c.source == &sinEstado) {
                // Without a filter any state's row of the code matches.
                ASSERT_TRUE(found.has_value());
                EXPECT_TRUE(found->DESC_CAT_SAT == "Acatic" || found->DESC_CAT_SAT == "Aguascalientes");
                continue;
            }
            EXPECT_FALSE(found.has_value());
            continue;
        }
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->DESC_CAT_SAT, QString::fromUtf8(c.description));
    }
    // Without a node the filter given holds; without either any row of the code matches.
    EXPECT_EQ(TCartaPorteService::LOAD_DESCRIPCION_FROM_CATALOGOS("Municipio", "001", sat, "AGU")->DESC_CAT_SAT,
              "Aguascalientes");
    // Without a node this call has no parent to filter by, so only the presence of a row is
    // checked, not which one.
    EXPECT_TRUE(TCartaPorteService::GET_VAL_CAT_FROM_ID("Municipio", "001", sat).has_value());
    EXPECT_EQ(TCartaPorteService::GET_VAL_CAT_FROM_ID("Municipio", "001", sat, &guadalajara)->DESC_CAT_SAT, "Acatic");

    // A value of 14 characters is looked up by its first 12.
    execSql(sat, "INSERT INTO CAT_SAT VALUES ('c_ConfigAutotransporte', 'C2R2ABCDEFGH', 'Camión largo', NULL, '')");
    // C2R2ABCDEFGHIJ is cut to C2R2ABCDEFGH. The result carries the catalog's own code of 12
    // characters, not the longer text that was asked for.
    const auto largo = TCartaPorteService::GET_VAL_CAT_FROM_ID("ConfigVehicular", "C2R2ABCDEFGHIJ", sat);
    ASSERT_TRUE(largo.has_value());
    EXPECT_EQ(largo->DESC_CAT_SAT, "Camión largo");
    EXPECT_EQ(largo->ID_CAT_SAT, "C2R2ABCDEFGH");
}

TEST(AddressCatalogs, TemplatesAndCorrespondence)
{
    const TCP_PLANTILLA plantilla;
    // The sizes pin the templates: an attribute added or removed there has to be matched here.
    EXPECT_EQ(plantilla.PLANTILLA_MERCANCIAS_MERCANCIA.size(), 16);
    EXPECT_FALSE(plantilla.PLANTILLA_UBICACION_HEAD.contains("TipoUbicacion"));
    EXPECT_EQ(plantilla.PLANTILLA_AUTOTRASPORTE_SEGUROS.size(), 7);
    EXPECT_EQ(TCP_EQUIVALENCIA_CANTIDAD_TRANSPORTA().KEY_EQUIVAL.value("Cantidad"), "CT_Cantidad");

    const TCORRESPONDENCIA_CATALOGO cp = TCORRESPONDENCIA_CATALOGO::CREATE();
    EXPECT_EQ(cp.MAPA_EQUIV_CAT.size(), 13);
    EXPECT_EQ(cp.MAPA_FILTRO_EQUIV.size(), 3);
    const TCP_ATRIBUTOS node = {{"Estado", "JAL"}, {"CodigoPostal", "44100"}};
    // The filter is the value of the parent attribute in the node: Estado for a municipality,
    // CodigoPostal for a colony. A key without a parent gives an empty text even when the node
    // holds that same key, and so does a missing node.
    EXPECT_EQ(cp.GET_FILTRO_DEPENDIENTE_DEL_CATALOGO("Municipio", &node), "JAL");
    EXPECT_EQ(cp.GET_FILTRO_DEPENDIENTE_DEL_CATALOGO("Colonia", &node), "44100");
    EXPECT_EQ(cp.GET_FILTRO_DEPENDIENTE_DEL_CATALOGO("Estado", &node), "");
    EXPECT_EQ(cp.GET_FILTRO_DEPENDIENTE_DEL_CATALOGO("Municipio", nullptr), "");

    // Comercio Exterior has its own table: it knows Pais, which finds nothing in the Carta Porte
    // lookup above, and lacks BienesTransp.
    const TCORRESPONDENCIA_CATALOGO ce = TComercioExteriorServices::CORRESPONDENCIA();
    EXPECT_EQ(ce.MAPA_EQUIV_CAT.value("Pais"), "c_Pais");
    EXPECT_FALSE(ce.MAPA_EQUIV_CAT.contains("BienesTransp"));
}

// The one-line addresses of a Carta Porte location (own connection to "DB_SAT") and of a
// Comercio Exterior domicile (the caller's).
TEST(AddressCatalogs, OneLineAddresses)
{
    // Kept as a path because the Carta Porte call takes the database from the DB_SAT setting and
    // the login from lines.
    const QString satPath = TestDb::satCopy("address_lines");
    const TMapString settings{{"DB_SAT", satPath}};
    const QStringList lines{TestDb::USER_LINE, TestDb::PASSWORD_LINE};
    QList<TUBICACION> ubicaciones(3);
    ubicaciones[0].UBICACION_HEAD = {{"IDUbicacion", "OR000001"}};
    ubicaciones[0].UBICACION_DOMICILIO = {{"Calle", "JUAREZ"},  {"NumeroExterior", "10"}, {"Colonia", "0001"},
                                          {"Municipio", "039"}, {"Estado", "NLE"},        {"CodigoPostal", "64000"},
                                          {"Pais", "MEX"}};
    ubicaciones[1].UBICACION_HEAD = {{"IDUbicacion", "DE000045"}};
    ubicaciones[1].UBICACION_DOMICILIO = {{"NumeroExterior", "5"}, {"Colonia", "9999"}, {"CodigoPostal", "64000"}};
    // Repeats the identifier of the location before it. The address expected for DE000045 is the
    // earlier one, so the first match wins and SEGUNDA must not appear.
    ubicaciones[2].UBICACION_HEAD = {{"IDUbicacion", "DE000045"}};
    ubicaciones[2].UBICACION_DOMICILIO = {{"Calle", "SEGUNDA"}};

    EXPECT_EQ(TCartaPorteService::GET_DOMICILIO(&ubicaciones, "OR000001", settings, lines),
              "CALLE:JUAREZ NUM. EXT:10 COLONIA:Monterrey Centro MUNICIPIO:Monterrey ESTADO:Nuevo León CP:64000");
    // Absent parts are skipped along with their labels. The line starts with a space because the
    // parts after the street bring their own separator. Colony 9999 has no catalog row, so its
    // code is shown instead of a name.
    EXPECT_EQ(TCartaPorteService::GET_DOMICILIO(&ubicaciones, "DE000045", settings, lines),
              " NUM. EXT:5 COLONIA:9999 CP:64000");
    EXPECT_EQ(TCartaPorteService::GET_DOMICILIO(&ubicaciones, "DE000999", settings, lines), "");
    // The settings are empty here too, yet nothing is thrown: without a list the call returns
    // before it needs DB_SAT.
    EXPECT_EQ(TCartaPorteService::GET_DOMICILIO(nullptr, "OR000001", {}, lines), "");
    try {
        TCartaPorteService::GET_DOMICILIO(&ubicaciones, "OR000001", {}, lines);
        // Reached only if nothing was thrown; without it the test would pass silently when the
        // setting is ignored.
        ADD_FAILURE() << "no DB_SAT";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), "NO SE ENCONTRO PARAMETRO DEL SISTEMA:DB_SAT");
    }

    TCON_DB sat(satPath, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    const TCP_ATRIBUTOS soloCp{{"CodigoPostal", "64000"}};
    EXPECT_EQ(TComercioExteriorServices::GET_DOMICILIO(&soloCp, sat), " CP:64000");
    EXPECT_EQ(TComercioExteriorServices::GET_DOMICILIO(nullptr, sat), "");
    // The colony is looked up under the postal code, the municipality under the state.
    const TCP_ATRIBUTOS completo{{"Calle", "JUAREZ"},  {"Colonia", "0001"}, {"CodigoPostal", "64060"},
                                 {"Municipio", "039"}, {"Estado", "JAL"},   {"Pais", "MEX"},
                                 {"Localidad", "99"}};
    // This form puts the code in parentheses before the name. Locality 99 has no name, so its
    // parentheses are followed by two spaces. The parents matter here as well: colony 0001 is
    // Obispado under 64060 but Monterrey Centro under 64000, and municipality 039 is Guadalajara
    // under JAL but Monterrey under NLE.
    EXPECT_EQ(TComercioExteriorServices::GET_DOMICILIO(&completo, sat),
              "CALLE:JUAREZ COLONIA:(0001) Obispado LOCALIDAD:(99)  MUNICIPIO:(039) Guadalajara ESTADO:(JAL) Jalisco "
              "CP:64060");
}

}  // namespace
