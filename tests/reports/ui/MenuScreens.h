#pragma once
#include "core/rules/TDMod.h"
#include "core/ui/TFMAIN.h"
#include "support/TestUi.h"
#include <QApplication>
#include <QMdiSubWindow>
#include <QStringList>
#include <gtest/gtest.h>
#include <initializer_list>

// Each menu item opens its one screen inside the main window without a message, every control
// reachable at 1024x768, and closing the screen leaves no child open. The messages are those
// the test captures.
inline void expectEachScreenOpensAndFits(TDMod& dmod, std::initializer_list<const char*> items,
                                         const QStringList& messages)
{
    TFMAIN main(dmod);
    main.resize(1024, 768);
    main.show();
    for (const char* item : items) {
        ASSERT_NE(main.menuAction(item), nullptr) << item;
        main.menuAction(item)->trigger();
        ASSERT_EQ(main.openChildCount(), 1) << item << messages.join('|').toStdString();
        QMdiSubWindow* window = main.childWindows().first();
        EXPECT_EQ(unreachableControls(window), QStringList()) << item;
        window->close();
        QApplication::processEvents();
        EXPECT_EQ(main.openChildCount(), 0) << item;
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}
