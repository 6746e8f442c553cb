#include "DemoSession.h"
#include "core/records/MainMenu.h"
#include "platform/base/Cp1252.h"
#include "platform/ui/QtTranslations.h"
#include "platform/ui/UiMessages.h"
#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

namespace {

// Qt's own button texts, left in English when its translations are missing.
const QStringList kEnglish{"OK",    "&OK",     "Cancel", "&Cancel", "Yes",   "&Yes",   "No",      "&No",
                           "Apply", "&Apply",  "Close",  "&Close",  "Save",  "&Save",  "Open",    "&Open",
                           "Reset", "Discard", "Abort",  "Retry",   "Ignore", "Help",  "Restore Defaults"};

// The menu leaves the dispatcher opens: shown, and not one of the items with their own action.
QStringList dispatchedLeaves(const QList<TMenuItemDef>& items)
{
    static const QStringList ownAction{"ACTUALIZARDB1", "BACKUP1", "TMENUITEM6", "DEVOLUCIONSALIDADEALMACEN1",
                                       "INSERTARMOVIMIENTOS1"};
    QStringList names;
    for (const TMenuItemDef& item : items) {
        if (item.hidden)
            continue;
        if (!item.items.isEmpty())
            names << dispatchedLeaves(item.items);
        else if (!ownAction.contains(item.name))
            names << item.name;
    }
    return names;
}

// The English texts of the buttons and actions of a window and its children.
QStringList englishIn(QWidget* window)
{
    QStringList found;
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>())
        if (kEnglish.contains(button->text()))
            found << window->objectName() + "/" + button->objectName() + ": " + button->text();
    for (const QAction* action : window->findChildren<QAction*>())
        if (kEnglish.contains(action->text()))
            found << window->objectName() + "/" + action->objectName() + ": " + action->text();
    return found;
}

// The texts of the lower status bar.
QString statusBarText(TFMAIN& main)
{
    QStringList texts;
    for (const QLabel* panel : main.statusBar()->findChildren<QLabel*>())
        texts << panel->text();
    return texts.join('|');
}

}  // namespace

// As the demo's administrator, every menu item that opens a screen and every tool button that
// stands for one: a screen opens, without an error box, and speaks no English; only the two
// items without a screen answer that their class is not found.
TEST(DemoMenu, EveryMenuItemAndToolButtonOpensItsScreen)
{
    ui::installQtTranslations();
    DemoSession demo;
    ASSERT_TRUE(demo.dmod->LOGUEADO) << demo.messages.join('|').toStdString();
    TFMAIN& main = *demo.main;
    QStringList errors, others;
    ui::setMessageHandler([&](ui::Kind kind, const QString& text) {
        (kind == ui::Kind::Error ? errors : others) << text;
        return true;
    });

    QStringList english, notOpened;
    // A modal window a screen opens on its own is looked at and closed.
    QTimer modals;
    QObject::connect(&modals, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            english << englishIn(modal);
            modal->close();
        }
    });
    modals.start(50);
    const auto open = [&](const QString& name, const std::function<void()>& click) {
        errors.clear();
        click();
        QApplication::processEvents();
        const QStringList expected{"Clase " + name + " no encontrada"};
        if (name == "TFCLIENTEXDESC_ADM" || name == "TFSOL_TIMBRES") {
            EXPECT_EQ(errors, expected) << name.toStdString();
            EXPECT_EQ(main.openChildCount(), 0) << name.toStdString();
            return;
        }
        EXPECT_TRUE(errors.isEmpty()) << name.toStdString() << ": " << errors.join('|').toStdString();
        if (main.openChildCount() == 0)
            notOpened << name;
        for (QMdiSubWindow* window : main.childWindows()) {
            english << englishIn(window);
            window->close();
        }
        QApplication::processEvents();
    };

    const QStringList leaves = dispatchedLeaves(MAIN_MENU());
    EXPECT_GT(leaves.size(), 110);
    for (const QString& name : leaves) {
        QAction* item = main.menuAction(name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        EXPECT_TRUE(item->isVisible() && item->isEnabled()) << name.toStdString();
        open(name, [item] { item->trigger(); });
    }
    int buttons = 0;
    for (QToolButton* button : main.findChildren<QToolBar*>("ToolBar").value(0)->findChildren<QToolButton*>()) {
        if (!button->objectName().startsWith('B'))
            continue;
        ++buttons;
        open(button->objectName().mid(1), [button] { button->click(); });
    }
    EXPECT_EQ(buttons, 9);
    modals.stop();
    EXPECT_EQ(notOpened, QStringList());
    EXPECT_EQ(english, QStringList());
    english = englishIn(&main);
    EXPECT_EQ(english, QStringList());

    // The credit note on services has no menu item; the dispatcher finds it by its name.
    main.LLAMAR_FORM("TFNOTASCRED_SERV");
    ASSERT_EQ(main.openChildCount(), 1) << errors.join('|').toStdString();
    EXPECT_EQ(main.childWindows().first()->widget()->property("formClass").toString(), "TFNOTASCRED_SERV");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    main.childWindows().first()->close();
    QApplication::processEvents();

    // The items that name no screen are not in the menu.
    for (const char* name : {"TFVENTAS", "TFGen_hist", "TFROMANEO"}) {
        const QAction* item = main.menuAction(name);
        EXPECT_TRUE(!item || !item->isVisible()) << name;
    }
}

// The demo company has its central-service number and its workstation is no point of sale
// there: logging in leaves the status bar free of errors. A company without that number shows
// the launcher's error at every login, whatever the workstation's number.
TEST(DemoMenu, TheStartUpSynchronizationSpeaksOnlyForACompanyOutsideTheCentralService)
{
    {
        DemoSession demo;
        ASSERT_TRUE(demo.dmod->LOGUEADO);
        EXPECT_FALSE(statusBarText(*demo.main).contains("Error")) << statusBarText(*demo.main).toStdString();
        EXPECT_FALSE(demo.messages.join('|').contains("Error")) << demo.messages.join('|').toStdString();
    }
    for (const char* pointOfSale : {"0", "7"}) {
        DemoSession demo([pointOfSale](const QString& home) {
            execCommitted(home + "DEMO.FDB", "UPDATE EMPRESA SET CIA_WEB = 0 WHERE CIA = 1");
            QStringList conf = cp1252::readLines(home + "conf.ini");
            conf.replaceInStrings("ID_PV_WS|0|", QString("ID_PV_WS|%1|").arg(pointOfSale));
            cp1252::writeLines(home + "conf.ini", conf);
        });
        ASSERT_TRUE(demo.dmod->LOGUEADO);
        EXPECT_EQ(demo.dmod->PARAMS.value("ID_PV_WS"), pointOfSale);
        EXPECT_TRUE(statusBarText(*demo.main).contains("Error NO EXISTE RELACION CON CIA WEB"))
            << pointOfSale << ": " << statusBarText(*demo.main).toStdString();
    }
}
