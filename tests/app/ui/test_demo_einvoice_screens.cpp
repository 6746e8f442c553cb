#include "DemoSession.h"
#include <QAction>
#include <QMdiSubWindow>

// The e-invoicing administration screens open from their menu items and fit the main window.
TEST(DemoEinvoiceScreens, EachScreenOpensFromItsMenuItemAndFits)
{
    DemoSession demo;
    const QList<std::pair<QString, QString>> screens{{"TFLOADXML", "FLOADXML"},
                                                     {"TFPROGRAMACIONFAC", "PROGRAMACION FACTURAS"},
                                                     {"TFCAT_FAC_ELEC", "CATALOGO DE LAYOUTS"},
                                                     {"TFCAMPOS", "CAMPOS"},
                                                     {"TFADM_LAYOUTS", "ADMINSITRACION DE LAYOUTS"},
                                                     {"TFDATOS_GEN_FE", "DATOS GENERALES"}};
    for (const auto& [item, title] : screens) {
        QAction* action = demo.main->menuAction(item);
        ASSERT_NE(action, nullptr) << item.toStdString();
        action->trigger();
        QMdiSubWindow* window = nullptr;
        for (QMdiSubWindow* w : demo.main->childWindows())
            if (w->widget()->property("formClass").toString() == item)
                window = w;
        ASSERT_NE(window, nullptr) << item.toStdString() << demo.messages.join('|').toStdString();
        EXPECT_EQ(window->widget()->windowTitle(), title);
        EXPECT_EQ(unreachableControls(window), QStringList()) << item.toStdString();
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
