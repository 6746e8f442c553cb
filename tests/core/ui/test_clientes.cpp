/*
 * Drives the customers screen, its search and SAT pickers, and the customer queries against a
 * database copied for the test. The fixture opens a connection for test data and fills a TDMod
 * with the database, catalog and login settings before a screen is built. Tests commit rows
 * through that connection, work the widgets with keys and clicks, then check field texts,
 * collected messages and stored rows. A handler for a modal dialog is armed before the action that
 * opens it, since that action does not return until the dialog ends. One scenario runs in a child
 * process that is killed after saving.
 */
#include "core/base/TCON_DB.h"
#include "core/data/tclientes.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFCLIENTES2.h"
#include "core/ui/TFMAIN.h"
#include "core/ui/TFPARAM_SAT.h"
#include "core/ui/TFindClientes.h"
#include "core/ui/TFormRegistry.h"
#include "core/ui/grid/DbNavigator.h"
#include "core/ui/grid/EditGridModel.h"
#include "platform/base/AppError.h"
#include "platform/ui/UiMessages.h"
#include "support/PrintTo.h"
#include "support/TestChild.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include "support/TestUi.h"
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// A workstation that saves customer 2 on the customers screen and stays there (arguments: the
// company database and the SAT catalogs).
const ChildScenarioRegistration savesACustomer("guarda-cliente", [](const QStringList& args) {
    TDMod dmod(QDir::tempPath() + "/");
    dmod.DBZUVA.databaseName = args.value(0);
    dmod.DBZUVA.params = QStringList{TestDb::USER_LINE, TestDb::PASSWORD_LINE};
    dmod.PARAMS["DB_SAT"] = args.value(1);
    // Nobody is there to answer a dialog in the child, so messages go to its error output and
    // every question is answered yes.
    ui::setMessageHandler([](ui::Kind, const QString& text) {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        return true;
    });
    auto* screen = new TFCLIENTES2;
    screen->NAV->button(DbNavigator::Insert)->click();
    QTest::keyClicks(screen->edit("CIA"), "1");
    QTest::keyClicks(screen->edit("CLAVE"), "2");
    QTest::keyClicks(screen->edit("NOMBRE"), "FERRETERIA SUR");
    screen->NAV->button(DbNavigator::Post)->click();
    // Signalled after the Post click has returned, so the parent cannot kill the process before
    // the save has been tried.
    childReady();
    // The event loop keeps the process alive with the screen still open. The kill therefore comes
    // before any saving that a normal close would do.
    return qApp->exec();
});

// Gives each test its own database copy, a connection for preparing rows and a data module
// pointing at the same copy. Messages shown by the screens end up in a list instead of on the
// display.
class ClientesTest : public ::testing::Test {
protected:
    // The copy must exist before conn opens it, and dmod must carry the paths and the login before
    // a test creates a screen. VENDE is also the user whose parameters the filter test sets.
    void SetUp() override
    {
        database = TestDb::freshCopy("clientes");
        conn = std::make_unique<TCON_DB>(database, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        dmod = std::make_unique<TDMod>(TestDb::runDir() + "/");
        dmod->DBZUVA.databaseName = database;
        dmod->DBZUVA.params = QStringList{TestDb::USER_LINE, TestDb::PASSWORD_LINE};
        dmod->PARAMS["DB_SAT"] = TestDb::satCopy("clientes_sat");
        dmod->LOGIN = "VENDE";
    }
    void run(const QString& sql, const QVariantMap& params = {})
    {
        execSql(*conn, sql, params);
        conn->commitRetaining();  // the screens read on connections of their own
    }
    // A customer with its key columns and, optionally, more column values.
    void addCustomer(int cia, int clave, const QString& nombre, QVariantMap more = {})
    {
        // The three arguments win over entries of the same name in the extra values, because
        // inserting a map replaces the keys it shares.
        more.insert({{"CIA", cia}, {"CLAVE", clave}, {"NOMBRE", nombre}});
        const QStringList columns = more.keys();
        // The map's keys serve both as column names and as parameter names, so the two lists
        // cannot get out of step. With an alias given, the text reads (ALIAS_CLIENTE, CIA, CLAVE,
        // NOMBRE) VALUES (:ALIAS_CLIENTE, :CIA, :CLAVE, :NOMBRE).
        run("INSERT INTO CLIENTES (" + columns.join(", ") + ") VALUES (:" + columns.join(", :") + ")", more);
    }
    void param(const QString& id, const QString& module, const QString& value)
    {
        run("INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES (:ID, :MODULO, :VALOR)",
            {{"ID", id}, {"MODULO", module}, {"VALOR", value}});
    }
    // Collects the keys of company 1 in the order the query returns them, so comparisons with it
    // check the order too. An AppError from the filter parameters passes through to the test.
    QList<int> listed(tclientes& dao)
    {
        db::Query q;
        dao.GET_ALL_CLI(q, 1);
        QList<int> keys;
        for (; !q.eof(); q.next())
            keys << q.field("CLAVE").asInt();
        return keys;
    }
    // Answers the next SAT picker: searches by code (or lists all) and accepts a row.
    void answerPicker(const QString& code)
    {
        // The code is captured by value because the handler runs later, inside the modal loop,
        // when this function has already returned.
        onNextModal<TFPARAM_SAT>([this, code](TFPARAM_SAT* dialog) {
            dialog->RGIPOBUSQ->button(TFPARAM_SAT::Todo)->click();
            // Counted before a row is chosen, and kept in a member so that the test can check
            // afterwards how many rows the picker offered.
            pickerFilterSeen = dialog->DBG->model()->rowCount();
            for (int r = 0; r < dialog->DBG->model()->rowCount(); ++r)
                if (dialog->DBG->model()->index(r, 0).data().toString() == code)
                    dialog->DBG->setCurrentIndex(dialog->DBG->model()->index(r, 0));
            dialog->SBAceptar->click();
        });
    }
    QString database;
    std::unique_ptr<TCON_DB> conn;
    std::unique_ptr<TDMod> dmod;
    // Declared before capture, which refers to it: members are built in this order and destroyed
    // in reverse, so the list outlives its user.
    QStringList messages;
    CapturedUi capture{messages};
    // Stays at -1 until a picker has been answered, which keeps that case apart from a picker that
    // listed no rows.
    int pickerFilterSeen = -1;
};

TEST_F(ClientesTest, DisplayNameJoinsNameAndAlias)
{
    addCustomer(1, 1, "ABARROTES NORTE", {{"ALIAS_CLIENTE", "MOSTRADOR"}});
    addCustomer(1, 2, "FERRETERIA SUR");
    tclientes dao(*conn, "VENDE");
    EXPECT_EQ(dao.GET_NOMBRE_CLIENTE(1, 1), "ABARROTES NORTE - MOSTRADOR");
    EXPECT_EQ(dao.GET_NOMBRE_CLIENTE(1, 2), "FERRETERIA SUR");
    // A key that does not exist is an error here, not an empty name.
    EXPECT_THROW(dao.GET_NOMBRE_CLIENTE(1, 3), AppError);
    const TLIST_DATOS_CVE list = dao.GET_ALL_CLI_TO_LIST_DATOS(1);
    EXPECT_EQ(list.LIST_DATO, QStringList({"ABARROTES NORTE - MOSTRADOR", "FERRETERIA SUR"}));
}

TEST_F(ClientesTest, UserFiltersAreWholeNumbersOnly)
{
    for (int k : {3, 5, 7})
        addCustomer(1, k, "CLIENTE " + QString::number(k));
    tclientes dao(*conn, "VENDE");
    EXPECT_EQ(listed(dao), QList<int>({3, 5, 7}));
    // Of 3, 5 and 7, the allowed list leaves 5 and 7 and the blocked list then removes 7, so 5
    // remains.
    param("ALLOW_CLIENTES_ALL", "CLIENTES_DAO", "5,7");
    param("BLOCK_CLIENTES_ALL", "CLIENTES_DAO", "7");
    EXPECT_EQ(listed(dao), QList<int>({5}));  // read again on each call
    // The user's own list brings back 3, which the list for all users leaves out. Blanks around
    // the numbers are accepted, and 7 stays blocked.
    param("ALLOW_CLIENTES_USER_VENDE", "CLIENTES_DAO", " 3 , 5 ");
    EXPECT_EQ(listed(dao), QList<int>({3, 5}));
    // This text would close a bracket and add a condition if it were joined to the SQL. The whole
    // value must be refused, and the error must quote it so that the wrong parameter can be found.
    run("UPDATE PARAMS_SYSTEM SET VALOR = :VALOR WHERE ID_PARAM = 'BLOCK_CLIENTES_ALL'", {{"VALOR", "0) OR (1=1"}});
    try {
        listed(dao);
        FAIL();
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), "LISTA DE CLIENTES NO VALIDA EN BLOCK_CLIENTES_: 0) OR (1=1");
    }
}

TEST_F(ClientesTest, OneCustomerDataAddressAndTaxId)
{
    // The RFC of a company has 12 characters and that of a person 13. This one is padded with
    // three blanks to 15, so IS_MORALPERSON gives the right answer only if the padding is not
    // counted.
    addCustomer(1, 1, "ABARROTES NORTE", {{"DIRECCION", "AV. HIDALGO 5"}, {"CP", "64000"}, {"RFC", "ANO010101AB1   "}});
    addCustomer(1, 2, "JUAN PEREZ", {{"RFC", "PEJJ800101AB1"}});
    addCustomer(2, 8, "OTRA EMPRESA", {{"RFC", "PEJJ800101AB1"}});
    tclientes dao(*conn, "VENDE");
    const auto row = dao.GET_PROD_DATOS_CLI(1, 1);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->value("DATOS_DIR"), "AV. HIDALGO 5 CP:  64000");
    // Without an alias the customer's name takes its place.
    EXPECT_EQ(row->value("ALIAS"), "ABARROTES NORTE");
    EXPECT_FALSE(dao.GET_PROD_DATOS_CLI(1, 99));
    EXPECT_TRUE(dao.IS_MORALPERSON(1));
    EXPECT_FALSE(dao.IS_MORALPERSON(2));
    // The same RFC is stored in companies 1 and 2, so the company must decide the result: 8 in
    // company 2, 2 in company 1, and -1 in company 3, which has no customer.
    EXPECT_EQ(dao.GET_IDCLIENTE_FROM_RFC(2, "PEJJ800101AB1"), 8);
    EXPECT_EQ(dao.GET_IDCLIENTE_FROM_RFC(1, "PEJJ800101AB1"), 2);
    EXPECT_EQ(dao.GET_IDCLIENTE_FROM_RFC(3, "PEJJ800101AB1"), -1);
    // Taking element 0 with value() yields an empty row if the list is empty, so a missing
    // customer fails the comparison instead of stopping the program.
    EXPECT_EQ(dao.GET_DATOS_CLI(1, 2).value(0).value("RFC"), "PEJJ800101AB1");
}

TEST_F(ClientesTest, OnlyNewCustomersMayBeAddedNotChanged)
{
    addCustomer(1, 1, "ABARROTES NORTE");
    param("ONLY_NEW_CLI_ALL", "TFCLIENTES2", "S");
    auto& screen = *new TFCLIENTES2;  // freed when it closes
    // The screen opens on the stored customer. The first key must be refused with a single
    // message, leaving the text as it was and the row out of edit mode.
    QTest::keyClicks(screen.edit("NOMBRE"), "X");
    EXPECT_EQ(messages, QStringList({"SIN PERMISO PARA ACTUALIZAR"}));
    EXPECT_EQ(screen.edit("NOMBRE")->text(), "ABARROTES NORTE");
    EXPECT_EQ(screen.model()->state(), EditGridModel::State::Browse);
    // The same setting must not get in the way of a new row, which is typed and posted here
    // without a further check on permission.
    screen.model()->insert();
    EXPECT_EQ(screen.model()->value("LIM_CRED").toInt(), 0);
    QTest::keyClicks(screen.edit("CIA"), "1");
    QTest::keyClicks(screen.edit("CLAVE"), "2");
    QTest::keyClicks(screen.edit("NOMBRE"), "NUEVO");
    screen.model()->post();
    screen.close();
    tclientes dao(*conn, "VENDE");
    EXPECT_EQ(dao.GET_NOMBRE_CLIENTE(1, 2), "NUEVO");
    EXPECT_EQ(dao.GET_NOMBRE_CLIENTE(1, 1), "ABARROTES NORTE");
}

TEST_F(ClientesTest, SatCodesPickedReadBackThroughThePickerAndTheSearch)
{
    addCustomer(1, 1, "ABARROTES NORTE");
    {
        auto& screen = *new TFCLIENTES2;
        screen.model()->insert();
        QTest::keyClicks(screen.edit("CIA"), "1");
        QTest::keyClicks(screen.edit("CLAVE"), "40");
        QTest::keyClicks(screen.edit("NOMBRE"), "COMERCIAL DEL CENTRO");
        // The postcode has to be typed before the neighbourhood is asked for, because it limits
        // what that picker lists.
        QTest::keyClicks(screen.edit("CP"), "06000");
        answerPicker("626");
        QTest::keyClick(screen.edit("ID_REG_FISCAL"), Qt::Key_Return);
        // Return in the telephone field opens the picker whose answer lands in USO_CFDI_DEFAULT,
        // as the check below shows.
        answerPicker("G03");
        QTest::keyClick(screen.edit("TELEFONO"), Qt::Key_Return);
        answerPicker("0003");
        QTest::keyClick(screen.edit("IDCOLONIA"), Qt::Key_Return);
        EXPECT_EQ(pickerFilterSeen, 4);                             // only the neighbourhoods of 06000
        QTest::keyClick(screen.edit("IDCOLONIA"), Qt::Key_Return);  // filled: no picker
        EXPECT_EQ(screen.edit("ID_REG_FISCAL")->text(), "626");
        EXPECT_EQ(screen.edit("USO_CFDI_DEFAULT")->text(), "G03");
        EXPECT_EQ(screen.edit("COLONIA")->text(), QString::fromUtf8("Centro (Área 3)"));
        screen.model()->post();
        screen.close();
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    }
    // A second screen proves that the codes and their descriptions come from the database and not
    // from what the first one still held.
    auto& screen = *new TFCLIENTES2;
    onNextModal<TFindClientes>([](TFindClientes* search) {
        // The typed text is put in capitals and matches inside the name: DEL CEN finds COMERCIAL
        // DEL CENTRO, while ABARROTES NORTE is left out.
        QTest::keyClicks(search->EDNOMBRE, "del cen");
        EXPECT_EQ(search->EDNOMBRE->text(), "DEL CEN");
        ASSERT_EQ(search->DBG->model()->rowCount(), 1);
        QTest::keyClick(search->DBG, Qt::Key_Return);
    });
    screen.buscarCliente();
    EXPECT_EQ(screen.model()->text("CLAVE"), "40");
    EXPECT_EQ(screen.DESC_REGIMEN->text(), QString::fromUtf8("Régimen Simplificado de Confianza"));
    EXPECT_EQ(screen.DESC_USO->text(), "Gastos en general.");
    EXPECT_EQ(screen.edit("CP")->text(), "06000");
    EXPECT_EQ(screen.edit("IDCOLONIA")->text(), "0003");
    // This handler chooses nothing, so the search ends without a customer and the screen has to
    // say so.
    onNextModal<TFindClientes>([](TFindClientes*) {});
    screen.buscarCliente();
    EXPECT_EQ(messages, QStringList({"Cliente no encontrado"}));
    screen.close();
}

// The descriptions beside the CFDI use, the tax regime and the country of residence follow what
// is typed: a new customer starts without the previous one's, and a key is described as its field
// is left, while adding and while editing; an empty field or a key that is no key of its catalog
// shows none.
TEST_F(ClientesTest, TypedCfdiUseAndRegimeAreDescribedWhenTheirFieldIsLeft)
{
    addCustomer(1, 1, "ABARROTES NORTE",
                {{"USO_CFDI_DEFAULT", "G03"}, {"ID_REG_FISCAL", "626"}, {"RESIDENCIAFISCAL", "USA"}});
    addCustomer(1, 3, "TIENDA ESTE", {{"RESIDENCIAFISCAL", "CAN"}});
    auto& screen = *new TFCLIENTES2;  // freed when it closes
    screen.show();
    // Fields on a page that is not showing cannot take the focus, and focus changes need an active
    // window. Both are arranged before any typing, since the descriptions depend on a field being
    // left.
    screen.PAGES->setCurrentIndex(1);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
    ASSERT_EQ(screen.DESC_USO->text(), "Gastos en general.");
    ASSERT_EQ(screen.DESC_PAIS->text(), "Estados Unidos (los)");
    const QHash<QString, QLabel*> descriptions{{"USO_CFDI_DEFAULT", screen.DESC_USO},
                                               {"ID_REG_FISCAL", screen.DESC_REGIMEN},
                                               {"RESIDENCIAFISCAL", screen.DESC_PAIS}};
    // Clears the field with select all and Backspace, because typing an empty text sends no keys
    // and would leave the old value. Moving the focus to the name is what makes the screen look
    // the key up.
    const auto typeAndLeave = [&](const char* field, const QString& text) {
        QLineEdit* edit = screen.edit(field);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        screen.edit("NOMBRE")->setFocus();
    };
    // For the CFDI use and the regime, a valid key comes before an unknown one, so the second case
    // must clear a description that is showing: G01 fills the label and Z99 empties it. The last
    // value of each field is what Post stores: no use, regime 999 and no country.
    const struct {
        const char* field;
        const char* typed;
        QString description;
    } cases[] = {
        {"USO_CFDI_DEFAULT", "G01", QString::fromUtf8("Adquisición de mercancías.")},
        {"ID_REG_FISCAL", "601", "General de Ley Personas Morales"},
        {"USO_CFDI_DEFAULT", "Z99", ""},
        {"ID_REG_FISCAL", "999", ""},
        {"USO_CFDI_DEFAULT", "", ""},
        {"RESIDENCIAFISCAL", "MEX", QString::fromUtf8("México")},
        {"RESIDENCIAFISCAL", "XYZ", ""},
        {"RESIDENCIAFISCAL", "", ""},
    };
    // Adding comes first and creates customer 2. Editing then repeats the cases on customer 1,
    // whose stored keys already have descriptions.
    for (const bool adding : {true, false}) {
        if (adding) {
            // Customer 1 is on screen with its descriptions, so the new row must empty all three
            // labels.
            screen.NAV->button(DbNavigator::Insert)->click();
            for (QLabel* description : descriptions)
                EXPECT_EQ(description->text(), "");
            QTest::keyClicks(screen.edit("CIA"), "1");
            QTest::keyClicks(screen.edit("CLAVE"), "2");
            QTest::keyClicks(screen.edit("NOMBRE"), "FERRETERIA SUR");
        } else {
            screen.model()->locate("CLAVE", 1);
            ASSERT_EQ(screen.DESC_REGIMEN->text(), QString::fromUtf8("Régimen Simplificado de Confianza"));
        }
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(adding ? "adding " : "editing ") + c.field + " " + c.typed);
            typeAndLeave(c.field, c.typed);
            // Leaving the field must only look up the description; the row stays unsaved until
            // Post.
            ASSERT_TRUE(screen.model()->isEditing());
            EXPECT_EQ(descriptions.value(c.field)->text(), c.description);
        }
        screen.NAV->button(DbNavigator::Post)->click();
    }
    // Browsing, each row shows its own keys, with or without a CFDI use.
    screen.model()->locate("CLAVE", 3);
    EXPECT_EQ(screen.DESC_PAIS->text(), QString::fromUtf8("Canadá"));
    EXPECT_EQ(screen.DESC_USO->text(), "");
    // Customer 2 was saved with an empty country, so moving here from customer 3 must remove
    // Canada from the label.
    screen.model()->locate("CLAVE", 2);
    EXPECT_EQ(screen.DESC_PAIS->text(), "");
    screen.close();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(ClientesTest, ScreenFitsTheSmallestDisplayWithEveryControlReachable)
{
    addCustomer(1, 1, "ABARROTES NORTE");
    // The main window creates the form from this registered name, so it has to be known before
    // LLAMAR_FORM is called.
    TFormRegistry::registerForm("TFCLIENTES2", [](QWidget* owner) { return new TFCLIENTES2(owner); });
    for (const QSize display : {QSize(1024, 768), QSize(1366, 768), QSize(1920, 1080)}) {
        TFMAIN main(*dmod);
        main.resize(display);
        main.show();
        main.LLAMAR_FORM("TFCLIENTES2");
        ASSERT_EQ(main.openChildCount(), 1);
        QMdiSubWindow* window = main.childWindows().first();
        EXPECT_EQ(unreachableControls(window), QStringList()) << display.width();
        EXPECT_FALSE(window->isMaximized());
        window->close();  // its title bar is inside the area, so the user can close it too
        // Lets the events caused by closing run before the open windows are counted.
        QApplication::processEvents();
        EXPECT_EQ(main.openChildCount(), 0);
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(ClientesTest, SearchIgnoresLetterCaseAndFindsByRfcWhenChosen)
{
    addCustomer(1, 1, "PUBLICO EN GENERAL", {{"RFC", "XAXX010101000"}});
    addCustomer(1, 2, "abarrotes xaxx", {{"RFC", "AXA0101019Z1"}});  // typed in small letters
    addCustomer(1, 3, "FERRETERIA SUR", {{"RFC", "FSU020202AB3"}});
    // Reads the customer keys from column 0 of the results, in the order shown.
    const auto keys = [](TFindClientes* search) {
        QStringList out;
        for (int r = 0; r < search->DBG->model()->rowCount(); ++r)
            out << search->DBG->model()->index(r, 0).data().toString();
        return out;
    };
    struct Case {
        bool byRfc;
        const char* typed;
        QStringList found;
    };
    // Each choice must look in its own column. By name, xaxx finds customer 2 although the RFC of
    // customer 1 starts with it; by RFC, GENERAL finds nothing although it is in the name of
    // customer 1.
    const Case cases[] = {{false, "abarrotes", {"2"}},    {false, "xaxx", {"2"}}, {true, "xaxx0101", {"1"}},
                          {true, "XAXX010101000", {"1"}}, {true, "axa", {"2"}},   {true, "GENERAL", {}}};
    for (const Case& c : cases) {
        // A new dialog for each case keeps the text and choice of the previous one out of the
        // result.
        TFindClientes search(*conn);
        (c.byRfc ? search.RBRFC : search.RBNOMBRE)->click();
        QTest::keyClicks(search.EDNOMBRE, c.typed);
        EXPECT_EQ(search.EDNOMBRE->text(), QString(c.typed).toUpper());
        EXPECT_EQ(keys(&search), c.found) << c.typed;
    }
    TFindClientes search(*conn);  // changing the choice searches the typed text again
    QTest::keyClicks(search.EDNOMBRE, "xaxx");
    EXPECT_EQ(keys(&search), QStringList{"2"});
    search.RBRFC->click();
    EXPECT_EQ(keys(&search), QStringList{"1"});
    QTest::keyClick(search.DBG, Qt::Key_Return);
    EXPECT_EQ(search.CLAVE_SEL, 1);
}

TEST_F(ClientesTest, SavedCustomerIsCommittedAtOnceAndDeletedWhenConfirmed)
{
    addCustomer(1, 1, "ABARROTES NORTE");
    auto& screen = *new TFCLIENTES2;  // freed when it closes
    // Opens the database by its path instead of asking the screen, so a row that is not yet
    // committed does not count as stored. The value is null when there is no such customer.
    const auto stored = [this](int clave) {
        return readCommitted(database, "SELECT NOMBRE FROM CLIENTES WHERE CIA = 1 AND CLAVE = :V", {{"V", clave}});
    };
    screen.NAV->button(DbNavigator::Insert)->click();
    QTest::keyClicks(screen.edit("CIA"), "1");
    QTest::keyClicks(screen.edit("CLAVE"), "2");
    QTest::keyClicks(screen.edit("NOMBRE"), "FERRETERIA SUR");
    screen.NAV->button(DbNavigator::Post)->click();
    EXPECT_EQ(stored(2).toString(), "FERRETERIA SUR");  // seen by every workstation, screen still open

    // After Post the screen is still on customer 2, so the keys are added to the end of its name.
    QTest::keyClicks(screen.edit("NOMBRE"), " SA");
    screen.model()->first();  // moving to another row saves the edit
    EXPECT_EQ(stored(2).toString(), "FERRETERIA SUR SA");

    // Saving the edit moved the screen to the first row, so customer 2 must be found again or the
    // wrong one would be deleted.
    screen.model()->locate("CLAVE", 2);
    screen.NAV->button(DbNavigator::Delete)->click();
    // The confirmation is the only message so far, which also shows that the two saves before it
    // raised none.
    EXPECT_EQ(messages, QStringList({"¿ELIMINAR EL REGISTRO?"}));
    EXPECT_TRUE(stored(2).isNull());
    EXPECT_EQ(stored(1).toString(), "ABARROTES NORTE");
    screen.close();
}

TEST_F(ClientesTest, FieldsAreCheckedBeforeWritingAndEngineErrorsReadInSpanish)
{
    addCustomer(1, 1, "ABARROTES NORTE");
    auto& screen = *new TFCLIENTES2;
    // Messages name the field as the user knows it, EMPRESA for CIA and DIAS CREDITO for LIM_CRED.
    // The lengths are one over the limit: 640001 has 6 characters for 5, and the long RFC has 16
    // for 15.
    const struct {
        const char* field;
        const char* typed;
        const char* message;
    } cases[] = {
        {"CLAVE", "", "EL CAMPO CLAVE ES OBLIGATORIO"},
        {"CIA", "", "EL CAMPO EMPRESA ES OBLIGATORIO"},
        {"CLAVE", "12A", "EL CAMPO CLAVE SOLO ADMITE NUMEROS"},
        {"CLAVE", "2.5", "EL CAMPO CLAVE SOLO ADMITE NUMEROS ENTEROS"},
        {"CIA", "40000", "EL CAMPO EMPRESA ESTA FUERA DE RANGO"},
        {"LIM_CRED", "treinta", "EL CAMPO DIAS CREDITO SOLO ADMITE NUMEROS"},
        {"CP", "640001", "EL CAMPO CP ADMITE COMO MAXIMO 5 CARACTERES"},
        {"RFC", "XAXX010101000XXX", "EL CAMPO RFC ADMITE COMO MAXIMO 15 CARACTERES"},
    };
    // Every case starts from a complete row and spoils one field, so exactly one message is
    // expected. The refused row stays in Insert and is cancelled before the next case.
    for (const auto& c : cases) {
        screen.model()->insert();
        QTest::keyClicks(screen.edit("CIA"), "1");
        QTest::keyClicks(screen.edit("CLAVE"), "7");
        QTest::keyClicks(screen.edit("NOMBRE"), "NUEVO");
        screen.edit(c.field)->selectAll();
        QTest::keyClick(screen.edit(c.field), Qt::Key_Backspace);
        QTest::keyClicks(screen.edit(c.field), c.typed);
        messages.clear();
        screen.NAV->button(DbNavigator::Post)->click();
        EXPECT_EQ(messages, QStringList({c.message})) << c.field << " " << c.typed;
        EXPECT_EQ(screen.model()->state(), EditGridModel::State::Insert);
        screen.model()->cancel();
    }
    // None of the refused rows may have reached the table, which still holds just the customer
    // added at the start.
    EXPECT_EQ(readCommitted(database, "SELECT COUNT(*) FROM CLIENTES").toInt(), 1);

    // A repeated key reaches the engine: its error reads in Spanish and the row stays in edit.
    screen.model()->insert();
    QTest::keyClicks(screen.edit("CIA"), "1");
    QTest::keyClicks(screen.edit("CLAVE"), "1");
    messages.clear();
    screen.NAV->button(DbNavigator::Post)->click();
    EXPECT_EQ(messages, QStringList({"YA EXISTE UN REGISTRO CON ESA CLAVE (CIA = 1, CLAVE = 1)"}));
    EXPECT_EQ(screen.model()->state(), EditGridModel::State::Insert);
    // With the text selected, the typed 8 replaces the 1. The same row can then be posted, which
    // makes two customers.
    screen.edit("CLAVE")->selectAll();
    QTest::keyClicks(screen.edit("CLAVE"), "8");
    screen.NAV->button(DbNavigator::Post)->click();
    EXPECT_EQ(screen.model()->state(), EditGridModel::State::Browse);
    EXPECT_EQ(readCommitted(database, "SELECT COUNT(*) FROM CLIENTES").toInt(), 2);
    screen.close();
}

TEST_F(ClientesTest, SavedCustomerOutlivesAKilledProgram)
{
    conn.reset();  // the embedded engine lets one process at a time open the database
    QString failure;
    // The order of the arguments matters: the scenario reads the database from position 0 and the
    // SAT catalogs from position 1.
    ChildProgram workstation = startChild("guarda-cliente", {database, dmod->PARAMS.value("DB_SAT")}, &failure);
    ASSERT_TRUE(workstation.process) << failure.toStdString();
    workstation.process->kill();
    // The child must be gone before the database is opened again, because it holds it for as long
    // as it lives.
    ASSERT_TRUE(workstation.waitForEnd(10000));
    EXPECT_EQ(readCommitted(database, "SELECT NOMBRE FROM CLIENTES WHERE CIA = 1 AND CLAVE = 2").toString(),
              "FERRETERIA SUR");
}

}  // namespace

TEST_F(ClientesTest, ClosingWithAnEditThatCannotBeSavedKeepsTheScreenAndTheTypedRow)
{
    auto* screen = new TFCLIENTES2;
    // Closing can delete the screen, so this pointer, which turns null on deletion, is checked
    // before the screen is used again.
    QPointer<TFCLIENTES2> alive(screen);
    screen->show();
    screen->NAV->button(DbNavigator::Insert)->click();
    QTest::keyClicks(screen->edit("CIA"), "1");
    QTest::keyClicks(screen->edit("CLAVE"), "2");
    QTest::keyClicks(screen->edit("NOMBRE"), "FERRETERIA SUR");
    QTest::keyClicks(screen->edit("CP"), "640001");
    // Closing tries to save the row. The six characters in CP make that fail, so the close is
    // refused and the typed values must still be there.
    EXPECT_FALSE(screen->close());
    ASSERT_FALSE(alive.isNull());
    EXPECT_EQ(messages, QStringList({"EL CAMPO CP ADMITE COMO MAXIMO 5 CARACTERES"}));
    EXPECT_EQ(screen->model()->state(), EditGridModel::State::Insert);
    EXPECT_EQ(screen->model()->text("NOMBRE"), "FERRETERIA SUR");

    // Corrected, the row is saved on closing and the SAT descriptions still work until then.
    QTest::keyClick(screen->edit("CP"), Qt::Key_Backspace);
    // The Backspace turned 640001 into 64000, so this close can save the row without a click on
    // Post.
    EXPECT_TRUE(screen->close());
    QApplication::processEvents();
    EXPECT_EQ(readCommitted(database, "SELECT CP FROM CLIENTES WHERE CIA = 1 AND CLAVE = 2").toString(), "64000");
}
