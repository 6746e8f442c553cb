#pragma once
#include <QApplication>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

class QMdiSubWindow;

// While it lives, the messages the screens show are collected instead of boxed (questions
// are answered yes) and ending the program is only recorded.
class CapturedUi {
public:
    explicit CapturedUi(QStringList& messages, int* ended = nullptr);
    ~CapturedUi();
    CapturedUi(const CapturedUi&) = delete;
    CapturedUi& operator=(const CapturedUi&) = delete;
};

// Runs work and closes every modal window it opens; true when one was closed.
bool closingModals(const std::function<void()>& work);

// The controls of a child window that a user cannot bring into view inside its area: each tab
// page holding one is shown and each scroll area around one is scrolled to it first. The
// window itself is listed as "window" when it lies outside the area.
QStringList unreachableControls(QMdiSubWindow* window);

// Runs checks on the next modal dialog once it shows; it is closed afterwards whatever the
// checks found, so a failing check never leaves the test waiting.
template <class Dialog>
void onNextModal(std::function<void(Dialog*)> checks)
{
    QTimer::singleShot(0, [checks] {
        QWidget* modal = QApplication::activeModalWidget();
        struct Closer {
            QWidget* w;
            ~Closer()
            {
                if (w && w->isVisible())
                    w->close();
            }
        } closer{modal};
        auto* dialog = qobject_cast<Dialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        checks(dialog);
    });
}
