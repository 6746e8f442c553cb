/*
 * Drives the users screen as a person would, typing in its fields and clicking its navigator,
 * lists and buttons, then reads the tables over a separate connection to see what was committed.
 * Ticked third-level menu items become PERMISOS rows, and those rows decide which menu actions
 * TFMAIN enables once the user logs in. Texts shown to the user are collected in messages, so a
 * test can check their order or that there were none. Modal dialogs block the call that opens
 * them, so the code that answers them is queued on a timer beforehand.
 */
#include "core/base/TCON_DB.h"
#include "core/base/TENCRYP_DECRYPT.h"
#include "core/data/UserPermissions.h"
#include "core/data/tusuario.h"
#include "core/records/MainMenu.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFCLIENTES2.h"
#include "core/ui/TFMAIN.h"
#include "core/ui/TFlogin.h"
#include "core/ui/TFormRegistry.h"
#include "core/ui/Tfuser.h"
#include "core/ui/grid/DbNavigator.h"
#include "core/ui/grid/EditGridModel.h"
#include "platform/base/AppError.h"
#include "platform/base/ProgramEnd.h"
#include "platform/ui/UiMessages.h"
#include "support/PrintTo.h"
#include "support/TestCompany.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include "support/TestUi.h"
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Adds two users of type 0 to company 1, numbers 2 and 3; user 1, the administrator, already comes
// with TestCompany. The rows go in before the data module starts.
class UsersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        company.run("INSERT INTO USUARIOS (ID_USER, CIA, LOGIN, PASSWD, NOMBRE, APELLIDOS, TIPO, COMISION) "
                    "VALUES (2, 1, 'CAJERO', '"
                    + enciphered("caja123") + "', 'JUAN', 'PEREZ', 0, 2.5)");
        company.run("INSERT INTO USUARIOS (ID_USER, CIA, LOGIN, PASSWD, NOMBRE, TIPO) "
                    "VALUES (3, 1, 'ALMACEN', '"
                    + enciphered("alm") + "', 'LUIS', 0)");
        dmod = std::make_unique<TDMod>(company.home);
        dmod->DataModuleCreate();
        // Set by hand because no login dialog runs here. The test of the type field depends on
        // this name.
        dmod->LOGIN = "ADMIN";
    }
    // Ends the module while capture, messages and company still exist. Left to the member
    // destructors, it would go after capture and messages, which are declared later and so
    // destroyed first.
    void TearDown() override { dmod.reset(); }
    // Returns the first column of all rows joined with commas, or an empty string when there are
    // none. Each call opens its own connection, so changes the screen has not committed do not
    // show up. Trimming removes the padding of fixed-width columns.
    QString column(const QString& sql)
    {
        TCON_DB conn(company.database, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        db::Query q;
        conn.SET_PROPERTIES(q);
        q.setSQL(sql);
        q.open();
        QStringList values;
        for (; !q.eof(); q.next())
            values << q.field(0).asString().trimmed();
        return values.join(',');
    }
    // Opens the screen positioned on one user. The reference is dead once the screen has closed,
    // so anything needed from it must be read before that.
    Tfuser& openOn(int idUser)
    {
        auto* screen = new Tfuser;  // freed when it closes
        EXPECT_TRUE(screen->model()->locate("ID_USER", idUser));
        return *screen;
    }
    TestCompany company;
    std::unique_ptr<TDMod> dmod;
    // Has to be declared before capture, which is built from it.
    QStringList messages;
    CapturedUi capture{messages};
};

TEST_F(UsersTest, PasswordIsWrittenOnlyWhenTypedAndMustFitTheColumn)
{
    Tfuser& screen = openOn(2);
    EXPECT_EQ(screen.EDPASS->text(), "");  // the stored password is never shown
    // The keys are added to the stored JUAN, which gives JUANCITO. Saving this with the password
    // box empty must leave PASSWD alone.
    QTest::keyClicks(screen.edit("NOMBRE"), "CITO");
    screen.model()->post();
    EXPECT_EQ(screen.model()->text("PASSWD"), enciphered("caja123"));
    EXPECT_EQ(screen.model()->text("NOMBRE"), "JUANCITO");

    // One character over the limit of 23. Typing in the password box alone puts the record into
    // edit state, so Post has something to save.
    QTest::keyClicks(screen.EDPASS, QString(24, 'x'));
    EXPECT_EQ(screen.model()->state(), EditGridModel::State::Edit);
    screen.NAV->button(DbNavigator::Post)->click();
    EXPECT_EQ(messages, QStringList({"LA CONTRASEÑA NO PUEDE TENER MAS DE 23 CARACTERES"}));
    EXPECT_EQ(screen.model()->text("PASSWD"), enciphered("caja123"));

    // Cleared first so that the 23 characters are not added to the refused entry.
    screen.EDPASS->clear();
    QTest::keyClicks(screen.EDPASS, QString(23, 'y'));
    screen.model()->post();
    EXPECT_EQ(screen.model()->text("PASSWD"), enciphered(QString(23, 'y')));
    EXPECT_EQ(screen.EDPASS->text(), "");

    screen.model()->insert();
    QTest::keyClicks(screen.edit("ID_USER"), "9");
    QTest::keyClicks(screen.edit("CIA"), "1");
    QTest::keyClicks(screen.edit("LOGIN"), "NUEVO");
    screen.model()->post();
    screen.close();  // edits become durable when the screen closes
    // Neither type nor password was typed: TIPO is stored as 0 and PASSWD stays null, which
    // COALESCE shows as a dash.
    EXPECT_EQ(column("SELECT TIPO || '/' || COALESCE(PASSWD, '-') FROM USUARIOS WHERE ID_USER = 9"), "0/-");
    EXPECT_EQ(column("SELECT PASSWD FROM USUARIOS WHERE ID_USER = 2"), enciphered(QString(23, 'y')));
    EXPECT_EQ(column("SELECT NOMBRE FROM USUARIOS WHERE ID_USER = 2"), "JUANCITO");
}

TEST_F(UsersTest, TypeFieldOnlyForTheAllowedAdministrator)
{
    {
        Tfuser& screen = openOn(1);
        EXPECT_FALSE(screen.tipoVisible());
        screen.close();
    }
    // The parameter holds the allowed login enciphered. ADMIN was logged in above as well, but
    // without this row the type field stayed hidden. A new screen is opened after the insert to
    // see the change.
    company.run("INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES ('ADMINALLOWED', 'TFUSER', '"
                + enciphered("ADMIN") + "')");
    TCON_DB conn(company.database, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    EXPECT_TRUE(TusuarioBuss::getIsAnAdminAllowed("ADMIN", conn));
    // The login must match in letter case, and an empty login is refused.
    EXPECT_FALSE(TusuarioBuss::getIsAnAdminAllowed("admin", conn));
    EXPECT_FALSE(TusuarioBuss::getIsAnAdminAllowed("", conn));
    Tfuser& screen = openOn(1);
    EXPECT_TRUE(screen.tipoVisible());
    screen.close();
}

TEST_F(UsersTest, PhotoAboveTheLimitIsRefused)
{
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const QString small = TestDb::runDir() + "/foto.jpg";
    ASSERT_TRUE(picture.save(small, "JPG"));
    const QString big = TestDb::runDir() + "/grande.jpg";
    QFile file(big);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // These bytes are not a picture, yet the message is about size, so the size decides before the
    // content matters.
    file.write(QByteArray(21000, 'x'));
    file.close();

    Tfuser& screen = openOn(2);
    screen.ELEGIR_FOTO(big);
    EXPECT_EQ(messages, QStringList({"Error: La imagen debe ser menor a 15 kb"}));
    EXPECT_TRUE(screen.model()->value("FOTO").isNull());
    screen.ELEGIR_FOTO(small);
    QFile stored(small);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    // The file's bytes are stored unchanged, not encoded again.
    EXPECT_EQ(screen.model()->value("FOTO").toByteArray(), stored.readAll());
    // Choosing the photo leaves no edit pending, so no Post is needed afterwards.
    EXPECT_EQ(screen.model()->state(), EditGridModel::State::Browse);
    EXPECT_FALSE(screen.FOTO->pixmap().isNull());
    screen.close();
}

TEST_F(UsersTest, SavingOneSubmenuReplacesOnlyItsThirdLevelItems)
{
    // ALMACEN1 > CATALOGOS1 holds TFPROV, TFCONFIGCB, TFALMACEN, TFMATERIA, ...
    const TMenuItemDef& catalogs = MAIN_MENU()[0].items[0];
    // List rows are addressed by number below, and row n is items[n] of this submenu. These checks
    // stop the test if the menu order changes, before it ticks the wrong screens.
    ASSERT_EQ(catalogs.items[0].name, "TFPROV");
    ASSERT_EQ(catalogs.items[2].name, "TFALMACEN");
    ASSERT_EQ(catalogs.items[3].name, "TFMATERIA");
    // Written in lower case to check that reading and replacing permissions both ignore letter
    // case.
    company.run("INSERT INTO PERMISOS (CIA, ID_USER, FORMA) VALUES (1, 2, 'tfmateria')");
    company.run("INSERT INTO PERMISOS (CIA, ID_USER, FORMA) VALUES (1, 3, 'TFPROV')");

    Tfuser& screen = openOn(2);
    screen.selectMenu(0);
    // Users have no rows for upper levels; this check comes from the one granted item beneath.
    EXPECT_EQ(screen.LMENU->item(0)->checkState(), Qt::Checked);
    screen.selectSubmenu(0);
    EXPECT_EQ(screen.LSUBMENU->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(screen.LSUBSUBMENU->item(3)->checkState(), Qt::Checked);  // letter case ignored
    EXPECT_EQ(screen.LSUBSUBMENU->item(0)->checkState(), Qt::Unchecked);
    screen.LSUBSUBMENU->item(3)->setCheckState(Qt::Unchecked);
    screen.LSUBSUBMENU->item(0)->setCheckState(Qt::Checked);
    screen.LSUBSUBMENU->item(2)->setCheckState(Qt::Checked);
    screen.BGUARDAR->click();
    EXPECT_EQ(screen.LSUBSUBMENU->item(0)->checkState(), Qt::Checked);  // reloaded from the table
    EXPECT_EQ(screen.LSUBSUBMENU->item(3)->checkState(), Qt::Unchecked);

    // Moving to another record keeps the selected menu and submenu but reloads their checks, so
    // TFALMACEN, just granted to user 2, shows unticked for user 3.
    screen.model()->next();  // another user: the lists show that user's permissions
    EXPECT_EQ(screen.model()->value("ID_USER").toInt(), 3);
    EXPECT_EQ(screen.LSUBSUBMENU->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(screen.LSUBSUBMENU->item(2)->checkState(), Qt::Unchecked);
    screen.close();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    // The save removed the lower-case tfmateria row as well and added the two ticked items; user
    // 3's row is untouched.
    EXPECT_EQ(column("SELECT FORMA FROM PERMISOS WHERE ID_USER = 2 ORDER BY FORMA").toStdString(), "TFALMACEN,TFPROV");
    EXPECT_EQ(column("SELECT FORMA FROM PERMISOS WHERE ID_USER = 3"), "TFPROV");

    // Logging in again, the user finds exactly those two screens enabled.
    TFMAIN main(*dmod);
    QTimer::singleShot(0, [] {
        auto* login = qobject_cast<TFlogin*>(QApplication::activeModalWidget());
        ASSERT_NE(login, nullptr);
        login->Edlogin->setText("CAJERO");
        login->Edpas->setText("caja123");
        login->BBaceptar->click();
    });
    main.FormCreate();
    ASSERT_TRUE(dmod->LOGUEADO);
    // Collected by walking the three menu levels, so the names come in menu order, with TFPROV
    // first, unlike the alphabetical query above. Items that have no action are passed over.
    QStringList enabled;
    for (const TMenuItemDef& top : MAIN_MENU())
        for (const TMenuItemDef& sub : top.items)
            for (const TMenuItemDef& item : sub.items)
                if (QAction* action = main.menuAction(item.name); action && action->isEnabled())
                    enabled << item.name;
    EXPECT_EQ(enabled, QStringList({"TFPROV", "TFALMACEN"}));
}

TEST_F(UsersTest, DataAccessOfUsersAndPermissions)
{
    company.run("INSERT INTO PERMISOS (CIA, ID_USER, FORMA) VALUES (1, 2, 'TFRUTAS')");
    TCON_DB conn(company.database, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    EXPECT_EQ(tusuario::GET_DATA_USER_TO_MAP(2, conn).value(0).value("LOGIN").toString(), "CAJERO");
    EXPECT_TRUE(tusuario::GET_DATA_USER_TO_MAP(7, conn).isEmpty());
    EXPECT_EQ(tusuario::GET_DATA_USER_PERMISO_TO_MAP(2, "TFRUTAS", conn).size(), 1);
    EXPECT_TRUE(tusuario::GET_DATA_USER_PERMISO_TO_MAP(3, "TFRUTAS", conn).isEmpty());
    db::Query q;
    // The call hands back q already open on its first row, with administrator 1 left out.
    tusuario::GET_DATA_USERwithoutAdmin(conn, q);
    QStringList logins;
    for (; !q.eof(); q.next())
        logins << q.field("LOGIN").asString();
    EXPECT_EQ(logins, QStringList({"CAJERO", "ALMACEN"}));
}

TEST_F(UsersTest, ScreenFitsTheSmallestDisplayWithEveryControlReachable)
{
    // Registered as Tfuser but opened as TFUSER, so the lookup must ignore letter case.
    TFormRegistry::registerForm("Tfuser", [](QWidget* owner) { return new Tfuser(owner); });
    TFMAIN main(*dmod);
    main.resize(1024, 768);
    main.show();
    main.LLAMAR_FORM("TFUSER");
    ASSERT_EQ(main.openChildCount(), 1);
    EXPECT_EQ(unreachableControls(main.childWindows().first()), QStringList());
    main.childWindows().first()->close();
    // Lets events left by the close run before the messages are checked.
    QApplication::processEvents();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(UsersTest, MenuItemGrantedWithClicksOpensForTheNewUserAfterLogin)
{
    QFile::copy(TestDb::satCopy("usuarios_sat"), company.home + "SAT.FDB");  // the company's DB_SAT
    TFormRegistry::registerForm("TFCLIENTES2", [](QWidget* owner) { return new TFCLIENTES2(owner); });
    Tfuser& screen = openOn(1);
    // Size and visibility matter here because the mouse clicks below are aimed at the place where
    // a row is drawn.
    screen.resize(1000, 700);
    screen.show();
    screen.model()->insert();
    QTest::keyClicks(screen.edit("ID_USER"), "7");
    QTest::keyClicks(screen.edit("CIA"), "1");
    QTest::keyClicks(screen.edit("LOGIN"), "NUEVA");
    QTest::keyClicks(screen.edit("NOMBRE"), "ANA");
    QTest::keyClicks(screen.EDPASS, "ana1");
    screen.NAV->button(DbNavigator::Post)->click();

    // Clicks the middle of a row. The events go to the viewport because that is the widget a list
    // receives its mouse input on and the one visualItemRect measures from.
    const auto click = [](QListWidget* list, int row) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    };
    const auto checked = [](QListWidget* list, int row) { return list->item(row)->checkState() == Qt::Checked; };
    ASSERT_EQ(MAIN_MENU()[2].name, "CXCOBRAR1");  // "C. X COBRAR" > "&CATALOGOS" > BANCOS, TIPO PAGOS, CLIENTES
    ASSERT_EQ(MAIN_MENU()[2].items[0].items[2].name, "TFCLIENTES2");
    click(screen.LMENU, 2);
    click(screen.LSUBMENU, 0);
    ASSERT_EQ(screen.LSUBSUBMENU->count(), 3);
    click(screen.LSUBSUBMENU, 2);  // on the caption, not only on the check box
    EXPECT_TRUE(checked(screen.LSUBSUBMENU, 2));
    EXPECT_TRUE(checked(screen.LSUBMENU, 0));  // the upper levels show the derived check at once
    EXPECT_TRUE(checked(screen.LMENU, 2));
    click(screen.LMENU, 2);  // an upper level's check is derived: a click does not change it
    EXPECT_TRUE(checked(screen.LMENU, 2));
    // Space ticks and then unticks the first item, so it ends as it began. That is why the save
    // stores TFCLIENTES2 alone and TFBANCOS stays disabled after login.
    screen.LSUBSUBMENU->setCurrentRow(0);
    QTest::keyClick(screen.LSUBSUBMENU, Qt::Key_Space);
    EXPECT_TRUE(checked(screen.LSUBSUBMENU, 0));
    QTest::keyClick(screen.LSUBSUBMENU, Qt::Key_Space);
    EXPECT_FALSE(checked(screen.LSUBSUBMENU, 0));
    screen.BGUARDAR->click();
    EXPECT_EQ(column("SELECT FORMA FROM PERMISOS WHERE ID_USER = 7"), "TFCLIENTES2");  // committed when saved

    TFMAIN main(*dmod);  // the users screen stays open meanwhile
    // Must be queued before FormCreate, which waits for the login dialog.
    QTimer::singleShot(0, [] {
        auto* login = qobject_cast<TFlogin*>(QApplication::activeModalWidget());
        ASSERT_NE(login, nullptr);
        login->Edlogin->setText("NUEVA");
        login->Edpas->setText("ana1");
        login->BBaceptar->click();
        if (login->isVisible())
            login->close();  // refused: end the test instead of waiting
    });
    main.FormCreate();
    ASSERT_TRUE(dmod->LOGUEADO);
    EXPECT_FALSE(main.menuAction("TFBANCOS")->isEnabled());
    ASSERT_TRUE(main.menuAction("TFCLIENTES2")->isEnabled());
    main.menuAction("TFCLIENTES2")->trigger();
    ASSERT_EQ(main.openChildCount(), 1);
    // The child window is a frame around the form, so the type is checked on the widget inside it.
    EXPECT_NE(qobject_cast<TFCLIENTES2*>(main.childWindows().first()->widget()), nullptr);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    main.childWindows().first()->close();
    screen.close();
}

TEST_F(UsersTest, PhotoDialogStartsInTheHomeFolder)
{
    Tfuser& screen = openOn(2);
    QString folder;
    // The click on BELEGIR does not return until the dialog closes, so the folder is read from
    // here and the dialog then rejected. If no file dialog is found, folder stays empty and the
    // check below fails.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            folder = dialog->directory().absolutePath();
            dialog->reject();
        }
    });
    screen.BELEGIR->click();
    EXPECT_EQ(folder, QDir::homePath());
    EXPECT_TRUE(screen.model()->value("FOTO").isNull());  // cancelled: nothing changes
}

TEST_F(UsersTest, LoggedInUserAndLastAdministratorAreNotDeleted)
{
    // An administrator of company 2, added to show that the last-administrator rule counts within
    // one company.
    company.run("INSERT INTO USUARIOS (ID_USER, CIA, LOGIN, TIPO) VALUES (4, 2, 'ADMIN2', 1)");
    // Makes user 2 the one logged in, whose own row must not be deleted.
    dmod->ID_USER = 2;
    const auto users = [this] { return column("SELECT ID_USER FROM USUARIOS ORDER BY ID_USER"); };
    const auto deleteUser = [](Tfuser& screen, int id) {
        ASSERT_TRUE(screen.model()->locate("ID_USER", id));
        screen.NAV->button(DbNavigator::Delete)->click();
    };
    const QString question = "¿ELIMINAR EL REGISTRO?";

    Tfuser& screen = openOn(2);
    deleteUser(screen, 2);
    deleteUser(screen, 1);  // an administrator of another company does not count
    // The question comes first and the rule is checked after it, so each refused delete leaves two
    // messages.
    EXPECT_EQ(messages, QStringList({question, "NO SE PUEDE ELIMINAR EL USUARIO CON EL QUE SE INICIO LA SESION",
                                     question, "NO SE PUEDE ELIMINAR EL ULTIMO USUARIO ADMINISTRADOR DE LA EMPRESA"}));
    EXPECT_EQ(users(), "1,2,3,4");

    company.run("INSERT INTO USUARIOS (ID_USER, CIA, LOGIN, TIPO) VALUES (5, 1, 'ADMIN3', 1)");
    company.run("INSERT INTO PERMISOS (CIA, ID_USER, FORMA) VALUES (1, 3, 'TFCLIENTES2')");
    // The rows were added over another connection, so the screen must read the table again before
    // it can find user 5.
    screen.NAV->button(DbNavigator::Refresh)->click();
    // Allowed now, because ADMIN3 is a second administrator of company 1. Removing 1 and 3 from 1
    // to 5 leaves 2, 4 and 5.
    deleteUser(screen, 1);
    deleteUser(screen, 3);
    EXPECT_EQ(users(), "2,4,5");  // committed at once
    // a user given number 3 later does not inherit the deleted one's permissions
    EXPECT_EQ(column("SELECT FORMA FROM PERMISOS WHERE ID_USER = 3"), "");
    deleteUser(screen, 5);  // now the last one of company 1
    EXPECT_EQ(messages.last(), "NO SE PUEDE ELIMINAR EL ULTIMO USUARIO ADMINISTRADOR DE LA EMPRESA");
    EXPECT_EQ(users(), "2,4,5");
    screen.close();
}

TEST_F(UsersTest, SavedUserAndPermissionsAreCommittedAtOnceAndCheckedFirst)
{
    Tfuser& screen = openOn(2);
    screen.model()->insert();
    QTest::keyClicks(screen.edit("ID_USER"), "9");
    QTest::keyClicks(screen.edit("CIA"), "1");
    // Eleven characters, one more than the column takes. COMISION is out of range too, but each
    // failed save reports one problem, so its message appears after the login is corrected.
    QTest::keyClicks(screen.edit("LOGIN"), "LOGINDEONCE");
    QTest::keyClicks(screen.edit("COMISION"), "400");
    screen.NAV->button(DbNavigator::Post)->click();
    // A refused Post keeps the typed row in place, so the field is selected and overwritten
    // instead of starting a new insert.
    screen.edit("LOGIN")->selectAll();
    QTest::keyClicks(screen.edit("LOGIN"), "NUEVO");
    screen.NAV->button(DbNavigator::Post)->click();
    screen.edit("COMISION")->selectAll();
    QTest::keyClicks(screen.edit("COMISION"), "12.5");
    screen.NAV->button(DbNavigator::Post)->click();
    EXPECT_EQ(messages, QStringList({"EL CAMPO LOGIN ADMITE COMO MAXIMO 10 CARACTERES",
                                     "EL CAMPO COMISION % ESTA FUERA DE RANGO"}));
    // The commission typed as 12.5 comes back with the two decimals of its column.
    EXPECT_EQ(column("SELECT LOGIN || '/' || COMISION FROM USUARIOS WHERE ID_USER = 9"), "NUEVO/12.50");

    screen.selectMenu(0);
    screen.selectSubmenu(0);
    screen.LSUBSUBMENU->item(0)->setCheckState(Qt::Checked);
    screen.BGUARDAR->click();
    EXPECT_EQ(column("SELECT FORMA FROM PERMISOS WHERE ID_USER = 9"), "TFPROV");  // screen still open
    screen.close();
}

}  // namespace

namespace {

TEST_F(UsersTest, PermissionsOfAUserBeingTypedAreSavedWithTheUserOrNotAtAll)
{
    Tfuser& screen = openOn(2);
    // Fills in user 9, ticks the first catalog item and presses BGUARDAR without a Post, so that
    // button has to save the user's row as well as the permissions.
    const auto typeNewUser = [&](const QString& login) {
        screen.model()->insert();
        QTest::keyClicks(screen.edit("ID_USER"), "9");
        QTest::keyClicks(screen.edit("CIA"), "1");
        QTest::keyClicks(screen.edit("LOGIN"), login);
        screen.selectMenu(0);
        screen.selectSubmenu(0);
        screen.LSUBSUBMENU->item(0)->setCheckState(Qt::Checked);
        screen.BGUARDAR->click();
    };
    // A row that cannot be saved takes no permissions: a user numbered 9 later would inherit them.
    typeNewUser("LOGINDEONCE");
    EXPECT_EQ(messages, QStringList({"EL CAMPO LOGIN ADMITE COMO MAXIMO 10 CARACTERES"}));
    EXPECT_EQ(column("SELECT FORMA FROM PERMISOS WHERE ID_USER = 9"), "");
    // The refused row is still being inserted and must be dropped before user 9 is typed again.
    screen.model()->cancel();

    messages.clear();
    typeNewUser("NUEVO");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    // The row was posted by the permissions button itself, so no edit is left.
    EXPECT_EQ(screen.model()->state(), EditGridModel::State::Browse);
    EXPECT_EQ(column("SELECT LOGIN FROM USUARIOS WHERE ID_USER = 9"), "NUEVO");
    EXPECT_EQ(column("SELECT FORMA FROM PERMISOS WHERE ID_USER = 9"), "TFPROV");
    screen.close();
}

TEST_F(UsersTest, ClosingWithAnEditThatCannotBeSavedKeepsTheScreenAndTheTypedRow)
{
    Tfuser& screen = openOn(2);
    // The screen frees itself when it closes, so a QPointer, which turns null on deletion, can
    // show that it survived the refused close.
    QPointer<Tfuser> alive(&screen);
    screen.show();
    screen.model()->insert();
    QTest::keyClicks(screen.edit("ID_USER"), "9");
    QTest::keyClicks(screen.edit("CIA"), "1");
    QTest::keyClicks(screen.edit("LOGIN"), "LOGINDEONCE");
    EXPECT_FALSE(screen.close());
    ASSERT_FALSE(alive.isNull());
    EXPECT_EQ(messages, QStringList({"EL CAMPO LOGIN ADMITE COMO MAXIMO 10 CARACTERES"}));
    EXPECT_EQ(screen.model()->state(), EditGridModel::State::Insert);

    // Removes the last letter: LOGINDEONCE has 11 characters and LOGINDEONC has the 10 allowed.
    QTest::keyClick(screen.edit("LOGIN"), Qt::Key_Backspace);
    // Closing saves the pending insert by itself, with no Post beforehand.
    EXPECT_TRUE(screen.close());
    QApplication::processEvents();
    EXPECT_EQ(column("SELECT LOGIN FROM USUARIOS WHERE ID_USER = 9"), "LOGINDEONC");
}

}  // namespace
