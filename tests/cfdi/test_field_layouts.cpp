#include "cfdi/data/TFAC_ELECDAO.h"
#include "cfdi/data/TUTILS_CFDI.h"
#include "core/base/TCON_DB.h"
#include "core/base/TUTILS_DB.h"
#include "sales/data/SaleLoader.h"
#include "support/PrintTo.h"
#include "support/TestDb.h"
#include "support/TestErrors.h"
#include "support/TestSql.h"
#include <gtest/gtest.h>
#include <memory>

namespace {

const QDateTime SALE_TIME{QDate(2026, 5, 4), QTime(12, 30, 0)};

// An invoice F-12 of three lines to customer 8, stored the way the sale stores it (its lines
// written out of line order), with the engine, the job map and the builder's variables.
class FieldLayouts : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = TestDb::freshCopy("layouts");
        conn = std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        execSql(*conn,
                "INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION, ID_MON_SAT, DATO_SAT) VALUES (1, 'PESOS', 'MXN', '2')");
        execSql(*conn,
                "INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION, ID_MON_SAT, DATO_SAT) VALUES (2, 'DOLAR', 'USD', '2')");
        execSql(*conn, "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE, RFC, CP, ID_REG_FISCAL) "
                       "VALUES (1, 8, ' FERRETERÍA  LA | ÑORA ', 'FER010101AB1', '64700', '612')");
        execSql(*conn, "INSERT INTO UNIDAD (CVE_UNIDAD, DESCRIPCION, ID_UNIDAD_SAT) VALUES (2, 'CAJA', 'XBX')");
        execSql(*conn, "INSERT INTO PRODUCTO_GRAL (CIA, MATERIAL, NOMBRE, ID_PRODSERV_SAT) "
                       "VALUES (1, 'PRO002', 'NOMBRE DEL CATALOGO', '50202306')");
        sale("F", 12, 1160);
        line("F", 12, 3, "PRO003", "TERCERA", 1);
        line("F", 12, 1, "PRO001", "PRIMERA", 2);
        line("F", 12, 2, "PRO002", "SEGUNDA", 3);
        execSql(*conn, "INSERT INTO FAC_DET_DESC (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, DESC_DET) "
                       "VALUES (1, 1, 'F', 12, 2, 'SABOR\nLIMON')");
        venta = SaleLoader::LOAD_VENTA("F", 12, 1, 1, *conn);
        engine = std::make_unique<TFAC_ELECDAO>(*conn);
    }

    void sale(const QString& serie, int folio, double total)
    {
        execSql(
            *conn,
            "INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, SUBTOTAL, IVA, TOTAL, FECHA, CLIENTE, STATUS, FAC_ALM, "
            "ORIGEN, ID_MONEDA, FORMA_PAGO, FORMA_PAGO_CFDI, DESC_TIPO_PAGO, USOCFDI) VALUES (1, 1, :S, :F, :SUB, "
            ":IVA, :T, :D, 8, 0, 'ALM1', 'N', 1, 0, 'PUE', '03', 'G01')",
            {{"S", serie},
             {"F", folio},
             {"SUB", total / 1.16},
             {"IVA", total - total / 1.16},
             {"T", total},
             {"D", SALE_TIME}});
    }

    void line(const QString& serie, int folio, int ctrl, const QString& product, const QString& name, int unit)
    {
        execSql(*conn,
                "INSERT INTO FAC_DET (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, PRODUCTO, NOMBRE, CANTIDAD, PRECIO, IVA, "
                "PORC_IVA, TOTALMIVA, PU_SD, CVE_UNIDAD, DESC_UNIDAD, B_IVA) VALUES (1, 1, :S, :F, :C, :P, :N, :C, "
                "100, 16, 16, 116, 100, :U, 'PIEZA', '1')",
                {{"S", serie}, {"F", folio}, {"C", ctrl}, {"P", product}, {"N", name}, {"U", unit}});
    }

    // A field of the given table and column, as a layout row defines it.
    static TDATOS field(const QString& table, const QString& name, const QString& alias, const QString& def = {})
    {
        TDATOS d;
        d.TABLA = table;
        d.NOM_CAMPO = name;
        d.ALIAS_CAMPO = alias;
        d.VALOR_DEF = def;
        d.TIPO = "S";
        return d;
    }

    // The node's fields resolved and converted, as a builder reads them.
    TLIST_DATOS node(int category, int layout)
    {
        TLIST_DATOS fields = engine->GET_LAYOUT(category, layout, 2);
        fill(fields);
        return fields;
    }

    void fill(TLIST_DATOS& fields)
    {
        engine->FILL_FIELDS(venta, fields, cond, vars);
        for (TDATOS& d : fields)
            TUTILS_CFDI::GET_VAL_DATO(d);
    }

    static QStringList values(const TLIST_DATOS& fields, const QString& alias)
    {
        return TUTILS_CFDI::GET_VAL(fields, alias).VALOR_F;
    }

    QString path;
    std::unique_ptr<TCON_DB> conn;
    TVENTA_ venta;
    std::unique_ptr<TFAC_ELECDAO> engine;
    TMapString cond{{"CIA", "1"},    {"TIPO_DOC", "1"}, {"SERIE", "F"},
                    {"FOLIO", "12"}, {"CLAVE", "8"},    {"ID_CLAVE", "ALM1"}};
    TMapString vars{{"FOL_CFDI_ASSIG", "2001"}};
};

}  // namespace

TEST_F(FieldLayouts, TheSeededCfdi40LayoutsGiveEveryNodeItsValues)
{
    QStringList nodes;
    for (const TLAYOUT& layout : engine->GET_ALL_CAT_LAYOUT(4))
        nodes << layout.DESC_LAYOUT;
    EXPECT_EQ(nodes, QStringList({"COMPROBANTE", "INFORMACION GLOBAL", "CFDI RELACIONADOS", "CFDI RELACIONADO",
                                  "EMISOR", "RECEPTOR", "CONCEPTOS", "IMPUESTOS RETENIDOS", "IMPUESTOS TRASLADADOS",
                                  "COMPLEMENTO DE PAGOS", "COMPLEMENTOS"}));
    EXPECT_TRUE(engine->GET_ALL_CAT_LAYOUT(7).isEmpty());

    const TLIST_DATOS comprobante = node(4, 1);
    const std::pair<const char*, QStringList> header[] = {
        {"SERIE", {"F"}},
        {"FOLIO", {"2001"}},
        {"FECHA", {"2026-05-04T12:30:00"}},
        {"FORMA_PAGO", {"03"}},
        {"CONDCIONESDEPAGO", {"CONTADO"}},
        {"SUBTOTAL", {"1000.00"}},
        {"DESCUENTO", {""}},
        {"MONEDA", {"MXN"}},
        {"TIPOCAMBIO", {""}},
        {"TOTAL", {"1160.00"}},
        {"TIPODECOMPROBANTE", {"I"}},
        {"METODODEPAGO", {"PUE"}},
        {"LUGARDEEXPEDICION", {"64000"}},
        {"EXPORTACION", {}},  // the sale has no CFDI extra-data row
    };
    for (const auto& [alias, expected] : header)
        EXPECT_EQ(values(comprobante, alias), expected) << alias;

    const TLIST_DATOS emisor = node(4, 5);
    EXPECT_EQ(values(emisor, "RFC_EMISOR"), QStringList{"EKU9003173C9"});
    EXPECT_EQ(values(emisor, "REGIMEN_FISCAL"), QStringList{"601"});
    const TLIST_DATOS receptor = node(4, 6);
    EXPECT_EQ(values(receptor, "RFC_RECEP"), QStringList{"FER010101AB1"});
    EXPECT_EQ(values(receptor, "NOMBRE_RECEP"), QStringList{"FERRETERÍA LA ÑORA"});
    EXPECT_EQ(values(receptor, "CP_RECEP"), QStringList{"64700"});
    EXPECT_EQ(values(receptor, "REGFISRECEPTOR"), QStringList{"612"});
    EXPECT_EQ(values(receptor, "USOCFDI"), QStringList{"G01"});
    EXPECT_EQ(values(receptor, "NUMREGIDTRIB"), QStringList{""});

    const TLIST_DATOS conceptos = node(4, 7);
    EXPECT_EQ(values(conceptos, "NOMBRE_PROD"), QStringList({"PRIMERA", "SEGUNDA", "TERCERA"}));
    EXPECT_EQ(values(conceptos, "NOMBRE_PROD_DET"), QStringList({"", "SABOR LIMON", ""}));
    EXPECT_EQ(values(conceptos, "CTRL"), QStringList({"1", "2", "3"}));
    EXPECT_EQ(values(conceptos, "CANTIDAD"), QStringList({"1.000000", "2.000000", "3.000000"}));
    EXPECT_EQ(values(conceptos, "VALOR_UNI").value(0), "100.000000");
    EXPECT_EQ(values(conceptos, "TOT_IVA").value(0), "16.000000");
    EXPECT_EQ(values(conceptos, "PORC_IVA").value(0), "16");
    EXPECT_EQ(values(conceptos, "B_IVA").value(0), "1");
    EXPECT_EQ(values(conceptos, "ID_UNIDAD_SAT"), QStringList({"XBX", "H87", "H87"}));
    EXPECT_EQ(values(conceptos, "ID_PRODSERV_SAT"), QStringList({"01010101", "50202306", "01010101"}));

    EXPECT_EQ(values(node(4, 4), "UUID"), QStringList());
    for (int layout : {2, 3, 8, 9, 10, 11})
        EXPECT_NO_THROW(node(4, layout)) << layout;
}

// A service invoice (TIPO_FAC 1) keeps its lines in FAC_DET_SERVICIOS: the concept node of
// either version reads them as the sale's lines, in line order, each with its product's SAT
// key (the service product SERV01 has none: the default) and its unit's.
TEST_F(FieldLayouts, TheConceptNodeReadsTheLinesOfAServiceDocument)
{
    sale("S", 40, 406);
    execSql(*conn, "UPDATE VENTA SET TIPO_FAC=1 WHERE SERIE='S' AND FOLIO=40");
    const QString serviceLine =
        "INSERT INTO FAC_DET_SERVICIOS (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, PRODUCTO, DESC_PROD, CANTIDAD, PRECIO, "
        "IVA, TOTALMIVA, PORC_IVA, CVE_UNIDAD, DESC_UNIDAD) VALUES (1, 1, 'S', 40, :C, :P, :D, :Q, :PRECIO, :IVA, "
        ":TMIVA, 16, :U, :DU)";
    execSql(*conn, serviceLine,
            {{"C", 2},
             {"P", "PRO002"},
             {"D", "AFINACION"},
             {"Q", 2},
             {"PRECIO", 125},
             {"IVA", 20},
             {"TMIVA", 145},
             {"U", 2},
             {"DU", "CAJA"}});
    execSql(*conn, serviceLine,
            {{"C", 1},
             {"P", "SERV01"},
             {"D", "LAVADO"},
             {"Q", 1},
             {"PRECIO", 100},
             {"IVA", 16},
             {"TMIVA", 116},
             {"U", QVariant()},
             {"DU", QVariant()}});
    venta = SaleLoader::LOAD_VENTA("S", 40, 1, 1, *conn);
    cond.insert("SERIE", "S");
    cond.insert("FOLIO", "40");
    const std::pair<const char*, QStringList> lines[] = {
        {"NOMBRE_PROD", {"LAVADO", "AFINACION"}},
        {"NOMBRE_PROD_DET", {"", ""}},
        {"NOIDENTIFICACION", {"SERV01", "PRO002"}},
        {"CANTIDAD", {"1.000000", "2.000000"}},
        {"UNIDAD", {"", "CAJA"}},
        {"VALOR_UNI", {"100.000000", "125.000000"}},
        {"TOT_IVA", {"16.000000", "20.000000"}},
        {"PORC_IVA", {"16", "16"}},
        {"B_IVA", {"1", "1"}},
        {"IMPORTE_DESC_UNI", {"0.000000", "0.000000"}},
        {"ID_PRODSERV_SAT", {"01010101", "50202306"}},
        {"ID_UNIDAD_SAT", {"H87", "XBX"}},
        {"CTRL", {"1", "2"}},
    };
    for (const auto& [category, layout] : {std::pair{4, 7}, std::pair{3, 6}}) {
        const TLIST_DATOS conceptos = node(category, layout);
        for (const auto& [alias, expected] : lines)
            EXPECT_EQ(values(conceptos, alias), expected) << category << " " << alias;
    }
}

TEST_F(FieldLayouts, TheSeededCfdi33LayoutsFillTheirTenNodes)
{
    const QList<TLAYOUT> layouts = engine->GET_ALL_CAT_LAYOUT(3);
    ASSERT_EQ(layouts.size(), 10);
    QList<TLIST_DATOS> nodes;
    for (const TLAYOUT& layout : layouts)
        nodes << node(3, layout.ID_LAYOUT);
    EXPECT_EQ(values(nodes[0], "TOTAL"), QStringList{"1160.00"});
    EXPECT_EQ(values(nodes[0], "EXPORTACION"), QStringList());
    EXPECT_EQ(values(nodes[4], "RFC_RECEP"), QStringList{"FER010101AB1"});
    EXPECT_EQ(values(nodes[4], "REGFISRECEPTOR"), QStringList());
    EXPECT_EQ(values(nodes[5], "NOMBRE_PROD").size(), 3);
}

TEST_F(FieldLayouts, ComputedValuesFollowTheDocument)
{
    TLIST_DATOS kind = {field("SIN_TABLA", "GET_TIPOCOMPROBANTE", "TIPODECOMPROBANTE")};
    const std::pair<int, QString> kinds[] = {{1, "I"}, {3, "E"}, {4, "I"}, {6, "T"}, {7, "I"}, {10, "P"}};
    for (const auto& [tipoDoc, expected] : kinds) {
        venta.VENTAG.vtipo_doc = tipoDoc;
        TLIST_DATOS fields = kind;
        fill(fields);
        EXPECT_EQ(values(fields, "TIPODECOMPROBANTE"), QStringList{expected}) << tipoDoc;
    }
    venta.VENTAG.vtipo_doc = 2;  // a ticket is no CFDI
    EXPECT_EQ(errorOf([&] { fill(kind); }), "Error NO EXISTE TIPO DE DOCUMENTO ...");

    TLIST_DATOS folio = {field("SIN_TABLA", "GET_FOLIO", "FOLIO")};
    vars.clear();
    venta.VENTAG.vtipo_doc = 1;
    EXPECT_EQ(errorOf([&] { fill(folio); }), "Error No deberia de obtener un folio distinto");
    venta.VENTAG.vtipo_doc = 3;
    const int next = TUTILS_DB::GET_FOLIO("Z", 0, *conn) + 1;
    fill(folio);
    EXPECT_EQ(folio[0].VALOR, QStringList{QString::number(next)});
    EXPECT_EQ(TUTILS_DB::GET_FOLIO("Z", 0, *conn) + 1, next);  // read, not taken
    vars.insert("FOL_CFDI_ASSIG", "");
    EXPECT_EQ(errorOf([&] { fill(folio); }), "Error FOLIO CFDI ASIGANDO CON ERROR");

    TLIST_DATOS currency = {
        field("SIN_TABLA", "GET_MONEDA", "MONEDA"), field("SIN_TABLA", "GET_TIPOCAMBIO", "TIPOCAMBIO"),
        field("SIN_TABLA", "GET_CON_DE_PAGO", "CONDCIONESDEPAGO"),
        field("SIN_TABLA", "GET_FOL_FISC_ORIG", "FOLIOFISCALORIG"), field("SIN_TABLA", "NO_EXISTE", "OTRO", "DEFECTO")};
    execSql(*conn, "INSERT INTO TIPO_CAMBIO (FECHA, MONEDA, TIPO_CAMBIO) VALUES ('2026-05-04', 2, 17.123456)");
    venta.VENTAG.VMONEDA = 2;
    venta.VENTAG.VDESC_LIM_CRED = "30 DIAS";
    vars = {{"FOLIOFISCALORIG", "UUID-ORIGEN"}};
    fill(currency);
    EXPECT_EQ(values(currency, "MONEDA"), QStringList{"USD"});
    EXPECT_EQ(values(currency, "TIPOCAMBIO"), QStringList{"17.123456"});
    EXPECT_EQ(values(currency, "CONDCIONESDEPAGO"), QStringList{"30 DIAS"});
    EXPECT_EQ(values(currency, "FOLIOFISCALORIG"), QStringList{"UUID-ORIGEN"});
    EXPECT_EQ(values(currency, "OTRO"), QStringList{"DEFECTO"});
}

TEST_F(FieldLayouts, RelatedCfdiJoinedTablesAndTablesWithoutAKeyRule)
{
    const TLIST_DATOS layout = {field("FAC_ELEC_CFDI_REL", "UUID_REL", "UUID", "SIN RELACION"),
                                field("FAC_ELEC_CFDI_REL", "TIPO_CFDI", "TIPO_REL"),
                                field("MONEDA", "ID_MON_SAT", "MONEDA_SAT", "MXN")};
    TLIST_DATOS fields = layout;
    fill(fields);
    for (const TDATOS& d : fields)
        EXPECT_TRUE(d.VALOR.isEmpty()) << d.ALIAS_CAMPO.toStdString();

    execSql(*conn, "INSERT INTO FAC_ELEC_CFDI_REL (FOL_SAL, CIA, TIPO_DOC, SERIE, FOLIO, UUID_REL) "
                   "VALUES (40, 1, 1, 'F', 12, 'UUID-7')");
    execSql(*conn, "INSERT INTO FAC_ELEC_DATOS (ID_TRAN, TIPO_CFDI, UUID) VALUES (1, 3, 'UUID-7')");
    fields = layout;
    fill(fields);
    EXPECT_EQ(values(fields, "UUID"), QStringList{"UUID-7"});
    EXPECT_EQ(values(fields, "TIPO_REL"), QStringList{"3"});
    EXPECT_TRUE(fields[2].VALOR.isEmpty());

    TLIST_DATOS keyed = {field("ALMACEN", "DESCRIPCION", "ALMACEN"), field("EMPRESA", "NOM_SYS", "EMPRESA")};
    fill(keyed);
    EXPECT_EQ(values(keyed, "ALMACEN"), QStringList{"ALMACEN GENERAL"});
    EXPECT_EQ(values(keyed, "EMPRESA"), QStringList{"DEMOSTRACION"});

    // Columns the sale's line shares with its joined tables are the line's own.
    TLIST_DATOS lines = {field("FAC_DET", "NOMBRE", "NOMBRE"), field("FAC_DET", "CVE_UNIDAD", "CVE"),
                         field("FAC_DET", "DESCRIPCION", "UNIDAD"), field("FAC_DET", "CTRL", "CTRL"),
                         field("FAC_DET", "NOMBRE", "OTRA VEZ")};
    fill(lines);
    EXPECT_EQ(values(lines, "NOMBRE"), QStringList({"PRIMERA", "SEGUNDA", "TERCERA"}));
    EXPECT_EQ(values(lines, "OTRA VEZ"), QStringList({"PRIMERA", "SEGUNDA", "TERCERA"}));
    EXPECT_EQ(values(lines, "CVE"), QStringList({"2", "3", "1"}));
    EXPECT_EQ(values(lines, "UNIDAD"), QStringList({"CAJA", "", ""}));
}

TEST_F(FieldLayouts, KeysAreBoundAndOnlyCatalogueColumnsAreRead)
{
    const QString serie = "A\"B'C";
    sale(serie, 12, 58);
    line(serie, 12, 1, "PRO009", "DE LA OTRA SERIE", 1);
    sale("A", 12, 99);
    cond.insert("SERIE", serie);
    TLIST_DATOS own = {field("VENTA", "TOTAL", "TOTAL"), field("FAC_DET", "NOMBRE", "NOMBRE_PROD")};
    fill(own);
    EXPECT_EQ(values(own, "TOTAL"), QStringList{"58"});
    EXPECT_EQ(values(own, "NOMBRE_PROD"), QStringList{"DE LA OTRA SERIE"});

    // Field definitions stored in DATOS: a name that is no column stops the fill before any
    // statement runs.
    execSql(*conn,
            "INSERT INTO DATOS (NUM_CAMPO, NOM_CAMPO, TABLA, TIPO, ALIAS) VALUES (90, 'TOTAL', 'VENTA', 'S', 'T')");
    execSql(*conn, "INSERT INTO DATOS (NUM_CAMPO, NOM_CAMPO, TABLA, TIPO, ALIAS) VALUES "
                   "(91, 'CLAVE;DELETE', 'CLIENTES', 'S', 'X')");
    execSql(
        *conn,
        "INSERT INTO DATOS (NUM_CAMPO, NOM_CAMPO, TABLA, TIPO, ALIAS) VALUES (92, 'NO_EXISTE', 'EMPRESA', 'S', 'Y')");
    for (int position : {1, 2, 3})
        execSql(*conn, "INSERT INTO LAYOUT (ID_CAT_GRAL, ID_LAYOUT, POSICION, NUM_CAMPO) VALUES (99, 1, :P, :N)",
                {{"P", position}, {"N", 89 + position}});
    TLIST_DATOS stored = engine->GET_LAYOUT(99, 1, 2);
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(stored[1].NOM_CAMPO, "CLAVE;DELETE");
    EXPECT_EQ(errorOf([&] { fill(stored); }), "Error: CAMPO CLAVE;DELETE NO EXISTE EN CLIENTES");
    EXPECT_TRUE(stored[0].VALOR.isEmpty());
    stored.removeAt(1);
    EXPECT_EQ(errorOf([&] { fill(stored); }), "Error: CAMPO NO_EXISTE NO EXISTE EN EMPRESA");
    EXPECT_TRUE(stored[0].VALOR.isEmpty());

    TLIST_DATOS customer = {field("VENTA", "TOTAL", "T"), field("CLIENTES", "RFC", "RFC")};
    cond.remove("CLAVE");
    EXPECT_EQ(errorOf([&] { fill(customer); }), "Error: FALTA LA CONDICION CLAVE PARA LA TABLA CLIENTES");
    EXPECT_TRUE(customer[0].VALOR.isEmpty());
    EXPECT_EQ(engine->CONTAIN_VALUE(customer, "RFC") ? engine->IND : -2, 1);
    EXPECT_FALSE(engine->CONTAIN_VALUE_ALIAS(customer, "TOTAL"));
    EXPECT_EQ(engine->IND, -1);
}
