#include "DemoSession.h"
#include "core/base/TENCRYP_DECRYPT.h"
#include "platform/base/Cp1252.h"
#include "platform/ui/UiMessages.h"
#include "sales/ui/TFVENTADIRECTA.h"
#include <QAction>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>

namespace {

const QString kOpens = "ABRE";
const QString kRefused = "SIN PERMISO PARA CONTINUAR";

void closeScreens(TFMAIN& main)
{
    for (QMdiSubWindow* window : main.childWindows())
        window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QList<QToolButton*> screenButtons(TFMAIN& main)
{
    QList<QToolButton*> buttons;
    for (QToolButton* button : main.findChildren<QToolBar*>("ToolBar").value(0)->findChildren<QToolButton*>())
        if (button->objectName().startsWith('B'))
            buttons << button;
    return buttons;
}

QStringList toolButtons(TFMAIN& main)
{
    QStringList names;
    for (QToolButton* button : screenButtons(main))
        names << button->objectName();
    return names;
}

// What each tool button answers to its click, one "name: answer" a line: kOpens when its screen
// opens, else what is said. The screens (and any window they show modally) are closed again.
std::string answers(DemoSession& demo)
{
    QTimer modals;
    QObject::connect(&modals, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    modals.start(50);
    QStringList table;
    for (QToolButton* button : screenButtons(*demo.main)) {
        demo.messages.clear();
        button->click();
        QApplication::processEvents();
        table << button->objectName() + ": " + (demo.main->openChildCount() > 0 ? kOpens : demo.messages.join('|'));
        closeScreens(*demo.main);
    }
    return table.join('\n').toStdString();
}

// The direct sale opened from its menu item and left on the print kind given.
void saleScreenOn(DemoSession& demo, QRadioButton* TFVENTADIRECTA::*kind)
{
    demo.main->menuAction("TFVENTADIRECTA")->trigger();
    ASSERT_EQ(demo.main->openChildCount(), 1) << demo.messages.join('|').toStdString();
    auto* sale = qobject_cast<TFVENTADIRECTA*>(demo.main->childWindows().first()->widget());
    ASSERT_NE(sale, nullptr);
    (sale->*kind)->click();
    ASSERT_TRUE((sale->*kind)->isChecked());
    closeScreens(*demo.main);
}

void loginAs(DemoSession& demo, const QString& user, const QString& password)
{
    QTimer::singleShot(0, [=] {
        auto* login = qobject_cast<TFlogin*>(QApplication::activeModalWidget());
        ASSERT_NE(login, nullptr);
        login->Edlogin->setText(user);
        login->Edpas->setText(password);
        login->BBaceptar->click();
    });
    ASSERT_TRUE(demo.main->ACTIVATE_LOGIN());
    ASSERT_EQ(demo.dmod->LOGIN, user);
}

}  // namespace

// A tool button grants what its menu item grants the user, whatever sale screen was used before:
// the administrator opens every button that stands for a menu item or, with no menu item, for a
// registered screen (the service sale and the credit note on services, reached only through
// "BOTON_VENTA"); a cashier who has only "VENTA  DIRECTA" opens that one alone. Without
// "BOTON_VENTA" the sale button names no menu item and no screen.
TEST(DemoPermissions, AToolButtonAnswersForTheUserAloneBeforeAndAfterASaleScreen)
{
    for (const QString saleButton : {"BTFVENTADIRECTA", "", "BTFVentaServicios", "BTFNOTASCRED_SERV"}) {
        DemoSession demo([saleButton](const QString& home) {
            execCommitted(home + "DEMO.FDB",
                          "INSERT INTO USUARIOS (ID_USER, CIA, LOGIN, PASSWD, NOMBRE, APELLIDOS, TIPO, COMISION) "
                          "VALUES (2, 1, 'CAJERO', :P, 'JUAN', 'PEREZ', 0, 0)",
                          {{"P", TENCRYP_DECRYPT::Cifrar("caja123", CLAVE_CIFRADO)}});
            execCommitted(home + "DEMO.FDB",
                          "INSERT INTO PERMISOS (CIA, ID_USER, FORMA) VALUES (1, 2, 'TFVENTADIRECTA')");
            QStringList conf = cp1252::readLines(home + "conf.ini");
            conf.removeAll("BOTON_VENTA|BTFVENTADIRECTA|");
            if (!saleButton.isEmpty())
                conf << "BOTON_VENTA|" + saleButton + "|";
            cp1252::writeLines(home + "conf.ini", conf);
        });
        ASSERT_TRUE(demo.dmod->LOGUEADO) << demo.messages.join('|').toStdString();
        const QStringList buttons = toolButtons(*demo.main);
        ASSERT_EQ(buttons.size(), 9);
        ASSERT_EQ(buttons.contains("BTFVENTAS_D"), saleButton.isEmpty());
        ASSERT_TRUE(saleButton.isEmpty() || buttons.contains(saleButton));
        QStringList administrator, cashier;
        for (const QString& name : buttons) {
            administrator << name + ": " + (name == "BTFVENTAS_D" ? kRefused : kOpens);
            cashier << name + ": " + (name == "BTFVENTADIRECTA" ? kOpens : kRefused);
        }
        const auto table = [](const QStringList& lines) { return lines.join('\n').toStdString(); };

        for (const auto& [user, password, expected] :
             {std::tuple{QString("ADMIN"), QString("admin"), table(administrator)},
              std::tuple{QString("CAJERO"), QString("caja123"), table(cashier)}}) {
            if (demo.dmod->LOGIN != user)
                loginAs(demo, user, password);
            const std::string at =
                user.toStdString() + " " + (saleButton.isEmpty() ? "BTFVENTAS_D" : saleButton).toStdString();
            EXPECT_EQ(answers(demo), expected) << at << ", before a sale screen";
            saleScreenOn(demo, &TFVENTADIRECTA::RB_TICKET);
            EXPECT_EQ(answers(demo), expected) << at << ", after a sale screen on TICKET";
            saleScreenOn(demo, &TFVENTADIRECTA::RB_FACTURA);
            EXPECT_EQ(answers(demo), expected) << at << ", after a sale screen on FACTURA";
        }
    }
}
