/*
 * Exercises reading, updating and enciphering of the values in PARAMS_SYSTEM, where a row is found
 * by ID_PARAM together with MODULO. The fixture opens a database copy for each test, row() plants
 * values directly, and the TPARAMS_DAO and TPARAMSBUSS calls then work on that same connection.
 * String reads come back trimmed, and a missing row reads as an empty, zero or false value instead
 * of raising an error. Only Split is tested without a database.
 */
#include "core/base/TCON_DB.h"
#include "core/base/TENCRYP_DECRYPT.h"
#include "core/base/TPARAMSBUSS.h"
#include "core/base/TPARAMS_DAO.h"
#include "support/TestDb.h"
#include <gtest/gtest.h>
#include <memory>

namespace {

// Each test gets its own copy and connection, so rows planted by one test are not there for the
// next and the same keys can be used again.
class ParamsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The copy has to exist before the connection, which opens that path.
        path = TestDb::freshCopy("params");
        conn = std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    }

    // A row as an administrator would store it; a null QVariant value stores NULL.
    void row(const QString& id, const QString& modulo, const QVariant& valor)
    {
        // Values are bound, not pasted, so text with quotes, such as the list in L2, is stored as
        // it stands. No commit is made here: the rows are read back on conn itself.
        db::Query q;
        conn->SET_PROPERTIES(q);
        q.setSQL("INSERT INTO PARAMS_SYSTEM (ID_PARAM,MODULO,VALOR) VALUES (:VID,:VMOD,:VVAL)");
        q.bind("VID", id).bind("VMOD", modulo).bind("VVAL", valor);
        q.exec();
    }

    // Reads the column directly, past the trimming of the DAO reads. A missing row gives an
    // invalid QVariant.
    QVariant stored(const QString& id, const QString& modulo)
    {
        db::Query q;
        conn->SET_PROPERTIES(q);
        q.setSQL("SELECT VALOR FROM PARAMS_SYSTEM WHERE ID_PARAM=:VID AND MODULO=:VMOD");
        q.bind("VID", id).bind("VMOD", modulo);
        q.open();
        return q.eof() ? QVariant() : q.field("VALOR").value();
    }

    QString path;
    std::unique_ptr<TCON_DB> conn;
};

}  // namespace

TEST_F(ParamsTest, ReadsUpperCaseTheScopeButModuleReadsAndUpdatesUseItAsGiven)
{
    // The blanks around 15 show that both the text read and the number read drop them.
    row("CODIGO_SUMA", "ALL_MODULS", " 15 ");
    EXPECT_EQ(TPARAMS_DAO::GET_PARAM_TO_STRING(*conn, "CODIGO_SUMA", "all_moduls"), "15");
    EXPECT_EQ(TPARAMS_DAO::GET_PARAM_TO_INT(*conn, "CODIGO_SUMA", "all_moduls"), 15);
    EXPECT_TRUE(TPARAMS_DAO::EXIST_PARAM(*conn, "CODIGO_SUMA", "All_Moduls"));
    // The key is taken as given.
    EXPECT_FALSE(TPARAMS_DAO::EXIST_PARAM(*conn, "codigo_suma", "ALL_MODULS"));

    // Here the scope is not raised to capitals, and no match gives an empty optional, not an empty
    // map.
    EXPECT_FALSE(TPARAMS_DAO::GET_PARAMS_OF_ALL_MODULE(*conn, "all_moduls").has_value());
    const auto all = TPARAMS_DAO::GET_PARAMS_OF_ALL_MODULE(*conn, "ALL_MODULS");
    ASSERT_TRUE(all.has_value());
    EXPECT_EQ(all->value("CODIGO_SUMA"), "15");

    // The lower-case scope matches no row, so this changes nothing and raises no error; the next
    // read still gives 15. An update needs the scope exactly as stored.
    TPARAMS_DAO::UPDATE_VALUE_PARAM(*conn, "CODIGO_SUMA", "all_moduls", "99");
    EXPECT_EQ(TPARAMS_DAO::GET_PARAM_TO_STRING(*conn, "CODIGO_SUMA", "ALL_MODULS"), "15");
    TPARAMS_DAO::UPDATE_VALUE_PARAM(*conn, "CODIGO_SUMA", "ALL_MODULS", "99");
    EXPECT_EQ(TPARAMS_DAO::GET_PARAM_TO_STRING(*conn, "CODIGO_SUMA", "ALL_MODULS"), "99");

    // Updating a missing parameter does not create it.
    TPARAMS_DAO::UPDATE_VALUE_PARAM(*conn, "NO_EXISTE", "ALL_MODULS", "1");
    EXPECT_FALSE(TPARAMS_DAO::EXIST_PARAM(*conn, "NO_EXISTE", "ALL_MODULS"));
    EXPECT_EQ(TPARAMS_DAO::GET_PARAM_TO_STRING(*conn, "NO_EXISTE", "ALL_MODULS"), "");
}

TEST_F(ParamsTest, PerUserRowWinsOverTheAllRowEvenWhenEmpty)
{
    // Keys are the prefix plus USER_ and the user name, or the prefix plus ALL. The existence of
    // the user's row decides, not its value, so EVA's NULL still hides the 60000.
    row("INACTIVE_TIME_ALL", "ALL_MODULS", "60000");
    row("INACTIVE_TIME_USER_ANA", "ALL_MODULS", "");
    row("INACTIVE_TIME_USER_EVA", "ALL_MODULS", QVariant());
    row("INACTIVE_TIME_USER_LUIS", "ALL_MODULS", "5000");
    row("BLOCK_VIEW_VD_ALL", "ALL_MODULS", "S");
    row("BLOCK_VIEW_VD_USER_ANA", "ALL_MODULS", "");
    row("BLOCK_VIEW_VD_USER_LUIS", "ALL_MODULS", "si");

    struct Case {
        const char* user;
        const char* text;
        int number;
        bool blocked;
    };
    const Case cases[] = {
        {"ANA", "", 0, false},            // own row, empty: wins and reads empty, 0, false
        {"EVA", "", 0, true},             // own time-out row with no value; no own block row
        {"LUIS", "5000", 5000, true},     // own rows
        {"PEDRO", "60000", 60000, true},  // no own rows: the "ALL" rows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        EXPECT_EQ(
            TPARAMS_DAO::GET_PARAM_TO_STRING_MAYOR_A_MENOR_JERARQUIA(*conn, "INACTIVE_TIME_", "all_moduls", c.user),
            c.text);
        EXPECT_EQ(TPARAMS_DAO::GET_PARAM_TO_INT_MAYOR_A_MENOR_JERARQUIA(*conn, "INACTIVE_TIME_", "ALL_MODULS", c.user),
                  c.number);
        // Despite the BOOLEAN in its name, the result is the plain number, 5000 for LUIS, not 0 or
        // 1.
        EXPECT_EQ(TPARAMS_DAO::GET_PARAM_TO_BOOLEAN_MAYOR_A_MENOR_JERARQUIA_TO_INT(*conn, "INACTIVE_TIME_",
                                                                                   "ALL_MODULS", c.user),
                  c.number);
        // ANA's empty row reads false and hides the S of the ALL row; EVA, without a row of her
        // own, gets that S and reads true.
        EXPECT_EQ(
            TPARAMS_DAO::GET_PARAM_TO_BOOLEAN_MAYOR_A_MENOR_JERARQUIA(*conn, "BLOCK_VIEW_VD_", "ALL_MODULS", c.user),
            c.blocked);
    }
}

TEST_F(ParamsTest, BooleanNumberAndListForms)
{
    // Blanks and case are ignored, but the whole word must match: SIS, T and 2 are false although
    // S, TRUE and 1 are true.
    const std::pair<const char*, bool> booleans[] = {{"si", true}, {"Yes", true}, {"true", true}, {"TRUE", true},
                                                     {"1", true},  {" S ", true}, {"y", true},    {"s", true},
                                                     {"N", false}, {"0", false},  {"", false},    {"SIS", false},
                                                     {"2", false}, {"no", false}, {"T", false},   {"verdadero", false}};
    int n = 0;
    for (const auto& [text, expected] : booleans) {
        // Each text gets its own key, B1, B2 and so on, so no two rows share a key and module.
        const QString key = QString("B%1").arg(++n);
        row(key, "TFVENTASGRAL", text);
        EXPECT_EQ(TPARAMS_DAO::GET_PARAM_TO_BOOLEAN(*conn, key, "TFVENTASGRAL"), expected) << '"' << text << '"';
    }
    EXPECT_FALSE(TPARAMS_DAO::GET_PARAM_TO_BOOLEAN(*conn, "NO_EXISTE", "TFVENTASGRAL"));

    // 1.5 read as an integer gives 0, not 1: the text is not cut down to its whole part.
    row("N1", "X", "1.5");
    row("N2", "X", "abc");
    EXPECT_EQ(TPARAMS_DAO::GET_PARAM_TO_INT(*conn, "N1", "X"), 0);
    EXPECT_DOUBLE_EQ(TPARAMS_DAO::GET_PARAM_TO_REAL(*conn, "N1", "X"), 1.5);
    EXPECT_EQ(TPARAMS_DAO::GET_PARAM_TO_INT(*conn, "N2", "X"), 0);
    EXPECT_DOUBLE_EQ(TPARAMS_DAO::GET_PARAM_TO_REAL(*conn, "N2", "X"), 0.0);
    EXPECT_DOUBLE_EQ(TPARAMS_DAO::GET_PARAM_TO_REAL(*conn, "NO_EXISTE", "X"), 0.0);

    // Two commas give three entries: the blank before 14:00 stays, and the final comma adds an
    // empty one.
    row("CAJA01", "PV_WSVR_PROC_DIARIO_CAT", "08:00, 14:00,");
    row("L2", "X", "\"a,b\",c");
    row("L3", "X", "");
    QStringList list;
    TPARAMS_DAO::GET_PARAM_TO_LISTSTR(*conn, "CAJA01", "pv_wsvr_proc_diario_cat", list);
    EXPECT_EQ(list, (QStringList{"08:00", " 14:00", ""}));
    // list still holds the three entries of CAJA01; getting exactly two shows that a read replaces
    // them.
    TPARAMS_DAO::GET_PARAM_TO_LISTSTR(*conn, "L2", "X", list);
    EXPECT_EQ(list, (QStringList{"a,b", "c"}));
    TPARAMS_DAO::GET_PARAM_TO_LISTSTR(*conn, "L3", "X", list);
    EXPECT_EQ(list, (QStringList{"a,b", "c"})) << "an empty value leaves the list alone";
}

TEST(ParamsSplit, OnlyTheDelimiterSeparatesAndQuotesProtectIt)
{
    // Each delimiter outside quotes adds an entry, so "a,,b" gives three, but empty text gives
    // none. Inside quotes a doubled quote stands for one.
    const std::pair<QString, QStringList> cases[] = {
        {"", {}},
        {",", {"", ""}},
        {"a,,b", {"a", "", "b"}},
        {" a , b", {" a ", " b"}},
        {"\"x\"\"y\",z", {"x\"y", "z"}},
        {"\"1;2\";3", {"1;2", "3"}},
    };
    for (const auto& [text, expected] : cases) {
        // The old entry must go even for the empty text. This differs from GET_PARAM_TO_LISTSTR,
        // which does not touch its list on an empty value.
        QStringList list{"antes"};
        TPARAMS_DAO::Split(text.contains(';') ? ';' : ',', text, list);
        EXPECT_EQ(list, expected) << text.toStdString();
    }
}

TEST_F(ParamsTest, WorkstationValuesAreKeyedByComputerName)
{
    // Here ID_PARAM holds the computer and MODULO the setting, so reading a whole module gives a
    // map from computer to value.
    row("CAJA01", "PRINTER2", "EPSON TM");
    row("CAJA01", "PV_WSVR", " 7 ");
    row("CAJA02", "PV_WSVR", "9");
    EXPECT_EQ(TPARAMS_DAO::GET_PARAM_TO_STRING(*conn, "CAJA01", "printer2"), "EPSON TM");
    EXPECT_EQ(TPARAMS_DAO::GET_PARAM_TO_STRING(*conn, "CAJA02", "PRINTER2"), "");
    EXPECT_EQ(TPARAMS_DAO::GET_PARAM_TO_INT(*conn, "CAJA01", "PV_WSVR"), 7);

    const auto stations = TPARAMS_DAO::GET_PARAMS_OF_ALL_MODULE(*conn, "PV_WSVR");
    ASSERT_TRUE(stations.has_value());
    EXPECT_EQ(*stations, (TMapString{{"CAJA01", "7"}, {"CAJA02", "9"}}));
    EXPECT_FALSE(TPARAMS_DAO::GET_PARAMS_OF_ALL_MODULE(*conn, "SIN_FILAS").has_value());

    // The entry named by the id is overwritten only if the row exists: CAJA01 takes its printer,
    // while CAJA02 has no PRINTER2 row and keeps its earlier value.
    TMapString settings{{"CAJA01", "antes"}, {"CAJA02", "antes"}};
    TPARAMS_DAO::PARAM_UP_TO_PARAMS_SYSTEM(*conn, "CAJA01", "PRINTER2", settings);
    TPARAMS_DAO::PARAM_UP_TO_PARAMS_SYSTEM(*conn, "CAJA02", "PRINTER2", settings);
    EXPECT_EQ(settings.value("CAJA01"), "EPSON TM");
    EXPECT_EQ(settings.value("CAJA02"), "antes");
}

TEST_F(ParamsTest, PrefixListMatchesTheBoundPrefixOnly)
{
    row("COMISION_COBRO_TP_1", "TFVENTASGRAL", " 2.5 ");
    row("COMISION_COBRO_TP_2", "TFVENTASGRAL", "3");
    row("COMISIONXCOBRO_TP_9", "TFVENTASGRAL", "9");  // "_" is no wildcard here
    row("COMISION_COBRO_TP_3", "OTRO", "4");

    // In a LIKE pattern "_" stands for any one character, so the row with the X would match if the
    // prefix were used unescaped. COMISION_COBRO_TP_3 is left out by its module.
    const TListMapString rows = TPARAMS_DAO::GET_PARAMS_OF_ALL_LIKE(*conn, "COMISION_COBRO_TP_", "TFVENTASGRAL");
    ASSERT_EQ(rows.size(), 2);
    // Collected by ID_PARAM so that the order of the rows does not matter. A map would hide
    // duplicates, which the size check above catches.
    TMapString found;
    for (const TMapString& r : rows)
        found.insert(r.value("ID_PARAM"), r.value("VALOR"));
    EXPECT_EQ(found, (TMapString{{"COMISION_COBRO_TP_1", "2.5"}, {"COMISION_COBRO_TP_2", "3"}}));

    // Text that would change a statement built by pasting is just a prefix that matches nothing.
    for (const char* prefix : {"%", "x' OR '1'='1", "\" OR 1=1 --"})
        EXPECT_TRUE(TPARAMS_DAO::GET_PARAMS_OF_ALL_LIKE(*conn, prefix, "TFVENTASGRAL").isEmpty()) << prefix;
}

TEST_F(ParamsTest, EncipheredValuesReadBack)
{
    // The row exists but is empty, so the first save has to replace a value; NUEVA_FILA below
    // covers the insert.
    row("CODEDELPRODUCTXQR", "TFVENTASGRAL", "");
    TPARAMSBUSS::saveValueEncrypted(*conn, "CODEDELPRODUCTXQR", "TFVENTASGRAL", "Clave-Ñ 123");
    const QString cipherText = TPARAMSBUSS::getValueString(*conn, "CODEDELPRODUCTXQR", "TFVENTASGRAL");
    EXPECT_FALSE(cipherText.isEmpty());
    EXPECT_NE(cipherText, "Clave-Ñ 123");
    // Equal text and key give equal cipher text, so the stored value can be compared with a fresh
    // call of Cifrar.
    EXPECT_EQ(cipherText, TENCRYP_DECRYPT::Cifrar("Clave-Ñ 123", CLAVE_CIFRADO));
    EXPECT_EQ(TPARAMSBUSS::getValueDecryp(*conn, "CODEDELPRODUCTXQR", "TFVENTASGRAL"), "Clave-Ñ 123");

    // An empty value changes nothing.
    TPARAMSBUSS::saveValueEncrypted(*conn, "CODEDELPRODUCTXQR", "TFVENTASGRAL", "");
    EXPECT_EQ(TPARAMSBUSS::getValueDecryp(*conn, "CODEDELPRODUCTXQR", "TFVENTASGRAL"), "Clave-Ñ 123");

    // A parameter with no row yet gets one: the value saved is never silently dropped.
    TPARAMSBUSS::saveValueEncrypted(*conn, "NUEVA_FILA", "TFVENTASGRAL", "x");
    // stored() shows the cipher text as it lies in the row, without going through TPARAMSBUSS.
    EXPECT_EQ(stored("NUEVA_FILA", "TFVENTASGRAL").toString(), TENCRYP_DECRYPT::Cifrar("x", CLAVE_CIFRADO));
    EXPECT_EQ(TPARAMSBUSS::getValueDecryp(*conn, "NUEVA_FILA", "TFVENTASGRAL"), "x");

    // Values that cannot be deciphered, and missing ones, read as empty.
    row("BASURA", "TFVENTASGRAL", "esto no es base64 !!");
    // No exception is raised for such text, so a caller cannot tell it from a missing row.
    EXPECT_EQ(TPARAMSBUSS::getValueDecryp(*conn, "BASURA", "TFVENTASGRAL"), "");
    EXPECT_EQ(TPARAMSBUSS::getValueDecryp(*conn, "SIN_FILA", "TFVENTASGRAL"), "");
}
