/*
 * Drives one demo session through both ways of opening the screen, closing it in between so that
 * each way has to produce its own window.
 */
#include "DemoSession.h"
#include "sync/ui/TFPROCESOS_WEB.h"
#include <QAction>
#include <QMdiSubWindow>
#include <QToolButton>

namespace {

// Gives the first child window holding the screen, or nullptr, so callers test absence with it
// too.
QMdiSubWindow* syncWindow(TFMAIN& main)
{
    for (QMdiSubWindow* w : main.childWindows())
        if (qobject_cast<TFPROCESOS_WEB*>(w->widget()))
            return w;
    return nullptr;
}

}  // namespace

// "PROCESOS WEB" opens from its menu item and from the tool button "SINCRONIZAR", and fits
// the main window's area.
TEST(DemoSyncScreen, TheManualSynchronizationOpensFromItsMenuItemAndItsToolButton)
{
    DemoSession demo;
    demo.main->menuAction("TFPROCESOS_WEB")->trigger();
    QMdiSubWindow* window = syncWindow(*demo.main);
    ASSERT_NE(window, nullptr) << demo.messages.join('|').toStdString();
    EXPECT_EQ(window->widget()->windowTitle(), "PROCESOS WEB");
    EXPECT_EQ(unreachableControls(window), QStringList()) << unreachableControls(window).join('|').toStdString();
    window->close();
    // Delivers the deletion queued by the close at once; otherwise the old window could still be
    // listed and pass for the one the button opens.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(syncWindow(*demo.main), nullptr);

    QToolButton* button = demo.main->toolButton("BTFPROCESOS_WEB");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "SINCRONIZAR");
    button->click();
    EXPECT_NE(syncWindow(*demo.main), nullptr) << demo.messages.join('|').toStdString();
}
